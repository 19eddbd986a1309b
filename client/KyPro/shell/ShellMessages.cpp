/*
 * Puts a question to the user and returns the answer by one of three routes, tried in order: the
 * installed handler, a fallback answer when no QApplication exists, or a modal QMessageBox.
 * Answers and buttons are translated to and from Qt's values here, so callers work with the host's
 * types alone.
 */
#include "shell/ShellMessages.h"

#include <QApplication>
#include <QMessageBox>

#include "app/AppQuestions.h"

namespace ky {
namespace {

ShellMessages::Handler& handler() {
  static ShellMessages::Handler h;
  return h;
}

QMessageBox::StandardButton buttonOf(ShellMessages::Answer a) {
  switch (a) {
    case ShellMessages::Answer::Ok:
      return QMessageBox::Ok;
    case ShellMessages::Answer::Cancel:
      return QMessageBox::Cancel;
    case ShellMessages::Answer::Yes:
      return QMessageBox::Yes;
    case ShellMessages::Answer::No:
      return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// A result outside the four known buttons falls back to the safe answer for this set of buttons.
ShellMessages::Answer answerOf(int button, ShellMessages::Buttons buttons) {
  switch (button) {
    case QMessageBox::Ok:
      return ShellMessages::Answer::Ok;
    case QMessageBox::Yes:
      return ShellMessages::Answer::Yes;
    case QMessageBox::No:
      return ShellMessages::Answer::No;
    case QMessageBox::Cancel:
      return ShellMessages::Answer::Cancel;
    default:
      return AppQuestions::safeAnswer(buttons);
  }
}

}  // namespace

void ShellMessages::setHandler(Handler h) { handler() = std::move(h); }

ShellMessages::Answer ShellMessages::ask(const QString& title, const QString& text, Buttons buttons, Icon icon,
                                         Answer defaultAnswer) {
  // Tried before the QApplication check, so a handler also answers where no widget can exist.
  if (handler()) return handler()(title, text, buttons, icon, defaultAnswer);
  // A QMessageBox is a widget and needs a QApplication; a plain QCoreApplication fails this cast
  // too.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return AppQuestions::safeAnswer(buttons);
  QMessageBox box;
  box.setWindowTitle(title);
  box.setText(text);
  switch (icon) {
    case Icon::None:
      break;
    case Icon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case Icon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case Icon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case Icon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  // The escape button is what Esc or closing the box yields: with YesNo that is No, with
  // YesNoCancel it is Cancel.
  switch (buttons) {
    case Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
      break;
    case Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setEscapeButton(QMessageBox::No);
      break;
    case Buttons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
  }
  box.setDefaultButton(buttonOf(defaultAnswer));
  return answerOf(box.exec(), buttons);
}

}  // namespace ky
