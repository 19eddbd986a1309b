/*
 * Keeps the rows in a vector and, beside it, a hash from key to position; both must change
 * together, or rowOf points at the wrong row. Additions go straight to their sorted place, sort
 * reorders everything and carries the view's persistent indexes along by key, and reindex repairs
 * the hash whenever positions have shifted. Dragging is delegated to the callback given to
 * setDragData.
 */
#include "shell/AlbumNamesModel.h"

#include <QMimeData>
#include <algorithm>

namespace ky {
namespace {

const char* const kHeaders[AlbumNamesModel::kColumns] = {"Name", "Size", "Dimensions", "blank"};

}  // namespace

AlbumNamesModel::AlbumNamesModel(QObject* parent) : QAbstractTableModel(parent) {}

AlbumNamesModel::~AlbumNamesModel() = default;

// No dataChanged is emitted, so rows already on screen take the new icons at their next repaint.
void AlbumNamesModel::setIcons(QIcon picture, QIcon oldPicture) {
  m_picture = std::move(picture);
  m_oldPicture = std::move(oldPicture);
}

// Descending order tests c > 0 rather than negating the ascending result, so equal texts are "not
// less" both ways, as the standard sort and search functions require. Dates are compared as text,
// which follows the calendar for forms like yyyy-MM-dd.
bool AlbumNamesModel::lessThan(const Row& a, const Row& b) const {
  const QString& x = m_sortColumn == kDateColumn ? a.date : a.text;
  const QString& y = m_sortColumn == kDateColumn ? b.date : b.text;
  const int c = x.compare(y, Qt::CaseInsensitive);
  return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
}

void AlbumNamesModel::reindex() {
  m_keys.clear();
  for (int i = 0; i < count(); ++i) m_keys.insert(m_rows[static_cast<size_t>(i)].key, i);
}

bool AlbumNamesModel::addRow(const Row& row) {
  if (m_keys.contains(row.key)) return false;
  int at = count();
  if (m_sortColumn >= 0) {
    // Relies on the rows being sorted by lessThan already. upper_bound places a new row after its
    // equals, so ties keep the order of addition.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), row,
                               [this](const Row& a, const Row& b) { return lessThan(a, b); });
    at = static_cast<int>(it - m_rows.begin());
  }
  beginInsertRows(QModelIndex(), at, at);
  m_rows.insert(m_rows.begin() + at, row);
  // count() includes the new row by now. A row added at the end moves no other, so one hash entry
  // is enough; anywhere else the later positions shift. Adding "B" to "a", "c" in ascending order
  // lands at 1 and moves "c" to 2.
  if (at == count() - 1)
    m_keys.insert(row.key, at);
  else
    reindex();
  endInsertRows();
  return true;
}

bool AlbumNamesModel::removeKey(const QString& key) {
  const int at = rowOf(key);
  if (at < 0) return false;
  beginRemoveRows(QModelIndex(), at, at);
  m_rows.erase(m_rows.begin() + at);
  // Rows behind the removed one moved up by one, and the removed key must leave the hash.
  reindex();
  endRemoveRows();
  return true;
}

// The sort column and order survive, so rows added later still go to their sorted place.
void AlbumNamesModel::clear() {
  beginResetModel();
  m_rows.clear();
  m_keys.clear();
  endResetModel();
}

int AlbumNamesModel::rowOf(const QString& key) const { return m_keys.value(key, -1); }

// The pointer goes into the vector and holds only until rows are next added, removed, sorted or
// cleared.
const AlbumNamesModel::Row* AlbumNamesModel::rowAt(int row) const {
  if (row < 0 || row >= count()) return nullptr;
  return &m_rows[static_cast<size_t>(row)];
}

QString AlbumNamesModel::keyAt(int row) const {
  const Row* r = rowAt(row);
  return r ? r->key : QString();
}

QStringList AlbumNamesModel::keys() const {
  QStringList out;
  out.reserve(count());
  for (const Row& r : m_rows) out << r.key;
  return out;
}

int AlbumNamesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

int AlbumNamesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant AlbumNamesModel::data(const QModelIndex& index, int role) const {
  const Row* r = index.isValid() ? rowAt(index.row()) : nullptr;
  if (!r) return {};
  const int c = index.column();
  switch (role) {
    case Qt::DisplayRole:
      switch (c) {
        case 0: return r->text;
        case 1: return r->size;
        case 2: return r->dimensions;
        case 3: return r->date;
        default: return {};
      }
    case Qt::ToolTipRole:
      // The tips list may be shorter than the number of columns; a missing or empty tip falls back
      // to the column's text.
      if (c < r->tips.size() && !r->tips.at(c).isEmpty()) return r->tips.at(c);
      return data(index, Qt::DisplayRole);
    case Qt::DecorationRole:
      if (c == 0) return r->old ? m_oldPicture : m_picture;
      return {};
    case Qt::UserRole:
      return r->key;
    default:
      return {};
  }
}

QVariant AlbumNamesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  // The fourth column shows the date and carries no title of its own.
  return section == kDateColumn ? QString() : QString::fromLatin1(kHeaders[section]);
}

// The invalid index stands for the empty area of the view and accepts drops, while the rows
// themselves do not.
Qt::ItemFlags AlbumNamesModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

// Columns other than name and date are ignored and leave the present order standing.
void AlbumNamesModel::sort(int column, Qt::SortOrder order) {
  if (column != kNameColumn && column != kDateColumn) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  QStringList keysBefore;
  // The keys must be taken before the rows move, because an index knows its row only by number.
  // After the sort each key gives the new row, so selection and current item stay with their
  // pictures.
  for (const QModelIndex& i : before) keysBefore << keyAt(i.row());
  // Set before sorting, since lessThan reads both members.
  m_sortColumn = column;
  m_sortOrder = order;
  std::stable_sort(m_rows.begin(), m_rows.end(), [this](const Row& a, const Row& b) { return lessThan(a, b); });
  reindex();
  QModelIndexList after;
  for (int i = 0; i < before.size(); ++i) {
    const int r = rowOf(keysBefore.at(i));
    after << (r < 0 ? QModelIndex() : index(r, before.at(i).column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QStringList AlbumNamesModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

// The indexes only tell whether something is dragged; the callback chooses the content itself. A
// null result makes the view start no drag, and otherwise the caller takes ownership of the data.
QMimeData* AlbumNamesModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty() || !m_dragData) return nullptr;
  return m_dragData();
}

}  // namespace ky
