#include "controls/SortableTableModel.h"

namespace ky {

std::vector<int> SortableTableModel::stableOrder(const std::vector<QStringView>& texts, bool descending) {
  std::vector<int> perm(texts.size());
  std::iota(perm.begin(), perm.end(), 0);
  if (descending) {
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
      return texts[static_cast<size_t>(b)].compare(texts[static_cast<size_t>(a)]) < 0;
    });
  } else {
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
      return texts[static_cast<size_t>(a)].compare(texts[static_cast<size_t>(b)]) < 0;
    });
  }
  return perm;
}

void SortableTableModel::movePersistent(const std::vector<int>& newPlace) {
  const int n = static_cast<int>(newPlace.size());
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) {
    to.append(i.row() < n ? index(newPlace[static_cast<size_t>(i.row())], i.column()) : i);
  }
  changePersistentIndexList(from, to);
}

}  // namespace ky
