#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "app/UserDataFile.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/records/CDatItemList.h"
#include "foundation/records/DatItemForwarder.h"

namespace ky {

class CDatFieldLong;
class CGblSiteList;
class CStatistics;
class CUsrProfileItem;

// The seller's profiles, stored in profile.dat of the data folder (storage key
// "profile", stream "profile.dat"). The first load makes the default profile
// ("ProfileItem0", "Default Profile") with each site plug-in's defaults. A file
// that exists but cannot be read is renamed aside (the user is told where), and a
// new default profile is started in its place; when it cannot be renamed it is
// kept unchanged and never written over. A save asked for inside a group of work
// is done once, when the outermost group ends; a list that was never loaded (a
// copy) never writes.
class CUsrProfileList : public QObject, public DatItemForwarder<CDatItemList> {
  Q_OBJECT
 public:
  static inline const QString kDefaultName = QStringLiteral("Default Profile");

  // sites: the catalogue the profiles follow; statistics receives the number of
  // profiles read (either may be none).
  explicit CUsrProfileList(std::shared_ptr<CGblSiteList> sites = nullptr,
                           std::shared_ptr<CStatistics> statistics = nullptr);
  ~CUsrProfileList() override;

  QString typeName() const override { return QStringLiteral("CUsrProfileList"); }

  void ObjectCleanup() override;
  // A new profile under the next key, not yet in the list: with copyDefault it
  // takes the default profile's values, with setupDefault each site plug-in's
  // defaults (through the plug-in host).
  std::shared_ptr<CUsrProfileItem> NewItem(bool copyDefault, bool setupDefault);
  bool Load();
  // Writes profile.dat; false when nothing was written.
  bool Save();
  std::vector<std::shared_ptr<CUsrProfileItem>> Profiles() const;
  std::shared_ptr<CUsrProfileItem> ProfileByName(const QString& strName) const;
  std::shared_ptr<CUsrProfileItem> ProfileByKey(const QString& strKey) const;
  std::shared_ptr<CUsrProfileItem> GetDefaultProfile() const;
  QString GetDefaultProfileKey() const;
  QString GetDefaultProfileName() const { return kDefaultName; }
  void StartGroupWork();
  void EndGroupWork();

  CDatFieldLong* NextKey() const { return m_nextKey.get(); }
  int count() const { return m_data ? m_data->childCount() : 0; }
  const std::shared_ptr<CGblSiteList>& siteCatalogue() const { return m_sites; }
  bool loaded() const { return m_loaded; }
  int groupDepth() const { return m_groupDepth; }
  bool savePending() const { return m_savePending; }
  QString filePath() const { return m_file.path(); }
  // Where an unreadable file was put aside during Load (empty when none was).
  QString keptAsidePath() const { return m_keptAside; }

  // ----- IDatItem
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  // Saves, then the name lookup is built again from the current names.
  bool CommitModify() override;
  DatItemRef CreateChild(const pugi::xml_node& node) override;
  void RaiseChildAdded(IDatItem* child) override;
  void RaiseChildToBeDeleted(IDatItem* child) override;
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  // A list that is not loaded, with this list's own fields.
  DatItemRef Copy() override;

 signals:
  void ChildAdded(ky::IDatItem* child);
  void ChildToBeDeleted(ky::IDatItem* child);
  void ChildModified(ky::IDatItem* child);
  // After every save that wrote the file and after a profile was taken out.
  void ListChanged();

 private:
  void makeDefaultProfile();
  void rebuildNames();

  std::shared_ptr<CGblSiteList> m_sites;
  std::shared_ptr<CStatistics> m_statistics;
  std::shared_ptr<CDatFieldLong> m_nextKey;
  UserDataFile m_file;
  QHash<QString, std::shared_ptr<CUsrProfileItem>> m_byKey;
  QHash<QString, std::shared_ptr<CUsrProfileItem>> m_byName;
  QString m_keptAside;
  bool m_loaded = false;
  qint32 m_groupDepth = 0;
  bool m_savePending = false;
  InstanceCount mvarCount{"CUsrProfileList"};
};

}  // namespace ky
