#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace ky {

// Where the controls' dialogs show a collected message (the validation messages of
// the item specifics): the program's message window once the listing windows
// install it, until then a message box over the dialog. The tests install a
// recorder.
class MessageWindow {
 public:
  using Display = std::function<void(const QString& text)>;

  // Installs the window; an empty one restores the message box.
  static void setDisplay(Display display);
  static void DisplayMessage(const QString& text, QWidget* over = nullptr);
};

}  // namespace ky
