#pragma once

#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>

#include "EbayLabel.h"
#include "EbaySiteServices.h"
#include "app/ISiteNotifier.h"
#include "foundation/base/Dictionary.h"

// Readable failures: texts and lists of texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{";
  for (const QString& s : l) *os << "\n  \"" << s.toStdString() << '"';
  *os << " }";
}

namespace ky::test {

// The services of a small, fixed world: one payment method, a picture library of
// three pictures, the durations 1, 3 and good 'til cancelled, three store
// categories; paid options are confirmed with the answer given.
class EbayTestServices : public EbaySiteServices {
 public:
  QString payment = QStringLiteral("PayPal");
  QSet<QString> library{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("lib.jpg")};
  std::shared_ptr<Dictionary> durations = [] {
    auto d = std::make_shared<Dictionary>();
    d->Add(QStringLiteral("1"), QString());
    d->Add(QStringLiteral("3"), QString());
    d->Add(QStringLiteral("GTC"), QStringLiteral("Good 'Til Cancelled"));
    return d;
  }();
  QString categories = QStringLiteral("1=Other;2=Books;3=Toys;");
  bool confirm = false;
  bool answer = true;
  int questions = 0;

  QString paymentText(bool, const QString&) const override { return payment; }
  bool libraryHasPicture(const QString& name) const override { return library.contains(name); }
  std::shared_ptr<const Dictionary> storeDurations() const override { return durations; }
  int maxSubtitleLength() const override { return 55; }
  QString storeCategoriesText() const override { return categories; }
  bool confirmPaidOptions() const override { return confirm; }
  bool askPaidOption() override {
    ++questions;
    return answer;
  }
};

// One named object per caption, so that a report says which caption it paints.
class EbayTestLabels {
 public:
  EbayTestLabels() {
    static const char* names[] = {"ipShippingFeeLabel",      "ipShippingXFeeLabel",        "insuranceLabel",
                                  "salesTaxFee",             "instructionsLabel",          "ShipmentOptions_Frame",
                                  "ShipmentDestinations_Frame", "PaymentFrame",            "ItemLocation_Frame",
                                  "Frame1"};
    for (size_t i = 0; i < m_objects.size(); ++i) m_objects[i].setObjectName(QString::fromLatin1(names[i]));
  }
  QObject* operator()(EbayLabel l) { return &m_objects[static_cast<size_t>(l)]; }

 private:
  std::array<QObject, static_cast<size_t>(EbayLabel::Count)> m_objects;
};

// Writes each report as a line: "invalid <name> <caption> <message>" or "clear <caption>".
class RecordingNotifier : public ISiteNotifier {
 public:
  void DataInvalid(const QString& name, QObject* label, const QString& msg) override {
    lines << QStringLiteral("invalid ") + name + QLatin1Char(' ') + captionOf(label) + QLatin1Char(' ') + msg;
  }
  void DataClear(QObject* label) override { lines << QStringLiteral("clear ") + captionOf(label); }
  QStringList invalid() const { return lines.filter(QRegularExpression(QStringLiteral("^invalid "))); }

  QStringList lines;

 private:
  static QString captionOf(QObject* label) { return label ? label->objectName() : QStringLiteral("-"); }
};

using Pairs = std::initializer_list<std::pair<const char*, const char*>>;

inline std::shared_ptr<Dictionary> dictOf(Pairs pairs) {
  auto d = std::make_shared<Dictionary>();
  for (const auto& [k, v] : pairs) d->setItem(QString::fromUtf8(k), QString::fromUtf8(v));
  return d;
}

// "key=value" per entry, in the dictionary's order.
inline QStringList entries(const Dictionary& d) {
  QStringList out;
  for (const auto& [k, v] : d) out << k + QLatin1Char('=') + v.toString();
  return out;
}

inline QStringList entries(Pairs pairs) { return entries(*dictOf(pairs)); }

}  // namespace ky::test
