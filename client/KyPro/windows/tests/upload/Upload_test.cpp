// The road of an upload against the fake service on 127.0.0.1, as the program JdPro
// puts it together: a batch file opened in the batch window, the main window's
// Synchronize command, the chooser, the progress window and the login prompt; every
// listing's answer comes back into the batch window's grid and lands in the batch
// file as it arrives.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "service/SyncClock.h"

#include "AppTestEnv.h"
#include "BatchTestSites.h"
#include "FakeSubmissions.h"
#include "ModalScript.h"
#include "SyncRunTest.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "controls/CtlTableNEW.h"
#include "controls/GridTableModel.h"
#include "foundation/base/DebugSink.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "service/CSync.h"
#include "shell/IHtmlView.h"
#include "shell/LeftNavBar.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "windows/SyncWindowTexts.h"
#include "windows/frmBatchManager.h"
#include "windows/frmLogin.h"
#include "windows/frmNotifier.h"
#include "windows/frmSync.h"
#include "windows/frmSyncChooser.h"
#include "TestPaths.h"

using namespace ky;
using test::ModalScript;

namespace {

IAllocItem* alloc() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

struct Row {
  QString title, status;
  bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.title.toStdString() << "=" << r.status.toStdString(); }

class UploadRoad : public test::SyncRunTest {
 protected:
  void SetUp() override {
    test::SyncRunTest::SetUp();
    if (HasFatalFailure()) return;
    // The seller answers the login here, through the progress window's prompt.
    QObject::disconnect(sync.get(), &CSync::FetchUser, nullptr, nullptr);
    if (auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs)) {
      prefs->USERID()->setValue(QString());
      prefs->UserPasswd()->setValue(QString());
    }
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon, ShellMessages::Answer def) {
      messages << title + QStringLiteral(": ") + text;
      // Closing a batch window: the seller leaves without saving, unless a test says otherwise.
      return title == Utilities::ExitQuestionTitle() ? exitAnswer : def;
    });
  }
  void TearDown() override {
    ShellMessages::setHandler({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::SyncRunTest::TearDown();
  }
  void writeRootFiles() override {
    test::SyncRunTest::writeRootFiles();
    test::writeBatchTestSites(rootDir());
  }

  // A batch file of `count` valid eBay listings "<title> 1" ..., written by a list
  // of its own that lets go of the file afterwards.
  QString batchFile(const QString& name, const QString& title, int count) {
    std::shared_ptr<CUsrBatchItem> model = test::validBatchItem(QStringLiteral("ebay"));
    model->StartBid()->SetRawValue(QStringLiteral("1.00"));
    model->shipping_1_amount()->SetRawValue(QStringLiteral("5.00"));
    auto list = std::make_shared<CUsrBatchList>();
    list->LoadNew();
    for (int k = 1; k <= count; ++k) {
      auto item = list->NewItem(nullptr, false, true);
      item->Paste(*model);
      item->title()->setValue(QStringLiteral("%1 %2").arg(title).arg(k));
      item->CommitAdd();
      alloc()->iunlocko(item, false);
    }
    const QString file = rootFile(name);
    EXPECT_TRUE(list->Save(file, true));
    alloc()->icleanup(list->FileName());
    list->ObjectCleanup();
    return file;
  }
  // The main window with the windows the program JdPro gives it.
  static std::unique_ptr<frmMainMDI> programMainWindow() {
    auto main = std::make_unique<frmMainMDI>(KyGlobals::KyApp().cfg());
    frmBatchManager::InstallServices(*main);
    frmSync::InstallServices(*main);
    main->ShowMainWindow();
    return main;
  }
  // The file opened as the seller opens it (File Open, the recent files, the
  // command line); its batch window.
  static frmBatchManager* openBatch(frmMainMDI& main, const QString& file) {
    EXPECT_TRUE(main.OpenBatchFile(file));
    return frmBatchManager::BatchIsOpen(main, file);
  }
  // The seller clicks Synchronize in the main window's navigation bar and answers
  // the windows that come up with `steps`.
  void pressSynchronize(frmMainMDI& main, std::vector<test::ModalScript::Step> steps) {
    test::ModalScript script(std::move(steps));
    LeftNavBar* bar = main.navBar();
    bar->setMenuItemCur(1);
    ASSERT_EQ(bar->MenuItemCaption(), QStringLiteral("Synchronize"));
    const QPoint at = bar->itemLayout(1).icon.center();
    QTest::mouseMove(bar, at);
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    shown = script.shown;
  }
  // The same through the batch window's own Upload button.
  void pressUpload(frmBatchManager& w, std::vector<test::ModalScript::Step> steps) {
    auto* upload = w.findChild<QToolButton*>(QStringLiteral("Upload"));
    ASSERT_NE(upload, nullptr);
    ASSERT_TRUE(upload->isEnabled());
    test::ModalScript script(std::move(steps));
    QTest::mouseClick(upload, Qt::LeftButton);
    shown = script.shown;
  }
  // The titles and upload states the batch grid shows, row by row.
  static std::vector<Row> gridRows(frmBatchManager& w) {
    std::vector<Row> out;
    const QAbstractItemModel* m = w.grid()->grid()->model();
    for (int r = 0; r < w.grid()->NumRows(); ++r)
      out.push_back({m->index(r, 2).data().toString(), m->index(r, GridTableModel::kStatusColumn).data().toString()});
    return out;
  }
  // The seller's answers, whichever window comes first: Upload in the chooser, the
  // test account at the login prompt, and in the progress window `progress`.
  std::vector<test::ModalScript::Step> seller(std::function<void(frmSync*)> progress) {
    test::ModalScript::Step any = [this, progress](QWidget* w) {
      if (auto* chooser = qobject_cast<frmSyncChooser*>(w)) {
        chooser->uploadButton()->click();
      } else if (auto* prompt = qobject_cast<frmLogin*>(w)) {
        loginCaption = prompt->windowTitle();
        QTest::keyClicks(prompt->userBox(), test::kUser);
        QTest::keyClicks(prompt->passwordBox(), test::kPassword);
        prompt->okButton()->click();
      } else if (auto* sync = qobject_cast<frmSync*>(w)) {
        progress(sync);
      } else if (auto* notice = qobject_cast<frmNotifier*>(w)) {
        notices << notice->view()->plainText();
        notice->okButton()->click();
      } else {
        ADD_FAILURE() << "unexpected window " << w->objectName().toStdString();
      }
    };
    return {any, any, any, any, any, any};
  }
  // Under a display: the batch window as the seller sees it, into the build folder.
  static void screenshot(frmMainMDI& main, frmBatchManager& w, const QString& name) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    main.resize(1100, 720);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget());
    ASSERT_NE(sub, nullptr) << "the batch window is not in the main window's area";
    sub->resize(1040, 420);
    QTest::qWait(200);
    const QImage shot = sub->grab().toImage();
    int differing = 0;
    for (int y = 0; y < shot.height(); y += 7)
      for (int x = 0; x < shot.width(); x += 7) differing += shot.pixel(x, y) != shot.pixel(0, 0);
    EXPECT_GT(differing, 50);
    const QString folder = ky::test::binaryPath("/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name));
  }

  // The questions "Continue?" asked so far, by their text.
  QStringList exitQuestions() const {
    QStringList out;
    for (const QString& m : messages)
      if (m.startsWith(Utilities::ExitQuestionTitle() + QStringLiteral(": "))) out << m;
    return out;
  }
  // The titles and stored upload states of the file's listings, read by a list of
  // its own after a new start of the program.
  std::vector<Row> storedRows(const QString& file) {
    restartApp({});
    auto list = std::make_shared<CUsrBatchList>();
    EXPECT_TRUE(list->Load(file));
    std::vector<Row> out;
    for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE))
      if (auto b = std::dynamic_pointer_cast<CUsrBatchItem>(i))
        out.push_back({b->title()->text(), b->status()->text()});
    list->ObjectCleanup();
    return out;
  }
  // A run in which the progress window waits for its end and is closed with OK.
  std::vector<test::ModalScript::Step> uploadToTheEnd() {
    return seller([](frmSync* progress) {
      const bool ended = QTest::qWaitFor([&] { return !progress->Running(); }, 60000);
      EXPECT_TRUE(ended);
      // A run that did not end is cancelled (the count-down, then the hard cancel), so that
      // the test fails instead of waiting for ever on the progress window.
      if (!ended) progress->mainButton()->click();
      progress->mainButton()->click();
    });
  }

  // The site checks of the listings (the program's site plug-ins): all pass.
  test::FakeValidationHost siteChecks;
  ShellMessages::Answer exitAnswer = ShellMessages::Answer::Yes;
  QString loginCaption;
  QStringList notices;
  QStringList messages;
  QStringList shown;
};

TEST_F(UploadRoad, ThreeListingsUploadedAfterTheLoginPromptShowSentAndErrorInTheGridAndInTheFile) {
  fake::FakeSubmissions subs(*service);
  subs.script({fake::FakeSubmitOutcome::placed(QStringLiteral("L-101")),
               fake::FakeSubmitOutcome::placed(QStringLiteral("L-102")),
               fake::FakeSubmitOutcome::refused(QStringLiteral("L-103"), QStringLiteral("Category is not valid"))});
  const QString file = batchFile(QStringLiteral("spring.kyb"), QStringLiteral("Lamp"), 3);
  const std::vector<Row> expected = {{QStringLiteral("Lamp 1"), QStringLiteral("Sent")},
                                     {QStringLiteral("Lamp 2"), QStringLiteral("Sent")},
                                     {QStringLiteral("Lamp 3"), QStringLiteral("Error")}};
  std::vector<Row> atTheEnd, afterRun;
  QString endButton, endStatus, endLog;
  {
    std::unique_ptr<frmMainMDI> main = programMainWindow();
    frmBatchManager* w = openBatch(*main, file);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gridRows(*w), (std::vector<Row>{{QStringLiteral("Lamp 1"), QStringLiteral("Waiting")},
                                              {QStringLiteral("Lamp 2"), QStringLiteral("Waiting")},
                                              {QStringLiteral("Lamp 3"), QStringLiteral("Waiting")}}));
    pressSynchronize(*main, seller([&](frmSync* progress) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !progress->Running(); }, 60000));
      // The grid took every answer while the progress window was still up.
      atTheEnd = gridRows(*w);
      endButton = progress->mainButton()->text();
      endStatus = progress->statusLabel()->text();
      endLog = progress->Log();
      progress->mainButton()->click();
    }));
    afterRun = gridRows(*w);
    screenshot(*main, *w, QStringLiteral("frmBatchManager-after-upload.png"));
    EXPECT_FALSE(KyGlobals::KyApp().InSync());
    // Every answer is in the file as it arrived: the seller closes the window without
    // saving it.
    w->FileClose();
    EXPECT_EQ(main->registry().batches().size(), 0);
  }
  EXPECT_EQ(atTheEnd, expected);
  EXPECT_EQ(afterRun, expected);
  shown.sort();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("frmLogin"), QStringLiteral("frmNotifier"), QStringLiteral("frmSync"),
                                QStringLiteral("frmSyncChooser")}));
  EXPECT_EQ(loginCaption, SyncWindowTexts::kPleaseEnter);
  ASSERT_EQ(subs.received().size(), 3);
  // The end as the seller reads it: the refused listing, by its title, with where to
  // see why; the placed ones counted in the details.
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].contains(QStringLiteral("problem with the batch item titled 'Lamp 3'"))) << notices[0].toStdString();
  EXPECT_TRUE(notices[0].contains(QStringLiteral("check the errors for the listing"))) << notices[0].toStdString();
  EXPECT_FALSE(notices[0].contains(QStringLiteral("Lamp 1")));
  EXPECT_FALSE(notices[0].contains(QStringLiteral("Lamp 2")));
  EXPECT_EQ(endButton, QStringLiteral("OK"));
  EXPECT_EQ(endStatus, QStringLiteral("Synchronization failed."));
  EXPECT_TRUE(endLog.contains(QStringLiteral("Batch item 'Lamp 1' uploaded.")));
  EXPECT_TRUE(endLog.contains(QStringLiteral("Batch item 'Lamp 2' uploaded.")));
  EXPECT_TRUE(endLog.contains(QStringLiteral("Number of successful listing uploads: 2."))) << endLog.toStdString();
  // The login typed at the prompt is the seller's from now on, its password kept protected.
  auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  EXPECT_EQ(prefs->USERID()->text(), test::kUser);
  EXPECT_FALSE(test::fileBytes(prefs->filePath()).contains(test::kPassword.toUtf8()));
  // Never in the log.
  const QStringList log = logLines();
  EXPECT_FALSE(log.isEmpty());
  for (const QString& line : log) EXPECT_FALSE(line.contains(test::kPassword)) << line.toStdString();
  // A new start of the program opens the file in a new batch window: the same states.
  restartApp({});
  std::unique_ptr<frmMainMDI> main = programMainWindow();
  frmBatchManager* again = openBatch(*main, file);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(gridRows(*again), expected);
  again->FileClose();
}

TEST_F(UploadRoad, AfterAnUploadWhoseAnswersAreAllInTheFileTheBatchWindowClosesWithoutAQuestion) {
  fake::FakeSubmissions subs(*service);
  subs.script({fake::FakeSubmitOutcome::placed(QStringLiteral("L-301")),
               fake::FakeSubmitOutcome::refused(QStringLiteral("L-302"), QStringLiteral("Category is not valid"))});
  const QString file = batchFile(QStringLiteral("exit.kyb"), QStringLiteral("Clock"), 3);
  // Leaving with unsaved changes would be the seller's choice: here they stay, so a
  // question would keep the window open.
  exitAnswer = ShellMessages::Answer::No;
  std::vector<Row> grid;
  {
    std::unique_ptr<frmMainMDI> main = programMainWindow();
    frmBatchManager* w = openBatch(*main, file);
    ASSERT_NE(w, nullptr);
    pressUpload(*w, uploadToTheEnd());
    ASSERT_EQ(subs.received().size(), 2);
    grid = gridRows(*w);
    EXPECT_FALSE(w->HasUnsavedChanges());
    w->FileClose();
    EXPECT_EQ(exitQuestions(), QStringList());
    EXPECT_EQ(main->registry().batches().size(), 0);
  }
  // The run stopped at the refused listing: the third one was not sent.
  const std::vector<Row> expected = {{QStringLiteral("Clock 1"), QStringLiteral("Sent")},
                                     {QStringLiteral("Clock 2"), QStringLiteral("Error")},
                                     {QStringLiteral("Clock 3"), QStringLiteral("Waiting")}};
  EXPECT_EQ(grid, expected);
  // The file holds both answers, and the listing not sent as it was.
  EXPECT_EQ(storedRows(file), (std::vector<Row>{{QStringLiteral("Clock 1"), CUsrBatchItem::kStatusSent},
                                                {QStringLiteral("Clock 2"), CUsrBatchItem::kStatusError},
                                                {QStringLiteral("Clock 3"), CUsrBatchItem::kStatusValid}}));
}

TEST_F(UploadRoad, AChangeMadeAfterTheUploadStillGetsTheQuestionAndIsKeptByTheSave) {
  fake::FakeSubmissions subs(*service);
  subs.script({fake::FakeSubmitOutcome::placed(QStringLiteral("L-401")),
               fake::FakeSubmitOutcome::placed(QStringLiteral("L-402"))});
  const QString file = batchFile(QStringLiteral("later.kyb"), QStringLiteral("Mirror"), 2);
  exitAnswer = ShellMessages::Answer::No;
  {
    std::unique_ptr<frmMainMDI> main = programMainWindow();
    frmBatchManager* w = openBatch(*main, file);
    ASSERT_NE(w, nullptr);
    pressUpload(*w, uploadToTheEnd());
    ASSERT_EQ(subs.received().size(), 2);
    ASSERT_FALSE(w->HasUnsavedChanges());
    // The seller edits the second listing afterwards, as its editor commits it.
    std::shared_ptr<CUsrBatchItem> item;
    for (int r = 0; r <= w->grid()->NumRows() && !item; ++r)
      if (auto b = std::dynamic_pointer_cast<CUsrBatchItem>(w->grid()->RowObject(r));
          b && b->title()->text() == QStringLiteral("Mirror 2"))
        item = b;
    ASSERT_NE(item, nullptr);
    item->title()->setValue(QStringLiteral("Mirror two"));
    item->CommitModify();
    EXPECT_TRUE(w->HasUnsavedChanges());
    // Closing asks; the seller stays and the window with them.
    w->FileClose();
    EXPECT_EQ(exitQuestions().size(), 1);
    ASSERT_EQ(main->registry().batches().size(), 1);
    // Saved, the window closes without another question.
    w->FileSave();
    EXPECT_FALSE(w->HasUnsavedChanges());
    w->FileClose();
    EXPECT_EQ(exitQuestions().size(), 1);
    EXPECT_EQ(main->registry().batches().size(), 0);
  }
  EXPECT_EQ(storedRows(file), (std::vector<Row>{{QStringLiteral("Mirror 1"), CUsrBatchItem::kStatusSent},
                                                {QStringLiteral("Mirror two"), CUsrBatchItem::kStatusSent}}));
}

TEST_F(UploadRoad, AHardCancelLeavesTheListingWithoutAnswerUnknownAndSendsTheSellerToTheSite) {
  fake::FakeSubmissions subs(*service);
  subs.script({fake::FakeSubmitOutcome::placed(QStringLiteral("L-201")), fake::FakeSubmitOutcome::noAnswer()});
  const QString file = batchFile(QStringLiteral("cancel.kyb"), QStringLiteral("Vase"), 3);
  std::vector<Row> grid;
  {
    std::unique_ptr<frmMainMDI> main = programMainWindow();
    frmBatchManager* w = openBatch(*main, file);
    ASSERT_NE(w, nullptr);
    pressUpload(*w, seller([&](frmSync* progress) {
      // Cancel once the second listing is on its way.
      EXPECT_TRUE(QTest::qWaitFor([&] { return subs.received().size() == 2; }, 60000));
      progress->mainButton()->click();  // the count-down, then the hard cancel
      EXPECT_FALSE(progress->Running());
      progress->mainButton()->click();
    }));
    grid = gridRows(*w);
    w->FileClose();
  }
  // The listing never reached stays as it was; the one without an answer may be on the site.
  EXPECT_EQ(grid, (std::vector<Row>{{QStringLiteral("Vase 1"), QStringLiteral("Sent")},
                                    {QStringLiteral("Vase 2"), QStringLiteral("Unknown")},
                                    {QStringLiteral("Vase 3"), QStringLiteral("Waiting")}}));
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Warning ...: The synchronization has been canceled.")))
      << messages.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("We suggest you go to ")));
  restartApp({});
  auto list = std::make_shared<CUsrBatchList>();
  ASSERT_TRUE(list->Load(file));
  QStringList stored;
  for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE))
    if (auto b = std::dynamic_pointer_cast<CUsrBatchItem>(i)) stored << b->status()->text();
  list->ObjectCleanup();
  ASSERT_EQ(stored.size(), 3);
  EXPECT_EQ(stored[0], QStringLiteral("Sent"));
  EXPECT_EQ(stored[1], QStringLiteral("Unknown"));
  EXPECT_NE(stored[2], QStringLiteral("Sent"));
}

// A clock of the engine that the fake service moves: each submission takes the
// service the same time.
class ServiceClock : public SyncClock {
 public:
  qint64 nowMSecsSinceEpoch() const override { return now; }
  qint64 now = 1700000000000;
};

// "1 minute, 5 seconds" back to 65.
qint64 secondsOf(const QString& text) {
  qint64 total = 0;
  for (const QString& part : text.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
    const QStringList words = part.split(QLatin1Char(' '));
    const qint64 n = words.value(0).toLongLong();
    const QString unit = words.value(1);
    total += unit.startsWith(QLatin1String("hour")) ? n * 3600 : unit.startsWith(QLatin1String("minute")) ? n * 60 : n;
  }
  return total;
}

// 300 listings at 10 ms each: three seconds of the service's time. The window's time
// left follows the run's own pace after its first second, the item bar fills for
// each listing, the total reaches its end with the last answer, and the service's
// empty banner page leaves no banner in the window.
TEST_F(UploadRoad, TheProgressOfAThreeSecondUploadOfThreeHundredListings) {
  auto clock = std::make_shared<ServiceClock>();
  sync->setClock(clock);
  fake::FakeSubmissions subs(*service);
  subs.onArrival([&](int) { clock->now += 10; });
  const int count = 300;
  const QString file = batchFile(QStringLiteral("many.kyb"), QStringLiteral("Cup"), count);
  struct Sample {
    int answered;
    int item, total;
    QString left;
  };
  std::vector<Sample> samples;
  bool bannerShown = true;
  {
    std::unique_ptr<frmMainMDI> main = programMainWindow();
    frmBatchManager* w = openBatch(*main, file);
    ASSERT_NE(w, nullptr);
    pressSynchronize(*main, seller([&](frmSync* progress) {
      // What the window shows at each change of its item bar.
      QObject::connect(progress->currentBar(), &QProgressBar::valueChanged, progress, [&, progress](int value) {
        if (progress->Running())
          samples.push_back({int(subs.received().size()), value, progress->totalBar()->value(),
                             progress->timeLeftLabel()->text()});
      });
      EXPECT_TRUE(QTest::qWaitFor([&] { return !progress->Running(); }, 120000));
      bannerShown = progress->bannerView()->isVisibleTo(progress);
      progress->mainButton()->click();
    }));
    w->FileClose();
  }
  sync->setClock(nullptr);
  ASSERT_EQ(subs.received().size(), count);
  ASSERT_FALSE(samples.empty());
  int itemsFilled = 0;
  QStringList wrongEstimates;
  for (const Sample& x : samples) {
    // Past the first second (100 listings), the estimate is the run's: what is left
    // takes 10 ms a listing.
    if (x.answered > 110 && secondsOf(x.left) > (count - x.answered) / 100 + 1)
      wrongEstimates << QStringLiteral("%1 answered: %2 left").arg(x.answered).arg(x.left);
    if (x.item == 100 && x.answered < count) ++itemsFilled;
  }
  EXPECT_TRUE(wrongEstimates.isEmpty()) << wrongEstimates.mid(0, 5).join(QStringLiteral("; ")).toStdString();
  EXPECT_GE(itemsFilled, count / 2) << "the item bar fills for each listing";
  const Sample& last = samples.back();
  EXPECT_EQ(last.answered, count);
  EXPECT_GE(last.total, 99);
  EXPECT_FALSE(bannerShown);
}

}  // namespace
