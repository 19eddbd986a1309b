#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/items/IItemIterator.h"

namespace ky {

class CSplitWriter;
class CUsrInvList;

// One folder of the inventory: its key "f<n>", its name, whether it is the default
// folder (number 0), and the walk over its items. The walk takes the item keys of
// the folder from the item allocator at GetFirst (the streams of the folder's
// storage and the items linked to it that are not saved yet) and lends the items
// one by one.
class CUsrInvItemFolder : public KyObject, public IItemIterator {
 public:
  CUsrInvItemFolder();
  ~CUsrInvItemFolder() override;

  QString typeName() const override { return QStringLiteral("CUsrInvItemFolder"); }

  // Set-up by the inventory list: number, name, default flag, split writer (may be
  // none) and the inventory file's path.
  void setup(qint32 number, const QString& name, bool isDefault, std::shared_ptr<CSplitWriter> writer,
             const QString& filePath);

  QString Name() const { return m_name; }
  void setName(const QString& name) { m_name = name; }
  QString key() const { return QStringLiteral("f") + QString::number(m_number); }
  bool IsDefault() const { return m_isDefault; }
  qint32 number() const { return m_number; }
  // The folder's storage name in the inventory file ("3").
  QString storageName() const { return QString::number(m_number); }

  void ObjectCleanup() override { m_writer.reset(); }
  void ResetSplitWriter() { m_writer.reset(); }

  // ----- IItemIterator
  DatItemRef GetFirst(qint32 lLockType) override;
  DatItemRef GetNext(qint32 lLockType) override;
  // The item of that key (its number or "InvItem<n>") in this folder; fld is ignored.
  DatItemRef GetByKey(const QString& key, qint32 lLockType, const QString& fld) override;
  qint32 count() override;
  std::shared_ptr<CSplitWriter> GetSplitWriter() override { return m_writer; }

 private:
  qint32 m_number = 0;
  QString m_name;
  bool m_isDefault = false;
  std::shared_ptr<CSplitWriter> m_writer;
  QString m_path;
  QStringList m_keys;
  qsizetype m_next = 0;
  bool m_haveSnapshot = false;
  InstanceCount mvarCount{"CUsrInvItemFolder"};
};

}  // namespace ky
