#pragma once

#include <QList>
#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "listings/AccessTable.h"
#include "listings/CustomSourceDefaults.h"
#include "listings/ICustomBatchSource.h"
#include "listings/ICustomBatchViews.h"

namespace ky {

// Reads the Access databases of VudozEzedoz Pro ("...aap.mdb"): the user first
// chooses which auction states to import ("Auctions status to import"); then one
// listing per row of the table `auctions` in one of those states, with its
// description and pictures from the row of the table `items` of the same ItemID, and
// the seller's defaults of that program from our settings file.
//
// A cancelled choice keeps a single blank as the error, which the converter takes
// for a cancel.
class CVudozEzedozProBatchSource : public ICustomBatchSource, public KyObject {
 public:
  static const QStringList& statusColumns();
  static const QStringList& auctionColumns();
  static const QStringList& itemColumns();

  explicit CVudozEzedozProBatchSource(QString defaultsPath = CustomSourceDefaults::defaultPath())
      : m_defaultsPath(std::move(defaultsPath)) {}
  ~CVudozEzedozProBatchSource() override = default;
  QString typeName() const override { return QStringLiteral("CVudozEzedozProBatchSource"); }

  bool OpenFile(const QString& sFileName) override;
  // The same on tables already read; `name` names them in errors.
  bool openTables(const AccessTable& auctionstatus, const AccessTable& auctions, const AccessTable& items,
                  const QString& name);
  bool GoTop() override;
  std::optional<CustomBatchRecord> Fetch() override;
  bool CloseFile() override;
  bool IsOpen() const override { return m_open; }
  QString FileName() const override { return m_fileName; }
  bool ValidationChangedValues() const override { return m_changedValues; }

  // The states of the table `auctionstatus` in the order of their numbers, one entry
  // per number (a later row of the same number gives its text).
  static QList<AuctionStatusEntry> statuses(const AccessTable& auctionstatus);

 private:
  bool checkColumns(const AccessTable& t, const QStringList& columns, const QString& name);

  InstanceCount mvarCount{"CVudozEzedozProBatchSource"};
  QString m_defaultsPath;
  CustomSourceDefaults m_defaults;
  AccessTable m_auctions;  // the rows in the chosen states only
  AccessTable m_items;
  QString m_fileName;
  bool m_open = false;
  bool m_changedValues = false;
  int m_row = 0;
};

}  // namespace ky
