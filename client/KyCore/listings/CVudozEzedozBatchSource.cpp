/*
 * Turns the rows of one Access table into batch records. OpenFile reads the table and hands it to
 * openTable, which checks its columns and starts the walk; each Fetch then takes the next row and
 * builds one record from it. Opening must succeed before the first Fetch.
 */
#include "listings/CVudozEzedozBatchSource.h"

#include "listings/VudozEzedozRows.h"

namespace ky {

// The same list serves for reading the table and for checking it, so a column newly used in Fetch
// must be added here too.
const QStringList& CVudozEzedozBatchSource::columns() {
  static const QStringList kColumns{
      QStringLiteral("Picture1Path"),     QStringLiteral("Picture2Path"),  QStringLiteral("Picture3Path"),
      QStringLiteral("ShortDescription"), QStringLiteral("Description"),   QStringLiteral("MinBid"),
      QStringLiteral("Reserve"),          QStringLiteral("AuctionLength"), QStringLiteral("CategoryNumber")};
  return kColumns;
}

bool CVudozEzedozBatchSource::OpenFile(const QString& sFileName) {
  const auto tables = readDatabase(sFileName, {{QStringLiteral("items"), columns()}});
  return tables && openTable(tables->at(0), sFileName);
}

bool CVudozEzedozBatchSource::openTable(const AccessTable& items, const QString& name) {
  // Closing comes first, so that the new name is stored after the previous file is done with.
  CloseFile();
  m_fileName = name;
  if (!checkColumns(items, columns(), name)) return false;
  startWalk(items, false);
  return true;
}

std::optional<CustomBatchRecord> CVudozEzedozBatchSource::Fetch() {
  const int row = nextRow();
  if (row < 0) return std::nullopt;
  const auto col = [this, row](const char* c) { return value(row, c); };
  QString startBid, reserve;
  // An empty result therefore has two causes: no row is left, or the row's prices were not
  // accepted.
  if (!prices(row, "MinBid", "Reserve", &startBid, &reserve)) return std::nullopt;
  CustomBatchRecord r;
  r.setText(QStringLiteral("Title"), col("ShortDescription"));
  r.setText(QStringLiteral("Desc"), col("Description"));
  r.setText(QStringLiteral("StartBid"), startBid);
  r.setText(QStringLiteral("Reserve"), reserve);
  r.setText(QStringLiteral("Qty"), QStringLiteral("1"));
  r.setText(QStringLiteral("Duration"), col("AuctionLength"));
  r.setText(QStringLiteral("Category"), col("CategoryNumber"));
  vudozrows::addFixedTexts(r, QStringLiteral("now"));
  defaults().apply(r, true);
  // Written after the defaults are applied, so that this value is set last of the two.
  r.setOption(QStringLiteral("gallery"), QStringLiteral("0"));
  r.hasImages = true;
  r.images = vudozrows::pictures(
      rows(), row, {QStringLiteral("Picture1Path"), QStringLiteral("Picture2Path"), QStringLiteral("Picture3Path")});
  vudozrows::finish(r);
  return r;
}

}  // namespace ky
