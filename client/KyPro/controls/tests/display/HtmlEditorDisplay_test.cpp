// The HTML description editor on the real browser engine, on a display.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "controls/DHTMLEditor.h"
#include "controls/HtmlEditWebView.h"
#include "controls/frmHTMLEdit.h"
#include "shell/ShellMessages.h"
#include "TestPaths.h"

// What the browser engine, D-Bus and OpenSSL allocate once per process and keep until exit.
extern "C" const char* __asan_default_options();
// The browser engine frees some of its objects through a base without a virtual
// destructor; that is its own affair, not ours.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

// LeakSanitizer asks this hook for its suppression list. Each "leak:" line is matched against the
// frames of an allocation's call stack, and a leak with a matching frame is not reported. A leak
// of our own that was allocated through one of these libraries is therefore hidden as well, so
// keep the list short.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libcrypto.so\n"
         "leak:libssl.so\n"
         "leak:libQt6WebEngineCore.so\n"
         "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}

namespace ky {
namespace {

// The upper limit for one wait, in milliseconds. QTest::qWaitFor returns as soon as its condition
// holds, so a generous limit costs time only when something fails.
constexpr int kSlowMs = 30000;

// An editor on the real surface, shown and loaded.
struct LiveEditor {
  // The plain pointer is taken before the move, because v is empty afterwards. The check is EXPECT
  // and not ASSERT, since a fatal assertion contains a return that a constructor cannot have. A
  // test therefore runs on after a failed load and reports further failures.
  LiveEditor() {
    auto v = std::make_unique<HtmlEditWebView>();
    view = v.get();
    editor = std::make_unique<DHTMLEditor>(nullptr, std::move(v));
    editor->resize(900, 500);
    editor->show();
    EXPECT_TRUE(QTest::qWaitFor([this] { return editor->documentReady(); }, kSlowMs)) << "the page did not load";
  }

  // Waits until the editor is no longer busy, so that a select(), click() or read() that follows
  // works on the new document and not on the one before it.
  void setText(const QString& html) {
    editor->setText(html);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !editor->busy(); }, kSlowMs));
  }

  // Text() is read after LostFocus has called back, not directly after the call. The wait keeps
  // the event loop running, which the answer from the page needs.
  QString read() {
    bool done = false;
    editor->LostFocus([&] { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kSlowMs));
    return editor->Text();
  }

  // Selects the characters [from, to) of the document's first text.
  void select(int from, int to) {
    bool done = false;
    // The body has to begin with plain text. In a DOM range an offset into a text node counts
    // characters, but an offset into an element counts its children, so a body that begins with a
    // paragraph would get a different selection. Equal offsets leave just a caret.
    const QString code = QStringLiteral(
                             "(function(){var t=document.body.firstChild;var r=document.createRange();"
                             "r.setStart(t,%1);r.setEnd(t,%2);var s=getSelection();s.removeAllRanges();"
                             "s.addRange(r);return true;})()")
                             .arg(from)
                             .arg(to);
    // The application world keeps its script variables apart from the page's own but sees the same
    // DOM, so the selection made here is the page's real one. The result comes back
    // asynchronously, hence the flag and the wait.
    view->browser()->page()->runJavaScript(code, QWebEngineScript::ApplicationWorld,
                                           [&](const QVariant&) { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kSlowMs));
  }

  // Finds the action by its object name, and gives null when no child has that name.
  QAction* tool(const QString& id) const { return editor->findChild<QAction*>(id); }

  // Presses the real button rather than triggering the action, so the toolbar's own wiring and
  // enabled state are tested too: a disabled button ignores the click. A bar that does not hold
  // the action returns null and is passed over. The ASSERT leaves this helper but not the test
  // that called it.
  void click(const QString& id) {
    QAction* action = tool(id);
    QWidget* button = nullptr;
    for (QToolBar* bar : editor->findChildren<QToolBar*>())
      if (QWidget* w = bar->widgetForAction(action)) button = w;
    ASSERT_NE(button, nullptr) << id.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Not owned here: ownership went to the editor with the move in the constructor, so use this
  // pointer only while the editor exists.
  HtmlEditWebView* view = nullptr;
  std::unique_ptr<DHTMLEditor> editor;
};

TEST(HtmlEditorOnTheBrowserEngine, AWordMadeBoldThroughTheToolbarComesBackBold) {
  LiveEditor live;
  live.setText("<BODY>make this bold</BODY>");
  // "make " is five characters long, so 5 to 9 covers exactly "this".
  live.select(5, 9);
  // The toolbar hears of the selection with a delay. A click before the tool is enabled would be
  // lost.
  ASSERT_TRUE(QTest::qWaitFor([&] { return live.tool("ID_Bold")->isEnabled(); }, kSlowMs));
  EXPECT_FALSE(live.tool("ID_Bold")->isChecked());
  live.click("ID_Bold");
  const QString html = live.read();
  EXPECT_TRUE(html.contains("<b>this</b>") || html.contains("<strong>this</strong>")) << html.toStdString();
  EXPECT_TRUE(html.startsWith("<BODY>make ")) << html.toStdString();
  // The tool now shows the selection as bold.
  EXPECT_TRUE(QTest::qWaitFor([&] { return live.tool("ID_Bold")->isChecked(); }, kSlowMs));
}

TEST(HtmlEditorOnTheBrowserEngine, DescriptionsComeBackInTheFormTheyWentIn) {
  LiveEditor live;
  // Pairs of input and expected output. The tag names of the frame come back in capitals and their
  // attributes stay. An HTML tag around the body returns when it has something to carry, such as a
  // head, an attribute or a doctype; the bare one around "z" is dropped.
  const std::vector<std::pair<QString, QString>> cases{
      {"<BODY>plain <i>text</i></BODY>", "<BODY>plain <i>text</i></BODY>"},
      {DHTMLEditor::EmptyDocument(), "<BODY></BODY>"},
      {"<body bgcolor=\"#FFFFCC\"><p>x</p></body>", "<BODY bgcolor=\"#FFFFCC\"><p>x</p></BODY>"},
      {"<html><head><style>p{color:red}</style></head><body><p>x</p></body></html>",
       "<HTML><HEAD><style>p{color:red}</style></HEAD><BODY><p>x</p></BODY></HTML>"},
      {"<html lang=\"en\"><body>y</body></html>", "<HTML lang=\"en\"><BODY>y</BODY></HTML>"},
      {"<html><body>z</body></html>", "<BODY>z</BODY>"},
      {"<!DOCTYPE html><body>d</body>", "<!DOCTYPE html><HTML><BODY>d</BODY></HTML>"},
  };
  // One editor takes all the cases in turn, so remains of an earlier document would show up too:
  // the lang="en" case is followed by one that must come back without any HTML tag.
  for (const auto& [in, out] : cases) {
    live.setText(in);
    EXPECT_EQ(live.read(), out) << in.toStdString();
  }
}

TEST(HtmlEditorOnTheBrowserEngine, TheDescriptionRunsNoScriptAndLoadsNothing) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // returns null.
    while (QTcpSocket* s = server.nextPendingConnection()) {
      ++connections;
      s->deleteLater();
    }
  });
  // listen() was given no port, so the system picked a free one, which is known only from here on.
  const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
  LiveEditor live;
  // A single arg() fills all four places, because it replaces each occurrence of %1.
  live.setText(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1style.css\">"
                              "<script>document.documentElement.setAttribute('data-ran','head')</script></head>"
                              "<body><img src=\"%1pic.png\" onerror=\"document.body.setAttribute('data-ran','img')\">"
                              "<script>document.body.setAttribute('data-ran','body')</script>"
                              "<iframe src=\"%1frame.html\"></iframe>"
                              "<div style=\"background:url(%1back.png)\">text</div>"
                              "<img src=\"file:///etc/hostname\"></body></html>")
                   .arg(base));
  // That nothing happens cannot be waited for with a condition, so this is a fixed time in which
  // requests could arrive. The event loop runs meanwhile, without which the server would not
  // report a connection.
  QTest::qWait(1500);
  const QString html = live.read();
  EXPECT_EQ(connections, 0);
  // Neither the head's script nor the body's nor the picture's handler marked anything.
  EXPECT_TRUE(html.startsWith("<HTML><HEAD>")) << html.toStdString();
  // The tags are compared with their closing bracket: a handler or script that had run would have
  // left a data-ran attribute inside the HTML or BODY tag.
  EXPECT_TRUE(html.contains("</HEAD><BODY>")) << html.toStdString();
  // The scripts stay in the description as data.
  EXPECT_TRUE(html.contains("<script>document.body.setAttribute('data-ran','body')</script>")) << html.toStdString();
  // Setting a text must not navigate away: the view still shows the editor's own page.
  EXPECT_EQ(live.view->browser()->url(), HtmlEditWebView::PageUrl());
}

TEST(HtmlEditorOnTheBrowserEngine, TheSourceViewEditsTheRealDocument) {
  LiveEditor live;
  live.setText("<BODY><p>first</p></BODY>");
  live.click("ID_EditHTML");
  ASSERT_TRUE(QTest::qWaitFor([&] { return live.editor->sourceView(); }, kSlowMs));
  auto* source = live.editor->findChild<QPlainTextEdit*>("SourceView");
  EXPECT_EQ(source->toPlainText(), "<BODY><p>first</p></BODY>");
  source->setPlainText("<BODY><h1>second</h1></BODY>");
  live.click("ID_EditHTML");
  // Both conditions are needed: the source view has to be closed and the document made from the
  // edited source has to be finished before it is read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !live.editor->sourceView() && !live.editor->busy(); }, kSlowMs));
  EXPECT_EQ(live.read(), "<BODY><h1>second</h1></BODY>");
}

TEST(HtmlEditorOnTheBrowserEngine, BrowserHtmlIsPastedWithoutAQuestion) {
  int asked = 0;
  ShellMessages::setHandler([&](const QString&, const QString&, IAppHost::Buttons, IAppHost::Icon, IAppHost::Answer) {
    ++asked;
    return IAppHost::Answer::No;
  });
  LiveEditor live;
  live.editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(live.editor.get()));
  live.setText("<BODY>start</BODY>");
  live.view->browser()->setFocus();
  // An empty selection after the fifth letter puts the caret at the end of "start".
  live.select(5, 5);
  // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
  auto* data = new QMimeData;
  data->setHtml("<b>pasted</b>");
  data->setText("pasted");
  QGuiApplication::clipboard()->setMimeData(data);
  ASSERT_TRUE(QTest::qWaitFor([&] { return live.tool("ID_Paste")->isEnabled(); }, kSlowMs));
  live.click("ID_Paste");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !live.editor->busy(); }, kSlowMs));
  // The pasted content may reach the document after the click, so the text is read anew on each
  // attempt. The check looks for the word and does not depend on the tags around it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return live.read().contains("pasted"); }, kSlowMs)) << live.read().toStdString();
  EXPECT_EQ(asked, 0);
  ShellMessages::setHandler(nullptr);
}

TEST(HtmlEditorOnTheBrowserEngine, ScreenshotOfAFormattedDescription) {
  frmHTMLEdit window(nullptr, std::make_unique<HtmlEditWebView>());
  window.resize(900, 560);
  window.show();
  DHTMLEditor* editor = window.editor();
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->documentReady(); }, kSlowMs));
  window.Load(
      "<h1>Vintage brass compass</h1>"
      "<p>A <b>working</b> pocket compass in <i>solid brass</i>, about <font color=\"#C00000\">1920</font>.</p>"
      "<ul><li>Needle swings freely</li><li>Glass without cracks</li><li>Original leather case</li></ul>"
      "<hr><p align=\"center\"><font face=\"Verdana\" size=\"2\">Combined shipping on request.</font></p>");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->busy(); }, kSlowMs));
  QTest::qWait(1500);  // let the page paint
  const QImage shot = window.grab().toImage();
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  ASSERT_TRUE(shot.save(folder + "/htmledit-formatted.png"));
  // The document area shows the description, not a blank page.
  const QRect area = editor->geometry().adjusted(10, 80, -10, -10);
  // Every second pixel in both directions is looked at, about a quarter of the area, which is
  // enough for a rough count.
  int dark = 0;
  int red = 0;
  for (int y = area.top(); y < area.bottom(); y += 2) {
    for (int x = area.left(); x < area.right(); x += 2) {
      const QColor c = shot.pixelColor(x, y);
      // Lightness runs from 0 to 255 and is the mean of the largest and smallest colour part. The
      // red of "1920", #C00000, has (192 + 0) / 2 = 96 and so counts as dark as well as red.
      if (c.lightness() < 100) ++dark;
      if (c.red() > 150 && c.green() < 80 && c.blue() < 80) ++red;
    }
  }
  // Low limits on purpose of robustness: a blank white page gives 0 for both, while fonts and
  // smoothing may change the exact counts.
  EXPECT_GT(dark, 200);
  EXPECT_GT(red, 5);
}

// The seller runs the program as root and sets nothing for the browser engine
// (which then refuses to run and ends the whole process): the editor opens and
// edits all the same.
KY_CHILD_TEST(asroot, TheEditorOpensWithNothingSetForTheEngine) {
  // With either setting already present the test would prove nothing, so it fails at once instead
  // of passing for the wrong reason.
  ASSERT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
  ASSERT_FALSE(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("sandbox")));
  LiveEditor live;
  live.setText("<BODY><p>kept</p></BODY>");
  EXPECT_EQ(live.read(), QStringLiteral("<BODY><p>kept</p></BODY>"));
}

// The editor runs in a child process because the engine would end the whole process on a refusal.
// There it shows as an exit code other than 0, and the remaining tests here still run.
TEST(HtmlEditorOnTheBrowserEngine, RunAsRootTheEditorOpensAndTheProgramGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "the engine refuses only root";
  const test::ChildResult r = test::runChild(QStringLiteral("asroot"), {QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")});
  // The end of the child's output goes into the message, as the reason for its failure is not
  // visible here otherwise.
  EXPECT_EQ(r.exitCode, 0) << r.output.right(3000).toStdString();
}

}  // namespace
}  // namespace ky

// The result of dlopen is not checked: where that driver file does not exist the call returns null
// and the tests run all the same.
int main(int argc, char** argv) {
  // The software OpenGL driver that the browser engine's context loads is unloaded
  // again at exit, and what it still points to then looks like a leak of whatever
  // library was mapped beside it. Kept loaded, the leak checker sees it as reachable.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
  // Qt requires this attribute to be set before the application object is created.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
