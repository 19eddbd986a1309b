#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "foundation/base/InstanceRegistry.h"

namespace ky {

class IHtmlView;

// "Enlarged Preview": a listing's HTML over the whole screen, in the program's HTML
// view (scripts off, nothing loaded). The page is handed over once the view is no
// longer busy; a view that stays busy for ten seconds gets nothing new. The wait
// runs on a timer, so the program never stops for it.
class frmEnlargedPreview : public QWidget {
  Q_OBJECT

 public:
  static constexpr qint64 kBusyLimitMs = 10000;
  static constexpr int kPollMs = 50;

  explicit frmEnlargedPreview(QWidget* parent = nullptr);
  ~frmEnlargedPreview() override;

  // The HTML to show; a later page takes the place of one still waiting.
  void setDocumentHtml(const QString& html);
  // Opens the window maximised.
  void ShowPreview();

  IHtmlView* view() const { return m_view.get(); }
  bool waiting() const { return m_poll.isActive(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void poll();

  std::unique_ptr<IHtmlView> m_view;
  QTimer m_poll;
  QString m_pending;
  qint64 m_since = 0;
  InstanceCount mvarCount{"frmEnlargedPreview"};
};

}  // namespace ky
