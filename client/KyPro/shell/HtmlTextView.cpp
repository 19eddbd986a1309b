/*
 * Shows HTML in a text browser that follows no link and loads nothing the page names, and lets
 * create() hand out another view when a factory is installed.
 */
#include "shell/HtmlTextView.h"

#include <QVariant>

namespace ky {

class HtmlTextView::Browser final : public QTextBrowser {
 public:
  explicit Browser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
  }
  // Every resource the page names (pictures, style sheets) is refused.
  QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

HtmlTextView::HtmlTextView(QWidget* parent) : m_browser(new Browser(parent)) {}

HtmlTextView::~HtmlTextView() = default;  // the browser belongs to its parent widget

QWidget* HtmlTextView::widget() { return m_browser; }

void HtmlTextView::setHtml(const QString& html) { m_browser->setHtml(html); }

QString HtmlTextView::plainText() const { return m_browser->toPlainText(); }

namespace {

// A static inside the function is built on first use, so a factory can be installed at any point
// of start-up. While it is empty, create() makes the text browser.
IHtmlView::Factory& factory() {
  static IHtmlView::Factory f;
  return f;
}

}  // namespace

std::unique_ptr<IHtmlView> IHtmlView::create(QWidget* parent) {
  if (factory()) return factory()(parent);
  return std::make_unique<HtmlTextView>(parent);
}

void IHtmlView::setFactory(Factory f) { factory() = std::move(f); }

}  // namespace ky
