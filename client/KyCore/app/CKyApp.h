#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "app/AppConfigBridge.h"
#include "app/AppMembers.h"
#include "app/CKyAppCfg.h"
#include "app/CRSA.h"
#include "foundation/base/Dictionary.h"
#include "foundation/host/IAppHost.h"
#include "foundation/base/IDebug.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CSplitWriter;

// The single application object of the core. Other components reach it through
// KyGlobals::KyApp(); nobody else creates one. It owns the root folder and version,
// the configuration, the diagnostic sink, the clipboard formats, the single-instance
// lock and the per-file locks, and creates on first use (AppMembers) and releases at
// the end every shared catalogue and user list of the core. It is the foundation's
// IAppHost, and its configuration the foundation's IAppConfig, from init on.
class CKyApp : public QObject, public KyObject, public IAppHost {
  Q_OBJECT
 public:
  CKyApp();
  ~CKyApp() override;

  QString typeName() const override { return QStringLiteral("CKyApp"); }

  // ----- clipboard formats, registered by init
  qint16 idOleFormatText() const { return m_formats[0]; }
  qint16 idOleFormatInvItem() const { return m_formats[1]; }
  qint16 idOleFormatInvItemProxy() const { return m_formats[2]; }
  qint16 idOleFormatBatch() const { return m_formats[3]; }
  qint16 idOleFormatBatchItem() const { return m_formats[4]; }
  qint16 idOleFormatBatchItemProxy() const { return m_formats[5]; }
  qint16 idOleFormatImg() const { return m_formats[6]; }
  qint16 idOleFormatImgFromList() const { return m_formats[7]; }
  qint16 idOleFormatGlintFromList() const { return m_formats[8]; }
  qint16 idOleFormatImgToTrash() const { return m_formats[9]; }
  qint16 idOleFormatProfileItem() const { return m_formats[10]; }
  // The format names, in the order of the ids above.
  static const QStringList& clipboardFormatNames();

  void TellProgress(const QString& msg) { emit ProgressMsg(msg); }

  // ----- members created on first use
  ObjectRef member(AppMember m);
  template <class T>
  std::shared_ptr<T> memberAs(AppMember m) {
    return std::dynamic_pointer_cast<T>(member(m));
  }
  ObjectRef CounterList() { return member(AppMember::CounterList); }
  ObjectRef GblTemplateList() { return member(AppMember::GblTemplateList); }
  ObjectRef TemplateList() { return member(AppMember::TemplateList); }
  ObjectRef StorefrontHeightTemplate() { return member(AppMember::StorefrontHeightTemplate); }
  ObjectRef StorefrontWidthTemplate() { return member(AppMember::StorefrontWidthTemplate); }
  ObjectRef SiteList() { return member(AppMember::SiteList); }
  ObjectRef EbayDomainList() { return member(AppMember::EbayDomainList); }
  ObjectRef ImgList() { return member(AppMember::ImgList); }
  ObjectRef GlintList() { return member(AppMember::GlintList); }
  ObjectRef UsrInvList() { return member(AppMember::UsrInvList); }
  // Replaces the inventory without releasing the old one.
  void setUsrInvList(ObjectRef list) { slot(AppMember::UsrInvList) = std::move(list); }
  // Releases the inventory; the next read loads it again.
  void ResetUsrInvList();
  // The split writer of the inventory's file, when the inventory is loaded (it is not
  // loaded for this); no object otherwise and on any error.
  std::shared_ptr<CSplitWriter> GetInvSplitObject();
  ObjectRef UsrProfileList() { return member(AppMember::UsrProfileList); }
  ObjectRef UsrPrefs() { return member(AppMember::UsrPrefs); }
  ObjectRef UsrSets() { return member(AppMember::UsrSets); }
  ObjectRef PartnerList() { return member(AppMember::PartnerList); }
  ObjectRef UsrPartnerList() { return member(AppMember::UsrPartnerList); }
  ObjectRef Statistics() { return member(AppMember::Statistics); }
  // The key pair: made on first use with the service's key from the configuration,
  // and its client keys generated at once.
  std::shared_ptr<CRSA> RSA();
  void setRSA(std::shared_ptr<CRSA> rsa) { m_rsa = std::move(rsa); }
  ObjectRef sync() { return member(AppMember::sync); }
  ObjectRef ItemFactory() { return member(AppMember::ItemFactory); }

  // The configuration, created on first use on the program path.
  std::shared_ptr<CKyAppCfg> cfg();

  // ----- identity
  // The root folder; resolved on first read when init has not set it.
  QString RootDir() const override;
  QString AppVersion() const override { return m_appVersion; }
  bool DebugMode() const { return m_debugMode; }
  // Installs the test-mode or normal diagnostic sink and keeps the setting for the
  // next start.
  void setDebugMode(bool on);

  // Start-up: root folder ("KYPRO_ROOT" overrides `RootDir`, which receives the
  // folder in use), program name, build number, whether to build the synchronisation
  // engine. False when another instance runs on the root ("Already running") or the
  // clipboard formats could not be registered.
  bool init(QString& RootDir, const QString& appName, const QString& appVersionIn, bool bBuildSync);

  std::shared_ptr<Dictionary> UsrInvFolders() const { return m_usrInvFolders; }
  void setUsrInvFolders(std::shared_ptr<Dictionary> d) { m_usrInvFolders = std::move(d); }

  // Releases the members in a fixed order (see the source).
  void ObjectCleanup() override;

  int NextBatchListId() { return m_nextBatchListId++; }
  int NextListUid() { return ++m_nextListUid; }

  // Ends the program at once after a fatal error: the message goes to the log and
  // to the user, the members are released, and the process ends with exit code 1.
  [[noreturn]] void QuitProgram(const QString& sMessage) override;

  void DoOpenPrefsPaymentOptions() { emit OpenPrefsPaymentOptions(); }
  void DoOpenPrefsItemLocation() { emit OpenPrefs(QStringLiteral("itemlocation")); }
  void DoOpenInventoryManager() { emit OpenInventoryManager(); }

  QString DefaultLaunch() const { return m_defaultLaunch; }
  void setDefaultLaunch(const QString& v) { m_defaultLaunch = v; }
  // The system's library folder.
  QString GetSysDir() const;
  // Asks the picture library for the pictures deleted since the last
  // synchronisation; `sGrp` is not used.
  void GetDeletes(Dictionary& d, const QString& sGrp);
  void IncreaseProgress(int nindex) { emit IncreseProgressBar(nindex); }
  // Loads the plug-ins of the site catalogue (SiteList, through ISitePlugInList)
  // onto the validation host of the process (ISiteHost). Without a catalogue or a
  // host nothing is loaded and the log says why; validations then fail.
  void InitFormForSiteSpecificValidation();
  bool isInitializing() const { return m_isInitializing; }
  void setIsInitializing(bool v) { m_isInitializing = v; }

  // The HTTP proxy of the system (GetSystemProxy): fills host and port; false when
  // no proxy with a usable port is set.
  bool GetDefaultProxyInfo(QString& proxyHost, int& proxyPort) const;

  void ExecuteInitImgList();
  void ExecuteInitGlintList();
  bool ExecutingInitImgList() const { return m_pictures[0].executing; }
  bool ExecutingInitGlintList() const { return m_pictures[1].executing; }

  std::shared_ptr<CUtlArray> SelectedImages() const { return m_selectedImages; }
  void setSelectedImages(std::shared_ptr<CUtlArray> v) { m_selectedImages = std::move(v); }
  std::shared_ptr<Dictionary> TemplatesConsts() const { return m_templatesConsts; }
  QStringList fixedPriceForbided() const { return m_fixedPriceForbided; }
  QStringList ebayStoreForbided() const { return m_ebayStoreForbided; }
  QStringList ebayAuctionForbided() const { return m_ebayAuctionForbided; }
  bool GlintTabSelected() const { return m_glintTabSelected; }
  void setGlintTabSelected(bool v) { m_glintTabSelected = v; }
  bool InIFree() const;
  void setInIFree(bool v);
  bool InIAlloc() const { return m_inIAlloc; }
  void setInIAlloc(bool v) { m_inIAlloc = v; }

  // True when another process holds the root folder. The test is always made.
  bool AlreadyRunning();
  // Locks a file against other holders (this process included) while the
  // configuration's UseProLock is on; with it off, `l` becomes 0 and nothing is locked.
  bool LockFile(const QString& filepath, qintptr& l);
  bool UnlockFile(qintptr handle);

  // ----- benchmark timings of steps that clients measure themselves
  void ShowStats(qint64 lTotal, bool bMsgBox);
  void ResetStats();
  void StartEnd(bool b, const QString& s);

  std::shared_ptr<Dictionary> RelatedBatchImages() const { return m_relatedBatchImages; }
  // Empties and drops the dictionary held before, then keeps the new one.
  void setRelatedBatchImages(std::shared_ptr<Dictionary> d);
  bool ForceFullImagesSync() const { return m_forceFullImagesSync; }
  void setForceFullImagesSync(bool v) { m_forceFullImagesSync = v; }
  bool ValidatorProgressBar() const { return m_validatorProgressBar; }
  void setValidatorProgressBar(bool v) { m_validatorProgressBar = v; }
  bool InSync() const { return m_inSync; }
  void setInSync(bool v) { m_inSync = v; }

  // A path in the temp folder: prefix and a random number below 10000, for which no
  // file exists yet.
  QString GetTempFilePath(const QString& prefix);

  // ----- IAppHost
  Answer MsgBox(const QString& text, Buttons buttons, Icon icon) override;
  void DoEvents() override;

 signals:
  void ProgressMsg(const QString& msg);
  // Declared for the windows' sake; the process ends before it could arrive.
  void EndProgram(const QString& sMessage);
  void OpenPrefsPaymentOptions();
  void OpenPrefs(const QString& sTree);
  void OpenInventoryManager();
  void IncreseProgressBar(int nindex);

 private:
  ObjectRef& slot(AppMember m) { return m_members[static_cast<size_t>(m)]; }
  ObjectRef pictureList(int which);
  void executeInitPictureList(int which);
  void release(AppMember m);
  static QString resolveRootDir(const QString& arg);
  bool registerClipboardFormats();
  void installHost();

  struct PictureState {
    explicit PictureState(AppMember m) : member(m) {}
    AppMember member;
    bool lightDone = false;
    bool executing = false;
    QString dir, thumbDir;
  };
  struct StepTiming {
    qint64 startTicks = 0;
    qint64 startHigh = 0, startLow = 0;
    bool started = false;
  };
  struct StepTotal {
    explicit StepTotal(QString s) : step(std::move(s)) {}
    QString step;
    qint64 totalMs = 0, totalHigh = 0, totalLow = 0;
  };

  InstanceCount mvarCount{"CKyApp"};
  mutable QString m_rootDir;
  QString m_programPath;
  QString m_appVersion;
  bool m_debugMode = false;
  IDebug* m_sink = nullptr;  // the sink this object installed
  IAppHost* m_previousHost = nullptr;
  bool m_hostInstalled = false;
  AppConfigBridge m_configBridge{*this};
  IAppConfig* m_previousConfig = nullptr;
  std::array<qint16, 11> m_formats{};
  bool m_isInitializing = false;
  QString m_defaultLaunch;
  std::shared_ptr<Dictionary> m_templatesConsts;
  QStringList m_fixedPriceForbided, m_ebayStoreForbided, m_ebayAuctionForbided;
  std::shared_ptr<CKyAppCfg> m_cfg;
  std::shared_ptr<CRSA> m_rsa;
  std::array<ObjectRef, static_cast<size_t>(AppMember::Count)> m_members;
  std::array<PictureState, 2> m_pictures{PictureState(AppMember::ImgList), PictureState(AppMember::GlintList)};
  std::shared_ptr<CUtlArray> m_selectedImages;
  std::shared_ptr<Dictionary> m_relatedBatchImages;
  std::shared_ptr<Dictionary> m_usrInvFolders;
  bool m_glintTabSelected = false;
  bool m_inIAlloc = false;
  bool m_forceFullImagesSync = false;
  bool m_validatorProgressBar = false;
  bool m_inSync = false;
  int m_nextBatchListId = 0;
  int m_nextListUid = 0;
  bool m_statsSwitchesRead = false;
  bool m_accumulateStats = false;
  bool m_queryPerf = false;
  QHash<QString, StepTiming> m_starts;
  std::vector<StepTotal> m_totals;  // in the order each step first completed
};

}  // namespace ky
