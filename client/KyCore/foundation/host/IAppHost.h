#pragma once

#include <QString>

namespace ky {

// What the foundation needs from the application above it: the root folder, the
// program's version, the quit routine, questions to the user and letting pending
// events run. The application core implements it and installs it at start-up;
// until then a plain fallback answers (current folder, no questions asked).
class IAppHost {
 public:
  enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
  enum class Icon { None, Information, Question, Warning, Critical };
  enum class Answer { Ok, Cancel, Yes, No };

  virtual ~IAppHost() = default;

  virtual QString RootDir() const = 0;
  virtual QString AppVersion() const = 0;
  // Stops the program after a fatal error, with a message for the user.
  virtual void QuitProgram(const QString& message) = 0;
  // A message box titled "QdPro" (or "QdPro error" for Critical); returns the answer.
  virtual Answer MsgBox(const QString& text, Buttons buttons, Icon icon) = 0;
  // Lets pending window and network events run.
  virtual void DoEvents() = 0;
};

// The installed host, or the fallback. Never null.
IAppHost& appHost();
// Installs a host (not owned; it must outlive its use). nullptr restores the fallback.
void setAppHost(IAppHost* host);

}  // namespace ky
