#pragma once

#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "listings/VudozEzedozSource.h"

namespace ky {

// Reads the Access databases of VudozEzedoz ("...aa2.mdb"): one listing per row of
// the table `items`, in table order, with the seller's defaults of that program from
// our settings file (CustomSourceDefaults).
class CVudozEzedozBatchSource : public VudozEzedozSource {
 public:
  // The columns of `items` that are read.
  static const QStringList& columns();

  // `defaultsPath`: the settings file with the defaults; empty gives none.
  explicit CVudozEzedozBatchSource(QString defaultsPath = CustomSourceDefaults::defaultPath())
      : VudozEzedozSource(std::move(defaultsPath)) {}
  ~CVudozEzedozBatchSource() override = default;
  QString typeName() const override { return QStringLiteral("CVudozEzedozBatchSource"); }

  bool OpenFile(const QString& sFileName) override;
  // The same on a table already read; `name` names it in errors.
  bool openTable(const AccessTable& items, const QString& name);
  std::optional<CustomBatchRecord> Fetch() override;

 private:
  InstanceCount mvarCount{"CVudozEzedozBatchSource"};
};

}  // namespace ky
