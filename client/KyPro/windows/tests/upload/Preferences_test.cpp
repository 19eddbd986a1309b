// The preferences window in the main window, on a root of its own with the fake
// service on 127.0.0.1: the options it saves, the proxy check, and the change of
// account with its synchronisation, which may fail without losing anything.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "FakeFault.h"
#include "ModalScript.h"
#include "PictureFiles.h"
#include "SecretScan.h"
#include "SyncRunTest.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "controls/URLLink.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "service/CSync.h"
#include "shell/AlbumNamesModel.h"
#include "shell/FormRegistry.h"
#include "shell/GlintAlbum.h"
#include "shell/ShellMessages.h"
#include "shell/ctlAlbum.h"
#include "shell/frmMainMDI.h"
#include "windows/PrefsWindowTexts.h"
#include "shell/IHtmlView.h"
#include "windows/frmAuthorize.h"
#include "windows/frmLogin.h"
#include "windows/frmNotifier.h"
#include "windows/frmQuickPrefs.h"
#include "windows/frmSync.h"
#include "TestPaths.h"

using namespace ky;
using test::ModalScript;

namespace {

// SetUp stores this account before each test, so a cancelled or failed change is checked by
// finding exactly this pair again, in memory and in the preferences file.
const QString kOldUser = QStringLiteral("old-seller");
const QString kOldPassword = QStringLiteral("OldPw-31qz");

// SetUp builds the main window on stored preferences and two library pictures; a test then opens
// the preferences through open(), plays the seller through a ModalScript, and compares memory,
// disk and album afterwards. Shell messages don't appear as windows here: they are recorded in
// messages and answered from answers.
class PrefsWindow : public test::SyncRunTest {
 protected:
  void SetUp() override {
    test::SyncRunTest::SetUp();
    // A fatal assertion in the base only leaves the base's SetUp, so this one has to stop by
    // itself before it uses sync.
    if (HasFatalFailure()) return;
    // The progress window answers the engine's login from the preferences.
    QObject::disconnect(sync.get(), &CSync::FetchUser, nullptr, nullptr);
    // Each message is kept as "title: text" and takes the next entry of answers, front to back.
    // With the queue empty the caller's own default answer is returned, so a test queues only the
    // answers it cares about. The handler captures this, which is why TearDown has to remove it.
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon, ShellMessages::Answer def) {
      messages << title + QStringLiteral(": ") + text;
      return answers.isEmpty() ? def : answers.takeFirst();
    });
    prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
    ASSERT_TRUE(prefs);
    prefs->UserChanges(kOldUser, kOldPassword);
    prefs->UserEmail()->setValue(QStringLiteral("old@example.com"));
    // The empty host is what makes the window open with its proxy box off.
    prefs->proxyHost()->setValue(QString());
    ASSERT_TRUE(prefs->Save());
    pictures = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
    ASSERT_TRUE(pictures);

    main = std::make_unique<frmMainMDI>(KyGlobals::KyApp().cfg());
    main->setPictureAlbums(new ctlAlbum, new GlintAlbum);
    MainWindowServices s;
    frmMainMDI* m = main.get();
    // The plain pointer is that of the window the service is given to, so main has to stay alive
    // until a run has returned.
    s.syncBatches = [m](const QList<ObjectRef>& lists, bool withImages, bool withBatches) {
      return frmSync::RunUpload(lists, withImages, withBatches, m);
    };
    main->setServices(s);
    // This comes after setServices because it leaves a syncBatches that is already set alone; the
    // first test below checks that.
    frmQuickPrefs::InstallServices(*main);
    main->ShowMainWindow();
    // The album fills while events run, so this retries until both pictures from writeRootFiles
    // are in the default folder. Without the wait a test could change the account before there is
    // anything to move.
    QTRY_COMPARE(main->pictureAlbum()->namesModel(pictures->DefaultFolder()->key())->keys().size(), 2);
  }
  void TearDown() override {
    // The window goes first, while the preferences, the pictures and the message handler are still
    // there for anything it does on closing. The handler is removed before the fixture it points
    // to goes away.
    main.reset();
    pictures.reset();
    prefs.reset();
    ShellMessages::setHandler({});
    test::SyncRunTest::TearDown();
  }
  // The two pictures are what a change of account has to move or leave in place. SetUp's count of
  // 2 and the lists compared with libraryNames() depend on exactly these files.
  void writeRootFiles() override {
    test::SyncRunTest::writeRootFiles();
    for (const char* n : {"lamp.jpg", "vase.jpg"})
      writeFile(rootFile(QStringLiteral("images/") + QLatin1String(n)), test::pictureBytes(64, 48, "jpg"));
  }
  // The window as the Edit menu's Preferences command opens it.
  frmQuickPrefs* open() {
    main->command(QStringLiteral("mnuEditPreferences"))->trigger();
    auto* w = qobject_cast<frmQuickPrefs*>(main->registry().GetSingleForm(FormRegistry::kQuickPrefs, false, {}));
    // The ASSERT macros can't be used in a function that returns a value, so a missing window
    // gives a plain failure and null here, and each caller asserts the result before using it.
    EXPECT_TRUE(w);
    if (w) {
      EXPECT_TRUE(w->isVisible());
    }
    return w;
  }
  QStringList libraryNames() const {
    QStringList out;
    for (const auto& img : pictures->Images()) out << img->Name();
    // Sorted so that the comparisons don't depend on the order in which the library holds its
    // pictures.
    out.sort();
    return out;
  }
  // The seller's answers to the windows of a change of account: the new login in
  // the account dialog, OK at the end of the run and at every notice, Cancel at a
  // login prompt.
  std::vector<ModalScript::Step> seller(const QString& user, const QString& password) {
    // One step handles whichever window comes up by its type, and the list repeats it six times,
    // so the order of the windows need not be known. User and password are captured by value
    // because the steps run after this function has returned.
    ModalScript::Step any = [this, user, password](QWidget* w) {
      if (auto* a = qobject_cast<frmAuthorize*>(w)) {
        // The box may already hold the present account; without clearing it the typed text would
        // be added to that.
        a->userBox()->clear();
        QTest::keyClicks(a->userBox(), user);
        a->passwordBox()->clear();
        QTest::keyClicks(a->passwordBox(), password);
        a->okButton()->click();
      } else if (auto* progress = qobject_cast<frmSync*>(w)) {
        // The wait runs the event loop inside the modal window, so the run can go on meanwhile.
        // After 60 seconds it records a failure and still clicks the button.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !progress->Running(); }, 60000));
        progress->mainButton()->click();
      } else if (auto* notice = qobject_cast<frmNotifier*>(w)) {
        notice->okButton()->click();
      } else if (auto* login = qobject_cast<frmLogin*>(w)) {
        ++loginPrompts;
        login->cancelButton()->click();
      } else {
        ADD_FAILURE() << "unexpected window " << w->objectName().toStdString();
      }
    };
    return {any, any, any, any, any, any};
  }
  // Looks for the password in the files under the root and then in each log line, and names the
  // place where it was found.
  void expectNoSecretUnderTheRoot(const QString& password) {
    const QList<test::SecretHit> hits = test::secretsIn(rootDir(), {password});
    EXPECT_TRUE(hits.isEmpty()) << qPrintable(test::describeHits(hits));
    for (const QString& line : logLines()) EXPECT_FALSE(line.contains(password)) << line.toStdString();
  }

  std::shared_ptr<CUsrPrefs> prefs;
  std::shared_ptr<CUsrImgList> pictures;
  std::unique_ptr<frmMainMDI> main;
  QStringList messages;
  QList<ShellMessages::Answer> answers;
  int loginPrompts = 0;
};

TEST_F(PrefsWindow, TheInstalledCommandKeepsTheProgramsSynchronisationWindowOrGivesTheStandardOne) {
  frmMainMDI bare(KyGlobals::KyApp().cfg());
  EXPECT_FALSE(bare.command(QStringLiteral("mnuEditPreferences"))->isEnabled());
  frmQuickPrefs::InstallServices(bare);
  EXPECT_TRUE(bare.command(QStringLiteral("mnuEditPreferences"))->isEnabled());
  EXPECT_TRUE(bool(bare.services().syncBatches));
  int calls = 0;
  MainWindowServices own;
  // The result is true on each call, so a true DoSync together with a count of 1 shows that the
  // window's own function ran, not the standard one.
  own.syncBatches = [&calls](const QList<ObjectRef>&, bool, bool) { return ++calls > 0; };
  frmMainMDI given(KyGlobals::KyApp().cfg());
  given.setServices(own);
  frmQuickPrefs::InstallServices(given);
  EXPECT_TRUE(given.DoSync(false, false));
  EXPECT_EQ(calls, 1);
}

TEST_F(PrefsWindow, ShowsThePreferencesAndSavesTheOptions) {
  // Set in memory without a Save, so the checked box below shows that the window fills itself from
  // the shared object. The later click turns it off, and the false read from disk is then the
  // window's doing.
  prefs->EnableBatchAutoSave()->SetRawValue(Variant(true));
  frmQuickPrefs* w = open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), PrefsWindowTexts::kCaption);
  EXPECT_EQ(w->usernameBox()->text(), kOldUser);
  EXPECT_EQ(w->passwordBox()->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(w->usernameBox()->isReadOnly());
  EXPECT_EQ(w->emailBox()->text(), QStringLiteral("old@example.com"));
  EXPECT_FALSE(w->useProxyBox()->isChecked());
  EXPECT_FALSE(w->hostBox()->isEnabled());
  EXPECT_TRUE(w->batchAutoSaveBox()->isChecked());
  EXPECT_EQ(w->myAccountLink()->DEST(), QStringLiteral("seller"));
  EXPECT_EQ(w->siteAccountsLink()->DEST(), QStringLiteral("ureg"));

  // A click near the left edge lands on the box itself; the middle of a wide check box may be
  // empty space that doesn't react.
  QTest::mouseClick(w->useProxyBox(), Qt::LeftButton, {}, QPoint(4, w->useProxyBox()->height() / 2));
  ASSERT_TRUE(w->useProxyBox()->isChecked());
  EXPECT_TRUE(w->hostBox()->isEnabled());
  w->hostBox()->clear();
  QTest::keyClicks(w->hostBox(), QStringLiteral("proxy.example.net"));
  w->portBox()->clear();
  QTest::keyClicks(w->portBox(), QStringLiteral("3128"));
  w->batchAutoSaveBox()->click();
  w->uploadBatchImagesBox()->click();
  w->saveButton()->click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();

  // What a new start of the program reads.
  CUsrPrefs fresh;
  ASSERT_TRUE(fresh.Load());
  EXPECT_EQ(fresh.proxyHost()->text(), QStringLiteral("proxy.example.net"));
  EXPECT_EQ(fresh.proxyPort()->ValueText(), QStringLiteral("3128"));
  EXPECT_FALSE(fresh.EnableBatchAutoSave()->flag());
  EXPECT_TRUE(fresh.EnableUploadBatchImages()->flag());
  EXPECT_FALSE(fresh.DisableImagesDownload()->flag());
  EXPECT_EQ(fresh.USERID()->text(), kOldUser);

  // Shown again: filled anew; proxy off and saved keeps the port, empties the host.
  w = open();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->useProxyBox()->isChecked());
  EXPECT_EQ(w->hostBox()->text(), QStringLiteral("proxy.example.net"));
  w->useProxyBox()->click();
  EXPECT_FALSE(w->hostBox()->isEnabled());
  w->saveButton()->click();
  // Another new object is needed, as fresh still holds what it read before the second save.
  CUsrPrefs again;
  ASSERT_TRUE(again.Load());
  EXPECT_TRUE(again.proxyHost()->text().isEmpty());
  EXPECT_EQ(again.proxyPort()->ValueText(), QStringLiteral("3128"));
  fresh.ObjectCleanup();
  again.ObjectCleanup();
}

TEST_F(PrefsWindow, ProxyOnWithAnEmptyHostOrABadPortSavesNothing) {
  const QByteArray stored = test::fileBytes(prefs->filePath());
  // Two empty arrays would compare equal, so the file must have content for the later comparison
  // to prove anything.
  ASSERT_FALSE(stored.isEmpty());
  struct Case {
    const char* host;
    const char* port;
    QString message;
  };
  // A host of blanks counts as empty, and a port in letters is refused even though its host is
  // good.
  const Case cases[] = {
      {"", "8080", PrefsWindowTexts::kProxyHostEmpty},
      {"   ", "8080", PrefsWindowTexts::kProxyHostEmpty},
      {"proxy.example.net", "eighty", QStringLiteral("Proxy Port is not a valid number.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    frmQuickPrefs* w = open();
    ASSERT_TRUE(w);
    // A click toggles, so it is made only when the box is off; otherwise a round that finds it on
    // would switch the proxy off and skip the check.
    if (!w->useProxyBox()->isChecked()) w->useProxyBox()->click();
    w->hostBox()->setText(QString::fromLatin1(c.host));
    w->portBox()->setText(QString::fromLatin1(c.port));
    // A valid change made alongside the bad proxy: the unchanged file shows that the save is
    // refused as a whole.
    w->batchAutoSaveBox()->click();
    QString shownText;
    // The script has to exist before the click, because the message window blocks inside click()
    // until a step closes it.
    ModalScript script({[&](QWidget* shown) {
      if (auto* notice = qobject_cast<frmNotifier*>(shown)) {
        shownText = notice->view()->plainText();
        notice->okButton()->click();
      }
    }});
    w->saveButton()->click();
    // The message window says why; the window stays open, nothing is written.
    EXPECT_EQ(script.shown, QStringList{QStringLiteral("frmNotifier")});
    EXPECT_TRUE(shownText.contains(c.message)) << shownText.toStdString();
    EXPECT_TRUE(w->isVisible());
    // Exactly one text: the messages of earlier rounds must not pile up in the window.
    EXPECT_EQ(w->notifier().texts(), QStringList{c.message});
    EXPECT_TRUE(w->saveButton()->isEnabled());
    EXPECT_EQ(test::fileBytes(prefs->filePath()), stored);
    EXPECT_TRUE(prefs->proxyHost()->text().isEmpty());
    w->cancelButton()->click();
    EXPECT_FALSE(w->isVisible());
  }
}

TEST_F(PrefsWindow, AChangeOfThePasswordAloneIsSavedProtected) {
  frmQuickPrefs* w = open();
  ASSERT_TRUE(w);
  ModalScript script(seller(kOldUser, test::kPassword));
  w->changeButton()->click();
  // Only the account dialog appears: with the user name unchanged there is neither a question nor
  // a synchronisation.
  EXPECT_EQ(script.shown, QStringList{QStringLiteral("frmAuthorize")});
  EXPECT_EQ(w->passwordBox()->text(), test::kPassword);
  CUsrPrefs fresh;
  ASSERT_TRUE(fresh.Load());
  EXPECT_EQ(fresh.USERID()->text(), kOldUser);
  EXPECT_EQ(fresh.UserPasswd()->text(), test::kPassword);
  fresh.ObjectCleanup();
  expectNoSecretUnderTheRoot(test::kPassword);
}

TEST_F(PrefsWindow, CancelAtTheSynchronisationQuestionChangesNothing) {
  const QByteArray stored = test::fileBytes(prefs->filePath());
  frmQuickPrefs* w = open();
  ASSERT_TRUE(w);
  // The new login has already been typed when this answer is given, so the test covers backing out
  // at the last moment before the change.
  answers = {ShellMessages::Answer::Cancel};
  ModalScript script(seller(QStringLiteral("another-seller"), test::kPassword));
  w->changeButton()->click();
  EXPECT_EQ(w->usernameBox()->text(), kOldUser);
  EXPECT_EQ(prefs->USERID()->text(), kOldUser);
  EXPECT_EQ(prefs->UserPasswd()->text(), kOldPassword);
  EXPECT_EQ(libraryNames(), (QStringList{QStringLiteral("lamp.jpg"), QStringLiteral("vase.jpg")}));
  EXPECT_EQ(test::fileBytes(prefs->filePath()), stored);
}

TEST_F(PrefsWindow, AFailedSynchronisationAfterAnAccountChangeKeepsEverythingAsItWas) {
  const QByteArray stored = test::fileBytes(prefs->filePath());
  const QByteArray lamp = test::fileBytes(rootFile(QStringLiteral("images/lamp.jpg")));
  // The service answers nothing but errors.
  service->addFault(fake::FakeFault::of(fake::FakeFault::Kind::Status500));
  frmQuickPrefs* w = open();
  ASSERT_TRUE(w);
  // Yes: with pictures; Yes: the pictures of the former user go to their archive.
  answers = {ShellMessages::Answer::Yes, ShellMessages::Answer::Yes};
  ModalScript script(seller(test::kUser, test::kPassword));
  w->changeButton()->click();
  // Fatal because the lines below index into the list. The error is looked for with last(), so
  // further messages may come between the second question and the end.
  ASSERT_GE(messages.size(), 3) << messages.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(messages[0].startsWith(PrefsWindowTexts::kChangedTitle));
  EXPECT_TRUE(messages[1].contains(QStringLiteral("Move them there now?")));
  EXPECT_TRUE(messages.last().startsWith(PrefsWindowTexts::kSyncErrorTitle + QStringLiteral(": ") +
                                         PrefsWindowTexts::kSyncInterrupted));
  EXPECT_TRUE(script.shown.contains(QStringLiteral("frmSync")));

  // The former account, in memory and on disk; prefs.dat not written.
  EXPECT_EQ(test::fileBytes(prefs->filePath()), stored);
  EXPECT_EQ(prefs->USERID()->text(), kOldUser);
  EXPECT_EQ(prefs->UserPasswd()->text(), kOldPassword);
  EXPECT_EQ(prefs->UserEmail()->text(), QStringLiteral("old@example.com"));
  EXPECT_EQ(w->usernameBox()->text(), kOldUser);
  // The pictures where they were, in the library and in the album.
  EXPECT_EQ(libraryNames(), (QStringList{QStringLiteral("lamp.jpg"), QStringLiteral("vase.jpg")}));
  EXPECT_EQ(test::fileBytes(rootFile(QStringLiteral("images/lamp.jpg"))), lamp);
  EXPECT_TRUE(QFileInfo::exists(rootFile(QStringLiteral("images/vase.jpg"))));
  EXPECT_EQ(main->pictureAlbum()->namesModel(pictures->DefaultFolder()->key())->keys().size(), 2);
  // An empty archive together with the files in images means that no picture is left moved or
  // copied halfway.
  EXPECT_TRUE(QDir(ctlAlbum::ArchiveDir(kOldUser)).entryList(QDir::Files).isEmpty());
  expectNoSecretUnderTheRoot(test::kPassword);
}

TEST_F(PrefsWindow, ASuccessfulAccountChangeSavesTheNewAccountAndKeepsTheFormerPicturesInTheArchive) {
  // The account must be known to the service before the change, or the login of the run would be
  // refused.
  service->addAccount(test::kUser, test::kPassword);
  frmQuickPrefs* w = open();
  ASSERT_TRUE(w);
  // No: without pictures; Yes: the pictures of the former user go to their archive.
  answers = {ShellMessages::Answer::No, ShellMessages::Answer::Yes};
  ModalScript script(seller(test::kUser, test::kPassword));
  w->changeButton()->click();
  // SetUp cut off the automatic login, so no prompt means that the run used the login typed in the
  // account dialog.
  EXPECT_EQ(loginPrompts, 0);
  for (const QString& m : messages) EXPECT_FALSE(m.startsWith(PrefsWindowTexts::kSyncErrorTitle)) << m.toStdString();
  CUsrPrefs fresh;
  ASSERT_TRUE(fresh.Load());
  EXPECT_EQ(fresh.USERID()->text(), test::kUser);
  EXPECT_EQ(fresh.UserPasswd()->text(), test::kPassword);
  fresh.ObjectCleanup();
  // The library ends up empty because the former pictures went to the archive and the run was made
  // without pictures.
  EXPECT_TRUE(pictures->Images().empty());
  const QString archive = ctlAlbum::ArchiveDir(kOldUser);
  for (const char* n : {"lamp.jpg", "vase.jpg"})
    EXPECT_TRUE(QFileInfo::exists(archive + QLatin1Char('/') + QLatin1String(n))) << n;
  expectNoSecretUnderTheRoot(test::kPassword);
}

// ----- what a person sees

TEST_F(PrefsWindow, Screenshot) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "taken under Xvfb";
  main->resize(1000, 760);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  frmQuickPrefs* w = open();
  ASSERT_TRUE(w);
  w->useProxyBox()->click();
  w->hostBox()->setText(QStringLiteral("proxy.example.net"));
  w->portBox()->setText(QStringLiteral("8080"));
  QTest::qWait(200);
  // The window sits inside an MDI frame; grabbing the frame puts the title bar in the picture too.
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_TRUE(sub);
  const QImage shot = sub->grab().toImage();
  // Every seventh pixel in both directions is compared with the top left one. A 700 by 420 picture
  // gives 100 x 60 = 6000 samples, and more than 50 must differ, which a blank window can't reach.
  int differing = 0;
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7) differing += shot.pixel(x, y) != shot.pixel(0, 0);
  EXPECT_GT(differing, 50);
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/frmQuickPrefs.png")));
}

}  // namespace
