/*
 * Holds nine small settings, seven texts and two numbers, as fields of one record stored in
 * settings.dat. The constructor makes the fields from kRows, and text, setText, flag and setFlag
 * reach them by index. Save writes nothing until Load has been called, and between StartGroupWork
 * and EndGroupWork it only notes the request, so that a group of changes ends in a single write.
 */
#include "app/CUsrSettings.h"

#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/CDatItem.h"
#include "foundation/base/DebugSink.h"

#include <pugixml.hpp>

namespace ky {
namespace {

struct SettingRow {
  const char* element;
  const char* key;
  bool number;
  const char* label;
};

// In creation order, which is the order of the elements in settings.dat. The seven
// texts share the key "prefs_value" and are told apart by their element names.
constexpr SettingRow kRows[CUsrSettings::kFieldCount] = {
    {"ANN_TITLE1", "prefs_value", false, "Announcements Title 1"},
    {"ANN_TITLE2", "prefs_value", false, "Announcements Title 2"},
    {"ANN_DETAIL1", "prefs_value", false, "Announcements Detail 1"},
    {"ANN_DETAIL2", "prefs_value", false, "Announcements Detail 2"},
    {"ANN_ID1", "prefs_value", false, "Announcements Id 1"},
    {"ANN_ID2", "prefs_value", false, "Announcements Id 2"},
    {"ANN_TIMESTAMP", "prefs_value", false, "Announcements Timestamp"},
    {"MODE_GZIP", "MODE_GZIP", true, "Mode Gzip"},
    {"SEND_GZIP", "SEND_GZIP", true, "Send Gzip"},
};

}  // namespace

CUsrSettings::CUsrSettings()
    : DatItemForwarder(std::make_shared<CDatItem>()),
      m_file(QStringLiteral("settings"), QStringLiteral("settings.dat"), QStringLiteral("settings.dat"),
             QStringLiteral("settings")) {
  m_data->init(this, nullptr, QStringLiteral("User Settings"), QString(), QStringLiteral("UsrSets"));
  for (int i = 0; i < kFieldCount; ++i) {
    const SettingRow& row = kRows[i];
    const QString key = QString::fromLatin1(row.key);
    const QString element = QString::fromLatin1(row.element);
    const QString label = QString::fromLatin1(row.label);
    if (row.number) {
      auto f = std::make_shared<CDatFieldLong>();
      // The element name is passed only where it differs from the key. Both number rows, such as
      // MODE_GZIP, use the same name for the two and so pass an empty one.
      f->init(this, key, label, 0, 0, element == key ? QString() : element, true, false);
      m_fields[static_cast<size_t>(i)] = f;
    } else {
      auto f = std::make_shared<CDatFieldString>();
      f->init(this, key, label, QString(), 0, element, true, false);
      m_fields[static_cast<size_t>(i)] = f;
    }
  }
}

CUsrSettings::~CUsrSettings() {
  ObjectCleanup();
  kyLog(QStringLiteral("CUsrSettings TERMINATE"));
}

// The index i is the row's place in kRows, counted from 0, and must stay below kFieldCount; the
// same holds for setText, flag and setFlag.
QString CUsrSettings::text(int i) const {
  const DatFieldRef& f = m_fields[static_cast<size_t>(i)];
  return f ? f->Value().toString() : QString();
}

void CUsrSettings::setText(int i, const QString& v) {
  if (const DatFieldRef& f = m_fields[static_cast<size_t>(i)]) f->ValidateAndSet(v);
}

bool CUsrSettings::flag(int i) const {
  const DatFieldRef& f = m_fields[static_cast<size_t>(i)];
  // A missing field reads as false, and a number other than 0 as true.
  return f && f->Value().toLong() != 0;
}

void CUsrSettings::setFlag(int i, bool v) {
  if (const DatFieldRef& f = m_fields[static_cast<size_t>(i)]) f->ValidateAndSet(Variant(qint64(v ? 1 : 0)));
}

bool CUsrSettings::Load() {
  // Set before the reading and whatever its result, so that Save also works after a failed read.
  // The group holds back a Save asked for while ReadXML fills the fields.
  m_loaded = true;
  StartGroupWork();
  pugi::xml_document doc;
  const bool ok = m_file.readRecord(doc, "UsrSets");
  if (ok) {
    bool valid = true;
    m_data->ReadXML(doc.document_element(), valid, nullptr);
  }
  EndGroupWork();
  return ok;
}

bool CUsrSettings::Save() {
  // True here means that nothing failed, not that the file was written; the same goes for a save
  // held back by a group.
  if (!m_loaded) return true;
  if (m_groupDepth > 0) {
    m_savePending = true;
    return true;
  }
  return write();
}

bool CUsrSettings::write() { return m_data && m_file.writeRecord(*m_data); }

void CUsrSettings::StartGroupWork() { ++m_groupDepth; }

void CUsrSettings::EndGroupWork() {
  if (m_groupDepth <= 0) {
    kyErr(QStringLiteral("CUsrSettings.EndGroupWork without StartGroupWork"));
    return;
  }
  --m_groupDepth;
  // Groups may nest: from depth 2, the first call goes down to 1 and writes nothing, and the
  // second reaches 0 and writes once, however many saves were asked for.
  if (m_groupDepth == 0 && m_savePending) {
    m_savePending = false;
    write();
  }
}

void CUsrSettings::ObjectCleanup() {
  if (m_data) m_data = ObjectDelete(m_data);
  for (DatFieldRef& f : m_fields)
    if (f) f = ObjectDelete(f);
}

}  // namespace ky
