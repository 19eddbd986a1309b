#pragma once

#include <QString>
#include <QtGlobal>

namespace ky {

// The kind of an element of a compound file. The numbers are those of the format's
// directory entries: 0 also stands for "no element" at the end of an enumeration.
enum class CompoundEntryKind { None = 0, Storage = 1, Stream = 2 };

// One element of a storage as an enumeration gives it.
struct CompoundEntry {
  QString name;
  CompoundEntryKind kind = CompoundEntryKind::None;
  quint64 size = 0;  // bytes of a stream; 0 for a storage
};

}  // namespace ky
