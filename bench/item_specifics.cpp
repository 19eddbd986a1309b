// Checks the item-specific values of 5,000 listings against one domain of 100
// attributes (drop-downs whose values show, hide, require and re-choose others,
// texts, numbers, dates, multi-selects, check boxes, masks and addresses) and
// prints the time per listing beside the time that the regular-expression engine
// alone needs for the patterns of the same values. Every figure is the best of
// three rounds in processor time of the thread. `item_specifics <folder> <count>`
// checks another number of listings.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "app/CGblEbayDomain.h"
#include "app/CGblEbayDomainList.h"
#include "foundation/base/Dictionary.h"

using namespace ky;

namespace {

// The kinds lie in fixed index ranges: 0-19 drop-downs, 20-39 texts, 40-54 numbers, 55-64 dates,
// 65-79 multi-selects, 80-89 check boxes, 90-99 masks and addresses. domainXml, listing and
// PatternWork repeat the bounds they need, so a change in one must be made in the others.
constexpr int kAttributes = 100;
int kItems = 5000;

double nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

QByteArray n(int v) { return QByteArray::number(v); }
QByteArray id(int i) { return "a" + n(i); }
QByteArray ruleXml(const char* name, const QByteArray& params) {
  return QByteArray("<R Name=\"") + name + "\">" + params + "</R>";
}

// Goes into the domain file unescaped and into PatternWork as it is, so Validate and the reference
// use one pattern. It must stay free of characters that XML reserves.
const char* kTextPattern = "^[A-Za-z0-9 ]+$";

// The domain file: attribute i of kind by its range.
QByteArray domainXml() {
  QByteArray x = "<Domain><DId>bench</DId><Name>Bench</Name><Attributes>\n";
  for (int i = 0; i < kAttributes; ++i) {
    QByteArray a = "<A><AId>" + id(i) + "</AId><Name>Attribute " + n(i) + "</Name><Order>" + n(i) + "</Order>";
    QByteArray rules;
    if (i < 20) {  // drop-downs: 1 requires a text, 2 hides it, 3 narrows a check-box list
      a += "<Style>DR</Style><Choices>";
      // Value ids are 1000 * i + k, so no two drop-downs share one: attribute 3 offers 3001 to
      // 3010.
      for (int k = 1; k <= 10; ++k) a += "<C VId=\"" + n(1000 * i + k) + "\">Choice " + n(k) + "</C>";
      // Drop-down i governs text i + 20, one text each: a3 makes a23 required with value 3001 and
      // hides it with 3002.
      a += "</Choices><Dependencies><T AId=\"" + id(i + 20) + "\">";
      a += "<V VId=\"" + n(1000 * i + 1) + "\"><X type=\"SM\"><Required>1</Required></X></V>";
      a += "<V VId=\"" + n(1000 * i + 2) + "\"><X type=\"SM\"><Visible>0</Visible></X></V></T>";
      // i % 10 folds twenty drop-downs onto ten check-box lists, so two of them share a target: a3
      // and a13 both narrow a83 to choices 1 and 2.
      a += "<T AId=\"" + id(80 + i % 10) + "\"><V VId=\"" + n(1000 * i + 3) +
           "\"><X type=\"SV\"><C VId=\"1\">One</C><C VId=\"2\">Two</C></X></V></T></Dependencies>";
    } else if (i < 40) {
      rules = ruleXml("StringLengthRule", "<Length>50</Length>") +
              ruleXml("RegularExpressionValidationRule", QByteArray("<Regex>") + kTextPattern + "</Regex>");
    } else if (i < 55) {
      a += "<Type>N</Type>";
      rules = ruleXml("DoubleRangeValidationRule", "<Min>0</Min><Max>10000</Max>") +
              ruleXml("PrecisionRule", "<Precision>2</Precision>");
    } else if (i < 65) {
      a += "<Type>D</Type><DateFormat>YYYYMMDD</DateFormat>";
      rules = ruleXml("DateValidationRule", "");
      // The odd attribute of a pair names the next one as its peer: a55 points to a56, and the
      // last, a63, to a64, still within the dates.
      if (i % 2 == 1) rules += ruleXml("DateRangeValidationRule", "<PeerAttributeId>" + id(i + 1) + "</PeerAttributeId>");
    } else if (i < 80) {
      a += "<Style>MU</Style><Choices>";
      for (int k = 1; k <= 8; ++k) a += "<C VId=\"" + n(k) + "\">Pick " + n(k) + "</C>";
      a += "</Choices>";
      rules = ruleXml("MultiSelectMinMaxNumberValuesRule", "<Min>1</Min><Max>3</Max>");
    } else if (i < 90) {
      a += "<Style>CB</Style><Choices>";
      for (int k = 1; k <= 5; ++k) a += "<C VId=\"" + n(k) + "\">Box " + n(k) + "</C>";
      a += "</Choices>";
    } else {
      rules = i % 2 == 0 ? ruleXml("MaskCheckRule", "<Mask>XXXXX</Mask>") : ruleXml("UrlValidationRule", "");
    }
    if (!rules.isEmpty()) a += "<ValidationRules>" + rules + "</ValidationRules>";
    x += a + "</A>\n";
  }
  return x + "</Attributes></Domain>\n";
}

// The values of listing `item`: one value per shown attribute; every tenth listing
// has one number that is no number.
Dictionary listing(int item) {
  Dictionary d;
  d.Add(QStringLiteral("cs_id"), QStringLiteral("bench"));
  d.Add(QStringLiteral("category_id"), QStringLiteral("1"));
  // One pass is enough because the drop-downs come first: a text's flag is set at index i, before
  // the loop reaches i + 20.
  std::vector<bool> hidden(kAttributes, false);
  for (int i = 0; i < kAttributes; ++i) {
    if (hidden[static_cast<size_t>(i)]) continue;
    QString v;
    if (i < 20) {
      // Twenty neighbouring attributes run through the ten choices twice, so each listing has two
      // drop-downs on choice 2 and leaves out two texts. For item 0 those are a1 and a11, which
      // drop a21 and a31.
      const int k = 1 + (item + i) % 10;
      v = QString::number(1000 * i + k) + QStringLiteral("\\;Choice ") + QString::number(k);
      if (k == 2) hidden[static_cast<size_t>(i + 20)] = true;
    } else if (i < 40) {
      v = QStringLiteral("-3\\;Text ") + QString::number(item) + QLatin1Char(' ') + QString::number(i);
    } else if (i < 55) {
      // The remainder keeps the number below 10000, so with .25 it fits the domain's maximum and
      // its two decimals; item 5 gives a40 the number 75.25.
      v = QStringLiteral("-3\\;") + QString::number((item * 7 + i) % 10000) + QStringLiteral(".25");
      if (item % 10 == 9 && i == 50) v = QStringLiteral("-3\\;lots");
    } else if (i < 65) {
      // a range's from (odd) and to (the next) fall in one month
      const int month = 1 + (item + (i - 55) / 2) % 12;
      // The odd attribute gets day 10 and its peer day 20, so the range runs forward: for item 0,
      // a55 is 20040110 and a56 is 20040120.
      v = QStringLiteral("-3\\;2004%1%2").arg(month, 2, 10, QLatin1Char('0')).arg(i % 2 == 1 ? 10 : 20, 2, 10, QLatin1Char('0'));
    } else if (i < 80) {
      v = QStringLiteral("1\\;Pick 1");
      for (int k = 2; k <= 1 + (item + i) % 3; ++k) v += QStringLiteral("@@%1\\;Pick %1").arg(k);
    } else if (i < 90) {
      // Boxes 1 and 2 are also the two that a drop-down's third choice leaves, so the value fits
      // the narrowed list as well as the full one.
      v = QStringLiteral("1\\;Box 1@@2\\;Box 2");
    } else {
      // 10000 + item % 90000 has five digits for every item number, one for each X of the mask.
      v = i % 2 == 0 ? QStringLiteral("-3\\;%1").arg(10000 + item % 90000)
                     : QStringLiteral("-3\\;http://example.com/item/%1").arg(item);
    }
    d.Add(QStringLiteral("a%1").arg(i), v);
  }
  return d;
}

// The same patterns as the domain's rules, compiled once, and the values each sees.
struct PatternWork {
  std::vector<QRegularExpression> patterns;  // by attribute, empty where it has none
  // Attributes without a pattern keep a default QRegularExpression, whose empty pattern is the
  // mark by which the reference loop skips them.
  PatternWork() : patterns(kAttributes) {
    for (int i = 20; i < 40; ++i) patterns[static_cast<size_t>(i)] = QRegularExpression(QString::fromLatin1(kTextPattern));
    for (int i = 90; i < kAttributes; ++i)
      patterns[static_cast<size_t>(i)] =
          i % 2 == 0 ? QRegularExpression(QStringLiteral("[0-9][0-9][0-9][0-9][0-9]"))
                     : QRegularExpression(QStringLiteral("([\\w]+):\\/\\/([^\\s]*)([\\w#?\\/&\\=;])"),
                                          QRegularExpression::CaseInsensitiveOption);
    // optimize() compiles at once; otherwise the first match would do it inside the timed loop.
    for (auto& p : patterns)
      if (!p.pattern().isEmpty()) p.optimize();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) kItems = std::max(1, std::atoi(argv[2]));
  QTemporaryDir tmp;
  const QString root = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("item_specifics")) : tmp.path();
  QDir().mkpath(root + QStringLiteral("/ebayattrv2"));
  {
    // The block closes both files, and so writes out their buffers, before the list below reads
    // them.
    QFile map(root + QStringLiteral("/ebayattrv2/attrmapv2.xml"));
    QFile dom(root + QStringLiteral("/ebayattrv2/bench.xml"));
    if (!map.open(QIODevice::WriteOnly | QIODevice::Truncate) || !dom.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 2;
    map.write("<Map><Domain name=\"bench\"><c>1</c></Domain></Map>\n");
    dom.write(domainXml());
  }

  double t = nowNs();
  CGblEbayDomainList list(root);
  const std::shared_ptr<CGblEbayDomain> domain = list.ebayDomainByCateg(QStringLiteral("1"));
  const double loadMs = (nowNs() - t) / 1e6;
  // A domain with fewer attributes would make Validate look faster than it is, so the run ends
  // here with 2.
  if (!domain || domain->ebayAttributesCount() != kAttributes) {
    std::fprintf(stderr, "the bench domain did not load\n");
    return 2;
  }

  std::vector<Dictionary> items;
  items.reserve(static_cast<size_t>(kItems));
  for (int i = 0; i < kItems; ++i) items.push_back(listing(i));

  double validateNs = 1e18;
  int valid = 0;
  for (int round = 0; round < 3; ++round) {
    // Copied before the clock starts, so every round validates the same input.
    std::vector<Dictionary> work = items;  // Validate may empty a listing's values
    int ok = 0;
    t = nowNs();
    for (Dictionary& values : work) {
      bool v = true;
      QString msg;
      domain->Validate(&values, QStringLiteral("1"), v, msg);
      ok += v ? 1 : 0;
    }
    validateNs = std::min(validateNs, nowNs() - t);
    valid = ok;
  }

  const PatternWork pw;
  double regexNs = 1e18;
  int matched = 0;
  for (int round = 0; round < 3; ++round) {
    int m = 0;
    t = nowNs();
    for (const Dictionary& values : items)
      for (int i = 0; i < kAttributes; ++i) {
        const QRegularExpression& p = pw.patterns[static_cast<size_t>(i)];
        if (p.pattern().isEmpty()) continue;
        const int at = values.indexOf(QStringLiteral("a%1").arg(i));
        if (at < 0) continue;
        const QString text = values.valueAt(at).toString();
        // Matches only what follows the separator: in -3\;Text 5 20 it is found at 2 and the text
        // starts at 4.
        m += p.match(text.mid(text.indexOf(QLatin1String("\\;")) + 2)).hasMatch() ? 1 : 0;
      }
    regexNs = std::min(regexNs, nowNs() - t);
    matched = m;
  }

  std::printf("item specifics: %d listings against a domain of %d attributes with dependencies (%d valid)\n", kItems,
              kAttributes, valid);
  std::printf("  domain file loaded in              %8.2f ms\n", loadMs);
  std::printf("  Validate                           %8.2f us per listing   (goal: under 200)\n",
              validateNs / 1e3 / kItems);
  // Counts matches, which equal checks here since listing makes each of these values to fit its
  // pattern: 18 shown texts and 10 masks and addresses make 28.
  std::printf("  reference: QRegularExpression alone on the same %d pattern checks per listing\n",
              kItems ? matched / kItems : 0);
  std::printf("                                     %8.2f us per listing\n", regexNs / 1e3 / kItems);
  return 0;
}
