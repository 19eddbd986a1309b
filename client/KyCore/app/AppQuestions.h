#pragma once

#include <QString>
#include <functional>

#include "foundation/host/IAppHost.h"

namespace ky {

// The core's way of putting a message or a question to the user. The core has no
// windows: the windows library installs a handler that shows a message box; until
// then (and in programs without windows) the text goes to the standard error
// stream and the log, and the question takes its safe answer (OK, Cancel or No).
class AppQuestions {
 public:
  using Handler = std::function<IAppHost::Answer(const QString& title, const QString& text, IAppHost::Buttons buttons,
                                                 IAppHost::Icon icon)>;

  // Installs a handler; an empty one restores the console handler.
  static void setHandler(Handler handler);
  static IAppHost::Answer ask(const QString& title, const QString& text, IAppHost::Buttons buttons,
                              IAppHost::Icon icon);
  // The answer given when nobody can answer.
  static IAppHost::Answer safeAnswer(IAppHost::Buttons buttons);
};

}  // namespace ky
