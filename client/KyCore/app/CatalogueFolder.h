#pragma once

#include <QString>
#include <functional>

#include "app/CatalogueSyncTexts.h"

namespace ky {

// The folder of a downloaded catalogue as its synchronisation group changes it: the
// owner's handlers of the group's events. A downloaded file replaces the old one by
// one rename on the same file system, so a reader sees the old file or the new one,
// never none and never half; when the move fails the old file stays. A name from
// the service is used only when it stays inside the folder.
class CatalogueFolder {
 public:
  // The run's detail log (text, indent level) and status line; the synchronisation
  // engine gives them while a run is active. Unset, the messages are not shown
  // (the log lines are written all the same).
  using NotifierMessage = std::function<void(const QString& text, int indent)>;
  using CurrStatus = std::function<void(const QString& status)>;

  // A check of a downloaded file before it replaces the folder's file of that name
  // (false with the reason: the download is refused and the old file stays).
  using DownloadCheck = std::function<bool(const QString& Name, const QString& path, QString* why)>;

  CatalogueFolder(QString folder, const CatalogueSyncTexts& texts);

  const QString& folder() const { return m_folder; }
  const CatalogueSyncTexts& texts() const { return m_texts; }
  void setNotices(NotifierMessage message, CurrStatus status);
  void setDownloadCheck(DownloadCheck check) { m_check = std::move(check); }

  // The group downloaded `Name` to the temporary file `path`: it becomes the
  // folder's file of that name (folders on the way are made). False when it could
  // not be stored; the old file, if any, is then unchanged.
  bool AddFile(const QString& Name, const QString& path);
  // A changed file: stored as AddFile stores a new one (the old file is replaced,
  // not deleted first).
  bool ModFile(const QString& Name, const QString& path);
  // The service no longer has `Name`: the local file goes. True when it is gone
  // (or was not there).
  bool DelFile(const QString& Name);

  // The folder's file of a name from the service, or empty (with the reason) when
  // ServiceObjectPath refuses the name (in a catalogue without sub-folders, a name
  // with "/" is refused too).
  QString targetOf(const QString& Name, QString* reason = nullptr) const;

  // Moves `from` over `to`: one rename when both lie on one file system, else a
  // copy written beside `to` and renamed over it. The old `to` stays when this fails.
  static bool replaceFile(const QString& from, const QString& to, QString* error = nullptr);

  // What the handlers did since the last resetCounts: files stored or deleted, and
  // files that could not be stored or deleted.
  void resetCounts() { m_changed = m_failed = 0; }
  int changedFiles() const { return m_changed; }
  int failedFiles() const { return m_failed; }

 private:
  void notice(const QString& text, int indent) const;
  QString noun() const { return QString::fromLatin1(m_texts.noun); }
  QString logNoun() const { return QString::fromLatin1(m_texts.logNoun); }

  QString m_folder;
  const CatalogueSyncTexts& m_texts;
  NotifierMessage m_message;
  CurrStatus m_status;
  DownloadCheck m_check;
  int m_changed = 0;
  int m_failed = 0;
};

}  // namespace ky
