#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QApplication;

namespace ky {

class frmMainMDI;

// The program's entry routine, from the core's start to the end of the process:
// the core is started on the root folder (one program per root), the temporary
// folder emptied, the update offered when the service announced a newer build, the
// start-up sequence run, the message loop entered, and at the end the core released
// and the hooks removed, in that order.
class ProgramStart {
 public:
  struct Options {
    // The program's arguments without its name (QApplication's own taken out).
    QStringList arguments;
    // Called once start-up reached the idle message loop (the tests look at the
    // window there and close it).
    std::function<void(frmMainMDI&)> onStarted;
    // Gives the main window the windows of the libraries above the shell (the
    // batch windows), once it exists and before start-up runs.
    std::function<void(frmMainMDI&)> installWindows;
  };

  ProgramStart() = delete;

  // Runs the program; the process's exit code (non-zero when the core did not start).
  static int run(QApplication& app, const Options& options);

  // The root folder when "KYPRO_ROOT" is not set: "JdPro/root" in the user's data folder.
  static QString DefaultRootDir();
  // Empties the root's temporary folder, once it is sure that `tempPath` is the
  // folder "temp" directly in `rootDir` and not a link; false (nothing removed) when not.
  static bool CleanTempFolder(const QString& rootDir, const QString& tempPath);
  // Gives a root folder the catalogue files the program ships with where they are
  // missing (the sites, and empty partner and counter lists; the service replaces
  // them at the first synchronisation); files present are kept. False when a file
  // could not be written.
  static bool SeedRootFolder(const QString& rootDir);
  // True when the program runs on a real display (not the offscreen or minimal platform).
  static bool HasDisplay();
  // Ends the process after a fatal error of the core: the message goes to the log,
  // to the user when a display exists, else to the standard error stream.
  [[noreturn]] static void FatalExit(const QString& message);
};

}  // namespace ky
