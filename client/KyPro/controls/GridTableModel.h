#pragma once

#include <QColor>
#include <QHash>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "controls/SortableTableModel.h"
#include "foundation/base/Dictionary.h"

namespace ky {

// The rows of the batch grid (CtlTableNEW) and everything kept per row, with the
// selection rules of the mouse and the keyboard and the sorting on companion texts.
//
// Grid numbering: model column c is grid column c (0 the hidden identity, 1 the
// numbering, data columns from 2); model row r is grid row r + 1 (grid row 0 is the
// header). Below the data rows the model always keeps kSpareRows blank rows. Every
// member that takes a row takes a grid row (1 .. LastRowIndex) and ignores others.
//
// Each row carries its identity (a number that is never given twice), its key, the
// tag number of its item, its selection, its colours and its multi-edit mark, so all
// of it follows the row through sorting and deletions. The colours a view shows are
// those of the last paint (paintRows): a change marks the row, and the control paints
// marked rows when they are in view.
class GridTableModel : public SortableTableModel {
  Q_OBJECT

 public:
  static constexpr int kSpareRows = 49;
  static constexpr int kStatusColumn = 10;
  static constexpr int kNoCompanion = 32767;
  static constexpr int kOrderNone = 0;
  static constexpr int kOrderAscending = 7;
  static constexpr int kOrderDescending = 8;

  struct Colors {
    QColor text, back, selText, selBack;
  };

  // What a press does with the keys held.
  enum class Press { Plain, Shift, Control };
  enum class Key { Up, Down, Home, End };

  explicit GridTableModel(QObject* parent = nullptr);

  // ----- Qt model
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // ----- the colours of a new row
  void setDefaultColors(const Colors& c) { m_defaults = c; }
  const Colors& defaultColors() const { return m_defaults; }
  static QColor invalidBack() { return QColor(255, 255, 0); }

  // ----- columns
  int addColumn(const QString& caption);
  int addCompanion(int column);
  void setHeader(int column, const QString& caption);
  QString header(int column) const;  // as shown (with the blanks before a sort mark)
  int gridColumns() const { return m_columns; }
  int lastColIndex() const { return m_lastCol; }
  int companionOf(int column) const;
  int firstCompanion() const { return m_firstCompanion; }

  // ----- rows
  int lastRowIndex() const { return static_cast<int>(m_rows.size()); }
  bool isRow(int row) const { return row >= 1 && row <= lastRowIndex(); }
  // Appends a row (cells from grid column 2 on, as far as there are columns) and gives
  // its grid row; keyed rows of a sorted table go to their sorted place at once.
  int appendRow(const QString& key, qint32 tag, const QStringList& cells, const QColor& back, const QString& mark);
  // Rewrites cells from grid column 2 on; re-sorts. False for an invalid row.
  bool setCells(int row, const QStringList& cells);
  QString cell(int row, int column) const;
  void removeRow(int row);
  void removeAll();

  qint32 identity(int row) const;
  QString key(int row) const;
  void setKey(int row, const QString& key);
  qint32 tag(int row) const;
  void setTag(int row, qint32 tag);
  QString mark(int row) const;
  void setMark(int row, const QString& mark);
  // First row from the top with exactly this key; -1 when none.
  int rowOfKey(const QString& key) const;
  QString keyPrefix() const { return m_keyPrefix; }

  // Colour 0 text, 1 back, 2 selected text, 3 selected back.
  QColor color(int row, int which) const;
  void setColor(int row, int which, const QColor& c);
  bool needsPaint(int row) const;
  // Paints the marked rows of first .. last (grid rows) and clears their marks; true
  // when any row was painted.
  bool paintRows(int first, int last);
  // The colours a view shows for a row (those of the last paint).
  QColor shownText(int row) const;
  QColor shownBack(int row) const;

  // ----- status
  // The caption of the status word of the row keyed k, else keyed prefix + k; "Unknown".
  QString syncStatus(const QString& k) const;
  Dictionary& statusChanges() { return m_statusChanges; }

  // ----- selection
  bool isSelected(int row) const;
  // Marks the row for painting when the flag changes; selecting makes it the anchor.
  void setSelected(int row, bool on);
  std::vector<int> selectedRows() const;
  int selectedCount() const { return m_selectedCount; }
  void clearSelection();
  void selectAll();
  // The anchor as a grid row (-1 when none).
  int anchorRow() const;
  int lastPressed() const { return m_lastPressed; }
  void setLastPressed(int row) { m_lastPressed = row; }
  bool clickPending() const { return m_pending; }
  void clearPending() { m_pending = false; }

  // A left press on a data row with the keys held.
  void press(int row, Press kind);
  // A left release: pressedRow is the row under the press (-1 none); withoutMovement
  // whether the pointer stayed within the drag size of the press.
  void release(int pressedRow, Press kind, bool withoutMovement);
  // A key with Shift held or not; topShown is the top row in view. Gives the row to
  // bring into view (0 for none) and whether it becomes the current row.
  int key(Key k, bool shift, int topShown, bool* goTo);

  // ----- sorting
  int sortColumn() const { return m_sortCol; }
  int sortOrder() const { return m_sortOrder; }
  bool allowSort() const { return m_allowSort; }
  void setAllowSort(bool on) { m_allowSort = on; }
  // A header click on a grid column: ascending, then each further click reverses.
  void headerClick(int column);
  // Sorts by column with order (7 ascending, 8 descending), stable, code unit by
  // code unit. Nothing without rows, with sorting off or outside 2 .. LastColIndex.
  void sortBy(int column, int order);
  void updateSorted();

 private:
  struct Row {
    qint32 identity = 0;
    QString key;
    qint32 tag = -1;
    QStringList cells;  // grid columns 2 ..
    bool selected = false;
    bool repaint = true;
    Colors colors;
    QColor shownText, shownBack;
    QString mark;
  };

  Row* rowAt(int row);
  const Row* rowAt(int row) const;
  void ensurePositions() const;
  void markRow(Row& r) { r.repaint = true; }
  void cellsChanged(int row);
  void selectRange(int a, int b);
  void adjustHeaders();
  void moveRow(int from, int to);
  int sortedPlace(int column, int skip, const QString& value) const;
  void learnPrefix(const QString& key);
  static QString statusWord(const Row& r);

  std::vector<Row> m_rows;
  Colors m_defaults;
  qint32 m_counter = 0;
  QMultiHash<QString, qint32> m_keyRows;  // key -> identities
  mutable QHash<qint32, int> m_positions;  // identity -> model row
  mutable bool m_positionsValid = true;
  QString m_keyPrefix;
  Dictionary m_statusChanges;

  int m_columns = 3;
  int m_lastCol = 1;
  QStringList m_headers{QStringLiteral("0"), QStringLiteral("#"), QString()};
  std::vector<int> m_sortMap;
  int m_firstCompanion = kNoCompanion;
  int m_sortCol = -1;
  int m_sortOrder = kOrderNone;
  bool m_inOrder = true;  // the rows stand in the order of the sort column
  bool m_allowSort = true;

  int m_selectedCount = 0;
  qint32 m_anchor = -1;  // identity of the row most recently selected
  int m_lastPressed = -1;
  bool m_pending = false;
};

}  // namespace ky
