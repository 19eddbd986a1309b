#pragma once

#include <QString>
#include <QStringList>

#include "foundation/records/RecordXmlTypes.h"

namespace ky {

// What the owner of a folder synchronisation group (ISyncFileGroup) does with the
// group's files while a run applies the service's map: the catalogues and the
// picture libraries implement it. Names are paths relative to the group's folder
// with "/" between folder names; the group has checked each one (ServiceObjectPath)
// before it asks. Every handler returns quietly; a failure is the handler's to log.
class ISyncFileGroupOwner {
 public:
  virtual ~ISyncFileGroupOwner() = default;

  // A new object was downloaded to the temporary file `path`: it becomes the
  // folder's file `Name`, folders on the way made, a file of that name replaced.
  // False when it could not be placed (the old file, if any, is then unchanged).
  virtual bool AddFile(const QString& Name, const QString& path) = 0;
  // A changed object was downloaded: it replaces the folder's file `Name`.
  virtual bool ModFile(const QString& Name, const QString& path) = 0;
  // The service no longer has the object: the folder's file `Name` goes.
  virtual bool DelFile(const QString& Name) = 0;

  // Groups without a map of their own (the owner lends one): the object's element
  // of the service's map after AddFile / ModFile, or when only its attributes changed.
  virtual void AddFileObj(const QString& Name, const QString& path, const pugi::xml_node& element) {
    (void)Name, (void)path, (void)element;
  }
  virtual void ModFileObj(const QString& Name, const QString& path, const pugi::xml_node& element) {
    (void)Name, (void)path, (void)element;
  }
  virtual void ChangeFileObj(const QString& Name, const pugi::xml_node& element) { (void)Name, (void)element; }
  // The service was told to delete the object: the owner erases its local file.
  virtual void EraseFile(const QString& Name) { (void)Name; }
  // The group dropped these objects; views refresh.
  virtual void RefreshList(const QStringList& names) { (void)names; }
  // Around the comparison and the changes it makes.
  virtual void MapProcessStart() {}
  virtual void MapProcessEnd() {}
  // A long loop of about that many steps begins.
  virtual void InitProgress(int count) { (void)count; }
};

}  // namespace ky
