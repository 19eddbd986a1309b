#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace ky {

class CUtlArray;

// What the synchronisation progress window asks of the engine: starting a run,
// the two cancels, the figures of the progress display and the service's notices,
// and the events of a run (those of the engine and of its banner and announcements
// participants). The program's engine is CSync (CoreSyncEngine); the tests drive
// the window with one of their own.
class SyncRunEngine : public QObject {
  Q_OBJECT
 public:
  ~SyncRunEngine() override = default;

  virtual bool SyncBatches(const std::shared_ptr<CUtlArray>& containers, bool bImage, bool bBatch, bool bGlint) = 0;
  virtual bool SyncImages() = 0;
  virtual bool SyncPrefs() = 0;
  virtual void SyncCancelSoft() = 0;
  virtual void SyncCancelHard(bool bError) = 0;
  // True while the participant in progress is a batch upload.
  virtual bool SyncCanceledPoorly() const = 0;
  virtual void SyncSetCurrStatus(const QString& status) = 0;
  // The status text; the completions (0 to 1) and the seconds left through the arguments.
  virtual QString GetSyncStatus(double& currComplete, double& totalComplete, qint64& timeRemaining) const = 0;
  virtual bool NewMail() const = 0;
  virtual QString NewMailMessage() const = 0;
  virtual void Logoff() = 0;
  virtual void cleanup() = 0;
  // The service's public web site, named in the notices.
  virtual QString WebSiteAddress() const = 0;

 signals:
  void Activity();
  void NotifierMessage(const QString& msg);
  void NotifierNotValid(const QString& msg);
  void FetchUser(bool& Cancel, QString& USERID, QString& PASSWD, int& iTried);
  void SyncErrorRaised(const QString& errMsg);
  void SyncComplete(bool bOK);
  void BannerLoaded(const QString& HTML, const QString& BaseURL);
  void AnnouncementsLoaded(const QString& title1, const QString& link1, const QString& details1,
                           const QString& title2, const QString& link2, const QString& details2);
};

}  // namespace ky
