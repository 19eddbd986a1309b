#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace ky {

// The page of the HTML editor: it loads the editor's own page once and goes
// nowhere after that (no link, drop, reload or frame navigates it).
class HtmlEditWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  HtmlEditWebPage(QWebEngineProfile* profile, const QUrl& ownPage, QObject* parent = nullptr);
  // After the first load nothing navigates the page any more.
  void closeNavigation() { open_ = false; }
  // The line the editing script writes when the selection or the text changed.
  static QString DisplayMark() { return QStringLiteral("kyEdit:display"); }

 signals:
  void displayChanged();

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  QUrl ownPage_;
  bool open_ = true;
};

}  // namespace ky
