/*
 * Imports auctions from three Access tables: one names the states, one holds the auctions, one
 * their descriptions and pictures. Opening checks the columns, lets the user choose states, and
 * copies the matching auctions into a reduced table that the walk runs over. Each Fetch takes the
 * next auction, looks up its item row in the kept items table and merges both into one record. The
 * items table must therefore stay in place from opening until CloseFile.
 */
#include "listings/CVudozEzedozProBatchSource.h"

#include <QDateTime>
#include <algorithm>

#include "listings/VudozEzedozRows.h"

namespace ky {

const QStringList& CVudozEzedozProBatchSource::statusColumns() {
  static const QStringList kColumns{QStringLiteral("statusid"), QStringLiteral("statustext")};
  return kColumns;
}

const QStringList& CVudozEzedozProBatchSource::auctionColumns() {
  static const QStringList kColumns{
      QStringLiteral("ItemID"),         QStringLiteral("Status"),          QStringLiteral("Thumbnail"),
      QStringLiteral("IncludeGallery"), QStringLiteral("FeatureGallery"),  QStringLiteral("ShortDescription"),
      QStringLiteral("MinimumBid"),     QStringLiteral("ReserveBid"),      QStringLiteral("Length"),
      QStringLiteral("CategoryNum"),    QStringLiteral("Quantity"),        QStringLiteral("StartDate"),
      QStringLiteral("GiftIcon"),       QStringLiteral("Private"),         QStringLiteral("Bold"),
      QStringLiteral("Featured"),       QStringLiteral("FeaturedCategory")};
  return kColumns;
}

const QStringList& CVudozEzedozProBatchSource::itemColumns() {
  static const QStringList kColumns{QStringLiteral("ItemID"),           QStringLiteral("LongDescription"),
                                    QStringLiteral("Picture1Location"), QStringLiteral("Picture2Location"),
                                    QStringLiteral("Picture3Location"), QStringLiteral("Picture4Location"),
                                    QStringLiteral("Picture5Location")};
  return kColumns;
}

// The rows are sorted by number through an index list, then merged by id. The sort is stable, so
// rows of equal number keep their table order and the last one supplies the text: (2, A), (1, B),
// (2, C) gives (1, B), (2, C).
QList<AuctionStatusEntry> CVudozEzedozProBatchSource::statuses(const AccessTable& auctionstatus) {
  const int idCol = auctionstatus.column(QStringLiteral("statusid"));
  const int textCol = auctionstatus.column(QStringLiteral("statustext"));
  QList<int> order;
  for (int i = 0; i < auctionstatus.rows.size(); ++i) order << i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return auctionstatus.value(a, idCol).trimmed().toLongLong() < auctionstatus.value(b, idCol).trimmed().toLongLong();
  });
  QList<AuctionStatusEntry> out;
  for (int i : order) {
    const QString id = auctionstatus.value(i, idCol).trimmed();
    const QString text = auctionstatus.value(i, textCol);
    auto it = std::find_if(out.begin(), out.end(), [&id](const AuctionStatusEntry& e) { return e.id == id; });
    if (it != out.end())
      it->text = text;
    else
      out << AuctionStatusEntry{id, text};
  }
  return out;
}

bool CVudozEzedozProBatchSource::OpenFile(const QString& sFileName) {
  const auto tables = readDatabase(sFileName, {{QStringLiteral("auctionstatus"), statusColumns()},
                                               {QStringLiteral("auctions"), auctionColumns()},
                                               {QStringLiteral("items"), itemColumns()}});
  // The indexes follow the order in which the tables are requested above.
  return tables && openTables(tables->at(0), tables->at(1), tables->at(2), sFileName);
}

bool CVudozEzedozProBatchSource::openTables(const AccessTable& auctionstatus, const AccessTable& auctions,
                                            const AccessTable& items, const QString& name) {
  // Closing also empties m_items, so it has to come before the new items are stored below.
  CloseFile();
  m_fileName = name;
  if (!checkColumns(auctionstatus, statusColumns(), name) || !checkColumns(auctions, auctionColumns(), name) ||
      !checkColumns(items, itemColumns(), name))
    return false;
  QList<qint16> chosen;
  ICustomBatchViews* views = customBatchViews();
  // Missing views, a refused choice and an empty choice all end the same way, with the single
  // blank as the error.
  if (!views || !views->SelectStatusForAuctions(statuses(auctionstatus), &chosen) || chosen.isEmpty()) {
    keepError(QStringLiteral(" "));
    return false;
  }
  // The reduced table keeps the name and all columns of the original, so lookups by column name
  // work on it as before. The chosen rows stay in table order.
  AccessTable walk{auctions.name, auctions.columns, {}};
  const int statusCol = auctions.column(QStringLiteral("Status"));
  for (int i = 0; i < auctions.rows.size(); ++i) {
    bool ok = false;
    const qint64 status = auctions.value(i, statusCol).trimmed().toLongLong(&ok);
    // The states are 16-bit, so the number is compared with its own narrowed value first. Without
    // that, 65537 would wrap to 1 and match a chosen state 1. A blank or non-numeric status fails
    // the conversion and is left out.
    if (ok && status == qint16(status) && chosen.contains(qint16(status))) walk.rows << auctions.rows[i];
  }
  // Stored before the walk starts, because Fetch looks up each auction's item here.
  m_items = items;
  startWalk(walk, true);
  return true;
}

std::optional<CustomBatchRecord> CVudozEzedozProBatchSource::Fetch() {
  const int row = nextRow();
  if (row < 0) return std::nullopt;
  const auto col = [this, row](const char* c) { return value(row, c); };
  // The auction's row of `items`: found by comparing values, never by building a query.
  int itemRow = -1;
  const QString itemId = col("ItemID").trimmed();
  // A blank ItemID is not searched for, as it would match any item row whose own id is blank. The
  // first match wins, ignoring case and outer blanks.
  if (!itemId.isEmpty()) {
    const int idCol = m_items.column(QStringLiteral("ItemID"));
    for (int i = 0; i < m_items.rows.size() && itemRow < 0; ++i)
      if (m_items.value(i, idCol).trimmed().compare(itemId, Qt::CaseInsensitive) == 0) itemRow = i;
  }
  // An auction without an item row is still imported; its item texts are then empty.
  const auto item = [this, itemRow](const char* c) {
    return itemRow < 0 ? QString() : m_items.value(itemRow, m_items.column(QLatin1String(c)));
  };
  QString startBid, reserve;
  if (!prices(row, "MinimumBid", "ReserveBid", &startBid, &reserve)) return std::nullopt;
  CustomBatchRecord r;
  r.setText(QStringLiteral("Title"), col("ShortDescription"));
  r.setText(QStringLiteral("Desc"), item("LongDescription"));
  r.setText(QStringLiteral("StartBid"), startBid);
  r.setText(QStringLiteral("Reserve"), reserve);
  r.setText(QStringLiteral("Qty"), col("Quantity"));
  r.setText(QStringLiteral("Duration"), col("Length"));
  r.setText(QStringLiteral("Category"), col("CategoryNum"));
  // A missing or unreadable start date leaves the launch at "now".
  QString launch = QStringLiteral("now");
  const QString start = col("StartDate").trimmed();
  if (!start.isEmpty()) {
    // The full form is tried first, then the date alone, which means midnight. The seconds are
    // written as a literal 00: "2004-05-06 07:08:09" becomes "2004-05-06 07:08:00", and
    // "2004-05-06" becomes "2004-05-06 00:00:00".
    QDateTime when = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) when = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd"));
    if (when.isValid()) launch = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:00"));
  }
  vudozrows::addFixedTexts(r, launch);
  defaults().apply(r, false);
  const QString thumbnail = col("Thumbnail");
  // These options follow the defaults, so the auction's own values are set last. The steps run
  // from weakest to strongest: a row with both IncludeGallery and FeatureGallery true ends with
  // "2", and the picture address is set only when one of them is true.
  r.setOption(QStringLiteral("gallery"), QStringLiteral("0"));
  if (vudozrows::isTrue(col("IncludeGallery"))) {
    r.setOption(QStringLiteral("gallery"), QStringLiteral("1"));
    r.setOption(QStringLiteral("galleryurl"), thumbnail);
  }
  if (vudozrows::isTrue(col("FeatureGallery"))) {
    r.setOption(QStringLiteral("gallery"), QStringLiteral("2"));
    r.setOption(QStringLiteral("galleryurl"), thumbnail);
  }
  r.setOption(QStringLiteral("giftIcon"), col("GiftIcon"));
  static const struct {
    const char* column;
    const char* key;
  } kFlags[] = {
      {"Private", "private"}, {"Bold", "bold"}, {"Featured", "featured"}, {"FeaturedCategory", "superfeatured"}};
  // Each flag is written either way, "off" included, so a false column is stated and not just left
  // out.
  for (const auto& f : kFlags)
    r.setOption(QLatin1String(f.key), vudozrows::isTrue(col(f.column)) ? QStringLiteral("on") : QStringLiteral("off"));
  r.hasImages = true;
  if (itemRow >= 0)
    r.images = vudozrows::pictures(
        m_items, itemRow,
        {QStringLiteral("Picture1Location"), QStringLiteral("Picture2Location"), QStringLiteral("Picture3Location"),
         QStringLiteral("Picture4Location"), QStringLiteral("Picture5Location")});
  // The thumbnail goes after the item's pictures, and is added even when no item row was found or
  // no gallery option is on.
  if (!thumbnail.trimmed().isEmpty()) r.images << thumbnail.trimmed();
  vudozrows::finish(r);
  return r;
}

// The copy of the items belongs to this class, so it is dropped here before the base class closes
// the rest.
bool CVudozEzedozProBatchSource::CloseFile() {
  m_items = AccessTable{};
  return VudozEzedozSource::CloseFile();
}

}  // namespace ky
