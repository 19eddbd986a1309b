#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/ISync.h"
#include "foundation/base/Dictionary.h"

namespace ky {

class ISyncFileGroupOwner;

// A synchronisation group over the files of one folder, as its owner (a catalogue,
// a picture library) sees it. The group itself lives with the synchronisation engine
// (service/CSyncGroupFS); an owner below the engine makes one through create() and
// forwards its ISync steps to it. The owner reports the files it adds, changes or
// deletes itself; the group raises the owner's ISyncFileGroupOwner handlers for the
// files the service changes. A file's checksum is its size in bytes.
class ISyncFileGroup : public ISync {
 public:
  ~ISyncFileGroup() override = default;

  // Sets the group up (once): the service's group name, the map's tag and item tag,
  // objects per upload request, the folder, whether sub-folders belong to the group,
  // whether local files are uploaded, whether the service's map comes in slices,
  // whether the group keeps its own map (else presetMap, the owner's name ->
  // "<time>:<checksum>", is the map: the owner keeps it up to date and alive as long
  // as the group, which reads it at each comparison). Reads the group's map file.
  virtual bool init(const QString& grpName, const QString& grpTag, const QString& grpItemTag, int chunkSize,
                    const QString& dir, bool allowRecurse, bool AllowUpload, bool bMultiSlice, bool bUpdateMap,
                    const Dictionary* presetMap) = 0;

  // While true, the owner's own file changes record nothing (while it loads).
  virtual void setIgnoreActions(bool on) = 0;
  // Bulk changes between these write the map once.
  virtual void StartGroupActions() = 0;
  virtual void EndGroupActions() = 0;
  // The owner's own changes: an added file (recorded as an action, or only mapped),
  // a changed, a deleted and a removed one.
  virtual void AddFile(const QString& Name, bool addtoActionsMap) = 0;
  virtual void ModFile(const QString& Name) = 0;
  virtual void DelFile(const QString& Name) = 0;
  virtual void RemoveFile(const QString& Name) = 0;
  // Empties the map and the actions and writes the empty map.
  virtual void DeleteMap() = 0;
  // name -> "<Action>:<time>"; the names of the map.
  virtual const Dictionary& Actions() const = 0;
  virtual QStringList items() const = 0;
  virtual QString folder() const = 0;
  // After a run that did not end well: the group puts its state right; then its map
  // file is read again (tagToAdd: the tag a map without one gets).
  virtual void syncCleanup() = 0;
  virtual bool readMap(const QString& tagToAdd, bool resetOnNewerVersion) = 0;
  // An object of the last run did not arrive whole or could not be placed: the
  // local object of that name is unchanged and is fetched again next time.
  virtual bool DownloadFailed() const = 0;

  // The run's detail log and status line, for owners below the engine (the texts go
  // to CSync::AddNotifierMessage and CSync::SyncSetCurrStatus).
  virtual void AddNotifierMessage(CSync& sync, const QString& message, int indent) = 0;
  virtual void SyncSetCurrStatus(CSync& sync, const QString& status) = 0;
  // Tells the run that pictures were deleted locally (CSync::ImagesDeleted).
  virtual void setImagesDeleted(CSync& sync) = 0;

  // A new group for the owner; none when the synchronisation engine is not part of
  // the program (the owner then keeps its files without a group).
  static std::unique_ptr<ISyncFileGroup> create(ISyncFileGroupOwner& owner);

  using Factory = std::function<std::unique_ptr<ISyncFileGroup>(ISyncFileGroupOwner& owner)>;
  // Installed by the synchronisation engine's module; an empty factory removes it.
  static void setFactory(Factory factory);
  struct Registration {
    explicit Registration(Factory factory) { setFactory(std::move(factory)); }
  };
};

}  // namespace ky
