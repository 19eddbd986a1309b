// The splash and About window, the announcements and the list confirmation.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QToolBar>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "StartupTestSupport.h"
#include "foundation/host/IBrowser.h"
#include "shell/AppVersion.h"
#include "shell/IHtmlView.h"
#include "shell/ToolbarBuilder.h"
#include "shell/frmAnnouncements.h"
#include "shell/frmListConfirmation.h"
#include "shell/frmSplash.h"

using namespace ky;

namespace {

TEST(Version, TheTextShowsTheBuildAndThePlaceholderStampReadsAsNoBuild) {
  // The build number is shared by the whole process and part of VersionText, so it is saved here
  // and put back below.
  const QString before = AppVersion::BuildNumber();
  AppVersion::SetBuildNumber(QStringLiteral("1201"));
  EXPECT_EQ(AppVersion::VersionText(), QStringLiteral("Version 6.0.2 (build 1201)"));
  AppVersion::SetBuildNumber(before);
  // The stamp is joined from two pieces, so the whole word does not stand in this source. It reads
  // as XXXX, while a real number such as 1199 comes back unchanged.
  EXPECT_EQ(AppVersion::BuildNumberOfStamp(QStringLiteral("NIGHTLY_") + QStringLiteral("BUILDNUM")),
            QStringLiteral("XXXX"));
  EXPECT_EQ(AppVersion::BuildNumberOfStamp(QStringLiteral("1199")), QStringLiteral("1199"));
}

TEST(Splash, TheStartUpFormHidesTheAboutPartsAndFixesItsEnd) {
  // Time moves only through advance, so the five seconds pass without any waiting.
  ky::test::ManualClock clock;
  frmSplash splash;
  splash.startupInit();
  EXPECT_TRUE(splash.isVisible());
  EXPECT_FALSE(splash.okButton()->isVisible());
  EXPECT_FALSE(splash.testModeBox()->isVisible());
  EXPECT_FALSE(splash.progressLabel()->isVisible());
  EXPECT_EQ(splash.aboutMode(), -1);
  EXPECT_EQ(splash.minimumEnd(), clock.now().addSecs(5));
  EXPECT_EQ(splash.versionLabel()->text(), AppVersion::VersionText());
  bool done = false;
  // No time has passed yet, so the callback is held back and the form only notes that it is
  // finishing.
  splash.startupFinish([&] { done = true; });
  EXPECT_FALSE(done);
  EXPECT_TRUE(splash.finishing());
  splash.startupMsg(QStringLiteral("Reading ebay.xml"));  // during start-up: shown
  EXPECT_TRUE(splash.isVisible());
  // 5000 ms lands exactly on minimumEnd, so the end itself already counts as reached.
  clock.advance(5000);
  splash.startupFinish([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_FALSE(splash.isVisible());
  splash.startupMsg(QStringLiteral("Uploading batch"));  // after start-up: stays closed
  EXPECT_FALSE(splash.isVisible());
}

TEST(Splash, TheAboutFormSwitchesTestModeOnlyWhenTheBoxChanged) {
  struct Case {
    bool testModeBefore;
    bool tick;
    // The values the callback should receive, in order; empty when the box ends as it began.
    std::vector<bool> switches;
  };
  // With test mode on and the box cleared, the callback gets false once; with test mode on and the
  // box left ticked it is not called.
  const Case cases[] = {{true, false, {false}}, {false, true, {true}}, {true, true, {}}, {false, false, {}}};
  for (const Case& c : cases) {
    // Puts both flags into one number for the failure text: before true and tick false gives 10.
    SCOPED_TRACE(c.testModeBefore * 10 + c.tick);
    frmSplash about;
    std::vector<bool> switches;
    bool boxShownTicked = false;
    // helpAbout returns only after the window is closed, so the clicks are queued first. The zero
    // timer fires in the event loop that runs meanwhile.
    QTimer::singleShot(0, &about, [&] {
      boxShownTicked = about.testModeBox()->isVisible() && about.testModeBox()->isChecked();
      EXPECT_TRUE(about.memoryFreeValue()->text().endsWith(QStringLiteral(" K")));
      about.testModeBox()->setChecked(c.tick);
      about.okButton()->click();
    });
    about.helpAbout(c.testModeBefore, [&](bool on) { switches.push_back(on); });
    EXPECT_EQ(boxShownTicked, c.testModeBefore);
    EXPECT_EQ(switches, c.switches);
    EXPECT_FALSE(about.isVisible());
  }
}

// Keeps the addresses instead of opening them and reports success, so a test can read where a link
// would lead.
class RecordingBrowser : public IBrowser {
 public:
  bool OpenAddress(const QString& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<QString> opened;
};

TEST(Announcements, ShowWhatIsStoredAndHideTheEmptyBlocks) {
  struct Case {
    const char* name;
    frmAnnouncements::Texts texts;
    QString caption;
    // Whether the first block, the second block and the notice that there are no announcements are
    // visible.
    bool first, second, none;
  };
  const frmAnnouncements::Announcement one{QStringLiteral("Spring sale"), QStringLiteral("<p>Fees halved</p>"),
                                           QStringLiteral("31")};
  const frmAnnouncements::Announcement two{QStringLiteral("New sites"), QStringLiteral("<p>Yahoo is back</p>"),
                                           QStringLiteral("32")};
  // A date of blanks counts as no date, so the caption stays plain. Blocks are judged by their
  // title: one with a blank title stays hidden even though it has a text.
  const Case cases[] = {
      {"nothing stored", {QStringLiteral("  "), {}}, QStringLiteral("Announcements"), false, false, true},
      {"only the first",
       {QStringLiteral("Mar 1 2026"), {one, {}}},
       QStringLiteral("Announcements - last synchronized on Mar 1 2026"),
       true, false, false},
      {"a blank title hides its block", {QString(), {one, {QStringLiteral(" "), QStringLiteral("x"), QString()}}},
       QStringLiteral("Announcements"), true, false, false},
      {"both", {QString(), {one, two}}, QStringLiteral("Announcements"), true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmAnnouncements w;
    w.Fill(c.texts);
    // A child of a hidden window reports itself as not visible, so the form has to be shown before
    // the checks.
    w.show();
    EXPECT_EQ(w.windowTitle(), c.caption);
    EXPECT_EQ(w.block(0).title->isVisible(), c.first);
    EXPECT_EQ(w.block(0).more->isVisible(), c.first);
    EXPECT_EQ(w.block(0).view->widget()->isVisible(), c.first);
    EXPECT_EQ(w.block(1).title->isVisible(), c.second);
    EXPECT_EQ(w.block(1).viewAll->isVisible(), c.second);
    EXPECT_EQ(w.block(1).separator->isVisible(), c.second);
    EXPECT_EQ(w.noAnnouncements()->isVisible(), c.none);
    if (c.first) {
      EXPECT_EQ(w.block(0).title->text(), QStringLiteral("Spring sale"));
      EXPECT_EQ(w.block(0).view->plainText(), QStringLiteral("Fees halved"));
      // The destination is made from the announcement's third value: 31 gives paramxxx31.
      EXPECT_EQ(w.moreDestination(0), QStringLiteral("paramxxx31"));
    }
  }
}

TEST(Announcements, TheLinksOpenTheirPagesOfTheWebSite) {
  ky::test::testRoot();
  RecordingBrowser browser;
  setBrowser(&browser);
  frmAnnouncements w;
  w.Fill({QString(), {frmAnnouncements::Announcement{QStringLiteral("Spring sale"), QString(), QStringLiteral("31")}, {}}});
  // The link text is just "#", so the address must come from the form and the announcement's
  // number, not from the signal's argument.
  emit w.block(0).more->linkActivated(QStringLiteral("#"));
  emit w.block(0).viewAll->linkActivated(QStringLiteral("#"));
  // The browser is a local object, so the global pointer is cleared before the ASSERT below can
  // leave the test early and let it dangle.
  setBrowser(nullptr);
  ASSERT_EQ(browser.opened.size(), 2u);
  EXPECT_TRUE(browser.opened[0].contains(QStringLiteral("paramxxx31"))) << browser.opened[0].toStdString();
  EXPECT_TRUE(browser.opened[1].contains(QStringLiteral("announceall"))) << browser.opened[1].toStdString();
}

// A title is the service's text: its markup shows as typed, and a picture it names
// on this computer is never loaded into the window.
TEST(Announcements, ATitleWithMarkupShowsAsPlainText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The picture is far taller than a line of text and of one pure colour, so loading it would show
  // both in the label's height and in its pixels.
  QImage red(240, 160, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QString picture = dir.filePath(QStringLiteral("local.png"));
  ASSERT_TRUE(red.save(picture));
  // A file URL is a form that a label showing rich text could load from disk.
  const QString title = QStringLiteral("<b>Spring</b> sale <img src=\"") + QUrl::fromLocalFile(picture).toString() +
                        QStringLiteral("\">");
  frmAnnouncements w;
  w.Fill({QString(), {frmAnnouncements::Announcement{title, QStringLiteral("<p>Fees halved</p>"), QStringLiteral("31")},
                      {}}});
  w.show();
  QLabel* label = w.block(0).title;
  EXPECT_EQ(label->text(), title);
  // One line of text high, as any plain title, not the picture's 160 pixels.
  EXPECT_LT(label->sizeHint().height(), 60);
  // Looks at what is really painted, since the height alone would miss a picture drawn small.
  const QImage shown = label->grab().toImage();
  int redPixels = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) redPixels += shown.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_EQ(redPixels, 0);
  // The details stay a page of the service.
  EXPECT_EQ(w.block(0).view->plainText(), QStringLiteral("Fees halved"));
}

TEST(ListConfirmation, YesNoAndTheCloseBoxSetTheAnswer) {
  struct Case {
    const char* name;
    int press;  // 1 yes, 0 no, -1 close box
    bool before, after;
  };
  const Case cases[] = {{"yes", 1, false, true}, {"no", 0, true, false}, {"close box on a new window", -1, false, false},
                        {"close box keeps the last answer", -1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmListConfirmation w;
    // A first round answered with yes gives the window an earlier answer of true, which the second
    // Init then replaces or keeps.
    if (c.before) {
      QTimer::singleShot(0, &w, [&w] { w.yesButton()->click(); });
      w.Init(QString(), {});
    }
    QStringList shown;
    // Init blocks until the window is closed, so the list is read and the button pressed from a
    // timer queued beforehand.
    QTimer::singleShot(0, &w, [&] {
      for (int i = 0; i < w.list()->count(); ++i) shown << w.list()->item(i)->text();
      // With No as the default button, pressing Enter does not confirm the list.
      EXPECT_TRUE(w.noButton()->isDefault());
      if (c.press == 1) w.yesButton()->click();
      else if (c.press == 0) w.noButton()->click();
      else w.close();
    });
    w.Init(QStringLiteral("Delete these pictures?"), {QStringLiteral("a.jpg"), QStringLiteral("b.png")});
    EXPECT_EQ(w.message()->text(), QStringLiteral("Delete these pictures?"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.png")}));
    // The answer carries over between calls on one window: after an earlier yes the close box
    // leaves true, on a new window false.
    EXPECT_EQ(w.YesPressed(), c.after);
  }
}

}  // namespace

namespace {

TEST(Toolbar, ButtonsGetTheirKeysCaptionsTipsAndPicturesInOrder) {
  QTemporaryDir dir;
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir.path() + QStringLiteral("/new.png")));
  // This file exists but holds no image data, unlike the sync button below, which names no picture
  // at all.
  QFile broken(dir.path() + QStringLiteral("/broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  // The fourth value is 0 for the plain buttons and 3 for the entry that becomes a separator,
  // whose caption and tip are dropped.
  const QList<ToolbarBuilder::Button> buttons{
      {QStringLiteral("new"), dir.path() + QStringLiteral("/new.png"), QStringLiteral("New Batch"), 0, QStringLiteral("New")},
      {QStringLiteral("sep"), QString(), QStringLiteral("ignored"), 3, QStringLiteral("ignored")},
      {QStringLiteral("open"), broken.fileName(), QStringLiteral("Open Batch"), 0, QStringLiteral("Open")},
      {QStringLiteral("sync"), QString(), QStringLiteral("Synchronize"), 0, QString()},
  };
  ToolbarBuilder::ImageList images;
  ToolbarBuilder::CreateImageList(buttons, images);
  // Only a picture that could be read gets an entry, so the broken file and the empty paths leave
  // no key behind.
  EXPECT_EQ(images.keys(), QList<QString>{QStringLiteral("new")});
  QToolBar bar;
  ToolbarBuilder::CreateToolbar(&bar, buttons, images);
  const QList<QAction*> actions = bar.actions();
  // Four entries give four actions: a missing picture does not drop a button, so positions in the
  // bar match the list.
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->objectName(), QStringLiteral("new"));
  EXPECT_EQ(actions[0]->text(), QStringLiteral("New"));
  EXPECT_EQ(actions[0]->toolTip(), QStringLiteral("New Batch"));
  EXPECT_FALSE(actions[0]->icon().isNull());
  EXPECT_TRUE(actions[1]->isSeparator());
  // The key "sep" is not passed on, so a separator cannot be found by name.
  EXPECT_TRUE(actions[1]->objectName().isEmpty());
  EXPECT_EQ(actions[2]->objectName(), QStringLiteral("open"));
  EXPECT_TRUE(actions[2]->icon().isNull());  // its picture could not be read
  // The tip is kept even though this button has an empty caption.
  EXPECT_EQ(actions[3]->toolTip(), QStringLiteral("Synchronize"));
}

}  // namespace
