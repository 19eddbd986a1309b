#pragma once

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace ky::test {

// A modal window nobody scripted fails the test (with its title and texts) and is
// closed, instead of waiting for ever. Looks every `interval` milliseconds.
class UnexpectedDialogGuard {
 public:
  explicit UnexpectedDialogGuard(int interval = 8000) {
    m_timer.setInterval(interval);
    QObject::connect(&m_timer, &QTimer::timeout, [] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      QString text;
      for (auto* l : modal->findChildren<QLabel*>()) text += l->text() + QLatin1Char('|');
      for (auto* e : modal->findChildren<QTextEdit*>()) text += e->toPlainText() + QLatin1Char('|');
      ADD_FAILURE() << "unexpected dialog " << modal->windowTitle().toStdString() << ": " << text.toStdString();
      modal->close();
    });
    m_timer.start();
  }

 private:
  QTimer m_timer;
};

}  // namespace ky::test
