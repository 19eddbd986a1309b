/*
 * Keeps the seller's partner entries in step with the partner catalogue and stores them in
 * partner.dat. Load reads the stored entries, then removes those the catalogue has dropped and
 * adds the new ones, all inside one group so that the file is written at most once. Entries save
 * through their list, and Save writes only after Load has begun and outside group work.
 */
#include "listings/CUsrPartnerList.h"

#include <QSet>
#include <pugixml.hpp>

#include "app/CGblPartner.h"
#include "app/CGblPartnerList.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/base/DebugSink.h"
#include "listings/CUsrPartner.h"

namespace ky {

CUsrPartnerList::CUsrPartnerList(std::shared_ptr<CGblPartnerList> catalogue)
    : DatItemForwarder(CDatItemList::create()),
      m_catalogue(std::move(catalogue)),
      m_file(QStringLiteral("partner"), QStringLiteral("partner.dat"), QStringLiteral("partner.dat"),
             QStringLiteral("partners")) {
  m_data->init(this, nullptr, QStringLiteral("Partners"), QString(), QStringLiteral("partners"));
}

CUsrPartnerList::~CUsrPartnerList() {
  kyLog(QStringLiteral("CUsrPartnerList TERMINATE"));
  CUsrPartnerList::ObjectCleanup();
}

void CUsrPartnerList::ObjectCleanup() {
  if (m_data) m_data->ObjectCleanup();
  m_catalogue.reset();
}

std::shared_ptr<CUsrPartner> CUsrPartnerList::NewItem() {
  auto entry = std::make_shared<CUsrPartner>();
  entry->init(this, QString());
  return entry;
}

DatItemRef CUsrPartnerList::CreateChild(const pugi::xml_node&) { return NewItem(); }

std::shared_ptr<CUsrPartner> CUsrPartnerList::addEntry(const QString& name) {
  auto entry = std::make_shared<CUsrPartner>();
  entry->init(this, name);
  entry->CommitAdd();
  return entry;
}

std::shared_ptr<CUsrPartner> CUsrPartnerList::at(int index) const {
  return std::dynamic_pointer_cast<CUsrPartner>(m_data->childAt(index));
}

std::shared_ptr<CUsrPartner> CUsrPartnerList::Partner(const QString& varName) const {
  return std::dynamic_pointer_cast<CUsrPartner>(m_data->child(varName));
}

QStringList CUsrPartnerList::names() const {
  QStringList out;
  for (int i = 0; i < count(); ++i) out << m_data->childAt(i)->key();
  return out;
}

bool CUsrPartnerList::partnerAccepted(const QString& name) const {
  const std::shared_ptr<CUsrPartner> p = Partner(name);
  return p && p->Accepted() && p->Accepted()->flag();
}

bool CUsrPartnerList::Load() {
  // Set before any change is made, because Save refuses to write while this is false.
  m_loaded = true;
  // Every entry added or removed below asks for a save; the group turns these into one write, or
  // none when the catalogue changed nothing.
  StartGroupWork();
  // A file that cannot be read is kept as it is for this run (UserDataFile): the
  // entries then come from the catalogue alone and nothing is written over it.
  pugi::xml_document doc;
  if (m_file.readRecord(doc, "partners")) {
    bool valid = true;
    m_data->ReadXML(doc.document_element(), valid);
  }
  followCatalogue();
  EndGroupWork();
  return true;
}

void CUsrPartnerList::followCatalogue() {
  // Going on with an unread catalogue would make every stored partner look withdrawn and delete it
  // along with its accepted flag.
  if (!m_catalogue || !m_catalogue->fileRead()) {
    kyErr(QStringLiteral("Partners: the partner catalogue could not be read; the stored partners are kept as they are"));
    return;
  }
  QStringList fresh;  // catalogue order, each name once
  QSet<QString> left;
  for (const auto& p : m_catalogue->Partners()) {
    if (left.contains(p->Name())) continue;
    left.insert(p->Name());
    fresh << p->Name();
  }
  QStringList gone;
  for (const QString& name : names()) {
    // What remains in left afterwards is new. With A, B, C in the catalogue and B, D stored, B
    // leaves the set, D goes to gone, and A and C are added in catalogue order.
    if (!left.remove(name)) gone << name;
  }
  for (const QString& name : gone) {
    if (const std::shared_ptr<CUsrPartner> p = Partner(name)) {
      kyLog(QStringLiteral("Partners: '") + name + QStringLiteral("' is no longer offered and is removed"));
      p->CommitDelete();
    }
  }
  for (const QString& name : fresh)
    if (left.contains(name)) addEntry(name);
}

bool CUsrPartnerList::Save() {
  if (!m_loaded) return false;
  if (m_groupDepth > 0) {
    // True means here that the write is noted, not done; ListChanged waits for it as well.
    m_savePending = true;
    return true;
  }
  if (!m_file.writeRecord(*this)) return false;
  emit ListChanged();
  return true;
}

void CUsrPartnerList::StartGroupWork() { ++m_groupDepth; }

void CUsrPartnerList::EndGroupWork() {
  if (m_groupDepth <= 0) {
    kyErr(QStringLiteral("Partners: EndGroupWork without StartGroupWork"));
    return;
  }
  // Only the outermost end writes, and only if a save was asked for; the depth is already zero, so
  // Save does not defer again.
  if (--m_groupDepth == 0 && m_savePending) {
    m_savePending = false;
    Save();
  }
}

void CUsrPartnerList::RaiseModified(KyObject* child, bool) {
  if (auto* entry = dynamic_cast<CUsrPartner*>(child)) emit ChildModified(entry);
}

void CUsrPartnerList::Paste(IDatItem& srcObj) {
  m_data->Paste(srcObj);
  auto* src = dynamic_cast<CUsrPartnerList*>(&srcObj);
  if (!src || src == this) return;
  for (int i = 0; i < src->count(); ++i) {
    const std::shared_ptr<CUsrPartner> from = src->at(i);
    if (!from) continue;
    std::shared_ptr<CUsrPartner> to = Partner(from->Name());
    // Entries are matched by name, so one that exists here is updated in place and keeps its
    // object.
    if (!to) to = addEntry(from->Name());
    to->Paste(*from);
  }
}

DatItemRef CUsrPartnerList::Copy() {
  // The copy has not been through Load, so the saves that Paste triggers on it write nothing to
  // partner.dat.
  auto copy = std::make_shared<CUsrPartnerList>();
  copy->Paste(*this);
  return copy;
}

}  // namespace ky
