#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/records/CDatItem.h"
#include "foundation/records/DatItemForwarder.h"

namespace ky {

class CDatFieldDict;
class CDatFieldLong;
class CDatFieldString;
class CGblSiteList;
class CUsrProfileItem;

// A profile's settings for one site of the site catalogue (the record's key is the
// site id): category, second category, counter style, duration, template name, the
// site plug-in's option dictionary and the item-specifics dictionaries.
class CUsrProfileItemSite : public DatItemForwarder<CDatItem>, public std::enable_shared_from_this<CUsrProfileItemSite> {
 public:
  using FieldModifiedHandler = std::function<void(IDatField* field)>;
  using FieldInvalidHandler = std::function<void(IDatField* field, const QString& msg)>;

  // sites: the catalogue that the checks of Site and Category consult.
  explicit CUsrProfileItemSite(std::shared_ptr<CGblSiteList> sites = nullptr);
  ~CUsrProfileItemSite() override;

  QString typeName() const override { return QStringLiteral("CUsrProfileItemSite"); }

  void ObjectCleanup() override;
  // Binds the record to its profile under the site id and sets Site to it.
  void init(CUsrProfileItem* parentIn, const QString& keyIn);

  CDatFieldString* site() const { return m_site.get(); }
  CDatFieldDict* SiteSpecific() const { return m_siteSpecific.get(); }
  CDatFieldDict* ItemSpecific() const { return m_itemSpecific.get(); }
  CDatFieldDict* ItemSpecific1() const { return m_itemSpecific1.get(); }
  CDatFieldDict* ItemSpecific2() const { return m_itemSpecific2.get(); }
  CDatFieldLong* CounterStyle() const { return m_counterStyle.get(); }
  CDatFieldString* TemplateName() const { return m_templateName.get(); }
  CDatFieldString* Category() const { return m_category.get(); }
  CDatFieldString* SecondCategory() const { return m_secondCategory.get(); }
  CDatFieldLong* Duration() const { return m_duration.get(); }
  // Back to a blank record: "Blank Template", no categories, counter style and
  // duration 0 (through the checks), the four dictionaries emptied.
  void CleanProfileItemSite();

  CUsrProfileItem* profile() const { return m_profile; }
  const std::shared_ptr<CGblSiteList>& siteCatalogue() const { return m_sites; }

  void setOnFieldModified(FieldModifiedHandler h) { m_onFieldModified = std::move(h); }
  void setOnFieldInvalid(FieldInvalidHandler h) { m_onFieldInvalid = std::move(h); }

  // ----- IDatItem
  void setParent(IDatItem*) override {}
  // Adds the record to its profile under its key; does not save.
  bool CommitAdd() override;
  // Takes the record out of its profile; does not save.
  bool CommitDelete() override;
  // Tells the profile and has it committed (the profile list is saved).
  bool CommitModify() override;
  // A record without profile, of the same key and values.
  DatItemRef Copy() override;
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  void RaiseFieldInvalid(IDatField* field, const QString& msg) override;
  void FieldValidate(IDatField& field, Variant& valueIn, bool& isValidIn, QString& msg) override;

 private:
  std::shared_ptr<CGblSiteList> m_sites;
  CUsrProfileItem* m_profile = nullptr;
  std::shared_ptr<CDatFieldString> m_site;
  std::shared_ptr<CDatFieldDict> m_siteSpecific;
  std::shared_ptr<CDatFieldDict> m_itemSpecific;
  std::shared_ptr<CDatFieldDict> m_itemSpecific1;
  std::shared_ptr<CDatFieldDict> m_itemSpecific2;
  std::shared_ptr<CDatFieldLong> m_counterStyle;
  std::shared_ptr<CDatFieldString> m_templateName;
  std::shared_ptr<CDatFieldString> m_category;
  std::shared_ptr<CDatFieldString> m_secondCategory;
  std::shared_ptr<CDatFieldLong> m_duration;
  FieldModifiedHandler m_onFieldModified;
  FieldInvalidHandler m_onFieldInvalid;
  InstanceCount mvarCount{"CUsrProfileItemSite"};
};

}  // namespace ky
