#pragma once

#include <QString>
#include <QStringList>

#include "listings/AccessTable.h"
#include "listings/CustomBatchRecord.h"

namespace ky::vudozrows {

// What the two VudozEzedoz readers share when they turn a row into a record.

// A price column in the form "##,##0.00"; false (with the error naming the file,
// row and column) for a value that is no number.
bool price(const AccessTable& t, int row, const char* column, const QString& file, QString* out, QString* error);
// The picture columns, trimmed, empty ones left out.
QStringList pictures(const AccessTable& t, int row, const QStringList& columns);
// The fixed entries of every record after `Category` (Launch given).
void addFixedTexts(CustomBatchRecord& r, const QString& launch);
// The final corrections: `Category` "0" below 0, `countryid` "1" and `zip` "0" when empty.
void finish(CustomBatchRecord& r);
// True for "true" in any letter case.
bool isTrue(const QString& value);

}  // namespace ky::vudozrows
