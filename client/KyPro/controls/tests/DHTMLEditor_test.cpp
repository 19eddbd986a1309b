/*
 * Drives the description editor through its tools and boxes over a fake editing surface, and
 * checks what reaches the surface and what Text() gives back. In the design view the surface holds
 * the document: the editor shows its command states when the selection moves and sends commands
 * the other way, while Text() keeps an older copy until LostFocus. In the source view a plain text
 * box takes over and Text() follows it. The surface may answer at once, late or never, so requests
 * run under a wait limit. The fixture completes the document, which font and size commands need.
 */
#include "controls/DHTMLEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "FakeHtmlEditView.h"
#include "ShellTestObjects.h"
#include "controls/ViewWaiter.h"

namespace ky {
namespace {

using test::FakeHtmlEditView;
using test::MessageRecorder;
using State = IHtmlEditView::CommandState;

const QStringList kTrackedTools{"ID_Bold",   "ID_Italic", "ID_Underline", "ID_Numbers", "ID_Bullet",
                                "ID_Outdent", "ID_Indent", "ID_Left",      "ID_Center",  "ID_Right",
                                "ID_FontColor", "ID_Cut",  "ID_Copy",      "ID_Paste",   "ID_Link"};
// everythingEnabled gives no state for these, so they follow the view alone: disabled while the
// source shows and enabled in the design.
const QStringList kOtherTools{"ID_Paste1", "ID_BackColor", "ID_HardRule"};
const QStringList kBoxes{"ID_Font", "ID_FontSize", "ID_Style"};

// Every tracked command enabled, nothing pressed, in Arial size 3, "Normal".
IHtmlEditView::States everythingEnabled() {
  // A status of 3 means usable and not pressed in these tests; 7 is pressed, 11 a mixed selection
  // and 1 a command that cannot be run. The text beside it is the current value, which the boxes
  // show.
  IHtmlEditView::States s;
  for (const char* c : {"bold", "italic", "underline", "insertOrderedList", "insertUnorderedList", "outdent", "indent",
                        "justifyLeft", "justifyCenter", "justifyRight", "foreColor", "cut", "copy", "paste",
                        "createLink"})
    s.insert(QString::fromLatin1(c), State{3, QString()});
  s.insert("fontName", State{3, "Arial"});
  s.insert("fontSize", State{3, "3"});
  s.insert("formatBlock", State{3, "Normal"});
  return s;
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = std::make_unique<FakeHtmlEditView>();
    // The pointer is taken before the move hands the surface to the editor; from then on it is
    // valid as long as that editor lives.
    view = v.get();
    view->states = everythingEnabled();
    editor = std::make_unique<DHTMLEditor>(nullptr, std::move(v));
    editor->resize(800, 500);
    editor->show();
    view->complete();
  }

  QAction* tool(const QString& id) const { return editor->findChild<QAction*>(id); }
  QComboBox* box(const QString& id) const { return editor->findChild<QComboBox*>(id); }
  QPlainTextEdit* source() const { return editor->findChild<QPlainTextEdit*>("SourceView"); }
  // The editor reads the command states on a selection change, so a test that alters view->states
  // has to call this before it looks at the tools.
  void refresh() { view->moveSelection(); }
  std::vector<std::pair<QString, QString>> commands() const {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& c : view->commands) out.emplace_back(c.command, c.value);
    return out;
  }
  void toSource() {
    tool("ID_EditHTML")->trigger();
    ASSERT_TRUE(editor->sourceView());
  }
  void enterIn(const QString& id, const QString& typed) {
    QLineEdit* line = box(id)->lineEdit();
    line->setText(typed);
    QTest::keyClick(line, Qt::Key_Return);
  }

  FakeHtmlEditView* view = nullptr;
  std::unique_ptr<DHTMLEditor> editor;
};

TEST_F(EditorTest, AnEmptyTextGivesTheEmptyDocumentAndOtherTextsGoInAsTheyAre) {
  EXPECT_FALSE(editor->textSet());
  const std::vector<std::pair<QString, QString>> cases{
      {"", "<HTML><BODY></BODY></HTML>"},
      {"<BODY>Hello</BODY>", "<BODY>Hello</BODY>"},
      {"plain words", "plain words"},
  };
  for (const auto& [text, document] : cases) {
    editor->setText(text);
    EXPECT_EQ(view->document, document) << text.toStdString();
    // Text() gives back what was set, the empty text included, although the surface then holds the
    // empty document.
    EXPECT_EQ(editor->Text(), text);
  }
  EXPECT_TRUE(editor->textSet());
}

TEST_F(EditorTest, LostFocusTakesTheDocumentAsTheSurfaceHasIt) {
  editor->setText("<BODY>a</BODY>");
  view->document = "<BODY><b>a</b></BODY>";  // the seller made it bold
  EXPECT_EQ(editor->Text(), "<BODY>a</BODY>");
  bool done = false;
  // The fake answers at once by default, so done is already true when LostFocus returns; with a
  // late answer, tested further down, it would still be false here.
  editor->LostFocus([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(editor->Text(), "<BODY><b>a</b></BODY>");
}

TEST_F(EditorTest, TheStyleBoxOffersTheAllowedStylesInTheSurfacesOrder) {
  QStringList items;
  for (int i = 0; i < box("ID_Style")->count(); ++i) items << box("ID_Style")->itemText(i);
  // Entry 0 is the heading Style, so Normal is entry 1 and Heading 1 is entry 3; the test of the
  // choices further down counts on these places.
  EXPECT_EQ(items, (QStringList{"Style", "Normal", "Formatted", "Heading 1", "Address", "Definition Term"}));
  // A second completion of the document leaves the list as it is.
  view->formatNames = QStringList{"Heading 2"};
  view->complete();
  EXPECT_EQ(box("ID_Style")->count(), 6);
}

TEST_F(EditorTest, ToolsFollowTheStatusOfTheirCommands) {
  struct Case {
    const char* command;
    int status;
    const char* toolId;
    bool enabled;
    bool pressed;
  };
  const Case cases[] = {
      {"bold", 7, "ID_Bold", true, true},          {"italic", 3, "ID_Italic", true, false},
      {"underline", 1, "ID_Underline", false, false}, {"justifyCenter", 7, "ID_Center", true, true},
      {"insertOrderedList", 11, "ID_Numbers", true, false}, {"cut", 1, "ID_Cut", false, false},
      {"paste", 3, "ID_Paste", true, false},
      // The link tool stays usable whatever its command says.
      {"createLink", 1, "ID_Link", true, false},
  };
  for (const Case& c : cases) view->states[c.command] = State{c.status, QString()};
  refresh();
  for (const Case& c : cases) {
    EXPECT_EQ(tool(c.toolId)->isEnabled(), c.enabled) << c.toolId;
    EXPECT_EQ(tool(c.toolId)->isChecked(), c.pressed) << c.toolId;
  }
  EXPECT_FALSE(editor->canCut());
  EXPECT_TRUE(editor->canCopy());
  EXPECT_TRUE(editor->canPaste());
}

TEST_F(EditorTest, FontAndSizeBoxesShowTheSelectionsValuesOrNothing) {
  struct Case {
    int status;
    QString name;
    QString size;
    QString shownName;
    QString shownSize;
    bool usable;
  };
  const Case cases[] = {
      {3, "Tahoma", "4", "Tahoma", "4", true},
      {7, "Verdana", "2", "Verdana", "2", true},
      {3, "Arial", "0", "Arial", "", true},  // no size: the box stays empty
      {11, "Arial", "3", "", "", true},      // mixed selection
      {1, "Arial", "3", "", "", false},      // no font command here
  };
  for (const Case& c : cases) {
    view->states["fontName"] = State{c.status, c.name};
    view->states["fontSize"] = State{c.status, c.size};
    refresh();
    // At status 11 the box is empty but usable, since a mixed selection can still be given one
    // font; at status 1 it is empty and locked. Size 0 stands for no size and leaves its box empty
    // while the font shows.
    EXPECT_EQ(box("ID_Font")->currentText(), c.shownName) << c.status;
    EXPECT_EQ(box("ID_FontSize")->currentText(), c.shownSize) << c.status;
    EXPECT_EQ(box("ID_Font")->isEnabled(), c.usable) << c.status;
    EXPECT_EQ(box("ID_FontSize")->isEnabled(), c.usable) << c.status;
  }
}

TEST_F(EditorTest, TheStyleBoxShowsAnyBlockFormatAndLocksWhenItCannotBeSet) {
  view->states["formatBlock"] = State{3, "Heading 6"};
  refresh();
  EXPECT_EQ(box("ID_Style")->currentText(), "Heading 6");
  EXPECT_TRUE(box("ID_Style")->isEnabled());
  view->states["formatBlock"] = State{1, "Normal"};
  refresh();
  EXPECT_FALSE(box("ID_Style")->isEnabled());
}

TEST_F(EditorTest, InTheSourceViewOnlyCutCopyAndPasteAreEnabled) {
  view->document = "<BODY><b>x</b></BODY>";
  toSource();
  EXPECT_TRUE(source()->isVisible());
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(source()->toPlainText(), "<BODY><b>x</b></BODY>");
  for (const QString& id : kTrackedTools + kOtherTools) {
    // These three work on the source box itself, so they stay usable there; the formatting tools
    // would act on the hidden surface.
    const bool clipboardTool = id == "ID_Cut" || id == "ID_Copy" || id == "ID_Paste";
    EXPECT_EQ(tool(id)->isEnabled(), clipboardTool) << id.toStdString();
  }
  for (const QString& id : kBoxes) EXPECT_FALSE(box(id)->isEnabled()) << id.toStdString();
  EXPECT_TRUE(tool("ID_EditHTML")->isEnabled());
  EXPECT_TRUE(tool("ID_EditHTML")->isChecked());
  // A selection change of the hidden surface changes nothing.
  const int queries = view->stateQueries;
  refresh();
  // The count proves that the editor does not even ask the hidden surface, whose answer would
  // switch the tools back on.
  EXPECT_EQ(view->stateQueries, queries);
  EXPECT_FALSE(tool("ID_Bold")->isEnabled());
}

TEST_F(EditorTest, LeavingTheSourceViewSetsTheDocumentFromTheBox) {
  const std::vector<std::pair<QString, QString>> cases{
      {"<BODY><i>typed</i></BODY>", "<BODY><i>typed</i></BODY>"},
      {"", "<HTML><BODY></BODY></HTML>"},
  };
  for (const auto& [typed, document] : cases) {
    toSource();
    source()->setPlainText(typed);
    // Text() is the box's own text, so it is empty in the second case, while the surface is given
    // the empty document on leaving.
    EXPECT_EQ(editor->Text(), typed);
    tool("ID_EditHTML")->trigger();
    EXPECT_FALSE(editor->sourceView());
    EXPECT_EQ(view->document, document);
    EXPECT_TRUE(view->isVisible());
    for (const QString& id : kTrackedTools + kOtherTools) EXPECT_TRUE(tool(id)->isEnabled()) << id.toStdString();
    for (const QString& id : kBoxes) EXPECT_TRUE(box(id)->isEnabled()) << id.toStdString();
  }
}

TEST_F(EditorTest, TextGoesIntoTheBoxWhileTheSourceShows) {
  toSource();
  editor->setText("<BODY>new</BODY>");
  EXPECT_EQ(source()->toPlainText(), "<BODY>new</BODY>");
  EXPECT_NE(view->document, "<BODY>new</BODY>");
  source()->setPlainText("<BODY>edited</BODY>");
  editor->LostFocus();
  EXPECT_EQ(editor->Text(), "<BODY>edited</BODY>");
}

TEST_F(EditorTest, ClipboardToolsWorkOnTheViewInUse) {
  tool("ID_Cut")->trigger();
  tool("ID_Copy")->trigger();
  EXPECT_EQ(view->cuts, 1);
  EXPECT_EQ(view->copies, 1);

  toSource();
  source()->setPlainText("abcdef");
  QTextCursor c = source()->textCursor();
  c.setPosition(1);
  // Positions 1 to 3 of abcdef select bc. Cutting leaves adef with the cursor at 1, so pasting
  // puts bc back in its old place and gives abcdef again.
  c.setPosition(3, QTextCursor::KeepAnchor);
  source()->setTextCursor(c);
  editor->ExternalCopy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "bc");
  editor->ExternalCut();
  EXPECT_EQ(source()->toPlainText(), "adef");
  editor->ExternalPaste();
  EXPECT_EQ(source()->toPlainText(), "abcdef");
  EXPECT_EQ(view->cuts, 1);
  EXPECT_EQ(view->pastes, 0);
}

TEST_F(EditorTest, OnlyOfficeHtmlOnTheClipboardAsksBeforeItIsPasted) {
  const QString office = "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><body><p>Word</p></body></html>";
  struct Case {
    const char* what;
    QString text;
    QString html;
    IAppHost::Answer answer;
    bool asks;
    bool pasted;
  };
  const Case cases[] = {
      {"plain text", "words", QString(), IAppHost::Answer::Yes, false, true},
      {"browser HTML", "b", "<meta charset=\"utf-8\"><b>bold</b>", IAppHost::Answer::No, false, true},
      {"namespace alone", "b", "<html xmlns:v=\"urn:other\"><b>b</b></html>", IAppHost::Answer::No, false, true},
      {"Office HTML, No", "w", office, IAppHost::Answer::No, true, false},
      {"Office HTML, Yes", "w", office, IAppHost::Answer::Yes, true, true},
  };
  for (const Case& c : cases) {
    // Gives the case a fresh editor and surface; otherwise the paste counts would add up over the
    // cases, and a source view opened by an agreed Office paste would carry over.
    SetUp();
    auto* data = new QMimeData;
    data->setText(c.text);
    // HTML is set only when given, so that the first case offers plain text alone. The clipboard
    // takes ownership of the data below, so it is not deleted here.
    if (!c.html.isEmpty()) data->setHtml(c.html);
    QGuiApplication::clipboard()->setMimeData(data);
    MessageRecorder messages(c.answer);
    editor->setText("<BODY>doc</BODY>");
    tool("ID_Paste")->trigger();
    ASSERT_EQ(messages.shown.size(), c.asks ? 1u : 0u) << c.what;
    if (c.asks) {
      EXPECT_EQ(messages.shown[0].title, "Quendal Pro");
      EXPECT_EQ(messages.shown[0].text, DHTMLEditor::OfficePasteQuestion());
      EXPECT_EQ(messages.shown[0].buttons, IAppHost::Buttons::YesNo);
      EXPECT_EQ(messages.shown[0].icon, IAppHost::Icon::Warning);
    }
    EXPECT_EQ(view->pastes, c.pasted ? 1 : 0) << c.what;
    // The fake surface appends the same paragraph whatever the clipboard holds, so the document
    // shows whether a paste ran, not what was pasted.
    EXPECT_EQ(view->document, c.pasted ? "<BODY>doc</BODY><p>pasted</p>" : "<BODY>doc</BODY>") << c.what;
    // After an asked paste the seller sees the source of what came in.
    const bool showsSource = c.asks && c.pasted;
    EXPECT_EQ(editor->sourceView(), showsSource) << c.what;
    EXPECT_EQ(tool("ID_EditHTML")->isChecked(), showsSource) << c.what;
    if (showsSource) {
      EXPECT_EQ(source()->toPlainText(), "<BODY>doc</BODY><p>pasted</p>");
      EXPECT_EQ(view->documentsSet.back(), "<BODY>doc</BODY><p>pasted</p>");
    }
  }
  QGuiApplication::clipboard()->clear();
}

// A namespace attribute alone and the Microsoft schema name alone both give false; it takes the
// two together. The prefix letter does not matter, as o and w both pass.
TEST_F(EditorTest, IsOfficeHtmlWantsBothMarks) {
  const std::vector<std::pair<QString, bool>> cases{
      {"<html xmlns:o=\"urn:schemas-microsoft-com:office:office\">", true},
      {"<html xmlns:w=\"urn:schemas-microsoft-com:office:word\"><p class=MsoNormal>", true},
      {"<html xmlns=\"http://www.w3.org/1999/xhtml\">", false},
      {"<p>urn:schemas-microsoft-com</p>", false},
      {"", false},
  };
  for (const auto& [html, office] : cases) EXPECT_EQ(DHTMLEditor::IsOfficeHtml(html), office) << html.toStdString();
}

TEST_F(EditorTest, PlainToolsRunTheirCommands) {
  const std::vector<std::pair<QString, QString>> cases{
      {"ID_Bold", "bold"},         {"ID_Italic", "italic"},     {"ID_Underline", "underline"},
      {"ID_Numbers", "insertOrderedList"}, {"ID_Bullet", "insertUnorderedList"}, {"ID_Outdent", "outdent"},
      {"ID_Indent", "indent"},     {"ID_Left", "justifyLeft"},  {"ID_Center", "justifyCenter"},
      {"ID_Right", "justifyRight"},
  };
  for (const auto& [id, command] : cases) {
    view->commands.clear();
    tool(id)->trigger();
    ASSERT_EQ(view->commands.size(), 1u) << id.toStdString();
    EXPECT_EQ(view->commands[0].command, command);
    EXPECT_EQ(view->commands[0].value, "");
  }
}

TEST_F(EditorTest, ColoursGoInAsHashAndSixHexDigits) {
  // Each part is padded to two digits: 1, 2, 3 gives #010203, and 16 gives 10. QColor(0, 128, 255)
  // below becomes #0080FF by the same rule.
  const std::vector<std::pair<QColor, QString>> texts{
      {QColor(255, 0, 16), "#FF0010"}, {QColor(0, 0, 0), "#000000"}, {QColor(1, 2, 3), "#010203"},
      {QColor(0xAB, 0xCD, 0xEF), "#ABCDEF"}};
  for (const auto& [colour, text] : texts) EXPECT_EQ(DHTMLEditor::ColorText(colour), text);

  std::optional<QColor> answer = QColor(0, 128, 255);
  // The chooser captures answer by reference, so changing it later changes the reply. An empty
  // reply means cancelled and sends no command, which is why three clicks leave two commands.
  editor->setColorChooser([&](QWidget*, const QString&) { return answer; });
  tool("ID_FontColor")->trigger();
  tool("ID_BackColor")->trigger();
  answer.reset();  // cancelled
  tool("ID_FontColor")->trigger();
  EXPECT_EQ(commands(), (std::vector<std::pair<QString, QString>>{{"foreColor", "#0080FF"}, {"backColor", "#0080FF"}}));
}

TEST_F(EditorTest, TheRuleAndTheLinkGoInPlaceOfTheSelection) {
  std::optional<QString> address = QString("https://example.com/item");
  editor->setLinkPrompt([&](QWidget*) { return address; });
  tool("ID_HardRule")->trigger();
  tool("ID_Link")->trigger();
  address.reset();
  tool("ID_Link")->trigger();
  EXPECT_EQ(commands(), (std::vector<std::pair<QString, QString>>{{"insertHTML", "<HR>"},
                                                                  {"createLink", "https://example.com/item"}}));
}

TEST_F(EditorTest, FontSizeAndStyleChoicesSetTheirCommands) {
  refresh();
  // The signal is emitted directly with an entry's index. Size entry 4 is 5, because the sizes
  // start at 1, and style entry 3 is Heading 1, because the box begins with its heading Style.
  box("ID_Font")->activated(7);
  box("ID_FontSize")->activated(4);
  box("ID_Style")->activated(3);
  EXPECT_EQ(commands(), (std::vector<std::pair<QString, QString>>{
                            {"fontName", "Times New Roman"}, {"fontSize", "5"}, {"formatBlock", "Heading 1"}}));
}

TEST_F(EditorTest, ChoicesDoNothingWhenTheirCommandIsUnavailable) {
  view->states["fontName"] = State{1, QString()};
  view->states["fontSize"] = State{1, QString()};
  view->states["formatBlock"] = State{1, QString()};
  refresh();
  // Emitting the signal goes past the locked boxes, so this tests the handlers' own check of the
  // status.
  box("ID_Font")->activated(1);
  box("ID_FontSize")->activated(1);
  box("ID_Style")->activated(1);
  EXPECT_TRUE(view->commands.empty());
}

TEST_F(EditorTest, FontAndSizeWaitForTheDocument) {
  auto v = std::make_unique<FakeHtmlEditView>();
  FakeHtmlEditView* fresh = v.get();
  fresh->states = everythingEnabled();
  DHTMLEditor notReady(nullptr, std::move(v));
  fresh->moveSelection();  // states known, but the document never completed
  notReady.findChild<QComboBox*>("ID_Font")->activated(1);
  notReady.findChild<QComboBox*>("ID_FontSize")->activated(1);
  EXPECT_TRUE(fresh->commands.empty());
  EXPECT_FALSE(notReady.documentReady());
}

TEST_F(EditorTest, EnterInTheSizeBoxTakesOnlySizesOneToSeven) {
  view->states["fontSize"] = State{3, "4"};
  refresh();
  struct Case {
    const char* typed;
    const char* command;  // nullptr: no command
    // Compared in the cases without a command, where the box must go back to the selection's size
    // 4.
    const char* shownAfter;
  };
  const Case cases[] = {{"9", nullptr, "4"},  {"0", nullptr, "4"}, {"abc", nullptr, "4"},
                        {"", nullptr, "4"},   {"7", "7", "7"},     {" 2 ", "2", " 2 "}};
  for (const Case& c : cases) {
    view->commands.clear();
    enterIn("ID_FontSize", c.typed);
    if (c.command) {
      // The command gets the trimmed number: a 2 typed with blanks around it is sent as 2.
      ASSERT_EQ(commands(), (std::vector<std::pair<QString, QString>>{{"fontSize", c.command}})) << c.typed;
    } else {
      EXPECT_TRUE(view->commands.empty()) << c.typed;
      EXPECT_EQ(box("ID_FontSize")->currentText(), c.shownAfter) << c.typed;
    }
  }
  // With a mixed selection the box shows nothing again.
  view->states["fontSize"] = State{11, QString()};
  refresh();
  enterIn("ID_FontSize", "9");
  EXPECT_EQ(box("ID_FontSize")->currentText(), "");
}

TEST_F(EditorTest, EnterInTheFontBoxSetsTheTypedName) {
  enterIn("ID_Font", "Georgia");
  EXPECT_EQ(commands(), (std::vector<std::pair<QString, QString>>{{"fontName", "Georgia"}}));
  // The typed name does not become an entry of the list.
  EXPECT_EQ(box("ID_Font")->count(), DHTMLEditor::FontNames().size());
}

TEST_F(EditorTest, AWaitPastTheLimitIsGivenUpWithAMessage) {
  MessageRecorder messages;
  editor->setWaitLimit(30);
  // Later holds the answer back until answerHeld is called, so the test decides whether it comes
  // before or after the limit.
  view->answers = FakeHtmlEditView::Answers::Later;
  editor->setText("<BODY>slow</BODY>");
  EXPECT_TRUE(editor->busy());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // qWaitFor runs the event loop while it waits, which lets the limit of 30 ms run out; the 2000
  // ms are just an upper bound for a slow machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->busy(); }, 2000));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, "Quendal Pro");
  EXPECT_EQ(messages.shown[0].text, ViewWaiter::TimeoutMessage());
  EXPECT_EQ(messages.shown[0].buttons, IAppHost::Buttons::Ok);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The late answer changes nothing of the editor's and asks nothing more.
  view->answerHeld();
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(editor->Text(), "<BODY>slow</BODY>");
}

TEST_F(EditorTest, AnAnswerInTimeEndsTheWaitWithoutAMessage) {
  MessageRecorder messages;
  editor->setWaitLimit(200);
  view->answers = FakeHtmlEditView::Answers::Later;
  view->document = "<BODY>from the surface</BODY>";
  bool done = false;
  editor->LostFocus([&] { done = true; });
  EXPECT_FALSE(done);
  view->answerHeld();
  EXPECT_TRUE(done);
  EXPECT_FALSE(editor->busy());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Waits 300 ms, past the limit of 200, to show that the answer also stopped the limit; otherwise
  // the message would still come.
  QTest::qWait(300);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(editor->Text(), "<BODY>from the surface</BODY>");
}

TEST_F(EditorTest, AFailedSwitchToTheSourceReleasesItsTool) {
  MessageRecorder messages;
  editor->setWaitLimit(20);
  view->answers = FakeHtmlEditView::Answers::Never;
  // The click checks the tool before the source has arrived. If the wait fails, the editor has to
  // uncheck it again, or the tool would claim a view that is not showing.
  tool("ID_EditHTML")->trigger();
  EXPECT_TRUE(tool("ID_EditHTML")->isChecked());
  // A second click while the switch is under way waits for nothing.
  tool("ID_EditHTML")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->busy(); }, 2000));
  EXPECT_FALSE(tool("ID_EditHTML")->isChecked());
  EXPECT_FALSE(editor->sourceView());
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(EditorTest, AFailedReturnToTheDesignKeepsTheSellersSource) {
  MessageRecorder messages;
  toSource();
  source()->setPlainText("<BODY>my changes</BODY>");
  // The short limit and the missing answers are set after toSource, because that switch needs the
  // surface to answer.
  editor->setWaitLimit(20);
  view->answers = FakeHtmlEditView::Answers::Never;
  tool("ID_EditHTML")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->busy(); }, 2000));
  EXPECT_TRUE(editor->sourceView());
  EXPECT_TRUE(tool("ID_EditHTML")->isChecked());
  // The source view is not left until the surface has answered, so the typed source is still in
  // the box.
  EXPECT_EQ(editor->Text(), "<BODY>my changes</BODY>");
}

TEST_F(EditorTest, TheSourceViewSettingIsKeptAndRestored) {
  editor->setEditHTMLSetting(true);
  // Init applies the setting to the view, and saveState writes the current view back into the
  // setting. That is why saveState runs before the second Init, which would otherwise go by the
  // old value.
  editor->Init();
  EXPECT_TRUE(editor->sourceView());
  EXPECT_TRUE(tool("ID_EditHTML")->isChecked());
  tool("ID_EditHTML")->trigger();  // the seller goes back to the design
  editor->saveState();
  EXPECT_FALSE(editor->EditHTMLSetting());
  editor->Init();
  EXPECT_FALSE(editor->sourceView());
}

TEST_F(EditorTest, TheSourceBoxStartsWithTheStartUpError) {
  // The fixture has not opened the source view, so the box still has its starting text; the first
  // switch replaces it with the document.
  EXPECT_EQ(source()->toPlainText(), "Error initializing description !\n");
}

}  // namespace
}  // namespace ky
