/*
 * Keeps twelve usage counters in a small XML document on disk, with a copy in memory that is
 * turned into query parameters. init creates the document that later changes need to find and
 * fills m_values through loadText. SetValue, MaxValue and AddValue meet in change, which reads the
 * file again, alters one info element, writes the document back and only then updates m_values.
 * Once m_file is marked damaged, change refuses, so the document on disk is not replaced.
 */
#include "app/CStatistics.h"

#include <QDateTime>
#include <pugixml.hpp>
#include <sstream>

#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"

namespace ky {
namespace {

// Entry i belongs to category 20 + i, so the order must match STATISTICS_CATEGORY and the enum
// must stay without gaps. The names are also the key attributes in the file: a renamed counter no
// longer finds its old element.
constexpr const char* kCounterNames[] = {
    "INV_ITEM_COUNT", "INV_FOLD_COUNT", "INV_XLS_COUNT",   "INV_ACCESS_COUNT", "INV_ODBC_COUNT",  "INV_TEXT_COUNT",
    "MRL_BATCH_COUNT", "MRL_ITEM_COUNT", "BLACK_BATCH_COUNT", "BLACK_ITEM_COUNT", "PROF_COUNT", "ALBUM_COUNT",
};
constexpr int kFirstCategory = STAT_INV_ITEM_COUNT;
constexpr int kCounterCount = static_cast<int>(std::size(kCounterNames));

QString nowText() { return QString::number(QDateTime::currentSecsSinceEpoch()); }

bool parse(const QString& text, pugi::xml_document& doc) {
  const QByteArray utf8 = text.toUtf8();
  // No DOCTYPE or entity is ever resolved: pugixml does not load external resources.
  return doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), pugi::parse_default,
                         pugi::encoding_utf8);
}

QString serialise(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return QString::fromStdString(out.str());
}

// The comparison is exact, letter case included, although m_values ignores case: an entry read as
// "album_count" is held in memory but left out of GetStatisticInfo.
bool isCounterName(const QString& name) {
  for (const char* n : kCounterNames)
    if (name == QLatin1String(n)) return true;
  return false;
}

// Text that is empty, not a whole number or too large for 64 bits counts as 0: " 7 " gives 7, "7x"
// gives 0.
qint64 toNumber(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

}  // namespace

// What a change makes of a counter that holds held.
qint64 CStatistics::changed(Mode mode, qint64 held, qint64 value) {
  // With held 7 and value 5, Max keeps 7, Add gives 12 and Set gives 5.
  switch (mode) {
    case Mode::Max: return held < value ? value : held;
    case Mode::Add: return held + value;
    case Mode::Set: break;
  }
  return value;
}

CStatistics::CStatistics()
    : m_file(QStringLiteral("stats"), QStringLiteral("info.map"), QStringLiteral("stats.xml"),
             QStringLiteral("usage statistics")) {}

CStatistics::~CStatistics() = default;

QString CStatistics::CounterName(STATISTICS_CATEGORY category) {
  // Category 23 gives index 3, INV_ACCESS_COUNT; 19 gives -1 and 32 gives 12, both outside the
  // table and so the empty name, which change refuses.
  const int i = static_cast<int>(category) - kFirstCategory;
  return i >= 0 && i < kCounterCount ? QString::fromLatin1(kCounterNames[i]) : QString();
}

bool CStatistics::init() {
  QString text;
  if (m_file.read(text) == UserDataFile::ReadStatus::Unreadable) {
    kyLog(QStringLiteral("info failed at init"));
    return false;
  }
  // A new file, or one without the stream or with an empty one, reads as empty.
  if (text.isEmpty()) {
    pugi::xml_document doc;
    const QString tmpl = QStringLiteral("<Map timestamp='XXXX' appVersion='XXXX'>\r <Statistics>\r</Statistics>\r </Map>");
    if (!parse(tmpl, doc)) {
      kyLog(QStringLiteral("info failed at init"));
      return false;
    }
    // Both attributes already stand in the template with placeholder values, because set_value on
    // a missing attribute has no effect in pugixml.
    pugi::xml_node map = doc.child("Map");
    map.attribute("timestamp").set_value(nowText().toUtf8().constData());
    map.attribute("appVersion").set_value(appHost().AppVersion().toUtf8().constData());
    text = serialise(doc);
    if (!m_file.write(text)) {
      kyLog(QStringLiteral("info failed at init"));
      return false;
    }
  } else {
    pugi::xml_document doc;
    if (!parse(text, doc) || !doc.child("Map")) {
      // Kept as it is: counting stops for this run instead of replacing the file.
      m_file.markDamaged(QStringLiteral("its contents are not a statistics document"));
    }
  }
  // A document marked damaged adds no counters here, yet init still returns true; change returns
  // false as long as the mark stands.
  loadText(text);
  return true;
}

void CStatistics::Load() {
  QString text;
  if (m_file.read(text) == UserDataFile::ReadStatus::Read) loadText(text);
}

void CStatistics::loadText(const QString& text) {
  pugi::xml_document doc;
  if (!parse(text, doc)) return;
  for (pugi::xml_node info : doc.child("Map").child("Statistics").children("info")) {
    const QString key = QString::fromUtf8(info.attribute("key").value());
    const QString value = QString::fromUtf8(info.attribute("value").value());
    if (!m_values.Add(key, Variant(value))) return;  // a repeated name ends the loading
  }
}

bool CStatistics::SetValue(STATISTICS_CATEGORY sName, qint64& sValue) {
  if (sValue < 0) sValue = 0;
  return change(Mode::Set, sName, sValue);
}

bool CStatistics::MaxValue(STATISTICS_CATEGORY sName, qint64& sValue) {
  if (sValue < 0) sValue = 0;
  return change(Mode::Max, sName, sValue);
}

bool CStatistics::AddValue(STATISTICS_CATEGORY sName, qint64 sValue) { return change(Mode::Add, sName, sValue); }

bool CStatistics::change(Mode mode, STATISTICS_CATEGORY category, qint64 value) {
  const QString name = CounterName(category);
  if (name.isEmpty() || m_file.damaged()) return false;
  QString text;
  if (m_file.read(text) != UserDataFile::ReadStatus::Read) return false;
  pugi::xml_document doc;
  if (!parse(text, doc)) return false;
  pugi::xml_node stats = doc.child("Map").child("Statistics");
  if (!stats) return false;
  const QByteArray nameUtf8 = name.toUtf8();
  pugi::xml_node info = stats.find_child_by_attribute("info", "key", nameUtf8.constData());
  if (info) {
    const qint64 next = changed(mode, toNumber(QString::fromUtf8(info.attribute("value").value())), value);
    // A missing value attribute was read as empty text above and so counted as 0; it has to be
    // created before it can be set.
    if (!info.attribute("value")) info.append_attribute("value");
    info.attribute("value").set_value(QByteArray::number(next).constData());
    if (!info.attribute("timestamp")) info.append_attribute("timestamp");
    info.attribute("timestamp").set_value(nowText().toUtf8().constData());
  } else {
    // The first change of a counter stores value as it is in every mode; for Add that equals
    // adding to 0.
    info = stats.append_child("info");
    info.append_attribute("key").set_value(nameUtf8.constData());
    info.append_attribute("value").set_value(QByteArray::number(value).constData());
    info.append_attribute("timestamp").set_value(nowText().toUtf8().constData());
  }
  if (!m_file.write(serialise(doc), false)) return false;

  // Memory follows only what reached the file.
  const int at = m_values.indexOf(name);
  // Memory applies the mode to its own held number, with the same rule for a first change, and
  // stores the result as text like loadText does.
  const qint64 next = at < 0 ? value : changed(mode, toNumber(m_values.valueAt(at).toString()), value);
  m_values.setItem(name, Variant(QString::number(next)));
  return true;
}

QString CStatistics::GetStatisticInfo() const {
  QString out;
  for (const auto& [name, value] : m_values)
    if (isCounterName(name)) out += QLatin1Char('&') + name + QLatin1Char('=') + value.toString();
  return out;
}

}  // namespace ky
