#pragma once

#include <QList>
#include <QString>

namespace ky {

// The checks of "Add Images from the Web" before anything is downloaded: one picture
// address, or a description file of "name, address" lines. Addresses are http or
// https; a picture is JPG or PNG by its name. Texts are those the seller sees.
class WebImageChecks {
 public:
  struct Entry {
    QString name;
    QString url;
  };

  static inline const QString kFormatMessage =
      QStringLiteral("Invalid image format. Suported formats : '.jpg', '.jpeg', '.png' ");

  // The message for a typed address, empty when it may be imported; name becomes
  // the text after its last "/".
  static QString CheckAddress(const QString& address, QString& name);
  // The message for one trimmed, non-empty line of a description file, empty when
  // the line is good; entry gets its name and address.
  static QString CheckLine(const QString& line, Entry& entry);
  // Reads and checks a whole description file: the message to show ("Line n:..."
  // for a bad line, the file's own messages), empty when entries holds the pictures
  // to import, one per name in the order of first appearance (a later line of a
  // name gives its address).
  static QString ReadList(const QString& path, QList<Entry>& entries);
  // Reads and checks description lines (numbered from 1, empty ones counted).
  static QString CheckLines(const QStringList& lines, QList<Entry>& entries);

  static bool IsWebAddress(const QString& text);
  static bool HasPictureName(const QString& text);
};

}  // namespace ky
