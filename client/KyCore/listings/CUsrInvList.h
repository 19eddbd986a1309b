#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/items/CDatInvItemList.h"
#include "foundation/items/IDatListOwner.h"
#include "foundation/items/IItemIterator.h"
#include "foundation/records/DatItemForwarder.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace ky {

class CDatFieldDict;
class CKyAppCfg;
class CompoundStorage;
class CDatFieldLong;
class CSplitWriter;
class CUsrInvItem;
class CUsrInvItemFolder;
class IProgressView;

// The seller's inventory in inv.dat of the data folder: named folders of
// inventory items. The file holds the header stream "folders.xml" (the next item
// number, folder name -> number, the next folder number) and one storage per
// folder, named by its number, with one stream per item. Items are lent by the
// item allocator and write their own streams; every folder operation rewrites only
// the header.
//
// The file is read without writing until it has loaded. A file that cannot be read
// is refused and left as it is. Items whose streams cannot be read are named to the
// user, the file is copied aside ("inv.dat.damaged") before anything is written to it,
// and the file in use goes on without them. Item and folder numbers are never handed
// out again while a stream or storage on disk has them, whatever the header says.
//
// An inventory of the old layout (one stream "inv.dat" holding everything) is
// copied to a backup file first, then converted: every item is written into its
// folder (the default folder when it names none) and the header is written last,
// only when every item was written, so a conversion that fails leaves the old
// layout in force and is tried again at the next load.
class CUsrInvList : public QObject,
                    public DatItemForwarder<CDatInvItemList>,
                    public IItemIterator,
                    public IDatListOwner,
                    public std::enable_shared_from_this<CUsrInvList> {
  Q_OBJECT
 public:
  static inline const QString kDefaultFolderName = QStringLiteral("Default");

  CUsrInvList();
  ~CUsrInvList() override;

  QString typeName() const override { return QStringLiteral("CUsrInvList"); }

  void ObjectCleanup() override;
  // A new item of fold (the default folder when none), under the next key, with the
  // preferences' shipping defaults; neither saved nor announced (its CommitAdd does).
  // Hand it back through ObjectDelete / ItemLease.
  std::shared_ptr<CUsrInvItem> NewItem(const std::shared_ptr<CUsrInvItemFolder>& fold);
  // Reads inv.dat of the data folder; false (the file left as it is) when it cannot be
  // read. A file with items that cannot be read is copied aside first and the user is
  // told which items are not shown.
  bool Load();
  // The inventory file of a configuration: inv.dat in its data folder.
  static QString FilePathOf(const CKyAppCfg& cfg);
  // Writes the header; false when it was not written. Inside group work the write
  // waits for the end of the outermost group (and counts as done).
  bool Save();
  // The folder of a tree-node key ("folder" + folder key).
  std::shared_ptr<CUsrInvItemFolder> FolderGet(const QString& folderKey) const;
  std::shared_ptr<CUsrInvItemFolder> FolderByName(const QString& name) const;
  // Every folder, in the order of their creation.
  std::vector<std::shared_ptr<CUsrInvItemFolder>> Folders() const;
  std::shared_ptr<CUsrInvItemFolder> DefaultFolder() const { return m_defaultFolder; }
  std::shared_ptr<CUsrInvItemFolder> FolderAdd(const QString& Name, bool showError);
  bool FolderRename(const std::shared_ptr<CUsrInvItemFolder>& folder, const QString& newName, bool showError);
  // Removes a folder with its storage. A folder that still holds items is kept
  // unless deleteItems says to delete them with it; the default folder is always
  // kept. False when nothing was removed.
  bool FolderDelete(const std::shared_ptr<CUsrInvItemFolder>& folder, bool deleteItems = false);
  // Moves an item to a folder (the default folder when none); false, with the item
  // left in its old folder, when it could not be written into the new one.
  bool FolderInvItemSet(const std::shared_ptr<CUsrInvItem>& invItem, const std::shared_ptr<CUsrInvItemFolder>& folder);
  // The items whose ProfileKey is varProfileKey, each locked once more for the caller.
  std::vector<std::shared_ptr<CUsrInvItem>> GetProfileList(const QString& varProfileKey);
  // Group work: the header writes of the changes in between (moves, new items) are
  // made once, when the outermost group ends; false when that write failed.
  void StartGroupWork();
  bool EndGroupWork();
  bool InGroupWork() const { return m_groupDepth > 0; }

  // The header document for the import wizard, which adds InvItem elements and
  // updates NextKey and Folders, then calls SaveFromImporter.
  std::shared_ptr<pugi::xml_document> GetXML();
  // Writes the import document's header and items into inv.dat; false when
  // nothing was written or any item was not.
  bool SaveFromImporter();

  qint32 NextKey() const override;
  void setNextKey(qint32 v) override;
  qint32 FolderNextKey() const override;
  void setFolderNextKey(qint32 v) override;
  QString filePath() const { return m_path; }
  int folderCount() const { return static_cast<int>(m_byKey ? m_byKey->Count() : 0); }
  // Folder name -> number as stored in the header.
  const Dictionary& FolderNumbers() const;

  // ----- IItemIterator: every folder, in the order of their creation
  DatItemRef GetFirst(qint32 lLockType) override;
  DatItemRef GetNext(qint32 lLockType) override;
  // fld: a folder name; empty: the first folder that holds the item.
  DatItemRef GetByKey(const QString& key, qint32 lLockType, const QString& fld) override;
  // The item streams stored in the file, over all folders.
  qint32 count() override;
  std::shared_ptr<CSplitWriter> GetSplitWriter() override { return m_writer; }

  // ----- IDatListOwner
  IAllocItem* ItemFactory() override;
  QString FileName() const override { return m_path; }
  std::vector<std::pair<QString, QString>> FolderGetAll() const override;
  void ProgressStart(const QString& text, int maximum) override;
  void ProgressStep(int n) override;
  void ProgressEnd() override;

  // ----- IDatItem
  QString key() const override { return QString(); }
  void setKey(const QString&) override {}
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  bool CommitModify() override { return Save(); }
  DatItemRef CreateChild(const pugi::xml_node& node) override;
  void RaiseChildAdded(IDatItem* child) override;
  void RaiseChildToBeDeleted(IDatItem* child) override;
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  ObjectRef ChildrenIterator(qint32) override { return shared_from_this(); }

 signals:
  void ChildAdded(ky::IDatItem* child);
  void ChildToBeDeleted(ky::IDatItem* child);
  void ChildModified(ky::IDatItem* child);
  void FolderAdded(ky::CUsrInvItemFolder* folder);
  void FolderRenamed(ky::CUsrInvItemFolder* folder, const QString& oldName);
  void FolderDeleted(ky::CUsrInvItemFolder* folder);
  void FolderInvItemMoved(ky::CUsrInvItem* invItem, ky::CUsrInvItemFolder* oldFolder);
  // The header was written to the file (ok) or its write failed.
  void HeaderWritten(bool ok);

 private:
  // What the inventory file holds, read before anything is written to it.
  struct DiskScan {
    qint64 highestItem = -1;             // the highest item number of any storage
    QSet<qint32> storages;               // the folder storages (by number)
    QHash<qint32, QList<qint64>> unreadable;  // folder number -> items whose stream cannot be read
    QList<qint32> unreadableFolders;     // storages that cannot be opened
  };
  // At most this many unreadable items are named one by one in the message.
  static constexpr int kListedDamagedItems = 20;

  static DiskScan scanDisk(const CompoundStorage& root);
  bool convertOldLayout(const QString& old, QString* header, DiskScan* disk);
  bool finishLoad(const QString& header, bool fresh, const DiskScan& disk);
  // With items that cannot be read: copies the file aside, tells the user which ones
  // and gives their streams (name, folder storage) to drop from the file in use; false
  // (nothing may be written to the file) when no copy could be made.
  bool keepDamagedFileAside(const DiskScan& disk, QList<std::pair<QString, QString>>* dropped);
  std::shared_ptr<CUsrInvItemFolder> createFolder(const QString& name, bool isDefault);
  void createDefaultFolder();
  void publishFolders();
  void showMessage(const QString& text) const;
  // Writes an inventory document (the old layout's, or the import wizard's) into
  // inv.dat; `wrote` tells whether the header was written.
  bool convert(const pugi::xml_document& doc, bool progress, bool* wrote);
  bool folderHoldsItems(const CUsrInvItemFolder& folder);
  bool writeHeader();

  QString m_path;
  std::shared_ptr<CSplitWriter> m_writer;
  std::shared_ptr<CDatFieldLong> m_nextKey;
  std::shared_ptr<CDatFieldDict> m_folders;
  std::shared_ptr<CDatFieldLong> m_folderNextKey;
  std::shared_ptr<CUsrInvItemFolder> m_defaultFolder;
  std::shared_ptr<Dictionary> m_byKey;  // folder key -> folder (CKyApp.UsrInvFolders)
  Dictionary m_byName;                  // folder name -> folder
  std::shared_ptr<pugi::xml_document> m_importDoc;
  std::unique_ptr<IProgressView> m_progress;
  // The walk over all folders.
  QStringList m_walkNames;
  qsizetype m_walkIndex = -1;
  std::shared_ptr<CUsrInvItemFolder> m_walkFolder;
  qint32 m_groupDepth = 0;
  bool m_savePending = false;
  bool m_loaded = false;
  bool m_published = false;
  bool m_repairHeader = false;
  InstanceCount mvarCount{"CUsrInvList"};
};

}  // namespace ky
