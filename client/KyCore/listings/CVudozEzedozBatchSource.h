#pragma once

#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "listings/AccessTable.h"
#include "listings/CustomSourceDefaults.h"
#include "listings/ICustomBatchSource.h"

namespace ky {

// Reads the Access databases of VudozEzedoz ("...aa2.mdb"): one listing per row of
// the table `items`, in table order, with the seller's defaults of that program from
// our settings file (CustomSourceDefaults).
class CVudozEzedozBatchSource : public ICustomBatchSource, public KyObject {
 public:
  // The columns of `items` that are read.
  static const QStringList& columns();

  // `defaultsPath`: the settings file with the defaults; empty gives none.
  explicit CVudozEzedozBatchSource(QString defaultsPath = CustomSourceDefaults::defaultPath())
      : m_defaultsPath(std::move(defaultsPath)) {}
  ~CVudozEzedozBatchSource() override = default;
  QString typeName() const override { return QStringLiteral("CVudozEzedozBatchSource"); }

  bool OpenFile(const QString& sFileName) override;
  // The same on a table already read; `name` names it in errors.
  bool openTable(const AccessTable& items, const QString& name);
  bool GoTop() override;
  std::optional<CustomBatchRecord> Fetch() override;
  bool CloseFile() override;
  bool IsOpen() const override { return m_open; }
  QString FileName() const override { return m_fileName; }
  bool ValidationChangedValues() const override { return m_changedValues; }

 private:
  InstanceCount mvarCount{"CVudozEzedozBatchSource"};
  QString m_defaultsPath;
  CustomSourceDefaults m_defaults;
  AccessTable m_items;
  QString m_fileName;
  bool m_open = false;
  bool m_changedValues = false;
  int m_row = 0;
};

}  // namespace ky
