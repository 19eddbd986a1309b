#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "foundation/records/CDatItem.h"
#include "foundation/records/DatItemForwarder.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CDatFieldBoolean;
class CUsrPartnerList;

// One entry of the seller's partner list: a payment partner of the catalogue, by
// its name (the record's key), and whether the seller accepts it.
class CUsrPartner : public DatItemForwarder<CDatItem>, public std::enable_shared_from_this<CUsrPartner> {
 public:
  using FieldModifiedHandler = std::function<void(IDatField* field)>;
  using FieldInvalidHandler = std::function<void(IDatField* field, const QString& msg)>;

  CUsrPartner();
  ~CUsrPartner() override;

  QString typeName() const override { return QStringLiteral("CUsrPartner"); }

  QString Name() const { return key(); }
  CDatFieldBoolean* Accepted() const { return m_accepted.get(); }
  void ObjectCleanup() override;
  void init(CUsrPartnerList* parentIn, const QString& keyIn);
  CUsrPartnerList* list() const { return m_list; }

  // The entry's events (FieldModified, FieldInvalid): one handler each.
  void setOnFieldModified(FieldModifiedHandler h) { m_onFieldModified = std::move(h); }
  void setOnFieldInvalid(FieldInvalidHandler h) { m_onFieldInvalid = std::move(h); }

  // ----- IDatItem
  // An entry stays in the list it was made for.
  void setParent(IDatItem*) override {}
  // Adds the entry to its list under its name and saves the list.
  bool CommitAdd() override;
  // Takes the entry out of its list and saves the list.
  bool CommitDelete() override;
  // Tells the list the entry changed and saves the list.
  bool CommitModify() override;
  // A new entry without list, of the same name and values.
  DatItemRef Copy() override;
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  void RaiseFieldInvalid(IDatField* field, const QString& msg) override;

 private:
  CUsrPartnerList* m_list = nullptr;
  std::shared_ptr<CDatFieldBoolean> m_accepted;
  FieldModifiedHandler m_onFieldModified;
  FieldInvalidHandler m_onFieldInvalid;
  InstanceCount mvarCount{"CUsrPartner"};
};

}  // namespace ky
