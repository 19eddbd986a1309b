/*
 * Runs a synchronisation behind a modal progress dialog and reports how it ended. SyncBatches,
 * SyncImages and SyncPrefs hand a start call to run(), which resets the per-run state, starts the
 * engine and stays in exec() until the window is closed. Meanwhile the engine's signals fill the
 * status, log, banner and announcements, ask for a login, and end the run through onSyncComplete.
 * m_running ties this together: set before the start and cleared on completion, it decides whether
 * the main button, Escape and the close box cancel or close. The engine is borrowed and must
 * outlive the window.
 */
#include "windows/frmSync.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchList.h"
#include "listings/CUsrImgList.h"
#include "shell/IHtmlView.h"
#include "shell/MainWindowServices.h"
#include "shell/ShellClock.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "shell/frmUpdateApp.h"
#include "windows/CoreSyncEngine.h"
#include "windows/SyncRunEngine.h"
#include "windows/SyncWindowTexts.h"
#include "windows/frmLogin.h"
#include "windows/frmNotifier.h"
#include "windows/frmSyncChooser.h"

namespace ky {
namespace {

// The singular text carries its own number, the plural starts with a blank: 1 gives "1 hour", 2
// gives "2 hours", and 0 takes the plural, "0 minutes".
QString part(qint64 n, const char* one, const char* many) {
  return n == 1 ? QString::fromLatin1(one) : QString::number(n) + QString::fromLatin1(many);
}

int sign(qint64 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

// ----- the rules

QString frmSync::DurationText(qint64 n) {
  // Only the two largest units are shown, so seconds vanish once there are hours: 3725 gives "1
  // hour, 2 minutes", 65 gives "1 minute, 5 seconds". Zero and negative values give an empty text.
  if (n < 0) n = 0;
  const qint64 h = n / 3600, m = (n % 3600) / 60, s = n % 60;
  const QString hours = part(h, "1 hour", " hours");
  const QString minutes = part(m, "1 minute", " minutes");
  const QString seconds = part(s, "1 second", " seconds");
  if (h > 0) return hours + QStringLiteral(", ") + minutes;
  if (m > 0) return minutes + QStringLiteral(", ") + seconds;
  if (s > 0) return seconds;
  return QString();
}

QString frmSync::ShortTitle(const QString& title) {
  // The result never exceeds 82 characters: a longer title is cut to 79, then back to the last
  // blank so that no word is split, and three dots follow. Without a blank in those 79 the cut
  // falls inside the word.
  if (title.size() <= 82) return title;
  const QString head = title.left(79);
  const int blank = head.lastIndexOf(QLatin1Char(' '));
  return (blank >= 0 ? head.left(blank) : head) + QStringLiteral("...");
}

QString frmSync::AppendToLog(const QString& log, const QString& msg) {
  // An oversized message is replaced as a whole by a fixed line, not shortened.
  const QString line = msg.size() > kLineCap ? SyncWindowTexts::kLineSkipped : msg;
  QString out = log + line + SyncWindowTexts::kCrLf;
  // The oldest text goes first. The cut counts characters, not lines, so the log may then begin in
  // the middle of a line.
  if (out.size() > kLogCap) out = out.right(kLogCap);
  return out;
}

std::optional<QString> frmSync::ClockWarning(qint64 startOffset, qint64 newOffset) {
  // An offset exactly at the limit still passes without a warning.
  if (std::llabs(newOffset) <= kClockLimit) return std::nullopt;
  // A clock that was already off in the same direction when the run began is not reported again.
  // With a limit of L, going from +2L to +3L stays silent, while going from 0 or from -2L to +3L
  // warns.
  if (sign(newOffset) == sign(startOffset) && std::llabs(startOffset) > kClockLimit) return std::nullopt;
  return SyncWindowTexts::ClockWarning(DurationText(std::llabs(newOffset)), newOffset < 0);
}

// ----- the window

frmSync::frmSync(SyncRunEngine* engine, frmMainMDI* mainWindow, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_engine(engine),
      m_mainWindow(mainWindow) {
  setObjectName(QStringLiteral("frmSync"));
  setWindowTitle(SyncWindowTexts::kSyncCaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  // The window takes its size from its contents, so showing or hiding the banner, the
  // announcements or the log resizes it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  m_banner = IHtmlView::create(this);
  m_banner->widget()->setObjectName(QStringLiteral("webBanner"));
  m_banner->widget()->setFixedSize(468, 60);
  // Stays hidden until onBanner gets a page with something to show.
  m_banner->widget()->hide();
  layout->addWidget(m_banner->widget(), 0, Qt::AlignHCenter);

  m_annFrame = new QGroupBox(SyncWindowTexts::kAnnouncements, this);
  m_annFrame->setObjectName(QStringLiteral("fraAnnouncements"));
  auto* ann = new QGridLayout(m_annFrame);
  for (int i = 0; i < 2; ++i) {
    m_annLine[i] = new QLabel(m_annFrame);
    m_annLine[i]->setObjectName(QStringLiteral("lblAnnouncement%1").arg(i + 1));
    // Titles arrive from the engine; as plain text, any markup in them is shown literally instead
    // of being interpreted.
    m_annLine[i]->setTextFormat(Qt::PlainText);
    m_annButton[i] = new QPushButton(SyncWindowTexts::kDetailsButton, m_annFrame);
    m_annButton[i]->setObjectName(QStringLiteral("cmdDetails%1").arg(i + 1));
    m_annButton[i]->setToolTip(SyncWindowTexts::kViewDetailsOnline);
    m_annButton[i]->hide();
    QPushButton* b = m_annButton[i];
    // The target is read from the "tag" property at the click, not now, because onAnnouncements
    // fills it in later.
    connect(b, &QPushButton::clicked, this, [b] { KyGlobals::browsego(b->property("tag").toString()); });
    ann->addWidget(m_annLine[i], i, 0);
    ann->addWidget(m_annButton[i], i, 1);
  }
  auto* viewAnn = new QPushButton(SyncWindowTexts::kViewAnnouncements, m_annFrame);
  viewAnn->setObjectName(QStringLiteral("cmdViewAnnouncements"));
  connect(viewAnn, &QPushButton::clicked, this, [] { KyGlobals::browsego(QStringLiteral("announceall")); });
  ann->addWidget(viewAnn, 2, 0, 1, 2, Qt::AlignRight);
  m_annFrame->hide();
  layout->addWidget(m_annFrame);

  auto* frame = new QGroupBox(SyncWindowTexts::kSynchronization, this);
  frame->setObjectName(QStringLiteral("fraSync"));
  auto* grid = new QGridLayout(frame);
  grid->addWidget(new QLabel(SyncWindowTexts::kTimeLeft, frame), 0, 0);
  m_timeLeft = new QLabel(SyncWindowTexts::kSomeTime, frame);
  m_timeLeft->setObjectName(QStringLiteral("lblTimeLeft"));
  grid->addWidget(m_timeLeft, 0, 1, 1, 2);
  grid->addWidget(new QLabel(SyncWindowTexts::kStatus, frame), 1, 0, Qt::AlignTop);
  m_status = new QLabel(frame);
  m_status->setObjectName(QStringLiteral("lblStatus"));
  m_status->setTextFormat(Qt::PlainText);
  m_status->setWordWrap(true);
  m_status->setFixedWidth(380);
  // Room for three lines is kept from the start, so a status that wraps within them does not
  // change the height of the window.
  m_status->setMinimumHeight(3 * m_status->fontMetrics().lineSpacing());
  m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(m_status, 1, 1, 1, 2);
  // Builds one progress row and hands the percent label and the bar back through the reference
  // parameters. The range of 0 to 100 matches the whole percentages refreshProgress sets.
  auto bar = [&](int row, const QString& caption, QLabel*& percent, QProgressBar*& progress, const QString& name) {
    grid->addWidget(new QLabel(caption, frame), row, 0);
    percent = new QLabel(QStringLiteral("0%"), frame);
    percent->setObjectName(QStringLiteral("lbl") + name);
    grid->addWidget(percent, row, 1);
    progress = new QProgressBar(frame);
    progress->setObjectName(QStringLiteral("pb") + name);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    grid->addWidget(progress, row, 2);
  };
  bar(2, SyncWindowTexts::kCurrentProgress, m_currPercent, m_currBar, QStringLiteral("Current"));
  bar(3, SyncWindowTexts::kTotalProgress, m_totalPercent, m_totalBar, QStringLiteral("Total"));
  auto* buttons = new QHBoxLayout;
  m_saveTime = new QPushButton(SyncWindowTexts::kSaveDownloadTime, frame);
  m_saveTime->setObjectName(QStringLiteral("cmdSaveTime"));
  m_saveTime->hide();
  m_main = new QPushButton(SyncWindowTexts::kCancel, frame);
  m_main->setObjectName(QStringLiteral("cmdMain"));
  m_main->setDefault(true);
  m_viewListings = new QPushButton(SyncWindowTexts::kViewListings, frame);
  m_viewListings->setObjectName(QStringLiteral("cmdViewListings"));
  m_details = new QPushButton(SyncWindowTexts::kDetailsClosed, frame);
  m_details->setObjectName(QStringLiteral("cmdDetails"));
  buttons->addWidget(m_saveTime);
  buttons->addStretch(1);
  buttons->addWidget(m_main);
  buttons->addWidget(m_viewListings);
  buttons->addWidget(m_details);
  grid->addLayout(buttons, 4, 0, 1, 3);
  layout->addWidget(frame);

  m_separator = new QFrame(this);
  m_separator->setFrameShape(QFrame::HLine);
  layout->addWidget(m_separator);
  m_logBox = new QPlainTextEdit(this);
  m_logBox->setObjectName(QStringLiteral("txtDetails"));
  m_logBox->setReadOnly(true);
  m_logBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_logBox->setFixedHeight(160);
  layout->addWidget(m_logBox);

  connect(m_main, &QPushButton::clicked, this, &frmSync::mainClicked);
  connect(m_saveTime, &QPushButton::clicked, this, &frmSync::saveTimeClicked);
  connect(m_details, &QPushButton::clicked, this, [this] { setDetails(!m_detailsShown); });
  connect(m_viewListings, &QPushButton::clicked, this, [] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    KyGlobals::browsego(QStringLiteral("acp"));
    QApplication::restoreOverrideCursor();
  });

  // One step of the countdown in softCancel. The nested event loop keeps signals and painting
  // going while it waits; without it the completion that clears m_running could not be delivered
  // between two steps.
  m_cancelWait = [] {
    QEventLoop loop;
    QTimer::singleShot(kCancelStepMs, &loop, &QEventLoop::quit);
    loop.exec();
  };
  // With newWindow the message gets a notifier of its own that lives just for this call; otherwise
  // the shared one shows it.
  m_notifierShow = [](const QString& msg, bool showMsg, const QString& alert, bool showAlert, bool newWindow) {
    if (newWindow) {
      frmNotifier window;
      window.DisplayMessage(msg, showMsg, alert, showAlert);
    } else {
      frmNotifier::shared().DisplayMessage(msg, showMsg, alert, showAlert);
    }
  };
  // user, password and remember go both ways: they preset the login window and come back as the
  // seller left them. remember is read back even when the login was cancelled.
  m_loginPrompt = [this](const QString& prompt, QString& user, QString& password, bool& remember) {
    frmLogin login(m_engine ? m_engine->WebSiteAddress() : QString(), this);
    login.setRememberPassword(remember);
    const bool ok = login.GetUser(prompt, user, password);
    remember = login.RememberPassword();
    return ok;
  };
  m_updateOffer = [this] {
    frmUpdateApp offer(frmUpdateApp::programServices(m_mainWindow ? &m_mainWindow->registry() : nullptr));
    offer.AskIfUpdate(true, false);
  };

  // Without an engine nothing is connected, and the start calls then return false, so run() ends
  // before showing the window.
  if (m_engine) {
    connect(m_engine, &SyncRunEngine::Activity, this, &frmSync::onActivity);
    connect(m_engine, &SyncRunEngine::NotifierMessage, this, &frmSync::onNotifierMessage);
    connect(m_engine, &SyncRunEngine::NotifierNotValid, this, &frmSync::onNotifierNotValid);
    // The slot answers through reference arguments, so it has to finish before the emit returns; a
    // queued call could not hand them back. It runs in the emitting thread and may open a dialog,
    // so the signal must come from the window's thread.
    connect(m_engine, &SyncRunEngine::FetchUser, this, &frmSync::onFetchUser, Qt::DirectConnection);
    connect(m_engine, &SyncRunEngine::SyncErrorRaised, this, &frmSync::onSyncError);
    connect(m_engine, &SyncRunEngine::SyncComplete, this, &frmSync::onSyncComplete);
    connect(m_engine, &SyncRunEngine::BannerLoaded, this, &frmSync::onBanner);
    connect(m_engine, &SyncRunEngine::AnnouncementsLoaded, this, &frmSync::onAnnouncements);
  }
  // Sets the button's text, hides the log and centres the window, so it must come after the
  // widgets it touches are made.
  setDetails(false);
}

frmSync::~frmSync() = default;

QWidget* frmSync::bannerView() const { return m_banner->widget(); }

bool frmSync::RunUpload(const QList<ObjectRef>& batchLists, bool withImages, bool withBatches,
                        frmMainMDI* mainWindow) {
  // Declared before the window and therefore destroyed after it, since the window keeps only a
  // plain pointer to the engine.
  std::unique_ptr<CoreSyncEngine> engine = CoreSyncEngine::fromApp();
  if (!engine) {
    kyErr(QStringLiteral("frmSync SyncBatchesError: there is no synchronisation engine"));
    return false;
  }
  frmSync window(engine.get(), mainWindow, mainWindow);
  return window.SyncBatches(batchLists, withImages, withBatches);
}

void frmSync::InstallServices(frmMainMDI& main) {
  // Takes the present services, replaces only syncBatches and sets them back, so that the other
  // entries stay as they were. The stored call keeps a plain pointer to the main window.
  MainWindowServices s = main.services();
  frmMainMDI* window = &main;
  s.syncBatches = [window](const QList<ObjectRef>& lists, bool withImages, bool withBatches) {
    return RunUpload(lists, withImages, withBatches, window);
  };
  main.setServices(std::move(s));
}

bool frmSync::SyncBatches(const QList<ObjectRef>& batchLists, bool withImages, bool withBatches) {
  CKyApp& app = KyGlobals::KyApp();
  try {
    // Filled by the chooser when batches are sent; for a run without batches the engine gets it
    // empty.
    auto containers = std::make_shared<CUtlArray>();
    if (withBatches) {
      frmSyncChooser chooser(this);
      // Backing out of the chooser ends here, before any run state or related images are set.
      if (!chooser.pickBatches(batchLists, containers)) return false;
    }
    const auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
    const bool batchImages = prefs && prefs->EnableUploadBatchImages() && prefs->EnableUploadBatchImages()->Value().toBool();
    if (withBatches && batchImages) {
      // Merges the related images of the chosen lists into one dictionary. Keys and values are two
      // parallel lists joined by index; entries of the batch list that are not a CUsrBatchList are
      // passed over.
      auto related = std::make_shared<Dictionary>();
      for (const ObjectRef& ref : batchLists)
        if (auto list = std::dynamic_pointer_cast<CUsrBatchList>(ref)) {
          const Dictionary names = list->RelatedBatchImages();
          const std::vector<Variant> values = names.Items();
          const QStringList keys = names.Keys();
          for (int i = 0; i < keys.size(); ++i) related->setItem(keys[i], values[size_t(i)]);
        }
      app.setRelatedBatchImages(related);
    } else if (!withBatches && batchImages) {
      // An empty dictionary, not null: null is what closing() sets when the window goes.
      app.setRelatedBatchImages(std::make_shared<Dictionary>());
    }
    // The captures by reference hold because run() calls the start function before it returns and
    // does not keep it.
    return run([&] { return m_engine && m_engine->SyncBatches(containers, withImages, withBatches, withImages); });
  } catch (...) {
    kyLog(QStringLiteral("frmSync SyncBatchesError"));
    return false;
  }
}

void frmSync::SyncImages() {
  // The result of the run is dropped; the user sees the outcome in the window.
  run([this] { return m_engine && m_engine->SyncImages(); });
}

void frmSync::SyncPrefs() {
  run([this] { return m_engine && m_engine->SyncPrefs(); });
}

bool frmSync::run(const std::function<bool()>& start) {
  const std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg();
  // Set before the start, because the engine may already raise completion or an error inside
  // start(). Setting it afterwards would overwrite that ending, and the window would take a
  // finished run for a running one.
  m_running = true;
  m_cancelling = false;
  m_estimateSeen = false;
  m_saveTime->hide();
  m_main->setText(SyncWindowTexts::kCancel);
  // The clock offset before the run, for ClockWarning to compare with the one at the end. An
  // unknown offset counts as 0.
  m_startOffset = cfg ? cfg->TimeDiff().value_or(0) : 0;
  // Remembered so that an update is offered below only when the need for it arose during this run.
  m_updateDue = KyGlobals::VersionNeedToUpdate();
  m_result = false;
  m_newMailShown = false;
  // A refused start can still have ended through onSyncComplete, which clears m_running; the log
  // line is written only when it has not.
  if (!start()) {
    // The engine did not take the run (one is going): nothing to show.
    if (m_running) {
      m_running = false;
      kyLog(QStringLiteral("frmSync: the synchronisation did not start"));
    }
    return false;
  }
  refreshProgress();
  // Blocks until the window is closed, not just until the run ends: after completion the window
  // stays with its OK button. m_result is set by onSyncComplete in between.
  exec();
  try {
    if (!m_updateDue && KyGlobals::VersionNeedToUpdate()) {
      if (m_updateOffer) m_updateOffer();
      if (m_mainWindow) m_mainWindow->refreshUpdateAppMenu();
    }
  } catch (...) {
    kyLog(QStringLiteral("frmSync rockAndRoll Error"));
  }
  return m_result;
}

void frmSync::refreshProgress() {
  if (!m_engine) return;
  double curr = 0, total = 0;
  qint64 left = 0;
  const QString status = m_engine->GetSyncStatus(curr, total, left);
  m_status->setText(status);
  // The first estimate other than 0 settles once per run whether the save-time button appears;
  // later, larger estimates do not bring it up.
  if (!m_estimateSeen && left != 0) {
    m_estimateSeen = true;
    if (left > kSaveTimeHint) m_saveTime->show();
  }
  m_timeLeft->setText(DurationText(left));
  // The engine's fractions are held within 0 to 1 before rounding: 0.456 shows as 46%, 1.2 as
  // 100%.
  const int c = int(std::lround(std::clamp(curr, 0.0, 1.0) * 100));
  const int t = int(std::lround(std::clamp(total, 0.0, 1.0) * 100));
  m_currBar->setValue(c);
  m_totalBar->setValue(t);
  m_currPercent->setText(QString::number(c) + QLatin1Char('%'));
  m_totalPercent->setText(QString::number(t) + QLatin1Char('%'));
}

void frmSync::onNotifierMessage(const QString& msg) {
  m_log = AppendToLog(m_log, msg);
  // A copy, since replace() changes the string in place and m_log has to keep its own line ends
  // for the next append.
  QString shown = m_log;
  m_logBox->setPlainText(shown.replace(SyncWindowTexts::kCrLf, QStringLiteral("\n")));
  // Setting the whole text puts the view back at the top, so it is scrolled down again to the
  // newest line.
  m_logBox->verticalScrollBar()->setValue(m_logBox->verticalScrollBar()->maximum());
}

void frmSync::notify(const QString& msg, bool showMsg, const QString& alert, bool showAlert, bool newWindow) {
  if (m_notifierShow) m_notifierShow(msg, showMsg, alert, showAlert, newWindow);
}

void frmSync::onNotifierNotValid(const QString& msg) {
  // Worked out before m_newMailShown is set below; the other order would always suppress the mail
  // alert.
  const bool mail = m_engine && m_engine->NewMail() && !m_newMailShown;
  notify(msg, true, mail ? m_engine->NewMailMessage() : QString(), mail, false);
  m_newMailShown = true;
}

void frmSync::onFetchUser(bool& cancel, QString& user, QString& password, int& tried) {
  const auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  const QString storedUser = prefs && prefs->USERID() ? prefs->USERID()->text() : QString();
  const QString storedPassword = prefs && prefs->UserPasswd() ? prefs->UserPasswd()->text() : QString();
  user = storedUser;
  password = storedPassword;
  // tried tells which attempt this is. At 1 the stored login goes back without a question and
  // nothing is saved. At 0 the seller is asked only if the user or password is missing, at 2 in
  // any case. It leaves as 3.
  if (tried != 1) {
    QString prompt;
    if (storedUser.isEmpty())
      prompt = SyncWindowTexts::kPleaseEnter;
    else if (tried == 0 || tried == 2)
      prompt = SyncWindowTexts::kInvalidLogin;
    bool remember = true;
    bool asked = false;
    if ((tried == 0 && (storedUser.isEmpty() || storedPassword.isEmpty())) || tried == 2) {
      asked = true;
      if (!m_loginPrompt || !m_loginPrompt(prompt, user, password, remember)) cancel = true;
    }
    if (cancel) {
      // Ended from the event loop: the call object is still inside its login.
      QMetaObject::invokeMethod(
          this,
          [this] {
            // The run may have ended by the time the queued call arrives; then there is nothing
            // left to cancel.
            if (m_running) hardCancel();
          },
          Qt::QueuedConnection);
    } else if (prefs) {
      // The password goes back to the engine through the argument; the
      // preferences keep it (protected in their file) only when the seller asked.
      if (prefs->USERID()) prefs->USERID()->setValue(user);
      // Not asked: the stored password is written back unchanged. Asked and remembered: the new
      // one is stored. Asked but not remembered: the next line also clears one stored earlier,
      // while the engine still gets the typed one for this run.
      if (prefs->UserPasswd() && (!asked || remember)) prefs->UserPasswd()->setValue(password);
      if (prefs->UserPasswd() && asked && !remember) prefs->UserPasswd()->setValue(QString());
      prefs->Save();
    }
  }
  tried = 3;
}

void frmSync::onSyncError(const QString& msg) {
  if (!m_engine) return;
  m_engine->Logoff();
  const bool mail = m_engine->NewMail() && !m_newMailShown;
  notify(msg, true, mail ? m_engine->NewMailMessage() : QString(), mail, false);
  m_newMailShown = true;
  // An error ends the run like a failed completion, so the buttons, the flags and the image list
  // are settled in one place.
  onSyncComplete(false);
}

void frmSync::onSyncComplete(bool ok) {
  // Shows the last status and progress before the engine is logged off and cleaned up below.
  refreshProgress();
  // Cleared before the message boxes and other steps below. This also ends a countdown waiting in
  // softCancel, and an exception further down cannot leave the window stuck in a running state.
  m_running = false;
  m_cancelling = false;
  m_main->setText(SyncWindowTexts::kOk);
  m_result = ok;
  try {
    CKyApp& app = KyGlobals::KyApp();
    const std::shared_ptr<CKyAppCfg> cfg = app.cfg();
    if (m_engine) m_engine->Logoff();
    if (m_mainWindow) {
      m_mainWindow->refreshUpdateAppMenu();
      m_mainWindow->setWindowTitle(SyncWindowTexts::kMainCaption + (cfg ? cfg->LatestSync() : QString()));
    }
    const qint64 offset = cfg ? cfg->TimeDiff().value_or(0) : 0;
    if (const auto warning = ClockWarning(m_startOffset, offset))
      ShellMessages::ask(SyncWindowTexts::kWarningTitle, *warning, ShellMessages::Buttons::Ok,
                         ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
    if (ok) {
      showNewMailAlone();
    } else if (const auto images = app.memberAs<CUsrImgList>(AppMember::ImgList)) {
      // After a failed run the image list is cleaned up and its map read again, with pending
      // events handled in between.
      images->syncCleanup();
      QCoreApplication::processEvents();
      images->readMap(QString(), false);
    }
    if (m_engine) m_engine->cleanup();
  } catch (...) {
  }
}

void frmSync::showNewMailAlone() {
  // m_newMailShown is shared with the notifications above and reset by run(), so new mail is
  // announced at most once per run.
  if (m_engine && m_engine->NewMail() && !m_newMailShown) {
    m_newMailShown = true;
    notify(QString(), false, m_engine->NewMailMessage(), true, true);
  }
}

bool frmSync::BannerShows(const QString& html) {
  QTextDocument page;
  page.setHtml(html);
  // A picture stands in the text as one object character, which is no blank.
  return !page.toPlainText().trimmed().isEmpty();
}

void frmSync::onBanner(const QString& html, const QString& baseUrl) {
  m_baseUrl = baseUrl;
  m_banner->setHtml(html);
  kyLog(QStringLiteral("DocumentHTML SET TO ") + html);
  // The view takes the page at once; it loads nothing from the base address.
  if (!m_baseUrl.isEmpty()) kyLog(QStringLiteral("BASE URL SET TO ") + m_baseUrl);
  // A service without a banner sends an empty page: no empty box stands in the window.
  m_banner->widget()->setVisible(BannerShows(html));
}

void frmSync::onAnnouncements(const QString& t1, const QString& l1, const QString&, const QString& t2,
                              const QString& l2, const QString&) {
  const QString titles[2] = {t1, t2};
  const QString links[2] = {l1, l2};
  for (int i = 0; i < 2; ++i) {
    // An empty title leaves its row without text or button. The frame itself appears only when at
    // least one of the two titles is there.
    if (titles[i].isEmpty()) continue;
    m_annButton[i]->show();
    m_annLine[i]->setText(ShortTitle(titles[i]));
    m_annLine[i]->setToolTip(titles[i]);
    // Read by the click handler made in the constructor, which passes it on to browsego.
    m_annButton[i]->setProperty("tag", QStringLiteral("paramxxx") + links[i]);
  }
  if (!t1.isEmpty() || !t2.isEmpty()) m_annFrame->show();
}

void frmSync::softCancel() {
  // The countdown below lets events through, so a second click, Escape or the close box can arrive
  // while it runs; m_cancelling turns those away.
  if (m_cancelling || !m_running || !m_engine) return;
  m_cancelling = true;
  ++m_countDowns;
  const bool poorly = m_engine->SyncCanceledPoorly();
  const QDateTime deadline = ShellClock::current().now().addSecs(kSoftCancelSeconds);
  m_engine->SyncCancelSoft();
  // Asks the engine to stop and gives it until the deadline. The loop ends early when
  // onSyncComplete, delivered during the wait, clears m_running.
  while (m_running) {
    // Whole seconds left, a part of a second counting as one.
    const qint64 ms = ShellClock::current().now().msecsTo(deadline);
    // Rounds up: 4200 ms left gives 5199 / 1000 = 5, and 1 ms still gives 1, so 0 is reached only
    // at the deadline.
    const qint64 left = ms > 0 ? (ms + 999) / 1000 : 0;
    if (left <= 0) break;
    m_engine->SyncSetCurrStatus(SyncWindowTexts::kCanceling + QString::number(left));
    refreshProgress();
    if (m_cancelWait) m_cancelWait();
  }
  m_cancelling = false;
  // Still running means the time ran out, and the run is then broken off hard.
  const bool stillRunning = m_running;
  if (stillRunning) {
    // Asked before the hard cancel, and combined with the answer from before the soft one: either
    // is enough for the warning.
    const bool interrupted = m_engine->SyncCanceledPoorly();
    m_engine->SyncCancelHard(false);
    afterCancel(poorly || interrupted);
  } else {
    afterCancel(poorly);
  }
}

void frmSync::hardCancel() {
  if (!m_engine) return;
  // Ends the run without a countdown, used when the login was cancelled. The engine's state is
  // read before the cancel, as in softCancel.
  const bool poorly = m_engine->SyncCanceledPoorly();
  m_engine->SyncCancelHard(false);
  afterCancel(poorly);
}

void frmSync::afterCancel(bool poorly) {
  if (poorly)
    ShellMessages::ask(SyncWindowTexts::kWarningTitle,
                       SyncWindowTexts::CanceledPoorly(m_engine ? m_engine->WebSiteAddress() : QString()),
                       ShellMessages::Buttons::Ok, ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
  showNewMailAlone();
}

void frmSync::setDetails(bool shown) {
  m_detailsShown = shown;
  m_logBox->setVisible(shown);
  m_details->setText(shown ? SyncWindowTexts::kDetailsOpen : SyncWindowTexts::kDetailsClosed);
  // The size has to be settled before the move, which centres the window by its width and height:
  // 500 by 300 goes 250 left of and 150 above the middle of the free screen area.
  adjustSize();
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void frmSync::mainClicked() {
  if (m_running) {
    softCancel();
    return;
  }
  closing();
  accept();
}

void frmSync::saveTimeClicked() {
  // Returns only when the countdown is over, so the explanation appears after the run was told to
  // stop.
  softCancel();
  ShellMessages::ask(SyncWindowTexts::kSaveTimeTitle, SyncWindowTexts::SaveTimeText(), ShellMessages::Buttons::Ok,
                     ShellMessages::Icon::Information, ShellMessages::Answer::Ok);
}

void frmSync::closing() {
  CKyApp& app = KyGlobals::KyApp();
  // Drops the per-run settings held by the application, so that they do not carry over into a
  // later run. Each way of closing the window calls this first.
  app.setRelatedBatchImages(nullptr);
  app.setForceFullImagesSync(false);
}

void frmSync::closeEvent(QCloseEvent* event) {
  if (m_running) {
    // The close box while a run goes is a cancel, and the window stays.
    event->ignore();
    softCancel();
    return;
  }
  // QDialog::closeEvent goes on to reject() for a visible dialog, so closing() can run twice; the
  // second time it passes the same two values again.
  closing();
  QDialog::closeEvent(event);
}

void frmSync::reject() {
  // Escape and the close box: as the close box above.
  if (m_running) {
    softCancel();
    return;
  }
  closing();
  QDialog::reject();
}

}  // namespace ky
