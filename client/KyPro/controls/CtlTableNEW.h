#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "controls/GridTableModel.h"
#include "controls/CtlTableBase.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/Dictionary.h"
#include "foundation/records/IDatItem.h"

class QMimeData;
class QTableView;

namespace ky {

class IItemIterator;

// The batch grid: one row per batch item, a hidden identity column (grid column 0),
// the numbering column "#" (1), the data columns from grid column 2 in the order of
// AddCol, hidden sort companions after them, the upload status in grid column 10,
// and 49 ruled spare rows below the last item. The rows and everything about them
// live in a GridTableModel shown by a QTableView; the control paints its own
// selection (marked rows when they are in view), turns header presses into sorting
// and resolves positions to rows and columns itself.
//
// Rows are grid rows 1 .. LastRowIndex (1-based); data columns for ColWidth count
// from 0 (grid column n + 2). Positions (x, y) are pixels of the control, whose
// grid fills it: the header row is the band at its top. Members given a row or
// column outside the bounds do nothing and answer their default (-1 for rows, an
// empty text, none, 0 or false).
//
// Keys: the grid reads its own Up, Down, Home, End and Ctrl+A while it has the
// focus. RunMessageAvi applies the same rules to a key message handed on by a host
// (msg 256, the Qt key as wParam, ShellHooks::kKeyUp in lParam for a release); a
// host that hands keys on this way must not let the grid see the same keys too.
class CtlTableNEW : public CtlTableBase {
  Q_OBJECT

 public:
  explicit CtlTableNEW(QWidget* parent = nullptr);
  ~CtlTableNEW() override;

  // ----- columns
  int AddCol(const QString& caption);
  int AddColSort(int column);
  void setColHeader(int column, const QString& caption);
  int ColWidth(int dataColumn) const;
  void setColWidth(int dataColumn, int width);
  int NumCols() const { return m_model->gridColumns() - 2; }
  int LastColIndex() const { return m_model->lastColIndex(); }

  // ----- rows
  // The row's grid number after any re-sort; -1 when the row could not be added.
  int AddRow(const QString& key, const DatItemRef& obj, const QStringList& cells);
  void SetRowData(int row, const QStringList& cells);
  void DeleteRow(int row);
  void DeleteAll();
  int RowIndex(const QString& key) const { return m_model->rowOfKey(key); }
  QString RowKey(int row) const { return m_model->key(row); }
  void setRowKey(int row, const QString& key) { m_model->setKey(row, key); }
  // The row's item through the ItemIterator (key: the trailing number of the row's
  // key); none when the row has no tag.
  DatItemRef RowTag(int row, qint32 lockType) const;
  void setRowTag(int row, qint32 lockType, const DatItemRef& obj);
  DatItemRef RowObject(int row, qint32 lockType = 0) const;
  int NumRows() const { return m_model->lastRowIndex(); }
  int FirstRowIndex() const { return m_model->lastRowIndex() > 0 ? 1 : 0; }
  int LastRowIndex() const { return m_model->lastRowIndex(); }
  // Most rows the grid takes; AddRow beyond it answers -1.
  int maxRows() const { return m_maxRows; }
  void setMaxRows(int n) { m_maxRows = n; }

  // ----- selection and colours
  bool RowSelected(int row) const { return m_model->isSelected(row); }
  void setRowSelected(int row, bool on) { m_model->setSelected(row, on); }
  std::shared_ptr<CUtlArray> SelectedRows() const;
  int SelectedCount() const { return m_model->selectedCount(); }
  void SetSelectedRows(const std::vector<int>& rows);
  QColor RowColor(int row) const { return m_model->color(row, 0); }
  QColor RowColorBack(int row) const { return m_model->color(row, 1); }
  QColor RowColorSel(int row) const { return m_model->color(row, 2); }
  QColor RowColorSelBack(int row) const { return m_model->color(row, 3); }
  void setRowColor(int row, const QColor& c) { m_model->setColor(row, 0, c); }
  void setRowColorBack(int row, const QColor& c) { m_model->setColor(row, 1, c); }
  void setRowColorSel(int row, const QColor& c) { m_model->setColor(row, 2, c); }
  void setRowColorSelBack(int row, const QColor& c) { m_model->setColor(row, 3, c); }
  void RefreshList() { DrawSelectionsSmart(); }
  // Paints the rows marked for painting that are in view.
  void DrawSelectionsSmart();

  // ----- positions
  // The row under a point: a row number, -2 on the header row, -1 for no row.
  int HitItem(double x, double y) const;
  // The header column under a point: 2 .. LastColIndex, or -1.
  int HitColumn(double x, double y) const;

  // ----- sorting
  void UpdateSortedColumn() { m_model->updateSorted(); }
  bool AllowSort() const { return m_model->allowSort(); }
  void setAllowSort(bool on) { m_model->setAllowSort(on); }
  bool ShadowColumnVisible() const { return m_shadowVisible; }
  // The numbering column "#": at least 20 pixels, wider as the row numbers (spare
  // rows included) gain digits, so every number shows whole.
  void setShadowColumnVisible(bool on);
  int NumberingWidth(int digits) const;

  // ----- items: held, not owned (the batch list outlives its grid)
  IItemIterator* ItemIterator() const { return m_iterator; }
  void setItemIterator(IItemIterator* it) { m_iterator = it; }

  // ----- drag
  // A left release at (0, 0) without keys, as after a drag the grid did not see end.
  void ForceMouseUp();
  bool RelevantMove() const;

  // ----- status and marks
  QString SyncStatus(const QString& key) const { return m_model->syncStatus(key); }
  // The recorded status changes: the control's own dictionary, not a copy.
  Dictionary& GetSynchedStatus() { return m_model->statusChanges(); }
  Dictionary& GetSynchedStatusAll(Dictionary& d) const;
  QString GetMultieditStatus(int row) const { return m_model->mark(row); }
  void SetMultieditStatus(int row, const DatItemRef& item);
  // The multi-edit mark of a batch item: its site, for eBay with its listing type,
  // for eBay Motors with its category type; empty for anything else.
  static QString MultieditMark(const DatItemRef& item);
  // "b,-1," and the trailing number of the key of the row numbered tag; "" for a
  // tag that names no row.
  QString GetProxyFromTag(const QString& tag) const;

  int RunMessageAvi(int hWnd, int msg, int wParam, int lParam);

  QTableView* grid() const { return m_view; }
  GridTableModel* model() const { return m_model; }
  bool hasGridFocus() const { return m_focus; }

 signals:
  void CaptureWindowProc(QWidget* window);
  void ReleaseWindowProc(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointF toGrid(QObject* from, const QPointF& p) const;
  int rowAtPoint(double x, double y) const;
  int topShownRow() const;
  int bottomShownRow() const;
  void bringIntoView(int row);
  void keyDown(int qtKey, Qt::KeyboardModifiers mods);
  void keyUp(int qtKey);
  void viewportPress(QMouseEvent* event, const QPointF& p) override;
  void viewportRelease(QMouseEvent* event, const QPointF& p) override;
  void viewportDoubleClick(const QPointF& p) override;
  void pointerMoved(const QPointF& p, bool dragging) override;
  void keepTopInRows();
  void fitNumbering();

  GridTableModel* m_model;
  QTableView* m_view;
  IItemIterator* m_iterator = nullptr;
  QPointF m_press;
  QPointF m_last;
  bool m_dragged = false;
  bool m_focus = false;
  bool m_shadowVisible = true;
  int m_numberingDigits = 0;
  bool m_scrolling = false;
  int m_maxRows = 2000000;
  int m_dragW;
  int m_dragH;
};

}  // namespace ky
