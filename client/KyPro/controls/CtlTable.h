#pragma once

#include <QModelIndex>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "controls/ListTableModel.h"
#include "controls/CtlTableBase.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/IDatItem.h"

class QMimeData;
class QTreeView;

namespace ky {

class IAllocItem;

// The keyed, sortable, multi-select list of the inventory windows, the preferences
// and the profile deletion: a report-style QTreeView over a ListTableModel, with the
// selection in the view's selection model and the mouse rules of the program's
// shared list-view routines (Utilities::DownNormal and the others). Rows and columns
// count from 0. An inventory item is kept as a reference text "<folder>,<item>" (the
// trailing numbers of its folder key and key) and loaded through the item allocator
// when asked for; any other object is kept itself.
//
// Positions (x, y) are pixels of the control, whose list fills it.
class CtlTable : public CtlTableBase {
  Q_OBJECT

 public:
  explicit CtlTable(QWidget* parent = nullptr);
  ~CtlTable() override;

  // ----- columns
  int AddCol(const QString& caption);
  int AddColSort(int column);
  void setColHeader(int column, const QString& caption) { m_model->setHeader(column, caption); }
  int ColWidth(int column) const;
  void setColWidth(int column, int width);
  bool ColCanGrow(int) const { return false; }
  void setColCanGrow(int, bool) {}
  void NoTrack() {}
  int NumCols() const { return m_model->columnCount(); }
  qint32 GetColCount() const { return m_model->columnCount(); }

  // ----- rows
  // The row of an existing key unchanged, else the new row's number; -1 on an error.
  int AddRow(const QString& key, const ObjectRef& obj, const QStringList& cells);
  void SetRowData(int row, const QStringList& cells);
  void DeleteRow(int row);
  void DeleteAll();
  int RowIndex(const QString& key) const { return m_model->rowOf(key); }
  QModelIndex RowItem(int row) const;
  ObjectRef RowObject(int row, qint32 lockType = 0) const;
  // The inventory item a reference text names ("<folder>,<item>"), lent by the
  // allocator from the data folder's inventory file; none on an error.
  DatItemRef GetObjectFromTag(const QString& tag, qint32 lockType) const;
  QString GetProxyFromTag(const QString& tag) const { return QStringLiteral("i,") + tag; }
  // The payload of a row as the control keeps it: the reference text, or "".
  QString RowTagText(int row) const { return m_model->payloadRef(row); }
  int NumRows() const { return m_model->rows(); }

  // ----- selection
  std::shared_ptr<CUtlArray> SelectedRows() const;
  std::vector<int> selectedRowList() const;
  void SetSelectedRows(const std::vector<int>& rows);
  int HitItem(double x, double y) const;

  // ----- sorting: header is 1-based (the first column is header 1), order 0
  // ascending, 1 descending
  void SortColumn(int header, qint32 order);
  void UpdateSortedColumn() { m_model->resort(); }
  bool ReSortIncrementally() const { return m_resort; }
  void setReSortIncrementally(bool on) { m_resort = on; }

  void RefreshList();
  void BeginUpdate();
  void EndUpdate();

  // ----- drag
  void ForceMouseUp();
  bool RelevantMove() const;

  // The allocator and data folder the inventory rows load from (the application's
  // item factory and data folder unless set).
  void setItemSource(IAllocItem* allocator, const QString& dataDir) {
    m_allocator = allocator;
    m_dataDir = dataDir;
  }

  QTreeView* list() const { return m_view; }
  ListTableModel* model() const { return m_model; }


 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QModelIndex indexAtPoint(const QPointF& p) const;
  void viewportPress(QMouseEvent* event, const QPointF& p) override;
  void viewportRelease(QMouseEvent* event, const QPointF& p) override;
  void viewportDoubleClick(const QPointF& p) override;
  void pointerMoved(const QPointF& p, bool dragging) override;
  void headerClicked(int section);

  ListTableModel* m_model;
  QTreeView* m_view;
  IAllocItem* m_allocator = nullptr;
  QString m_dataDir;
  QPointF m_press;
  QPointF m_last;
  int m_lastPressed = -1;
  qint32 m_pending = 0;
  bool m_resort = true;
  bool m_updating = false;
};

}  // namespace ky
