/*
 * Reads a seller's defaults from one section of an ini file and turns them into site options of a
 * record. load must come before apply, which only looks at the values held in memory and can
 * therefore serve any number of records.
 */
#include "listings/CustomSourceDefaults.h"

#include <QDir>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUtlIniFile.h"
#include "foundation/host/IAppHost.h"

namespace ky {
namespace {
// The size of the buffer that value data was read into: 997 characters and the end.
constexpr int kDataBuffer = 998;
}  // namespace

// Empty when the host is no CKyApp, has no configuration or gives no data folder; load takes an
// empty path as having no defaults.
QString CustomSourceDefaults::defaultPath() {
  auto* app = dynamic_cast<CKyApp*>(&appHost());
  if (!app || !app->cfg()) return QString();
  bool ok = false;
  const QString dir = app->cfg()->DataDir(&ok);
  if (!ok || dir.isEmpty()) return QString();
  return QDir(dir).filePath(QLatin1String(kFileName));
}

void CustomSourceDefaults::load(const QString& iniPath, bool pro) {
  // Cleared first, so a second load never mixes two sections, and an empty path leaves no values
  // behind.
  m_values.RemoveAll();
  if (iniPath.isEmpty()) return;
  const CUtlIniFile ini(iniPath);
  const QString section = QLatin1String(pro ? kProSection : kSection);
  for (const QString& name : ini.keys(section)) {
    if (m_values.Exists(name)) continue;  // the first value of a name counts
    m_values.Add(name, ini.readString(section, name, QString(), kDataBuffer));
  }
}

// Writes into the record's site options only; its texts and pictures stay as they are.
void CustomSourceDefaults::apply(CustomBatchRecord& r, bool withLocation) const {
  const auto on = [&r](const char* key) { r.setOption(QLatin1String(key), QStringLiteral("on")); };
  // The three destinations are compared exactly, with letter case; another value sets no shipping
  // option.
  const QString destination = value("ShippingDestination");
  if (destination == QLatin1String("HomeCountryOnly")) {
    r.setOption(QStringLiteral("shippingInternationally"), QStringLiteral("siteonly"));
  } else if (destination == QLatin1String("Internationally")) {
    r.setOption(QStringLiteral("shippingInternationally"), QStringLiteral("worldwide"));
  } else if (destination == QLatin1String("HomeCountryPlus")) {
    r.setOption(QStringLiteral("shippingInternationally"), QStringLiteral("siteplusregions"));
    static const char* const kRegions[] = {"northamerica", "europe",       "oceania",    "asia",     "southamerica",
                                           "africa",       "latinamerica", "middleeast", "caribbean"};
    // The position in kRegions is the number in the name: OtherCountry0 stands for "northamerica"
    // and OtherCountry8 for "caribbean". Reordering the array would change the meaning of stored
    // settings. These entries count only under HomeCountryPlus.
    for (int i = 0; i < 9; ++i) {
      const QByteArray name = "OtherCountry" + QByteArray::number(i);
      if (value(name.constData()) == QLatin1String("1")) on(kRegions[i]);
    }
  }
  static const struct {
    const char* name;
    const char* key;
  } kOnes[] = {{"PaymentOpt 1", "moneyOrderAccepted"},
               {"PaymentOpt 2", "paymentCOD"},
               {"PaymentOpt 3", "personalChecksAccepted"},
               {"PaymentOpt 5", "visaMasterCardAccepted"},
               {"PaymentOpt 6", "amExAccepted"},
               {"PaymentOpt 7", "discoverAccepted"},
               {"PaymentOpt 8", "otherAccepted"},
               {"PaymentOpt 9", "paymentSeeDescription"},
               {"ShippingOpt 1", "sellerPaysShipping"},
               {"ShippingOpt 2", "buyerPaysShippingActual"},
               {"ShippingOpt 3", "buyerPaysShippingFixed"},
               {"ShippingOpt 4", "shippingSeeDescription"}};
  // Only the exact text "1" switches an option on; "true" or "01" does not. Nothing is written for
  // the others, so no option is ever set to "off" here.
  for (const auto& o : kOnes)
    if (value(o.name) == QLatin1String("1")) on(o.key);
  if (value("EscrowOptions") == QLatin1String("Accept")) on("onLineEscrow");
  if (value("UseBillpoint").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) on("billpointAccepted");
  // Presence decides, not content: an entry that is there but empty still sets the option.
  if (m_values.Exists(QStringLiteral("RegionNum"))) r.setOption(QStringLiteral("zip"), value("RegionNum"));
  if (withLocation) {
    if (m_values.Exists(QStringLiteral("Location"))) r.setOption(QStringLiteral("location"), value("Location"));
    if (m_values.Exists(QStringLiteral("CountryNum"))) r.setOption(QStringLiteral("countryid"), value("CountryNum"));
  }
}

}  // namespace ky
