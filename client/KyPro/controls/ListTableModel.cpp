/*
 * Stores rows, headers and sort settings for a keyed table and answers the view's queries from
 * them. Columns are set up before the rows, because a row's cells are cut to the column count when
 * they are written. Key lookups go through a hash that is rebuilt only when a row change has made
 * it stale. Once sortBy() has run, addRow() finds each new row's place by binary search, while a
 * changed cell moves its row only at the next resort().
 */
#include "controls/ListTableModel.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace ky {

namespace {

const QString kEmpty;

}  // namespace

ListTableModel::ListTableModel(QObject* parent) : SortableTableModel(parent) {}

int ListTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows(); }

int ListTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows()) return {};
  const Row& r = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      // A row may hold fewer cells than there are columns; the missing ones read as empty text.
      return index.column() < r.cells.size() ? r.cells[index.column()] : QString();
    case Qt::ForegroundRole:
      // Each column from the first companion onward is hidden this way, so visible columns must be
      // added before any companion. With no companion the limit is 32767, which an ordinary column
      // number does not reach.
      if (index.column() >= m_firstCompanion) return QGuiApplication::palette().color(QPalette::Base);
      return {};
    default:
      return {};
  }
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size()) return {};
  if (role == Qt::DisplayRole) return m_headers[section];
  if (role == Qt::DecorationRole && section == m_iconHeader) return sortMark(m_order == 1);  // "^" descending, "v" ascending
  return {};
}

int ListTableModel::addColumn(const QString& caption) {
  const int column = static_cast<int>(m_headers.size());
  beginInsertColumns(QModelIndex(), column, column);
  m_headers.append(caption);
  m_tags.push_back(column);
  endInsertColumns();
  return column;
}

int ListTableModel::addCompanion(int column) {
  const int companion = addColumn(QString());
  // The two columns swap tags. With three columns tagged 0, 1, 2, addCompanion(1) creates column 3
  // and leaves 0, 3, 2, 1: header 1 sorts by 3, and 3 leads back to 1.
  if (column >= 0 && column < companion) {
    m_tags[static_cast<size_t>(column)] = companion;
    m_tags[static_cast<size_t>(companion)] = column;
  }
  if (m_firstCompanion == kNoCompanion) m_firstCompanion = companion;
  return companion;
}

void ListTableModel::setHeader(int column, const QString& caption) {
  if (column < 0 || column >= m_headers.size()) return;
  m_headers[column] = caption;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

int ListTableModel::columnTag(int column) const {
  return column >= 0 && static_cast<size_t>(column) < m_tags.size() ? m_tags[static_cast<size_t>(column)] : -1;
}

void ListTableModel::ensurePositions() const {
  if (m_positionsValid) return;
  m_positions.clear();
  for (size_t i = 0; i < m_rows.size(); ++i) m_positions.insert(m_rows[i].key, static_cast<int>(i));
  m_positionsValid = true;
}

int ListTableModel::rowOf(const QString& key) const {
  ensurePositions();
  // The prefix is added here, so pass the caller's bare key; a result of rowKey() already carries
  // it and would not be found.
  return m_positions.value(QStringLiteral("i") + key, -1);
}

const QString& ListTableModel::sortText(const Row& r) const {
  // Returns a reference, so the fallback has to be an object that outlives the call. A row without
  // a cell in the sort column sorts as empty text.
  return m_sortKey >= 0 && m_sortKey < r.cells.size() ? r.cells[m_sortKey] : kEmpty;
}

// After the rows that sort before or equal to value (a stable sort keeps a new row last).
int ListTableModel::sortedPlace(const QString& value) const {
  const auto before = [this](const QString& a, const QString& b) { return m_order == 1 ? b < a : a < b; };
  // The search relies on the rows being in sort order already. Placing "b" among a, b, b, c: the
  // middle is 2, an equal text, so the lower bound becomes 3; row 3 is "c", so the upper bound
  // becomes 3, and the new row goes in at 3.
  int a = 0, b = rows();
  while (a < b) {
    const int m = (a + b) / 2;
    if (!before(value, sortText(m_rows[static_cast<size_t>(m)]))) a = m + 1; else b = m;
  }
  return a;
}

int ListTableModel::addRow(const QString& key, const ObjectRef& obj, const QString& ref, const QStringList& cells) {
  Row r;
  r.key = QStringLiteral("i") + key;
  r.obj = obj;
  r.ref = ref;
  r.cells = cells.mid(0, columnCount());
  const int at = m_sorted ? sortedPlace(m_sortKey >= 0 && m_sortKey < r.cells.size() ? r.cells[m_sortKey] : kEmpty)
                          : rows();
  beginInsertRows(QModelIndex(), at, at);
  m_rows.insert(m_rows.begin() + at, std::move(r));
  // A row added at the end shifts no other, so one insert keeps a valid hash correct. Anywhere
  // else the rows below move down by one and the hash must be rebuilt.
  if (at == rows() - 1 && m_positionsValid) {
    m_positions.insert(m_rows.back().key, at);
  } else {
    m_positionsValid = false;
  }
  endInsertRows();
  return at;
}

bool ListTableModel::setCells(int row, const QStringList& cells) {
  if (row < 0 || row >= rows()) return false;
  m_rows[static_cast<size_t>(row)].cells = cells.mid(0, columnCount());
  emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
  return true;
}

QString ListTableModel::cell(int row, int column) const {
  if (row < 0 || row >= rows()) return {};
  return m_rows[static_cast<size_t>(row)].cells.value(column);
}

QString ListTableModel::rowKey(int row) const {
  return row >= 0 && row < rows() ? m_rows[static_cast<size_t>(row)].key : QString();
}

ObjectRef ListTableModel::payloadObject(int row) const {
  return row >= 0 && row < rows() ? m_rows[static_cast<size_t>(row)].obj : nullptr;
}

QString ListTableModel::payloadRef(int row) const {
  return row >= 0 && row < rows() ? m_rows[static_cast<size_t>(row)].ref : QString();
}

void ListTableModel::removeRow(int row) {
  if (row < 0 || row >= rows()) return;
  beginRemoveRows(QModelIndex(), row, row);
  m_rows.erase(m_rows.begin() + row);
  m_positionsValid = false;
  endRemoveRows();
}

void ListTableModel::removeAll() {
  beginResetModel();
  m_rows.clear();
  m_positions.clear();
  // An empty hash is the right one for no rows, so nothing needs rebuilding. Columns and sort
  // settings stay as they were.
  m_positionsValid = true;
  endResetModel();
}

void ListTableModel::sortBy(int column, int order, int iconHeader) {
  const int old = m_iconHeader;
  m_sortKey = column;
  m_order = order == 1 ? 1 : 0;
  m_sorted = true;
  m_iconHeader = iconHeader;
  // The old header is announced as well, or its mark could stay on screen. Both signals come after
  // m_iconHeader has changed, since views ask headerData() again in response.
  if (old >= 0 && old != iconHeader) emit headerDataChanged(Qt::Horizontal, old, old);
  if (iconHeader >= 0) emit headerDataChanged(Qt::Horizontal, iconHeader, iconHeader);
  resort();
}

void ListTableModel::clearIcon(int header) {
  // Acts only on the header that shows the mark, and leaves the sorting itself on.
  if (header < 0 || header != m_iconHeader) return;
  m_iconHeader = -1;
  emit headerDataChanged(Qt::Horizontal, header, header);
}

void ListTableModel::resort() {
  if (!m_sorted || m_rows.empty()) return;
  std::vector<QStringView> texts;
  texts.reserve(m_rows.size());
  // These are views into the rows' own strings, not copies, so the rows must not change until the
  // order has been worked out.
  for (const Row& r : m_rows) texts.push_back(sortText(r));
  if (sortRows(m_rows, texts, m_order == 1)) m_positionsValid = false;
}

}  // namespace ky
