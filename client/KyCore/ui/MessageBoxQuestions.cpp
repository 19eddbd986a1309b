/*
 * Puts a message or question to the user in a modal QMessageBox and hands the click back in the
 * core's own terms. The caller's icon and button set are mapped to Qt's, the buttons for Enter and
 * Escape are picked along the way, and the button that closed the box is mapped back to an Answer.
 */
#include "ui/MessageBoxQuestions.h"

#include <QApplication>
#include <QMessageBox>

namespace ky {

IAppHost::Answer MessageBoxQuestions::ask(const QString& title, const QString& text, IAppHost::Buttons buttons,
                                          IAppHost::Icon icon) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(title);
  box.setText(text);
  switch (icon) {
    case IAppHost::Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case IAppHost::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case IAppHost::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case IAppHost::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case IAppHost::Icon::Critical: box.setIcon(QMessageBox::Critical); break;
  }
  // These starting values serve the Ok set as they stand, where both keys give Ok. The YesNo set
  // changes both, so that Enter gives Yes and Escape gives No.
  QMessageBox::StandardButton first = QMessageBox::Ok;
  QMessageBox::StandardButton escape = QMessageBox::Ok;
  switch (buttons) {
    case IAppHost::Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case IAppHost::Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      escape = QMessageBox::Cancel;
      break;
    case IAppHost::Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      first = QMessageBox::Yes;
      escape = QMessageBox::No;
      break;
    case IAppHost::Buttons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      first = QMessageBox::Yes;
      escape = QMessageBox::Cancel;
      break;
  }
  box.setDefaultButton(first);
  box.setEscapeButton(escape);
  // exec blocks until the box closes and returns the chosen button. Cancel has no case of its own
  // and comes out through default.
  switch (box.exec()) {
    case QMessageBox::Ok: return IAppHost::Answer::Ok;
    case QMessageBox::Yes: return IAppHost::Answer::Yes;
    case QMessageBox::No: return IAppHost::Answer::No;
    default: return IAppHost::Answer::Cancel;
  }
}

}  // namespace ky
