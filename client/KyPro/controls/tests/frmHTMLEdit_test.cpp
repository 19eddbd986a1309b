/*
 * Checks a modal HTML editing window against a fake surface whose answers the tests hold, drop or
 * give at once. Text goes in through Load, which wraps it in a body element where it has none. OK
 * then asks the surface for the document, and its reply stores the unwrapped text and closes the
 * window. OKPressed turns true on the click, OKRead only when the text has arrived or the wait has
 * run out, so the tests look at both.
 */
#include "controls/frmHTMLEdit.h"

#include <QPushButton>
#include <algorithm>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "FakeHtmlEditView.h"
#include "ShellTestObjects.h"
#include "controls/DHTMLEditor.h"
#include "controls/ViewWaiter.h"
#include "ui/Twips.h"

namespace ky {
namespace {

using test::FakeHtmlEditView;
using test::MessageRecorder;

TEST(HtmlEditWindow, ATextWithoutABodyElementIsWrappedInOne) {
  // An opening body tag, with or without attributes and in any letter case, has to come before a
  // closing one. Otherwise the whole text is wrapped, stray tags included.
  const std::vector<std::pair<QString, QString>> cases{
      {"Hello <b>world</b>", "<BODY>Hello <b>world</b></BODY>"},
      {"", "<BODY></BODY>"},
      {"<body>kept</body>", "<body>kept</body>"},
      {"<HTML><Body bgcolor=\"red\">kept</BODY></HTML>", "<HTML><Body bgcolor=\"red\">kept</BODY></HTML>"},
      // An opening tag alone, or a closing tag before the opening one, is no body element.
      {"<body>open only", "<BODY><body>open only</BODY>"},
      {"</body>x<body>", "<BODY></body>x<body></BODY>"},
  };
  for (const auto& [text, wrapped] : cases) EXPECT_EQ(frmHTMLEdit::WrapBody(text), wrapped) << text.toStdString();
}

TEST(HtmlEditWindow, TheResultLosesTheBodyTagsOnlyWhenTheyWrapAllOfIt) {
  // The ends are trimmed first, so "  <BODY><p>x</p></BODY>\n" still counts as wrapped. Only a
  // bare tag pair around everything is removed: a tag with attributes, an outer HTML element or a
  // tail after the closing tag leaves the text whole.
  const std::vector<std::pair<QString, QString>> cases{
      {"<body>Hello</body>", "Hello"},
      {"  <BODY><p>x</p></BODY>\n", "<p>x</p>"},
      {"<body></body>", ""},  // 13 characters: an empty description
      {"<body>", "<body>"},
      {"<body></body", "<body></body"},
      {"<body>x</body> tail", "<body>x</body> tail"},
      {"<body bgcolor=\"red\">x</body>", "<body bgcolor=\"red\">x</body>"},
      {"<HTML><BODY>x</BODY></HTML>", "<HTML><BODY>x</BODY></HTML>"},
      {"  plain  ", "plain"},
  };
  for (const auto& [result, back] : cases) EXPECT_EQ(frmHTMLEdit::UnwrapBody(result), back) << result.toStdString();
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = std::make_unique<FakeHtmlEditView>();
    // The raw pointer has to be taken before the move, as the window owns the fake from then on.
    // It is valid only as long as that window lives.
    view = v.get();
    window = std::make_unique<frmHTMLEdit>(nullptr, std::move(v));
    window->show();
    view->complete();
  }
  QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }

  FakeHtmlEditView* view = nullptr;
  std::unique_ptr<frmHTMLEdit> window;
};

TEST_F(WindowTest, OkHandsBackTheEditedDescription) {
  struct Case {
    QString description;
    QString toEditor;
    QString edited;  // the document as the surface gives it back; empty: unchanged
    QString result;
  };
  const std::vector<Case> cases{
      {"Hello", "<BODY>Hello</BODY>", "", "Hello"},
      {"", "<BODY></BODY>", "", ""},
      {"Hello", "<BODY>Hello</BODY>", "<BODY><b>Hello</b></BODY>", "<b>Hello</b>"},
      {"<html><body>x</body></html>", "<html><body>x</body></html>", "", "<html><body>x</body></html>"},
      {"x", "<BODY>x</BODY>", "\n <BODY bgcolor=\"#FFFFFF\">x</BODY> ", "<BODY bgcolor=\"#FFFFFF\">x</BODY>"},
  };
  for (const Case& c : cases) {
    // Each case gets a new window, since OKPressed, OKRead and the dialog result of the last round
    // would otherwise satisfy the checks. This also replaces view, so no pointer into the old
    // window is kept.
    SetUp();
    window->Load(c.description);
    EXPECT_EQ(view->document, c.toEditor);
    // Until OK the window reports the wrapped text; the same call gives the unwrapped one
    // afterwards.
    EXPECT_EQ(window->HTMLText(), c.toEditor);
    if (!c.edited.isEmpty()) view->document = c.edited;
    QTest::mouseClick(button("OK"), Qt::LeftButton);
    EXPECT_TRUE(window->OKPressed());
    EXPECT_TRUE(window->OKRead());
    EXPECT_EQ(window->HTMLText(), c.result) << c.description.toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
  }
}

TEST_F(WindowTest, CancelAndClosingAreRefusedWhileOkIsProcessed) {
  window->Load("Hello");
  // Switched after Load, so the document was set at once and only the read that OK starts is held
  // back.
  view->answers = FakeHtmlEditView::Answers::Later;
  view->document = "<BODY>Hello again</BODY>";
  QTest::mouseClick(button("OK"), Qt::LeftButton);
  EXPECT_TRUE(window->OKPressed());
  EXPECT_FALSE(window->OKRead());
  EXPECT_FALSE(button("OK")->isEnabled());
  EXPECT_FALSE(button("Cancel")->isEnabled());
  window->reject();  // what Escape and Cancel do
  window->close();
  EXPECT_TRUE(window->isVisible());
  // The held reply finishes the OK: it stores the text and closes the window that refused to close
  // before.
  view->answerHeld();
  EXPECT_TRUE(window->OKRead());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->HTMLText(), "Hello again");
}

TEST_F(WindowTest, CancelAndCloseLeaveOkUnpressed) {
  for (int closeInstead = 0; closeInstead < 2; ++closeInstead) {
    SetUp();
    window->Load("Hello");
    if (closeInstead)
      window->close();
    else
      QTest::mouseClick(button("Cancel"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->OKPressed());
    EXPECT_EQ(window->result(), QDialog::Rejected);
  }
}

TEST_F(WindowTest, InitShowsTheWindowModallyUntilOk) {
  // Queued before Init, because Init does not return until the window closes. The timer fires
  // inside its event loop and presses OK from there.
  QTimer::singleShot(0, window.get(), [this] {
    view->document = "<BODY>done</BODY>";
    QTest::mouseClick(button("OK"), Qt::LeftButton);
  });
  // SetUp has already shown the window, so it is hidden for Init to show it modally.
  window->hide();
  window->Init("start");
  EXPECT_TRUE(window->OKPressed());
  EXPECT_EQ(window->HTMLText(), "done");
}

TEST_F(WindowTest, AnEditorThatDoesNotAnswerGivesTheLastKnownTextAfterTheLimit) {
  MessageRecorder messages;
  window->editor()->setWaitLimit(30);
  window->Load("kept");
  view->answers = FakeHtmlEditView::Answers::Never;
  QTest::mouseClick(button("OK"), Qt::LeftButton);
  // The 30 ms limit runs on real time; 2000 ms is only the ceiling for a slow machine.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->OKRead(); }, 2000));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, ViewWaiter::TimeoutMessage());
  EXPECT_EQ(window->HTMLText(), "kept");
}

TEST_F(WindowTest, TheButtonsSitBelowTheEditorWithoutOverlapping) {
  for (const int width : {800, 400, 200, 120}) {
    window->resize(width, 400);
    QCoreApplication::processEvents();
    const QRect editor = window->editor()->geometry();
    EXPECT_EQ(editor.topLeft(), QPoint(twips(120), twips(120)));
    EXPECT_EQ(editor.width(), std::max(0, width - twips(240)));
    EXPECT_EQ(editor.height(), 400 - twips(1050));
    const QRect ok = button("OK")->geometry();
    const QRect cancel = button("Cancel")->geometry();
    // QRect::bottom() is the last row inside the rectangle, so the first row below it is one more.
    EXPECT_EQ(ok.top(), editor.bottom() + 1 + twips(120));
    EXPECT_EQ(cancel.top(), ok.top());
    EXPECT_EQ(ok.left(), std::max(0, width / 2 - twips(1365))) << width;
    EXPECT_GE(cancel.left(), ok.right() + 1) << width;
    EXPECT_FALSE(ok.intersects(cancel)) << width;
  }
  // The space kept for margins and buttons is more than 30 pixels, so the height must stop at zero
  // and not turn negative.
  window->resize(300, 30);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->editor()->height(), 0);
}

}  // namespace
}  // namespace ky
