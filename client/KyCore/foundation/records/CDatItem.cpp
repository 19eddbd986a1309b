/*
 * Keeps a record's fields in one ordered list and runs the check, paste, clipboard text and XML as
 * loops over it. Events go to the typed record given to init, or to this object when there is
 * none. A change of the modified flag is reported to the parent, which is how it climbs.
 */
#include "foundation/records/CDatItem.h"

#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatFieldCursor.h"
#include "foundation/records/DatText.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"

#include <pugixml.hpp>

namespace ky {

CDatItem::~CDatItem() {
  kyLog(QStringLiteral("CDatItem TERMINATE"));
  CDatItem::ObjectCleanup();
}

void CDatItem::init(IDatItem* itemIn, IDatItem* parentIn, const QString& labelIn, const QString& keyIn,
                    const QString& tagName) {
  // Both pointers are borrowed: ObjectCleanup only clears them.
  m_item = itemIn;
  m_parent = parentIn;
  m_label = labelIn;
  m_key = keyIn;
  m_tag = tagName;
}

void CDatItem::setIsModified(bool isModified) {
  const bool changed = m_modified != isModified;
  m_modified = isModified;
  // Only a real change is reported, since a parent list counts its modified children and would
  // count a repeated true twice.
  if (changed && m_parent) m_parent->ChildModifiedFlagChanged(m_item ? m_item : this, isModified);
}

bool CDatItem::Validate() {
  bool ok = true;
  for (const DatFieldRef& f : m_fields) ok = f->isValid() && ok;
  return ok;
}

void CDatItem::Paste(IDatItem& srcObj) {
  if (&srcObj == this || &srcObj == m_item) return;
  const DatFields& src = srcObj.Fields();
  IDatItem* typed = m_item ? m_item : this;
  // Records of different length share only the leading positions: 5 fields pasted into 3 set 3.
  const size_t n = std::min(src.size(), m_fields.size());
  for (size_t i = 0; i < n; ++i) {
    IDatField& f = *m_fields[i];
    // Equal values raise no event, so pasting an identical record leaves the modified flag as it
    // was.
    if (f.SameValue(*src[i])) continue;
    f.SetRawValueFrom(*src[i]);
    typed->RaiseModified(&f, false);
    typed->setIsModified(true);
  }
}

void CDatItem::writeStart(CUtlXMLWriter& xmlWriter) {
  if (m_parent) {
    xmlWriter.TagPush(m_tag, {XmlAttribute(u"key", m_key)});
  } else {
    const QString version = appHost().AppVersion();
    xmlWriter.TagPush(m_tag, {XmlAttribute(u"key", m_key), XmlAttribute(u"appVersion", version)});
  }
  for (const DatFieldRef& f : m_fields) f->WriteXML(xmlWriter);
}

void CDatItem::WriteXML(CUtlXMLWriter& xmlWriter, KyObject*) {
  writeStart(xmlWriter);
  xmlWriter.TagPop();
}

bool CDatItem::ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject*) {
  if (!node || !DatFieldCursor::sameName(node.name(), m_tag)) return false;
  // A key set earlier, as by init, wins over the one in the document.
  if (m_key.isEmpty()) m_key = dattext::attributeText(node.attribute("key"));
  bool ok = true;
  // Has to stay open for the whole loop and on the very node object passed to the fields, because
  // the fast look-up compares its address.
  const DatFieldCursor cursor(node);
  for (const DatFieldRef& f : m_fields) ok = f->ReadXML(node, isValidIn) && ok;
  return ok;
}

QString CDatItem::GetExtClipText() {
  QString text;
  for (size_t i = 0; i < m_fields.size(); ++i) {
    if (i) text += QLatin1Char('\t');
    text += m_fields[i]->ValueText();
  }
  return text;
}

void CDatItem::ObjectCleanup() {
  m_item = nullptr;
  m_parent = nullptr;
  // The list is emptied before the fields are released, so a second call, such as the
  // destructor's, finds nothing left to release.
  DatFields fields;
  fields.swap(m_fields);
  for (DatFieldRef& f : fields) ObjectDelete(f);
}

}  // namespace ky
