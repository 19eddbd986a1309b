// Validates 1,000 eBay listings with the widget-free eBay logic (each check fills
// the panel's form from a copy of the stored dictionary and reads it back with
// the listing's checks) and prints the time per listing beside the goal of
// 200 µs and beside the floor of copying each dictionary and reading every entry
// once. Every figure is the best of five rounds in processor time of the thread.
// `ebay_validate <count>` checks another number of listings.
#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "EbaySiteServices.h"
#include "EbayValidation.h"
#include "app/ISiteNotifier.h"
#include "foundation/base/Dictionary.h"

using namespace ky;

namespace {

double nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// A seller with two payment methods, a library of pictures, the usual durations
// and a dozen store categories.
class BenchServices : public EbaySiteServices {
 public:
  BenchServices() {
    durations->Add(QStringLiteral("1"), QString());
    durations->Add(QStringLiteral("3"), QString());
    durations->Add(QStringLiteral("5"), QString());
    durations->Add(QStringLiteral("7"), QString());
    durations->Add(QStringLiteral("30"), QString());
    durations->Add(QStringLiteral("GTC"), QStringLiteral("Good 'Til Cancelled"));
  }
  QString paymentText(bool, const QString&) const override { return QStringLiteral("PayPal, Money Order"); }
  bool libraryHasPicture(const QString& name) const override { return name.startsWith(QLatin1String("pic")); }
  std::shared_ptr<const Dictionary> storeDurations() const override { return durations; }
  int maxSubtitleLength() const override { return 55; }
  QString storeCategoriesText() const override {
    return QStringLiteral("1=Other;2=Books;3=Toys;4=Coins;5=Stamps;7=Lamps;9=Clocks;12=Tools;15=Maps;20=Art;25=Dolls;");
  }
  bool confirmPaidOptions() const override { return false; }
  bool askPaidOption() override { return true; }

  std::shared_ptr<Dictionary> durations = std::make_shared<Dictionary>();
};

class CountingNotifier : public ISiteNotifier {
 public:
  void DataInvalid(const QString&, QObject*, const QString&) override { ++invalid; }
  void DataClear(QObject*) override { ++cleared; }
  long invalid = 0;
  long cleared = 0;
};

// Listing i: a full eBay dictionary whose options vary with i.
Dictionary listing(int i) {
  Dictionary d;
  auto set = [&d](const char* k, const QString& v) { d.setItem(QString::fromLatin1(k), v); };
  set(i % 3 == 0 ? "sellerPaysShipping" : "buyerPaysShippingFixed", QStringLiteral("on"));
  static const char* destinations[] = {"siteonly", "worldwide", "siteplusregions", "willnotship"};
  set("shippingInternationally", QString::fromLatin1(destinations[i % 4]));
  if (i % 4 == 2) {
    set("europe", QStringLiteral("on"));
    set("asia", QStringLiteral("on"));
  }
  set("location", QStringLiteral("Springfield, IL ") + QString::number(i));
  set("zip", QString::number(i % 61));
  set("countryid", QString::number(1 + i % 227));
  set("gallery", QString::number(i % 3));
  if (i % 3 != 0) set("galleryurl", QStringLiteral("pic") + QString::number(i % 7) + QStringLiteral(".jpg"));
  if (i % 5 == 0) set("bold", QStringLiteral("on"));
  if (i % 7 == 0) set("hilite", QStringLiteral("on"));
  set("giftIconorig", i % 2 ? QStringLiteral("32") : QStringLiteral("0"));
  if (i % 2) set("GiftWrapper", QStringLiteral("1"));
  if (i % 4 == 1) {
    set("auto_resubmit", QStringLiteral("true"));
    set("auto_resubmit_counter", QString::number(1 + i % 10));
  }
  set("ebay_st_duration", i % 6 == 5 ? QStringLiteral("GTC") : QString::number(1 + i % 7));
  set("ebay_st_category", QString::number(i % 26));
  set("subtitletext", QStringLiteral("Subtitle of listing ") + QString::number(i));
  set("usingcheckout", i % 2 ? QStringLiteral("on") : QStringLiteral("off"));
  set("ipShippingFee", QString::number(4 + i % 20) + QStringLiteral(".5"));
  set("ipShippingXFee", QStringLiteral("1"));
  set("insuranceoption", QString::number(i % 4));
  set("insurancefee", i % 4 == 1 || i % 4 == 2 ? QStringLiteral("2.25") : QStringLiteral("0"));
  set("ipTaxState", i % 5 == 0 ? QStringLiteral("CA") : QStringLiteral("none"));
  set("ipTax", i % 5 == 0 ? QStringLiteral("7.25") : QStringLiteral("0"));
  set("ipReturnPolicy", QString(200 + i % 100, QLatin1Char('r')));
  set("add_payment_instr", QStringLiteral("on"));
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  std::vector<Dictionary> stored;
  std::vector<EbayItemFacts> items;
  for (int i = 0; i < count; ++i) {
    stored.push_back(listing(i));
    EbayItemFacts f;
    f.fixedPrice = i % 3 == 0 ? QStringLiteral("true") : QStringLiteral("false");
    f.winningBidderNotification = i % 2 == 0;
    f.pictures = QStringList{QStringLiteral("pic1.jpg"), QStringLiteral("pic2.jpg"), QStringLiteral("pic3.jpg")};
    items.push_back(f);
  }

  BenchServices services;
  EbayValidation validation(services);
  CountingNotifier notes;
  long validItems = 0;
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    validItems = 0;
    const double t0 = nowNs();
    for (int i = 0; i < count; ++i) {
      bool valid = true;
      validation.Validate(stored[static_cast<size_t>(i)], items[static_cast<size_t>(i)], QStringLiteral("pa"), valid,
                          &notes);
      validItems += valid ? 1 : 0;
    }
    best = std::min(best, nowNs() - t0);
  }

  // The floor: a copy of each dictionary and one look at every entry.
  double floor = 1e300;
  long touched = 0;
  for (int round = 0; round < 5; ++round) {
    const double t0 = nowNs();
    for (const Dictionary& d : stored) {
      Dictionary copy = d;
      for (const auto& [k, v] : copy) touched += k.size() + v.toString().size();
    }
    floor = std::min(floor, nowNs() - t0);
  }

  std::printf("ebay_validate: %d eBay listings, %ld valid\n", count, validItems);
  std::printf("  validation with the eBay logic   %8.1f us per listing\n", best / 1e3 / count);
  std::printf("  goal                             %8.1f us per listing\n", 200.0);
  std::printf("  floor: copy and read each entry  %8.1f us per listing (%ld characters)\n", floor / 1e3 / count,
              touched);
  return 0;
}
