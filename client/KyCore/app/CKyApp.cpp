/*
 * Runs the life of the application object: start-up, creation on demand, clean-up and a few small
 * services. init fixes the root folder first, since the configuration's path is built from it,
 * then takes test mode, version and storage key from that configuration before it builds the
 * synchronisation engine. Members live in slots that stay empty until member() or, for the two
 * picture lists, pictureList() fills them through a registered factory. release() empties a slot,
 * and the next read makes the object anew; ObjectCleanup does so in a fixed order, and the
 * destructor takes what remains.
 */
#include "app/CKyApp.h"

#include "foundation/storage/StorageScrambleKey.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <dlfcn.h>
#include <time.h>

#include "app/AppLocks.h"
#include "app/AppQuestions.h"
#include "app/ClipboardFormats.h"
#include "app/ISiteHost.h"
#include "app/ISitePlugInList.h"
#include "app/IAppPictureList.h"
#include "foundation/host/CUtlDebugOff.h"
#include "foundation/host/CUtlDebugOn.h"
#include "foundation/base/DebugSink.h"
#include "foundation/items/IItemIterator.h"
#include "foundation/host/NetUtilities.h"
#include "foundation/base/Win1252.h"

namespace ky {
namespace {

const QString kTitle = QStringLiteral("QdPro");

// The order in which the clean-up releases the members; the configuration follows.
constexpr AppMember kCleanupOrder[] = {
    AppMember::sync,           AppMember::CounterList, AppMember::TemplateList,   AppMember::SiteList,
    AppMember::EbayDomainList, AppMember::ImgList,     AppMember::UsrInvList,     AppMember::UsrProfileList,
    AppMember::PartnerList,    AppMember::UsrPartnerList, AppMember::UsrPrefs};

qint64 ticksMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

quint64 perfCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return quint64(ts.tv_sec) * 1000000000ull + quint64(ts.tv_nsec);
}

qint64 highHalf(quint64 v) { return static_cast<qint32>(static_cast<quint32>(v >> 32)); }
qint64 lowHalf(quint64 v) { return static_cast<qint32>(static_cast<quint32>(v & 0xffffffffu)); }

// The folder of the library file that holds this code.
QString libraryFolder() {
  // dladdr looks up the loaded file that contains this function's own address, so the result
  // follows the library even when the program that loaded it lies in another folder.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) && info.dli_fname)
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
  return QCoreApplication::applicationDirPath();
}

}  // namespace

// The position of a name is a contract: registerClipboardFormats stores the id of names[i] in
// m_formats[i], and the idOleFormat getters read fixed positions. The array of 11 ids has to grow
// with this list.
const QStringList& CKyApp::clipboardFormatNames() {
  static const QStringList names{
      QStringLiteral("KyOleFormatText"),          QStringLiteral("KyOleFormatInvItem"),
      QStringLiteral("KyOleFormatInvItemProxy"),  QStringLiteral("KyOleFormatBatch"),
      QStringLiteral("KyOleFormatBatchItem"),     QStringLiteral("KyOleFormatBatchItemProxy"),
      QStringLiteral("KyOleFormatImg"),           QStringLiteral("KyOleFormatImgFromList"),
      QStringLiteral("KyOleFormatGlintFromList"), QStringLiteral("KyOleFormatImgToTrash"),
      QStringLiteral("KyOleFormatProfileItem")};
  return names;
}

CKyApp::CKyApp() = default;

CKyApp::~CKyApp() {
  kyLog(QStringLiteral("CKyApp TERMINATE (") + m_rootDir + QLatin1Char(')'));
  release(AppMember::sync);
  // What the clean-up leaves (or everything, without a clean-up) goes now, each
  // member through its own clean-up so that no references stay behind.
  for (size_t i = 0; i < m_members.size(); ++i) release(static_cast<AppMember>(i));
  // The configuration goes after the members, because a member that calls cfg() during its own
  // clean-up would otherwise create a new one.
  m_cfg = ObjectDelete(m_cfg);
  // Sink, host and configuration are withdrawn only while they are still the ones set here, so a
  // later replacement stays in place. Host and configuration are plain pointers to this object and
  // its bridge, and would dangle.
  if (m_sink && debugSink() == m_sink) setDebugSink(nullptr);
  if (m_hostInstalled && &appHost() == this) setAppHost(m_previousHost);
  if (m_hostInstalled && &appConfig() == &m_configBridge) setAppConfig(m_previousConfig);
}

void CKyApp::release(AppMember m) {
  ObjectRef& s = slot(m);
  if (s) s = ObjectDelete(s);
  // A picture list made later has to start with fresh state; a left-over lightDone would let
  // executeInitPictureList run init with the old folders.
  for (PictureState& p : m_pictures)
    if (p.member == m) p = PictureState(m);
}

// ----- root, configuration, sink

QString CKyApp::resolveRootDir(const QString& arg) {
  // KYPRO_ROOT wins even over a folder passed in: with arg /a and the variable set to /b the
  // result is /b.
  QString root = arg;
  const QString env = qEnvironmentVariable("KYPRO_ROOT");
  if (!env.isEmpty()) root = env;
  if (root.isEmpty()) root = libraryFolder();
  return root;
}

QString CKyApp::RootDir() const {
  if (m_rootDir.isEmpty()) {
    m_rootDir = resolveRootDir(QString());
    kyLog(QStringLiteral("ROOT DIR SET (") + m_rootDir + QLatin1Char(')'));
  }
  return m_rootDir;
}

std::shared_ptr<CKyAppCfg> CKyApp::cfg() {
  // Before init the program path is empty, and the file is JdPro.ini under the root. m_cfg is set
  // only after c->init, so an exception there leaves it empty for another try.
  if (!m_cfg) {
    auto c = std::make_shared<CKyAppCfg>();
    c->init(m_programPath.isEmpty() ? RootDir() + QStringLiteral("/JdPro") : m_programPath);
    m_cfg = std::move(c);
  }
  return m_cfg;
}

void CKyApp::setDebugMode(bool on) {
  setDebugSink(nullptr);
  std::unique_ptr<IDebug> sink;
  if (on)
    sink = std::make_unique<CUtlDebugOn>();
  else
    sink = std::make_unique<CUtlDebugOff>();
  m_sink = sink.get();
  setDebugSink(std::move(sink));
  m_debugMode = on;
  if (on != cfg()->inTestMode()) cfg()->setInTestMode(on);
}

void CKyApp::installHost() {
  // A second init must not store this object as its own predecessor, as the destructor would then
  // put back a pointer to itself.
  if (m_hostInstalled) return;
  m_previousHost = &appHost();
  setAppHost(this);
  m_previousConfig = &appConfig();
  setAppConfig(&m_configBridge);
  m_hostInstalled = true;
}

bool CKyApp::registerClipboardFormats() {
  bool ok = true;
  const QStringList& names = clipboardFormatNames();
  for (int i = 0; i < names.size(); ++i) {
    m_formats[static_cast<size_t>(i)] = ClipboardFormats::Register(names[i]);
    if (m_formats[static_cast<size_t>(i)] == 0) ok = false;
  }
  return ok;
}

// ----- start-up

bool CKyApp::init(QString& RootDir, const QString& appName, const QString& appVersionIn, bool bBuildSync) {
  m_isInitializing = true;
  RootDir = resolveRootDir(RootDir);
  m_rootDir = RootDir;
  installHost();
  m_programPath = m_rootDir + QLatin1Char('/') + appName;
  // A configuration asked for before start-up may lie elsewhere.
  if (m_cfg && m_cfg->IniFileName() != CKyAppCfg::iniFileNameFor(m_programPath)) m_cfg = ObjectDelete(m_cfg);

  // The stored mode is read first and then passed to setDebugMode, which sees no difference and so
  // installs the sink without writing the setting.
  const bool testMode = cfg()->inTestMode();
  setDebugMode(testMode);

  m_appVersion = cfg()->FakeVersion();
  if (m_appVersion.isEmpty()) m_appVersion = appVersionIn;

  // The installation's key for the stream records of every data file (the built-in
  // default when none is set).
  const QString storageKey = cfg()->StorageKey();
  if (!storageKey.isEmpty() && !StorageScrambleKey::setValue(storageKey.toLatin1()))
    kyErr(QStringLiteral("The configuration's storageKey is not 12 ASCII letters; the built-in key is used"));

  bool result = true;
  if (!registerClipboardFormats()) {
    const QString msg = QStringLiteral("Error initializing application: unable to register ole formats");
    kyLog(msg);
    AppQuestions::ask(kTitle, msg, Buttons::Ok, Icon::Critical);
    // Start-up goes on after this failure and is completed; only the return value tells the
    // caller.
    result = false;
  }

  kyLog(QStringLiteral("version='") + m_appVersion + QLatin1Char('\''));
  kyLog(QStringLiteral("Using root directory of '") + RootDir + QLatin1Char('\''));
  kyLog(QStringLiteral("Test mode = ") + (testMode ? QStringLiteral("True") : QStringLiteral("False")));

  m_defaultLaunch = QStringLiteral("now");

  // This exit comes before the template constants, the engine and the key pair are set up, so
  // after it the object is only partly ready.
  if (AlreadyRunning()) {
    AppQuestions::ask(kTitle, QStringLiteral("Already running"), Buttons::Ok, Icon::None);
    return false;
  }

  m_templatesConsts = std::make_shared<Dictionary>();

  if (bBuildSync) {
    // Releasing first makes a repeated init build a new engine, since sync() would return the one
    // already there.
    release(AppMember::sync);
    sync();
  }

  // With postponed pictures the flag stays set after init until someone calls
  // setIsInitializing(false).
  if (!cfg()->ImagesPostponed()) m_isInitializing = false;

  m_fixedPriceForbided = {QStringLiteral("ebay_st_duration"), QStringLiteral("ebay_st_featured"),
                          QStringLiteral("private")};
  m_ebayStoreForbided = {QStringLiteral("superfeatured"),         QStringLiteral("featured"),
                         QStringLiteral("private"),               QStringLiteral("auto_resubmit"),
                         QStringLiteral("auto_resubmit_counter"), QStringLiteral("giftIconorig"),
                         QStringLiteral("GiftWrapper"),           QStringLiteral("GiftExpressShipping"),
                         QStringLiteral("GiftShipToRecipient")};
  m_ebayAuctionForbided = {QStringLiteral("ebay_st_duration"), QStringLiteral("ebay_st_featured")};

  // The client key pair is made now rather than at the first login.
  RSA()->PublicKeyE();

  return result;
}

bool CKyApp::AlreadyRunning() {
  return AppLocks::lockRoot(RootDir()) == AppLocks::RootLock::HeldElsewhere;
}

bool CKyApp::LockFile(const QString& filepath, qintptr& l) {
  if (!cfg()->UseProLock()) {
    l = 0;
    return true;
  }
  return AppLocks::lockFile(filepath, l);
}

// UseProLock has to read the same as at the matching LockFile: if it was switched off in between,
// the handle is not passed to AppLocks and the lock stays.
bool CKyApp::UnlockFile(qintptr handle) {
  if (!cfg()->UseProLock()) return true;  // nothing was locked
  return AppLocks::unlockFile(handle);
}

// ----- members

ObjectRef CKyApp::member(AppMember m) {
  if (m == AppMember::ImgList) return pictureList(0);
  if (m == AppMember::GlintList) return pictureList(1);
  ObjectRef& s = slot(m);
  if (s) return s;
  const AppMembers::Factory& f = AppMembers::factory(m);
  if (!f) {
    kyErr(QStringLiteral("CKyApp: ") + AppMembers::name(m) + QStringLiteral(" is not available in this program"));
    return nullptr;
  }
  // The factory receives this object and may ask it for other members, so the slot is looked at
  // again afterwards. If it was filled meanwhile, that object stays and the new one is dropped.
  ObjectRef made = f(*this);
  ObjectRef& again = slot(m);  // the factory may have filled the slot itself
  if (!again) again = std::move(made);
  return again;
}

// Creates the picture list for index 0 (ImgList) or 1 (GlintList), the order of m_pictures. A
// postponed list gets only lightinit, and its folders are kept for executeInitPictureList. A
// missing factory, an object of another type or a failed init gives null and leaves the slot
// empty, so the next read tries again.
ObjectRef CKyApp::pictureList(int which) {
  PictureState& st = m_pictures[static_cast<size_t>(which)];
  ObjectRef& s = slot(st.member);
  if (s) return s;
  const AppMembers::Factory& f = AppMembers::factory(st.member);
  if (!f) {
    kyErr(QStringLiteral("CKyApp: ") + AppMembers::name(st.member) + QStringLiteral(" is not available in this program"));
    return nullptr;
  }
  ObjectRef obj = f(*this);
  auto* list = dynamic_cast<IAppPictureList*>(obj.get());
  if (!list) return nullptr;
  const std::shared_ptr<CKyAppCfg> c = cfg();
  const bool postponed = which == 0 ? c->ImagesPostponed() : c->GlintsPostponed();
  const QString dir = which == 0 ? c->ImageDstDir() : c->GlintDstDir();
  const QString thumbs = which == 0 ? c->ThumbDstDir() : c->GlintThumbDstDir();
  if (postponed) {
    list->lightinit(dir, thumbs);
    st.lightDone = true;
    st.dir = dir;
    st.thumbDir = thumbs;
  } else if (!list->init(dir, thumbs)) {
    ObjectDelete(obj);
    return nullptr;
  }
  // The slot is filled only here, so neither the factory nor the list's init may ask for the same
  // list: they would find the slot empty and start another one.
  slot(st.member) = obj;
  return obj;
}

// Finishes a postponed list. It reads the slot directly, so it does nothing when the list was not
// created yet or was initialised in full.
void CKyApp::executeInitPictureList(int which) {
  PictureState& st = m_pictures[static_cast<size_t>(which)];
  ObjectRef obj = slot(st.member);
  auto* list = dynamic_cast<IAppPictureList*>(obj.get());
  if (!list || !st.lightDone) return;
  st.executing = true;
  list->init(st.dir, st.thumbDir);
  st.executing = false;
}

void CKyApp::ExecuteInitImgList() { executeInitPictureList(0); }
void CKyApp::ExecuteInitGlintList() { executeInitPictureList(1); }

void CKyApp::GetDeletes(Dictionary& d, const QString&) {
  if (auto* list = dynamic_cast<IAppPictureList*>(ImgList().get())) list->GetDeletes(d);
}

std::shared_ptr<CRSA> CKyApp::RSA() {
  if (!m_rsa) {
    auto rsa = std::make_shared<CRSA>(cfg().get());
    rsa->init();
    m_rsa = std::move(rsa);
  }
  return m_rsa;
}

void CKyApp::ResetUsrInvList() { release(AppMember::UsrInvList); }

std::shared_ptr<CSplitWriter> CKyApp::GetInvSplitObject() {
  try {
    auto* inventory = dynamic_cast<IItemIterator*>(slot(AppMember::UsrInvList).get());
    return inventory ? inventory->GetSplitWriter() : nullptr;
  } catch (...) {
    kyErr(QStringLiteral("GetInvSplitObject: the inventory's split writer is not available"));
    return nullptr;
  }
}

void CKyApp::setRelatedBatchImages(std::shared_ptr<Dictionary> d) {
  // Other holders of the old dictionary see it emptied too. Passing in the dictionary already held
  // empties it as well, since RemoveAll runs first.
  if (m_relatedBatchImages) m_relatedBatchImages->RemoveAll();
  m_relatedBatchImages = std::move(d);
}

bool CKyApp::InIFree() const { return ::ky::inIFree(); }
// Without the qualifier the name would find this method and call itself.
void CKyApp::setInIFree(bool v) { ::ky::setInIFree(v); }

void CKyApp::InitFormForSiteSpecificValidation() {
  ISiteHost* host = siteHost();
  if (!host) {
    kyErr(QStringLiteral("frmSiteSpecificValidation-init: no site plug-in host is installed"));
    return;
  }
  const auto sites = std::dynamic_pointer_cast<ISitePlugInList>(SiteList());
  if (!sites) {
    kyErr(QStringLiteral("frmSiteSpecificValidation-init: the site catalogue is not available"));
    return;
  }
  host->initValidation(sites->SitePlugIns());
}

// Members outside kCleanupOrder, such as the glint list and the item factory, stay until the
// destructor, as does whatever an exception keeps this sequence from reaching.
void CKyApp::ObjectCleanup() {
  try {
    for (AppMember m : kCleanupOrder) release(m);
    m_cfg = ObjectDelete(m_cfg);
    // Statistics and the key pair go without their clean-up.
    slot(AppMember::Statistics).reset();
    m_rsa.reset();
  } catch (...) {
    kyErr(QStringLiteral("CKyApp: the clean-up stopped on an error"));
  }
}

// std::exit does not unwind the stack, so objects local to the callers are not destroyed;
// ObjectCleanup does the orderly release before it.
void CKyApp::QuitProgram(const QString& sMessage) {
  kyErr(sMessage);
  AppQuestions::ask(kTitle, sMessage, Buttons::Ok, Icon::Critical);
  ObjectCleanup();
  std::exit(1);
}

// ----- small services

QString CKyApp::GetSysDir() const { return QLibraryInfo::path(QLibraryInfo::LibrariesPath); }

bool CKyApp::GetDefaultProxyInfo(QString& proxyHost, int& proxyPort) const {
  return GetSystemProxy(proxyHost, proxyPort);
}

// Gives a free name, not a file: until the caller creates it, a second call may return the same
// path.
QString CKyApp::GetTempFilePath(const QString& prefix) {
  const QString dir = cfg()->tempDir(false);
  QString path;
  do {
    path = dir + QLatin1Char('/') + prefix + QString::number(QRandomGenerator::global()->bounded(10000));
  } while (QFileInfo::exists(path));
  return path;
}

IAppHost::Answer CKyApp::MsgBox(const QString& text, Buttons buttons, Icon icon) {
  return AppQuestions::ask(icon == Icon::Critical ? kTitle + QStringLiteral(" error") : kTitle, text, buttons, icon);
}

void CKyApp::DoEvents() {
  // Handlers run inside this call, so the caller's state may have changed when it returns.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// ----- benchmark timings

void CKyApp::StartEnd(bool b, const QString& s) {
  if (!m_statsSwitchesRead) {
    m_accumulateStats = cfg()->AccumulateStats();
    m_queryPerf = cfg()->QueryPerf();
    m_statsSwitchesRead = true;
  }
  if (!m_accumulateStats) return;
  if (b) {
    StepTiming t;
    t.started = true;
    if (m_queryPerf) {
      const quint64 now = perfCounter();
      t.startHigh = highHalf(now);
      t.startLow = lowHalf(now);
    } else {
      t.startTicks = ticksMs();
    }
    m_starts.insert(s, t);
    return;
  }
  // An end without a start yields a default StepTiming with started false: the step gets its row,
  // but nothing is added. A start stays stored after its end, so a second end counts from it
  // again: started at 100 ms and ended at 130 and 150, the total is 30 + 50 = 80 ms.
  const StepTiming start = m_starts.value(s);
  auto it = std::find_if(m_totals.begin(), m_totals.end(), [&](const StepTotal& t) { return t.step == s; });
  if (it == m_totals.end()) {
    m_totals.emplace_back(s);
    it = m_totals.end() - 1;
  }
  if (m_queryPerf) {
    const quint64 now = perfCounter();
    // The halves are differenced and summed separately, without carry.
    if (start.started) {
      it->totalHigh += highHalf(now) - start.startHigh;
      it->totalLow += lowHalf(now) - start.startLow;
    }
  } else if (start.started) {
    it->totalMs += ticksMs() - start.startTicks;
  }
}

void CKyApp::ResetStats() {
  m_starts.clear();
  m_totals.clear();
}

void CKyApp::ShowStats(qint64 lTotal, bool bMsgBox) {
  const QString eol = QStringLiteral("\r\n");
  QString text;
  if (lTotal > 0) text += QStringLiteral("Total = ") + QString::number(lTotal) + eol;
  if (m_queryPerf) {
    text += QStringLiteral("frequency high=0 low=1000000000") + eol;
    for (const StepTotal& t : m_totals)
      text += t.step + QStringLiteral(" = ") + QString::number(t.totalHigh) + QLatin1Char(' ') +
              QString::number(t.totalLow) + eol;
  } else {
    timespec res{};
    clock_getres(CLOCK_MONOTONIC_COARSE, &res);
    const qint64 ns = qint64(res.tv_sec) * 1000000000 + res.tv_nsec;
    text += QStringLiteral("system time resolution=") + QString::number(ns) + QStringLiteral(" nanoseconds") + eol;
    for (const StepTotal& t : m_totals)
      text += t.step + QStringLiteral(" = ") + QString::number(t.totalMs) + QStringLiteral(" ms ") + eol;
  }
  // QSaveFile replaces acc.bnc only on commit, so a failed or short write leaves the former file
  // intact. The figures are reset below in either case.
  QSaveFile f(cfg()->DataDir() + QStringLiteral("/acc.bnc"));
  const QByteArray bytes = toWin1252(text);
  if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) f.commit();
  if (bMsgBox) AppQuestions::ask(QStringLiteral("Benchmark statistics"), text, Buttons::Ok, Icon::Information);
  ResetStats();
}

}  // namespace ky
