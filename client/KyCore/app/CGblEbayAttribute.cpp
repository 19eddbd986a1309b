/*
 * Reads one attribute element of a domain file, then checks value texts against it and converts
 * them to and from what an input control holds. read() fills the fields once, and the checks and
 * conversions leave them unchanged. The Validate overloads meet in one that splits a text into
 * items and hands them to checkItem(), which tests choices, length, format and then the rules.
 * DoFormat() and UndoFormat() are a pair, with storedDate() and shownDate() handling dates. The
 * date methods branch on m_dateKey, the upper-case date format.
 */
#include "app/CGblEbayAttribute.h"

#include <QDate>
#include <cmath>

#include "app/CGblEbayTarget.h"
#include "app/CKyAppConst.h"
#include "app/EbayAttributeState.h"
#include "app/EbayXml.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/Utilities.h"

namespace ky {
namespace {

const QString kIdSeparator = QStringLiteral("\\;");
const QString kItemSeparator = QStringLiteral("@@");

// These ids mark something typed instead of a choice, so checkItem() takes them on to the length,
// format and rule checks.
bool isSpecialId(const QString& id) {
  return id == QLatin1String("-3") || id == QLatin1String("-5") || id == QLatin1String("-6");
}

// A run of decimal digits (no sign or blank), at most 9 of them.
bool digits(QStringView text, int* out) {
  // Nine digits keep v at 999999999 or less, so the sum below cannot overflow a 32-bit int. On
  // failure *out stays untouched.
  if (text.isEmpty() || text.size() > 9) return false;
  int v = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    v = v * 10 + (c.unicode() - '0');
  }
  *out = v;
  return true;
}

// A whole number written as its own plain text: no plus sign, blanks, decimals or
// leading zeros.
bool plainWhole(QStringView text) {
  // One leading minus is allowed: -5 and 0 pass, while 007, +5 and 5.0 do not.
  if (text.startsWith(QLatin1Char('-'))) text = text.mid(1);
  int v = 0;
  if (!digits(text, &v)) return false;
  return text.size() == 1 || text.front() != QLatin1Char('0');
}

// Parts may be shorter than in the layout, as digits() takes 5 as well as 05. Callers pass a fixed
// value for a part their format lacks.
bool calendarDate(QStringView year, QStringView month, QStringView day) {
  int y = 0, m = 0, d = 0;
  if (!digits(year, &y) || !digits(month, &m) || !digits(day, &d)) return false;
  return y > 0 && QDate::isValid(y, m, d);
}

// Parts that make no calendar day give a null Variant, so a caller may pass -1 for a part it could
// not read.
Variant dateOf(int y, int m, int d) {
  if (y <= 0 || !QDate::isValid(y, m, d)) return Variant::null();
  return Variant(makeDate(QDate(y, m, d)));
}

}  // namespace

// These values stand where the file leaves the element out. m_defaultChoices must not be null,
// because DefaultChoices() dereferences it unchecked.
CGblEbayAttribute::CGblEbayAttribute()
    : m_valueType(QStringLiteral("S")), m_style(QStringLiteral("TE")),
      m_defaultChoices(std::make_shared<const Dictionary>()) {}

CGblEbayAttribute::~CGblEbayAttribute() { kyLog(QStringLiteral("CGblEbayAttribute TERMINATE")); }

// AId comes first because later messages name it, and Type and Style come before the date format
// that depends on them. A false return can leave the object partly filled, so the caller has to
// drop it.
bool CGblEbayAttribute::read(const pugi::xml_node& element, const QString& domainId, QString* why) {
  m_domainId = domainId;
  m_aid = ebayxml::text(element.child("AId"));
  if (m_aid.isEmpty()) {
    if (why) *why = QStringLiteral("an attribute has no AId");
    return false;
  }
  m_fullName = ebayxml::text(element.child("Name"));
  // An absent element keeps the member's default. NameVisible and Other are on unless the text is
  // 0, while Visible and Required below are on only for 1, so a text such as "yes" means true here
  // and false there.
  if (const pugi::xml_node n = element.child("NameVisible")) m_labelVisible = ebayxml::text(n) != QLatin1String("0");
  if (const pugi::xml_node n = element.child("Type")) m_valueType = ebayxml::text(n);
  if (const pugi::xml_node n = element.child("Style")) m_style = ebayxml::text(n);
  if (const pugi::xml_node n = element.child("Other")) m_other = ebayxml::text(n) != QLatin1String("0");
  if (const pugi::xml_node n = element.child("Order")) {
    bool ok = false;
    const int order = ebayxml::text(n).toInt(&ok);
    // Text that is no number, or one outside qint16, becomes -1, which CGblEbayDomain::load()
    // refuses. The range test has to guard the cast, which would otherwise turn 65536 into 0.
    m_order = ok && order >= -32768 && order <= 32767 ? static_cast<qint16>(order) : qint16(-1);
  }
  m_unit = ebayxml::text(element.child("Unit"));
  if (isDate()) {
    m_dateFormat = ebayxml::text(element.child("DateFormat"));
    // A date without a layout is a full date in a drop-down and a bare year in the other styles.
    if (m_dateFormat.isEmpty())
      m_dateFormat = m_style == QLatin1String("DR") ? QStringLiteral("YYYYMMDD") : QStringLiteral("YYYY0000");
  }
  // Upper case lets a layout written as yyyymmdd match the comparisons; for an attribute that is
  // no date the key is empty.
  m_dateKey = m_dateFormat.toUpper();
  if (const pugi::xml_node n = element.child("Visible")) m_defaultVisible = ebayxml::text(n) == QLatin1String("1");
  if (const pugi::xml_node n = element.child("Required")) m_defaultRequired = ebayxml::text(n) == QLatin1String("1");
  m_helpText = ebayxml::text(element.child("HelpText"));

  // Filled through a non-const pointer and published as const only when complete, so holders of
  // defaultChoicesRef() never see a half-read list.
  auto choices = std::make_shared<Dictionary>();
  if (!ebayxml::readChoices(element.child("Choices"), *choices, why)) {
    if (why) *why = QStringLiteral("attribute ") + m_aid + QStringLiteral(": ") + *why;
    return false;
  }
  m_defaultChoices = std::move(choices);

  for (pugi::xml_node t = element.child("Dependencies").first_child(); t; t = t.next_sibling()) {
    if (t.type() != pugi::node_element) continue;
    const QString targetId = ebayxml::attribute(t, "AId");
    auto target = std::make_shared<CGblEbayTarget>();
    if (m_targetDict.Exists(targetId)) {
      if (why) *why = QStringLiteral("attribute ") + m_aid + QStringLiteral(" names the target ") + targetId + QStringLiteral(" twice");
      return false;
    }
    if (!target->read(t, domainId, m_aid, targetId, why)) return false;
    // The dictionary and the vector share the same target object, one for lookup by id and the
    // other for typed access.
    m_targetDict.Add(targetId, Variant(target));
    m_targets.push_back(std::move(target));
  }

  // The rules: a rule that cannot be read ends the list there; the attribute stays.
  int i = 0;
  for (pugi::xml_node r = element.child("ValidationRules").first_child(); r; r = r.next_sibling()) {
    if (r.type() != pugi::node_element) continue;
    Dictionary params;
    bool readable = true;
    for (pugi::xml_node p = r.first_child(); p; p = p.next_sibling()) {
      if (p.type() != pugi::node_element) continue;
      if (!params.Add(QString::fromUtf8(p.name()), Variant(ebayxml::rawText(p)))) {
        readable = false;
        break;
      }
    }
    if (!readable) {
      kyErr(QStringLiteral("Item specifics ") + domainId + QStringLiteral(", attribute ") + m_aid + QStringLiteral(": rule ") +
            QString::number(i) + QStringLiteral(" repeats a parameter; it and the rules after it are not used"));
      break;
    }
    m_rules.emplace_back(ebayxml::attribute(r, "Name"), std::move(params));
    const EbayValidationRule& rule = m_rules.back();
    if (!rule.patternValid())
      kyErr(QStringLiteral("Item specifics ") + domainId + QStringLiteral(", attribute ") + m_aid + QStringLiteral(": the pattern of ") +
            rule.Name() + QStringLiteral(" cannot be used (") + rule.patternError() +
            QStringLiteral("); every value it checks fails"));
    // i equals the size of m_rules here, so the message about a repeated parameter names the rule
    // by its place counted from 0.
    ++i;
  }
  return true;
}

QString CGblEbayAttribute::ControlType() const {
  const CKyAppConst c;
  if (m_style == QLatin1String("DR")) return isDate() ? c.ATTR_TYPE_DATE() : c.ATTR_TYPE_COMBO();
  if (m_style == QLatin1String("TE")) return c.ATTR_TYPE_TEXT();
  if (m_style == QLatin1String("CB")) return c.ATTR_TYPE_CHECK();
  if (m_style == QLatin1String("MU")) return c.ATTR_TYPE_MULTI();
  return QString();
}

QString CGblEbayAttribute::LabelType() const {
  const CKyAppConst c;
  return m_helpText.isEmpty() ? c.ATTR_TYPE_LABEL() : c.ATTR_TYPE_LINK();
}

bool CGblEbayAttribute::readNumber(const QString& text, double* out) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  const double v = fixedNumberLocale().toDouble(t, &ok);
  // Infinity and NaN are refused as well, so a caller that compares the result gets an ordinary
  // number.
  if (!ok || !std::isfinite(v)) return false;
  if (out) *out = v;
  return true;
}

bool CGblEbayAttribute::isChoice(const QString& text, const Dictionary& choices) const {
  // Dates match by display text because the drop-down check in checkItem() passes a year, not an
  // id. With no choices at all a date passes, while other types fail.
  if (!isDate()) return choices.Exists(text);
  if (choices.isEmpty()) return true;
  for (const auto& entry : choices)
    if (entry.second.toString() == text) return true;
  return false;
}

QString CGblEbayAttribute::notValid() const {
  return QStringLiteral("Value for ") + m_fullName + QStringLiteral(" is not valid");
}

bool CGblEbayAttribute::IsValidDate(const QString& s) const {
  const QStringView v(s);
  const qsizetype n = v.size();
  const QString& f = m_dateKey;
  const QStringView y2004 = u"2004", one = u"1";
  if (f == QLatin1String("YYYYMMDD")) return n == 8 && calendarDate(v.left(4), v.mid(4, 2), v.mid(6, 2));
  // The year may have fewer or more than four digits: 850000 is cut to 85 and passes.
  if (f == QLatin1String("YYYY0000")) return n > 4 && plainWhole(v.left(n - 4));
  if (f == QLatin1String("YYYYMM00")) return n == 8 && calendarDate(v.left(4), v.mid(4, 2), one);
  if (f == QLatin1String("YYYY00DD")) return n == 8 && calendarDate(v.left(4), one, v.mid(6, 2));
  if (f == QLatin1String("0000MMDD")) return n == 8 && calendarDate(y2004, v.mid(4, 2), v.mid(6, 2));
  // n - 6 is the length of the month, so 00000500 and 0000500 both give month 5. The second form
  // arises when storedDate() pads a typed 5.
  if (f == QLatin1String("0000MM00")) return n > 6 && calendarDate(y2004, v.mid(4, n - 6), one);
  if (f == QLatin1String("000000DD")) return n > 6 && calendarDate(y2004, one, v.mid(6));
  // A layout that names no part accepts nothing, whereas one not listed here accepts everything.
  if (f == QLatin1String("00000000")) return false;
  return true;
}

// The order of the checks decides which message comes out. item is one id and value, while whole
// is the complete text it came from, which the rules receive too.
bool CGblEbayAttribute::checkItem(const QString& item, const QString& whole, const Dictionary& all, QString& msg,
                                  const Dictionary& choices) const {
  QString vid, value;
  const bool hasId = SplitKeyValue(item, vid, value);
  // A choice's own value id is checked against the choices and nothing else.
  if (!vid.isEmpty() && !isSpecialId(vid)) {
    if (isChoice(vid, choices)) return true;
    msg = notValid();
    return false;
  }
  if (value.size() > kMaxValueLength) {
    msg = m_fullName + QStringLiteral(" is too long. Max allowed length is ") + QString::number(kMaxValueLength);
    return false;
  }
  // Ordinary ids have returned above, so this concerns an empty or special id, which must itself
  // be among the choices.
  if (m_style == QLatin1String("CB") && hasId && !isChoice(vid, choices)) {
    msg = notValid();
    return false;
  }
  if (m_style == QLatin1String("DR") && vid != QLatin1String("-6") && !value.isEmpty()) {
    // A date is tested by its first four characters, so 20040315 needs a choice shown as 2004;
    // other types need the id itself among the choices. Id -6, a typed other value, is exempt.
    if (!isChoice(isDate() ? value.left(4) : vid, choices)) {
      msg = notValid();
      return false;
    }
  }
  if (!value.isEmpty()) {
    // A number made of blanks only is not a format error; it is left to the rules.
    const bool badNumber = isNumber() && !value.trimmed().isEmpty() && !readNumber(value, nullptr);
    if (badNumber || (isDate() && !IsValidDate(value))) {
      msg = m_fullName + QStringLiteral(" is not correctly formatted");
      return false;
    }
  }
  // The rules also run for an empty value, and the first one that fails ends the check.
  for (const EbayValidationRule& rule : m_rules)
    if (!rule.Check(*this, value, whole, all, msg)) return false;
  return true;
}

bool CGblEbayAttribute::Validate(const QString& val, const Dictionary& all, QString& msg, bool required,
                                 const Dictionary& choices) const {
  if (val.isEmpty()) {
    if (required) {
      msg = m_fullName + QStringLiteral(" is required");
      return false;
    }
    // Not required does not mean unchecked: the empty text still goes through checkItem() so that
    // the rules can object to it.
    return checkItem(val, val, all, msg, choices);
  }
  qsizetype from = 0;
  for (;;) {
    // In 12\;@@-6\;Blue the cut is at 4, giving the items 12\; and -6\;Blue. A length of -1 takes
    // the rest of the text, and a trailing @@ leaves an empty last item that is checked too.
    const qsizetype cut = val.indexOf(kItemSeparator, from);
    const QString item = val.mid(from, cut < 0 ? -1 : cut - from);
    if (!checkItem(item, val, all, msg, choices)) return false;
    if (cut < 0) return true;
    from = cut + kItemSeparator.size();
  }
}

bool CGblEbayAttribute::Validate(const QString& val, const Dictionary& all, QString& msg) const {
  return Validate(val, all, msg, m_defaultRequired, *m_defaultChoices);
}

bool CGblEbayAttribute::Validate(const QString& val, const Dictionary& all, QString& msg,
                                 const EbayAttributeState& state) const {
  return Validate(val, all, msg, state.required(), state.choices());
}

// Works in two steps: the bare parts the format names, then zeros for those it lacks. In YYYYMM00
// a drop-down date of 15 March 2004 becomes 200403 and then 20040300; in YYYY0000 a typed 85
// becomes 850000.
QString CGblEbayAttribute::storedDate(const Variant& value) const {
  QString text;
  if (m_style == QLatin1String("DR")) {
    bool ok = false;
    const DateValue d = value.toDate(&ok);
    QDate date;
    // Return before the padding step, so that a missing date is stored as an empty value and not
    // as bare zeros.
    if (!ok || value.isEmpty() || value.isNull() || !splitDate(d, &date, nullptr) || !date.isValid()) return QString();
    const QString yyyy = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString dd = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    const QString& f = m_dateKey;
    if (f == QLatin1String("YYYY0000")) text = yyyy;
    else if (f == QLatin1String("0000MM00")) text = mm;
    else if (f == QLatin1String("000000DD")) text = dd;
    else if (f == QLatin1String("YYYYMM00")) text = yyyy + mm;
    else if (f == QLatin1String("0000MMDD")) text = mm + dd;
    else if (f == QLatin1String("YYYYMMDD")) text = yyyy + mm + dd;
  } else {
    text = value.toString();
  }
  const QString& f = m_dateKey;
  if (f == QLatin1String("YYYY0000")) return text + QStringLiteral("0000");
  if (f == QLatin1String("0000MM00")) return QStringLiteral("0000") + text + QStringLiteral("00");
  if (f == QLatin1String("000000DD")) return QStringLiteral("000000") + text;
  if (f == QLatin1String("YYYYMM00")) return text + QStringLiteral("00");
  if (f == QLatin1String("0000MMDD")) return QStringLiteral("0000") + text;
  if (f == QLatin1String("YYYYMMDD")) return text;
  return QString();
}

// The reverse of storedDate(). Month and day are cut from the end because the part before them can
// vary in length: 0000500 shows the month 05.
Variant CGblEbayAttribute::shownDate(const QString& s) const {
  const bool dropDown = m_style == QLatin1String("DR");
  if (s.isEmpty()) return dropDown ? Variant::null() : Variant(QString());
  const qsizetype n = s.size();
  const QString& f = m_dateKey;
  if (!dropDown) {
    if (f == QLatin1String("YYYY0000")) return Variant(s.left(n - 4));
    if (f == QLatin1String("0000MM00")) return Variant(n >= 4 ? s.mid(n - 4, 2) : QString());
    if (f == QLatin1String("000000DD")) return Variant(s.right(2));
    if (f == QLatin1String("YYYYMM00")) return Variant(s.left(n - 2));
    if (f == QLatin1String("0000MMDD")) return Variant(s.right(4));
    if (f == QLatin1String("YYYYMMDD")) return Variant(s);
    return Variant(QString());
  }
  auto part = [](const QString& p) {
    // A part stored as 00 becomes 1 so that a whole date can be built; one that is no positive
    // number becomes -1, which dateOf() turns into null.
    return p.isEmpty() || p == QLatin1String("00") ? 1 : (p.toInt() > 0 ? p.toInt() : -1);
  };
  const int month = part(n >= 4 ? s.mid(n - 4, 2) : QString());
  const int day = part(s.right(2));
  // Formats without a year borrow the current one to make a date; storedDate() leaves it out again
  // for the same format.
  const int thisYear = QDate::currentDate().year();
  int year = 0;
  int y = 0;
  const bool hasYear = digits(QStringView(s).left(n - 4), &y);
  year = hasYear ? y : -1;
  if (f == QLatin1String("YYYY0000")) return dateOf(year, 1, 1);
  if (f == QLatin1String("0000MM00")) return dateOf(thisYear, month, 1);
  if (f == QLatin1String("000000DD")) return dateOf(thisYear, 1, day);
  if (f == QLatin1String("YYYYMM00")) return dateOf(year, month, 1);
  if (f == QLatin1String("0000MMDD")) return dateOf(thisYear, month, day);
  if (f == QLatin1String("YYYYMMDD")) return dateOf(year, month, day);
  return Variant();
}

// Items follow the dictionary's order: 12 with an empty value and -6 with Blue give
// 12\;@@-6\;Blue. The id separator is written even when the value is empty.
QString CGblEbayAttribute::DoFormat(const Dictionary& Dict) const {
  if (Dict.isEmpty()) return QString();
  QString out;
  for (const auto& [id, value] : Dict) {
    if (!out.isEmpty()) out += kItemSeparator;
    out += id;
    out += kIdSeparator;
    if (isNumber()) out += ValueClean(value.toString());
    else if (isDate()) out += storedDate(value);
    else out += value.toString();
  }
  return out;
}

Dictionary CGblEbayAttribute::UndoFormat(const QString& sIDValue) const {
  QString text = sIDValue;
  std::optional<Dictionary> parsed = ParseKeyValueList(text);
  if (!parsed) return Dictionary();
  // Plain texts are stored as they are shown, so only numbers and dates need the second pass.
  if (!isNumber() && !isDate()) return std::move(*parsed);
  Dictionary shown;
  for (const auto& [id, value] : *parsed)
    shown.Add(id, isNumber() ? Variant(ValueDecimal(value.toString())) : shownDate(value.toString()));
  return shown;
}

void CGblEbayAttribute::ObjectCleanup() {
  // An empty dictionary, not null, keeps DefaultChoices() usable after the cleanup.
  m_defaultChoices = std::make_shared<const Dictionary>();
  m_targetDict.RemoveAll();
  // The vector still owns the targets while they clean up, so it is cleared last.
  for (const auto& t : m_targets) t->ObjectCleanup();
  m_targets.clear();
}

}  // namespace ky
