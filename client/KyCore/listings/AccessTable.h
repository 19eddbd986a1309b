#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ky {

// The rows of one table of an Access database, every value as text: Null and empty
// values are empty texts, yes/no columns "True" or "False", dates
// "yyyy-mm-dd hh:mm:ss", numbers in the C form ("12.5").
struct AccessTable {
  QString name;
  QStringList columns;
  QList<QStringList> rows;

  // The position of a column, letter case ignored; -1 when the table has none.
  int column(const QString& columnName) const {
    for (int i = 0; i < columns.size(); ++i)
      if (columns[i].compare(columnName, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  // A row's value of a column; empty for a column the table lacks.
  QString value(int row, int col) const { return col < 0 ? QString() : rows[row].value(col); }
};

}  // namespace ky
