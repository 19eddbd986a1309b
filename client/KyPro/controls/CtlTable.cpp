/*
 * A table widget over a flat tree view and its model, with rows found by key and payloads held
 * directly or loaded again from a reference. Mouse and key events of the view and its viewport
 * arrive through the event filter; a press and the release after it together settle the selection
 * through the helpers in Utilities, with m_pending carrying the state from one to the other.
 * Header clicks sort in the model, not in the view. Row numbers are the model's current positions,
 * so a sort or a deletion can change what a number refers to.
 */
#include "controls/CtlTable.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrInvItem.h"
#include "shell/Utilities.h"

namespace ky {

namespace {

// The list works in pixels; its thresholds were set in twips, 15 to the pixel.
constexpr double kTwipsPerPixel = 15.0;
// 1000 / 15 is about 66.7 pixels: a release up to that far from the press still counts as made in
// place.
constexpr double kStillDistance = 1000.0 / kTwipsPerPixel;
// 20 / 15 is about 1.33 pixels: a move of one pixel straight across falls short, one pixel on both
// axes (1.41) is enough.
constexpr double kRelevantDistance = 20.0 / kTwipsPerPixel;

double distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

// Model and view are children of this widget, so Qt deletes them with it.
CtlTable::CtlTable(QWidget* parent) : CtlTableBase(parent), m_model(new ListTableModel(this)), m_view(new QTreeView(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
  m_view->setModel(m_model);
  setItemView(m_view);
  m_view->setRootIsDecorated(false);
  m_view->setItemsExpandable(false);
  m_view->setUniformRowHeights(true);
  m_view->setAllColumnsShowFocus(true);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view's own sorting stays off, so a header click reaches the model through headerClicked
  // alone.
  m_view->setSortingEnabled(false);
  m_view->viewport()->setAcceptDrops(true);
  m_view->setDragDropMode(QAbstractItemView::DropOnly);
  QHeaderView* header = m_view->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(false);
  // Allows sections of no width, which the companion columns of AddColSort rely on.
  header->setMinimumSectionSize(0);
  connect(header, &QHeaderView::sectionClicked, this, &CtlTable::headerClicked);
  // Both filters are needed: key releases come to the view, mouse events to its viewport.
  m_view->installEventFilter(this);
  m_view->viewport()->installEventFilter(this);
}

CtlTable::~CtlTable() = default;

// ----- columns

int CtlTable::AddCol(const QString& caption) { return m_model->addColumn(caption); }

// The companion is a real model column, so it counts in column numbers although its width of 0
// keeps it out of sight.
int CtlTable::AddColSort(int column) {
  const int companion = m_model->addCompanion(column);
  m_view->header()->resizeSection(companion, 0);
  return companion;
}

int CtlTable::ColWidth(int column) const {
  if (column < 0 || column >= m_model->columnCount()) return 0;
  return m_view->header()->sectionSize(column);
}

void CtlTable::setColWidth(int column, int width) {
  if (column < 0 || column >= m_model->columnCount()) return;
  m_view->header()->resizeSection(column, std::max(0, width));
}

// ----- rows

int CtlTable::AddRow(const QString& key, const ObjectRef& obj, const QStringList& cells) {
  try {
    const int existing = m_model->rowOf(key);
    if (existing >= 0) return existing;
    QString ref;
    ObjectRef payload = obj;
    if (auto inv = std::dynamic_pointer_cast<CUsrInvItem>(obj)) {
      // The reference is "folder,item": trailing numbers 12 and 345 give "12,345", which
      // GetObjectFromTag splits again.
      ref = QString::number(Utilities::TrailingNumber(inv->folderKey()->text())) + QLatin1Char(',') +
            QString::number(Utilities::TrailingNumber(inv->key()));
      payload = nullptr;  // loaded again from the reference when asked for
    }
    return m_model->addRow(key, payload, ref, cells);
  } catch (const std::exception& e) {
    kyLog(QStringLiteral("CtlTable.AddRow error: ") + QString::fromUtf8(e.what()));
    return -1;
  }
}

// Sorts again only when the model took the cells and m_resort is set; the row may then have moved.
void CtlTable::SetRowData(int row, const QStringList& cells) {
  if (!m_model->setCells(row, cells)) return;
  if (m_resort) UpdateSortedColumn();
}

void CtlTable::DeleteRow(int row) { m_model->removeRow(row); }

void CtlTable::DeleteAll() { m_model->removeAll(); }

QModelIndex CtlTable::RowItem(int row) const {
  return row >= 0 && row < m_model->rows() ? m_model->index(row, 0) : QModelIndex();
}

// A payload held by the model wins and lockType is then unused; it matters only for a row loaded
// from its reference.
ObjectRef CtlTable::RowObject(int row, qint32 lockType) const {
  if (row < 0 || row >= m_model->rows()) return nullptr;
  if (ObjectRef obj = m_model->payloadObject(row)) return obj;
  const QString ref = m_model->payloadRef(row);
  return ref.isEmpty() ? nullptr : GetObjectFromTag(ref, lockType);
}

DatItemRef CtlTable::GetObjectFromTag(const QString& tag, qint32 lockType) const {
  const QStringList parts = tag.split(QLatin1Char(','));
  if (parts.size() < 2) return nullptr;
  // With an allocator of its own the table uses only m_dataDir; the configured directory stands in
  // only together with the application's allocator.
  IAllocItem* allocator = m_allocator;
  std::shared_ptr<IAllocItem> appAllocator;
  QString dataDir = m_dataDir;
  if (!allocator) {
    appAllocator = std::dynamic_pointer_cast<IAllocItem>(KyGlobals::KyApp().ItemFactory());
    allocator = appAllocator.get();
    if (dataDir.isEmpty()) {
      if (auto cfg = KyGlobals::KyApp().cfg()) dataDir = cfg->DataDir();
    }
  }
  if (!allocator || dataDir.isEmpty()) return nullptr;
  qint32 domain = IAllocItem::kTINVENTORY;
  // For "12,345" the item key is 345 and the folder 12, the reverse of their order in the tag.
  return allocator->igetk(parts[1], dataDir + QStringLiteral("/inv.dat"), parts[0], domain, lockType);
}

// ----- selection

std::vector<int> CtlTable::selectedRowList() const {
  std::vector<int> rows;
  for (const QModelIndex& i : m_view->selectionModel()->selectedRows()) rows.push_back(i.row());
  // The selection model promises no order, so the rows are sorted ascending.
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::shared_ptr<CUtlArray> CtlTable::SelectedRows() const {
  auto out = CUtlArray::create();
  for (int row : selectedRowList()) out->Add(Variant(static_cast<qint64>(row)));
  return out;
}

// Replaces the selection: rows out of range are skipped, and an empty list clears it.
// SelectionChanged is emitted in every case.
void CtlTable::SetSelectedRows(const std::vector<int>& rows) {
  QItemSelection selection;
  for (int row : rows) {
    if (row < 0 || row >= m_model->rows()) continue;
    selection.select(m_model->index(row, 0), m_model->index(row, std::max(0, m_model->columnCount() - 1)));
  }
  m_view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  emit SelectionChanged();
}


// Points are in this widget's coordinates, so the viewport's offset comes off first. With the
// viewport at y 24, a point at y 30 becomes 6, and one at y 10 becomes negative and hits no item.
QModelIndex CtlTable::indexAtPoint(const QPointF& p) const {
  const QPoint v = (p - QPointF(m_view->viewport()->pos())).toPoint();
  if (v.y() < 0 || v.x() < 0) return {};
  return m_view->indexAt(v);
}

int CtlTable::HitItem(double x, double y) const {
  const QModelIndex i = indexAtPoint(QPointF(x, y));
  return i.isValid() ? i.row() : -1;
}

// ----- sorting

void CtlTable::SortColumn(int header, qint32 order) {
  // Headers count from 1, model columns from 0.
  const int column = header - 1;
  if (column < 0 || column >= m_model->columnCount()) return;
  m_model->sortBy(m_model->columnTag(column), order == 1 ? 1 : 0, column);
}

void CtlTable::headerClicked(int section) {
  const int tag = m_model->columnTag(section);
  qint32 order = 0;
  if (m_model->sorted() && tag == m_model->sortKey()) {
    // A second click on the sorted column flips the order; another column starts at order 0.
    order = m_model->sortOrder() == 1 ? 0 : 1;
  } else if (m_model->sorted()) {
    m_model->clearIcon(m_model->columnTag(m_model->sortKey()));
  }
  SortColumn(section + 1, order);
}

void CtlTable::RefreshList() { m_view->viewport()->update(); }

void CtlTable::BeginUpdate() {
  // EndUpdate makes the same test, so the setting must hold still between the two calls. No
  // configuration counts as not disabled.
  if (auto cfg = KyGlobals::KyApp().cfg(); cfg && cfg->DisableUIEnh()) return;
  m_view->setUpdatesEnabled(false);
}

void CtlTable::EndUpdate() {
  if (auto cfg = KyGlobals::KyApp().cfg(); cfg && cfg->DisableUIEnh()) return;
  m_view->setUpdatesEnabled(true);
}

// ----- drag


void CtlTable::ForceMouseUp() {
  sendLeftButtonUp();
  m_pending = 0;
}

bool CtlTable::RelevantMove() const { return distance(m_last, m_press) >= kRelevantDistance; }

// ----- mouse

void CtlTable::viewportPress(QMouseEvent* event, const QPointF& p) {
  m_press = p;
  m_last = p;
  const QModelIndex item = indexAtPoint(p);
  if (event->button() == Qt::LeftButton) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ShiftModifier) {
      // m_lastPressed still holds the row of the previous press here; it is updated only further
      // down.
      Utilities::DownShift(item, m_view, m_lastPressed);
    } else if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
      // A result of 2 ends the press: current row and m_lastPressed stay as they were, and
      // MouseDown is not emitted.
      if (Utilities::DownControl(item, m_view, m_pending) == 2) return;
    } else if (Utilities::DownNormal(item, m_view, m_pending) == 2) {
      return;
    }
    // NoUpdate moves the current row without touching the selection the helpers have just made.
    if (item.isValid()) m_view->selectionModel()->setCurrentIndex(item, QItemSelectionModel::NoUpdate);
  }
  if (item.isValid()) m_lastPressed = item.row();
  emit MouseDown(TableEvents::button(event->button()), TableEvents::shift(event->modifiers()), p.x(), p.y());
}

// Works from m_last, the last tracked pointer position, not from the event's own point. With Shift
// held, the selection stays as the press left it.
void CtlTable::viewportRelease(QMouseEvent* event, const QPointF&) {
  if (event->button() == Qt::LeftButton) {
    const bool still = distance(m_last, m_press) <= kStillDistance;
    // The row at the pointer's height, wherever it is across.
    const QModelIndex taken = m_view->indexAt(
        QPoint(m_view->header()->sectionViewportPosition(0) + 1,
               static_cast<int>(std::floor(m_last.y() - m_view->viewport()->pos().y()))));
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier)) {
      Utilities::UpControl(taken, m_view, m_pending, still);
    } else if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
      bool same = still;
      Utilities::UpNormal(taken, m_view, m_pending, m_lastPressed, same);
    }
  }
  // Cleared before the signals go out, so their handlers find no press pending.
  m_pending = 0;
  emit MouseUp(TableEvents::button(event->button()), TableEvents::shift(event->modifiers()), m_last.x(), m_last.y());
  if (event->button() == Qt::LeftButton) emit SelectionChanged();
}


void CtlTable::viewportDoubleClick(const QPointF& p) {
  m_press = p;
  emit DblClick(HitItem(p.x(), p.y()));
}

void CtlTable::pointerMoved(const QPointF& p, bool) { m_last = p; }

bool CtlTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_view->viewport()) {
    try {
      if (viewportEvent(event)) return true;
    } catch (const std::exception& e) {
      kyLog(QStringLiteral("CtlTable.ListView1 error: ") + QString::fromUtf8(e.what()));
      // Drops the half-done press, so that a later release does not act on it; the event counts as
      // handled.
      m_pending = 0;
      return true;
    }
  } else if (watched == m_view && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Sent on release of the arrow key, after the view has moved the selection on the press.
    if (key == Qt::Key_Up || key == Qt::Key_Down) emit SelectionChanged();
  }
  return CtlTableBase::eventFilter(watched, event);
}

}  // namespace ky
