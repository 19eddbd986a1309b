#pragma once

#include <QString>

#include "foundation/host/IAppHost.h"

namespace ky {

// The core's messages and questions as message boxes: Enter takes the first
// button (OK or Yes), Escape takes Cancel, or No when there is no Cancel.
class MessageBoxQuestions {
 public:
  static IAppHost::Answer ask(const QString& title, const QString& text, IAppHost::Buttons buttons,
                              IAppHost::Icon icon);
};

}  // namespace ky
