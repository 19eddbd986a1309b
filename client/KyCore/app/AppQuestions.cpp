/*
 * Sends each message through one slot for the whole process. ask looks at the slot on every call,
 * so a new handler counts from the next message on.
 */
#include "app/AppQuestions.h"

#include <cstdio>

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

AppQuestions::Handler& handlerSlot() {
  static AppQuestions::Handler handler;
  return handler;
}

IAppHost::Answer consoleAnswer(const QString& title, const QString& text, IAppHost::Buttons buttons, IAppHost::Icon) {
  const QByteArray line = (title + QStringLiteral(": ") + text + QLatin1Char('\n')).toLocal8Bit();
  std::fputs(line.constData(), stderr);
  // Flushed at once, so that the text is out even if the program ends right after it.
  std::fflush(stderr);
  kyLog(QStringLiteral("Message to the user: ") + text);
  return AppQuestions::safeAnswer(buttons);
}

}  // namespace

void AppQuestions::setHandler(Handler handler) { handlerSlot() = std::move(handler); }

IAppHost::Answer AppQuestions::ask(const QString& title, const QString& text, IAppHost::Buttons buttons,
                                   IAppHost::Icon icon) {
  // This refers to the slot itself, so a handler must not call setHandler while it runs.
  const Handler& h = handlerSlot();
  return h ? h(title, text, buttons, icon) : consoleAnswer(title, text, buttons, icon);
}

IAppHost::Answer AppQuestions::safeAnswer(IAppHost::Buttons buttons) {
  switch (buttons) {
    case IAppHost::Buttons::Ok:
      return IAppHost::Answer::Ok;
    case IAppHost::Buttons::YesNo:
      return IAppHost::Answer::No;
    case IAppHost::Buttons::OkCancel:
    case IAppHost::Buttons::YesNoCancel:
      return IAppHost::Answer::Cancel;
  }
  // Reached only by a value that matches no case.
  return IAppHost::Answer::Cancel;
}

}  // namespace ky
