#pragma once

#include <QString>
#include <memory>

#include "foundation/base/Dictionary.h"
#include "foundation/base/KyObject.h"

namespace ky {

class CSysStorageOLE;
class CompoundStorage;

// A split file: a compound file in which every item is a stream of its own, named by
// a whole number followed by ".xml", so that one item is written, read, renamed or
// removed without rewriting the others. Kind "batch" keeps the items at the root
// (batch files, the allocator's swap file), kind "inv" in one sub-storage per folder
// (the inventory). Other streams ("items.xml", "folders.xml") may lie beside the
// items; enumeration passes over them. Every item write commits the file.
// Members never throw: reads give the empty text or 0, actions false.
class CSplitWriter : public KyObject {
 public:
  CSplitWriter();
  ~CSplitWriter() override;

  QString typeName() const override { return QStringLiteral("CSplitWriter"); }
  // Finalizes (commits) and releases the storage.
  void ObjectCleanup() override;

  // The text of stream file at the root (fld empty) or in folder fld; the empty text
  // when it is missing or on any error.
  QString DoRead(const QString& file, const QString& fld = QString());
  // Writes stream file (replacing it) at the root or in folder fld, and commits.
  bool DoWrite(const QString& file, const QString& content, const QString& fld = QString());
  bool ExistFolder(const QString& fld);
  bool CreateFolder(const QString& fld);
  // Deletes the folder and everything in it; always false. Committed as a root
  // write is (at once, or at the storage's UpdateEnd while its writes are bracketed).
  bool RemoveFolder(const QString& fld);
  // Removes or renames one stream at the root or in folder fld and commits as a write
  // there does (at the root: at once, or at the storage's UpdateEnd while its writes are
  // bracketed), so that a success is durable when the call returns.
  bool RemoveStream(const QString& streamName, const QString& fld = QString());
  bool RenameStream(const QString& streamSource, const QString& streamTarget, const QString& fld = QString());
  // Makes sure a compound file exists at Name (opened or created, then closed again).
  bool CreateStorageFile(const QString& Name);
  // Sets the file path and closes any open file; always true.
  bool init(const QString& FileName, const QString& stgType);
  // Opens the file under the storage key stgType.
  bool OpenStorage(const QString& stgType);
  // Opens the file for reading only: writes fail and nothing is committed, until the
  // file is closed (CloseStorage) and opened again for writing (OpenStorage, or on
  // demand by the next call). A missing file is not made.
  bool OpenStorageReadOnly(const QString& stgType);
  bool IsReadOnly() const;
  // Commits and closes everything; always true.
  bool CloseStorage();
  // The key number of the first item stream (root for "batch", folder fld for "inv")
  // as text; the empty text when there is none.
  QString GetFirst(const QString& fld = QString());
  // Item streams at the root, or every element of folder fld.
  int GetCount(const QString& fld = QString());
  // The next item's key number, continuing GetFirst; the empty text at the end.
  QString GetNext(const QString& fld = QString());
  bool IsOpened() const;
  // Takes over an open compound-file storage, its path and kind (shared, not copied).
  void Assign(const std::shared_ptr<CSysStorageOLE>& o, const QString& FileName, const QString& stgType);
  // Commits the cached folder fld and the root; false (and the log says why) when
  // a commit failed.
  bool FreeFolder(const QString& fld);
  // Commits every cached folder and empties the folder cache; false (and the log
  // says which) when a folder's commit failed. The others are committed all the same.
  bool CommitFolders();

  const QString& kind() const { return m_kind; }
  const QString& fileName() const { return m_path; }
  std::shared_ptr<CSysStorageOLE> storage() const { return m_storage; }

  // The key number of an element name less its last 4 characters: the whole text as
  // a number, else its trailing digits, else -1.
  static qint64 elementKeyNumber(const QString& name);

 private:
  bool openOnDemand(const QString& kind);
  // The folder's storage: cached, or opened on the root (and cached when `cache`).
  CompoundStorage* folderStorage(const QString& fld, bool cache, bool open);
  QString walk(CompoundStorage& storage, bool next);
  bool commitRoot();

  std::shared_ptr<CSysStorageOLE> m_storage;
  QString m_path;
  QString m_kind;
  Dictionary m_folders;  // folder name -> its sub-storage
  std::unique_ptr<CompoundStorage> m_uncached;  // a folder DoRead opened without caching
};

}  // namespace ky
