/*
 * Vets the navigations of the editing page and turns one agreed console line into the
 * displayChanged signal, passing script errors to the log.
 */
#include "controls/HtmlEditWebPage.h"

#include "foundation/base/DebugSink.h"

namespace ky {

HtmlEditWebPage::HtmlEditWebPage(QWebEngineProfile* profile, const QUrl& ownPage, QObject* parent)
    : QWebEnginePage(profile, parent), ownPage_(ownPage) {}

bool HtmlEditWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  if (!isMainFrame) return url.scheme() == QLatin1String("about");
  // The whole URL must match, so the page's own address with a fragment such as #top added does
  // not.
  return open_ && url == ownPage_;
}

void HtmlEditWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                               const QString& source) {
  // Only the editing script writes this line: the page's own world runs no script.
  if (level == InfoMessageLevel && message == DisplayMark()) {
    emit displayChanged();
    return;
  }
  if (level == ErrorMessageLevel)
    kyErr(QStringLiteral("HTML editor: %1 (%2:%3)").arg(message, source).arg(line));
}

}  // namespace ky
