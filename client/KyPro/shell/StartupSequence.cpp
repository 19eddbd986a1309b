/*
 * Runs start-up as a chain of callbacks: start loads the catalogues and picks a path by whether
 * the preferences are empty, the splash calls back when it is done, and both paths end in
 * afterPreferences, which opens a batch and emits finished. The services are optional functions,
 * each tested before its call, so a missing one does not stop the chain. The main window and the
 * splash are held by reference and must outlive the sequence.
 */
#include "shell/StartupSequence.h"

#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "shell/ISetupWizard.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "shell/frmSplash.h"

namespace ky {

StartupSequence::StartupSequence(frmMainMDI& main, frmSplash& splash, Services services, QObject* parent)
    : QObject(parent), m_main(main), m_splash(splash), m_services(std::move(services)) {}

StartupSequence::~StartupSequence() = default;

QString StartupSequence::BatchPathFromArguments(const QStringList& arguments) {
  QString path = arguments.join(QLatin1Char(' ')).trimmed();
  // Two characters are the minimum, so a lone quote stays. The arguments My and list.txt give the
  // path "My list.txt" without quotes.
  if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
    path = path.mid(1, path.size() - 2);
  return path;
}

void StartupSequence::start(const QString& commandLine) {
  m_commandLine = commandLine;
  m_splash.startupInit();
  if (m_services.loadCatalogues) m_services.loadCatalogues();
  // Without a prefsEmpty service the preferences count as filled, and the wizard path is not
  // taken.
  const bool empty = m_services.prefsEmpty && m_services.prefsEmpty();
  if (empty) {
    m_splash.startupFinish([this] { firstRunAfterSplash(); });
  } else {
    m_main.ShowMainWindow();
    m_splash.startupFinish([this] { afterPreferences(); });
  }
}

void StartupSequence::firstRunAfterSplash() {
  runSetupWizard();
  m_main.ShowMainWindow();
  // The wizard may have left the login blank, so the preferences are checked again before the
  // download.
  if (m_services.prefsEmpty && !m_services.prefsEmpty()) {
    const auto answer = ShellMessages::ask(kPrefsTitle, kPrefsQuestion, ShellMessages::Buttons::YesNo,
                                           ShellMessages::Icon::Information, ShellMessages::Answer::No);
    // The answer only chooses whether images come too: No still synchronises, and batches are left
    // out either way.
    if (m_services.doSync) m_services.doSync(answer == ShellMessages::Answer::Yes, false);
    // Keeps afterPreferences from prompting for a second synchronisation.
    m_syncOffered = true;
  }
  afterPreferences();
}

void StartupSequence::runSetupWizard() {
  std::unique_ptr<ISetupWizard> wizard = m_services.makeWizard ? m_services.makeWizard() : nullptr;
  if (!wizard) {
    KyGlobals::KyAppLog(QStringLiteral("Start-up: no set-up wizard in this build"));
    ShellMessages::ask(QStringLiteral("QdPro"), kNoWizard, ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::Information, ShellMessages::Answer::Ok);
    return;
  }
  try {
    if (m_services.cfg) {
      wizard->setServerURL(m_services.cfg->SecureServerURL());
      wizard->setTestServerURL(m_services.cfg->ServerURL());
    }
    wizard->InitWizard();
    const ISetupWizard::UserStructure user = wizard->UserData();
    if (m_services.setLogin) m_services.setLogin(user.username, user.password);
    wizard->DestroyWizard();
  } catch (...) {
    // A failing wizard leaves the preferences as they are; start-up goes on.
    KyGlobals::KyAppErr(QStringLiteral("Start-up: the set-up wizard failed"));
  }
}

void StartupSequence::afterPreferences() {
  if (m_services.cfg) {
    m_main.setWindowTitle(QStringLiteral("Quendal Pro") + m_services.cfg->LatestSync());
    if (m_services.cfg->FirstTime()) m_services.cfg->setFirstTime(false);
    if (!m_syncOffered && m_services.cfg->ShowSyncMessage() && m_services.askStartupSync) {
      const std::optional<bool> wanted = m_services.askStartupSync();
      if (wanted && *wanted && m_services.doSync) m_services.doSync(true, true);
    }
  }
  if (!m_commandLine.isEmpty()) {
    if (m_services.openBatchFile) m_services.openBatchFile(m_commandLine);
  } else if (m_services.newBatch) {
    m_services.newBatch();
  }
  // Set before the signal, so a directly connected slot already sees isFinished as true.
  m_finished = true;
  emit finished();
}

}  // namespace ky
