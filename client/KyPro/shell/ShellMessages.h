#pragma once

#include <QString>
#include <functional>

#include "foundation/host/IAppHost.h"

namespace ky {

// The message boxes of the main program's shared routines: each with its own
// title, icon, buttons and default button. A handler may take their place (the
// tests answer through one); without a QApplication the safe answer is given.
class ShellMessages {
 public:
  using Answer = IAppHost::Answer;
  using Buttons = IAppHost::Buttons;
  using Icon = IAppHost::Icon;
  using Handler = std::function<Answer(const QString& title, const QString& text, Buttons buttons, Icon icon,
                                       Answer defaultAnswer)>;

  // Installs a handler; an empty one restores the message boxes.
  static void setHandler(Handler handler);
  static Answer ask(const QString& title, const QString& text, Buttons buttons, Icon icon, Answer defaultAnswer);
};

}  // namespace ky
