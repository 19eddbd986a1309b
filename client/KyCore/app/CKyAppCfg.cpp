/*
 * Reads and writes the program's ini file and works out the folders beside it. A typed read goes
 * from value() through storedOrDefault, which picks section, key and default from the key's table
 * entry, to convert, which turns the text into the entry's type; text, boolean and number then
 * supply a neutral result when nothing could be converted. Writes go through setText to
 * setCfgValue. init has to name the file first, since the folder methods too derive the root from
 * its path.
 */
#include "app/CKyAppCfg.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

// Marks a missing key during the read; CfgValue turns it into an empty text, so its callers cannot
// tell a missing key from an empty one.
const QString kAbsent = QStringLiteral("#####");
constexpr int kBufferSize = 2048;
const QString kGeneral = QStringLiteral("general");

QString boolText(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

CKyAppCfg::CKyAppCfg() = default;

CKyAppCfg::~CKyAppCfg() { kyLog(QStringLiteral("CKyAppCfg TERMINATE")); }

void CKyAppCfg::init(const QString& cfgFile) {
  m_iniFileName = iniFileNameFor(cfgFile);
  m_ini = CUtlIniFile(m_iniFileName);
}

// Replaces .exe, keeps .ini and otherwise appends: Pro.exe loses its last three letters and
// becomes Pro.ini, and Pro gives Pro.ini too.
QString CKyAppCfg::iniFileNameFor(const QString& cfgFile) {
  QString name = cfgFile;
  if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
    name.chop(3);
    name += QLatin1String("ini");
  } else if (!name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)) {
    name += QLatin1String(".ini");
  }
  return name;
}

QString CKyAppCfg::CfgValue(const QString& section, const QString& key) const {
  const QString v = m_ini.readString(section, key, kAbsent, kBufferSize);
  return v == kAbsent ? QString() : v;
}

QString CKyAppCfg::CfgValueWithDef(const QString& section, const QString& key, const QString& def) const {
  const QString v = CfgValue(section, key);
  return v.isEmpty() ? def : v;
}

bool CKyAppCfg::setCfgValue(const QString& section, const QString& key, const QString& value) {
  return m_ini.writeString(section, key, value);
}

// ----- conversions

std::optional<bool> CKyAppCfg::parseBool(const QString& t) {
  // Accepts true and false in upper or lower case and otherwise a number, where 0 is false: "1"
  // and "0.5" give true, "yes" gives nothing.
  const QString s = t.trimmed();
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const double d = s.toDouble(&ok);  // always "." as decimal point
  if (!ok) return std::nullopt;
  return d != 0.0;
}

std::optional<int> CKyAppCfg::parseNumber(const QString& t) {
  bool ok = false;
  const int n = t.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

// Section and key fixed in the table win over the caller's. An entry without defaultText must have
// a computedDefault, which is called even when the file holds a value. An empty stored text counts
// as missing and yields the default.
QString CKyAppCfg::storedOrDefault(const CfgKeyDef& d, const QString& section, const QString& key) const {
  const QString sec = d.section ? QString::fromLatin1(d.section) : section;
  const QString k = d.key ? QString::fromLatin1(d.key) : key;
  const QString def = d.defaultText ? QString::fromLatin1(d.defaultText) : d.computedDefault(*this);
  return CfgValueWithDef(sec, k, def);
}

// A text that cannot be read as the entry's type falls back to its unreadable text, which must
// itself parse, as the result is used unchecked. Without one the failure is logged, with secret
// values hidden, and nothing is returned.
std::optional<Variant> CKyAppCfg::convert(const CfgKeyDef& d, const QString& stored) const {
  switch (d.type) {
    case CfgType::Text:
      return Variant(stored);
    case CfgType::Bool:
      if (const auto b = parseBool(stored)) return Variant(*b);
      if (d.unreadable) return Variant(*parseBool(QString::fromLatin1(d.unreadable)));
      break;
    case CfgType::Number:
      if (const auto n = parseNumber(stored)) return Variant(*n);
      if (d.unreadable) return Variant(*parseNumber(QString::fromLatin1(d.unreadable)));
      break;
  }
  const QString shown = d.secret ? QStringLiteral("(hidden)") : QLatin1Char('\'') + stored + QLatin1Char('\'');
  kyErr(QStringLiteral("Configuration value [%1] %2 is not a %3: %4")
            .arg(QString::fromLatin1(d.section ? d.section : "?"), QString::fromLatin1(d.key ? d.key : "?"),
                 d.type == CfgType::Bool ? QStringLiteral("Boolean") : QStringLiteral("number"), shown));
  return std::nullopt;
}

// The cache has one place per id, whatever section and key were passed, so only entries with a
// fixed section and key can be marked cached. A failed conversion is not kept, so it is read and
// logged again next time.
std::optional<Variant> CKyAppCfg::value(CfgKey id, const QString& section, const QString& key) const {
  const CfgKeyDef& d = cfgKeyDef(id);
  auto& slot = m_cache[static_cast<size_t>(id)];
  if (d.cached && slot) return slot;
  std::optional<Variant> v = convert(d, storedOrDefault(d, section, key));
  if (d.cached && v) slot = v;
  return v;
}

QString CKyAppCfg::text(CfgKey id, const QString& section, const QString& key) const {
  const auto v = value(id, section, key);
  return v ? v->toString() : QString();
}

bool CKyAppCfg::boolean(CfgKey id, const QString& section, const QString& key) const {
  const auto v = value(id, section, key);
  return v ? v->toBool() : false;
}

int CKyAppCfg::number(CfgKey id, const QString& section, const QString& key) const {
  const auto v = value(id, section, key);
  return v ? static_cast<int>(v->toLong()) : 0;
}

std::optional<bool> CKyAppCfg::tryBool(CfgKey id) const {
  const auto v = value(id, {}, {});
  if (!v) return std::nullopt;
  return v->toBool();
}

std::optional<int> CKyAppCfg::tryNumber(CfgKey id) const {
  const auto v = value(id, {}, {});
  if (!v) return std::nullopt;
  return static_cast<int>(v->toLong());
}

// Writes to the file only; a value already in the cache of value() is not replaced here.
void CKyAppCfg::setText(CfgKey id, const QString& v, const QString& section, const QString& key) {
  const CfgKeyDef& d = cfgKeyDef(id);
  setCfgValue(d.section ? QString::fromLatin1(d.section) : section, d.key ? QString::fromLatin1(d.key) : key, v);
}

void CKyAppCfg::setBoolean(CfgKey id, bool v) { setText(id, boolText(v)); }

void CKyAppCfg::setNumber(CfgKey id, int v) { setText(id, QString::number(v)); }

// ----- settings with rules of their own

QString CKyAppCfg::LatestSync() const {
  const QString v = text(CfgKey::LatestSync);
  if (v.isEmpty()) return QString();
  return QStringLiteral("     (last synchronization ") + v + QLatin1Char(')');
}

// The zone is added as plain text with no conversion, so the time passed in must already be
// Pacific. The C locale keeps the month names English whatever the user's language.
void CKyAppCfg::setLatestSync(const QDateTime& when) {
  const QString t = QLocale::c().toString(when, QStringLiteral("MMM d yyyy @ h:mm AP"));
  setText(CfgKey::LatestSync, t + QStringLiteral(" Pacific Time"));
}

QString CKyAppCfg::AutoUpBaseURL() const {
  QString v = text(CfgKey::AutoUpBaseURL);
  if (v.isEmpty()) v = AutoUpBuildNum();
  return getFullURL(v);
}

QString CKyAppCfg::getFullURL(const QString& Url) const {
  if (Url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
      Url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
    return Url;
  return ServerURL() + QLatin1Char('/') + Url;
}

QString CKyAppCfg::WindowState(const QString& strFormName, const QString& strFormAttr) const {
  return text(CfgKey::WindowState, {}, strFormName + QLatin1Char('_') + strFormAttr);
}

void CKyAppCfg::setWindowState(const QString& strFormName, const QString& strFormAttr, const QString& v) {
  setText(CfgKey::WindowState, v, {}, strFormName + QLatin1Char('_') + strFormAttr);
}

namespace {
// An entry of an array as text; empty where the array has none.
QString entry(const CUtlArray& a, int i) { return i < a.count() ? a.item(i).toString() : QString(); }
}  // namespace

std::shared_ptr<CUtlArray> CKyAppCfg::GetPreviousFiles() const {
  auto out = CUtlArray::create();
  for (int i = 1; i <= GetSvdFilesMax(); ++i) out->Add(CfgValue(QStringLiteral("files"), QStringLiteral("file%1").arg(i)));
  return out;
}

// Every place up to the maximum is written, so a shorter list clears the old tail: with a maximum
// of 4 and two files, file3 and file4 become empty.
void CKyAppCfg::SetPreviousFiles(const CUtlArray& files) {
  for (int i = 0; i < GetSvdFilesMax(); ++i)
    setCfgValue(QStringLiteral("files"), QStringLiteral("file%1").arg(i + 1), entry(files, i));
}

namespace {
// The order links array and file: entry 0 belongs to MRU, entry 1 to a, and so on up to entry 5
// for e. Reader and writer both depend on it.
const char* const kCatKeys[] = {"MRU", "a", "b", "c", "d", "e"};
}

std::shared_ptr<CUtlArray> CKyAppCfg::GetPreviousCats(const QString& sSiteID) const {
  auto out = CUtlArray::create();
  for (const char* k : kCatKeys) out->Add(CfgValue(sSiteID + QStringLiteral("category"), QString::fromLatin1(k)));
  return out;
}

void CKyAppCfg::SetPreviousCats(const QString& sSiteID, const CUtlArray& cats) {
  int i = 0;
  for (const char* k : kCatKeys) setCfgValue(sSiteID + QStringLiteral("category"), QString::fromLatin1(k), entry(cats, i++));
}

bool CKyAppCfg::ModeGzip() const { return boolean(CfgKey::ModeGzip) && GzipSupport(); }

bool CKyAppCfg::SendGzip() const { return boolean(CfgKey::SendGzip) && GzipSupport(); }

int CKyAppCfg::SendGZipInf() const {
  const int n = number(CfgKey::SendGZipInf);
  // Only a negative value turns into 512; 0 stays 0.
  return n < 0 ? 512 : n;
}

int CKyAppCfg::MaxGridCount() const {
  const int n = number(CfgKey::MaxGridCount);
  return n < 5 ? 5 : n;
}

// Has its own cache by site name, because the one in value() holds a single value per id.
bool CKyAppCfg::AllowFixedPrice(const QString& siteName) const {
  const auto it = m_allowFixedPrice.constFind(siteName);
  if (it != m_allowFixedPrice.constEnd()) return *it;
  const CfgKeyDef& d = cfgKeyDef(CfgKey::AllowFixedPrice);
  const auto parsed = parseBool(storedOrDefault(d, siteName, {}));
  if (!parsed) return false;  // unreadable: False, and read again next time
  m_allowFixedPrice.insert(siteName, *parsed);
  return *parsed;
}

// ----- folders

QString CKyAppCfg::RootDir() const { return QFileInfo(m_iniFileName).absolutePath(); }

// Returns the path even when the folder could not be made; ok tells the difference. With create
// off, ok is true whether or not the folder exists.
QString CKyAppCfg::folder(const char* name, bool create, bool* ok) const {
  const QString path = RootDir() + QLatin1Char('/') + QLatin1String(name);
  bool good = true;
  if (create && !QFileInfo(path).isDir()) {
    // Only the last level: the root must exist.
    if (!QDir().mkdir(path)) {
      kyErr(QStringLiteral("Cannot create the folder '%1'").arg(path));
      good = false;
    }
  }
  if (ok) *ok = good;
  return path;
}

// After a successful cleaning the returned path does not exist. With nothing to clean, the folder
// is made even when bCleanDir is set.
QString CKyAppCfg::cleanableFolder(const char* name, bool bCleanDir, bool* ok) const {
  const QString path = RootDir() + QLatin1Char('/') + QLatin1String(name);
  if (bCleanDir && QFileInfo::exists(path)) {
    // Cleaning removes the folder; the next call without cleaning makes it again.
    const bool good = QDir(path).removeRecursively();
    if (!good) kyErr(QStringLiteral("Cannot delete the folder '%1'").arg(path));
    if (ok) *ok = good;
    return path;
  }
  return folder(name, true, ok);
}

QString CKyAppCfg::DataDir(bool* ok) const { return folder("data", true, ok); }
QString CKyAppCfg::ImageDstDir(bool* ok) const { return folder("images", true, ok); }
QString CKyAppCfg::ThumbDstDir(bool* ok) const { return folder("thumbs", true, ok); }
// The glint folder is made only while AllowSyncGlints is on; pictures and thumbnails share it.
QString CKyAppCfg::GlintDstDir(bool* ok) const { return folder("glints", AllowSyncGlints(), ok); }
QString CKyAppCfg::GlintThumbDstDir(bool* ok) const { return folder("glints", AllowSyncGlints(), ok); }
QString CKyAppCfg::IconsDir() const { return folder("icons", false, nullptr); }
QString CKyAppCfg::tempDir(bool bCleanDir, bool* ok) const { return cleanableFolder("temp", bCleanDir, ok); }
QString CKyAppCfg::DetailsDir(bool bCleanDir, bool* ok) const { return cleanableFolder("templatedetails", bCleanDir, ok); }

// The configured folder is used only when it exists and is not created here; otherwise batches
// under the root is used. One trailing separator is cut off, so /work/jobs/ becomes /work/jobs.
QString CKyAppCfg::BatchDir(bool* ok) const {
  QString v = text(CfgKey::BatchDir);
  if (v.endsWith(QLatin1Char('\\')) || v.endsWith(QLatin1Char('/'))) v.chop(1);
  if (!v.isEmpty() && QFileInfo(v).isDir()) {
    if (ok) *ok = true;
    return v;
  }
  return folder("batches", true, ok);
}

}  // namespace ky
