#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "controls/SortableTableModel.h"
#include "foundation/base/KyObject.h"

namespace ky {

// The rows of the keyed list table (CtlTable): each row has its key ("i" and the
// caller's key, unique), its cells (the first is the row's text) and its payload,
// either the object it shows or a short reference text from which the item is loaded
// on demand. Rows and columns count from 0. Each column knows the column it sorts
// by: itself, or its companion after addCompanion; a companion knows the column it
// serves. Cells of companion columns are written in the background colour, so the
// sort texts stay unseen however wide such a column is made.
//
// Sorting is stable and compares texts code unit by code unit (letter case counts);
// while it is on, a new row goes straight to its sorted place.
class ListTableModel : public SortableTableModel {
  Q_OBJECT

 public:
  static constexpr int kNoCompanion = 32767;

  explicit ListTableModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // ----- columns
  int addColumn(const QString& caption);
  int addCompanion(int column);
  void setHeader(int column, const QString& caption);
  // The column a header sorts by (its own number or its companion's); for a
  // companion, the column it serves.
  int columnTag(int column) const;
  int firstCompanion() const { return m_firstCompanion; }

  // ----- rows
  int rows() const { return static_cast<int>(m_rows.size()); }
  // The row of "i" + key, or -1.
  int rowOf(const QString& key) const;
  // Adds a row with a payload object or reference text; its row number.
  int addRow(const QString& key, const ObjectRef& obj, const QString& ref, const QStringList& cells);
  bool setCells(int row, const QStringList& cells);
  QString cell(int row, int column) const;
  QString rowKey(int row) const;  // with its "i"
  ObjectRef payloadObject(int row) const;
  QString payloadRef(int row) const;
  void removeRow(int row);
  void removeAll();

  // ----- sorting
  // Sorts by column (a header's tag) in order 0 ascending, 1 descending, and keeps
  // sorting on; iconHeader (a column number) shows the sort mark.
  void sortBy(int column, int order, int iconHeader);
  void resort();
  bool sorted() const { return m_sorted; }
  int sortKey() const { return m_sortKey; }
  int sortOrder() const { return m_order; }
  int iconHeader() const { return m_iconHeader; }
  void clearIcon(int header);

 private:
  struct Row {
    QString key;
    ObjectRef obj;
    QString ref;
    QStringList cells;
  };
  const QString& sortText(const Row& r) const;
  int sortedPlace(const QString& value) const;
  void ensurePositions() const;

  std::vector<Row> m_rows;
  mutable QHash<QString, int> m_positions;  // key -> row
  mutable bool m_positionsValid = true;
  QStringList m_headers;
  std::vector<int> m_tags;
  int m_firstCompanion = kNoCompanion;
  bool m_sorted = false;
  int m_sortKey = -1;
  int m_order = 0;
  int m_iconHeader = -1;
};

}  // namespace ky
