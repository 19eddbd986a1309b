// The road of an upload against the fake service on 127.0.0.1: the main window's
// upload command hands the open batch windows' lists to the progress window; the
// chooser lists them, the engine runs, the login prompt answers the engine's login
// request, and every listing's answer lands in the batch file as it arrives.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "BatchTestSites.h"
#include "FakeSubmissions.h"
#include "ModalScript.h"
#include "SyncRunTest.h"
#include "TestBatchWindow.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "service/CSync.h"
#include "shell/MainWindowServices.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "windows/SyncWindowTexts.h"
#include "shell/IHtmlView.h"
#include "windows/frmLogin.h"
#include "windows/frmNotifier.h"
#include "windows/frmSync.h"
#include "windows/frmSyncChooser.h"

using namespace ky;
using test::ModalScript;

namespace {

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
      return def;
    });
  }
  void TearDown() override {
    ShellMessages::setHandler({});
    test::SyncRunTest::TearDown();
  }
  void writeRootFiles() override {
    test::SyncRunTest::writeRootFiles();
    test::writeBatchTestSites(rootDir());
  }
  // The main window with the batch window and the program's synchronisation service.
  bool uploadThroughMainWindow(test::TestBatchWindow& batch, std::vector<ModalScript::Step> steps) {
    frmMainMDI main(KyGlobals::KyApp().cfg());
    main.registry().AddFormBatchManager(&batch, batch.list.get());
    MainWindowServices services;
    services.syncBatches = [&main](const QList<ObjectRef>& lists, bool withImages, bool withBatches) {
      return frmSync::RunUpload(lists, withImages, withBatches, &main);
    };
    main.setServices(services);
    ModalScript script(std::move(steps));
    const bool ok = main.DoSync(true, true);
    shown = script.shown;
    return ok;
  }
  static std::vector<Row> rows(CUsrBatchList& list) {
    std::vector<Row> out;
    for (DatItemRef i = list.GetFirst(IAllocItem::kTNOPRESERVE); i; i = list.GetNext(IAllocItem::kTNOPRESERVE))
      if (auto b = std::dynamic_pointer_cast<CUsrBatchItem>(i)) out.push_back({b->title()->text(), b->status()->text()});
    return out;
  }
  // The batch file opened again by a new start of the program.
  std::vector<Row> reopened(const QString& file) {
    restartApp({});
    auto list = std::make_shared<CUsrBatchList>();
    EXPECT_TRUE(list->Load(file));
    std::vector<Row> out = rows(*list);
    list->ObjectCleanup();
    return out;
  }
  // The seller's answers, whichever window comes first: Upload in the chooser, the
  // test account at the login prompt, and in the progress window `progress`.
  std::vector<ModalScript::Step> seller(std::function<void(frmSync*)> progress) {
    ModalScript::Step any = [this, progress](QWidget* w) {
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

  QString loginCaption;
  QStringList notices;
  QStringList messages;
  QStringList shown;
};

TEST_F(UploadRoad, ThreeListingsUploadedAfterTheLoginPromptAndTheirAnswersStayInTheFile) {
  fake::FakeSubmissions subs(*service);
  subs.script({fake::FakeSubmitOutcome::placed(QStringLiteral("L-101")),
               fake::FakeSubmitOutcome::placed(QStringLiteral("L-102")),
               fake::FakeSubmitOutcome::refused(QStringLiteral("L-103"), QStringLiteral("Category is not valid"))});
  const QString file = rootFile(QStringLiteral("spring.kyb"));
  std::vector<Row> afterRun;
  QString endButton;
  {
    test::TestBatchWindow batch(QStringLiteral("Lamp"), 3, file);
    const bool ok = uploadThroughMainWindow(batch, seller([&](frmSync* progress) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !progress->Running(); }, 60000));
      endButton = progress->mainButton()->text();
      progress->mainButton()->click();
    }));
    // The refused listing ends the run as failed, with the service's reason shown.
    EXPECT_FALSE(ok);
    afterRun = rows(*batch.list);
  }
  shown.sort();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("frmLogin"), QStringLiteral("frmNotifier"), QStringLiteral("frmSync"),
                                QStringLiteral("frmSyncChooser")}));
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].contains(QStringLiteral("the batch item titled 'Lamp 3'"))) << notices[0].toStdString();
  EXPECT_EQ(loginCaption, SyncWindowTexts::kPleaseEnter);
  EXPECT_EQ(endButton, QStringLiteral("OK"));
  ASSERT_EQ(subs.received().size(), 3);
  const std::vector<Row> expected = {{QStringLiteral("Lamp 1"), QStringLiteral("Sent")},
                                     {QStringLiteral("Lamp 2"), QStringLiteral("Sent")},
                                     {QStringLiteral("Lamp 3"), QStringLiteral("Error")}};
  EXPECT_EQ(afterRun, expected);
  // The login typed at the prompt is the seller's from now on, its password kept protected.
  auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  EXPECT_EQ(prefs->USERID()->text(), test::kUser);
  EXPECT_FALSE(test::fileBytes(prefs->filePath()).contains(test::kPassword.toUtf8()));
  // Never in the log.
  const QStringList log = logLines();
  EXPECT_FALSE(log.isEmpty());
  for (const QString& line : log) EXPECT_FALSE(line.contains(test::kPassword)) << line.toStdString();
  EXPECT_EQ(reopened(file), expected);
}

TEST_F(UploadRoad, AHardCancelLeavesTheListingWithoutAnswerUnknownAndSendsTheSellerToTheSite) {
  fake::FakeSubmissions subs(*service);
  subs.script({fake::FakeSubmitOutcome::placed(QStringLiteral("L-201")), fake::FakeSubmitOutcome::noAnswer()});
  const QString file = rootFile(QStringLiteral("cancel.kyb"));
  {
    test::TestBatchWindow batch(QStringLiteral("Vase"), 3, file);
    const bool ok = uploadThroughMainWindow(batch, seller([&](frmSync* progress) {
      // Cancel once the second listing is on its way.
      EXPECT_TRUE(QTest::qWaitFor([&] { return subs.received().size() == 2; }, 60000));
      progress->mainButton()->click();  // the count-down, then the hard cancel
      EXPECT_FALSE(progress->Running());
      progress->mainButton()->click();
    }));
    EXPECT_FALSE(ok);
  }
  const std::vector<Row> stored = reopened(file);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].status, QStringLiteral("Sent"));
  EXPECT_EQ(stored[1].status, QStringLiteral("Unknown"));
  EXPECT_NE(stored[2].status, QStringLiteral("Sent"));
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Warning ...: The synchronization has been canceled.")))
      << messages.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(messages.last().contains(QStringLiteral("We suggest you go to ")));
}

}  // namespace
