#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace ky {

class CKyAppCfg;
class ISetupWizard;
class frmMainMDI;
class frmSplash;

// The second half of the program's start-up, from the splash to the first batch
// window: the catalogues are loaded behind the splash, the first run (no service
// login stored) runs the set-up wizard and offers the download of the preferences,
// later starts offer a synchronisation, and the batch file named on the command line
// (or a new batch) opens. Nothing blocks: the splash's minimum time is waited out on
// a timer, and `finished` is raised when start-up reaches the idle message loop.
class StartupSequence : public QObject {
  Q_OBJECT

 public:
  // What start-up calls; the program fills them from the core and its windows.
  struct Services {
    std::shared_ptr<CKyAppCfg> cfg;
    // The site catalogue, the item-specifics domains, the picture list and the
    // validation plug-ins, loaded while the splash is up.
    std::function<void()> loadCatalogues;
    // True while the user id or the password of the preferences is blank.
    std::function<bool()> prefsEmpty;
    // Sets the service login of the preferences (not saved here).
    std::function<void(const QString& user, const QString& password)> setLogin;
    // The set-up wizard; none when this build has none.
    std::function<std::unique_ptr<ISetupWizard>()> makeWizard;
    // The start-up synchronisation prompt: whether the user wants a synchronisation;
    // none when there is no prompt to show.
    std::function<std::optional<bool>()> askStartupSync;
    std::function<void(bool withImages, bool withBatches)> doSync;
    std::function<void(const QString& path)> openBatchFile;
    std::function<void()> newBatch;
  };

  StartupSequence(frmMainMDI& main, frmSplash& splash, Services services, QObject* parent = nullptr);
  ~StartupSequence() override;

  // Starts the sequence; commandLine is the program's command line as one text.
  void start(const QString& commandLine);

  // The batch path of the program's arguments (without the program's name): joined
  // by blanks as one path, and one pair of enclosing double quotes removed, as
  // desktop launchers may pass them. Empty when there is none.
  static QString BatchPathFromArguments(const QStringList& arguments);

  bool syncOffered() const { return m_syncOffered; }
  bool isFinished() const { return m_finished; }

  static inline const QString kPrefsTitle = QStringLiteral("Download preferences");
  static inline const QString kPrefsQuestion =
      QStringLiteral("QdPro must complete a synchronization to download all your preferences.\n"
                     "Do you want to synchronize images too?");
  static inline const QString kNoWizard = QStringLiteral(
      "The set-up wizard is not available in this version of Quendal Pro.\n"
      "Enter your Quendal user name and password in the preferences before you synchronize.");

 signals:
  void finished();

 private:
  void firstRunAfterSplash();
  void runSetupWizard();
  void afterPreferences();

  frmMainMDI& m_main;
  frmSplash& m_splash;
  Services m_services;
  QString m_commandLine;
  bool m_syncOffered = false;
  bool m_finished = false;
};

}  // namespace ky
