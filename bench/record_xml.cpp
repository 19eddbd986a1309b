// Writes and reads a record list of 5,000 records with 45 fields each and prints
// the times beside two references: pugixml parsing the same text alone, and the
// raw-store floor (the same records made and given the parsed values without any
// lookup, check or event, the least any reader on these field objects can cost).
// Their sum is the least a read of the text can take.
// Every figure is the best of three rounds in processor time of the thread;
// `record_xml <folder> <count>` runs another number of records (for profiling).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pugixml.hpp>

#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDate.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/CDatItem.h"
#include "foundation/records/CDatItemList.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatItemForwarder.h"
#include "foundation/records/DatText.h"

using namespace ky;

namespace {

int kRecords = 5000;  // a second argument sets another count (for profiling)

// A typed record of 45 fields: 24 texts, 8 numbers, 4 dates, 4 flags, 4 amounts and a dictionary.
class Item : public DatItemForwarder<CDatItem> {
 public:
  Item() : DatItemForwarder(CDatItem::create()) {}
  static std::shared_ptr<Item> create(IDatItem* parent, const QString& key) {
    // Typed classes name their fields with constant texts; so does this one.
    static const std::vector<QString> keys = [] {
      std::vector<QString> k;
      for (int i = 0; i < 24; ++i) k.push_back(QStringLiteral("Text%1").arg(i));
      for (int i = 0; i < 8; ++i) k.push_back(QStringLiteral("Number%1").arg(i));
      for (int i = 0; i < 4; ++i) k.push_back(QStringLiteral("Date%1").arg(i));
      for (int i = 0; i < 4; ++i) k.push_back(QStringLiteral("Flag%1").arg(i));
      for (int i = 0; i < 4; ++i) k.push_back(QStringLiteral("Amount%1").arg(i));
      return k;
    }();
    static const QString text = QStringLiteral("Text"), number = QStringLiteral("Number"), date = QStringLiteral("Date"),
                         flag = QStringLiteral("Flag"), amount = QStringLiteral("Amount"), empty;
    auto r = std::make_shared<Item>();
    r->Fields().reserve(45);
    size_t k = 0;
    for (int i = 0; i < 24; ++i) CDatFieldString::create()->init(r.get(), keys[k++], text, empty, 200);
    for (int i = 0; i < 8; ++i) CDatFieldLong::create()->init(r.get(), keys[k++], number);
    for (int i = 0; i < 4; ++i) CDatFieldDate::create()->init(r.get(), keys[k++], date);
    for (int i = 0; i < 4; ++i) CDatFieldBoolean::create()->init(r.get(), keys[k++], flag);
    for (int i = 0; i < 4; ++i) CDatFieldCurrency::create()->init(r.get(), keys[k++], amount, Money{}, 0, empty, true);
    CDatFieldDict::create()->init(r.get(), QStringLiteral("Options"), QStringLiteral("Options"));
    r->m_data->init(r.get(), parent, "Item", key, "Item");
    return r;
  }
  ~Item() override { m_data->ObjectCleanup(); }
  QString typeName() const override { return QStringLiteral("BenchItem"); }
  bool CommitModify() override { return true; }
  bool CommitDelete() override { return true; }
  bool CommitAdd() override { return true; }
};

class List : public DatItemForwarder<CDatItemList> {
 public:
  List() : DatItemForwarder(CDatItemList::create()) {}
  static std::shared_ptr<List> create() {
    auto l = std::make_shared<List>();
    l->m_data->init(l.get(), nullptr, "List", "list", "List");
    return l;
  }
  ~List() override { m_data->ObjectCleanup(); }
  QString typeName() const override { return QStringLiteral("BenchList"); }
  IDatItem* Parent() const override { return nullptr; }
  void setParent(IDatItem*) override {}
  bool CommitModify() override { return true; }
  bool CommitDelete() override { return true; }
  bool CommitAdd() override { return true; }
  DatItemRef CreateChild(const pugi::xml_node&) override { return Item::create(this, QString()); }
};

void fill(Item& r, int n) {
  DatFields& f = r.Fields();
  int i = 0;
  for (; i < 24; ++i) f[i]->ValidateAndSet(QStringLiteral("Text %1 of record %2 & more").arg(i).arg(n));
  for (; i < 32; ++i) f[i]->ValidateAndSet(n * 7 + i);
  for (; i < 36; ++i) f[i]->ValidateAndSet(DateValue{39000.25 + n % 500 + i});
  for (; i < 40; ++i) f[i]->ValidateAndSet((n + i) % 2 == 0);
  for (; i < 44; ++i) f[i]->ValidateAndSet(Money{n * 1234 + i});
  auto& opts = dynamic_cast<CDatFieldDict&>(*f[44]).Dict();
  opts.Add("duration", "7");
  opts.Add("category", QString::number(n));
}

// Times are the thread's processor time, so that other work on a shared machine
// does not count.
class CpuTimer {
 public:
  void start() { m_start = now(); }
  void restart() { m_start = now(); }
  double elapsedMs() const { return (now() - m_start) / 1e6; }

 private:
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
  }
  double m_start = now();
};

double ms(const CpuTimer& t) { return t.elapsedMs(); }

// The phases below are functions of their own so that a profiler can count each
// alone (callgrind --toggle-collect='*readRecords*', '*rawStore*', ...).

bool parse(pugi::xml_document& doc, const QByteArray& utf8) {
  return bool(doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), dattext::kRecordParseOptions));
}

// pugixml alone: the outside reference.
[[gnu::noinline]] bool bareParse(const QByteArray& utf8) {
  pugi::xml_document doc;
  return parse(doc, utf8);
}

// What a reader does: parse, then the list reads its records.
[[gnu::noinline]] std::shared_ptr<List> readRecords(const QByteArray& utf8) {
  pugi::xml_document doc;
  if (!parse(doc, utf8)) return nullptr;
  auto back = List::create();
  bool valid = true;
  back->ReadXML(doc.document_element(), valid, nullptr);
  return back;
}

// Making the records alone.
[[gnu::noinline]] void makeEmpty(std::vector<DatItemRef>& made, IDatItem* shell) {
  for (int n = 0; n < kRecords; ++n) made.push_back(Item::create(shell, QString::number(n)));
}

// The least that records of separate field objects can cost: the same records
// made and given the parsed values raw (texts and whole numbers, no lookup by
// name, no check, no event).
[[gnu::noinline]] void rawStore(const pugi::xml_document& doc, std::vector<DatItemRef>& made, IDatItem* shell) {
  for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
    auto item = Item::create(shell, QString());
    DatFields& fields = item->Fields();
    size_t i = 0;
    for (pugi::xml_node f = r.first_child(); f && i < 44; f = f.next_sibling(), ++i) {
      const char* value = f.text().get();
      if (i < 24) fields[i]->SetRawValue(Variant(QString::fromLatin1(value)));
      else fields[i]->SetRawValue(Variant(std::atoi(value)));
    }
    made.push_back(std::move(item));
  }
}

// Best of three of a phase that runs on the parsed document (the parse is not timed).
template <class Phase>
double afterParse(const QByteArray& utf8, Phase phase) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    pugi::xml_document doc;
    if (!parse(doc, utf8)) return -1;
    CpuTimer t;
    auto shell = List::create();
    std::vector<DatItemRef> made;
    made.reserve(static_cast<size_t>(kRecords));
    phase(doc, made, shell.get());
    best = std::min(best, ms(t));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) kRecords = std::max(1, std::atoi(argv[2]));
  auto list = List::create();
  for (int n = 0; n < kRecords; ++n) {
    auto item = Item::create(list.get(), QString::number(n));
    fill(*item, n);
    list->data().Children()->Add(item->key(), Variant(item));
  }

  CpuTimer t;
  // The first write with a new writer, then the best of three with one writer,
  // as savers write one document after another (the writer keeps its memory).
  t.start();
  QString text;
  {
    CUtlXMLWriter w;
    w.init(0);
    w.setPretty(true);
    list->WriteXML(w, nullptr);
    text = w.contents();
  }
  const double firstWriteMs = ms(t);
  double writeMs = 1e9;
  {
    CUtlXMLWriter w;
    for (int round = 0; round < 3; ++round) {
      text = QString();  // the writer's text must not be shared while it writes again
      t.restart();
      w.init(0);
      w.setPretty(true);
      list->WriteXML(w, nullptr);
      text = w.contents();
      writeMs = std::min(writeMs, ms(t));
    }
  }
  const QByteArray utf8 = text.toUtf8();

  double bareMs = 1e9, readMs = 1e9, releaseMs = 1e9;
  int children = 0;
  for (int round = 0; round < 3; ++round) {
    t.restart();
    if (!bareParse(utf8)) return 2;
    bareMs = std::min(bareMs, ms(t));
    t.restart();
    auto back = readRecords(utf8);
    if (!back) return 2;
    readMs = std::min(readMs, ms(t));
    children = back->data().childCount();
    t.restart();
    back.reset();
    releaseMs = std::min(releaseMs, ms(t));
  }
  // How much of the read is making the records and their fields.
  double createMs = 0;
  t.restart();
  {
    auto shell = List::create();
    std::vector<DatItemRef> made;
    made.reserve(static_cast<size_t>(kRecords));
    makeEmpty(made, shell.get());
    createMs = ms(t);
  }
  const double rawMs = afterParse(utf8, rawStore);
  if (rawMs < 0) return 2;
  std::printf("record_xml: %d records x 45 fields, %.1f MB of XML\n", kRecords, utf8.size() / 1048576.0);
  std::printf("  write                              %8.1f ms (a new writer: %.1f ms)\n", writeMs, firstWriteMs);
  std::printf("  reference: pugixml parse alone     %8.1f ms\n", bareMs);
  std::printf("  reference: raw-store floor         %8.1f ms (the records made and given the parsed values raw, "
              "after the parse)\n",
              rawMs);
  std::printf("  read (parse + records)             %8.1f ms = %.2f x the raw-store floor (goal 1.5 x), %.2f x the "
              "bare parse (%d records read)\n",
              readMs, readMs / rawMs, readMs / bareMs, children);
  std::printf("  of which the records               %8.1f ms = %.2f x the raw-store floor (the read less the bare "
              "parse)\n",
              readMs - bareMs, (readMs - bareMs) / rawMs);
  // No reader of the text can take less than parsing it and then storing raw: the
  // bound beside which the read's own work (finding, converting, checking) shows.
  std::printf("  least a read can take              %8.1f ms = %.2f x the raw-store floor (the bare parse plus the "
              "floor)\n",
              bareMs + rawMs, (bareMs + rawMs) / rawMs);
  std::printf("  making %d empty records          %8.1f ms\n", kRecords, createMs);
  std::printf("  release of the list read           %8.1f ms (not part of the read)\n", releaseMs);
  return children == kRecords ? 0 : 1;
}
