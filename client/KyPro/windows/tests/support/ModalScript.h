#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

namespace ky::test {

// Acts on the modal windows as a seller would, one step per window as it shows (a
// window shown again counts again once it was hidden, not while a step of its own
// waits and another window comes on top); `shown` lists their names.
class ModalScript {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit ModalScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      std::erase_if(m_acted, [](const QPointer<QWidget>& p) { return !p || !p->isVisible(); });
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || m_next >= m_steps.size()) return;
      for (const auto& p : m_acted)
        if (p == w) return;
      m_acted.emplace_back(w);
      // A window hidden and shown again before the next tick (one dialog asked twice)
      // counts again: its hiding is caught as it happens.
      w->installEventFilter(&m_hideWatch);
      shown << w->objectName();
      // Run from the event queue, not inside the timer's handler: a step that waits
      // lets the timer fire for a window that shows meanwhile.
      QMetaObject::invokeMethod(
          &m_timer,
          [step = m_steps[m_next++], target = QPointer<QWidget>(w)] {
            if (target) step(target);
          },
          Qt::QueuedConnection);
    });
    m_hideWatch.onHide = [this](QObject* o) {
      std::erase_if(m_acted, [o](const QPointer<QWidget>& p) { return !p || p == o; });
    };
    m_timer.start();
  }
  bool done() const { return m_next >= m_steps.size(); }
  QStringList shown;

 private:
  std::vector<Step> m_steps;
  size_t m_next = 0;
  class HideWatch : public QObject {
   public:
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Hide && onHide) onHide(o);
      return false;
    }
    std::function<void(QObject*)> onHide;
  };
  std::vector<QPointer<QWidget>> m_acted;
  HideWatch m_hideWatch;
  QTimer m_timer;
};

}  // namespace ky::test
