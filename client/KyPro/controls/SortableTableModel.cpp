/*
 * Works out a row order from the sort texts and carries the model's persistent indexes over to it.
 * The sortRows() template calls stableOrder() first, moves the rows, then calls movePersistent()
 * between its two layout signals.
 */
#include "controls/SortableTableModel.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace ky {

QPixmap SortableTableModel::sortMark(bool up) {
  const int side = 13;
  QPixmap pm(side, side);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QPalette pal = QGuiApplication::palette();
  const QPointF left(side / 4.0, up ? side * 0.75 : side / 4.0);
  const QPointF tip(side / 2.0, up ? side / 4.0 : side * 0.75);
  const QPointF right(side * 0.75, left.y());
  p.setPen(QPen(pal.color(QPalette::Dark), 1.5));
  p.drawLine(left, tip);
  p.setPen(QPen(pal.color(QPalette::Light), 1.5));
  p.drawLine(tip, right);
  return pm;
}

std::vector<int> SortableTableModel::stableOrder(const std::vector<QStringView>& texts, bool descending) {
  std::vector<int> perm(texts.size());
  std::iota(perm.begin(), perm.end(), 0);
  if (descending) {
    // Descending swaps the operands instead of reversing the result, so equal texts keep their
    // order: b, a, b gives 0, 2, 1.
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
    // newPlace maps old row to new row, the inverse of stableOrder()'s result: order 1, 2, 0
    // becomes 2, 0, 1. Rows past the sorted ones keep their index.
    to.append(i.row() < n ? index(newPlace[static_cast<size_t>(i.row())], i.column()) : i);
  }
  changePersistentIndexList(from, to);
}

}  // namespace ky
