#pragma once

#include <QList>
#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "listings/ICustomBatchViews.h"
#include "listings/VudozEzedozSource.h"

namespace ky {

// Reads the Access databases of VudozEzedoz Pro ("...aap.mdb"): the user first
// chooses which auction states to import ("Auctions status to import"); then one
// listing per row of the table `auctions` in one of those states, with its
// description and pictures from the row of the table `items` of the same ItemID, and
// the seller's defaults of that program from our settings file.
//
// A cancelled choice keeps a single blank as the error, which the converter takes
// for a cancel.
class CVudozEzedozProBatchSource : public VudozEzedozSource {
 public:
  static const QStringList& statusColumns();
  static const QStringList& auctionColumns();
  static const QStringList& itemColumns();

  explicit CVudozEzedozProBatchSource(QString defaultsPath = CustomSourceDefaults::defaultPath())
      : VudozEzedozSource(std::move(defaultsPath)) {}
  ~CVudozEzedozProBatchSource() override = default;
  QString typeName() const override { return QStringLiteral("CVudozEzedozProBatchSource"); }

  bool OpenFile(const QString& sFileName) override;
  // The same on tables already read; `name` names them in errors.
  bool openTables(const AccessTable& auctionstatus, const AccessTable& auctions, const AccessTable& items,
                  const QString& name);
  std::optional<CustomBatchRecord> Fetch() override;
  bool CloseFile() override;

  // The states of the table `auctionstatus` in the order of their numbers, one entry
  // per number (a later row of the same number gives its text).
  static QList<AuctionStatusEntry> statuses(const AccessTable& auctionstatus);

 private:
  InstanceCount mvarCount{"CVudozEzedozProBatchSource"};
  AccessTable m_items;  // the walk is over the auctions in the chosen states
};

}  // namespace ky
