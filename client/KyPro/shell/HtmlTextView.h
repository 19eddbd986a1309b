#pragma once

#include <QTextBrowser>

#include "shell/IHtmlView.h"

namespace ky {

// The HTML view on Qt's text browser: it has no scripts, and it loads no image or
// style sheet the page names (local files and network both refused); links are
// not followed inside the view.
class HtmlTextView final : public IHtmlView {
 public:
  explicit HtmlTextView(QWidget* parent);
  ~HtmlTextView() override;
  QWidget* widget() override;
  void setHtml(const QString& html) override;
  QString plainText() const override;

 private:
  class Browser;
  Browser* m_browser;
};

}  // namespace ky
