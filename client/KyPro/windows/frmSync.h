#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace ky {

class CUtlArray;
class IHtmlView;
class SyncRunEngine;
class frmMainMDI;

// "Synchronizing with Tarsel": runs one synchronisation and shows its progress, the
// service's banner and announcements, the run's details, and the notices at its
// end. The engine's login request is answered with the stored login or the login
// prompt. Cancel asks the engine to stop before its next participant and waits five
// seconds for it (pending events run meanwhile); a run still going then is stopped
// at once. A cancel that interrupted a batch upload says that listings without an
// answer may be on the site already (their items read "Unknown").
class frmSync : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kLogCap = 27000;
  static constexpr int kLineCap = 26998;
  static constexpr qint64 kSaveTimeHint = 600;  // seconds of the first estimate
  static constexpr qint64 kClockLimit = 7200;   // seconds
  static constexpr int kSoftCancelSeconds = 5;
  static constexpr int kCancelStepMs = 300;

  // The window works on `engine` (not owned); the main window (may be none) gets its
  // caption and update menu refreshed at the end.
  explicit frmSync(SyncRunEngine* engine, frmMainMDI* mainWindow = nullptr, QWidget* parent = nullptr);
  ~frmSync() override;

  // The upload of the main window: the chooser over the batch lists (with
  // withBatches), then the run; the run's result.
  bool SyncBatches(const QList<ObjectRef>& batchLists, bool withImages, bool withBatches);
  // The same run with the pictures or the preferences only, without a choice.
  void SyncImages();
  void SyncPrefs();

  // The main window's synchronisation service: a progress window over the
  // application's engine, for one upload.
  static bool RunUpload(const QList<ObjectRef>& batchLists, bool withImages, bool withBatches,
                        frmMainMDI* mainWindow);
  // Gives the main window its upload: the Synchronize command, the batch windows'
  // upload button and the picture album's deletions run through RunUpload.
  static void InstallServices(frmMainMDI& main);

  // ----- the window's rules, as plain functions
  // "1 hour, 0 minutes", "1 minute, 1 second", "5 seconds"; empty for 0.
  static QString DurationText(qint64 seconds);
  // An announcement's title as its line shows it.
  static QString ShortTitle(const QString& title);
  // The log after appending msg (and CR LF), kept to its last kLogCap characters.
  static QString AppendToLog(const QString& log, const QString& msg);
  // The clock warning after a run that measured newOffset (server minus computer,
  // seconds), when it is due given the offset at the start; none otherwise.
  static std::optional<QString> ClockWarning(qint64 startOffset, qint64 newOffset);
  // Whether a banner page has anything to show (a text or a picture).
  static bool BannerShows(const QString& html);

  // ----- what the tests replace
  // One wait of the soft cancel's count-down (300 ms with pending events running).
  void setCancelWait(std::function<void()> wait) { m_cancelWait = std::move(wait); }
  // Where notifier pages go: (message, showMsg, alert, showAlert, in a new window).
  using NotifierShow = std::function<void(const QString&, bool, const QString&, bool, bool)>;
  void setNotifierShow(NotifierShow show) { m_notifierShow = std::move(show); }
  // The prompt of a login: (prompt, user, password, remember) -> OK pressed.
  using LoginPrompt = std::function<bool(const QString&, QString&, QString&, bool&)>;
  void setLoginPrompt(LoginPrompt prompt) { m_loginPrompt = std::move(prompt); }
  // The update offer after the window closed, when the run announced a new build.
  void setUpdateOffer(std::function<void()> offer) { m_updateOffer = std::move(offer); }

  // ----- state and controls, for the tests
  bool Running() const { return m_running; }
  bool Cancelling() const { return m_cancelling; }
  bool Result() const { return m_result; }
  int CountDowns() const { return m_countDowns; }
  QString Log() const { return m_log; }
  QLabel* timeLeftLabel() const { return m_timeLeft; }
  QLabel* statusLabel() const { return m_status; }
  QLabel* currentPercentLabel() const { return m_currPercent; }
  QLabel* totalPercentLabel() const { return m_totalPercent; }
  QProgressBar* currentBar() const { return m_currBar; }
  QProgressBar* totalBar() const { return m_totalBar; }
  QPushButton* mainButton() const { return m_main; }
  QPushButton* saveTimeButton() const { return m_saveTime; }
  QPushButton* detailsButton() const { return m_details; }
  QPlainTextEdit* logBox() const { return m_logBox; }
  QGroupBox* announcementsFrame() const { return m_annFrame; }
  QLabel* announcementLine(int i) const { return m_annLine[i]; }
  QPushButton* announcementButton(int i) const { return m_annButton[i]; }
  QWidget* bannerView() const;
  bool DetailsShown() const { return m_detailsShown; }

  // The progress display from the engine's figures.
  void refreshProgress();
  // The soft cancel with its count-down (the main button while running).
  void softCancel();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool run(const std::function<bool()>& start);
  void onActivity() { refreshProgress(); }
  void onNotifierMessage(const QString& msg);
  void onNotifierNotValid(const QString& msg);
  void onFetchUser(bool& cancel, QString& user, QString& password, int& tried);
  void onSyncError(const QString& msg);
  void onSyncComplete(bool ok);
  void onBanner(const QString& html, const QString& baseUrl);
  void onAnnouncements(const QString& t1, const QString& l1, const QString& d1, const QString& t2,
                       const QString& l2, const QString& d2);
  void hardCancel();
  void afterCancel(bool poorly);
  void showNewMailAlone();
  void setDetails(bool shown);
  void mainClicked();
  void saveTimeClicked();
  void closing();
  void notify(const QString& msg, bool showMsg, const QString& alert, bool showAlert, bool newWindow);

  InstanceCount mvarCount{"frmSync"};
  SyncRunEngine* m_engine = nullptr;
  frmMainMDI* m_mainWindow = nullptr;
  std::function<void()> m_cancelWait;
  NotifierShow m_notifierShow;
  LoginPrompt m_loginPrompt;
  std::function<void()> m_updateOffer;

  bool m_running = false;
  bool m_cancelling = false;
  bool m_estimateSeen = false;
  qint64 m_startOffset = 0;
  bool m_updateDue = false;
  bool m_result = false;
  bool m_newMailShown = false;
  bool m_detailsShown = false;
  bool m_closingByCode = false;
  int m_countDowns = 0;
  QString m_baseUrl;
  QString m_log;

  std::unique_ptr<IHtmlView> m_banner;
  QGroupBox* m_annFrame = nullptr;
  QLabel* m_annLine[2] = {nullptr, nullptr};
  QPushButton* m_annButton[2] = {nullptr, nullptr};
  QLabel* m_timeLeft = nullptr;
  QLabel* m_status = nullptr;
  QLabel* m_currPercent = nullptr;
  QLabel* m_totalPercent = nullptr;
  QProgressBar* m_currBar = nullptr;
  QProgressBar* m_totalBar = nullptr;
  QPushButton* m_saveTime = nullptr;
  QPushButton* m_main = nullptr;
  QPushButton* m_viewListings = nullptr;
  QPushButton* m_details = nullptr;
  QFrame* m_separator = nullptr;
  QPlainTextEdit* m_logBox = nullptr;
};

}  // namespace ky
