/*
 * Holds grid rows in a vector and serves them to a Qt view: column 0 shows a row's identity,
 * column 1 its position, and the cells start at column 2. Its own methods count rows from 1, while
 * the Qt interface and the vector count from 0. A row's identity survives moves, so keys and the
 * selection anchor refer to it, and a position map rebuilt on demand turns it into a place. With a
 * sort active, new and changed rows normally move to their sorted place. Colour and selection
 * changes show in the view after the next paintRows.
 */
#include "controls/GridTableModel.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

#include "shell/Utilities.h"

namespace ky {

namespace {

const QString kBlanks = QStringLiteral("    ");
const QString kEmpty;

int trailingDigits(const QString& text) {
  int n = 0;
  for (qsizetype i = text.size() - 1; i >= 0 && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); --i) ++n;
  return n;
}

}  // namespace

// The palette is read once here and appendRow copies the result into each row, so a later palette
// change does not recolour them.
GridTableModel::GridTableModel(QObject* parent) : SortableTableModel(parent) {
  const QPalette pal = QGuiApplication::palette();
  m_defaults.text = pal.color(QPalette::Text);
  m_defaults.back = pal.color(QPalette::Base);
  m_defaults.selText = pal.color(QPalette::HighlightedText);
  m_defaults.selBack = pal.color(QPalette::Highlight);
}

// ----- Qt model

int GridTableModel::rowCount(const QModelIndex& parent) const {
  // The spare rows come after the data and have no Row behind them; data gives them an alignment
  // and nothing else.
  return parent.isValid() ? 0 : lastRowIndex() + kSpareRows;
}

int GridTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int column = index.column();
  if (role == Qt::TextAlignmentRole) {
    return column == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignTop);
  }
  const Row* r = rowAt(index.row() + 1);
  if (!r) return {};
  switch (role) {
    case Qt::DisplayRole: {
      if (column == 0) return QString::number(r->identity);
      // Follows the current order and so changes with a sort, while the identity in column 0 stays
      // with its row.
      if (column == 1) return QString::number(index.row() + 1);
      const QString& text = column - 2 < r->cells.size() ? r->cells[column - 2] : kEmpty;
      if (column == kStatusColumn && !text.isEmpty()) {
        // The column holds the stored status word; the seller reads its caption.
        const QString caption = Utilities::SyncStatusCaption(text);
        // The caption is used only if it leads back to the same word, so an unknown word is shown
        // as stored.
        if (Utilities::SyncStatusKey(caption) == text) return caption;
      }
      return text;
    }
    case Qt::BackgroundRole:
      return column >= 2 && r->shownBack.isValid() ? QVariant(r->shownBack) : QVariant();
    case Qt::ForegroundRole:
      return column >= 2 && r->shownText.isValid() ? QVariant(r->shownText) : QVariant();
    default:
      return {};
  }
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= m_columns) return {};
  switch (role) {
    case Qt::DisplayRole:
      return m_headers.value(section);
    case Qt::TextAlignmentRole:
      return section == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DecorationRole:
      if (section == m_sortCol && m_sortOrder != kOrderNone) return sortMark(m_sortOrder == kOrderAscending);
      return {};
    default:
      return {};
  }
}

// ----- columns

int GridTableModel::addColumn(const QString& caption) {
  // The first call takes over column 2 and later ones append. Rows already present are not
  // widened, so readers test a cell index against the row's own length.
  int column;
  if (m_lastCol < 2) {
    column = 2;  // the grid's third column is there from the start
  } else {
    column = m_columns;
    beginInsertColumns(QModelIndex(), column, column);
    ++m_columns;
    m_headers.append(QString());
    endInsertColumns();
  }
  m_lastCol = column;
  setHeader(column, caption);
  return column;
}

// The companion has no caption and holds the texts by which column is sorted. With a negative
// column it is added but tied to nothing.
int GridTableModel::addCompanion(int column) {
  const int companion = addColumn(QString());
  if (m_sortMap.empty()) m_sortMap.assign(static_cast<size_t>(2 * m_columns), -1);
  if (column >= 0) {
    if (static_cast<size_t>(column) >= m_sortMap.size()) m_sortMap.resize(static_cast<size_t>(column) + 1, -1);
    m_sortMap[static_cast<size_t>(column)] = companion;
  }
  if (m_firstCompanion == kNoCompanion) m_firstCompanion = companion;
  return companion;
}

void GridTableModel::setHeader(int column, const QString& caption) {
  // Captions cannot change while the grid has rows, so columns are set up before the first
  // appendRow.
  if (column < 0 || column >= m_columns || !m_rows.empty()) return;
  m_headers[column] = caption;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

QString GridTableModel::header(int column) const { return m_headers.value(column); }

int GridTableModel::companionOf(int column) const {
  if (column >= 0 && static_cast<size_t>(column) < m_sortMap.size() && m_sortMap[static_cast<size_t>(column)] >= 0) {
    return m_sortMap[static_cast<size_t>(column)];
  }
  return column;
}

// ----- rows

GridTableModel::Row* GridTableModel::rowAt(int row) {
  // The pointer goes stale when m_rows grows, shrinks or is reordered, so it must not be kept
  // across such a call.
  return isRow(row) ? &m_rows[static_cast<size_t>(row - 1)] : nullptr;
}

const GridTableModel::Row* GridTableModel::rowAt(int row) const {
  return isRow(row) ? &m_rows[static_cast<size_t>(row - 1)] : nullptr;
}

// Maps identities to vector indexes counted from 0. Moves, sorts and removals just clear
// m_positionsValid, so a run of changes costs one rebuild at the next lookup.
void GridTableModel::ensurePositions() const {
  if (m_positionsValid) return;
  m_positions.clear();
  m_positions.reserve(static_cast<qsizetype>(m_rows.size()));
  for (size_t i = 0; i < m_rows.size(); ++i) m_positions.insert(m_rows[i].identity, static_cast<int>(i));
  m_positionsValid = true;
}

// The first key with something before its closing digits sets the prefix, and later keys do not
// change it: AB-0042 teaches AB-, while 0042 or AB teaches nothing.
void GridTableModel::learnPrefix(const QString& key) {
  if (!m_keyPrefix.isEmpty()) return;
  const int digits = trailingDigits(key);
  if (digits > 0 && digits < key.size()) m_keyPrefix = key.left(key.size() - digits);
}

// The row goes in behind the data and may then move to its sorted place; the result is its final
// number, counted from 1.
int GridTableModel::appendRow(const QString& key, qint32 tag, const QStringList& cells, const QColor& back,
                              const QString& mark) {
  Row r;
  r.identity = ++m_counter;
  r.key = key;
  r.tag = tag;
  const int dataColumns = m_columns - 2;
  r.cells = cells.mid(0, dataColumns);
  while (r.cells.size() < dataColumns) r.cells.append(QString());
  r.colors = m_defaults;
  if (back.isValid()) r.colors.back = back;
  r.mark = mark;
  const int position = lastRowIndex();
  beginInsertRows(QModelIndex(), position, position);
  m_rows.push_back(std::move(r));
  if (m_positionsValid) m_positions.insert(m_rows.back().identity, position);
  endInsertRows();
  m_keyRows.insert(key, m_rows.back().identity);
  learnPrefix(key);
  int row = position + 1;
  if (m_sortOrder != kOrderNone && m_sortCol >= 2) {
    // A row without a key, or added while sorting is off, stays where it is and breaks the order.
    // Binary search no longer works then, so the next keyed row, once sorting is on, takes the
    // full sort below.
    if (key.isEmpty() || !m_allowSort) {
      m_inOrder = false;  // stays at the bottom until the next sort
    } else if (m_inOrder) {
      const int sc = companionOf(m_sortCol) - 2;
      const QString& value = sc < m_rows.back().cells.size() ? m_rows.back().cells[sc] : kEmpty;
      const int to = sortedPlace(sc, position, value);
      moveRow(position, to);
      row = to + 1;
    } else {
      updateSorted();
      ensurePositions();
      // After a full sort the new row can be anywhere, so it is found by its identity, the
      // counter's current value.
      row = m_positions.value(m_counter, position) + 1;
    }
  }
  return row;
}

// The place, among the rows other than skip, where a row with value stands after a
// stable sort that found it at skip: after the rows that sort before it and, among
// equal ones, in its old order.
int GridTableModel::sortedPlace(int sc, int skip, const QString& value) const {
  const int n = lastRowIndex() - 1;  // rows without skip
  const auto text = [&](int i) -> const QString& {
    const Row& r = m_rows[static_cast<size_t>(i < skip ? i : i + 1)];
    return sc < r.cells.size() ? r.cells[sc] : kEmpty;
  };
  const bool descending = m_sortOrder == kOrderDescending;
  // Must agree with the order sortRows makes, because both searches depend on it.
  const auto before = [&](const QString& a, const QString& b) { return descending ? b < a : a < b; };
  // lo: first row not before value; hi: first row that value comes before.
  int lo = 0, hi = n;
  {
    int a = 0, b = n;
    while (a < b) {
      const int m = (a + b) / 2;
      if (before(text(m), value)) a = m + 1; else b = m;
    }
    lo = a;
    b = n;
    while (a < b) {
      const int m = (a + b) / 2;
      if (!before(value, text(m))) a = m + 1; else b = m;
    }
    hi = a;
  }
  // Each place from lo to hi keeps the order, and the one nearest to skip is taken. With A, C, C,
  // E and a new C at index 4, lo is 1 and hi is 3, so it lands at 3, behind its equals.
  return std::clamp(skip, lo, hi);
}

void GridTableModel::moveRow(int from, int to) {
  if (from == to) return;
  // Qt names the row in front of which the moved one goes, counted before the move, so 2 to 5 is
  // announced as 6.
  beginMoveRows(QModelIndex(), from, from, QModelIndex(), to < from ? to : to + 1);
  auto first = m_rows.begin();
  if (to < from) {
    std::rotate(first + to, first + from, first + from + 1);
  } else {
    std::rotate(first + from, first + from + 1, first + to + 1);
  }
  m_positionsValid = false;
  endMoveRows();
}

// Cells beyond the given list keep their text. The row may move afterwards, and the caller's
// number can then name another row.
bool GridTableModel::setCells(int row, const QStringList& cells) {
  Row* r = rowAt(row);
  if (!r) return false;
  const int sc = companionOf(m_sortCol) - 2;
  const QString oldSort = sc >= 0 && sc < r->cells.size() ? r->cells[sc] : QString();
  for (qsizetype i = 0; i < cells.size(); ++i) {
    while (r->cells.size() <= i) r->cells.append(QString());
    r->cells[i] = cells[i];
  }
  cellsChanged(row);
  if (m_sortOrder == kOrderNone || m_sortCol < 2 || !m_allowSort) {
    if (m_sortOrder != kOrderNone) m_inOrder = false;
    return true;
  }
  if (!m_inOrder) {
    updateSorted();
  } else if (sc >= 0 && sc < r->cells.size() && r->cells[sc] != oldSort) {
    const QString value = r->cells[sc];
    moveRow(row - 1, sortedPlace(sc, row - 1, value));
  }
  return true;
}

void GridTableModel::cellsChanged(int row) {
  emit dataChanged(index(row - 1, 2), index(row - 1, m_columns - 1), {Qt::DisplayRole});
}

QString GridTableModel::cell(int row, int column) const {
  const Row* r = rowAt(row);
  if (!r || column < 2 || column - 2 >= r->cells.size()) return {};
  return r->cells[column - 2];
}

void GridTableModel::removeRow(int row) {
  const Row* r = rowAt(row);
  if (!r) return;
  beginRemoveRows(QModelIndex(), row - 1, row - 1);
  // Keys may repeat, so key and identity together pick the entry. This has to come before the
  // erase, as r points into m_rows.
  m_keyRows.remove(r->key, r->identity);
  if (r->selected) --m_selectedCount;
  m_rows.erase(m_rows.begin() + (row - 1));
  m_positionsValid = false;
  endRemoveRows();
}

// Columns, sort column and order stay, and the identity counter runs on, so old identities are not
// given out again.
void GridTableModel::removeAll() {
  beginResetModel();
  m_rows.clear();
  m_keyRows.clear();
  m_positions.clear();
  m_positionsValid = true;
  m_statusChanges.RemoveAll();
  m_selectedCount = 0;
  m_anchor = -1;
  m_lastPressed = -1;
  m_pending = false;
  m_inOrder = true;
  endResetModel();
}

qint32 GridTableModel::identity(int row) const {
  const Row* r = rowAt(row);
  return r ? r->identity : 0;
}

QString GridTableModel::key(int row) const {
  const Row* r = rowAt(row);
  return r ? r->key : QString();
}

void GridTableModel::setKey(int row, const QString& key) {
  Row* r = rowAt(row);
  if (!r) return;
  m_keyRows.remove(r->key, r->identity);
  r->key = key;
  m_keyRows.insert(key, r->identity);
  learnPrefix(key);
}

qint32 GridTableModel::tag(int row) const {
  const Row* r = rowAt(row);
  return r ? r->tag : -1;
}

void GridTableModel::setTag(int row, qint32 tag) {
  if (Row* r = rowAt(row)) r->tag = tag;
}

QString GridTableModel::mark(int row) const {
  const Row* r = rowAt(row);
  return r ? r->mark : QString();
}

void GridTableModel::setMark(int row, const QString& mark) {
  if (Row* r = rowAt(row)) r->mark = mark;
}

// Among rows that share a key, the topmost in the current order wins.
int GridTableModel::rowOfKey(const QString& key) const {
  const QList<qint32> ids = m_keyRows.values(key);
  if (ids.isEmpty()) return -1;
  ensurePositions();
  int best = -1;
  for (qint32 id : ids) {
    const int p = m_positions.value(id, -1);
    if (p >= 0 && (best < 0 || p < best)) best = p;
  }
  return best < 0 ? -1 : best + 1;
}

QColor GridTableModel::color(int row, int which) const {
  const Row* r = rowAt(row);
  if (!r) return {};
  switch (which) {
    case 0: return r->colors.text;
    case 1: return r->colors.back;
    case 2: return r->colors.selText;
    case 3: return r->colors.selBack;
    default: return {};
  }
}

void GridTableModel::setColor(int row, int which, const QColor& c) {
  Row* r = rowAt(row);
  if (!r) return;
  QColor* slot = which == 0 ? &r->colors.text
                 : which == 1 ? &r->colors.back
                 : which == 2 ? &r->colors.selText
                 : which == 3 ? &r->colors.selBack
                              : nullptr;
  if (!slot || *slot == c) return;
  *slot = c;
  markRow(*r);
}

bool GridTableModel::needsPaint(int row) const {
  const Row* r = rowAt(row);
  return r && r->repaint;
}

// Rows outside the range keep their mark for a later call. One signal spans all rows taken over:
// with 3 and 7 marked it covers 3 to 7.
bool GridTableModel::paintRows(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, lastRowIndex());
  int lo = -1, hi = -1;
  for (int row = first; row <= last; ++row) {
    Row& r = m_rows[static_cast<size_t>(row - 1)];
    if (!r.repaint) continue;
    r.shownBack = r.selected ? r.colors.selBack : r.colors.back;
    r.shownText = r.selected ? r.colors.selText : r.colors.text;
    r.repaint = false;
    if (lo < 0) lo = row;
    hi = row;
  }
  if (lo < 0) return false;
  emit dataChanged(index(lo - 1, 2), index(hi - 1, m_columns - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
  return true;
}

QColor GridTableModel::shownText(int row) const {
  const Row* r = rowAt(row);
  return r ? r->shownText : QColor();
}

QColor GridTableModel::shownBack(int row) const {
  const Row* r = rowAt(row);
  return r ? r->shownBack : QColor();
}

// ----- status

QString GridTableModel::statusWord(const Row& r) {
  constexpr int c = kStatusColumn - 2;
  return c < r.cells.size() ? r.cells[c] : QString();
}

// Tries the key as given, then behind the learned prefix, so 0042 also finds AB-0042.
QString GridTableModel::syncStatus(const QString& k) const {
  int row = rowOfKey(k);
  if (row < 0) row = rowOfKey(m_keyPrefix + k);
  return Utilities::SyncStatusCaption(row < 0 ? QString() : statusWord(*rowAt(row)));
}

// ----- selection

bool GridTableModel::isSelected(int row) const {
  const Row* r = rowAt(row);
  return r && r->selected;
}

// m_selectedCount changes only with a real change, as selectedRows and the key and press rules
// rely on it. Selecting sets the anchor even on a row selected before; deselecting leaves the
// anchor alone.
void GridTableModel::setSelected(int row, bool on) {
  Row* r = rowAt(row);
  if (!r) return;
  if (r->selected != on) {
    r->selected = on;
    m_selectedCount += on ? 1 : -1;
    markRow(*r);
  }
  if (on) m_anchor = r->identity;
}

std::vector<int> GridTableModel::selectedRows() const {
  std::vector<int> out;
  out.reserve(static_cast<size_t>(m_selectedCount));
  for (size_t i = 0; i < m_rows.size() && out.size() < static_cast<size_t>(m_selectedCount); ++i) {
    if (m_rows[i].selected) out.push_back(static_cast<int>(i) + 1);
  }
  return out;
}

void GridTableModel::clearSelection() {
  if (m_selectedCount == 0) return;
  for (Row& r : m_rows) {
    if (r.selected) {
      r.selected = false;
      markRow(r);
    }
  }
  m_selectedCount = 0;
}

void GridTableModel::selectAll() {
  for (int row = 1; row <= lastRowIndex(); ++row) setSelected(row, true);
}

// The anchor is kept as an identity and so follows its row through a sort; a removed row gives -1.
int GridTableModel::anchorRow() const {
  if (m_anchor < 0) return -1;
  ensurePositions();
  const int p = m_positions.value(m_anchor, -1);
  return p < 0 ? -1 : p + 1;
}

// Exactly the rows from a to b (either order, limited to the data rows) selected.
void GridTableModel::selectRange(int a, int b) {
  const int lo = std::max(1, std::min(a, b));
  const int hi = std::min(lastRowIndex(), std::max(a, b));
  for (int row = 1; row <= lastRowIndex(); ++row) {
    if (row < lo || row > hi) setSelected(row, false);
  }
  for (int row = lo; row <= hi; ++row) setSelected(row, true);
}

// A press without Shift on one of several selected rows just sets m_pending, and release decides;
// until then the selection stays whole.
void GridTableModel::press(int row, Press kind) {
  if (!isRow(row)) return;
  const bool selected = isSelected(row);
  switch (kind) {
    case Press::Plain:
      if (!selected) {
        clearSelection();
        setSelected(row, true);
      } else if (m_selectedCount > 1) {
        m_pending = true;
      }
      break;
    case Press::Control:
      if (!selected) {
        setSelected(row, true);
      } else if (m_selectedCount > 1) {
        m_pending = true;
      }
      break;
    case Press::Shift: {
      if (m_selectedCount == 1) {
        selectRange(selectedRows().front(), row);
      } else if (m_selectedCount > 1) {
        const std::vector<int> sel = selectedRows();
        const int top = sel.front();
        const int bottom = sel.back();
        const bool block = static_cast<int>(sel.size()) == bottom - top + 1;
        int end;
        if (!block) {
          end = std::min(m_lastPressed, lastRowIndex());
        } else if (m_lastPressed == bottom) {
          // From block 3 to 6 with 6 pressed last, a press on 9 selects 3 to 9.
          end = top;
        } else if (m_lastPressed == top) {
          // With 3 pressed last, a press on 4 selects 3 to 4, while 9 gives 6 to 9 and 1 gives 1
          // to 6.
          end = (row > top && row < bottom) ? top : bottom;
        } else {
          // selectRange raises this to 1, so the range starts at the first row.
          end = 0;
        }
        selectRange(end, row);
      }
      // Makes the pressed row the anchor, which selectRange left on the bottom row; with nothing
      // selected before, it is the whole effect.
      setSelected(row, true);
      break;
    }
  }
  m_lastPressed = row;
}

// A plain press narrows the selection to the pressed row; a Control press takes that row out,
// provided there was no movement.
void GridTableModel::release(int pressedRow, Press kind, bool withoutMovement) {
  if (m_pending && isRow(pressedRow)) {
    if (kind == Press::Plain && m_selectedCount > 1) {
      for (int row : selectedRows()) {
        if (row != pressedRow) setSelected(row, false);
      }
    } else if (kind == Press::Control && withoutMovement) {
      setSelected(pressedRow, false);
    }
  }
  m_pending = false;
}

// Returns the row the key led to, or 0 when it did nothing. goTo becomes true for moves without
// Shift.
int GridTableModel::key(Key k, bool shift, int topShown, bool* goTo) {
  if (goTo) *goTo = false;
  const int last = lastRowIndex();
  if (last == 0) return 0;
  topShown = std::clamp(topShown, 1, last);
  const int a = anchorRow();
  if (shift) {
    if (m_selectedCount == 0) {
      setSelected(topShown, true);
      return topShown;
    }
    if (a < 1) {
      if (k == Key::Up || k == Key::Down) return 0;
      clearSelection();
      const int r = k == Key::Home ? 1 : last;
      setSelected(r, true);
      return r;
    }
    switch (k) {
      case Key::Up:
      case Key::Down: {
        const int next = k == Key::Up ? a - 1 : a + 1;
        if (next < 1 || next > last) return 0;
        // Stepping onto a selected row shrinks the selection: with 3 to 5 selected and the anchor
        // at 5, Up deselects 5 and moves the anchor to 4.
        if (isSelected(next)) {
          setSelected(a, false);
          m_anchor = identity(next);
        } else {
          setSelected(next, true);
        }
        return next;
      }
      case Key::Home:
        clearSelection();
        // Counting down makes row 1 the new anchor, as each row selected takes it over in turn.
        for (int row = a; row >= 1; --row) setSelected(row, true);
        return 1;
      case Key::End:
        clearSelection();
        for (int row = a; row <= last; ++row) setSelected(row, true);
        return last;
    }
    return 0;
  }
  int r;
  if (m_selectedCount == 0) {
    r = topShown;
  } else if (k == Key::Home) {
    r = 1;
  } else if (k == Key::End) {
    r = last;
  } else {
    int from = a;
    if (a < 1) {
      const std::vector<int> sel = selectedRows();
      from = k == Key::Up ? sel.front() : sel.back();
    }
    r = std::clamp(k == Key::Up ? from - 1 : from + 1, 1, last);
  }
  clearSelection();
  setSelected(r, true);
  if (goTo) *goTo = true;
  return r;
}

// ----- sorting

void GridTableModel::adjustHeaders() {
  if (m_columns <= 2) return;
  const bool sorted = m_sortCol >= 2;
  // Column 2 stands for the rest, as the blanks come and go on these captions together; the test
  // keeps them from being added twice.
  if (sorted && !m_headers[2].startsWith(kBlanks)) {
    for (int c = 2; c < m_columns; ++c) m_headers[c].prepend(kBlanks);
  } else if (!sorted) {
    for (int c = 2; c < m_columns; ++c) {
      if (m_headers[c].startsWith(kBlanks)) m_headers[c].remove(0, kBlanks.size());
    }
  }
  emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void GridTableModel::headerClick(int column) {
  if (!m_allowSort || column < 2 || column > m_lastCol || m_rows.empty()) return;
  // Another column starts ascending again; clicks on the same one alternate.
  if (m_sortCol >= 2 && m_sortCol != column) m_sortOrder = kOrderNone;
  const int order = m_sortOrder == kOrderAscending ? kOrderDescending : kOrderAscending;
  sortBy(column, order);
}

// Rows move whole, so selection, colours and keys go with them. An order that is neither ascending
// nor descending is recorded without moving a row.
void GridTableModel::sortBy(int column, int order) {
  if (!m_allowSort || column < 2 || column > m_lastCol || m_rows.empty()) return;
  adjustHeaders();
  if (order == kOrderAscending || order == kOrderDescending) {
    const int sc = companionOf(column) - 2;
    // Views into the rows' own cells, which must not change until sortRows is done.
    std::vector<QStringView> texts;
    texts.reserve(m_rows.size());
    for (const Row& r : m_rows) texts.push_back(sc < r.cells.size() ? QStringView(r.cells[sc]) : QStringView());
    if (sortRows(m_rows, texts, order == kOrderDescending)) m_positionsValid = false;
  }
  m_sortCol = column;
  m_sortOrder = order;
  m_inOrder = true;
  // Needed again, since the blanks depend on m_sortCol, which was set after the first call.
  adjustHeaders();
}

void GridTableModel::updateSorted() {
  if (m_sortCol < 2 || m_sortOrder == kOrderNone) return;
  sortBy(m_sortCol, m_sortOrder);
}

}  // namespace ky
