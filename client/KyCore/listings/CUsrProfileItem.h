#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/IProfileSiteDefaults.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/records/CDatItemList.h"
#include "foundation/records/DatItemForwarder.h"
#include "listings/CUsrProfileList.h"

namespace ky {

class CDatFieldDate;
class CDatFieldString;
class CGblSiteList;
class CUsrProfileItemSite;

// One profile: a name, the date it was made, and one CUsrProfileItemSite per site
// of the site catalogue (its children, keyed by site id). Whatever its file says, a
// profile holds exactly the catalogue's sites once it is set up or read.
class CUsrProfileItem : public QObject,
                        public DatItemForwarder<CDatItemList>,
                        public IProfileSiteDefaults,
                        public std::enable_shared_from_this<CUsrProfileItem> {
  Q_OBJECT
 public:
  static inline const QString kDefaultKey = QStringLiteral("ProfileItem0");

  // sites: the catalogue whose sites the profile holds.
  explicit CUsrProfileItem(std::shared_ptr<CGblSiteList> sites = nullptr);
  ~CUsrProfileItem() override;

  QString typeName() const override { return QStringLiteral("CUsrProfileItem"); }

  void ObjectCleanup() override;
  bool IsDefault() const { return m_isDefault; }
  void setIsDefault(bool v) { m_isDefault = v; }
  // Binds the profile to its list under its key; a key that is not blank gets one
  // per-site record per catalogue site.
  void init(CUsrProfileList* parentIn, const QString& keyIn, bool IsDefault);
  CDatFieldString* Name() const { return m_name.get(); }
  CDatFieldDate* DateCreated() const { return m_dateCreated.get(); }
  // The per-site record whose key is exactly siteId, or none.
  std::shared_ptr<CUsrProfileItemSite> ItemSiteById(const QString& siteId) const;
  // Every per-site record back to blank (CleanProfileItemSite).
  void CleanProfile();
  // Keeps exactly one per-site record per catalogue site: records of sites the
  // catalogue lacks are taken out, missing ones are added in catalogue order.
  void SyncSites();

  CUsrProfileList* list() const { return m_list; }
  // The list whose other profiles the name check compares with: the own list, or
  // for a copy the list of the profile it was copied from.
  CUsrProfileList* nameScope() const { return m_list ? m_list : m_nameScope.data(); }
  const std::shared_ptr<CGblSiteList>& siteCatalogue() const { return m_sites; }
  // The per-site keys in child order.
  QStringList siteKeys() const;

  // ----- IProfileSiteDefaults (the plug-in host fills a new profile)
  void setSiteDefaults(const QString& siteId, std::shared_ptr<Dictionary> siteSpecific, int counterStyle,
                       const QString& templateName) override;

  // ----- IDatItem
  IDatItem* Parent() const override;
  void setParent(IDatItem*) override {}
  // The per-site checks, then the name: not empty, not the (trimmed) name of
  // another profile of the list.
  bool Validate() override;
  bool CommitAdd() override;
  bool CommitDelete() override;
  bool CommitModify() override;
  // A profile without list, of the same key and values, not default.
  DatItemRef Copy() override;
  // The own fields, then each per-site record from the source's of the same site.
  void Paste(IDatItem& srcObj) override;
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override;
  DatItemRef CreateChild(const pugi::xml_node& node) override;
  void RaiseChildAdded(IDatItem* child) override;
  void RaiseChildToBeDeleted(IDatItem* child) override;
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  void RaiseFieldInvalid(IDatField* field, const QString& msg) override;

 signals:
  void ChildAdded(ky::IDatItem* child);
  void ChildToBeDeleted(ky::IDatItem* child);
  void ChildModified(ky::IDatItem* child);
  void FieldModified(ky::IDatField* field);
  void FieldInvalid(ky::IDatField* field, const QString& msg);
  void Deleted();

 private:
  std::shared_ptr<CGblSiteList> m_sites;
  CUsrProfileList* m_list = nullptr;
  QPointer<CUsrProfileList> m_nameScope;
  bool m_isDefault = false;
  std::shared_ptr<CDatFieldString> m_name;
  std::shared_ptr<CDatFieldDate> m_dateCreated;
  InstanceCount mvarCount{"CUsrProfileItem"};
};

}  // namespace ky
