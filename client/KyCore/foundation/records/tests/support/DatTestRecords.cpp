/*
 * Builds the typed records and lists the tests work on, and turns fields or items into XML text.
 * Each create function stores the layouts, runs the one for the object's own fields and then binds
 * the inner data object to its parent and key. A change is logged by key where it arrives and then
 * passed to the parent, so it reaches the top list step by step. The stored layouts are used again
 * when a record is copied or a list makes children while reading.
 */
#include "DatTestRecords.h"

#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDate.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/base/CUtlXMLWriter.h"

#include <pugixml.hpp>

namespace ky::test {

// A null layout is allowed and gives a record without fields, which is how emptyRecord works.
std::shared_ptr<TestRecord> TestRecord::create(const Layout& layout, IDatItem* parent, const QString& key,
                                               const QString& tag) {
  auto r = std::make_shared<TestRecord>();
  r->m_layout = layout;
  if (layout) layout(*r);
  r->m_data->init(r.get(), parent, QStringLiteral("Test record"), key, tag);
  return r;
}

// Rebuilds the fields from the stored layout, then pastes the values. The check is handed over
// first so that it is in place during the paste. The event log and modified flag are cleared last,
// so that the copy starts unmodified whatever the paste raised. The copy has no parent.
DatItemRef TestRecord::Copy() {
  auto copy = create(m_layout, nullptr, key(), XMLTagName());
  copy->check = check;
  copy->Paste(*this);
  copy->modified.clear();
  copy->setIsModified(false);
  return copy;
}

// The parent is told that this record changed, not which field did.
void TestRecord::RaiseModified(KyObject* child, bool) {
  if (auto* f = dynamic_cast<IDatField*>(child)) modified << f->key();
  if (IDatItem* p = Parent()) p->RaiseModified(this, false);
}

void TestRecord::RaiseFieldInvalid(IDatField*, const QString& msg) { invalid << msg; }

std::shared_ptr<TestList> TestList::create(const TestRecord::Layout& ownLayout,
                                           const TestRecord::Layout& childLayout, IDatItem* parent,
                                           const QString& key) {
  auto l = std::make_shared<TestList>();
  l->m_ownLayout = ownLayout;
  l->m_childLayout = childLayout;
  if (ownLayout) ownLayout(*l);  // the list's own fields belong to the typed list
  // A list without a parent is the root element. The name "List" must stay the same as the one
  // CreateChild looks for, or nested lists would be read back as records.
  l->m_data->init(l.get(), parent, QStringLiteral("Test list"), key,
                  parent ? QStringLiteral("List") : QStringLiteral("Top"));
  return l;
}

// The key goes both to the record and to the collection; the two must agree for a lookup by key to
// find the record that bears it.
std::shared_ptr<TestRecord> TestList::addRecord(const QString& key) {
  auto r = TestRecord::create(m_childLayout, this, key);
  m_data->Children()->Add(key, Variant(r));
  return r;
}

std::shared_ptr<TestList> TestList::addList(const QString& key) {
  auto l = create(m_ownLayout, m_childLayout, this, key);
  m_data->Children()->Add(key, Variant(l));
  return l;
}

// Called with the element of a child to be read. The child starts without a key, and any element
// not named "List" becomes a record.
DatItemRef TestList::CreateChild(const pugi::xml_node& node) {
  if (QString::fromUtf8(node.name()) == QLatin1String("List")) return create(m_ownLayout, m_childLayout, this);
  return TestRecord::create(m_childLayout, this);
}

// When Quantity changes in record "21" of list "L2", the record logs "Quantity", L2 logs "21" and
// the top list logs "L2".
void TestList::RaiseModified(KyObject* child, bool) {
  if (auto* f = dynamic_cast<IDatField*>(child)) modified << f->key();
  else if (auto* r = dynamic_cast<IDatItem*>(child)) modified << r->key();
  if (IDatItem* p = Parent()) p->RaiseModified(this, false);
}

std::shared_ptr<TestRecord> emptyRecord() { return TestRecord::create(nullptr, nullptr, QStringLiteral("1")); }

QString written(IDatField& f) {
  CUtlXMLWriter w;
  w.init(0);
  f.WriteXML(w);
  return w.contents();
}

QString indented(IDatItem& r) {
  CUtlXMLWriter w;
  w.init(0);
  w.setPretty(true);
  r.WriteXML(w);
  return w.contents();
}

// The created fields are not kept here: init ties each one to the record, where fieldOf finds it
// by key. Reserve, Computed and Glints are left unset by the XML tests' fillItem, so they make the
// round trip with their starting values.
void everyKindItemLayout(IDatItem& r) {
  CDatFieldString::create()->init(&r, "Title", "Title", "", 80);
  CDatFieldString::create()->init(&r, "Description", "Description");
  CDatFieldLong::create()->init(&r, "Quantity", "Quantity", 1);
  CDatFieldDate::create()->init(&r, "StartDate", "Start date");
  CDatFieldDate::create()->init(&r, "EndDate", "End date");
  CDatFieldBoolean::create()->init(&r, "Gift", "Gift", false);
  CDatFieldCurrency::create()->init(&r, "Price", "Price", Money{}, 0, QString(), false);
  CDatFieldCurrency::create()->init(&r, "Reserve", "Reserve", Money{}, 0, QString(), true);
  CDatFieldCurrency::create()->init(&r, "Rate", "Rate", Money{}, 0, QString(), false, false, false, true);
  CDatFieldLong::create()->init(&r, "Computed", "Computed", 0, 0, QString(), false, true);
  CDatFieldDict::create()->init(&r, "SiteOptions", "Site options");
  CDatFieldImgSet::create()->init(&r, "Images", "Pictures", nullptr, QString(), QString(), true);
  CDatFieldGlintSet::create()->init(&r, "Glints", "Glintline pictures");
}

// Nested lists get this layout too, as addList and CreateChild pass it on.
void everyKindListLayout(IDatItem& r) {
  CDatFieldString::create()->init(&r, "Name", "Name", "");
  CDatFieldSiteInfo::create()->init(&r, "SiteInfo", "Site accounts");
}

}  // namespace ky::test
