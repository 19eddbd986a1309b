#include "shell/ProgramStart.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "shell/AppVersion.h"
#include "shell/GlintAlbum.h"
#include "shell/ISetupWizard.h"
#include "shell/ShellHooks.h"
#include "shell/ShellMessages.h"
#include "shell/StartupSequence.h"
#include "shell/Utilities.h"
#include "shell/ctlAlbum.h"
#include "shell/frmMainMDI.h"
#include "shell/frmSplash.h"
#include "shell/frmUpdateApp.h"
#include "shell/frmWebImage.h"
#include "ui/CoreWindows.h"

namespace ky {
namespace {

// Without a display nobody can answer: the text goes to the standard error stream
// and the question takes its default answer.
ShellMessages::Answer consoleAnswer(const QString& title, const QString& text, ShellMessages::Buttons,
                                    ShellMessages::Icon, ShellMessages::Answer defaultAnswer) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
  return defaultAnswer;
}

StartupSequence::Services programServices(CKyApp& app, frmMainMDI& main) {
  StartupSequence::Services s;
  s.cfg = app.cfg();
  s.loadCatalogues = [&app] {
    app.SiteList();
    app.EbayDomainList();
    app.ImgList();
    app.InitFormForSiteSpecificValidation();
  };
  s.prefsEmpty = [&app] {
    auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs);
    return !prefs || prefs->IsEmpty();
  };
  s.setLogin = [&app](const QString& user, const QString& password) {
    if (auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs)) prefs->UserChanges(user, password);
  };
  // The set-up wizard, the start-up synchronisation prompt and the batch windows
  // are windows of their own that this program gains later; until then start-up
  // says so (wizard) or goes on without them.
  s.makeWizard = [] { return std::unique_ptr<ISetupWizard>(); };
  // The main window's upload, with its guard; it logs that its window is missing.
  s.doSync = [&main](bool withImages, bool withBatches) { main.DoSync(withImages, withBatches); };
  // The batch of the command line, or a new batch, in the batch window the
  // program gave the main window (a build without it logs the ask).
  s.openBatchFile = [&main](const QString& path) {
    if (!main.services().openBatchFile)
      KyGlobals::KyAppLog(
          QStringLiteral("Start-up: batch file '%1' asked; the batch window is not part of this build").arg(path));
    main.OpenBatchFile(path);
  };
  s.newBatch = [&main] { main.NewBatchManager(); };
  return s;
}

}  // namespace

QString ProgramStart::DefaultRootDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/JdPro/root");
}

bool ProgramStart::HasDisplay() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool ProgramStart::SeedRootFolder(const QString& rootDir) {
  bool ok = true;
  const QString seedRoot = QStringLiteral(":/jdpro/seed");
  QDirIterator it(seedRoot, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString from = it.next();
    const QString target = rootDir + from.mid(seedRoot.size());
    if (QFileInfo::exists(target)) continue;
    QFile in(from);
    QSaveFile out(target);
    const bool written = QDir().mkpath(QFileInfo(target).absolutePath()) && in.open(QIODevice::ReadOnly) &&
                         out.open(QIODevice::WriteOnly) && out.write(in.readAll()) >= 0 && out.commit();
    if (!written) KyGlobals::KyAppErr(QStringLiteral("The catalogue file '%1' could not be written").arg(target));
    ok = ok && written;
  }
  return ok;
}

bool ProgramStart::CleanTempFolder(const QString& rootDir, const QString& tempPath) {
  const QFileInfo temp(tempPath);
  const QFileInfo root(rootDir);
  const bool ok = temp.fileName() == QLatin1String("temp") && !temp.isSymLink() && temp.isDir() && root.isDir() &&
                  !root.canonicalFilePath().isEmpty() &&
                  QFileInfo(temp.absolutePath()).canonicalFilePath() == root.canonicalFilePath();
  if (!ok) {
    KyGlobals::KyAppErr(QStringLiteral("The temporary folder '%1' is not the folder temp of the root '%2'; "
                                       "it is not emptied")
                            .arg(tempPath, rootDir));
    return false;
  }
  return QDir(temp.absoluteFilePath()).removeRecursively();
}

void ProgramStart::FatalExit(const QString& message) {
  KyGlobals::KyAppErr(message);
  if (HasDisplay())
    QMessageBox::critical(nullptr, QStringLiteral("QdPro error"), message);
  else
    std::fprintf(stderr, "QdPro error: %s\n", qPrintable(message));
  // Stored files are written whole or not at all (storage commits, renames), so
  // ending here leaves no half file behind.
  std::fflush(nullptr);
  std::_Exit(1);
}

int ProgramStart::run(QApplication& app, const Options& options) {
  app.setQuitOnLastWindowClosed(false);
  Utilities::ClearPrivateText();

  std::unique_ptr<CoreWindows> coreWindows;
  if (HasDisplay())
    coreWindows = std::make_unique<CoreWindows>();
  else
    ShellMessages::setHandler(consoleAnswer);

  QString root = qEnvironmentVariable("KYPRO_ROOT");
  if (root.isEmpty()) root = DefaultRootDir();
  QDir().mkpath(root);
  // Before the core starts: it reads the site catalogue while it builds the
  // synchronisation engine. Files are written whole, and only where none exist.
  SeedRootFolder(root);

  CKyApp& kyApp = KyGlobals::KyApp();
  QObject::connect(&kyApp, &CKyApp::EndProgram, [](const QString& msg) { FatalExit(msg); });
  if (!kyApp.init(root, QStringLiteral("JdPro"), AppVersion::BuildNumber(), true)) {
    // The core has told the user why ("Already running", ...).
    KyGlobals::KyAppCleanup();
    ShellMessages::setHandler({});
    return 1;
  }

  const QString temp = kyApp.cfg()->tempDir(false);
  if (CleanTempFolder(root, temp)) kyApp.cfg()->tempDir(false);  // made again for this run
  AppVersion::SetBuildNumber(kyApp.AppVersion());

  int rc = 0;
  {
    frmMainMDI main(kyApp.cfg());
    main.setPictureAlbums(new ctlAlbum, new GlintAlbum);
    MainWindowServices services = main.services();
    services.addWebImages = [](QWidget* parent) {
      frmWebImage window(parent);
      window.exec();
    };
    main.setServices(std::move(services));
    if (options.installWindows) options.installWindows(main);
    if (KyGlobals::VersionNeedToUpdate()) {
      frmUpdateApp offer(frmUpdateApp::programServices(&main.registry()));
      offer.AskIfUpdate(false, false);
    }
    frmSplash splash;
    QObject::connect(&kyApp, &CKyApp::ProgressMsg, &splash, &frmSplash::startupMsg);
    QObject::connect(&kyApp, &CKyApp::OpenPrefs, &main, [&main](const QString& tree) {
      if (!tree.isEmpty() && tree != QLatin1String("global")) KyGlobals::browsego(tree);
      else main.ShowQuickPrefs();
    });
    QObject::connect(&kyApp, &CKyApp::OpenPrefsPaymentOptions, &main, [&main] { main.ShowQuickPrefs(); });
    QObject::connect(&main, &frmMainMDI::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    StartupSequence sequence(main, splash, programServices(kyApp, main));
    QObject::connect(&sequence, &StartupSequence::finished, &main, [&] {
      if (options.onStarted) options.onStarted(main);
    });
    sequence.start(StartupSequence::BatchPathFromArguments(options.arguments));
    rc = app.exec();

    // The end: the core first, then the windows, the rest and the hooks.
    KyGlobals::KyAppCleanup();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != &main && w != &splash) w->close();
  }
  KyGlobals::KyAppDebugMemoryStatus();
  ShellHooks::instance().SetKeyboardHook(false, nullptr);
  ShellHooks::instance().SetMenuHook(false);
  coreWindows.reset();
  ShellMessages::setHandler({});
  return rc;
}

}  // namespace ky
