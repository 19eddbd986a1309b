#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/IKyIterator.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/items/CDatBatchItemList.h"
#include "foundation/items/IDatListOwner.h"
#include "foundation/items/IItemIterator.h"
#include "foundation/records/DatItemForwarder.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace ky {

class CDatFieldLong;
class CSplitWriter;
class CUsrBatchItem;
class IBatchLoadSink;
class IForeignBatchConverter;
class IProgressView;

// One batch of listings in one batch file (".kyb"): a compound file with the header
// stream "items.xml" (the next free item key) and one stream "<key>.xml" per item.
// The items are lent by the item allocator and paged in from their streams; the
// list keeps the file name, the next key and a snapshot of its keys.
//
// Files of the old layout (the whole list in one stream "batch.xml") are copied to
// a backup file and converted in place the first time they are loaded; the items
// are written first and the header last, in one commit, so a conversion that stops
// leaves the old layout in force. Files of other listing programs go through an
// IForeignBatchConverter and become a new, unsaved list.
//
// Saving never leaves half a file: a save into the list's own file commits every
// item and the header at once; a save into another file, or Save As onto any file,
// builds the complete new file beside the target and renames it over the target
// only when it is whole. A save that fails returns false and leaves every item
// modified (in memory and in the allocator's swap file).
class CUsrBatchList : public QObject,
                      public DatItemForwarder<CDatBatchItemList>,
                      public IItemIterator,
                      public IKyIterator,
                      public IDatListOwner,
                      public std::enable_shared_from_this<CUsrBatchList> {
  Q_OBJECT
 public:
  static inline const QString kExtension = QStringLiteral("kyb");
  static inline const QString kHeaderStream = QStringLiteral("items.xml");
  static inline const QString kOldStream = QStringLiteral("batch.xml");
  // The appVersion of the old layout's header.
  static inline const QString kOldVersion = QStringLiteral("1134");

  CUsrBatchList();
  ~CUsrBatchList() override;

  QString typeName() const override { return QStringLiteral("CUsrBatchList"); }

  bool BCancelPressed() const { return m_cancelPressed; }
  void setBCancelPressed(bool v) { m_cancelPressed = v; }
  bool AutoSave() const { return m_autoSave; }
  void setAutoSave(bool v) { m_autoSave = v; }
  bool IsNew() const { return m_isNew; }
  QString title() const;
  qint32 ListUid();

  // A new item under the next key (defaults from the preferences), or `child`
  // bound to the list under that key. Neither saved nor announced: its CommitAdd
  // does that. Hand a new item back through ObjectDelete / ItemLease.
  std::shared_ptr<CUsrBatchItem> NewItem(const std::shared_ptr<CUsrBatchItem>& child, bool bCopyShipping,
                                         bool bLinked);
  // A new empty list (named "-" and the list number while it has no file).
  void LoadNew();
  // Reads a batch file, or another program's file through the converter. objForm
  // (may be none) is the batch window: an IBatchLoadSink that gets a row per item;
  // it is kept (weakly) as the source of the upload states.
  bool Load(const QString& FileName, const ObjectRef& objForm = nullptr);
  // Writes the list into FileName (empty: its own file). Unless bIgnoreInvalid,
  // every item is checked first and nothing is written when one is invalid.
  // objCompleter: a Dictionary object of key number -> new status. bFromSaveAs: the
  // user's Save As (also onto the list's own file). False when nothing or not all
  // was written; every item not written stays modified.
  bool Save(const QString& FileName, bool bIgnoreInvalid, const ObjectRef& objCompleter = nullptr,
            bool bFromSaveAs = false);
  // Writes one item and the header into the list's file, in one commit.
  bool SaveItem(const std::shared_ptr<CUsrBatchItem>& item);
  // Moves the list to FileName and writes bi there (the first item of a new list
  // that saves itself at each change). The list's other items come along when the
  // list had a file; an existing FileName is replaced only once the new file is whole.
  bool SaveItemAs(const QString& FileName, const std::shared_ptr<CUsrBatchItem>& bi);
  // Removes one item's stream from the file.
  bool RemoveItem(const std::shared_ptr<CUsrBatchItem>& item);
  // The names of every picture the items use (name -> "").
  Dictionary RelatedBatchImages();
  // Writes the list in the old layout into FileName (the list itself is unchanged).
  bool SaveInOldFormat(const QString& FileName);
  // The key snapshot of the last GetFirst.
  Dictionary GetItemsKeys() const;
  // The upload states of every item, from the batch window.
  Dictionary GetSyncStatusAll();
  void raiseChildNotValid(IDatItem* child);

  // The converter of other programs' files for this list (none: the process's factory).
  void setForeignConverter(std::shared_ptr<IForeignBatchConverter> converter) { m_converter = std::move(converter); }
  // True when the items were all uploaded ("Sent"): the batch goes again only on
  // the seller's word. False for an empty list.
  bool AllItemsSent();

  // ----- IItemIterator
  DatItemRef GetFirst(qint32 lLockType) override;
  DatItemRef GetNext(qint32 lLockType) override;
  DatItemRef GetByKey(const QString& key, qint32 lLockType, const QString& fld) override;
  qint32 count() override;
  std::shared_ptr<CSplitWriter> GetSplitWriter() override;

  // ----- IKyIterator: the walk of an upload, with each item's state from the window
  ObjectRef GetFirst() override;
  ObjectRef GetNext() override;
  bool IsFinished() override { return m_walkFinished; }
  // Clears the walk's finished state (also IDatItem's Reset, which does nothing else).
  bool Reset() override;

  // ----- IDatListOwner
  IAllocItem* ItemFactory() override;
  QString FileName() const override { return m_fileName; }
  QString ListTitle() const override { return title(); }
  void ProgressStart(const QString& text, int maximum) override;
  void ProgressStep(int n) override;
  void ProgressEnd() override;
  bool ValidatorProgressBar() const override;
  qint32 NextKey() const override;
  void setNextKey(qint32 v) override;

  // ----- IDatItem
  QString key() const override;
  void setKey(const QString&) override {}
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  bool CommitModify() override { return Save(QString(), false); }
  DatItemRef Copy() override;
  ObjectRef ChildrenIterator(qint32) override { return shared_from_this(); }
  void RaiseChildAdded(IDatItem* child) override;
  bool AddChildren(const QString& sKey, const ObjectRef& obj) override;
  void RaiseModified(KyObject* child, bool bNoValidation) override;
  // The item changed and its own stream in the batch file already holds the change
  // (an upload's answer): ChildStored is raised, and the list is not marked modified.
  void RaiseChildStored(CUsrBatchItem* child);
  void RaiseChildToBeDeleted(IDatItem* child) override;
  bool DeleteChildren(const QString& sKey) override;
  DatItemRef CreateChild(const pugi::xml_node& node) override;
  // A full save into the split file of xmlWriter (or the list's), then the
  // removal of the deleted items' streams.
  void WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other = nullptr) override;
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override;
  void ObjectCleanup() override;

 signals:
  void ChildAdded(ky::CUsrBatchItem* child);
  void ChildToBeDeleted(ky::CUsrBatchItem* child);
  void ChildModified(ky::CUsrBatchItem* child, bool bNoValidation);
  void ChildStored(ky::CUsrBatchItem* child);
  void TitleChanged();
  void NeedSyncStatus(const QString& sKey, QString& sStatus);
  void NeedSyncStatusAll(ky::Dictionary& dStatusAll);
  void ChildNotValid(ky::CUsrBatchItem* child);

 private:
  void initialise();
  void setFile(const QString& path);
  void showSaveError(const QString& text) const;
  bool validateAll();
  bool loadBatchFile(const QString& path, const ObjectRef& objForm, bool& result);
  bool loadForeign(const QString& path, const ObjectRef& objForm, bool& result);
  bool convertOldLayout(const QString& path, const pugi::xml_document& doc);
  bool readForeignDocument(pugi::xml_document& doc, IBatchLoadSink* sink);
  // A full save into the open split file `writer` in one commit: the modified items,
  // the header, the removal of the deleted items' streams.
  bool writeAll(const std::shared_ptr<CSplitWriter>& writer, const Dictionary* statuses);
  // Writes item and the SaveItem header into the open `writer`, in one commit.
  bool writeItem(const std::shared_ptr<CSplitWriter>& writer, CUsrBatchItem& item);
  // Builds the new file for `target` beside it (from a copy of the list's file
  // when it has one), lets `fill` write into it, and renames it over target.
  bool replaceFile(const QString& target, bool copyCurrent,
                   const std::function<bool(const std::shared_ptr<CSplitWriter>&)>& fill);
  QString headerText() const;
  void setBatchDir(const QString& path) const;
  void releaseAllocatorFile();
  IBatchLoadSink* sink() const;
  QString askStatus(const QString& key);
  // The item of the upload walk with the state the window shows for it; none ends the walk.
  ObjectRef withWindowState(const DatItemRef& item);

  std::shared_ptr<CDatFieldLong> m_nextKey;
  std::shared_ptr<CSplitWriter> m_writer;
  CUtlXMLWriter m_xml;
  std::shared_ptr<IForeignBatchConverter> m_converter;
  std::weak_ptr<KyObject> m_sink;
  std::unique_ptr<IProgressView> m_progress;
  QString m_fileName;
  QString m_title;
  qint32 m_listUid = -1;
  bool m_isNew = true;
  bool m_autoSave = false;
  bool m_cancelPressed = false;
  bool m_loading = false;
  bool m_walkFinished = false;
  bool m_haveSnapshot = false;
  // The key snapshot of the last GetFirst and the next index to hand out.
  QStringList m_keys;
  qsizetype m_nextIndex = 0;
  // Key numbers (as text) of the items deleted since the list was made.
  Dictionary m_deleted;
  InstanceCount mvarCount{"CUsrBatchList"};
};

}  // namespace ky
