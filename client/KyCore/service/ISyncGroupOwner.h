#pragma once

#include <QString>
#include <QStringList>

#include "foundation/base/Dictionary.h"
#include "foundation/records/RecordXmlTypes.h"

namespace ky {

class CSyncGroup;
class CUtlArray;
class CUtlXMLWriter;

// What a synchronisation group (CSyncGroup) asks of its owner: the group keeps the
// map and the pending local changes, the owner touches the objects. The owner
// answers through the reference arguments. Defaults do nothing.
class ISyncGroupOwner {
 public:
  virtual ~ISyncGroupOwner() = default;

  // Whether an object name of the service's map may become a local object at all
  // (a folder group refuses names that would leave its folder). A refused name is
  // skipped: never created, changed nor deleted.
  virtual bool acceptName(const QString& name, QString* reason) {
    (void)name, (void)reason;
    return true;
  }
  // A new / changed object: made from the element (or the file downloaded to its
  // attribute `path`); checksum is what to record ("0" when it could not be placed).
  virtual void AddObj(const QString& name, pugi::xml_node& node, QString& checksum) {
    (void)name, (void)node, (void)checksum;
  }
  virtual void ModObj(const QString& name, pugi::xml_node& node, QString& checksum) {
    (void)name, (void)node, (void)checksum;
  }
  // Asked right after AddObj / ModObj: true when the owner could not apply the
  // object. The group then keeps the object's map entry and pending action as they
  // were and asks for the whole map next time, so the object is applied again.
  virtual bool applyFailed(const QString& name) const {
    (void)name;
    return false;
  }
  // The object is gone from the service: the local one goes. `reason` says why, for
  // the owner's log.
  virtual void DelObj(const QString& name, const QString& reason) { (void)name, (void)reason; }
  // The service was told to delete the object: the local one goes.
  virtual void EraseFile(const QString& name) { (void)name; }
  // Groups without their own map: the content is unchanged, attributes may differ.
  virtual void ChangeObj(const QString& name, pugi::xml_node& node) { (void)name, (void)node; }
  virtual void RefreshList(const QStringList& names) { (void)names; }
  virtual void MapProcessStart() {}
  virtual void MapProcessEnd() {}
  // Writes the content of the object's Update element; files to send go into the list.
  virtual void GetUploadCmd(CUtlXMLWriter& writer, const QString& name, CUtlArray& fileList) {
    (void)writer, (void)name, (void)fileList;
  }
  // Reports every local object through CSyncGroup::QueryResult.
  virtual void QueryObjs(CSyncGroup& group) { (void)group; }
  // Groups without their own map: fills the map to compare with.
  virtual void QueryObjsDat(Dictionary& map) { (void)map; }
  virtual void InitProgress(int count) { (void)count; }
  // The expected transfer size of an object (0 when unknown).
  virtual void getSize(const QString& name, const QString& checksum, qint64& size) {
    (void)name, (void)checksum, (void)size;
  }
};

}  // namespace ky
