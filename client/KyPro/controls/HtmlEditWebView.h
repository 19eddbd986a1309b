#pragma once

#include <QJsonArray>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "controls/IHtmlEditView.h"

class QWebEngineProfile;
class QWebEngineView;

namespace ky {

class HtmlEditRequestFilter;
class HtmlEditWebPage;

// The editing surface on the browser engine: a page of our own with an editable
// body, driven by the browser's editing commands. The page has a private profile
// that keeps nothing on disk, runs no script of the description's own, and loads
// nothing but its own resources.
class HtmlEditWebView : public QWidget, public IHtmlEditView {
  Q_OBJECT
 public:
  static QUrl PageUrl();
  // What the browser engine needs before it starts, set once per process: run as
  // root, the engine refuses its sandbox and ends the whole process, so the program
  // switches the sandbox off for it (an engine started once keeps its settings).
  // False when the engine could not start here: the editor is then not offered.
  static bool PrepareEngine();

  explicit HtmlEditWebView(QWidget* parent = nullptr);
  ~HtmlEditWebView() override;

  QWidget* widget() override { return this; }
  void setDocumentHtml(const QString& html, Done done) override;
  void documentHtml(TextReply reply) override;
  void execCommand(const QString& command, const QString& value, Done done) override;
  void queryStates(const QStringList& commands, StatesReply reply) override;
  void insertHtml(const QString& html, Done done) override;
  void cut() override;
  void copy() override;
  void paste(Done done) override;
  QStringList blockFormatNames() const override;
  void focusDocument() override;
  void setContextActions(const QList<QAction*>& actions) override;
  void setNotifications(std::function<void()> documentComplete, std::function<void()> displayChanged) override;

  bool failed() const { return state_ == State::Failed; }
  QWebEngineView* browser() const { return web_; }

 private:
  enum class State { Loading, Ready, Failed };
  using Result = std::function<void(bool ok, const QVariant& value)>;
  // Calls a function of the page's editing script; calls made while the page loads wait for it.
  void call(const QString& function, const QJsonArray& arguments, Result result);
  void loaded(bool ok);

  std::unique_ptr<HtmlEditRequestFilter> filter_;
  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<HtmlEditWebPage> page_;
  QWebEngineView* web_ = nullptr;
  State state_ = State::Loading;
  bool closing_ = false;
  std::vector<std::function<void()>> queued_;
  std::function<void()> documentComplete_;
  std::function<void()> displayChanged_;
  QList<QAction*> contextActions_;
};

}  // namespace ky
