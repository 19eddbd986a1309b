#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/ISync.h"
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
class ISubmitRun;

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
//
// Checks: every field check runs the item's handler for that field
// (FieldValidate); a whole-item Validate and a read add the item-level checks of
// the site and listing type. Failures go into the validity record through
// RaiseFieldInvalid, one entry each. Reading keeps every stored value, also one
// the handlers refuse (an unknown category, a deleted template): the item is then
// invalid with its message until the seller changes the value.
//
// Upload: the item is a participant of a synchronisation run (ISync). It sends
// one SubmitReq and reads the SubmitResp into LUID and Status; each step that
// changes Status is written to the item's own stream of its batch file at once
// (see SyncStart).
class CUsrBatchItem : public DatItemForwarder<CDatBatchItem>,
                      public ISync,
                      public std::enable_shared_from_this<CUsrBatchItem> {
 public:
  using FieldModifiedHandler = std::function<void(IDatField* field)>;
  using FieldInvalidHandler = std::function<void(IDatField* field, const QString& msg)>;
  static inline const QString kBlankTemplate = QStringLiteral("Blank Template");
  static inline const QString kTemplateDeleted = QStringLiteral("@@Template was deleted@@");
  static inline const QString kStorefront = QStringLiteral("ky_sf");
  // The upload states of Status.
  static inline const QString kStatusValid = QStringLiteral("Valid");
  static inline const QString kStatusWaiting = QStringLiteral("Waiting");
  static inline const QString kStatusProcessing = QStringLiteral("Processing");
  static inline const QString kStatusSent = QStringLiteral("Sent");
  static inline const QString kStatusError = QStringLiteral("Error");
  static inline const QString kStatusUnknown = QStringLiteral("Unknown");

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
  // Checks the picture sets again (pictures were deleted during a run): true when
  // both pass, else false with the record's message.
  bool NeedToRevalidate(QString& sReturnMessage);
  // The listing type as the checks and the request read it: "false" for a site
  // that allows no fixed price, else the stored FixedPrice (nothing is rewritten).
  QString listingType() const;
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
  // Further listeners of field changes beside the one above (a site plug-in that
  // follows the item it shows); each is removed by the number it was given.
  int addFieldModifiedListener(FieldModifiedHandler h);
  void removeFieldModifiedListener(int id);
  void setOnFieldInvalid(FieldInvalidHandler h) { m_onFieldInvalid = std::move(h); }

  // ----- upload
  // An item that was sent before (Sent), or whose answer never came (Processing,
  // Unknown), is not sent again until the seller says so here; the flag is not
  // stored and is used up by the next submission.
  void setResendConfirmed(bool v) { m_resendConfirmed = v; }
  bool ResendConfirmed() const { return m_resendConfirmed; }
  // Whether a run would send this item without asking the seller.
  bool MaySend() const;
  ESyncState SyncStart(CSync& sync, ESyncState newState) override;
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override;

  // ----- IDatItem
  // The list's key, ".", "BatchItem" and the own key.
  QString key() const override;
  IDatItem* Parent() const override { return m_data ? m_data->Parent() : nullptr; }
  void setParent(IDatItem* parent) override;
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override;
  // Resets the validity record, checks every field; when all passed, the
  // item-level checks.
  bool Validate() override;
  void FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) override;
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

  // ----- checks (UsrBatchItemChecks.cpp)
  // The handler of one field for the value under check; fields without one pass.
  void checkField(IDatField& field, const Variant& value, bool& ok, QString& msg);
  void checkTitle(const Variant& value, bool& ok, QString& msg);
  void checkStartBid(const Variant& value, bool& ok, QString& msg);
  void checkBuyNowPrice(const Variant& value, bool& ok, QString& msg);
  void checkCategory(const Variant& value, bool& ok, QString& msg);
  void checkTemplate(const Variant& value, bool& ok, QString& msg);
  void checkPictures(IDatField& field, const Variant& value, bool& ok, QString& msg);
  void checkItemSpecifics(IDatField& field, const Variant& value, bool& ok, QString& msg);
  void checkSiteSpecific(const Variant& value, bool& ok, QString& msg);
  void checkShippingOption(const Variant& value, bool& ok, QString& msg);
  // The item-level checks after the fields; false when any failed.
  bool checkItem();
  bool checkAuction(const QString& siteLower);
  bool checkFixedPrice(const QString& siteLower);
  bool checkStore(const QString& siteLower);
  bool fail(IDatField* field, const QString& msg);
  bool isStorefront() const;

  // ----- upload (UsrBatchItemSubmit.cpp)
  // A new upload state that the batch file does not hold yet: the item is marked
  // modified and its list told.
  void setStatus(const QString& status);
  // A new upload state; `inFile` when the batch file already holds what is to be
  // kept of it: the list's windows show it, and nothing is left to save for it.
  void tellStatus(const QString& status, bool inFile);
  // An answer of the service, written into the batch file at once; when it cannot
  // be written it counts as any unsaved change. True when written.
  bool storeStatus(const QString& status);
  // Writes the item into its own stream of its batch file; true when written or
  // when the item belongs to no file.
  bool persist();
  bool linkedToFile() const;
  QString plainTitle() const;
  QString listTitle() const;

#define KY_BATCH_ITEM_MEMBER(prop, kind, ...) std::shared_ptr<UsrBatchKind_##kind> m_##prop;
  KY_BATCH_ITEM_FIELDS(KY_BATCH_ITEM_MEMBER)
#undef KY_BATCH_ITEM_MEMBER

  ItemValidityStructure m_validity;
  QString m_prevSite;
  bool m_multiEdit = false;
  bool m_inSiteChange = false;
  bool m_loading = false;
  bool m_resendConfirmed = false;
  qint32 m_token = 0;
  FieldModifiedHandler m_onFieldModified;
  std::vector<std::pair<int, FieldModifiedHandler>> m_fieldListeners;
  int m_nextListener = 0;
  FieldInvalidHandler m_onFieldInvalid;
  InstanceCount mvarCount{"CUsrBatchItem"};
};

}  // namespace ky
