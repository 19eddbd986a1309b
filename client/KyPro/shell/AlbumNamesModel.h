#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "foundation/base/InstanceRegistry.h"

namespace ky {

// The rows of an album's names view: one picture each, with its name, size,
// dimensions and date texts, the tag that names its files, the old mark and the
// tool tips of its columns. Rows are found by key; the view sorts through the
// model (by name or by the date text), and a drag out asks dragData for its data.
class AlbumNamesModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  struct Row {
    QString key;
    QString text;
    QString tag;
    QString size;
    QString dimensions;
    QString date;
    bool old = false;
    // One per column; an empty one shows the column's text.
    QStringList tips;
  };
  static constexpr int kColumns = 4;
  static constexpr int kNameColumn = 0;
  static constexpr int kDateColumn = 3;

  explicit AlbumNamesModel(QObject* parent = nullptr);
  ~AlbumNamesModel() override;

  void setIcons(QIcon picture, QIcon oldPicture);
  // Adds a row at the place its sort order gives (at the end while unsorted); false
  // when the key is listed already.
  bool addRow(const Row& row);
  bool removeKey(const QString& key);
  void clear();
  int rowOf(const QString& key) const;
  bool contains(const QString& key) const { return m_keys.contains(key); }
  const Row* rowAt(int row) const;
  QString keyAt(int row) const;
  int count() const { return static_cast<int>(m_rows.size()); }
  QStringList keys() const;

  // The column the rows are sorted on, -1 while they keep the order of addition.
  int sortColumn() const { return m_sortColumn; }
  Qt::SortOrder sortOrder() const { return m_sortOrder; }

  // Gives the data of a drag out of the view (none refuses the drag).
  using DragData = std::function<QMimeData*()>;
  void setDragData(DragData f) { m_dragData = std::move(f); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

 private:
  bool lessThan(const Row& a, const Row& b) const;
  void reindex();

  std::vector<Row> m_rows;
  QHash<QString, int> m_keys;
  int m_sortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
  QIcon m_picture;
  QIcon m_oldPicture;
  DragData m_dragData;
  InstanceCount mvarCount{"AlbumNamesModel"};
};

}  // namespace ky
