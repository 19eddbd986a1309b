#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "foundation/base/InstanceRegistry.h"

namespace ky {

// A private-profile (INI) file read and written the way the Windows profile
// routines do it, so that files written by other programs and by hand stay valid:
//
// - section and key names are compared without letter case; the first section of
//   a name and the first key of a name in it count, later duplicates are ignored;
// - values are trimmed of blanks and tabs, and one pair of enclosing quotes (" or ')
//   is removed; a line without "=" and a line beginning with ";" are not keys;
// - a read gives at most `bufferSize - 1` characters of a value;
// - every write goes to the file at once; the lines the write does not own
//   (comments, blank lines, foreign sections and keys) are kept byte for byte;
// - the file is single-byte text (Windows-1252); new lines end in CR LF, unless the
//   file already uses bare LF.
//
// A write replaces the whole file atomically: the new text goes to a temporary file
// in the same folder, which is flushed to disk and renamed over the old file, so a
// crash leaves either the old or the new file, never a part of one.
class CUtlIniFile {
 public:
  explicit CUtlIniFile(QString path);

  const QString& path() const { return m_path; }

  // The value of `key` in `section`, or `def` when the file, the section or the key
  // is missing. At most bufferSize - 1 characters come back (none for a size below 1).
  QString readString(const QString& section, const QString& key, const QString& def, int bufferSize = 2048) const;

  // Sets `key` in `section` to `value`, adding the section (at the end of the file)
  // or the key (after the section's last line) when missing. Line breaks inside a
  // name or value become blanks, so a value can never add lines of its own.
  // False (and the file unchanged) when the file could not be written.
  bool writeString(const QString& section, const QString& key, const QString& value);

  // The key names of a section in file order (empty when the section is missing).
  QStringList keys(const QString& section) const;

 private:
  struct Lines {
    QList<QByteArray> lines;  // without their line ends
    QByteArray eol = "\r\n";
    bool endsWithEol = true;
  };
  bool load(Lines& out) const;
  bool store(const Lines& in) const;
  // Index of the header line of `section`, or -1.
  static qsizetype findSection(const Lines& f, const QString& section);
  // Index of the line of `key` in the section whose header is at `header`, or -1;
  // `sectionEnd` receives the index after the section's last non-blank line.
  static qsizetype findKey(const Lines& f, qsizetype header, const QString& key, qsizetype* sectionEnd);

  InstanceCount mvarCount{"CUtlIniFile"};
  QString m_path;
};

}  // namespace ky
