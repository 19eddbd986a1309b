/*
 * Hosts an HTML document in a web engine view and carries out edits by calling kyEdit functions in
 * a script injected beside the page. Requests pass through call(), which queues them while the
 * page loads, refuses them once loading has failed, and otherwise runs them and delivers the
 * answer later through a callback. loaded() ends the loading state, replays the queue in order and
 * then announces the document. Cut, copy and paste go to the engine's own page actions instead.
 */
#include "controls/HtmlEditWebView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

#include "controls/HtmlEditRequestFilter.h"
#include "controls/HtmlEditWebPage.h"
#include "foundation/base/DebugSink.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function, which inside
// ky would get the wrong name and not link.
static void initHtmlEditResources() { Q_INIT_RESOURCE(HtmlEdit); }

namespace ky {
namespace {

constexpr quint32 kEditingWorld = QWebEngineScript::ApplicationWorld;

// Gives an empty string when the resource cannot be opened; the page then loads without kyEdit.
QString editingScript() {
  QFile file(QStringLiteral(":/htmledit/editor.js"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

}  // namespace

// The page compares navigations with this same URL, so the address loaded and the address allowed
// have to stay identical.
QUrl HtmlEditWebView::PageUrl() { return QUrl(QStringLiteral("qrc:/htmledit/editor.html")); }

bool HtmlEditWebView::PrepareEngine() {
  // The static runs the check once per process, and later calls get the first outcome. It has to
  // come before the first profile, because the engine reads its environment when it starts.
  static const bool ready = [] {
    if (::geteuid() != 0) return true;
    // The flags are split at blanks and compared as whole words, so "--a --no-sandbox" counts but
    // "--no-sandbox-x" does not.
    const bool off = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
                     qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
                         .split(QLatin1Char(' '), Qt::SkipEmptyParts)
                         .contains(QLatin1String("--no-sandbox"));
    if (off) return true;
    if (!qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1")) {
      kyErr(QStringLiteral("The HTML Editor is not available: the program runs as root and the browser engine's "
                           "sandbox could not be switched off"));
      return false;
    }
    kyLog(QStringLiteral("The program runs as root: the HTML Editor's browser engine runs without its sandbox"));
    return true;
  }();
  return ready;
}

HtmlEditWebView::HtmlEditWebView(QWidget* parent) : QWidget(parent) {
  initHtmlEditResources();
  PrepareEngine();
  filter_ = std::make_unique<HtmlEditRequestFilter>();
  profile_ = std::make_unique<QWebEngineProfile>();  // off the record: nothing on disk
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setSpellCheckEnabled(false);
  // The profile only points at the filter and does not own it, so the filter has to outlive the
  // profile.
  profile_->setUrlRequestInterceptor(filter_.get());

  page_ = std::make_unique<HtmlEditWebPage>(profile_.get(), PageUrl());
  QWebEngineSettings* s = page_->settings();
  // The page's own world runs no script at all; the editing script runs in a world apart.
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);

  QWebEngineScript script;
  script.setName(QStringLiteral("editing"));
  script.setWorldId(kEditingWorld);
  // Injected at document creation, kyEdit is already defined when loadFinished lets the queued
  // calls run.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(editingScript());
  page_->scripts().insert(script);

  web_ = new QWebEngineView(this);
  web_->setPage(page_.get());
  // Replaces the browser's own context menu with the one built below from the caller's actions;
  // with no actions set, no menu appears.
  web_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(web_);
  setFocusProxy(web_);

  connect(page_.get(), &QWebEnginePage::loadFinished, this, &HtmlEditWebView::loaded);
  connect(page_.get(), &HtmlEditWebPage::displayChanged, this, [this] {
    if (displayChanged_) displayChanged_();
  });
  connect(web_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (contextActions_.isEmpty()) return;
    QMenu menu(this);
    menu.addActions(contextActions_);
    menu.exec(web_->mapToGlobal(pos));
  });
  // Loading starts last, when the filter, the script and the loadFinished connection are all in
  // place.
  page_->load(PageUrl());
}

HtmlEditWebView::~HtmlEditWebView() {
  // Set before anything is torn down, because destroying the page can still answer open script
  // calls, and their callbacks check this flag.
  closing_ = true;
  documentComplete_ = nullptr;
  displayChanged_ = nullptr;
  // The view goes before its page, the page before its profile.
  delete web_;
  web_ = nullptr;
  page_.reset();
  profile_.reset();
}

void HtmlEditWebView::loaded(bool ok) {
  // Only the first load result counts; a later one would replay nothing and must not change the
  // state.
  if (state_ != State::Loading) return;
  page_->closeNavigation();
  // The state changes before the queue runs, otherwise each replayed call would find Loading and
  // queue itself again.
  state_ = ok ? State::Ready : State::Failed;
  if (!ok) kyErr(QStringLiteral("HTML editor: the editing page did not load"));
  std::vector<std::function<void()>> queued;
  // The loop works on a local list, so a callback that reaches queued_ cannot disturb the
  // iteration.
  queued.swap(queued_);
  for (auto& c : queued) c();
  if (ok && documentComplete_) documentComplete_();
}

// After a failed load the result is called before this method returns; when ready it comes later
// from the event loop. During destruction the call is dropped without an answer.
void HtmlEditWebView::call(const QString& function, const QJsonArray& arguments, Result result) {
  if (closing_) return;
  if (state_ == State::Loading) {
    queued_.push_back([this, function, arguments, result = std::move(result)] { call(function, arguments, result); });
    return;
  }
  if (state_ == State::Failed) {
    result(false, QVariant());
    return;
  }
  // The arguments become a JSON array, which quotes and escapes the text: exec with "bold" and ""
  // gives kyEdit.exec.apply(null, ["bold",""]);
  const QString code = QStringLiteral("kyEdit.%1.apply(null, %2);")
                           .arg(function, QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
  page_->runJavaScript(code, kEditingWorld, [this, result = std::move(result)](const QVariant& value) {
    // A page going away answers what is still open; nobody waits for that any more.
    if (!closing_) result(value.isValid(), value);
  });
}

void HtmlEditWebView::setDocumentHtml(const QString& html, Done done) {
  call(QStringLiteral("setDocument"), {html},
       [done = std::move(done)](bool ok, const QVariant& v) { done(ok && v.toBool()); });
}

void HtmlEditWebView::documentHtml(TextReply reply) {
  call(QStringLiteral("getDocument"), {}, [reply = std::move(reply)](bool ok, const QVariant& v) {
    // The type check tells an empty document, which is a valid string, from a call that failed.
    reply(ok && v.typeId() == QMetaType::QString, v.toString());
  });
}

void HtmlEditWebView::execCommand(const QString& command, const QString& value, Done done) {
  call(QStringLiteral("exec"), {command, value},
       [done = std::move(done)](bool ok, const QVariant& v) { done(ok && v.toBool()); });
}

void HtmlEditWebView::insertHtml(const QString& html, Done done) {
  execCommand(QStringLiteral("insertHTML"), html, std::move(done));
}

void HtmlEditWebView::queryStates(const QStringList& commands, StatesReply reply) {
  // The list is wrapped in an outer array because apply spreads the outer one: [["bold","paste"]]
  // passes one list, not two arguments.
  call(QStringLiteral("states"), QJsonArray{QJsonValue(QJsonArray::fromStringList(commands))},
       [reply = std::move(reply)](bool ok, const QVariant& v) {
         // Stays empty when the call fails, and the reply is still made.
         States states;
         if (ok) {
           const QVariantMap map = v.toMap();
           for (auto it = map.begin(); it != map.end(); ++it) {
             const QVariantList pair = it.value().toList();
             // An entry has to be a pair of status number and value text; others are left out.
             if (pair.size() != 2) continue;
             states.insert(it.key(), CommandState{pair[0].toInt(), pair[1].toString()});
           }
           // Paste needs something on the clipboard that the page can take.
           auto paste = states.find(QStringLiteral("paste"));
           const QMimeData* data = QGuiApplication::clipboard()->mimeData();
           // Overrides the page's answer: a clipboard holding only a picture has neither text nor
           // HTML, so paste gets status 1.
           if (paste != states.end() && (!data || (!data->hasText() && !data->hasHtml()))) paste->status = 1;
         }
         reply(states);
       });
}

// The browser's clipboard commands go to the focused frame: the document takes the
// focus first (a toolbar click leaves it there anyway).
void HtmlEditWebView::cut() {
  web_->setFocus();
  page_->triggerAction(QWebEnginePage::Cut);
}

void HtmlEditWebView::copy() {
  web_->setFocus();
  page_->triggerAction(QWebEnginePage::Copy);
}

void HtmlEditWebView::paste(Done done) {
  if (state_ != State::Ready) {
    call(QStringLiteral("ping"), {}, [done = std::move(done)](bool ok, const QVariant&) { done(ok); });
    return;
  }
  web_->setFocus();
  page_->triggerAction(QWebEnginePage::Paste);
  // The paste runs in the page ahead of this call; its answer says it is done.
  call(QStringLiteral("ping"), {}, [done = std::move(done)](bool ok, const QVariant&) { done(ok); });
}

QStringList HtmlEditWebView::blockFormatNames() const {
  return {QStringLiteral("Normal"),    QStringLiteral("Formatted"), QStringLiteral("Address"),
          QStringLiteral("Heading 1"), QStringLiteral("Heading 2"), QStringLiteral("Heading 3"),
          QStringLiteral("Heading 4"), QStringLiteral("Heading 5"), QStringLiteral("Heading 6"),
          QStringLiteral("Definition Term"), QStringLiteral("Definition")};
}

void HtmlEditWebView::focusDocument() {
  call(QStringLiteral("focus"), {}, [](bool, const QVariant&) {});
}

// Only the pointers are kept, so the caller's actions must live as long as the menu may be opened.
void HtmlEditWebView::setContextActions(const QList<QAction*>& actions) { contextActions_ = actions; }

void HtmlEditWebView::setNotifications(std::function<void()> documentComplete, std::function<void()> displayChanged) {
  documentComplete_ = std::move(documentComplete);
  displayChanged_ = std::move(displayChanged);
  // A caller that registers after the page has loaded is told at once, from inside this call, so
  // the order of registering and loading does not matter.
  if (state_ == State::Ready && documentComplete_) documentComplete_();
}

}  // namespace ky
