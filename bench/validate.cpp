// Validating a batch of 5,000 items, the site plug-in's check included (a fake
// plug-in behind the validation host that reads every site option as a plug-in's
// form would). Prints the microseconds per item of the whole-item check and of a
// read of the items from their XML (which checks them too), beside the goal of
// 500 µs per item.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <pugixml.hpp>
#include <vector>

#include "app/CKyApp.h"
#include "app/ISiteHost.h"
#include "app/ISiteNotifier.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/CDatItem.h"
#include "foundation/records/DatItemForwarder.h"
#include "listings/CUsrBatchItem.h"

using namespace ky;

namespace {

constexpr int kItems = 5000;
constexpr double kGoalUs = 500.0;

// The parent folder has to be made first, since QFile::open creates a file but not the folders
// above it.
void writeFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(text);
}

// The fake plug-in: what a site control does on the hidden form, less the widgets:
// every option is taken into the form and read back, and a few are checked.
class FakePlugInHost : public ISiteHost {
 public:
  bool setupProfileItemSiteDefault(const std::vector<SitePlugInName>&, IProfileSiteDefaults&, QString&) override {
    return true;
  }
  void initValidation(const std::vector<SitePlugInName>&) override {}
  void Validate(const QString&, std::shared_ptr<Dictionary> d, bool& isValid, ISiteNotifier* n, ObjectRef,
                const QString&) override {
    isValid = true;
    Dictionary form;
    // Every option is turned into text and copied, so the cost of a check grows with the number of
    // options: 25 for each item here, plus the location where there is one.
    for (const auto& [k, v] : *d) form.setItem(k, v.toString());
    // main leaves the location out when n is a multiple of 10, so 500 of the 5,000 items come here
    // without one.
    if (form.item(QStringLiteral("location")).toString().trimmed().isEmpty()) {
      isValid = false;
      n->DataInvalid(QStringLiteral("location"), nullptr, QStringLiteral("Item location must be set"));
    }
    // One host serves both timed passes and the number is printed after the second, so it adds up
    // the calls of both.
    ++calls;
  }
  long calls = 0;
};

// The owner that main passes to the init of each item, in both passes. It gives itself to its own
// record as the owner, and cleans that record up in its destructor while the base class still
// holds it.
class BenchList : public DatItemForwarder<CDatItem> {
 public:
  BenchList() : DatItemForwarder(CDatItem::create()) {
    m_data->init(this, nullptr, QStringLiteral("Batch"), QStringLiteral("B"), QStringLiteral("Batch"));
  }
  ~BenchList() override { m_data->ObjectCleanup(); }
  QString typeName() const override { return QStringLiteral("BenchList"); }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  QTemporaryDir tmp;
  const QString root = tmp.path();
  // The site files must be in place before init below, which is given this folder as its root.
  // sites5.xml names the two site files beside it.
  writeFile(root + QStringLiteral("/sites/ebay.xml"),
            R"(<site num="1" id="ebay"><fullName>eBay</fullName><GUIClassName>KySiteEbay.Ebay</GUIClassName>
  <MaxImages>12</MaxImages><CategoryNumber>2</CategoryNumber><MaxTitleLength>55</MaxTitleLength>
  <AuctionDurationOptions><d>1</d><d>3</d><d>7</d></AuctionDurationOptions>
  <categories><grp name="Coins" type="coins"><cat name="US" value="253"/></grp><cat name="Other" value="99"/></categories></site>)");
  writeFile(root + QStringLiteral("/sites/yahoo.xml"),
            R"(<site num="3" id="yahoo"><fullName>Yahoo!</fullName><GUIClassName>KySiteYahoo.Yahoo</GUIClassName>
  <MaxImages>5</MaxImages><DurationOptions><d>7</d></DurationOptions><categories><cat name="Toys" value="t1"/></categories></site>)");
  writeFile(root + QStringLiteral("/sites/sites5.xml"), "<sites><s file='ebay.xml'/><s file='yahoo.xml'/></sites>");
  QString r = root;
  if (!KyGlobals::KyApp().init(r, QStringLiteral("JdPro"), QStringLiteral("100"), false)) {
    std::fprintf(stderr, "validate: the application did not start\n");
    return 1;
  }
  FakePlugInHost host;
  // The host is a local of main and only its address is handed over, so the address is taken back
  // with nullptr before main returns.
  setSiteHost(&host);
  BenchList list;

  std::vector<std::shared_ptr<CUsrBatchItem>> items;
  items.reserve(kItems);
  for (int n = 0; n < kItems; ++n) {
    auto i = std::make_shared<CUsrBatchItem>();
    i->init(&list, QString::number(n + 1));
    // Multiples of 4 go to yahoo: 1,250 items, against 3,750 for ebay. Category and duration below
    // are chosen from the values in the matching site file: 253 and 99 are both ebay categories,
    // t1 is the yahoo one, and 7 is a duration of both.
    const bool ebay = n % 4 != 0;
    i->site()->SetRawValue(ebay ? QStringLiteral("ebay") : QStringLiteral("yahoo"));
    i->title()->SetRawValue(QStringLiteral("Brass lamp number %1").arg(n));
    i->desc()->SetRawValue(QStringLiteral("<BODY>") + QString(600, QLatin1Char('d')) + QStringLiteral("</BODY>"));
    // The start bids run from 10000 to 14999, so each stays below the buy-now price of 90000.
    i->StartBid()->SetRawValue(Money{10000 + n});
    i->BuyNowPrice()->SetRawValue(Money{90000});
    i->Category()->SetRawValue(ebay ? QStringLiteral("253,99") : QStringLiteral("t1"));
    i->Duration()->SetRawValue(7);
    i->shipping_option_1()->SetRawValue(true);
    i->shipping_1_carrier()->SetRawValue(QStringLiteral("UPS Ground"));
    i->shipping_1_amount()->SetRawValue(Money{50000});
    // Three pictures stay within the MaxImages of both site files, 12 and 5.
    for (int p = 0; p < 3; ++p) i->Images()->Add(QStringLiteral("p%1_%2.jpg").arg(n).arg(p), nullptr);
    Dictionary& d = i->SiteSpecific()->Dict();
    for (int k = 0; k < 25; ++k) d.setItem(QStringLiteral("option%1").arg(k), QStringLiteral("value %1").arg(k));
    if (n % 10 != 0) d.setItem(QStringLiteral("location"), QStringLiteral("Springfield"));
    items.push_back(std::move(i));
  }

  QElapsedTimer t;
  // The clock starts only now, so building the items is not part of the first figure.
  t.start();
  int invalid = 0;
  for (const auto& i : items) invalid += i->Validate() ? 0 : 1;
  // Nanoseconds are divided by 1000 for microseconds and then by the item count: a pass of 1
  // second is 1,000,000,000 / 1000 / 5000 = 200 us per item.
  const double validateUs = double(t.nsecsElapsed()) / 1000.0 / kItems;

  // Reading the same items back from their XML (the checks run after the read).
  std::vector<std::string> xml;
  xml.reserve(items.size());
  for (const auto& i : items) {
    CUtlXMLWriter w;
    // The qualified name calls CDatItem's own WriteXML and passes over an override in a derived
    // class.
    i->data().CDatItem::WriteXML(w);
    xml.push_back(w.contents().toStdString());
  }
  // Writing the XML texts lies between the two measurements; the restart keeps it out of the
  // second one.
  t.restart();
  int readInvalid = 0;
  for (const std::string& text : xml) {
    // Parsing, creating and destroying the item all happen inside the loop, so the second figure
    // contains them as well as the read and its checks.
    pugi::xml_document doc;
    doc.load_string(text.c_str());
    auto i = std::make_shared<CUsrBatchItem>();
    i->init(&list, QStringLiteral("1"));
    // ReadXML reports through this reference, so it starts as true for each item.
    bool valid = true;
    i->ReadXML(doc.document_element(), valid);
    readInvalid += valid ? 0 : 1;
  }
  const double readUs = double(t.nsecsElapsed()) / 1000.0 / kItems;

  std::printf("validate: %d items, %ld plug-in checks, %d invalid (%d after reading)\n", kItems, host.calls, invalid,
              readInvalid);
  std::printf("  whole-item check:        %8.1f us per item   (goal: under %.0f us)\n", validateUs, kGoalUs);
  std::printf("  read from XML + checks:  %8.1f us per item   (goal: under %.0f us)\n", readUs, kGoalUs);
  // The items go first, while the list and the application object they were set up with still
  // exist. The host is unhooked next, and the application is cleaned up last of the three.
  items.clear();
  setSiteHost(nullptr);
  KyGlobals::KyAppCleanup();
  return 0;
}
