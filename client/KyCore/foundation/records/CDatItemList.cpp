/*
 * Joins an inner CDatItem, which handles the list's own fields, with a keyed array of child
 * records. ReadXML lets the inner record read first, then has the typed list create a record for
 * each remaining element, fills it and adds it. The array's events come back through onItemAdded
 * and onItemToBeDeleted and are passed to the typed list. Modified flags travel upwards through a
 * count of modified children.
 */
#include "foundation/records/CDatItemList.h"

#include <cstring>
#include <utility>
#include <pugixml.hpp>

#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"

namespace ky {

namespace {
// The child record that ReadXML of a list is adding on this thread, and where, so
// that the list's handler of its ItemAdded event has it without looking it up again.
struct Adding {
  const CDatItemList* list = nullptr;
  int index = -1;
  IDatItem* child = nullptr;
};
thread_local Adding t_adding;
}  // namespace

CDatItemList::CDatItemList() : m_inner(CDatItem::create()), m_children(CUtlArrayKeyed::create()) {
  // Until init sets m_item, both handlers return without passing anything on.
  connect(m_children.get(), &CUtlArrayKeyed::ItemAdded, this, &CDatItemList::onItemAdded);
  connect(m_children.get(), &CUtlArrayKeyed::ItemToBeDeleted, this, &CDatItemList::onItemToBeDeleted);
}

CDatItemList::~CDatItemList() {
  kyLog(QStringLiteral("CDatItemList TERMINATE"));
  CDatItemList::ObjectCleanup();
}

void CDatItemList::init(IDatItem* itemIn, IDatItem* parentIn, const QString& labelIn, const QString& keyIn,
                        const QString& tagName) {
  m_item = itemIn;
  // The inner record serves this list, not itemIn, so a parent is told of the list as the changed
  // child.
  m_inner->init(this, parentIn, labelIn, keyIn, tagName);
}

DatItemRef CDatItemList::child(const QString& key) const {
  if (!m_children || !m_children->Exists(key)) return nullptr;
  return m_children->item(key).objectAs<IDatItem>();
}

DatItemRef CDatItemList::childAt(int index) const {
  if (!m_children || index < 0 || index >= m_children->count()) return nullptr;
  return m_children->at(index).objectAs<IDatItem>();
}

void CDatItemList::setIsModified(bool isModified) {
  // Keeps the children's own reports from changing the count during the loop; it is then set in
  // one go, and the parent hears at most one change, from the inner record.
  m_settingAll = true;
  const int n = childCount();
  for (int i = 0; i < n; ++i) {
    if (DatItemRef c = childAt(i)) c->setIsModified(isModified);
  }
  m_settingAll = false;
  m_numChildrenModified = isModified ? n : 0;
  m_inner->setIsModified(isModified);
}

void CDatItemList::ChildModifiedFlagChanged(IDatItem*, bool isMod) {
  if (m_settingAll) return;
  if (isMod) {
    // Only the steps between 0 and 1 reach the inner record. With two children modified in turn, 0
    // to 1 sets its flag and 1 to 2 does nothing; on the way back only 1 to 0 clears it.
    if (m_numChildrenModified++ == 0) m_inner->setIsModified(true);
  } else if (m_numChildrenModified > 0) {
    if (m_numChildrenModified-- == 1) m_inner->setIsModified(false);
  }
}

bool CDatItemList::Validate() {
  bool ok = true;
  const int n = childCount();
  for (int i = 0; i < n; ++i) {
    if (DatItemRef c = childAt(i)) ok = c->Validate() && ok;
  }
  return ok;
}

void CDatItemList::WriteXML(CUtlXMLWriter& xmlWriter, KyObject*) {
  m_inner->writeStart(xmlWriter);
  const int n = childCount();
  for (int i = 0; i < n; ++i) {
    if (DatItemRef c = childAt(i)) c->WriteXML(xmlWriter, nullptr);
  }
  xmlWriter.TagPop();
}

bool CDatItemList::isOwnTag(const char* name) {
  if (!m_haveOwnTags) {
    // The tags are gathered once, at the first call, so the list's fields must be complete before
    // it is first read.
    for (const DatFieldRef& f : Fields()) m_ownTags.push_back(f->XMLTagName().toUtf8());
    m_haveOwnTags = true;
  }
  for (const QByteArray& t : m_ownTags) {
    if (std::strcmp(t.constData(), name) == 0) return true;
  }
  return false;
}

bool CDatItemList::ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject*) {
  // Tested here as well because the inner record's false, which can also mean a failed field, does
  // not stop the children from being read.
  if (!node || QString::fromUtf8(node.name()) != XMLTagName()) return false;
  bool ok = m_inner->ReadXML(node, isValidIn);
  IDatItem* typed = m_item ? m_item : this;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || isOwnTag(c.name())) continue;
    DatItemRef childItem = typed->CreateChild(c);
    if (!childItem) {
      kyErr(QStringLiteral("ReadXML - ") + XMLTagName() + QStringLiteral(": no record for element ") +
            QString::fromUtf8(c.name()));
      ok = false;
      continue;
    }
    // Read before Add, because the child may take its key from its own element and the array needs
    // that key.
    ok = childItem->ReadXML(c, isValidIn, nullptr) && ok;
    const QString childKey = childItem->key();
    // Add refuses a key that is there already, and the first child of a key stays.
    const Adding outer = std::exchange(t_adding, Adding{this, m_children->count(), childItem.get()});
    const bool added = m_children->Add(childKey, Variant(childItem));
    t_adding = outer;
    if (!added) {
      // A repeated key is logged and its record released, but the result does not become false for
      // it.
      kyErr(QStringLiteral("ReadXML - ") + XMLTagName() + QStringLiteral(": a second child record with key '") +
            childKey + QStringLiteral("' is left out"));
      ObjectDelete(childItem);
    }
  }
  return ok;
}

QString CDatItemList::GetExtClipText() {
  QString text = m_inner->GetExtClipText();
  const int n = childCount();
  for (int i = 0; i < n; ++i) {
    DatItemRef c = childAt(i);
    if (!c) continue;
    // The first child gets no line break when the list has no text of its own; later children get
    // one even if the text so far is empty.
    if (!text.isEmpty() || i > 0) text += QStringLiteral("\r\n");
    text += c->GetExtClipText();
  }
  return text;
}

void CDatItemList::onItemAdded(const QString&, int index) {
  if (!m_item) return;
  // Both list and index must match, so an addition made elsewhere during the read takes the normal
  // look-up.
  if (t_adding.list == this && t_adding.index == index) {
    m_item->RaiseChildAdded(t_adding.child);  // the record being read
    return;
  }
  if (DatItemRef c = childAt(index)) m_item->RaiseChildAdded(c.get());
}

void CDatItemList::onItemToBeDeleted(const QString&, int index) {
  if (!m_item) return;
  // Looks the child up by index, so it must still be in the array when this event arrives.
  if (DatItemRef c = childAt(index)) m_item->RaiseChildToBeDeleted(c.get());
}

void CDatItemList::ObjectCleanup() {
  // Cleared first, so that nothing raised during the cleanup reaches the typed list.
  m_item = nullptr;
  if (m_inner) m_inner->ObjectCleanup();
  if (m_children) {
    // This extra reference keeps the array alive until the children are released and it is
    // emptied.
    std::shared_ptr<CUtlArrayKeyed> children = m_children;
    children->setEventRaise(false);
    const int n = children->count();
    for (int i = 0; i < n; ++i) ObjectDelete(children->at(i).toObject());
    children->removeAll();
  }
  m_numChildrenModified = 0;
}

}  // namespace ky
