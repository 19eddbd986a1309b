#pragma once

// Helpers of the start-up tests: a clock moved by hand, a recorder of the message
// boxes, a child window that answers the closing question as told, and a private
// root folder for the application object.

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <vector>

#include "shell/IForm.h"
#include "shell/ShellClock.h"
#include "shell/ShellMessages.h"

namespace ky::test {

class ManualClock : public ShellClock {
 public:
  ManualClock() : m_now(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0), Qt::UTC)) { install(this); }
  ~ManualClock() override { install(nullptr); }
  QDateTime now() const override { return m_now; }
  void advance(qint64 ms) { m_now = m_now.addMSecs(ms); }

 private:
  QDateTime m_now;
};

// Records every shell message box and answers from a queue (then the default). (The
// shell objects' MessageRecorder answers every box alike.)
class QueuedMessageRecorder {
 public:
  struct Shown {
    QString title, text;
    ShellMessages::Icon icon;
    ShellMessages::Buttons buttons;
    ShellMessages::Answer defaultAnswer;
  };
  QueuedMessageRecorder() {
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons buttons,
                                     ShellMessages::Icon icon, ShellMessages::Answer def) {
      shown.push_back({title, text, icon, buttons, def});
      if (answers.empty()) return def;
      const ShellMessages::Answer a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  ~QueuedMessageRecorder() { ShellMessages::setHandler({}); }
  int count(const QString& text) const {
    int n = 0;
    for (const Shown& s : shown) n += s.text == text ? 1 : 0;
    return n;
  }
  std::vector<Shown> shown;
  std::vector<ShellMessages::Answer> answers;
};

// A child window that refuses to close when told, and counts the questions.
class ClosingForm : public QWidget, public IForm {
 public:
  bool CancelExit(bool askUser) override {
    ++asked;
    lastAskUser = askUser;
    return unsaved;
  }
  bool unsaved = false;
  int asked = 0;
  bool lastAskUser = false;
};

// The application object's root and the per-user data folder, private to the test
// program and set before the application object is first used.
QString testRoot();

}  // namespace ky::test
