/*
 * Shows batch items in a QTableView while selection, painting, sorting and keys follow the
 * control's own rules. An event filter on the view, its viewport and its header takes the input,
 * resolves it to a row or column, and passes it to the GridTableModel, which holds the rows and
 * marks those needing paint. DrawSelectionsSmart then paints the marked rows in view, so it
 * follows most changes and each scroll. A press, the moves after it and the release share m_press,
 * m_last and m_dragged, which decide whether the gesture was a click or a drag.
 */
#include "controls/CtlTableNEW.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/items/IItemIterator.h"
#include "listings/CUsrBatchItem.h"
#include "shell/ShellHooks.h"
#include "shell/Utilities.h"

namespace ky {

namespace {

constexpr int kNumberingWidth = 20;
constexpr int kCtrlA = Qt::Key_A;

// Shift wins over Ctrl. Ctrl together with Alt, which is how Windows reports AltGr, counts as a
// plain press.
GridTableModel::Press pressKind(Qt::KeyboardModifiers mods) {
  if (mods & Qt::ShiftModifier) return GridTableModel::Press::Shift;
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return GridTableModel::Press::Control;
  return GridTableModel::Press::Plain;
}

// On false *k is left unset, so callers must not read it.
bool gridKey(int qtKey, GridTableModel::Key* k) {
  switch (qtKey) {
    case Qt::Key_Up: *k = GridTableModel::Key::Up; return true;
    case Qt::Key_Down: *k = GridTableModel::Key::Down; return true;
    case Qt::Key_Home: *k = GridTableModel::Key::Home; return true;
    case Qt::Key_End: *k = GridTableModel::Key::End; return true;
    default: return false;
  }
}

}  // namespace

CtlTableNEW::CtlTableNEW(QWidget* parent)
    : CtlTableBase(parent), m_model(new GridTableModel(this)), m_view(new QTableView(this)) {
  const int dragDistance = QApplication::startDragDistance();
  m_dragW = dragDistance;
  m_dragH = dragDistance;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
  m_view->setModel(m_model);
  setItemView(m_view);
  m_view->setFrameShape(QFrame::NoFrame);
  m_view->setSelectionMode(QAbstractItemView::NoSelection);  // the control paints its own
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->setFocusPolicy(Qt::StrongFocus);
  // Makes the scroll bar's value the number of rows scrolled past, which topShownRow and
  // bringIntoView depend on.
  m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  m_view->verticalHeader()->hide();
  // Uniform row heights let bottomShownRow work out the rows in view by division.
  m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_view->setWordWrap(false);
  m_view->viewport()->setAcceptDrops(true);
  m_view->setDragDropMode(QAbstractItemView::DropOnly);
  QHeaderView* header = m_view->horizontalHeader();
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(0);
  m_view->setColumnHidden(0, true);
  fitNumbering();
  // The numbering grows with the number of digits of the last row shown.
  connect(m_model, &QAbstractItemModel::rowsInserted, this, &CtlTableNEW::fitNumbering);
  connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CtlTableNEW::fitNumbering);
  connect(m_model, &QAbstractItemModel::modelReset, this, &CtlTableNEW::fitNumbering);
  // The view supplies focus and keys, its viewport the mouse and drops, and the header's viewport
  // the presses that sort.
  m_view->installEventFilter(this);
  m_view->viewport()->installEventFilter(this);
  header->viewport()->installEventFilter(this);
  // Rows scrolled into view may still be marked from changes made while they were out of sight, so
  // they are painted here, after the position has been corrected.
  connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    keepTopInRows();
    DrawSelectionsSmart();
  });
}

CtlTableNEW::~CtlTableNEW() = default;

// ----- columns

int CtlTableNEW::AddCol(const QString& caption) {
  const int column = m_model->addColumn(caption);
  m_view->setColumnHidden(0, true);
  return column;
}

int CtlTableNEW::AddColSort(int column) {
  const int companion = m_model->addCompanion(column);
  m_view->setColumnHidden(companion, true);
  return companion;
}

void CtlTableNEW::setColHeader(int column, const QString& caption) { m_model->setHeader(column, caption); }

// Data column 0 is grid column 2. A hidden column answers 0, matching setColWidth, where a width
// of 0 or less hides the column: after setColWidth(3, 0), grid column 5 is hidden and ColWidth(3)
// is 0.
int CtlTableNEW::ColWidth(int dataColumn) const {
  const int c = dataColumn + 2;
  if (c < 2 || c >= m_model->gridColumns()) return 0;
  return m_view->isColumnHidden(c) ? 0 : m_view->columnWidth(c);
}

void CtlTableNEW::setColWidth(int dataColumn, int width) {
  const int c = dataColumn + 2;
  if (c < 2 || c >= m_model->gridColumns()) return;
  m_view->setColumnHidden(c, width <= 0);
  if (width > 0) m_view->setColumnWidth(c, width);
}

void CtlTableNEW::setShadowColumnVisible(bool on) {
  m_shadowVisible = on;
  m_view->setColumnHidden(1, !on);
  // Forgetting the digit count forces a new measurement, since fitNumbering does nothing while the
  // column is hidden and rows may have come or gone meanwhile.
  m_numberingDigits = 0;
  fitNumbering();
}

int CtlTableNEW::NumberingWidth(int digits) const {
  // The designed column holds two digits; longer numbers widen it.
  if (digits <= 2) return kNumberingWidth;
  // A run of zeros stands for the number: three digits measure "000" plus 6 pixels, and the result
  // is at least 20.
  const QFontMetrics metrics(m_view->font());
  // The cell's margins and the grid line beside the widest number.
  const int needed = metrics.horizontalAdvance(QString(std::max(1, digits), QLatin1Char('0'))) + 6;
  return std::max(kNumberingWidth, needed);
}

void CtlTableNEW::fitNumbering() {
  if (!m_shadowVisible) return;
  // The count includes the 49 spare rows, so with 50 items the last number is 99, and the 51st
  // item brings it to 100 and a third digit. The cached count spares the measurement on the other
  // inserts.
  const int digits = static_cast<int>(QString::number(m_model->rowCount()).size());
  if (digits == m_numberingDigits) return;
  m_numberingDigits = digits;
  m_view->setColumnWidth(1, NumberingWidth(digits));
}

// ----- rows

int CtlTableNEW::AddRow(const QString& key, const DatItemRef& obj, const QStringList& cells) {
  try {
    if (m_model->lastRowIndex() >= m_maxRows) return -1;
    // A tag of -1 marks a row without an item; RowTag answers none for it.
    const qint32 tag = obj ? Utilities::TrailingNumber(obj->key()) : -1;
    QColor back;
    // A batch item failing any one of its three validity groups gets the invalid background. For
    // other objects the colour stays unset.
    if (auto batch = std::dynamic_pointer_cast<CUsrBatchItem>(obj)) {
      const ItemValidityStructure& v = batch->ItemValidity();
      if (!(v.GeneralValid && v.ImagesValid && v.SiteSpecificValid)) back = GridTableModel::invalidBack();
    }
    const int row = m_model->appendRow(key, tag, cells, back, MultieditMark(obj));
    DrawSelectionsSmart();
    return row;
  } catch (const std::exception& e) {
    kyLog(QStringLiteral("CtlTableNEW.AddRow error: ") + QString::fromUtf8(e.what()));
    return -1;
  }
}

void CtlTableNEW::SetRowData(int row, const QStringList& cells) {
  if (!m_model->isRow(row)) return;
  const QString key = m_model->key(row);
  const QString number = QString::number(Utilities::TrailingNumber(key));
  // The status must be read before the cells are replaced, as the comparison below records a
  // change only when the text differs. Both lookups use the item's number, the trailing number of
  // the row's key, not the row.
  const QString before = m_model->syncStatus(number);
  m_model->setCells(row, cells);
  const QString after = m_model->syncStatus(number);
  if (after != before) m_model->statusChanges().setItem(number, after);
}

void CtlTableNEW::DeleteRow(int row) { m_model->removeRow(row); }

void CtlTableNEW::DeleteAll() { m_model->removeAll(); }

DatItemRef CtlTableNEW::RowTag(int row, qint32 lockType) const {
  // The tag only tells whether there is an item; the lookup itself uses the trailing number of the
  // row's key.
  if (!m_model->isRow(row) || m_model->tag(row) < 0 || !m_iterator) return nullptr;
  const QString key = QString::number(Utilities::TrailingNumber(m_model->key(row)));
  return m_iterator->GetByKey(key, lockType, QString());
}

void CtlTableNEW::setRowTag(int row, qint32 lockType, const DatItemRef& obj) {
  Q_UNUSED(lockType);
  m_model->setTag(row, obj ? Utilities::TrailingNumber(obj->key()) : -1);
}

DatItemRef CtlTableNEW::RowObject(int row, qint32 lockType) const {
  return m_model->isRow(row) ? RowTag(row, lockType) : nullptr;
}

// ----- selection

std::shared_ptr<CUtlArray> CtlTableNEW::SelectedRows() const {
  auto out = CUtlArray::create();
  for (int row : m_model->selectedRows()) out->Add(Variant(row));
  return out;
}

// Replaces the whole selection and signals once at the end, also when an empty list just clears
// it.
void CtlTableNEW::SetSelectedRows(const std::vector<int>& rows) {
  m_model->clearSelection();
  for (int row : rows) m_model->setSelected(row, true);
  emit SelectionChanged();
}

// Rows are all of one height and the grid scrolls by whole rows, so the rows in view
// follow from the scroll position without asking the header for its layout (which it
// would work out again after every added row).
int CtlTableNEW::topShownRow() const { return m_view->verticalScrollBar()->value() + 1; }

// The last grid row (data or spare) at least partly in view.
int CtlTableNEW::bottomShownRow() const {
  const int rowHeight = std::max(1, m_view->verticalHeader()->defaultSectionSize());
  // Rounds up so that a partly visible row counts: 105 pixels at 20 per row give 6 rows, and with
  // row 11 on top the last one is 16.
  const int shown = (m_view->viewport()->height() + rowHeight - 1) / rowHeight;
  return std::min(m_model->rowCount(), topShownRow() + std::max(1, shown) - 1);
}

// Rows marked outside the view are not painted here; the scroll handler calls this again when they
// may have come into sight. Spare rows are left out.
void CtlTableNEW::DrawSelectionsSmart() {
  if (m_model->lastRowIndex() == 0) return;
  m_model->paintRows(topShownRow(), std::min(bottomShownRow(), m_model->lastRowIndex()));
}

void CtlTableNEW::keepTopInRows() {
  if (m_scrolling) return;
  const int last = m_model->lastRowIndex();
  QScrollBar* bar = m_view->verticalScrollBar();
  // The last item may be the top row but no spare row may: with 10 items the bar stops at 9, which
  // puts row 10 on top.
  const int wanted = last == 0 ? 0 : std::min(bar->value(), last - 1);
  if (wanted != bar->value()) {
    // setValue raises valueChanged and re-enters this method through the scroll handler; the flag
    // makes the inner call return at once.
    m_scrolling = true;
    bar->setValue(wanted);
    m_scrolling = false;
  }
}

void CtlTableNEW::bringIntoView(int row) {
  QScrollBar* bar = m_view->verticalScrollBar();
  const int top = topShownRow();
  if (row < top) {
    bar->setValue(row - 1);
    return;
  }
  int first = top;
  // Scrolls down in whole pages, each one less than the rows shown, so a partly visible last row
  // counts as out of view. With rows 1 to 10 shown the page is 9; for row 12 the top moves to 10
  // and the bar to 9. The guard bounds the loop.
  const int page = std::max(1, bottomShownRow() - top);
  int guard = m_model->rowCount();
  while (row >= first + page && guard-- > 0) first += page;
  if (first != top) bar->setValue(first - 1);
}

// ----- positions

QPointF CtlTableNEW::toGrid(QObject* from, const QPointF& p) const {
  // Maps a child widget's position into the view, rounded to whole pixels; the view's own
  // positions pass unchanged.
  auto* w = qobject_cast<QWidget*>(from);
  if (!w || w == m_view) return p;
  return QPointF(w->mapTo(m_view, p.toPoint()));
}

int CtlTableNEW::rowAtPoint(double x, double y) const {
  Q_UNUSED(x);
  const QHeaderView* header = m_view->horizontalHeader();
  const int headerHeight = header->isVisible() ? header->height() : 0;
  if (header->isVisible() && y >= 0 && y < headerHeight) return -2;
  const int vy = static_cast<int>(std::floor(y)) - m_view->viewport()->y();
  if (vy < 0 || vy >= m_view->viewport()->height()) return -1;
  const int r = m_view->rowAt(vy);
  // rowAt counts from 0 and also finds spare rows. With 5 items, index 4 is row 5, while index 5
  // is the first spare row and answers -1.
  if (r < 0 || r >= m_model->lastRowIndex()) return -1;
  return r + 1;
}

int CtlTableNEW::HitItem(double x, double y) const { return rowAtPoint(x, y); }

int CtlTableNEW::HitColumn(double x, double y) const {
  const QHeaderView* header = m_view->horizontalHeader();
  if (!header->isVisible() || m_model->gridColumns() <= 2 || m_model->lastColIndex() < 2) return -1;
  if (y < 0 || y >= header->height() || x < 0) return -1;
  const int c = header->logicalIndexAt(static_cast<int>(std::floor(x)) - m_view->viewport()->x());
  return c >= 2 && c <= m_model->lastColIndex() ? c : -1;
}

// ----- drag


void CtlTableNEW::ForceMouseUp() {
  // The release passes through the event filter into viewportRelease, so hosts receive MouseUp and
  // SelectionChanged from it, unless a drag was recorded, which is then just cleared.
  sendLeftButtonUp();
  m_model->clearPending();
}

bool CtlTableNEW::RelevantMove() const {
  // With a drag distance of 10, a sideways move of 10 pixels counts, while a vertical one must
  // exceed 10.
  return std::abs(m_last.y() - m_press.y()) > m_dragH || std::abs(m_last.x() - m_press.x()) >= m_dragW;
}

void CtlTableNEW::pointerMoved(const QPointF& p, bool dragging) {
  m_last = p;
  // Only drag events set m_dragged; a plain move just updates m_last, which viewportRelease later
  // compares with the press.
  if (dragging && (std::abs(p.x() - m_press.x()) >= m_dragW || std::abs(p.y() - m_press.y()) >= m_dragH)) {
    m_dragged = true;
  }
}

// ----- status and marks

Dictionary& CtlTableNEW::GetSynchedStatusAll(Dictionary& d) const {
  for (int row = 1; row <= m_model->lastRowIndex(); ++row) {
    // Keyed by row number, unlike the recorded changes, which are keyed by item number. Entries
    // already in d are kept unless a row has the same key.
    d.setItem(QString::number(row), Utilities::SyncStatusCaption(m_model->cell(row, GridTableModel::kStatusColumn)));
  }
  return d;
}

QString CtlTableNEW::MultieditMark(const DatItemRef& item) {
  auto batch = std::dynamic_pointer_cast<CUsrBatchItem>(item);
  if (!batch) return {};
  const QString site = batch->site()->text();
  if (site == KyGlobals::EBAY()) return site + batch->FixedPrice()->text();
  if (site == KyGlobals::EBAYMOTORS()) return site + batch->GetCategoryType();
  return site;
}

void CtlTableNEW::SetMultieditStatus(int row, const DatItemRef& item) {
  // Anything but a batch item leaves the existing mark as it is.
  if (!item || !std::dynamic_pointer_cast<CUsrBatchItem>(item)) return;
  m_model->setMark(row, MultieditMark(item));
}

QString CtlTableNEW::GetProxyFromTag(const QString& tag) const {
  bool ok = false;
  const int row = tag.trimmed().toInt(&ok);
  if (!ok || !m_model->isRow(row)) return {};
  const QString key = m_model->key(row);
  // The tag is a row number as text: "3", where row 3's key ends in 57, gives "b,-1,57". A row
  // with an empty key gives "b,-1,".
  QString proxy = QStringLiteral("b,-1,");
  if (!key.isEmpty()) proxy += QString::number(Utilities::TrailingNumber(key));
  return proxy;
}

// ----- keys

int CtlTableNEW::RunMessageAvi(int hWnd, int msg, int wParam, int lParam) {
  Q_UNUSED(hWnd);
  // Presses and releases share this message number; the flag in lParam tells them apart. The
  // modifiers are not in the message, so a press asks for their current state.
  if (msg != ShellHooks::kKeyDown) return 0;
  if (lParam & ShellHooks::kKeyUp) {
    keyUp(wParam);
  } else {
    keyDown(wParam, QGuiApplication::queryKeyboardModifiers());
  }
  return 0;
}

void CtlTableNEW::keyDown(int qtKey, Qt::KeyboardModifiers mods) {
  if (!m_focus) return;
  // Ctrl must be the sole one of the three modifiers. The selection is final at once, so it is
  // signalled here, whereas for Up and Down the signal waits for keyUp.
  if (qtKey == kCtrlA && (mods & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier) {
    m_model->selectAll();
    DrawSelectionsSmart();
    emit SelectionChanged();
    return;
  }
  GridTableModel::Key k;
  if (!gridKey(qtKey, &k)) return;
  bool goTo = false;
  const int row = m_model->key(k, (mods & Qt::ShiftModifier) != 0, topShownRow(), &goTo);
  if (row > 0) {
    // Model rows count from 0 and grid rows from 1; column 2 is the first data column, as columns
    // 0 and 1 are identity and numbering.
    if (goTo) m_view->setCurrentIndex(m_model->index(row - 1, 2));
    bringIntoView(row);
  }
  DrawSelectionsSmart();
}

void CtlTableNEW::keyUp(int qtKey) {
  if (!m_focus) return;
  if (qtKey == Qt::Key_Up || qtKey == Qt::Key_Down) emit SelectionChanged();
}

// ----- mouse

void CtlTableNEW::viewportPress(QMouseEvent* event, const QPointF& p) {
  m_press = p;
  // Starting both points together makes a release without any move measure a distance of 0.
  m_last = p;
  m_dragged = false;
  const int row = rowAtPoint(p.x(), p.y());
  if (row < 1) return;
  // Other buttons leave the selection alone but still record the row and raise MouseDown.
  if (event->button() == Qt::LeftButton) m_model->press(row, pressKind(event->modifiers()));
  m_model->setLastPressed(row);
  DrawSelectionsSmart();
  emit MouseDown(TableEvents::button(event->button()), TableEvents::shift(event->modifiers()), p.x(), p.y());
  // Paints again because a host's MouseDown handler may have changed selection or colours.
  DrawSelectionsSmart();
}

void CtlTableNEW::viewportRelease(QMouseEvent* event, const QPointF&) {
  // The release that ends a drag must not act as a click: it changes no selection and raises no
  // signal.
  if (m_dragged) {
    m_dragged = false;
    m_model->clearPending();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    // The row comes from where the press began, not from where the button went up. The model also
    // learns whether the pointer stayed within the drag distance on both axes.
    const int pressed = rowAtPoint(m_press.x(), m_press.y());
    const bool still = std::abs(m_last.x() - m_press.x()) < m_dragW && std::abs(m_last.y() - m_press.y()) < m_dragH;
    m_model->release(pressed, pressKind(event->modifiers()), still);
  }
  m_model->clearPending();
  DrawSelectionsSmart();
  // Reports the last known pointer position, not the release's own, so the (0, 0) of a forced
  // release does not reach hosts. SelectionChanged follows MouseUp, for the left button only.
  emit MouseUp(TableEvents::button(event->button()), TableEvents::shift(event->modifiers()), m_last.x(), m_last.y());
  DrawSelectionsSmart();
  if (event->button() == Qt::LeftButton) emit SelectionChanged();
}


void CtlTableNEW::viewportDoubleClick(const QPointF& p) {
  m_dragged = false;
  // Qt sends another release after a double click, and viewportRelease resolves its row from this
  // point.
  m_press = p;
  const int row = rowAtPoint(p.x(), p.y());
  emit DblClick(row >= 1 || row == -2 ? row : -1);
}

bool CtlTableNEW::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_view) {
    switch (event->type()) {
      case QEvent::FocusIn: m_focus = true; break;
      case QEvent::FocusOut: m_focus = false; break;
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        GridTableModel::Key gk;
        // Ctrl+A is claimed here even with Shift or Alt held, though keyDown then does nothing.
        // Claimed keys are consumed, so the view's own navigation does not run as well.
        const bool ours = gridKey(k->key(), &gk) ||
                          (k->key() == kCtrlA && (k->modifiers() & Qt::ControlModifier));
        if (!ours) break;
        keyDown(k->key(), k->modifiers());
        return true;
      }
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() != Qt::Key_Up && k->key() != Qt::Key_Down) break;
        // Auto-repeat releases are swallowed, so holding an arrow key signals the selection once,
        // when it is really let go.
        if (!k->isAutoRepeat()) keyUp(k->key());
        return true;
      }
      default: break;
    }
    return CtlTableBase::eventFilter(watched, event);
  }
  if (watched == m_view->horizontalHeader()->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(event);
      const QPointF p = toGrid(watched, m->position());
      // A press on a column edge resizes the column and does not sort.
      const bool onEdge = m_view->horizontalHeader()->viewport()->cursor().shape() == Qt::SplitHCursor;
      const int column = HitColumn(p.x(), p.y());
      if (column >= 2 && !onEdge) {
        m_model->headerClick(column);
        DrawSelectionsSmart();
      }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      emit DblClick(-2);
    }
    // Header events are passed on even after sorting, so the header can still resize its columns.
    return CtlTableBase::eventFilter(watched, event);
  }
  // A handled event stops here, which keeps QTableView's own mouse handling from running beside
  // the control's.
  if (watched == m_view->viewport() && viewportEvent(event)) return true;
  return CtlTableBase::eventFilter(watched, event);
}

}  // namespace ky
