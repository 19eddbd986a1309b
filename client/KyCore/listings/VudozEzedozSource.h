#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/base/KyObject.h"
#include "listings/AccessTable.h"
#include "listings/CustomSourceDefaults.h"
#include "listings/ICustomBatchSource.h"

namespace ky {

// What the readers of the two VudozEzedoz databases share: the walk over the rows
// of one table that become the records, the seller's defaults of that program and
// the checks of the tables' columns.
class VudozEzedozSource : public ICustomBatchSource, public KyObject {
 public:
  bool GoTop() override;
  bool CloseFile() override;
  bool IsOpen() const override { return m_open; }
  QString FileName() const override { return m_fileName; }
  bool ValidationChangedValues() const override { return m_changedValues; }

 protected:
  explicit VudozEzedozSource(QString defaultsPath) : m_defaultsPath(std::move(defaultsPath)) {}

  // The tables of the database (each with its columns), read once it is open; nothing
  // with the error kept when the database or a table cannot be read. The database
  // is closed again at once: the readers work on the rows.
  std::optional<QList<AccessTable>> readDatabase(const QString& path, const QList<QPair<QString, QStringList>>& tables);
  // False, with the error naming the file, when the table lacks one of the columns.
  bool checkColumns(const AccessTable& t, const QStringList& columns, const QString& name);
  // Opens the walk over `rows` and reads the defaults of the program's section.
  void startWalk(AccessTable rows, bool pro);
  // The next row to read, or -1 at the end.
  int nextRow();
  // The two prices of a row; false with the error kept and the walk ended when one
  // is no number.
  bool prices(int row, const char* startBidColumn, const char* reserveColumn, QString* startBid, QString* reserve);
  // A value of the walked table's row.
  QString value(int row, const char* column) const { return m_rows.value(row, m_rows.column(QLatin1String(column))); }

  const AccessTable& rows() const { return m_rows; }
  const CustomSourceDefaults& defaults() const { return m_defaults; }
  QString m_fileName;

 private:
  QString m_defaultsPath;
  CustomSourceDefaults m_defaults;
  AccessTable m_rows;
  bool m_open = false;
  bool m_changedValues = false;
  int m_row = 0;
};

}  // namespace ky
