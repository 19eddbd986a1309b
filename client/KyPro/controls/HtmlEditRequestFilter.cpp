/*
 * Judges each request by its URL scheme alone: qrc, data and about pass, and everything else is
 * blocked before it loads.
 */
#include "controls/HtmlEditRequestFilter.h"

#include <QUrl>

namespace ky {

bool HtmlEditRequestFilter::Allowed(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("qrc") || scheme == QLatin1String("data") || scheme == QLatin1String("about");
}

void HtmlEditRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!Allowed(info.requestUrl())) info.block(true);
}

}  // namespace ky
