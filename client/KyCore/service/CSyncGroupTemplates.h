#pragma once

#include <QString>
#include <memory>

#include "app/ISync.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "service/ISyncGroupOwner.h"

namespace ky {

class CSyncGroup;
class CUsrTemplateList;

// The group "SAVEDTEMPLATES": the seller's template list comes from the web service
// as one object and replaces the local list (CKyApp.TemplateList) with its details
// files; nothing is uploaded and nothing local is deleted by the service.
class CSyncGroupTemplates : public KyObject, public ISync, public ISyncGroupOwner {
 public:
  CSyncGroupTemplates();
  ~CSyncGroupTemplates() override;

  QString typeName() const override { return QStringLiteral("CSyncGroupTemplates"); }
  void ObjectCleanup() override;

  ESyncState SyncStart(CSync& sync, ESyncState newState) override;
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override;

  // ISyncGroupOwner
  void AddObj(const QString& name, pugi::xml_node& node, QString& checksum) override;
  void ModObj(const QString& name, pugi::xml_node& node, QString& checksum) override;
  void DelObj(const QString& name, const QString& reason) override;
  void getSize(const QString& name, const QString& checksum, qint64& size) override;
  void MapProcessStart() override;
  void MapProcessEnd() override;

  CSyncGroup* group() const { return m_group.get(); }
  bool mapProcessing() const { return m_mapProcessing; }

 private:
  void apply(const QString& name, pugi::xml_node& node, QString& checksum);
  std::shared_ptr<CUsrTemplateList> list() const;

  std::shared_ptr<CSyncGroup> m_group;
  std::shared_ptr<CUsrTemplateList> m_list;
  bool m_mapProcessing = false;
  ESyncState m_phase = SYNC_NONE;
  InstanceCount mvarCount{"CSyncGroupTemplates"};
};

}  // namespace ky
