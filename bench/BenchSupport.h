#pragma once

// What the benchmarks of the seller's files share: a root with an empty site
// catalogue and the application on it, the peak memory, and python3-olefile
// reading every stream of a compound file as the outside reference.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <cstdio>
#include <sys/resource.h>

#include "app/CKyApp.h"
#include "app/KyGlobals.h"

namespace ky::bench {

// Starts the application on rootDir (an empty site catalogue is written first).
inline bool startApp(const QString& rootDir) {
  QDir().mkpath(rootDir + QStringLiteral("/sites"));
  QFile sites(rootDir + QStringLiteral("/sites/sites5.xml"));
  if (sites.open(QIODevice::WriteOnly)) sites.write("<sites></sites>");
  sites.close();
  QString root = rootDir;
  if (KyGlobals::KyApp().init(root, QStringLiteral("JdPro"), QStringLiteral("100"), false)) return true;
  std::fprintf(stderr, "the application did not start\n");
  return false;
}

inline long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Prints the time python3-olefile takes to open `file` and read every stream.
inline void printOlefileReference(const QString& file) {
  QProcess py;
  QElapsedTimer t;
  t.start();
  py.start(QStringLiteral("/usr/bin/python3"),
           {QStringLiteral("-c"),
            QStringLiteral("import olefile,sys\nole=olefile.OleFileIO(sys.argv[1])\nn=0\n"
                           "for e in ole.listdir(streams=True, storages=False):\n"
                           "    ole.openstream(e).read(); n+=1\nprint(n)"),
            file});
  if (py.waitForFinished(600000) && py.exitCode() == 0)
    std::printf("python3-olefile: open and read %s streams %8.1f ms\n",
                QString::fromUtf8(py.readAllStandardOutput()).trimmed().toUtf8().constData(),
                double(t.nsecsElapsed()) / 1e6);
  else
    std::printf("python3-olefile: not available (%s)\n", py.readAllStandardError().constData());
}

}  // namespace ky::bench
