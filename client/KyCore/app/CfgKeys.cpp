/*
 * Holds one constant row per setting and hands a row out by its enumerator. A row says where a
 * setting is kept, how its text is typed and what stands in when the text is absent or unreadable;
 * no value is read or stored here. A default is either a text in the row or a function that is run
 * against the configuration object, so it can follow other settings. The lookup is a bare array
 * index, so the rows must stand in the order of the enumerators, which compile-time checks
 * enforce.
 */
#include "app/CfgKeys.h"

#include <QDir>
#include <array>

#include "app/CKyAppCfg.h"

#ifndef JDPRO_SERVICE_KEY_N
// A build may define this beforehand; the literal here is used only when it did not. The value has
// to be a string literal, because the constexpr table keeps it as a const char* in the ServiceKeyN
// row.
#define JDPRO_SERVICE_KEY_N ""
#endif
#ifndef JDPRO_SERVICE_KEY_E
// Guarded apart from the other half of the key, so a build that defines just one of the two gets
// the literal here for the other. A deployment has to set both together.
#define JDPRO_SERVICE_KEY_E ""
#endif
#ifndef JDPRO_SERVICE_HOST
// A bare host name as a string literal. defServer puts the scheme in front and the path
// "/my/client" behind it by joining adjacent literals at compile time, so a scheme or a path given
// here would appear twice in the URL.
#define JDPRO_SERVICE_HOST "service.quendal.example"
#endif

namespace ky {
namespace {

// One-letter names for the columns that repeat, so that each setting fits on one line of the
// table. The anonymous namespace keeps such short names from clashing with those of other source
// files.
constexpr const char* G = "general";
constexpr auto B = CfgType::Bool;
constexpr auto N = CfgType::Number;
constexpr auto T = CfgType::Text;
// A null pointer is not the same as the text "" in this column: "" is itself a value to hand back,
// while null says that there is no value to hand back. The number rows XferSpeed and TimeDiff and
// the Bool row DelExplicit use it.
constexpr const char* kError = nullptr;  // unreadable: the getter reports the failure
// Names for the two values of the `cached` flag, so that the last column of a row reads as words
// instead of a bare true or false.
constexpr bool kCached = true;
constexpr bool kEachRead = false;

// Default of both ServerURL and SecureServerURL, which therefore agree until one of them is set.
// The argument is not needed but must stay, as the function has to fit the pointer type of
// `computedDefault`. It must not ask the configuration for ServerURL: that getter would come back
// here for its default and never end.
QString defServer(const CKyAppCfg&) { return QStringLiteral("https://" JDPRO_SERVICE_HOST "/my/client"); }
// Built from the server URL in force when the default is asked for, not from the built-in one, so
// setting serverURL alone moves the handler's address along with it. The appended part brings its
// own slash; for a server URL S the result is S + "/client_handler.xml".
QString defRpc(const CKyAppCfg& c) { return c.ServerURL() + QStringLiteral("/client_handler.xml"); }
// Follows ServerURL in the same way as defRpc, so the version information is looked for on the
// server that the client is set to use.
QString defUpInfo(const CKyAppCfg& c) { return c.ServerURL() + QStringLiteral("/Version.xml"); }
// Depends on the data folder of the configuration object, which is known only at run time; a
// constant text in the row could not express it.
QString defBenefits(const CKyAppCfg& c) { return c.DataDir() + QStringLiteral("/Benefits.html"); }
// The folder pictures are first taken from: the user's home folder, where the
// user's own files begin on this platform (there is no drive root "C:\").
QString defImageSrc(const CKyAppCfg&) { return QDir::homePath(); }

// Row with a constant default. The values fill CfgKeyDef by position, so their order must match
// the order of its fields; section, key, def and unread are all const char*, and swapping two of
// them would still compile. A null section or key leaves that part to the caller, as in
// AllowFixedPrice and WindowState. The default and the unreadable value are separate on purpose:
// AllowSyncGlints has "True" as its default but gives "False" for text that is not a Bool.
#define ROW(id, sec, key, type, def, unread, cached) \
  CfgKeyDef { CfgKey::id, sec, key, type, def, nullptr, unread, cached, false }
// Row whose default is built by a function. It fills `computedDefault` and leaves `defaultText`
// null, the reverse of ROW, so exactly one of the two is set in each row and a reader can tell by
// the null which one to use.
#define COMPUTED(id, sec, key, type, fn, unread, cached) \
  CfgKeyDef { CfgKey::id, sec, key, type, nullptr, fn, unread, cached, false }
// A setting whose value is never written to the log.
#define SECRET(id, sec, key, type, def, unread, cached) \
  CfgKeyDef { CfgKey::id, sec, key, type, def, nullptr, unread, cached, true }

// clang-format off
constexpr std::array<CfgKeyDef, static_cast<size_t>(CfgKey::Count)> kTable{{
  //  property                     section        key                            type default                 unreadable cached
  ROW(inTestMode,                  G,             "testmode",                    B, "False",                  "False",   kEachRead),
  COMPUTED(ServerURL,              G,             "serverURL",                   T, defServer,                "",        kEachRead),
  COMPUTED(SecureServerURL,        G,             "secureServerURL",             T, defServer,                "",        kEachRead),
  ROW(DownloadHost,                G,             "downloadHost",                T, "",                       "",        kEachRead),
  ROW(RemoveDescTab,               G,             "removeDescTab",               T, "false",                  "",        kEachRead),
  ROW(NotShowTutorialAtStartup,    G,             "NotShowTutorialAtStartup",    B, "False",                  "False",   kEachRead),
  ROW(NotShowCreationMessage,      G,             "NotShowCreationMessage",      B, "False",                  "False",   kEachRead),
  ROW(ShowSyncMessage,             G,             "ShowSyncMessage",             B, "true",                   "True",    kEachRead),
  ROW(ConfirmCheckEBayPromo,       G,             "ConfirmCheckEBayPromo",       B, "true",                   "True",    kEachRead),
  COMPUTED(ServerRpcURL,           G,             "serverRpcURL",                T, defRpc,                   "",        kEachRead),
  ROW(FirstTime,                   G,             "firstTime",                   B, "True",                   "True",    kEachRead),
  ROW(FirstSync,                   G,             "firstSync",                   B, "True",                   "True",    kEachRead),
  ROW(LatestSync,                  G,             "latestSync",                  T, "",                       "",        kEachRead),
  ROW(ShowImageDelWarn,            G,             "imageDelWarn",                B, "True",                   "True",    kEachRead),
  COMPUTED(ImageSrcDir,            G,             "imageSrcDir",                 T, defImageSrc,              "",        kEachRead),
  ROW(ImageFolderSel,              G,             "ImageFolderSel",              T, "folder0",                "",        kEachRead),
  ROW(InvFolderSel,                G,             "InvFolderSel",                T, "f0",                     "",        kEachRead),
  ROW(BatchDir,                    G,             "batchDir",                    T, "",                       "",        kEachRead),
  ROW(WindowState,                 "Window State", nullptr,                      T, "",                       "",        kEachRead),
  ROW(XferSpeed,                   G,             "xferSpeed",                   N, "3072",                   kError,    kEachRead),
  ROW(TimeDiff,                    G,             "timeDiff",                    N, "0",                      kError,    kEachRead),
  COMPUTED(AutoUpInfoURL,          G,             "autoUpInfoURL",               T, defUpInfo,                "",        kEachRead),
  ROW(AutoUpNeedToUpdate,          G,             "autoUpNeedToUpdate",          B, "false",                  "True",    kEachRead),
  ROW(AutoUpBuildNum,              G,             "autoUpBuildNum",              T, "",                       "",        kEachRead),
  ROW(AutoUpForce,                 G,             "autoUpForce",                 B, "false",                  "True",    kEachRead),
  ROW(AutoUpBaseURL,               G,             "autoUpBaseURL",               T, "",                       "",        kEachRead),
  COMPUTED(AutoUpBenefitsFile,     G,             "autoUpBenefitsFile",          T, defBenefits,              "",        kEachRead),
  ROW(FakeVersion,                 G,             "fakeVersion",                 T, "",                       "",        kEachRead),
  ROW(NotShowProfileOverrideBatch, G,             "NotShowProfileOverrideBatch", B, "False",                  "False",   kEachRead),
  ROW(ImgMultiSlice,               G,             "ImgMultiSlice",               B, "True",                   "True",    kEachRead),
  ROW(GlintMultiSlice,             G,             "GlintMultiSlice",             B, "True",                   "True",    kEachRead),
  ROW(ModeGzip,                    G,             "ModeGZip",                    B, "False",                  "False",   kCached),
  ROW(DelExplicit,                 G,             "delexplicit",                 B, "True",                   kError,    kEachRead),
  ROW(UspsApiCertified,            G,             "uspsapicertifiedky",          N, "-1",                     "0",       kCached),
  ROW(SendGzip,                    G,             "SendGZip",                    B, "False",                  "False",   kCached),
  ROW(SendGZipInf,                 G,             "SendGZipInf",                 N, "512",                    "512",     kCached),
  ROW(ImagesPostponed,             G,             "ImagesPostponed",             B, "False",                  "False",   kCached),
  ROW(GlintsPostponed,             G,             "GlintsPostponed",             B, "False",                  "False",   kCached),
  ROW(AllowFixedPrice,             nullptr,       "allowfixedprice",             B, "False",                  "False",   kCached),
  ROW(AllowSyncGlints,             G,             "AllowSyncGlints",             B, "True",                   "False",   kCached),
  ROW(AllowClearFiles,             G,             "AllowClearFiles",             B, "False",                  "False",   kCached),
  ROW(KyStoreFrontName,            G,             "KyStoreFrontName",            T, "ky_sf",                  "",        kCached),
  ROW(LogEventComm,                G,             "logeventcomm",                N, "-1",                     "0",       kCached),
  ROW(NumberOfTemplateBusyRetries, G,             "NumberOfTemplateBusyRetries", N, "100",                    "0",       kCached),
  ROW(LoadInventoryOnce,           G,             "LoadInventoryOnce",           B, "False",                  "False",   kCached),
  ROW(UseProLock,                  G,             "UseProLock",                  B, "True",                   "True",    kCached),
  ROW(IsRunningSoWhat,             G,             "IsRunningSoWhat",             B, "False",                  "False",   kCached),
  ROW(EnableBatchAutoSave,         G,             "EnableBatchAutoSave",         B, "False",                  "False",   kCached),
  ROW(MAX_NOPRESERVED_BATCH,       G,             "MAX_NOPRESERVED_BATCH",       N, "50",                     "-1",      kEachRead),
  ROW(MAX_NOPRESERVED_INV,         G,             "MAX_NOPRESERVED_INV",         N, "50",                     "-1",      kEachRead),
  ROW(MAX_REUSABLE_BATCH,          G,             "MAX_REUSABLE_BATCH",          N, "50",                     "-1",      kEachRead),
  ROW(MAX_REUSABLE_INV,            G,             "MAX_REUSABLE_INV",            N, "50",                     "-1",      kEachRead),
  ROW(MAX_UNLOCKED_BATCH,          G,             "MAX_UNLOCKED_BATCH",          N, "50",                     "-1",      kEachRead),
  ROW(MAX_UNLOCKED_INV,            G,             "MAX_UNLOCKED_INV",            N, "50",                     "-1",      kEachRead),
  ROW(AccumulateStats,             G,             "AccumulateStats",             B, "False",                  "False",   kCached),
  ROW(QueryPerf,                   G,             "QueryPerf",                   B, "False",                  "False",   kCached),
  ROW(DisableUIEnh,                G,             "DisableUIEnh",                B, "False",                  "False",   kCached),
  ROW(DisplayBatchLoadTime,        G,             "DisplayBatchLoadTime",        B, "False",                  "False",   kCached),
  ROW(MaxGridCount,                G,             "MaxGridCount",                N, "10",                     "10",      kCached),
  ROW(ReSortInventory,             G,             "ReSortInventory",             B, "True",                   "False",   kCached),
  ROW(ResetHttpThreshold,          G,             "ResetHttpThreshold",          N, "10",                     "0",       kCached),
  ROW(ValidateBeforeSync,          G,             "ValidateBeforeSync",          B, "False",                  "False",   kCached),
  ROW(UseOldImagesPassthrough,     G,             "UseOldImagesPassthrough",     B, "False",                  "False",   kCached),
  ROW(ChangeUserBreakImages,       G,             "ChangeUserBreakImages",       B, "True",                   "True",    kCached),
  ROW(DescSetCursorToEnd,          G,             "DescSetCursorToEnd",          B, "True",                   "True",    kCached),
  ROW(NoCreateThumbThreshold,      G,             "NoCreateThumbThreshold",      N, "512",                    "0",       kCached),
  ROW(ChangeUserDelImgPerFolder,   G,             "ChangeUserDelImgPerFolder",   B, "True",                   "True",    kCached),
  // The 12-letter key that scrambles stored streams; empty: the built-in key.
  SECRET(StorageKey,               G,             "storageKey",                  T, "",                       "",        kEachRead),
  // The web service's public key (binary digits): the deployment's, unless set here.
  ROW(ServiceKeyN,                 G,             "serviceKeyN",                 T, JDPRO_SERVICE_KEY_N,      "",        kEachRead),
  ROW(ServiceKeyE,                 G,             "serviceKeyE",                 T, JDPRO_SERVICE_KEY_E,      "",        kEachRead),
  // The two phrases of the login code, shared with the web service (no built-in value).
  SECRET(LoginCodePrefix,          G,             "loginCodePrefix",             T, "",                       "",        kEachRead),
  SECRET(LoginCodeSuffix,          G,             "loginCodeSuffix",             T, "",                       "",        kEachRead),
}};
// clang-format on

#undef ROW
#undef COMPUTED
#undef SECRET

// Compares the enumerator stored in each row with the row's index; the first difference gives
// false. It also notices a forgotten row: the array is sized by CfgKey::Count, so a missing row
// leaves a zero-filled element at the end, whose id 0 is inTestMode and cannot equal its index.
// Being constexpr, it can run inside the static_assert below and costs nothing at run time.
constexpr bool tableInOrder() {
  // With two neighbouring rows swapped, say ServerURL (1) and SecureServerURL (2), index 1 holds
  // id 2 and the loop stops there.
  for (size_t i = 0; i < kTable.size(); ++i)
    if (static_cast<size_t>(kTable[i].id) != i) return false;
  return true;
}
// Turns a misplaced or missing row into a build error. Without it cfgKeyDef would quietly return
// the row of another setting, with the wrong key, type and default.
static_assert(tableInOrder(), "rows in the order of CfgKey");

}  // namespace

// Finds the row in constant time by using the enumerator as index. The reference points into the
// constant table, so it stays valid for the whole run and the caller owns nothing. The id must be
// a real setting: CfgKey::Count lies one past the last row, and the index is not checked at run
// time.
const CfgKeyDef& cfgKeyDef(CfgKey id) {
  // Ties the size of the array to the enumeration at the place that relies on it, should the
  // declared size of the table ever be written in another way.
  static_assert(kTable.size() == static_cast<size_t>(CfgKey::Count), "one row per setting");
  // The cast is required because an enum class does not convert to an index by itself.
  return kTable[static_cast<size_t>(id)];
}

}  // namespace ky
