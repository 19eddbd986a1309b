#include "foundation/host/IAppHost.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdlib>

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

// Answers for a program that has no application object yet: the working folder is
// the root, questions take their safe answer (No, Cancel or OK) and are logged.
class FallbackHost final : public IAppHost {
 public:
  QString RootDir() const override { return QDir::currentPath(); }
  QString AppVersion() const override { return QString(); }
  void QuitProgram(const QString& message) override {
    kyErr(message);
    std::exit(1);
  }
  Answer MsgBox(const QString& text, Buttons buttons, Icon) override {
    kyLog(QStringLiteral("Unanswered question: ") + text);
    switch (buttons) {
      case Buttons::Ok:
        return Answer::Ok;
      case Buttons::OkCancel:
      case Buttons::YesNoCancel:
        return Answer::Cancel;
      case Buttons::YesNo:
        return Answer::No;
    }
    return Answer::Cancel;
  }
  void DoEvents() override {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }
};

IAppHost*& hostSlot() {
  static IAppHost* host = nullptr;
  return host;
}

}  // namespace

IAppHost& appHost() {
  static FallbackHost fallback;
  IAppHost* h = hostSlot();
  return h ? *h : fallback;
}

void setAppHost(IAppHost* host) { hostSlot() = host; }

}  // namespace ky
