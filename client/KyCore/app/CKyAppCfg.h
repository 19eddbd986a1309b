#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "app/CUtlIniFile.h"
#include "app/CfgKeys.h"
#include "app/IServiceKeySource.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"

namespace ky {

// Typed access to the program's configuration file, an INI file in the root folder
// named after the program, and to the program's folders under the root (the folder
// of the configuration file). Every setting has its default in code (CfgKeys.cpp),
// so a missing file or key is normal: the file only holds what a user or the program
// changed. Cached settings are read once per run; the others go to the file on every
// access, so a value written by one component is seen by the next reader. Other
// components keep keys of their own in the same file through CfgValue.
//
// Folder getters create the last level of their folder when it is missing; a failure
// to create or clean one is written to the log and reported through `ok`.
class CKyAppCfg : public KyObject, public IServiceKeySource {
 public:
  CKyAppCfg();
  ~CKyAppCfg() override;

  QString typeName() const override { return QStringLiteral("CKyAppCfg"); }
  void ObjectCleanup() override {}

  // Names the file: a name ending in ".exe" (any case) ends in "ini" instead, a name
  // not ending in ".ini" (any case) gets ".ini" appended.
  void init(const QString& cfgFile);
  static QString iniFileNameFor(const QString& cfgFile);
  const QString& IniFileName() const { return m_iniFileName; }

  // The stored value, cut to 2047 characters; empty when absent (or stored as "#####").
  QString CfgValue(const QString& section, const QString& key) const;
  // CfgValue, or `def` when that is empty.
  QString CfgValueWithDef(const QString& section, const QString& key, const QString& def) const;
  // Writes at once; an empty value stays as an empty key. False when the file could
  // not be written (the log says why).
  bool setCfgValue(const QString& section, const QString& key, const QString& value);

  // ----- typed settings (defaults and caching: CfgKeys.cpp)
  bool inTestMode() const { return boolean(CfgKey::inTestMode); }
  void setInTestMode(bool v) { setBoolean(CfgKey::inTestMode, v); }
  // The base of the service's addresses. Its default is an https address; plain http
  // is used only when the configuration names an http address.
  QString ServerURL() const { return text(CfgKey::ServerURL); }
  void setServerURL(const QString& v) { setText(CfgKey::ServerURL, v); }
  QString SecureServerURL() const { return text(CfgKey::SecureServerURL); }
  QString DownloadHost() const { return text(CfgKey::DownloadHost); }
  QString RemoveDescTab() const { return text(CfgKey::RemoveDescTab); }
  bool NotShowTutorialAtStartup() const { return boolean(CfgKey::NotShowTutorialAtStartup); }
  void setNotShowTutorialAtStartup(bool v) { setBoolean(CfgKey::NotShowTutorialAtStartup, v); }
  bool NotShowCreationMessage() const { return boolean(CfgKey::NotShowCreationMessage); }
  void setNotShowCreationMessage(bool v) { setBoolean(CfgKey::NotShowCreationMessage, v); }
  bool ShowSyncMessage() const { return boolean(CfgKey::ShowSyncMessage); }
  void setShowSyncMessage(bool v) { setBoolean(CfgKey::ShowSyncMessage, v); }
  bool ConfirmCheckEBayPromo() const { return boolean(CfgKey::ConfirmCheckEBayPromo); }
  void setConfirmCheckEBayPromo(bool v) { setBoolean(CfgKey::ConfirmCheckEBayPromo, v); }
  QString ServerRpcURL() const { return text(CfgKey::ServerRpcURL); }
  bool FirstTime() const { return boolean(CfgKey::FirstTime); }
  void setFirstTime(bool v) { setBoolean(CfgKey::FirstTime, v); }
  bool FirstSync() const { return boolean(CfgKey::FirstSync); }
  void setFirstSync(bool v) { setBoolean(CfgKey::FirstSync, v); }
  // "     (last synchronization <stored text>)", or empty when nothing is stored.
  QString LatestSync() const;
  // Stores the time as "mmm d yyyy @ h:mm AM" + " Pacific Time".
  void setLatestSync(const QDateTime& when);
  bool ShowImageDelWarn() const { return boolean(CfgKey::ShowImageDelWarn); }
  void setShowImageDelWarn(bool v) { setBoolean(CfgKey::ShowImageDelWarn, v); }
  // The folder pictures were last taken from. Until one is set: the user's home
  // folder, where on this platform the user's own files begin (a drive root such
  // as "C:\" does not exist here, and the file system's root holds no user files).
  QString ImageSrcDir() const { return text(CfgKey::ImageSrcDir); }
  void setImageSrcDir(const QString& v) { setText(CfgKey::ImageSrcDir, v); }
  QString ImageFolderSel() const { return text(CfgKey::ImageFolderSel); }
  void setImageFolderSel(const QString& v) { setText(CfgKey::ImageFolderSel, v); }
  QString InvFolderSel() const { return text(CfgKey::InvFolderSel); }
  void setInvFolderSel(const QString& v) { setText(CfgKey::InvFolderSel, v); }
  // [general] batchDir without one trailing separator when it names an existing
  // folder, else the root's "batches" folder (created when missing).
  QString BatchDir(bool* ok = nullptr) const;
  void setBatchDir(const QString& v) { setText(CfgKey::BatchDir, v); }

  // ----- folders under the root, without a trailing separator
  QString DetailsDir(bool bCleanDir, bool* ok = nullptr) const;
  QString tempDir(bool bCleanDir, bool* ok = nullptr) const;
  QString DataDir(bool* ok = nullptr) const;
  QString ImageDstDir(bool* ok = nullptr) const;
  QString GlintDstDir(bool* ok = nullptr) const;
  QString ThumbDstDir(bool* ok = nullptr) const;
  QString GlintThumbDstDir(bool* ok = nullptr) const;
  QString IconsDir() const;
  // The root folder: the folder of the configuration file.
  QString RootDir() const;

  QString WindowState(const QString& strFormName, const QString& strFormAttr) const;
  void setWindowState(const QString& strFormName, const QString& strFormAttr, const QString& v);
  QString AlbumSize(const QString& strFormName, const QString& strFormAttr) const {
    return WindowState(strFormName, strFormAttr);
  }
  void setAlbumSize(const QString& strFormName, const QString& strFormAttr, const QString& v) {
    setWindowState(strFormName, strFormAttr, v);
  }

  // These two report a stored text that is not a number (nothing, and an error
  // line in the log) instead of guessing a value.
  std::optional<int> XferSpeed() const { return tryNumber(CfgKey::XferSpeed); }
  void setXferSpeed(int v) { setNumber(CfgKey::XferSpeed, v); }
  std::optional<int> TimeDiff() const { return tryNumber(CfgKey::TimeDiff); }
  void setTimeDiff(int v) { setNumber(CfgKey::TimeDiff, v); }

  QString AutoUpInfoURL() const { return text(CfgKey::AutoUpInfoURL); }
  bool AutoUpNeedToUpdate() const { return boolean(CfgKey::AutoUpNeedToUpdate); }
  void setAutoUpNeedToUpdate(bool v) { setBoolean(CfgKey::AutoUpNeedToUpdate, v); }
  QString AutoUpBuildNum() const { return text(CfgKey::AutoUpBuildNum); }
  void setAutoUpBuildNum(const QString& v) { setText(CfgKey::AutoUpBuildNum, v); }
  bool AutoUpForce() const { return boolean(CfgKey::AutoUpForce); }
  void setAutoUpForce(bool v) { setBoolean(CfgKey::AutoUpForce, v); }
  // [general] autoUpBaseURL, or the announced build number when that is empty,
  // made absolute by getFullURL.
  QString AutoUpBaseURL() const;
  void setAutoUpBaseURL(const QString& v) { setText(CfgKey::AutoUpBaseURL, v); }
  QString AutoUpBenefitsFile() const { return text(CfgKey::AutoUpBenefitsFile); }
  // An address beginning "http:" or "https:" unchanged; anything else joined to
  // ServerURL with "/".
  QString getFullURL(const QString& Url) const;
  QString FakeVersion() const { return text(CfgKey::FakeVersion); }

  // The four recent batch files ([files] file1 ... file4), empty where absent.
  std::shared_ptr<CUtlArray> GetPreviousFiles() const;
  void SetPreviousFiles(const CUtlArray& files);
  // The recent categories of a site: [<site>category] MRU, a, b, c, d, e.
  std::shared_ptr<CUtlArray> GetPreviousCats(const QString& sSiteID) const;
  void SetPreviousCats(const QString& sSiteID, const CUtlArray& cats);
  int GetSvdFilesMax() const { return 4; }

  bool NotShowProfileOverrideBatch() const { return boolean(CfgKey::NotShowProfileOverrideBatch); }
  void setNotShowProfileOverrideBatch(bool v) { setBoolean(CfgKey::NotShowProfileOverrideBatch, v); }
  bool ImgMultiSlice() const { return boolean(CfgKey::ImgMultiSlice); }
  bool GlintMultiSlice() const { return boolean(CfgKey::GlintMultiSlice); }
  // True only when the key says so and compression is available.
  bool ModeGzip() const;
  std::optional<bool> DelExplicit() const { return tryBool(CfgKey::DelExplicit); }
  int UspsApiCertified() const { return number(CfgKey::UspsApiCertified); }
  bool SendGzip() const;
  // The request size above which requests are compressed; negative counts as 512.
  int SendGZipInf() const;
  // Whether the compression library is available. It is linked into the core.
  bool GzipSupport() const { return true; }
  bool ImagesPostponed() const { return boolean(CfgKey::ImagesPostponed); }
  bool GlintsPostponed() const { return boolean(CfgKey::GlintsPostponed); }
  // [<siteName>] allowfixedprice; kept for the run once read successfully.
  bool AllowFixedPrice(const QString& siteName) const;
  bool AllowSyncGlints() const { return boolean(CfgKey::AllowSyncGlints); }
  bool AllowClearFiles() const { return boolean(CfgKey::AllowClearFiles); }
  QString KyStoreFrontName() const { return text(CfgKey::KyStoreFrontName); }
  int LogEventComm() const { return number(CfgKey::LogEventComm); }
  int NumberOfTemplateBusyRetries() const { return number(CfgKey::NumberOfTemplateBusyRetries); }
  bool LoadInventoryOnce() const { return boolean(CfgKey::LoadInventoryOnce); }
  // Per-file locks. The single-instance lock is always taken, whatever this says.
  bool UseProLock() const { return boolean(CfgKey::UseProLock); }
  bool IsRunningSoWhat() const { return boolean(CfgKey::IsRunningSoWhat); }
  bool EnableBatchAutoSave() const { return boolean(CfgKey::EnableBatchAutoSave); }
  int MAX_NOPRESERVED_BATCH() const { return number(CfgKey::MAX_NOPRESERVED_BATCH); }
  int MAX_NOPRESERVED_INV() const { return number(CfgKey::MAX_NOPRESERVED_INV); }
  int MAX_REUSABLE_BATCH() const { return number(CfgKey::MAX_REUSABLE_BATCH); }
  int MAX_REUSABLE_INV() const { return number(CfgKey::MAX_REUSABLE_INV); }
  int MAX_UNLOCKED_BATCH() const { return number(CfgKey::MAX_UNLOCKED_BATCH); }
  int MAX_UNLOCKED_INV() const { return number(CfgKey::MAX_UNLOCKED_INV); }
  bool AccumulateStats() const { return boolean(CfgKey::AccumulateStats); }
  bool QueryPerf() const { return boolean(CfgKey::QueryPerf); }
  bool DisableUIEnh() const { return boolean(CfgKey::DisableUIEnh); }
  bool DisplayBatchLoadTime() const { return boolean(CfgKey::DisplayBatchLoadTime); }
  // Values below 5 count as 5.
  int MaxGridCount() const;
  bool ReSortInventory() const { return boolean(CfgKey::ReSortInventory); }
  int ResetHttpThreshold() const { return number(CfgKey::ResetHttpThreshold); }
  bool ValidateBeforeSync() const { return boolean(CfgKey::ValidateBeforeSync); }
  bool UseOldImagesPassthrough() const { return boolean(CfgKey::UseOldImagesPassthrough); }
  bool ChangeUserBreakImages() const { return boolean(CfgKey::ChangeUserBreakImages); }
  bool DescSetCursorToEnd() const { return boolean(CfgKey::DescSetCursorToEnd); }
  int NoCreateThumbThreshold() const { return number(CfgKey::NoCreateThumbThreshold); }
  bool ChangeUserDelImgPerFolder() const { return boolean(CfgKey::ChangeUserDelImgPerFolder); }
  // The key that scrambles stored streams; empty: the built-in one. Never logged.
  QString StorageKey() const { return text(CfgKey::StorageKey); }
  // The web service's public RSA key: [general] serviceKeyN and serviceKeyE, or the
  // key the build was made with.
  QString ServiceKeyN() const override { return text(CfgKey::ServiceKeyN); }
  QString ServiceKeyE() const override { return text(CfgKey::ServiceKeyE); }
  // The phrases placed before the user id and after the password in the login code
  // ([general] loginCodePrefix and loginCodeSuffix); they must equal the web
  // service's. Empty unless set. Never logged.
  QString LoginCodePrefix() const { return text(CfgKey::LoginCodePrefix); }
  QString LoginCodeSuffix() const { return text(CfgKey::LoginCodeSuffix); }

  // ----- generic typed access through the table, for settings added later
  QString text(CfgKey id, const QString& section = {}, const QString& key = {}) const;
  bool boolean(CfgKey id, const QString& section = {}, const QString& key = {}) const;
  int number(CfgKey id, const QString& section = {}, const QString& key = {}) const;
  std::optional<bool> tryBool(CfgKey id) const;
  std::optional<int> tryNumber(CfgKey id) const;
  void setText(CfgKey id, const QString& v, const QString& section = {}, const QString& key = {});
  void setBoolean(CfgKey id, bool v);
  void setNumber(CfgKey id, int v);

  // The conversions of stored text: Booleans are "True"/"False" in any case or a
  // number (non-zero is True); numbers are whole decimal 32-bit numbers.
  static std::optional<bool> parseBool(const QString& t);
  static std::optional<int> parseNumber(const QString& t);

 private:
  // The stored text of a row, or its default.
  QString storedOrDefault(const CfgKeyDef& d, const QString& section, const QString& key) const;
  // Converts, giving the row's unreadable value (or nothing) for foreign text.
  std::optional<Variant> convert(const CfgKeyDef& d, const QString& stored) const;
  std::optional<Variant> value(CfgKey id, const QString& section, const QString& key) const;
  // A folder under the root, created when missing and `create` is set.
  QString folder(const char* name, bool create, bool* ok) const;
  QString cleanableFolder(const char* name, bool bCleanDir, bool* ok) const;

  InstanceCount mvarCount{"CKyAppCfg"};
  QString m_iniFileName;
  CUtlIniFile m_ini{QString()};
  mutable std::array<std::optional<Variant>, static_cast<size_t>(CfgKey::Count)> m_cache;
  mutable QHash<QString, bool> m_allowFixedPrice;
};

}  // namespace ky
