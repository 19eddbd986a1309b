// Helper program of the process tests.
//   hold             init on the root in KYPRO_ROOT; "READY" once it holds the root,
//                    then waits for the end of its input; exit 0, or 2 when refused
//   writeloop FILE   writes one configuration value of FILE over and over; "READY"
//                    after the first write; runs until killed
//   quit MESSAGE     init, then QuitProgram(MESSAGE)
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"

using namespace ky;

namespace {

void ready() {
  std::fputs("READY\n", stdout);
  std::fflush(stdout);
}

int hold() {
  QString root;
  if (!KyGlobals::KyApp().init(root, QStringLiteral("JdPro"), QStringLiteral("100"), false)) {
    KyGlobals::KyAppCleanup();
    return 2;
  }
  ready();
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  KyGlobals::KyAppCleanup();
  return 0;
}

// Each value carries its number and a fixed body, so a reader can tell a whole value
// from a part of one.
[[noreturn]] void writeLoop(const QString& file) {
  CKyAppCfg cfg;
  cfg.init(file);
  const QString body(1500, QLatin1Char('x'));
  for (qint64 i = 1;; ++i) {
    cfg.setCfgValue(QStringLiteral("general"), QStringLiteral("payload"),
                    QString::number(i) + QLatin1Char(':') + body + QStringLiteral(":end"));
    if (i == 1) ready();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const QString mode = args.value(1);
  if (mode == QLatin1String("hold")) return hold();
  if (mode == QLatin1String("writeloop") && args.size() > 2) writeLoop(args[2]);
  if (mode == QLatin1String("quit") && args.size() > 2) {
    QString root;
    KyGlobals::KyApp().init(root, QStringLiteral("JdPro"), QStringLiteral("100"), false);
    KyGlobals::KyApp().QuitProgram(args[2]);
  }
  std::fputs("usage: app_test_child hold | writeloop FILE | quit MESSAGE\n", stderr);
  return 64;
}
