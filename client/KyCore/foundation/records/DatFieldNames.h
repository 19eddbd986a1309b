#pragma once

#include <QByteArray>
#include <QString>

namespace ky {

// The key, label and XML tag of a field. A typed record gives every one of its
// records the same names, so fields share one copy of each combination instead
// of holding three texts apiece: records exist by the thousand, with tens of
// fields each. A combination, once seen, is kept for the life of the process.
struct DatFieldNames {
  QString key;
  QString label;
  QString tag;
  // The tag's UTF-8 bytes when it is plain ASCII (else empty), which element names
  // are compared with directly.
  QByteArray asciiTag;

  // The shared names of a combination (safe on any thread).
  static const DatFieldNames* of(const QString& key, const QString& label, const QString& tag);
  // The empty names of a field not yet bound.
  static const DatFieldNames* none();
};

}  // namespace ky
