/*
 * Passes a message to the installed display, which gets the text alone, or without one shows a
 * modal box over the given widget and waits for it.
 */
#include "controls/MessageWindow.h"

#include <QMessageBox>

namespace ky {
namespace {

MessageWindow::Display& display() {
  static MessageWindow::Display d;
  return d;
}

}  // namespace

void MessageWindow::setDisplay(Display d) { display() = std::move(d); }

void MessageWindow::DisplayMessage(const QString& text, QWidget* over) {
  if (display()) {
    display()(text);
    return;
  }
  QMessageBox box(QMessageBox::Information, QStringLiteral("QdPro"), text, QMessageBox::Ok, over);
  box.exec();
}

}  // namespace ky
