// The desktop program JdPro.
#include <QApplication>
#include <QIcon>

#include "shell/ProgramStart.h"
#include "windows/frmBatchItemStorefrontEdit.h"
#include "windows/frmBatchListing.h"
#include "windows/frmBatchManager.h"
#include "windows/frmInvItemEdit.h"
#include "windows/frmInvManager.h"
#include "windows/frmPreferences3.h"
#include "windows/frmQuickPrefs.h"
#include "windows/frmSync.h"

// Gives the Qt application its name and icon, collects the start options and leaves the rest to
// ProgramStart::run, whose result becomes the exit code. The windows are passed as a callback, so
// start-up code can install their services on the main window without naming their classes here
// twice.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("JdPro"));
  QApplication::setDesktopFileName(QStringLiteral("jdpro"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/jdpro/jdpro.svg")));
  ky::ProgramStart::Options options;
  // The first argument is the program's own path, so the options begin with the second.
  options.arguments = app.arguments().mid(1);
  options.installWindows = [](ky::frmMainMDI& main) {
    ky::frmBatchManager::InstallServices(main);
    ky::frmBatchListing::InstallServices(main);
    ky::frmBatchItemStorefrontEdit::InstallServices(main);
    ky::frmSync::InstallServices(main);
    ky::frmQuickPrefs::InstallServices(main);
    ky::frmPreferences3::InstallServices(main);
    ky::frmInvManager::InstallServices(main);
    ky::frmInvItemEdit::InstallServices(main);
  };
  return ky::ProgramStart::run(app, options);
}
