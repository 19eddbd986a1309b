#pragma once

#include <QObject>
#include <memory>

#include "foundation/storage/CompoundFile.h"
#include "foundation/storage/CompoundStorage.h"
#include "foundation/storage/SysStorageForwarder.h"
#include "foundation/storage/ISysStorageINT.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CSysStorageBase;

// A storage over a compound file on disk or in memory. Every stream holds a stream
// record (length header, scrambled text, "="); a key's folder path names nested
// sub-storages. Every stream write commits the file, unless the writes are bracketed
// by UpdateStart/UpdateEnd, which commit once. The file is held open exclusively from
// init to Finalize.
class CSysStorageOLE : public QObject, public SysStorageForwarder<CSysStorageBase>, public ISysStorageINT {
  Q_OBJECT
 public:
  explicit CSysStorageOLE(QObject* parent = nullptr);
  ~CSysStorageOLE() override;

  QString typeName() const override { return QStringLiteral("CSysStorageOLE"); }
  // Releases the shared part and the file; changes not committed yet are committed.
  void ObjectCleanup() override;

  // Opens the compound file at path, or creates it when missing. An existing file that
  // cannot be opened: for the keys "batch" and "inv" the storage stays without root
  // (true); for every other key the user is asked whether to put the file aside and
  // start a new one (Yes) or to end the program (No). False when a new file cannot
  // be made.
  // Read-only, nothing is ever written: a missing file is not made (false), a file
  // that cannot be opened leaves the storage without root and is not put aside, and
  // what opening the file mends in memory is dropped at the end.
  bool init(const QString& key, const QString& path, CompoundFile::Access access = CompoundFile::Access::ReadWrite);
  // A new compound file in memory under key.
  bool initMemory(const QString& key);

  // True while a root storage is open.
  bool hasRoot() const { return m_root.isValid(); }
  // True while the open file was opened read-only.
  bool isReadOnly() const { return m_file && m_file->isReadOnly(); }
  QString path() const;
  // The root storage of the open file (invalid when none); the handle keeps its
  // enumeration position between calls.
  CompoundStorage& rootStorage() { return m_root; }
  // The open file, or null.
  CompoundFile* file() const { return m_file.get(); }
  // The bytes of a memory storage as of its last commit.
  QByteArray memoryImage() const;
  // Commits changes made on rootStorage() by the rule of stream writes: at once, or at
  // UpdateEnd while writes are bracketed. False (logged) when the commit fails.
  bool commitChanges();

  // ISysStorage (the stream calls go to the shared part: SysStorageForwarder)
  void Finalize() override;

  // ISysStorageINT
  bool INTRaiseRefresh() override;
  bool INTReadData(const ObjectRef& stream, QString* text) override;
  bool INTWriteData(const ObjectRef& stream, const QString& text) override;
  ObjectRef INTWriteDataNew(const QString& key, const QString& text) override;
  ISysStorage* INTStorage() override { return this; }
  bool INTIsOLE() const override { return true; }
  ObjectRef INTOLEStream(const QString& key, const ObjectRef& stream) override;
  QString INTFSFullPath(const QString& key, const ObjectRef&) override { return key; }
  void INTRecurseDirs() override;
  ObjectRef INTRootDir() override;
  bool INTDeleteStream(const ObjectRef& folder, const QString& name) override;
  ObjectRef INTGetStreamObject(const ObjectRef& folder, const QString& name) override;
  ObjectRef INTMkDir(const ObjectRef&, const QString&) override { return nullptr; }

  // The record routines on a stream of the file. A caller that must not touch the
  // stream when the text is refused builds the record first (buildRecord, which logs
  // the refusal under name), then puts it into the stream.
  static bool writeRecord(const CompoundStream& stream, const QString& text);
  static bool buildRecord(const QString& name, const QString& text, QByteArray* record);
  static bool putRecord(const CompoundStream& stream, const QByteArray& record);
  static bool readRecord(const CompoundStream& stream, QString* text);

  // The name under which a damaged file at path is put aside: the first free one of
  // path + ".damaged", path + ".damaged2", ...
  static QString asideName(const QString& path);

 signals:
  void refresh();

 private:
  void closeFile(bool commit);
  // A new, empty compound file at path as the open file (false, logged, when it cannot be made).
  bool createFile(const QString& path);
  bool startBase(const QString& key, const QString& path);
  void recurse(const CompoundStorage& storage, const QString& folderPath, int depth);

  InstanceCount mvarCount{"CSysStorageOLE"};
  std::unique_ptr<CompoundFile> m_file;
  CompoundStorage m_root;
  bool m_memory = false;
};

}  // namespace ky
