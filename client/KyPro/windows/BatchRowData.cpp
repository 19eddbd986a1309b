/*
 * Turns one batch listing into the strings of a grid row. Build() looks up the site once, lets it
 * steer the duration and site texts, then derives the sort keys from the typed values, since
 * display text would not sort by amount. The storefront step overwrites cells filled earlier, so
 * it has to stay last.
 */
#include "windows/BatchRowData.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/host/Utilities.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "shell/Utilities.h"
#include "windows/BatchWindowTexts.h"

namespace ky {

namespace {

std::shared_ptr<CGblSite> siteOf(const QString& id) {
  // A site list of another type ends up as null here, so callers must test the result before using
  // it.
  auto sites = std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList());
  return sites ? sites->SiteById(id) : nullptr;
}

}  // namespace

qint32 BatchRowData::WholeAmount(Money amount) {
  const double units = double(amount.scaled) / double(Money::kScale);
  // For example 12.50 gives 12 and 13.50 gives 14. The rounded amount must fit in a qint32.
  return static_cast<qint32>(std::nearbyint(units));  // the default rounding: halves to even
}

QString BatchRowData::WhenText(const QString& launch, DateValue now, QString* sortKey) {
  // Cleared first, so that the key is filled only for a launch still to come; each early return
  // leaves it empty. The pointer may be null.
  if (sortKey) sortKey->clear();
  if (launch == QLatin1String("now")) return BatchWindowTexts::NextUpload();
  if (launch.isEmpty()) return BatchWindowTexts::NotSet();
  bool ok = false;
  const DateValue when = KyGlobals::ServerToVbDate(launch, &ok);
  // An unreadable launch text and one that is not later than now both count as due at the next
  // upload.
  if (!ok || when.days <= now.days) return BatchWindowTexts::NextUpload();
  QDate d;
  QTime t;
  if (!splitDate(when, &d, &t)) return BatchWindowTexts::NextUpload();
  if (sortKey) *sortKey = Utilities::DateSortKey(when);
  // Month names and AM/PM in English whatever the desktop's language.
  return QLocale::c().toString(QDateTime(d, t), QStringLiteral("MMM d yyyy @ h:mm AP")) +
         BatchWindowTexts::PacificTime();
}

QStringList BatchRowData::Build(const CUsrBatchItem& item, DateValue now) {
  QStringList c;
  c.reserve(kCells);
  // The cells are assigned by index below, so they must exist already. One that gets no value,
  // such as the duration of a store listing without that option, stays empty.
  for (int i = 0; i < kCells; ++i) c << QString();
  const QString siteId = item.site()->text();
  const std::shared_ptr<CGblSite> site = siteOf(siteId);
  const bool ebayStore = item.FixedPrice()->text() == QLatin1String("store") && site &&
                         site->num() == KyGlobals::EBAY_ID();

  c[0] = item.title()->ValueText();
  c[1] = item.StartBid()->ValueText();
  c[2] = item.Reserve()->ValueText();
  c[3] = item.qty()->ValueText();
  c[4] = item.BuyNowPrice()->ValueText();
  if (ebayStore) {
    const Dictionary& options = item.SiteSpecific()->Dict();
    if (options.Exists(QStringLiteral("ebay_st_duration"))) {
      const QString days = options.item(QStringLiteral("ebay_st_duration")).toString();
      // "30" becomes "30 days", while "GTC" is shown without a unit.
      c[5] = days == BatchWindowTexts::Gtc() ? days : days + BatchWindowTexts::Days();
    }
  } else {
    const qint32 days = item.Duration()->number();
    c[5] = days == 1 ? BatchWindowTexts::OneDay() : QString::number(days) + BatchWindowTexts::Days();
  }
  if (!site)
    c[6] = BatchWindowTexts::UnknownSite();
  else if (ebayStore)
    c[6] = KyGlobals::EBAY_STORE_LABEL();
  else
    c[6] = site->FullName();
  QString whenKey;
  c[7] = WhenText(item.launch()->text(), now, &whenKey);
  c[8] = Utilities::SyncStatusKey(item.status()->text());

  c[9] = Utilities::MoneySortKey(item.StartBid()->CurrencyValue());
  c[10] = Utilities::MoneySortKey(item.Reserve()->CurrencyValue());
  c[11] = Utilities::LongSortKey(item.qty()->number());
  // Listings at 19.99 and 20.10 both get the key of 20, so this column does not order them by
  // cents.
  c[12] = Utilities::LongSortKey(WholeAmount(item.BuyNowPrice()->CurrencyValue()));
  c[13] = Utilities::LongSortKey(item.Duration()->number());
  c[14] = whenKey;

  if (siteId == KyGlobals::STOREFRONT()) {
    // Reserve and buy-it-now get the dash in their sort cells 10 and 12 as well as in the columns
    // 2 and 4.
    for (int i : {2, 4, 5, 7}) c[i] = BatchWindowTexts::StoreDash();
    c[10] = BatchWindowTexts::StoreDash();
    c[12] = BatchWindowTexts::StoreDash();
  }
  return c;
}

}  // namespace ky
