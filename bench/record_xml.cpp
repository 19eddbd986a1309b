// Writes and reads a record list of 5,000 records with 45 fields each and prints
// the times beside pugixml parsing the same text alone. Every figure is the best
// of three rounds in processor time of the thread; `record_xml <folder> <count>`
// runs another number of records (for profiling).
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
    {
      pugi::xml_document doc;
      if (!doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), dattext::kRecordParseOptions)) return 2;
      bareMs = std::min(bareMs, ms(t));
    }
    t.restart();
    {
      pugi::xml_document doc;
      if (!doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), dattext::kRecordParseOptions)) return 2;
      auto back = List::create();
      bool valid = true;
      back->ReadXML(doc.document_element(), valid, nullptr);
      readMs = std::min(readMs, ms(t));
      children = back->data().childCount();
      t.restart();
      back.reset();
      releaseMs = std::min(releaseMs, ms(t));
    }
  }
  // How much of the read is making the records and their fields.
  double createMs = 0;
  t.restart();
  {
    auto shell = List::create();
    std::vector<DatItemRef> made;
    made.reserve(kRecords);
    for (int n = 0; n < kRecords; ++n) made.push_back(Item::create(shell.get(), QString::number(n)));
    createMs = ms(t);
  }
  // The least that records of separate field objects can cost: the same records
  // made and given the parsed values raw (texts and whole numbers, no lookup by
  // name, no check, no event), best of three after the parse.
  double rawMs = 1e9;
  for (int round = 0; round < 3; ++round) {
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), dattext::kRecordParseOptions)) return 2;
    t.restart();
    auto shell = List::create();
    std::vector<DatItemRef> made;
    made.reserve(kRecords);
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
      auto item = Item::create(shell.get(), QString());
      DatFields& fields = item->Fields();
      size_t i = 0;
      for (pugi::xml_node f = r.first_child(); f && i < 44; f = f.next_sibling(), ++i) {
        const char* value = f.text().get();
        if (i < 24) fields[i]->SetRawValue(Variant(QString::fromLatin1(value)));
        else fields[i]->SetRawValue(Variant(std::atoi(value)));
      }
      made.push_back(std::move(item));
    }
    rawMs = std::min(rawMs, ms(t));
  }
  std::printf("record_xml: %d records x 45 fields, %.1f MB of XML\n", kRecords, utf8.size() / 1048576.0);
  std::printf("  write           %8.1f ms (a new writer: %.1f ms)\n", writeMs, firstWriteMs);
  std::printf("  pugixml parse   %8.1f ms\n", bareMs);
  std::printf("  read (parse + records) %8.1f ms  = %.2f x the bare parse (%d records read; limit 3 x)\n", readMs,
              readMs / bareMs, children);
  std::printf("  of which making %d empty records: %.1f ms\n", kRecords, createMs);
  std::printf("  making the records and storing the parsed values raw: %.1f ms (after the parse)\n", rawMs);
  std::printf("  release of the list read %8.1f ms (not part of the read)\n", releaseMs);
  return children == kRecords ? 0 : 1;
}
