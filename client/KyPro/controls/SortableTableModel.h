#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QStringView>
#include <algorithm>
#include <numeric>
#include <vector>

namespace ky {

// The base of the table models that own their rows: a stable sort of those rows on
// one text each, compared code unit by code unit (letter case counts, no locale),
// that tells the views through a layout change and keeps their current cell and
// other persistent indexes on the rows they were on.
class SortableTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

 protected:
  // The sort mark of a header: a chevron pointing up or down in the 3-D colours of a
  // button, a quarter to three quarters of a 192-twip square.
  static QPixmap sortMark(bool up);

  // The new order of the rows: old row numbers, first to last.
  static std::vector<int> stableOrder(const std::vector<QStringView>& texts, bool descending);

  // Puts rows (the first rows of the model) in the order of texts; false when
  // nothing moved.
  template <class Row>
  bool sortRows(std::vector<Row>& rows, const std::vector<QStringView>& texts, bool descending) {
    const std::vector<int> perm = stableOrder(texts, descending);
    const int n = static_cast<int>(perm.size());
    bool moved = false;
    for (int i = 0; i < n && !moved; ++i) moved = perm[static_cast<size_t>(i)] != i;
    if (!moved) return false;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    std::vector<int> newPlace(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const int from = perm[static_cast<size_t>(i)];
      sorted.push_back(std::move(rows[static_cast<size_t>(from)]));
      newPlace[static_cast<size_t>(from)] = i;
    }
    rows = std::move(sorted);
    movePersistent(newPlace);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
  }

 private:
  void movePersistent(const std::vector<int>& newPlace);
};

}  // namespace ky
