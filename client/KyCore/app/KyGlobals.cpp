/*
 * Forwards calls to the core's free routines and holds two pieces of process-wide state behind
 * function-local statics: the application object and the set of picture names that failed to load.
 * KyApp fills the application slot on demand and TerminateApp empties it, so the object can be
 * ended and made anew within one process. The RSA members convert their texts to Windows-1252, let
 * the library write into a zeroed buffer and read the answer back through ResultText. The picture
 * members all work through NoImage, whose flags select the operation.
 */
#include "app/KyGlobals.h"

#include <QFileInfo>
#include <QSet>
#include <memory>

#include "app/CKyApp.h"
#include "app/CKyAppConst.h"
#include "app/CWrapStamps.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppConfig.h"
#include "foundation/host/IAppHost.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/host/NetUtilities.h"
#include "foundation/host/Utilities.h"
#include "foundation/base/Win1252.h"
#include "winkycli.h"

namespace ky {
namespace {

std::shared_ptr<CKyApp>& appSlot() {
  // What the application object's destructor uses must outlive this variable at
  // the end of the process, so it is made first.
  debugSink();
  appHost();
  appConfig();
  // The result is not used; the call is made for its side effect. Function-local statics are
  // destroyed in the reverse order of their construction, so whatever these calls create first is
  // still there when `app` goes.
  getNoOfAliveInstances(QString());
  static std::shared_ptr<CKyApp> app;
  return app;
}

QSet<QString>& noImages() {
  static QSet<QString> names;
  return names;
}

}  // namespace

CKyApp& KyGlobals::KyApp() {
  // Bound by reference, so that the new object lands in the shared slot and later calls return the
  // same one.
  std::shared_ptr<CKyApp>& app = appSlot();
  if (!app) app = std::make_shared<CKyApp>();
  return *app;
}

// Calling it again without a KyApp() in between only writes the log lines, since TerminateApp then
// finds the slot empty.
void KyGlobals::KyAppCleanup() {
  kyLog(QStringLiteral("KyAppCleanup called"));
  TerminateApp();
}

void KyGlobals::TerminateApp() {
  kyLog(QStringLiteral("TERMINATING KY APP"));
  std::shared_ptr<CKyApp>& app = appSlot();
  if (!app) return;
  // The slot is emptied before the clean-up starts, so a nested TerminateApp returns at once. A
  // KyApp() call made during the clean-up would create a fresh object instead of returning the one
  // being ended.
  std::shared_ptr<CKyApp> old = std::move(app);
  ObjectDelete(old);
  // Drops this routine's share; the destructor runs here only if nobody else still holds the
  // object.
  old.reset();
}

const CKyAppConst& KyGlobals::KyAppConst() {
  debugSink();  // outlives the constants object, whose destructor logs
  static const CKyAppConst constants;
  return constants;
}

// The members share the routines' names, so the routines are named with their namespace.
qint32 KyGlobals::unixTime(DateValue d, bool* ok) { return ky::unixTime(d, ok); }

bool KyGlobals::isValidCurrency(Variant& valueIn, bool AllowBlank, const QString& fieldLabel, QString& msg) {
  return ky::isValidCurrency(valueIn, AllowBlank, fieldLabel, msg, QStringLiteral("#,##0.00"));
}

bool KyGlobals::isValidNumber(Variant& valueIn, bool AllowBlank, const QString& fieldLabel, QString& msg) {
  return ky::isValidNumber(valueIn, AllowBlank, fieldLabel, msg);
}

QString KyGlobals::getTimeZoneName() { return ky::getTimeZoneName(); }
void KyGlobals::browsego(const QString& Url) { ky::browsego(Url); }
QString KyGlobals::BuildURL(const QString& dest) { return ky::BuildURL(dest); }
QString KyGlobals::VbToServerDate(DateValue d) { return ky::VbToServerDate(d); }
DateValue KyGlobals::ServerToVbDate(const QString& d, bool* ok) { return ky::ServerToVbDate(d, ok); }
DateValue KyGlobals::NowAtServer(bool* ok) { return ky::NowAtServer(ok); }
DateValue KyGlobals::StartOfDaylightSavings(qint16 intYear) { return ky::StartOfDaylightSavings(intYear); }
DateValue KyGlobals::StartOfStandardTime(qint16 intYear) { return ky::StartOfStandardTime(intYear); }

Variant KyGlobals::VersionIsNewer(const QString& newVersion, bool* ok) {
  return Variant(ky::VersionIsNewer(newVersion, ok));
}

bool KyGlobals::VersionNeedToUpdate() { return ky::VersionNeedToUpdate(); }
bool KyGlobals::CreatePath(const QString& path) { return ky::CreatePath(path); }
QString KyGlobals::ValueClean(const QString& val) { return ky::ValueClean(val); }
QString KyGlobals::ValueDecimal(const QString& val) { return ky::ValueDecimal(val); }

void KyGlobals::KyAppLog(const QString& msg) { kyLog(msg); }
void KyGlobals::KyAppErr(const QString& msg) { kyErr(msg); }

void KyGlobals::KyincNoInstances(const QString& classInstance) { incNoInstances(classInstance); }
void KyGlobals::KydecNoInstances(const QString& classInstance) { decNoInstances(classInstance); }

ObjectRef KyGlobals::KyObjectNew(const ObjectRef& objectInstance, const ObjectRef& newInstance) {
  return ObjectNew(objectInstance, newInstance);
}

ObjectRef KyGlobals::KyObjectDelete(const ObjectRef& obj) { return ObjectDelete(obj); }

void KyGlobals::KyAppDebugMemoryStatus() { debugShowCleanUpMemoryStatus(); }

QString KyGlobals::KyDecrypt(const QString& sMessage, const QString& sPublicKeyN, const QString& sPublicKeyD) {
  return RSADecrypt(sMessage, sPublicKeyN, sPublicKeyD);
}

QString KyGlobals::KyEncrypt(const QString& sMessage, const QString& sPublicKeyN, const QString& sPublicKeyE) {
  return RSAEncrypt(sMessage, sPublicKeyN, sPublicKeyE);
}

namespace {
// Room for any text the RSA library builds.
constexpr qsizetype kRsaBuffer = 16384;
}  // namespace

QString KyGlobals::ResultText(const char* buffer, qsizetype size) {
  // The count stops at the first zero or at `size`, so a completely filled buffer without a zero
  // is not read past its end.
  const qsizetype n = qstrnlen(buffer, static_cast<size_t>(size));
  return fromWin1252(buffer, n);
}

QString KyGlobals::RSAEncrypt(const QString& text, const QString& N, const QString& E) {
  // Counted in characters before the conversion: 499 are accepted, 500 give an empty text without
  // calling the library.
  if (text.size() >= 500) return QString();
  const QByteArray t = toWin1252(text), n = toWin1252(N), e = toWin1252(E);
  // Zero-filled, so a library call that writes nothing leaves a zero first and ResultText returns
  // an empty text.
  QByteArray out(kRsaBuffer, '\0');
  // The library takes the exponent before the modulus, the reverse of this method's N, E order;
  // swapping them would still compile.
  RSAEncryptMessage(out.data(), t.constData(), e.constData(), n.constData());
  return ResultText(out.constData(), out.size());
}

QString KyGlobals::RSADecrypt(const QString& text, const QString& N, const QString& D) {
  if (text.size() >= 2048) return QString();
  const QByteArray t = toWin1252(text), n = toWin1252(N), d = toWin1252(D);
  QByteArray out(kRsaBuffer, '\0');
  // As in RSAEncrypt, the exponent (here D) goes before the modulus N.
  RSADecryptMessage(out.data(), t.constData(), d.constData(), n.constData());
  return ResultText(out.constData(), out.size());
}

QString KyGlobals::GetPaymentBySiteNum(const QString& siteName, const QString& strSeparator, bool bAutopay,
                                      const QString& bListingType) {
  return ky::GetPaymentBySiteNum(siteName, strSeparator, bAutopay, bListingType);
}

qint16 KyGlobals::SFCategDepth() { return ky::SFCategDepth(); }

QString KyGlobals::GetCategoryTooltipText(const CGblSiteCatOrGrp* categ) { return ky::GetCategoryTooltipText(categ); }

IconPlacement KyGlobals::KyAppSizeIcon(int iLeft, int iTop) { return SizeIcon(iLeft, iTop); }

bool KyGlobals::ClearNoImage() { return NoImage(QString(), false, true, false); }

// The flags are tested in the order clear, test, remove, so `clear` wins over the others and
// ignores the name. For a name in the set, test with remove returns true once and false on the
// next call.
bool KyGlobals::NoImage(const QString& name, bool test, bool clear, bool remove) {
  QSet<QString>& set = noImages();
  if (clear) {
    set.clear();
    return false;
  }
  if (!test) {
    if (!remove) {
      // True is returned even when the name was already in the set, so the result does not tell
      // whether it is new.
      set.insert(name);
      return true;
    }
    return set.remove(name);
  }
  if (!set.contains(name)) return false;
  if (remove) set.remove(name);
  return true;
}

// Judges by the extension after the last dot, not by the content: "a.b.JPG" counts as jpg. A
// missing file or a folder gives false.
bool KyGlobals::IsSmallWebImage(const QString& name, const QString& folder) {
  const QFileInfo fi(folder + QLatin1Char('/') + name);
  if (!fi.isFile()) return false;
  const QString ext = fi.suffix().toLower();
  if (ext != QLatin1String("jpeg") && ext != QLatin1String("jpg") && ext != QLatin1String("png")) return false;
  // 350 * 1024 = 358400 bytes still passes; 358401 does not.
  return fi.size() < 358401;
}

}  // namespace ky

namespace ky {
// Inside the body the plain name means this member function, so the class needs the ky:: prefix.
// The return type stands before the class scope begins and finds the class without it.
std::shared_ptr<CWrapStamps> KyGlobals::CWrapStamps() { return std::make_shared<ky::CWrapStamps>(); }
}  // namespace ky
