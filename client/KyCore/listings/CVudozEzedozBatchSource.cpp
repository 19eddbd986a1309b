#include "listings/CVudozEzedozBatchSource.h"

#include "listings/MdbDatabase.h"
#include "listings/VudozEzedozRows.h"

namespace ky {

const QStringList& CVudozEzedozBatchSource::columns() {
  static const QStringList kColumns{QStringLiteral("Picture1Path"),     QStringLiteral("Picture2Path"),
                                    QStringLiteral("Picture3Path"),     QStringLiteral("ShortDescription"),
                                    QStringLiteral("Description"),      QStringLiteral("MinBid"),
                                    QStringLiteral("Reserve"),          QStringLiteral("AuctionLength"),
                                    QStringLiteral("CategoryNumber")};
  return kColumns;
}

bool CVudozEzedozBatchSource::OpenFile(const QString& sFileName) {
  CloseFile();
  m_fileName = sFileName;
  MdbDatabase db;
  QString error;
  if (!db.open(sFileName, &error)) {
    keepError(error);
    return false;
  }
  const auto items = db.readTable(QStringLiteral("items"), columns(), &error);
  if (!items) {
    keepError(error);
    return false;
  }
  return openTable(*items, sFileName);
}

bool CVudozEzedozBatchSource::openTable(const AccessTable& items, const QString& name) {
  CloseFile();
  for (const QString& c : columns()) {
    if (items.column(c) < 0) {
      keepError(QStringLiteral("The database '%1' is not of the expected kind: the table 'items' has no column '%2'.")
                    .arg(name, c));
      return false;
    }
  }
  m_items = items;
  m_fileName = name;
  m_changedValues = false;
  m_defaults.load(m_defaultsPath, false);
  m_open = true;
  m_row = 0;
  return true;
}

bool CVudozEzedozBatchSource::GoTop() {
  m_row = 0;
  return m_open;
}

std::optional<CustomBatchRecord> CVudozEzedozBatchSource::Fetch() {
  if (!m_open || m_row >= m_items.rows.size()) return std::nullopt;
  const int row = m_row++;
  const auto col = [this, row](const char* c) { return m_items.value(row, m_items.column(QLatin1String(c))); };
  CustomBatchRecord r;
  QString startBid, reserve, error;
  if (!vudozrows::price(m_items, row, "MinBid", m_fileName, &startBid, &error) ||
      !vudozrows::price(m_items, row, "Reserve", m_fileName, &reserve, &error)) {
    keepError(error);
    m_row = int(m_items.rows.size());  // nothing after a damaged row is read
    return std::nullopt;
  }
  r.setText(QStringLiteral("Title"), col("ShortDescription"));
  r.setText(QStringLiteral("Desc"), col("Description"));
  r.setText(QStringLiteral("StartBid"), startBid);
  r.setText(QStringLiteral("Reserve"), reserve);
  r.setText(QStringLiteral("Qty"), QStringLiteral("1"));
  r.setText(QStringLiteral("Duration"), col("AuctionLength"));
  r.setText(QStringLiteral("Category"), col("CategoryNumber"));
  vudozrows::addFixedTexts(r, QStringLiteral("now"));
  m_defaults.apply(r, true);
  r.setOption(QStringLiteral("gallery"), QStringLiteral("0"));
  r.hasImages = true;
  r.images = vudozrows::pictures(
      m_items, row, {QStringLiteral("Picture1Path"), QStringLiteral("Picture2Path"), QStringLiteral("Picture3Path")});
  vudozrows::finish(r);
  return r;
}

bool CVudozEzedozBatchSource::CloseFile() {
  m_open = false;
  m_items = AccessTable{};
  m_row = 0;
  return true;
}

}  // namespace ky
