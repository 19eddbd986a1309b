/*
 * Numbers format names by their position in a list that only grows, with a hash for the way back
 * from MIME type to position. Entries are not removed, so an id keeps its meaning until the
 * process ends.
 */
#include "app/ClipboardFormats.h"

#include <QHash>
#include <QStringList>

namespace ky {
namespace {

constexpr int kFirstId = 0xC000;
constexpr int kLastId = 0xFFFF;

struct Table {
  QStringList mimeTypes;  // index = id - kFirstId
  QHash<QString, int> byMime;
};

Table& table() {
  static Table t;
  return t;
}

// Index 0 gives 0xC000, which reads as -16384 in a qint16.
qint16 asId(int index) { return static_cast<qint16>(static_cast<quint16>(kFirstId + index)); }

}  // namespace

qint16 ClipboardFormats::Register(const QString& name) {
  if (name.isEmpty()) return 0;
  Table& t = table();
  const QString mime = mimeTypeForName(name);
  const auto it = t.byMime.constFind(mime);
  if (it != t.byMime.constEnd()) return asId(*it);
  // Ids stop at 0xFFFF, so 16384 formats fit; names already registered are still found above.
  if (kFirstId + t.mimeTypes.size() > kLastId) return 0;
  const int index = static_cast<int>(t.mimeTypes.size());
  t.mimeTypes << mime;
  t.byMime.insert(mime, index);
  return asId(index);
}

QString ClipboardFormats::mimeType(qint16 id) {
  // Going through quint16 undoes the sign: -16384 is 0xC000 again, index 0. An id of 5 gives a
  // negative index and so an empty text.
  const int index = static_cast<int>(static_cast<quint16>(id)) - kFirstId;
  const Table& t = table();
  return index >= 0 && index < t.mimeTypes.size() ? t.mimeTypes[index] : QString();
}

qint16 ClipboardFormats::idForMimeType(const QString& mimeType) {
  const Table& t = table();
  const auto it = t.byMime.constFind(mimeType);
  return it == t.byMime.constEnd() ? qint16(0) : asId(*it);
}

}  // namespace ky
