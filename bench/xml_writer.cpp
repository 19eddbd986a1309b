// Writes the same document of 10,000 elements (about 1 MB of text) with
// CUtlXMLWriter and with pugixml's save of an equal tree, several times in one
// run, and prints the median time of each and their ratio.
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "foundation/base/CUtlXMLWriter.h"

namespace {

constexpr int kRecords = 2000;  // each with 4 fields: 10,000 elements under the root
constexpr int kRepetitions = 15;

struct Record {
  QString key;
  QString fields[4];
};

const QString kFieldNames[4] = {QStringLiteral("Title"), QStringLiteral("SubTitle"), QStringLiteral("Description"),
                                QStringLiteral("StartPrice")};

// The texts depend only on the index, so each run writes the same document. They contain &, <, >
// and quotes, which makes both writers do their escaping work.
std::vector<Record> makeRecords() {
  std::vector<Record> recs(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    Record& r = recs[static_cast<size_t>(i)];
    r.key = QString::number(1000 + i);
    r.fields[0] = QStringLiteral("Vintage brass lamp no. %1 with shade, fully working & tested").arg(i);
    r.fields[1] = QStringLiteral("Free shipping <within the country> for item %1 - \"as seen\"").arg(i);
    // The year runs from 1990 to 2019 and then starts again: record 31 gets 1991.
    r.fields[2] = QStringLiteral(
                      "A lovely lamp from the 1950s in very good condition; the wiring was renewed in %1. "
                      "Please ask if you have any questions before you bid. Pick-up is welcome.")
                      .arg(1990 + i % 30);
    r.fields[3] = QString::number(10 + i % 90) + QStringLiteral(".99");
  }
  return recs;
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy, so the caller's order stays. With 15 values it takes index 7, the eighth
// smallest; an even count would give the upper of the two middle values. The vector must not be
// empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  // pugixml hands its output over in pieces, so each call has to append.
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

}  // namespace

int main() {
  const std::vector<Record> recs = makeRecords();
  const QString version = QStringLiteral("1.0.100");

  // The tree is built once, ahead of the timing, so the pugixml figure covers the save alone.
  pugi::xml_document doc;
  {
    pugi::xml_node root = doc.append_child("Items");
    std::string names[4];
    for (int f = 0; f < 4; ++f) names[f] = kFieldNames[f].toStdString();
    for (const Record& r : recs) {
      pugi::xml_node item = root.append_child("Item");
      // The temporary std::string lives until the end of the statement, which is enough because
      // pugixml copies the text into the document.
      item.append_attribute("key") = r.key.toStdString().c_str();
      item.append_attribute("appVersion") = version.toStdString().c_str();
      for (int f = 0; f < 4; ++f)
        item.append_child(names[f].c_str())
            .append_child(pugi::node_pcdata)
            .set_value(r.fields[f].toStdString().c_str());
    }
  }

  std::vector<double> ours, ourUtf8, pugi;
  qsizetype ourChars = 0;
  size_t pugiBytes = 0;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    ky::CUtlXMLWriter w;
    w.init(0);
    w.setPretty(true);
    // Built in the first repetition only and then reused, so later ones do not pay for the tag
    // names.
    static const QString kItems = QStringLiteral("Items");
    static const QString kItem = QStringLiteral("Item");
    w.TagPush(kItems);
    for (const Record& r : recs) {
      // Each TagPush needs its TagPop: one per field, one per item, and the last one for the root.
      w.TagPush(kItem, {{u"key", r.key}, {u"appVersion", version}});
      for (int f = 0; f < 4; ++f) {
        w.TagPush(kFieldNames[f]);
        w.writeData(r.fields[f]);
        w.TagPop();
      }
      w.TagPop();
    }
    w.TagPop();
    const QString text = w.contents();
    auto t1 = std::chrono::steady_clock::now();
    const QByteArray utf8 = text.toUtf8();
    // Both figures count from t0, so the second is the writing and the conversion together, not
    // the conversion alone.
    auto t2 = std::chrono::steady_clock::now();
    ours.push_back(ms(t1 - t0));
    ourUtf8.push_back(ms(t2 - t0));
    // This counts UTF-16 units, while the pugixml size below is in bytes, so the two need not be
    // equal.
    ourChars = text.size();
    if (utf8.isEmpty()) return 1;

    auto p0 = std::chrono::steady_clock::now();
    // A new, empty writer in each repetition, as with w above, so both sides pay for growing their
    // output every time.
    StringWriter sw;
    doc.save(sw, "\t", pugi::format_indent | pugi::format_no_declaration);
    auto p1 = std::chrono::steady_clock::now();
    pugi.push_back(ms(p1 - p0));
    pugiBytes = sw.out.size();
  }

  const double o = median(ours), o8 = median(ourUtf8), p = median(pugi);
  // 2000 records of one Item and four fields, plus the root, make 10,001 elements.
  std::printf("xml_writer: %d elements, %d repetitions, median times\n", kRecords * 5 + 1, kRepetitions);
  std::printf("  CUtlXMLWriter          %8.3f ms  (%lld characters)\n", o, static_cast<long long>(ourChars));
  std::printf("  CUtlXMLWriter + UTF-8  %8.3f ms\n", o8);
  std::printf("  pugixml save           %8.3f ms  (%zu bytes)\n", p, pugiBytes);
  // The ratio uses the time without the UTF-8 conversion. With medians of 6 ms and 4 ms it is
  // 1.50, which still counts as within. The verdict is only printed and does not change the exit
  // code.
  std::printf("  ratio writer/pugixml   %8.2f  (%s 1.5)\n", o / p, o / p <= 1.5 ? "within" : "NOT within");
  return 0;
}
