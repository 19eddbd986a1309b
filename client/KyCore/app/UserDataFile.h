#pragma once

#include <QString>
#include <pugixml.hpp>

namespace ky {

class IDatItem;

// One per-user data file of the data folder (preferences, settings, statistics): a
// compound file holding one text stream. Beside the plain reading and writing it
// guards the seller's data: a file that exists but cannot be read is kept exactly as
// it is (it is never replaced by defaults nor overwritten by a later save), the user
// is told once, and every successful save leaves a last good copy (".bak") beside it.
class UserDataFile {
 public:
  // storageKey and streamName as the file's owner opens them; what names the file's
  // contents for the user ("preferences").
  UserDataFile(QString storageKey, QString fileName, QString streamName, QString what);

  enum class ReadStatus {
    Read,        // the stream's text was read (it may still fail to parse)
    NoFile,      // no file yet: a first start
    NoStream,    // a readable file without the stream
    Unreadable,  // the file is there but cannot be opened; it is now marked damaged
  };

  // The file's path: the data folder, "/", the file name.
  QString path() const;
  // The last good copy: the path with ".bak" added.
  QString backupPath() const { return path() + QStringLiteral(".bak"); }

  // Reads the stream. An unreadable file is marked damaged and the user is told.
  ReadStatus read(QString& text);

  // Writes text into the stream (made when missing; with createStream false a
  // missing stream is not made and the result is false), then refreshes the ".bak"
  // copy. Refused (false, logged) while the file is marked damaged.
  bool write(const QString& text, bool createStream = true);

  // Reads the stream as the XML of a record whose top element is rootTag. A text
  // that is no such record marks the file damaged. True when doc holds the record.
  bool readRecord(pugi::xml_document& doc, const char* rootTag);
  // Writes the record's XML (indented) into the stream, as write() does.
  bool writeRecord(IDatItem& record);

  // Marks the file as holding contents that cannot be read: from now on nothing is
  // written to it during this run. The user is told once; reason goes to the log.
  void markDamaged(const QString& reason);
  bool damaged() const { return m_damaged; }

  // For files whose owner starts afresh when they cannot be read (the profiles): a
  // damaged file is renamed aside (the path with ".damaged" added, then a number
  // when that is taken) instead of being marked, so that the owner may write a new
  // file; the user is told where it went. When the rename fails the file is marked
  // damaged as usual and kept in place.
  void setKeepDamagedAside(bool on) { m_keepAside = on; }
  // Where the damaged file was put aside in this run (empty when none was).
  QString keptAsidePath() const { return m_keptAside; }

  // The data folder of the current root (created when missing).
  static QString dataDir();

 private:
  // Renames a damaged file aside and tells the user; false when it cannot be moved.
  bool putAside(const QString& file, const QString& reason);

  QString m_storageKey;
  QString m_fileName;
  QString m_streamName;
  QString m_what;
  bool m_damaged = false;
  bool m_told = false;
  bool m_keepAside = false;
  QString m_keptAside;
};

}  // namespace ky
