#pragma once

#include <QString>

namespace ky {

class CKyAppCfg;

// Every typed setting of the configuration file, in one table (CfgKeys.cpp): where
// it is kept, its type, its default, whether it is read once per run, and what its
// getter gives when the stored text is not of its type. Getters of CKyAppCfg go
// through this table; a new setting is one enumerator here and one row there.
enum class CfgKey : int {
  inTestMode,
  ServerURL,
  SecureServerURL,
  DownloadHost,
  RemoveDescTab,
  NotShowTutorialAtStartup,
  NotShowCreationMessage,
  ShowSyncMessage,
  ConfirmCheckEBayPromo,
  ServerRpcURL,
  FirstTime,
  FirstSync,
  LatestSync,
  ShowImageDelWarn,
  ImageSrcDir,
  ImageFolderSel,
  InvFolderSel,
  BatchDir,
  WindowState,  // key: form name + "_" + attribute (also AlbumSize)
  XferSpeed,
  TimeDiff,
  AutoUpInfoURL,
  AutoUpNeedToUpdate,
  AutoUpBuildNum,
  AutoUpForce,
  AutoUpBaseURL,
  AutoUpBenefitsFile,
  FakeVersion,
  NotShowProfileOverrideBatch,
  ImgMultiSlice,
  GlintMultiSlice,
  ModeGzip,
  DelExplicit,
  UspsApiCertified,
  SendGzip,
  SendGZipInf,
  ImagesPostponed,
  GlintsPostponed,
  AllowFixedPrice,  // section: the site name
  AllowSyncGlints,
  AllowClearFiles,
  KyStoreFrontName,
  LogEventComm,
  NumberOfTemplateBusyRetries,
  LoadInventoryOnce,
  UseProLock,
  IsRunningSoWhat,
  EnableBatchAutoSave,
  MAX_NOPRESERVED_BATCH,
  MAX_NOPRESERVED_INV,
  MAX_REUSABLE_BATCH,
  MAX_REUSABLE_INV,
  MAX_UNLOCKED_BATCH,
  MAX_UNLOCKED_INV,
  AccumulateStats,
  QueryPerf,
  DisableUIEnh,
  DisplayBatchLoadTime,
  MaxGridCount,
  ReSortInventory,
  ResetHttpThreshold,
  ValidateBeforeSync,
  UseOldImagesPassthrough,
  ChangeUserBreakImages,
  DescSetCursorToEnd,
  NoCreateThumbThreshold,
  ChangeUserDelImgPerFolder,
  StorageKey,
  ServiceKeyN,
  ServiceKeyE,
  LoginCodePrefix,
  LoginCodeSuffix,
  Count
};

enum class CfgType { Bool, Number, Text };

struct CfgKeyDef {
  CfgKey id;
  const char* section;  // nullptr: given by the caller
  const char* key;      // nullptr: given by the caller
  CfgType type;
  // The default as stored text; nullptr when `computedDefault` builds it.
  const char* defaultText;
  QString (*computedDefault)(const CKyAppCfg&);
  // The value given when the stored text is not of the key's type, as text;
  // nullptr when the getter reports the failure to its caller instead.
  const char* unreadable;
  bool cached;  // read once per run
  bool secret;  // never written to the log
};

// The row of a setting.
const CfgKeyDef& cfgKeyDef(CfgKey id);

}  // namespace ky
