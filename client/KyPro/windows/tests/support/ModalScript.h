#pragma once

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace ky::test {

// Acts on the modal windows as a seller would, one step per window as it shows (a
// window shown again counts again once it was hidden); `shown` lists their names.
class ModalScript {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit ModalScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (m_last && !m_last->isVisible()) m_last = nullptr;
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || w == m_last || m_next >= m_steps.size()) return;
      m_last = w;
      shown << w->objectName();
      const Step step = m_steps[m_next++];
      step(w);
    });
    m_timer.start();
  }
  bool done() const { return m_next >= m_steps.size(); }
  QStringList shown;

 private:
  std::vector<Step> m_steps;
  size_t m_next = 0;
  QPointer<QWidget> m_last;
  QTimer m_timer;
};

}  // namespace ky::test
