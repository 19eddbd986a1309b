/*
 * Builds the 87 preference fields from one table and moves them to and from prefs.dat as a single
 * record. The constructor makes each field with its default, Load then takes values from the file,
 * and Save writes the whole record. Callers reach a field through an accessor generated from the
 * same table, which passes through beforeRead so that a configured USPS setting wins over a stored
 * one. The service password is converted at the file boundary: it is plain in the field except
 * while Load reads or Save writes.
 */
#include "app/CUsrPrefs.h"

#include "app/UsrPrefsDefaults.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/CDatItem.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/NetUtilities.h"

#include <pugixml.hpp>

namespace ky {
namespace {

enum class Kind { S, L, B, C, SI };

struct FieldRow {
  int number;
  const char* key;
  Kind kind;
  const char* label;
  const char* defaultText;
  bool mandatory;
  int maxLength;
  const char* serviceName;
};

// Row n stands at index n - 1, so the numbers in the table must run from 1 without gaps;
// createFields and fieldAt rely on the same shift.
constexpr FieldRow kRows[] = {
#define KY_USRPREFS_ROW(n, prop, key, kind, label, def, mand, maxLen, service) \
  {n, key, Kind::kind, label, def, mand, maxLen, service},
    KY_USRPREFS_FIELDS(KY_USRPREFS_ROW)
#undef KY_USRPREFS_ROW
};
static_assert(std::size(kRows) == CUsrPrefs::kFieldCount);

// The first four constants are row numbers of fields with special treatment and must follow the
// table if its rows move.
constexpr int kProxyHost = 4;
constexpr int kProxyPort = 5;
constexpr int kWeightMode = 63;
constexpr int kUsps = 64;
constexpr int kMaxPort = 65535;

QString q(const char* s) { return QString::fromUtf8(s); }

// extraPay holds one "0"/"1" per payment partner, counted from 1.
bool extraPayFlag(const QString& extraPay, int position) {
  // For position 6, "000001" gives true and "00000" gives false: a text too short to reach the
  // partner counts as off.
  return extraPay.size() >= position && extraPay.at(position - 1) == QLatin1Char('1');
}

}  // namespace

CUsrPrefs::CUsrPrefs()
    : DatItemForwarder(std::make_shared<CDatItem>()),
      m_file(QStringLiteral("prefs"), QStringLiteral("prefs.dat"), QStringLiteral("prefs.dat"),
             QStringLiteral("preferences")) {
  m_data->init(this, nullptr, QStringLiteral("User Preferences"), QString(), QStringLiteral("UsrPrefs"));
  // Rows 1 to 3 need no proxy values. The system proxy is looked up before row 4 is made, so that
  // its host and port become the defaults of rows 4 and 5; the port starts out as 80.
  createFields(1, kProxyHost - 1, QString(), 80);
  QString host;
  int port = 80;
  GetSystemProxy(host, port);
  kyLog(QStringLiteral("DefaultProxyServer = ") + host + QLatin1Char(':') + QString::number(port));
  createFields(kProxyHost, kFieldCount, host, port);
}

CUsrPrefs::~CUsrPrefs() {
  ObjectCleanup();
  kyLog(QStringLiteral("CUsrPrefs TERMINATE"));
}

void CUsrPrefs::createFields(int from, int to, const QString& proxyHost, int proxyPort) {
  for (int n = from; n <= to; ++n) {
    const FieldRow& row = kRows[n - 1];
    const QString key = q(row.key);
    const QString label = q(row.label);
    QString def = q(row.defaultText);
    if (n == kProxyHost) def = proxyHost;
    if (n == kWeightMode) def = usrPrefsDefaultWeightMode();
    DatFieldRef field;
    switch (row.kind) {
      case Kind::S: {
        auto f = std::make_shared<CDatFieldString>();
        f->init(this, key, label, def, row.maxLength, QString(), row.mandatory, false);
        field = f;
        break;
      }
      case Kind::L: {
        auto f = std::make_shared<CDatFieldLong>();
        // A default text that is not a whole number becomes 0.
        const qint32 value = n == kProxyPort ? proxyPort : def.toInt();
        f->init(this, key, label, value, row.maxLength, QString(), row.mandatory, false);
        field = f;
        break;
      }
      case Kind::B: {
        auto f = std::make_shared<CDatFieldBoolean>();
        // A negative setting, which beforeRead treats as not set, also gives true here: -1 and 1
        // make the default true, 0 makes it false.
        const bool value = n == kUsps ? usrPrefsUspsSetting() != 0 : def == QLatin1String("true");
        f->init(this, key, label, value, row.maxLength, QString(), row.mandatory, false);
        field = f;
        break;
      }
      case Kind::C: {
        auto f = std::make_shared<CDatFieldCurrency>();
        Money amount;
        moneyFromString(def, &amount);
        f->init(this, key, label, amount, row.maxLength, QString(), false, row.mandatory, false, false);
        field = f;
        break;
      }
      case Kind::SI: {
        auto f = std::make_shared<CDatFieldSiteInfo>();
        f->init(this, key, label, nullptr, QString(), QString(), row.mandatory, false);
        field = f;
        break;
      }
    }
    m_fields[static_cast<size_t>(n - 1)] = field;
  }
}

IDatField* CUsrPrefs::fieldAt(int number) const {
  if (number < 1 || number > kFieldCount) return nullptr;
  return m_fields[static_cast<size_t>(number - 1)].get();
}

void CUsrPrefs::beforeRead(int number) {
  // The configuration's USPS setting overrides what the file or the service stored
  // whenever it is set (0 or more).
  if (number != kUsps) return;
  // The field comes from fieldAt and not from its accessor, which would call beforeRead again
  // without end.
  IDatField* f = fieldAt(kUsps);
  const int setting = usrPrefsUspsSetting();
  if (f && setting >= 0) f->SetRawValue(Variant(setting > 0));
}

// The static_cast relies on createFields having made the class that the row's kind names; both
// take the kind from the same table row, so a new kind needs a case there and an alias in the
// header.
#define KY_USRPREFS_ACCESSOR_DEF(n, prop, key, kind, ...) \
  UsrPrefsKind_##kind* CUsrPrefs::prop() {               \
    beforeRead(n);                                        \
    return static_cast<UsrPrefsKind_##kind*>(fieldAt(n)); \
  }
KY_USRPREFS_FIELDS(KY_USRPREFS_ACCESSOR_DEF)
#undef KY_USRPREFS_ACCESSOR_DEF

bool CUsrPrefs::Verisign() { return extraPay() && extraPayFlag(extraPay()->Value().toString(), 6); }
bool CUsrPrefs::SquareTrade() { return extraPay() && extraPayFlag(extraPay()->Value().toString(), 5); }
bool CUsrPrefs::BidPay() { return extraPay() && extraPayFlag(extraPay()->Value().toString(), 12); }
bool CUsrPrefs::c2it() { return extraPay() && extraPayFlag(extraPay()->Value().toString(), 8); }

// Host "proxy" with port 80 gives "proxy:80"; without a host the port is not looked at.
QString CUsrPrefs::Proxy() {
  if (!proxyHost()) return QString();
  const QString host = proxyHost()->Value().toString();
  if (host.isEmpty()) return QString();
  return host + QLatin1Char(':') + proxyPort()->Value().toString();
}

bool CUsrPrefs::IsEmpty() {
  if (!USERID() || !UserPasswd()) return true;
  return USERID()->Value().toString().isEmpty() || UserPasswd()->Value().toString().isEmpty();
}

void CUsrPrefs::UserChanges(const QString& user, const QString& Password) {
  if (USERID()) USERID()->ValidateAndSet(user);
  if (UserPasswd()) UserPasswd()->ValidateAndSet(Password);
  // Raised whether or not the checks accepted the two values.
  emit UserChanged();
}

void CUsrPrefs::FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) {
  // Fields are told apart by identity, and only the proxy port is checked here: 0 and 65535 pass,
  // -1 and 65536 are refused.
  if (&field != fieldAt(kProxyPort)) return;
  const qint64 port = valueIn.toLong();
  if (port < 0) {
    isValidIn = false;
    msg = QStringLiteral("Proxy port can not be a negative number.");
  } else if (port > kMaxPort) {
    isValidIn = false;
    msg = QStringLiteral("Proxy port is not a valid number.");
  }
}

bool CUsrPrefs::Load() {
  pugi::xml_document doc;
  if (!m_file.readRecord(doc, "UsrPrefs")) return false;
  bool valid = true;
  // The valid flag is not looked at afterwards: the result of Load tells only whether the record
  // could be read.
  m_data->ReadXML(doc.document_element(), valid, nullptr);
  // The service password is kept protected in the file; a plain one (an older
  // file) is taken as it stands and protected at the next save.
  if (CDatFieldString* pw = UserPasswd()) pw->SetRawValue(m_password.read(pw->Value().toString(), pw->key()));
  return true;
}

bool CUsrPrefs::Save() {
  if (!m_data) return false;
  // The file keeps the service password protected; memory keeps it plain.
  CDatFieldString* pw = UserPasswd();
  const Variant plain = pw ? pw->Value() : Variant();
  // The record is written from the fields, so the stored form has to stand in the field during the
  // write. The plain value goes back even when the write fails; otherwise the next reader would
  // get the stored form and the next Save would convert it a second time.
  if (pw) pw->SetRawValue(m_password.write(plain.toString(), pw->key()));
  const bool written = m_file.writeRecord(*m_data);
  if (pw) pw->SetRawValue(plain);
  return written;
}

void CUsrPrefs::ObjectCleanup() {
  // The data half is released before the fields. The null tests allow for a second call, such as
  // the destructor's after an explicit one.
  if (m_data) m_data = ObjectDelete(m_data);
  for (DatFieldRef& f : m_fields)
    if (f) f = ObjectDelete(f);
}

// ----- IDatItem

DatItemRef CUsrPrefs::Copy() {
  // The new object runs the whole constructor, system proxy lookup included, before Paste is
  // called.
  auto copy = std::make_shared<CUsrPrefs>();
  copy->Paste(*this);
  return copy;
}
// A child that is not a field reaches FieldModified as a null pointer, so listeners must be ready
// for one.
void CUsrPrefs::RaiseModified(KyObject* child, bool) { emit FieldModified(dynamic_cast<IDatField*>(child), QString()); }
void CUsrPrefs::RaiseFieldInvalid(IDatField* field, const QString& msg) { emit FieldInvalid(field, msg); }

}  // namespace ky
