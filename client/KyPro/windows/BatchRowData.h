#pragma once

#include <QString>
#include <QStringList>

#include "foundation/base/Variant.h"

namespace ky {

class CUsrBatchItem;

// The row record of one listing in the batch grid: cells 0 to 8 are the columns
// (Title, Starting Price, Reserve Price, Quantity, Buy it now, Duration, Site, When,
// Upload status), cells 9 to 14 the sort companions of columns 1, 2, 3, 4, 5 and 7.
class BatchRowData {
 public:
  static constexpr int kCells = 15;
  // The data columns that get a sort companion, in the order of cells 9 ...
  static constexpr int kSortedColumns[6] = {1, 2, 3, 4, 5, 7};

  BatchRowData() = delete;

  // The cells of item, with `now` the time at the web service (for "When").
  static QStringList Build(const CUsrBatchItem& item, DateValue now);
  // The texts of "When" and its sort companion for a launch text.
  static QString WhenText(const QString& launch, DateValue now, QString* sortKey);
  // The whole number a buy-it-now amount sorts by (cents are lost, halves to even).
  static qint32 WholeAmount(Money amount);
};

}  // namespace ky
