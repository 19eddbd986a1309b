#pragma once

#include <QString>

namespace ky {

// The program's own clipboard and drag formats. Each is a MIME type name
// ("application/x-" + the format's name) that is registered once per process and
// gets a 16-bit id of its own; registering a name again gives the same id. The ids
// lie in the range of registered formats (0xC000 and up, read as signed 16-bit
// numbers, so they are negative) and are never 0.
class ClipboardFormats {
 public:
  // The id of the format `name`, registering it on first use; 0 when no id is left.
  static qint16 Register(const QString& name);
  // The MIME type of a registered id; empty for an unknown id.
  static QString mimeType(qint16 id);
  // The id of a registered MIME type; 0 when unknown.
  static qint16 idForMimeType(const QString& mimeType);
  static QString mimeTypeForName(const QString& name) { return QStringLiteral("application/x-") + name; }
};

}  // namespace ky
