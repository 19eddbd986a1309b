/*
 * Holds a page of HTML back until the HTML view can take it. setDocumentHtml stores the page and
 * the time, and poll then hands it over, gives it up or starts the timer that calls poll again.
 */
#include "controls/frmEnlargedPreview.h"

#include <algorithm>
#include <QResizeEvent>

#include "shell/IHtmlView.h"
#include "shell/ShellClock.h"

namespace ky {

frmEnlargedPreview::frmEnlargedPreview(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmEnlargedPreview"));
  setWindowTitle(QStringLiteral("Enlarged Preview"));
  m_view = IHtmlView::create(this);
  m_poll.setInterval(kPollMs);
  connect(&m_poll, &QTimer::timeout, this, &frmEnlargedPreview::poll);
}

frmEnlargedPreview::~frmEnlargedPreview() = default;

void frmEnlargedPreview::setDocumentHtml(const QString& html) {
  m_pending = html;
  // Each new page gets the full ten seconds, whatever an earlier one has used up.
  m_since = ShellClock::current().now().toMSecsSinceEpoch();
  // The timer stops and poll runs directly, so a free view gets the page at once instead of after
  // 50 ms.
  m_poll.stop();
  poll();
}

void frmEnlargedPreview::poll() {
  if (!m_view) return;
  if (!m_view->Busy()) {
    m_poll.stop();
    m_view->setHtml(m_pending);
    return;
  }
  if (ShellClock::current().now().toMSecsSinceEpoch() - m_since >= kBusyLimitMs) {
    m_poll.stop();  // the view stayed busy: the page is dropped
    return;
  }
  if (!m_poll.isActive()) m_poll.start();
}

void frmEnlargedPreview::ShowPreview() {
  showMaximized();
  raise();
}

void frmEnlargedPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The view fills the window's inside from its top-left corner.
  if (m_view && m_view->widget()) m_view->widget()->setGeometry(0, 0, std::max(0, width()), std::max(0, height()));
}

}  // namespace ky
