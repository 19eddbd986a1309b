#pragma once

#include <QString>
#include <memory>

#include "app/ISyncFileGroup.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "service/CSyncGroup.h"
#include "service/ISyncGroupOwner.h"

namespace ky {

class ISyncFileGroupOwner;

// A synchronisation group over every file in one folder: it owns one CSyncGroup,
// turns the folder's files into the group's local objects and the group's object
// events into file events for its owner (ISyncFileGroupOwner). An object's name is
// the file's path relative to the folder, "/" between folder names; its checksum is
// the file's size in bytes, in decimal. A text file that a download-only group
// fetched counts with the line ends the service sent, not the CR LF the transport
// wrote, so that both sides agree on it.
//
// Every name that comes from the service passes ServiceObjectPath before anything
// is done with it: a refused name is logged and skipped, and nothing outside the
// folder is ever created, changed or deleted. The scan of the folder takes neither
// hidden files nor symbolic links (so no link leads a scan out of the folder), and
// no sub-folder named "CVS".
class CSyncGroupFS : public KyObject, public ISyncFileGroup, private ISyncGroupOwner {
 public:
  explicit CSyncGroupFS(ISyncFileGroupOwner& owner);
  ~CSyncGroupFS() override;

  QString typeName() const override { return QStringLiteral("CSyncGroupFS"); }

  // ISyncFileGroup
  bool init(const QString& grpName, const QString& grpTag, const QString& grpItemTag, int chunkSize,
            const QString& dir, bool allowRecurse, bool AllowUpload, bool bMultiSlice, bool bUpdateMap,
            const Dictionary* presetMap) override;
  void setIgnoreActions(bool on) override { m_group.setIgnoreActions(on); }
  void StartGroupActions() override { m_group.StartGroupActions(); }
  void EndGroupActions() override { m_group.EndGroupActions(); }
  void AddFile(const QString& Name, bool addtoActionsMap) override;
  void ModFile(const QString& Name) override;
  void DelFile(const QString& Name) override;
  void RemoveFile(const QString& Name) override;
  void DeleteMap() override { m_group.DeleteMap(); }
  const Dictionary& Actions() const override { return m_group.Actions(); }
  QStringList items() const override { return m_group.items(); }
  QString folder() const override { return m_folder; }
  void AddNotifierMessage(CSync& sync, const QString& message, int indent) override;
  void SyncSetCurrStatus(CSync& sync, const QString& status) override;
  void setImagesDeleted(CSync& sync) override;

  // ISync, forwarded to the inner group
  ESyncState SyncStart(CSync& sync, ESyncState newState) override { return m_group.SyncStart(sync, newState); }
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override { return m_group.SyncHandleResp(sync, canceled); }
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override {
    return m_group.SyncHandleErr(sync, errcode, errMsg);
  }

  void syncCleanup() override { m_group.syncCleanup(); }
  bool readMap(const QString& tagToAdd, bool resetOnNewerVersion) override { return m_group.readMap(tagToAdd, resetOnNewerVersion); }
  bool DownloadFailed() const override { return m_group.DownloadFailed(); }
  void getMapEntry(const QString& name, QString& checksum, qint64& ts) const { m_group.getMapEntry(name, checksum, ts); }
  void ObjectCleanup() override;

  // The inner group (for the tests and benchmarks).
  CSyncGroup& group() { return m_group; }
  // The file of a name from the service, or empty (logged) when the name is refused.
  QString fileOf(const QString& name) const;
  // The size of a file in decimal, or "0" when it cannot be measured.
  static QString checksumOf(const QString& path);

 private:
  // ISyncGroupOwner: the inner group's events.
  bool acceptName(const QString& name, QString* reason) override;
  void AddObj(const QString& name, pugi::xml_node& node, QString& checksum) override;
  void ModObj(const QString& name, pugi::xml_node& node, QString& checksum) override;
  void DelObj(const QString& name, const QString& reason) override;
  void EraseFile(const QString& name) override;
  void ChangeObj(const QString& name, pugi::xml_node& node) override;
  void RefreshList(const QStringList& names) override;
  void MapProcessStart() override;
  void MapProcessEnd() override;
  void GetUploadCmd(CUtlXMLWriter& writer, const QString& name, CUtlArray& fileList) override;
  void QueryObjs(CSyncGroup& group) override;
  void QueryObjsDat(Dictionary& map) override;
  void InitProgress(int count) override;
  void getSize(const QString& name, const QString& checksum, qint64& size) override;

  void place(const QString& name, pugi::xml_node& node, QString& checksum, bool changed);
  // The checksum of a downloaded file: `served` (the service's) when the file is what
  // the service sent with its line ends rewritten, else the file's own size.
  QString servedChecksum(const QString& path, const QString& served) const;
  void scan(const QString& prefix, const QString& dir, qint64 now);

  InstanceCount mvarCount{"CSyncGroupFS"};
  ISyncFileGroupOwner& m_owner;
  CSyncGroup m_group;
  QString m_folder;
  bool m_recurse = false;
  bool m_updateMap = true;
  bool m_multiSlice = false;
  // The owner's map of its local objects (owned by it, alive as long as the group).
  const Dictionary* m_preset = nullptr;
  Dictionary m_scan;  // name -> "<size>:<file name>" during a scan of a sliced group
};

}  // namespace ky
