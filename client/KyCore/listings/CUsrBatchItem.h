#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/items/CDatBatchItem.h"
#include "foundation/records/DatItemForwarder.h"
#include "listings/UsrBatchItemFields.h"

namespace ky {

class CDatFieldBoolean;
class CDatFieldCurrency;
class CDatFieldDict;
class CDatFieldGlintSet;
class CDatFieldImgSet;
class CDatFieldLong;
class CDatFieldString;
class CGblSite;
class CUsrProfileItemSite;
class IInvItemSource;

// The field class of each kind letter of the batch item's table.
using UsrBatchKind_S = CDatFieldString;
using UsrBatchKind_C = CDatFieldCurrency;
using UsrBatchKind_W = CDatFieldCurrency;
using UsrBatchKind_L = CDatFieldLong;
using UsrBatchKind_B = CDatFieldBoolean;
using UsrBatchKind_I = CDatFieldImgSet;
using UsrBatchKind_G = CDatFieldGlintSet;
using UsrBatchKind_D = CDatFieldDict;

// The validity record of a batch item.
struct ItemValidityStructure {
  bool GeneralValid = true;
  bool SiteSpecificValid = true;
  bool ImagesValid = true;
  QString Message;
};

// One listing of a batch: everything the seller prepares for one listing on one
// site, over its data half CDatBatchItem (the 45 fields of UsrBatchItemFields.h in
// that order, the key, the list, the modified flag). Items are made, lent and
// swapped by the item allocator (the listing model installs the maker).
//
// Reading and saving never change a value: the listing type that the site does not
// allow and a buy-now price kept among the site options are put right where the
// seller acts (a change of site, a paste of a profile or inventory item, a commit),
// not by the getters.
class CUsrBatchItem : public DatItemForwarder<CDatBatchItem>, public std::enable_shared_from_this<CUsrBatchItem> {
 public:
  using FieldModifiedHandler = std::function<void(IDatField* field)>;
  using FieldInvalidHandler = std::function<void(IDatField* field, const QString& msg)>;
  static inline const QString kBlankTemplate = QStringLiteral("Blank Template");

  CUsrBatchItem();
  ~CUsrBatchItem() override;

  QString typeName() const override { return QStringLiteral("CUsrBatchItem"); }

  bool IsError = false;

  // ----- the fields, in table order
#define KY_BATCH_ITEM_GETTER(prop, kind, ...) \
  UsrBatchKind_##kind* prop() const { return m_##prop.get(); }
  KY_BATCH_ITEM_FIELDS(KY_BATCH_ITEM_GETTER)
#undef KY_BATCH_ITEM_GETTER

  // Binds the data half to its list and key ("Batch Item", element "BatchItem").
  void init(IDatItem* parentIn, const QString& keyIn);
  // This item's values pasted into `cloned`, or into a new linked item lent by the
  // allocator when cloned is none (hand it back through ObjectDelete / ItemLease).
  DatItemRef Clone(const std::shared_ptr<CUsrBatchItem>& cloned);
  void ResetLUID();
  void ResetStatus();
  void SetValidStatus() { ResetStatus(); }
  bool IsSubmitted() const;
  // GeneralValid and SiteSpecificValid.
  bool isValid() const { return m_validity.GeneralValid && m_validity.SiteSpecificValid; }
  // -1 without a site (or for one the catalogue does not know), else the site's.
  int maxImages() const;
  const ItemValidityStructure& ItemValidity() const { return m_validity; }
  void setItemValidity(const ItemValidityStructure& v) { m_validity = v; }
  void ResetItemValidity() { m_validity = ItemValidityStructure(); }
  bool MultiEdit() const { return m_multiEdit; }
  void setMultiEdit(bool v) { m_multiEdit = v; }
  QString previousSite() const { return m_prevSite; }

  // The HTML preview through the listing template named by template_name (the
  // storefront's templates for a storefront item).
  QString GetPreviewHTML();
  // Fills the item from an inventory item and the profile it names. bFixed is the
  // listing type text ("false": an auction, which takes the start bid and reserve).
  void PasteInvItem(const IInvItemSource& invItem, const QString& bFixed);
  // Takes a profile's settings for the site.
  void PasteProfileItemSite(const CUsrProfileItemSite& varProfileItemSite);
  // The preferences' defaults: shipping (when asked) and the three flags.
  void ApplyPAMPreferences(bool bCopyShipping);
  // The category type of the site's category ("pa" unless the site has FixedTLC).
  QString GetCategoryType() const;
  // Removes the site options that the listing type may not carry.
  void deleteForbidedSpecifics();

  // Where the seller acts: a listing type the site does not allow becomes
  // "false", and a buy-now price held among the site options of the item's site
  // moves into BuyNowPrice. True when anything changed.
  bool normalizeListing();

  void setOnFieldModified(FieldModifiedHandler h) { m_onFieldModified = std::move(h); }
  void setOnFieldInvalid(FieldInvalidHandler h) { m_onFieldInvalid = std::move(h); }

  // ----- IDatItem
  // The list's key, ".", "BatchItem" and the own key.
  QString key() const override;
  IDatItem* Parent() const override { return m_data ? m_data->Parent() : nullptr; }
  void setParent(IDatItem* parent) override;
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override;
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  void RaiseFieldInvalid(IDatField* field, const QString& msg) override;
  bool CommitModify() override;
  bool CommitDelete() override;
  bool CommitAdd() override;
  void Paste(IDatItem& src) override;
  // A new unlinked item lent by the allocator, holding this item's values.
  DatItemRef Copy() override;
  bool Reset() override;
  void ObjectCleanup() override;
  qint32 token() const override { return m_token; }
  void settoken(qint32 token) override { m_token = token; }

 private:
  void siteChanged();
  bool moveBuyNowPrice(const QString& siteId);
  std::shared_ptr<CGblSite> catalogueSite() const;
  QString fileName() const;

#define KY_BATCH_ITEM_MEMBER(prop, kind, ...) std::shared_ptr<UsrBatchKind_##kind> m_##prop;
  KY_BATCH_ITEM_FIELDS(KY_BATCH_ITEM_MEMBER)
#undef KY_BATCH_ITEM_MEMBER

  ItemValidityStructure m_validity;
  QString m_prevSite;
  bool m_multiEdit = false;
  bool m_inSiteChange = false;
  qint32 m_token = 0;
  FieldModifiedHandler m_onFieldModified;
  FieldInvalidHandler m_onFieldInvalid;
  InstanceCount mvarCount{"CUsrBatchItem"};
};

}  // namespace ky
