#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/IUserPartners.h"
#include "app/UserDataFile.h"
#include "foundation/records/CDatItemList.h"
#include "foundation/records/DatItemForwarder.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CGblPartnerList;
class CUsrPartner;

// The seller's partner list: for every payment partner of the catalogue, whether
// the seller accepts it. Stored in partner.dat of the data folder (storage key
// "partner", stream "partner.dat"). Loading makes the list follow the catalogue:
// partners new in it are added (not accepted), partners it dropped are deleted, and
// the file is written once when anything changed. A save asked for inside a group
// of changes is done once, when the outermost group ends; a list that was never
// loaded (a copy) never writes.
class CUsrPartnerList : public QObject, public DatItemForwarder<CDatItemList>, public IUserPartners {
  Q_OBJECT
 public:
  // The catalogue the list follows; without one (or with one whose file could not
  // be read) loading keeps the stored entries as they are.
  explicit CUsrPartnerList(std::shared_ptr<CGblPartnerList> catalogue = nullptr);
  ~CUsrPartnerList() override;

  QString typeName() const override { return QStringLiteral("CUsrPartnerList"); }

  void ObjectCleanup() override;
  // A new entry of this list with an empty name; it is not added.
  std::shared_ptr<CUsrPartner> NewItem();
  bool Load();
  // Writes partner.dat (see the class); false when nothing was written.
  bool Save();
  void StartGroupWork();
  void EndGroupWork();
  // The entry of exactly that name (letter case counts), or none.
  std::shared_ptr<CUsrPartner> Partner(const QString& varName) const;

  int count() const { return m_data->childCount(); }
  std::shared_ptr<CUsrPartner> at(int index) const;
  QStringList names() const;
  bool loaded() const { return m_loaded; }
  int groupDepth() const { return m_groupDepth; }
  bool savePending() const { return m_savePending; }
  QString filePath() const { return m_file.path(); }

  // ----- IUserPartners
  bool partnerAccepted(const QString& name) const override;

  // ----- IDatItem
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  bool CommitModify() override { return Save(); }
  DatItemRef CreateChild(const pugi::xml_node& node) override;
  void RaiseChildAdded(IDatItem* child) override { emit ChildAdded(child); }
  void RaiseChildToBeDeleted(IDatItem* child) override { emit ChildToBeDeleted(child); }
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  // Takes over the entries of another partner list: missing ones are added, then
  // each entry takes the other's values.
  void Paste(IDatItem& srcObj) override;
  // A list that is not loaded, holding the same entries.
  DatItemRef Copy() override;

 signals:
  void ChildAdded(ky::IDatItem* child);
  void ChildToBeDeleted(ky::IDatItem* child);
  void ChildModified(ky::IDatItem* child);
  // Raised by a save that wrote the file.
  void ListChanged();

 private:
  std::shared_ptr<CUsrPartner> addEntry(const QString& name);
  void followCatalogue();

  std::shared_ptr<CGblPartnerList> m_catalogue;
  UserDataFile m_file;
  bool m_loaded = false;
  qint16 m_groupDepth = 0;
  bool m_savePending = false;
  InstanceCount mvarCount{"CUsrPartnerList"};
};

}  // namespace ky
