#pragma once

#include <QString>
#include <QStringList>

#include "shell/ShellMessages.h"

namespace ky::test {

// The shell's message boxes while the object lives: each is recorded as
// "title: text" and answered with `answer`.
struct ShellAnswers {
  ShellAnswers() {
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon, ShellMessages::Answer) {
      asked << title + QStringLiteral(": ") + text;
      return answer;
    });
  }
  ~ShellAnswers() { ShellMessages::setHandler({}); }
  ShellAnswers(const ShellAnswers&) = delete;
  ShellAnswers& operator=(const ShellAnswers&) = delete;
  bool askedAbout(const QString& text) const {
    for (const QString& a : asked)
      if (a.contains(text)) return true;
    return false;
  }
  QStringList asked;
  ShellMessages::Answer answer = ShellMessages::Answer::Yes;
};

}  // namespace ky::test
