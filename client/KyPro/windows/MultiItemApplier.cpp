/*
 * Carries one edit over to several batch listings. The fields that differ between the before and
 * edited copies are collected by position, and Run applies them twice: first to a copy of each
 * target, which is validated, then to the targets themselves, which are committed one by one. No
 * target is changed until every copy has passed, and a failed commit sets the changed ones back.
 * The rules chosen at construction decide how object values are treated: Listing handles pictures
 * and dictionaries, Store only pictures.
 */
#include "windows/MultiItemApplier.h"

#include <QCoreApplication>

#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/DatPictureSet.h"
#include "listings/CUsrBatchItem.h"
#include "shell/Utilities.h"

namespace ky {

namespace {

// The special cases are chosen by comparing label texts, so these must match the fields' labels
// exactly.
const QString kReserve = QStringLiteral("Reserve");
const QString kBuyNow = QStringLiteral("Buy Now Price");
const QString kSiteSpecific = QStringLiteral("Site Specific");
const QString kItemSpecific1 = QStringLiteral("Item Specific1");
const QString kItemSpecific2 = QStringLiteral("Item Specific2");
const QString kImages = QStringLiteral("Images");
const QString kGlints = QStringLiteral("Glints");
const QString kCategory = QStringLiteral("Category");
const QString kSecondCategory = QStringLiteral("SecondCategory");
const QString kLineEnd = QStringLiteral("\r\n");

bool isPictureLabel(const QString& label) { return label == kImages || label == kGlints; }

// Null when no copy is made or it is of another type; both callers treat that as a failure.
std::shared_ptr<CUsrBatchItem> copyOf(CUsrBatchItem& item) {
  return std::dynamic_pointer_cast<CUsrBatchItem>(item.Copy());
}

// Copies lent for the edit go back to the allocator however the edit ends.
class Copies {
 public:
  ~Copies() {
    for (auto& c : m_items)
      if (c) Utilities::ReleaseItem(DatItemRef(c));
  }
  void add(std::shared_ptr<CUsrBatchItem> c) { m_items.push_back(std::move(c)); }
  const std::shared_ptr<CUsrBatchItem>& at(size_t i) const { return m_items[i]; }

 private:
  std::vector<std::shared_ptr<CUsrBatchItem>> m_items;
};

QString titleOf(const CUsrBatchItem& item) { return Utilities::FieldText(item.title(), false); }

}  // namespace

MultiItemApplier::MultiItemApplier(CUsrBatchItem& before, CUsrBatchItem& edited, Rules rules)
    : m_before(before), m_edited(edited), m_rules(rules), m_commit([](CUsrBatchItem& item) {
        return item.CommitModify();
      }) {
  // The comparison is made at once, so edited must already hold the finished edit. Of the methods
  // here, only setZeroTyped compares again.
  collect();
}

void MultiItemApplier::collect() {
  m_changed.clear();
  const DatFields& a = m_before.Fields();
  const DatFields& b = m_edited.Fields();
  // Only positions present in both lists count, and empty slots are passed over.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] && b[i] && FieldChanged(*a[i], *b[i])) m_changed.push_back(i);
}

void MultiItemApplier::setZeroTyped(bool reserve, bool buyNow) {
  m_reserveZero = reserve;
  m_buyNowZero = buyNow;
  collect();
}

bool MultiItemApplier::FieldChanged(const IDatField& before, const IDatField& edited) const {
  try {
    const QString& label = edited.label();
    // A set flag makes the field count as changed even when the values are equal: a reserve of 0
    // before and 0 typed is still applied to the targets.
    if ((label == kReserve && m_reserveZero) || (label == kBuyNow && m_buyNowZero)) return true;
    const Variant value = edited.Value();
    if (!value.isObject()) return !(value == before.Value());
    // Objects are not compared with the old copy. A picture set or dictionary counts as changed as
    // soon as it holds an entry, so emptying one in the edit changes no target.
    if (isPictureLabel(label)) {
      const auto* set = dynamic_cast<const DatPictureSet*>(&edited);
      return set && set->count() > 0;
    }
    if (m_rules == Rules::Store) return false;
    if (label == kSiteSpecific || label == kItemSpecific1 || label == kItemSpecific2) {
      const auto* dict = dynamic_cast<const CDatFieldDict*>(&edited);
      return dict && dict->Dict().Count() > 0;
    }
    return false;
  } catch (const std::exception&) {
    // A field whose value cannot be read counts as unchanged and is left out of the edit.
    return false;
  }
}

void MultiItemApplier::applyField(const IDatField& edited, CUsrBatchItem& target, size_t position) const {
  DatFields& fields = target.Fields();
  // The position comes from the edited copy, so this relies on the target listing its fields in
  // the same order.
  if (position >= fields.size() || !fields[position]) return;
  IDatField& field = *fields[position];
  const QString& label = field.label();
  if (isPictureLabel(label)) {
    auto* to = dynamic_cast<DatPictureSet*>(&field);
    const auto* from = dynamic_cast<const DatPictureSet*>(&edited);
    if (!to || !from) return;
    // Pictures are only ever added; those the listing holds stay.
    for (const DatPictureSet::Entry& e : *from)
      if (!to->IsUsed(e.name)) to->Add(e.name, e.image);
    return;
  }
  if (m_rules == Rules::Listing) {
    if (label == kSiteSpecific || label == kItemSpecific1 || label == kItemSpecific2) {
      auto* to = dynamic_cast<CDatFieldDict*>(&field);
      const auto* from = dynamic_cast<const CDatFieldDict*>(&edited);
      if (!to || !from) return;
      // The site options typed join the listing's own; item specifics replace them.
      if (label != kSiteSpecific) to->Dict().RemoveAll();
      // If the listing holds a=1 and the edit b=3, site options end as a=1 and b=3, while item
      // specifics end as b=3 alone.
      for (const auto& [key, value] : from->Dict()) to->Dict().setItem(key, value);
      return;
    }
    field.SetRawValue(edited.Value());
    // The item specifics belonged to the category that was replaced.
    if (label == kCategory) {
      // ApplyTo works in order of position, so specifics from the same edit are written after this
      // clearing only if their fields come later than the category.
      target.ItemSpecific()->Dict().RemoveAll();
      target.ItemSpecific1()->Dict().RemoveAll();
    } else if (label == kSecondCategory) {
      target.ItemSpecific()->Dict().RemoveAll();
      target.ItemSpecific2()->Dict().RemoveAll();
    }
    return;
  }
  // Under the store rules object values other than pictures are not carried over.
  if (edited.Value().isObject()) return;
  field.SetRawValue(edited.Value());
}

void MultiItemApplier::ApplyTo(CUsrBatchItem& target) const {
  const DatFields& fields = m_edited.Fields();
  for (size_t position : m_changed)
    if (position < fields.size() && fields[position]) applyField(*fields[position], target, position);
}

bool MultiItemApplier::trial(const std::vector<std::shared_ptr<CUsrBatchItem>>& targets) {
  bool allValid = true;
  for (const auto& target : targets) {
    if (!target) continue;
    const std::shared_ptr<CUsrBatchItem> copy = copyOf(*target);
    if (!copy) {
      allValid = false;
      m_message += QStringLiteral("Item with title '") + titleOf(*target) +
                   QStringLiteral("' could not be checked") + kLineEnd;
      // The loop goes on after a failure so that the message names every listing that has a
      // problem.
      continue;
    }
    ApplyTo(*copy);
    copy->Validate();
    if (!copy->isValid()) {
      allValid = false;
      // Listing rules name the title the listing has now, which the seller can find in the batch;
      // store rules name the title after the edit.
      const QString title = m_rules == Rules::Listing ? titleOf(*target) : titleOf(*copy);
      m_message += QStringLiteral("Item with title '") + title + QStringLiteral("' is invalid") +
                   copy->ItemValidity().Message + kLineEnd;
    }
    Utilities::ReleaseItem(DatItemRef(copy));
  }
  return allValid;
}

bool MultiItemApplier::commitAll(const std::vector<std::shared_ptr<CUsrBatchItem>>& targets) {
  // Each listing as it was, to set every one back when a commit fails.
  Copies before;
  std::vector<bool> wasModified;
  // All copies are made before the first change, so a copy that fails can end the call with
  // nothing to undo.
  for (const auto& target : targets) {
    std::shared_ptr<CUsrBatchItem> copy = target ? copyOf(*target) : nullptr;
    if (target && !copy) {
      m_message = QStringLiteral("Item with title '") + titleOf(*target) +
                  QStringLiteral("' could not be changed. No item was changed.") + kLineEnd;
      return false;
    }
    // A null is added for an empty target too, which keeps both lists in step with the indexes of
    // targets.
    before.add(std::move(copy));
    wasModified.push_back(target && target->IsModified());
  }
  const QString waiting = Utilities::SyncStatusCaption(QStringLiteral("waiting"));
  // The size of the list, which no index can reach, stands for no failure.
  size_t failed = targets.size();
  for (size_t i = 0; i < targets.size(); ++i) {
    CUsrBatchItem* target = targets[i].get();
    if (!target) continue;
    ApplyTo(*target);
    // The validity found earlier belongs to the values before the edit.
    target->ResetItemValidity();
    target->status()->SetRawValue(waiting);
    if (!m_commit(*target)) {
      failed = i;
      break;
    }
    QCoreApplication::processEvents();
  }
  if (failed == targets.size()) return true;

  // Every listing back as it was; those already committed are committed again, so
  // what their batch stored is their old form too.
  kyErr(QStringLiteral("MultiItemApplier: the commit of item ") + QString::number(failed + 1) +
        QStringLiteral(" failed; the edit is undone"));
  // The failed listing is included because it was altered before its commit. If the third of five
  // fails, failed is 2: items 0 and 1 are restored and committed again, item 2 is only restored,
  // and 3 and 4 were not reached.
  for (size_t i = 0; i <= failed; ++i) {
    CUsrBatchItem* target = targets[i].get();
    if (!target) continue;
    target->Paste(*before.at(i));
    if (i < failed && !m_commit(*target))
      kyErr(QStringLiteral("MultiItemApplier: item ") + QString::number(i + 1) +
            QStringLiteral(" could not be committed in its former form"));
    // Set last, after the paste and the commit. Listings committed again count as modified
    // whatever they were before; the failed one gets its former flag back.
    target->setIsModified(wasModified[i] || i < failed);
  }
  m_message = QStringLiteral("Item with title '") + titleOf(*targets[failed]) +
              QStringLiteral("' could not be saved. No item was changed.") + kLineEnd;
  return false;
}

MultiItemApplier::Outcome MultiItemApplier::Run(const std::vector<std::shared_ptr<CUsrBatchItem>>& targets,
                                                bool release) {
  m_message.clear();
  auto releaseAll = [&] {
    if (!release) return;
    for (const auto& target : targets)
      if (target) Utilities::ReleaseItem(DatItemRef(target));
  };
  if (m_changed.empty()) {
    releaseAll();
    return Outcome::NothingChanged;
  }
  // After either failure the targets are not released, even when release is set, so the caller
  // still holds them.
  if (!trial(targets)) return Outcome::Invalid;
  if (!commitAll(targets)) return Outcome::NotCommitted;
  releaseAll();
  return Outcome::Applied;
}

}  // namespace ky
