/*
 * Supplies the panel's choices in two ways: fixed tables built once on first use and shared by
 * reference, and lists parsed anew on each call from the site's durations or the seller's
 * preference text. The parsed lists carry a number as item data, and durationValue() turns that of
 * a picked duration back into dictionary text. Entries whose number cannot be parsed are skipped
 * without a report.
 */
#include "EbayFixedLists.h"

#include <map>

namespace ky {

const QStringList& EbayFixedLists::shipmentTexts() {
  static const QStringList t{QStringLiteral("Buyer pays shipping"), QStringLiteral("Seller pays shipping")};
  return t;
}

const QStringList& EbayFixedLists::relistCounts() {
  static const QStringList t = [] {
    QStringList l;
    for (int i = 1; i <= 10; ++i) l << QString::number(i);
    return l;
  }();
  return t;
}

const Dictionary& EbayFixedLists::taxStates() {
  static const Dictionary d = [] {
    // Row order matters: the checkout dialog's taxState is a position in this list, with 0 for "No
    // Sales Tax".
    const std::pair<const char*, const char*> rows[] = {
        {"No Sales Tax", "none"},  {"Alabama", "AL"},        {"Alaska", "AK"},        {"Arizona", "AZ"},
        {"Arkansas", "AR"},        {"California", "CA"},     {"Colorado", "CO"},      {"Connecticut", "CT"},
        {"Delaware", "DE"},        {"Dist Columbia", "DC"},  {"Florida", "FL"},       {"Georgia", "GA"},
        {"Hawaii", "HI"},          {"Idaho", "ID"},          {"Illinois", "IL"},      {"Indiana", "IN"},
        {"Iowa", "IA"},            {"Kansas", "KS"},         {"Kentucky", "KY"},      {"Louisiana", "LA"},
        {"Maine", "ME"},           {"Maryland", "MD"},       {"Massachusetts", "MA"}, {"Michigan", "MI"},
        {"Minnesota", "MN"},       {"Mississppi", "MS"},     {"Missouri", "MO"},      {"Montana", "MT"},
        {"Nebraska", "NE"},        {"Nevada", "NV"},         {"New Hampshire", "NH"}, {"New Jersey", "NJ"},
        {"New Mexico", "NM"},      {"New York", "NY"},       {"North Carolina", "NC"}, {"North Dakota", "ND"},
        {"Ohio", "OH"},            {"Oklahoma", "OK"},       {"Oregon", "OR"},        {"Pennsylvania", "PA"},
        {"Rhode Island", "RI"},    {"South Carolina", "SC"}, {"South Dakota", "SD"},  {"Tennessee", "TN"},
        {"Texas", "TX"},           {"Utah", "UT"},           {"Vermont", "VT"},       {"Virginia", "VA"},
        {"Washington", "WA"},      {"West Virginia", "WV"},  {"Wisconsin", "WI"},     {"Wyoming", "WY"},
    };
    Dictionary out;
    for (const auto& [name, code] : rows) out.Add(QString::fromLatin1(name), QString::fromLatin1(code));
    return out;
  }();
  return d;
}

EbayChoiceList EbayFixedLists::storeDurations(const Dictionary* durations) {
  EbayChoiceList list;
  // Without a durations record the list is empty, not null.
  if (!durations) return list;
  for (const auto& [key, value] : *durations) {
    int days = -1;
    if (key != QLatin1String("GTC")) {
      bool ok = false;
      days = key.trimmed().toInt(&ok);
      if (!ok) continue;
    }
    // Built from the parsed number, not the key, so a key " 7 " with no display text shows "7
    // days".
    const QString number = QString::number(days);
    QString text = value.toString();
    if (text.isEmpty()) text = number == QLatin1String("1") ? QStringLiteral("1 day") : number + QStringLiteral(" days");
    list.add(text, days);
  }
  return list;
}

EbayChoiceList EbayFixedLists::storeCategories(const QString& preferenceText) {
  EbayChoiceList list;
  list.add(QStringLiteral("None"), 0);
  const QString text = preferenceText.trimmed();
  if (text.isEmpty()) return list;
  // The map sorts by number: "3=Books;2=Toys" gives "Category 1 - Toys" (2), then "Category 2 -
  // Books" (3).
  std::map<int, QString> names;
  for (const QString& part : text.split(QLatin1Char(';'))) {
    if (part.trimmed().isEmpty()) continue;
    const QStringList pieces = part.split(QLatin1Char('='));
    if (pieces.size() != 2) continue;
    bool ok = false;
    const int number = pieces[0].trimmed().toInt(&ok);
    if (!ok || number < 0) continue;
    // An empty name overwrites too, so a later "2=" takes an earlier category 2 out of the list.
    names[number] = pieces[1].trimmed();
  }
  for (const auto& [number, name] : names) {
    // 0 is already the data of "None", and 1 is handled after the loop to come last.
    if (number < 2 || name.isEmpty()) continue;
    const QString plain = QStringLiteral("Category ") + QString::number(number - 1);
    // A name that only repeats the default is not doubled: "2=Category 1" shows as "Category 1".
    list.add(name == plain ? plain : plain + QStringLiteral(" - ") + name, number);
  }
  const auto other = names.find(1);
  if (other != names.end() && other->second == QLatin1String("Other")) list.add(QStringLiteral("Other"), 1);
  return list;
}

QString EbayFixedLists::durationValue(int data) {
  return data == -1 ? QStringLiteral("GTC") : QString::number(data);
}

}  // namespace ky
