#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/items/CDatInvItem.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/DatItemForwarder.h"
#include "listings/IInvItemSource.h"
#include "listings/UsrInvItemFields.h"

namespace ky {

class CSplitWriter;
class CUsrBatchItem;
class CUsrInvItemFolder;
class CUsrProfileItem;
class CUsrProfileItemSite;

using UsrInvKind_S = CDatFieldString;
using UsrInvKind_C = CDatFieldCurrency;
using UsrInvKind_W = CDatFieldCurrency;
using UsrInvKind_L = CDatFieldLong;
using UsrInvKind_B = CDatFieldBoolean;
using UsrInvKind_I = CDatFieldImgSet;
using UsrInvKind_G = CDatFieldGlintSet;
using UsrInvKind_D = CDatFieldDict;

// One article of the seller's inventory, over its data half CDatInvItem (the 34
// fields of UsrInvItemFields.h in that order). It lives in a folder of the
// inventory file, as the stream "<n>.xml" of the folder's storage, n the number of
// its key ("InvItem17"); the item allocator lends it out and links it to the file
// under that number and the folder's number.
//
// Saving writes only the item's own stream. A move to another folder writes the
// new stream first and removes the old one only when that write succeeded, so a
// failed move leaves the item where it was.
class CUsrInvItem : public DatItemForwarder<CDatInvItem>,
                    public IInvItemSource,
                    public std::enable_shared_from_this<CUsrInvItem> {
 public:
  using FieldModifiedHandler = std::function<void(IDatField* field)>;
  using FieldInvalidHandler = std::function<void(IDatField* field, const QString& msg)>;
  static inline const QString kKeyPrefix = QStringLiteral("InvItem");

  CUsrInvItem();
  ~CUsrInvItem() override;

  QString typeName() const override { return QStringLiteral("CUsrInvItem"); }

  // ----- the fields, in table order
  // (those IInvItemSource names override its members with their own field class)
#define KY_INV_ITEM_GETTER(prop, kind, ...) \
  UsrInvKind_##kind* prop() const { return m_##prop.get(); }
  KY_INV_ITEM_FIELDS(KY_INV_ITEM_GETTER)
#undef KY_INV_ITEM_GETTER
  // The second names of the four shipping flags.
  CDatFieldBoolean* ShipOption1() const override { return m_Shipping1.get(); }
  CDatFieldBoolean* ShipOption2() const override { return m_Shipping2.get(); }
  CDatFieldBoolean* ShipOption() const override { return m_ShippingCustom.get(); }
  CDatFieldBoolean* ShipOptionCust1() const override { return m_ShippingCustom1.get(); }

  // Binds the data half to its list and key ("Inventory Item", element "InvItem");
  // with a folder, holds it and sets FolderKey to its key.
  void init(IDatItem* parentIn, const QString& keyIn, const std::shared_ptr<CUsrInvItemFolder>& fold);

  // The item's folder: the held one, else the folder FolderKey names among the
  // inventory's folders (CKyApp.UsrInvFolders), or none.
  std::shared_ptr<CUsrInvItemFolder> folder() const;
  // Holds fold; FolderKey stays as it is.
  void setFolder(const std::shared_ptr<CUsrInvItemFolder>& fold) { m_folder = fold; }
  // The profile of ProfileKey, else the default profile (ProfileKey then names it).
  std::shared_ptr<CUsrProfileItem> ProfileItem() const override;

  // Moves the item into fold's storage: writes it there, then removes its stream
  // from the old folder and links it to the new one. False, with the item, its
  // FolderKey and its old stream unchanged, when the new stream was not written.
  bool MoveToFolder(const std::shared_ptr<CUsrInvItemFolder>& fold, int n = -1);
  // Writes the item's stream into its folder and links it there; false when
  // nothing was written.
  bool SaveItem();

  // Takes the article's values from a batch item.
  void PasteBatchItem(CUsrBatchItem& batchItem);
  // The HTML preview with a profile's settings for one site.
  QString GetPreviewHTML(const CUsrProfileItemSite& varItemSite);

  void setOnFieldModified(FieldModifiedHandler h) { m_onFieldModified = std::move(h); }
  void setOnFieldInvalid(FieldInvalidHandler h) { m_onFieldInvalid = std::move(h); }

  // ----- IDatItem
  // The allocator links items under their key number: a bare number becomes "InvItem<n>".
  void setKey(const QString& key) override;
  bool Validate() override;
  void FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) override;
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  void RaiseFieldInvalid(IDatField* field, const QString& msg) override;
  bool CommitModify() override;
  bool CommitAdd() override;
  bool CommitDelete() override;
  DatItemRef Copy() override;
  bool Reset() override;
  void ObjectCleanup() override;
  qint32 token() const override { return m_token; }
  void settoken(qint32 token) override { m_token = token; }

 private:
  std::shared_ptr<CSplitWriter> splitWriter() const;
  // Writes the stream into the folder FolderKey names; false when nothing was written.
  bool writeStream();
  void holdProfile(const std::shared_ptr<CUsrProfileItem>& p) const;

#define KY_INV_ITEM_MEMBER(prop, kind, ...) std::shared_ptr<UsrInvKind_##kind> m_##prop;
  KY_INV_ITEM_FIELDS(KY_INV_ITEM_MEMBER)
#undef KY_INV_ITEM_MEMBER

  mutable std::shared_ptr<CUsrInvItemFolder> m_folder;
  mutable std::shared_ptr<CUsrProfileItem> m_profile;
  mutable QMetaObject::Connection m_profileDeleted;
  qint32 m_token = 0;
  FieldModifiedHandler m_onFieldModified;
  FieldInvalidHandler m_onFieldInvalid;
  InstanceCount mvarCount{"CUsrInvItem"};
};

}  // namespace ky
