#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace ky::test {

// Runs act on the first visible modal window once it shows (a modal window's
// exec() blocks the test); shown() tells whether one did.
class WhenShown {
 public:
  explicit WhenShown(std::function<void(QWidget*)> act) : m_act(std::move(act)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      m_timer.stop();
      m_shown = true;
      m_act(w);
    });
    m_timer.start();
  }
  bool shown() const { return m_shown; }

 private:
  std::function<void(QWidget*)> m_act;
  QTimer m_timer;
  bool m_shown = false;
};

}  // namespace ky::test
