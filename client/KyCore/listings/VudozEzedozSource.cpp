/*
 * Keeps the rows of one table in memory and hands out their indexes. readDatabase ends any earlier
 * walk and returns the tables, startWalk takes one of them and opens the walk, and nextRow then
 * advances until it returns -1. Failures go to keepError.
 */
#include "listings/VudozEzedozSource.h"

#include "listings/MdbDatabase.h"
#include "listings/VudozEzedozRows.h"

namespace ky {

bool VudozEzedozSource::GoTop() {
  m_row = 0;
  return m_open;
}

bool VudozEzedozSource::CloseFile() {
  m_open = false;
  m_rows = AccessTable{};
  m_row = 0;
  return true;
}

std::optional<QList<AccessTable>> VudozEzedozSource::readDatabase(const QString& path,
                                                                  const QList<QPair<QString, QStringList>>& tables) {
  // Closing first means a failed read leaves no old rows to walk; the walk stays closed until
  // startWalk.
  CloseFile();
  m_fileName = path;
  MdbDatabase db;
  QString error;
  if (!db.open(path, &error)) {
    keepError(error);
    return std::nullopt;
  }
  QList<AccessTable> out;
  for (const auto& [name, columns] : tables) {
    auto t = db.readTable(name, columns, &error);
    if (!t) {
      keepError(error);
      // One unreadable table discards those already read, so the caller gets all of them or none.
      return std::nullopt;
    }
    out << std::move(*t);
  }
  return out;
}

bool VudozEzedozSource::checkColumns(const AccessTable& t, const QStringList& columns, const QString& name) {
  for (const QString& c : columns) {
    if (t.column(c) < 0) {
      keepError(QStringLiteral("The database '%1' is not of the expected kind: the table '%2' has no column '%3'.")
                    .arg(name, t.name, c));
      return false;
    }
  }
  return true;
}

void VudozEzedozSource::startWalk(AccessTable rows, bool pro) {
  m_rows = std::move(rows);
  m_changedValues = false;
  m_defaults.load(m_defaultsPath, pro);
  m_open = true;
  m_row = 0;
}

int VudozEzedozSource::nextRow() {
  if (!m_open || m_row >= m_rows.rows.size()) return -1;
  // Returns the index before advancing: two rows give 0, 1, then -1.
  return m_row++;
}

bool VudozEzedozSource::prices(int row, const char* startBidColumn, const char* reserveColumn, QString* startBid,
                               QString* reserve) {
  QString error;
  // The second price is parsed only if the first succeeds, so startBid may already be set when the
  // reserve fails.
  if (vudozrows::price(m_rows, row, startBidColumn, m_fileName, startBid, &error) &&
      vudozrows::price(m_rows, row, reserveColumn, m_fileName, reserve, &error))
    return true;
  keepError(error);
  m_row = int(m_rows.rows.size());  // nothing after a damaged row is read
  return false;
}

}  // namespace ky
