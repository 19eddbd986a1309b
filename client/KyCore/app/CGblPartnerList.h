#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "app/CatalogueFolder.h"
#include "app/CatalogueSync.h"
#include "app/ISync.h"
#include "app/ISyncFileGroupOwner.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CGblPartner;

// The payment-partner catalogue: the partners of "partners.xml" in the folder
// "partners" under the root, in file order. Read once when made; the
// synchronisation of the PARTNERS group keeps the folder in step with the service.
class CGblPartnerList : public QObject, public KyObject, public ISync, public ISyncFileGroupOwner {
  Q_OBJECT
 public:
  explicit CGblPartnerList(const QString& rootDir);
  ~CGblPartnerList() override;

  QString typeName() const override { return QStringLiteral("CGblPartnerList"); }

  // A copy of the partners, from position 0 in file order.
  std::vector<std::shared_ptr<CGblPartner>> Partners() const { return m_partners; }
  // The first partner whose name equals sName exactly (letter case counts); none
  // when there is none.
  std::shared_ptr<CGblPartner> Partner(const QString& sName) const;
  void ObjectCleanup() override;

  // Whether partners.xml could be read. The seller's partner list follows only a
  // catalogue that was read.
  bool fileRead() const { return m_fileRead; }

  // ----- the PARTNERS group's files; a stored file raises PartnerAdded, a deleted
  // one PartnerDeleted (both with no partner)
  CatalogueFolder& files() { return m_files; }
  bool AddFile(const QString& Name, const QString& path) override;
  bool ModFile(const QString& Name, const QString& path) override;
  bool DelFile(const QString& Name) override;
  static const CatalogueSyncTexts& syncTexts();

  // ----- synchronisation: the run's steps go to the folder group
  ESyncState SyncStart(CSync& sync, ESyncState newState) override { return m_sync.SyncStart(sync, newState); }
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override { return m_sync.SyncHandleResp(sync, canceled); }
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override {
    return m_sync.SyncHandleErr(sync, errcode, errMsg);
  }
  // The folder group (none without the synchronisation engine).
  ISyncFileGroup* SyncGroup() const { return m_sync.group(); }

 signals:
  // For a reading that replaces partners already read; nothing raises it yet (the
  // file is read only when the list is made).
  void Refresh();
  void PartnerAdded(ky::CGblPartner* partner);
  void PartnerDeleted(ky::CGblPartner* partner);

 private:
  void read();

  CatalogueFolder m_files;
  CatalogueSync m_sync{m_files, *this};
  std::vector<std::shared_ptr<CGblPartner>> m_partners;
  bool m_fileRead = false;
  InstanceCount mvarCount{"CGblPartnerList"};
};

}  // namespace ky
