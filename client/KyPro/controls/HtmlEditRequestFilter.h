#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace ky {

// Keeps the HTML editor's page off the network and the disk: only the editor's own
// resources and inline data may load. Whatever the description points to
// (pictures, style sheets, frames) is refused.
class HtmlEditRequestFilter : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  static bool Allowed(const QUrl& url);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace ky
