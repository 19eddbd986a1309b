// The small controls and dialogs the windows share: the spell button against a fake
// checker, the link label, the file dialog, the enlarged preview through the HTML
// view, the counter chooser and the address dialog.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

#include "ItemSpecificsTestFiles.h"
#include "StartupTestSupport.h"
#include "controls/ISpellChecker.h"
#include "controls/SpellButton.h"
#include "controls/URLLink.h"
#include "controls/frmAddress.h"
#include "controls/frmCounterChooser.h"
#include "controls/frmEnlargedPreview.h"
#include "controls/frmFileChooser.h"
#include "foundation/host/IBrowser.h"
#include "shell/CtlThumbnailViewer.h"
#include "shell/IHtmlView.h"

using namespace ky;
using namespace ky::test;

namespace {

// ----- the spell button

struct CheckerLog {
  // A negative result other than -17 stands for a text without errors, so an untouched log
  // describes a clean check.
  qint32 result = -1;
  qint32 replaced = 0;
  bool throws = false;
  int starts = 0;
  QWidget* window = nullptr;
  bool spellingDuringStart = false;
  // Lets Start ask the button for its state while the check is running, which can't be seen after
  // the click returns.
  SpellButton* button = nullptr;
};

// Takes its answers from a log outside itself and writes what happened there. The checker is
// handed over as a unique_ptr, so the test can read the log without holding on to the checker.
class FakeChecker : public ISpellChecker {
 public:
  explicit FakeChecker(CheckerLog& log) : m_log(log) {}
  void setWindow(QWidget* box) override { m_log.window = box; }
  qint32 Start() override {
    // Counted before the throw, so a failing check still shows as one start.
    ++m_log.starts;
    if (m_log.button) m_log.spellingDuringStart = m_log.button->Spelling();
    if (m_log.throws) throw std::runtime_error("the speller went away");
    return m_log.result;
  }
  qint32 WordsReplacedCount() const override { return m_log.replaced; }

 private:
  CheckerLog& m_log;
};

class SpellButtonTest : public ::testing::Test {
 protected:
  // The factory is static and its lambda holds this fixture, so it must be cleared before the
  // fixture goes, or a later button would call into a dead object.
  void TearDown() override { ISpellChecker::setFactory({}); }
  void installFake() {
    ISpellChecker::setFactory([this] { return std::make_unique<FakeChecker>(log); });
  }
  CheckerLog log;
  QueuedMessageRecorder messages;
};

TEST_F(SpellButtonTest, TheCheckersResultCodesDecideTheMessage) {
  installFake();
  // The result is read first and the replaced count only matters at 0: result 0 with 0 replaced
  // gives the message, result 0 with 2 replaced does not. The message column stands for kNoErrors,
  // and no other message may appear in these cases.
  struct Case {
    const char* text;
    qint32 result;
    qint32 replaced;
    bool throws;
    int starts;
    bool message;
  } cases[] = {
      {"", 5, 0, false, 0, true},                  // an empty box: no check, the message at once
      {"Vintage camera", -1, 0, false, 1, true},   // negative: no errors found
      {"Vintage camera", -3, 0, false, 1, true},
      {"Vintage camera", -17, 0, false, 1, false}, // the user cancelled
      {"Vintage camera", 0, 0, false, 1, true},    // finished, nothing replaced
      {"Vintage camera", 0, 2, false, 1, false},   // the user replaced words
      {"Vintage camera", 4, 0, false, 1, false},
      {"Vintage camera", 0, 0, true, 1, false},    // a failing check ends silently
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.text)).arg(c.result).arg(c.throws).toStdString());
    // The box and the button are children of this widget, which deletes them at the end of each
    // round.
    QWidget editor;
    auto* box = new QPlainTextEdit(QString::fromLatin1(c.text), &editor);
    auto* spell = new SpellButton(&editor);
    ASSERT_TRUE(spell->HasChecker());
    spell->setWindow(box);
    // The button starts red, so that the green state checked at the end is the work of the check.
    spell->setRed(true);
    // Assigned in place: a checker holds a reference to this log, so it sees the new values even
    // if it was made earlier with the button. The button pointer goes in last, which is why the
    // log is filled after the button exists.
    log = CheckerLog{c.result, c.replaced, c.throws, 0, nullptr, false, spell};
    messages.shown.clear();
    editor.show();
    QTest::mouseClick(spell->redButton(), Qt::LeftButton);
    EXPECT_EQ(log.starts, c.starts);
    // With an empty box the checker is never started, and nothing is claimed about the window it
    // was given.
    if (c.starts) {
      EXPECT_EQ(log.window, box);
      EXPECT_TRUE(log.spellingDuringStart);
    }
    EXPECT_EQ(messages.count(SpellButton::kNoErrors), c.message ? 1 : 0);
    // The total is compared too, so a message with some other text would fail the case.
    EXPECT_EQ(int(messages.shown.size()), c.message ? 1 : 0);
    // Whatever the checker did, the button is ready for the next check.
    EXPECT_FALSE(spell->Spelling());
    EXPECT_FALSE(spell->Red());
    // isVisibleTo asks about the button relative to the editor, whether or not the editor itself
    // is on the screen.
    EXPECT_TRUE(spell->greenButton()->isVisibleTo(&editor));
    EXPECT_FALSE(spell->redButton()->isVisibleTo(&editor));
  }
}

// No factory is installed here. A missing checker is reported only when there is a text to check:
// no box gives silence, a filled box gives kNoChecker, an emptied one gives kNoErrors.
TEST_F(SpellButtonTest, WithoutACheckerTheButtonSaysSoAndAnEmptyTextStillPasses) {
  QWidget editor;
  auto* box = new QLineEdit(QStringLiteral("Teh camera"), &editor);
  auto* spell = new SpellButton(&editor);
  EXPECT_FALSE(spell->HasChecker());
  // No text box: nothing happens.
  spell->Check();
  EXPECT_TRUE(messages.shown.empty());
  spell->setWindow(box);
  spell->Check();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, SpellButton::kNoChecker);
  EXPECT_EQ(messages.shown[0].title, QStringLiteral("QdPro"));
  EXPECT_FALSE(spell->Spelling());
  box->clear();
  spell->Check();
  // The first message is still in the recorder, so the count by text is used and not the size.
  EXPECT_EQ(messages.count(SpellButton::kNoErrors), 1);
}

TEST_F(SpellButtonTest, ACheckerThatCannotBeMadeCountsAsAbsent) {
  // The exception must end inside the button: its constructor succeeds and the button only reports
  // that it has no checker.
  ISpellChecker::setFactory([]() -> std::unique_ptr<ISpellChecker> { throw std::runtime_error("no library"); });
  SpellButton spell;
  EXPECT_FALSE(spell.HasChecker());
}

// ----- the link label

struct RecordingBrowser : IBrowser {
  // Returns true as a browser that opened the page would, and keeps the address for the checks.
  bool OpenAddress(const QString& address) override {
    opened << address;
    return true;
  }
  QStringList opened;
};

TEST(URLLinkTest, TheTooltipShowsTheDestinationOnlyWhenAskedAndOnlyTheLeftButtonOpensIt) {
  ControlsEnv env;
  ASSERT_TRUE(env.initialised);
  RecordingBrowser browser;
  // The browser is registered as a plain pointer to a local object, so it has to be taken back
  // before the test ends.
  setBrowser(&browser);
  QWidget window;
  auto* link = new URLLink(&window);
  link->setText(QStringLiteral("Read the help"));
  link->setDEST(QStringLiteral("help"));
  EXPECT_EQ(link->label()->text(), QStringLiteral("Read the help"));
  EXPECT_EQ(link->label()->pos(), QPoint(0, 0));
  EXPECT_TRUE(link->label()->font().underline());
  EXPECT_TRUE(link->label()->toolTip().isEmpty());
  link->setShowToolTip(true);
  EXPECT_EQ(link->label()->toolTip(), QStringLiteral("help"));
  EXPECT_TRUE(link->propertyChanged());
  window.show();
  // The right click comes first, while the list is still empty, so an address opened by it can't
  // be mistaken for that of the left click.
  QTest::mouseClick(link->label(), Qt::RightButton);
  EXPECT_TRUE(browser.opened.isEmpty());
  QTest::mouseClick(link->label(), Qt::LeftButton);
  // The service's page of the keyword, through the core's launcher.
  ASSERT_EQ(browser.opened.size(), 1);
  EXPECT_TRUE(browser.opened[0].contains(QStringLiteral("/client_redirect.x?dest=help"))) << browser.opened[0].toStdString();
  // Opening may set a wait cursor for the whole application; none may be left on the stack
  // afterwards.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Disabled, it opens nothing.
  link->setEnabled(false);
  QTest::mouseClick(link->label(), Qt::LeftButton);
  EXPECT_EQ(browser.opened.size(), 1);
  setBrowser(nullptr);
}

TEST(URLLinkTest, StoredPropertiesComeBackAndMissingOnesTakeTheDefaults) {
  URLLink link;
  link.setText(QStringLiteral("Templates"));
  link.setDEST(QStringLiteral("custom_templates"));
  link.setShowToolTip(true);
  // The bag is filled by one link and read by another, so the values can only have come through
  // the stored properties.
  Dictionary bag;
  link.WriteProperties(bag);
  URLLink again;
  again.ReadProperties(bag);
  EXPECT_EQ(again.Text(), QStringLiteral("Templates"));
  EXPECT_EQ(again.DEST(), QStringLiteral("custom_templates"));
  EXPECT_TRUE(again.ShowToolTip());
  // Reading goes through without marking the link as changed, unlike the setters, which raise the
  // flag.
  EXPECT_FALSE(again.propertyChanged());
  URLLink fresh;
  fresh.ReadProperties(Dictionary());
  EXPECT_EQ(fresh.Text(), URLLink::kDefaultText);
  EXPECT_EQ(fresh.DEST(), URLLink::kDefaultDest);
  EXPECT_FALSE(fresh.ShowToolTip());
  EXPECT_TRUE(fresh.label()->toolTip().isEmpty());
}

// ----- the file dialog

TEST(FileChooserTest, PipeFiltersBecomeNameFiltersAndEveryFileIsStar) {
  // The text comes in pairs of label and patterns, split by pipes. The patterns after the pipe
  // replace those in the label: "Batches (*.old)|*.kyb" gives "Batches (*.kyb)". Semicolons become
  // blanks, "*.*" becomes "*", and an empty text gives the single filter for all files.
  const struct {
    const char* pipe;
    QStringList filters;
  } cases[] = {
      {"CSV files (*.csv)| *.csv|Text files (*.txt)| *.txt|All files (*.*)| *.*",
       {QStringLiteral("CSV files (*.csv)"), QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}},
      {"Pictures|*.jpg;*.jpeg;*.png", {QStringLiteral("Pictures (*.jpg *.jpeg *.png)")}},
      {"Batches (*.old)|*.kyb", {QStringLiteral("Batches (*.kyb)")}},
      {"", {QStringLiteral("All Files (*)")}},
  };
  for (const auto& c : cases) EXPECT_EQ(frmFileChooser::NameFilters(QLatin1String(c.pipe)), c.filters) << c.pipe;
}

TEST(FileChooserTest, OpenWithNothingGivenShowsAllFilesOfTheCurrentFolder) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("list.csv"));
  putFileBytes(file, "a.jpg, http://127.0.0.1/a.jpg\n");
  // The current folder belongs to the whole process, so it is kept here and put back right after
  // the call, before the checks.
  const QString previous = QDir::currentPath();
  QDir::setCurrent(dir.path());
  frmFileChooser chooser;
  EXPECT_EQ(chooser.GetSelectedFilter(), 0);
  QString shownDir;
  QStringList shownFilters;
  bool opening = false;
  // The runner takes the place of showing the dialog: it gets the prepared dialog, notes its
  // settings, picks a file and returns the result code.
  chooser.setRunner([&](QFileDialog& d) {
    shownDir = d.directory().absolutePath();
    shownFilters = d.nameFilters();
    opening = d.acceptMode() == QFileDialog::AcceptOpen;
    d.selectFile(file);
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(chooser.GetFileName(QStringLiteral("Open"), QString(), QString(), QString(), QString(), 0), file);
  QDir::setCurrent(previous);
  // Compared as canonical paths, because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(QFileInfo(shownDir).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
  EXPECT_EQ(shownFilters, QStringList{QStringLiteral("All Files (*)")});
  EXPECT_TRUE(opening);
  // The filter number counts from 1; the 0 seen before the call means that none has been chosen
  // yet.
  EXPECT_EQ(chooser.GetSelectedFilter(), 1);

  // Save asks before overwriting unless the flags say otherwise; cancel gives "".
  bool confirms = false;
  chooser.setRunner([&](QFileDialog& d) {
    // Both must hold: the dialog is in save mode, and the option that turns off the overwrite
    // question is not set.
    confirms = !d.testOption(QFileDialog::DontConfirmOverwrite) && d.acceptMode() == QFileDialog::AcceptSave;
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(chooser.GetFileName(QStringLiteral("Save"), QStringLiteral("x.kyb"), QStringLiteral("Save Batch"),
                                QStringLiteral("Batches|*.kyb|All|*.*"), dir.path(), 0),
            QString());
  EXPECT_TRUE(confirms);
  // Any other action shows nothing and gives the name back.
  int runs = 0;
  chooser.setRunner([&](QFileDialog&) {
    ++runs;
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(chooser.GetFileName(QStringLiteral("Print"), QStringLiteral("kept.txt"), QString(), QString(), QString(), 0),
            QStringLiteral("kept.txt"));
  EXPECT_EQ(runs, 0);
}

// ----- the enlarged preview

struct ViewLog {
  // Busy from the start, so a page set right after construction has to wait until the test frees
  // the view.
  bool busy = true;
  QStringList pages;
};
class FakeView : public IHtmlView {
 public:
  // The label belongs to its Qt parent, not to this view. The QPointer turns null if the parent
  // deletes it first.
  FakeView(QWidget* parent, ViewLog& log) : m_log(log), m_widget(new QLabel(parent)) {}
  QWidget* widget() override { return m_widget; }
  void setHtml(const QString& html) override { m_log.pages << html; }
  // QStringList::value gives an empty string for an index out of range, so asking before any page
  // was set (index -1) is fine.
  QString plainText() const override { return m_log.pages.value(m_log.pages.size() - 1); }
  bool Busy() const override { return m_log.busy; }

 private:
  ViewLog& m_log;
  QPointer<QLabel> m_widget;
};

class EnlargedPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IHtmlView::setFactory([this](QWidget* parent) { return std::make_unique<FakeView>(parent, log); });
  }
  void TearDown() override { IHtmlView::setFactory({}); }
  static void spin(int ms) { QTest::qWait(ms); }
  ViewLog log;
  // The busy limit is measured on this clock, moved by hand, while the polling runs on real
  // timers. The tests therefore advance the clock and then spin to let a poll notice it.
  ManualClock clock;
};

TEST_F(EnlargedPreviewTest, ThePageWaitsForABusyViewWithoutBlockingAndTheNewestPageWins) {
  frmEnlargedPreview preview;
  preview.setDocumentHtml(QStringLiteral("<p>first</p>"));
  EXPECT_TRUE(log.pages.isEmpty());
  EXPECT_TRUE(preview.waiting());
  preview.setDocumentHtml(QStringLiteral("<p>second</p>"));
  // 9000 ms is short of the limit, so the polls that follow must go on waiting and not give up.
  clock.advance(9000);
  spin(3 * frmEnlargedPreview::kPollMs);
  EXPECT_TRUE(log.pages.isEmpty());
  log.busy = false;
  spin(3 * frmEnlargedPreview::kPollMs);
  // The second page replaced the first while both were waiting; the view never sees the first one.
  EXPECT_EQ(log.pages, QStringList{QStringLiteral("<p>second</p>")});
  EXPECT_FALSE(preview.waiting());
  // A free view takes a page at once.
  preview.setDocumentHtml(QStringLiteral("<p>third</p>"));
  EXPECT_EQ(log.pages.last(), QStringLiteral("<p>third</p>"));
}

TEST_F(EnlargedPreviewTest, AViewBusyForTenSecondsGetsNothingAndTheViewFillsTheWindow) {
  frmEnlargedPreview preview;
  preview.setDocumentHtml(QStringLiteral("<p>late</p>"));
  // Reaching the limit exactly is enough to give up.
  clock.advance(frmEnlargedPreview::kBusyLimitMs);
  spin(3 * frmEnlargedPreview::kPollMs);
  EXPECT_FALSE(preview.waiting());
  // The view becomes free only after the page was dropped. The further polls show that it isn't
  // delivered late.
  log.busy = false;
  spin(3 * frmEnlargedPreview::kPollMs);
  EXPECT_TRUE(log.pages.isEmpty());
  EXPECT_EQ(preview.windowTitle(), QStringLiteral("Enlarged Preview"));
  preview.resize(640, 480);
  preview.show();
  QApplication::processEvents();
  EXPECT_EQ(preview.view()->widget()->geometry(), QRect(0, 0, preview.width(), preview.height()));
}

// ----- the counter chooser

const QByteArray kCounters = R"(<counters>
  <counter num="1" mod="0"><name>No Counter</name><image>c1.gif</image></counter>
  <counter num="2" mod="0"><name>Blue</name><image>c2.gif</image></counter>
  <counter num="4" mod="0"><name>Green</name><image>c4.gif</image></counter></counters>)";

TEST(CounterChooserTest, OkGivesTheChosenNumberAndCancelOrTheCloseBoxGiveMinusOneAndKeepTheWindow) {
  ControlsEnv env;
  ASSERT_TRUE(env.initialised);
  // Written before the chooser is built, since its list of three counters is checked straight
  // after construction.
  writeTextFile(env.root.filePath(QStringLiteral("counters/counters.xml")), kCounters);
  frmCounterChooser chooser;
  EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Counter Chooser"));
  EXPECT_EQ(chooser.viewer()->model().count(), 3);

  // The steps are set up before Choose, which returns only once the window has closed. They first
  // check that counter 2, the number passed in, is preselected, then pick 4 and press OK.
  whenModal([&] {
    EXPECT_EQ(chooser.viewer()->GetSelectedKeys()->item(0).toString(), QStringLiteral("2"));
    chooser.viewer()->SetSelectedKeys(QStringList{QStringLiteral("4")});
    chooser.okButton()->click();
  });
  EXPECT_EQ(chooser.Choose(2), 4);
  EXPECT_EQ(chooser.GetSelection(), 4);

  whenModal([&] { chooser.cancelButton()->click(); });
  EXPECT_EQ(chooser.Choose(4), -1);
  // Becomes null if closing deletes the window, so it tells a window that was merely hidden from
  // one that is gone.
  QPointer<frmCounterChooser> alive(&chooser);
  whenModal([&] { chooser.close(); });
  EXPECT_EQ(chooser.Choose(1), -1);
  EXPECT_TRUE(alive);
  EXPECT_FALSE(chooser.isVisible());

  // The site host's form: places in the counter list, in and out.
  whenModal([&] {
    // Number 3 is missing from the list, so places and numbers differ. Place 1, counted from 0, is
    // counter 2, and the chosen counter 4 sits at place 2, which is what comes back.
    EXPECT_EQ(chooser.viewer()->GetSelectedKeys()->item(0).toString(), QStringLiteral("2"));
    chooser.viewer()->SetSelectedKeys(QStringList{QStringLiteral("4")});
    chooser.okButton()->click();
  });
  EXPECT_EQ(chooser.ChooseForSite(1), 2);
}

// ----- the address dialog

TEST(AddressDialogTest, IsOkNeedsOkAndSomethingBesidesBlanks) {
  frmAddress dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Contact Information"));
  const QStringList codes = frmAddress::StateCodes();
  EXPECT_EQ(codes.size(), 62);
  EXPECT_EQ(codes.first(), QStringLiteral("AA"));
  EXPECT_EQ(codes.last(), QStringLiteral("WY"));
  EXPECT_EQ(dialog.stateList()->count(), 62);

  // OK with every field blank (or blanks only).
  whenModal([&] {
    // Blanks alone count as nothing entered, so even a pressed OK makes Ask return false.
    retype(dialog.nameBox(), QStringLiteral("   "));
    dialog.okButton()->click();
  });
  EXPECT_FALSE(dialog.Ask());

  whenModal([&] {
    retype(dialog.nameBox(), QStringLiteral("Ann Seller"));
    retype(dialog.addressBox(), QStringLiteral("1 Main St"));
    retype(dialog.cityBox(), QStringLiteral("Springfield"));
    pickEntry(dialog.stateList(), QStringLiteral("IL"));
    retype(dialog.zipBox(), QStringLiteral("62701"));
    dialog.okButton()->click();
  });
  EXPECT_TRUE(dialog.Ask());
  // Each field ends with its own line break, the last one included.
  EXPECT_EQ(dialog.GetAddressAsString(), QStringLiteral("Ann Seller\r\n1 Main St\r\nSpringfield\r\nIL\r\n62701\r\n"));

  // Cancel after a confirmed address: no longer OK.
  whenModal([&] { dialog.cancelButton()->click(); });
  EXPECT_FALSE(dialog.Ask());
}

}  // namespace
