/*
 * Common base of the split-file lists: it joins a plain record, m_inner, to the typed list,
 * m_item, that holds the items. Walks, counts and progress go through interfaces that m_item may
 * implement, found by dynamic_cast, so each use checks for null. The list counts its modified
 * children and sets the record's modified flag from that count. init must run before the other
 * methods have items to work on.
 */
#include "foundation/items/CDatSplitList.h"

#include "foundation/storage/CSplitWriter.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/host/IAppHost.h"
#include "foundation/items/IDatListOwner.h"
#include "foundation/items/IItemIterator.h"

#include <pugixml.hpp>

namespace ky {

CDatSplitList::CDatSplitList(std::shared_ptr<CDatItem> inner)
    : m_inner(std::move(inner)), m_children(CUtlArrayKeyed::create()) {}

CDatSplitList::~CDatSplitList() = default;

void CDatSplitList::init(IDatItem* itemIn, IDatItem* parentIn, const QString& labelIn, const QString& keyIn,
                         const QString& tagName, std::shared_ptr<CSplitWriter> objStorage) {
  m_item = itemIn;
  m_writer = std::move(objStorage);
  // The inner record is given this list, not itemIn, as its item.
  m_inner->init(this, parentIn, labelIn, keyIn, tagName);
}

IItemIterator* CDatSplitList::iterator() const { return dynamic_cast<IItemIterator*>(m_item); }
IDatListOwner* CDatSplitList::owner() const { return dynamic_cast<IDatListOwner*>(m_item); }

std::shared_ptr<CSplitWriter> CDatSplitList::writerFor(const CUtlXMLWriter& xmlWriter) const {
  // The split file behind the given XML writer wins over the one from init, so a save can go to
  // another file.
  if (auto w = std::dynamic_pointer_cast<CSplitWriter>(xmlWriter.writerObj())) return w;
  return m_writer;
}

void CDatSplitList::setIsModified(bool isModified) {
  IItemIterator* it = iterator();
  if (!it) return;
  // For a batch list that counts no items yet, the walk is started before count() is read below.
  if (isBatch() && it->count() == 0) it->GetFirst(IAllocItem::kTNOPRESERVE);
  m_numChildrenModified = isModified ? it->count() : 0;
  m_inner->setIsModified(isModified);
}

void CDatSplitList::ChildModifiedFlagChanged(IDatItem*, bool isMod) {
  if (m_bulk) return;
  if (isMod) {
    // Only the steps between 0 and 1 reach the record. With two children modified and then saved,
    // the count runs 0, 1, 2, 1, 0: the flag is set at the first step and cleared at the last.
    if (m_numChildrenModified++ == 0) m_inner->setIsModified(true);
  } else if (m_numChildrenModified > 0) {
    if (m_numChildrenModified-- == 1) m_inner->setIsModified(false);
  }
}

bool CDatSplitList::Validate() {
  IItemIterator* it = iterator();
  if (!it) return false;
  DatItemRef item = it->GetFirst(IAllocItem::kTNOPRESERVE);
  const int count = it->count();
  IDatListOwner* progress = isBatch() ? owner() : nullptr;
  const bool showProgress = progress && progress->ValidatorProgressBar() && count > 0;
  if (showProgress) progress->ProgressStart(QStringLiteral("Validating..."), count);
  bool result = true;
  while (item) {
    if (showProgress) progress->ProgressStep(1);
    result = item->Validate() && result;
    appHost().DoEvents();
    // Stops at the first invalid item, but still passes ProgressEnd below. An empty list is valid;
    // one without an iterator is not.
    if (!result) break;
    item = it->GetNext(IAllocItem::kTNOPRESERVE);
  }
  if (showProgress) progress->ProgressEnd();
  return result;
}

QString CDatSplitList::GetExtClipText() {
  QString text = m_inner->GetExtClipText();
  IItemIterator* it = iterator();
  if (!it) return {};
  for (DatItemRef item = it->GetFirst(IAllocItem::kTNOPRESERVE); item; item = it->GetNext(IAllocItem::kTNOPRESERVE)) {
    // The separator goes in only after existing text, so an empty record text leaves no blank
    // first line.
    if (!text.isEmpty()) text += QStringLiteral("\r\n");
    text += item->GetExtClipText();
  }
  return text;
}

DatItemRef CDatSplitList::CreateChild(const pugi::xml_node& node) {
  return m_item ? m_item->CreateChild(node) : nullptr;
}

bool CDatSplitList::AddChildren(const QString& sKey, const ObjectRef& obj) {
  return m_item && m_item->AddChildren(sKey, obj);
}

void CDatSplitList::ObjectCleanup() {
  // With m_item null, iterator() and owner() return null, and the methods that need them return
  // early.
  m_item = nullptr;
  if (m_inner) ObjectDelete(m_inner);
  if (m_children) ObjectDelete(m_children);
}

}  // namespace ky
