/*
 * Exercises records and lists of records: reading and writing XML, validation, pasting, modified
 * counts, the editor, and the release of fields and links. The layout functions bind fields to a
 * record while it is created; tests then reach a field by its key through fieldOf and compare its
 * value, or look at what the test record has collected in lists such as modified, invalid and
 * added. Those lists grow over a whole test, so a later expectation includes the entries of
 * earlier steps. The fixture's TestRoot supplies the version that a top record writes and the log
 * that some tests read.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <thread>
#include <vector>

#include "DatTestRecords.h"
#include "TestRoot.h"
#include "foundation/records/CDatEditor.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/CDumbDatItem.h"
#include "foundation/base/CUtlXMLWriter.h"

using namespace ky;
using ky::test::fieldOf;
using ky::test::TestList;
using ky::test::TestRecord;

namespace {

// Title (at most 10 characters), Qty, Price, Opts.
void layout(IDatItem& r) {
  // init binds the field to the record, which keeps it after this local pointer is gone. The order
  // of the init calls is also the order of the fields in the XML, in the clip text and in the
  // messages of Validate, so moving a block changes expected texts below.
  auto title = CDatFieldString::create();
  title->init(&r, "Title", "Title", "", 10);
  auto qty = CDatFieldLong::create();
  qty->init(&r, "Qty", "Quantity", 1);
  auto price = CDatFieldCurrency::create();
  // Money counts in ten-thousandths: 10000 comes out as 1.00 in the XML and the clip text.
  price->init(&r, "Price", "Price", Money{10000});
  auto opts = CDatFieldDict::create();
  opts->init(&r, "Opts", "Options");
}

// Gives a list a field of its own beside its child records. The reading tests use it to tell an
// element that belongs to the list from one that is a child, and from the Name of a nested list.
void listLayout(IDatItem& r) {
  auto name = CDatFieldString::create();
  name->init(&r, "Name", "Name", "list");
}

// Returns the complete XML, line ends included, so that a test can compare it as one text.
QString written(IDatItem& r) {
  CUtlXMLWriter w;
  w.init(0);
  r.WriteXML(w);
  return w.contents();
}

}  // namespace

// GoogleTest makes a new fixture object for each test, so a test that counts log lines starts with
// a TestRoot of its own.
class DatRecords : public ::testing::Test {
 protected:
  ky::test::TestRoot root;  // version 1.0.100 and a log
};

// A record without a parent writes appVersion beside its key, while a record held by a list writes
// the key alone.
TEST_F(DatRecords, XmlAttributesDependOnTheParent) {
  auto top = TestRecord::create(layout, nullptr, "7");
  // The field holds the plain ampersand; it is escaped only when the XML is written.
  fieldOf<CDatFieldString>(*top, "Title").ValidateAndSet("A&B");
  EXPECT_EQ(written(*top),
            QStringLiteral("<Rec key=\"7\" appVersion=\"1.0.100\"><Title>A&amp;B</Title>\r\n<Qty>1</Qty>\r\n"
                           "<Price>1.00</Price>\r\n<Opts></Opts>\r\n</Rec>\r\n"));
  auto list = TestList::create(nullptr, layout);
  auto child = list->addRecord("8");
  EXPECT_TRUE(written(*child).startsWith("<Rec key=\"8\"><Title>"));
  EXPECT_EQ(list->added, QStringList{"8"});
}

TEST_F(DatRecords, ReadingChecksTheTagKeepsASetKeyAndIgnoresStrangers) {
  auto rec = TestRecord::create(layout, nullptr, "keep");
  bool valid = true;
  pugi::xml_document doc;
  // The root element is Other instead of Rec, so ReadXML refuses it and Qty keeps its default 1
  // instead of taking 5.
  ASSERT_TRUE(doc.load_string("<Other key=\"x\"><Qty>5</Qty></Other>"));
  EXPECT_FALSE(rec->ReadXML(doc.document_element(), valid));
  EXPECT_EQ(fieldOf<CDatFieldLong>(*rec, "Qty").number(), 1);

  // The record already has the key "keep", which wins over the "x" in the element. Stranger
  // matches no field and is passed over without making the read fail or the record invalid.
  ASSERT_TRUE(doc.load_string("<Rec key=\"x\"><Stranger>1</Stranger><Qty>5</Qty><Qty>6</Qty></Rec>"));
  EXPECT_TRUE(rec->ReadXML(doc.document_element(), valid));
  EXPECT_EQ(rec->key(), QStringLiteral("keep"));
  EXPECT_EQ(fieldOf<CDatFieldLong>(*rec, "Qty").number(), 5);  // the first element wins

  // The same document read into a record created without a key: now the key does come from the
  // element.
  auto fresh = TestRecord::create(layout);
  EXPECT_TRUE(fresh->ReadXML(doc.document_element(), valid));
  EXPECT_EQ(fresh->key(), QStringLiteral("x"));
}

TEST_F(DatRecords, ValidateChecksEveryField) {
  auto rec = TestRecord::create(layout, nullptr, "1");
  // SetRawValue stores without checking, which is how a 20-character title gets into a field
  // limited to 10.
  fieldOf<CDatFieldString>(*rec, "Title").SetRawValue("far too long a title");
  fieldOf<CDatFieldLong>(*rec, "Qty").SetRawValue("x");
  EXPECT_FALSE(rec->Validate());
  // Validate goes on after the first bad field, so both messages arrive, in field order. They use
  // the field's label, "Quantity", and not its key, "Qty".
  EXPECT_EQ(rec->invalid, (QStringList{"Title is too long.", "Quantity is not a valid number."}));
}

TEST_F(DatRecords, PasteCopiesChangedValuesOnly) {
  auto a = TestRecord::create(layout, nullptr, "1");
  fieldOf<CDatFieldDict>(*a, "Opts").Dict().Add("k", "v");
  // The cast reaches the test record's own lists, which the record interface returned by Copy does
  // not offer.
  auto b = std::dynamic_pointer_cast<TestRecord>(a->Copy());
  ASSERT_TRUE(b);
  EXPECT_EQ(fieldOf<CDatFieldDict>(*b, "Opts").Dict().item("k").toString(), QStringLiteral("v"));
  // A copy has the same values but starts out unmodified.
  EXPECT_FALSE(b->IsModified());

  b->Paste(*a);  // identical: nothing raised
  EXPECT_TRUE(b->modified.isEmpty());
  EXPECT_FALSE(b->IsModified());

  // Now Qty is the one field that differs, so the next Paste reports Qty alone and marks b as
  // modified.
  fieldOf<CDatFieldLong>(*a, "Qty").ValidateAndSet(3);
  b->Paste(*a);
  EXPECT_EQ(b->modified, QStringList{"Qty"});
  EXPECT_TRUE(b->IsModified());
  EXPECT_EQ(fieldOf<CDatFieldLong>(*b, "Qty").number(), 3);

  // The copy is independent.
  fieldOf<CDatFieldDict>(*b, "Opts").Dict().setItem("k", "changed");
  // Had Copy shared the dictionary between the two records, a would read "changed" here.
  EXPECT_EQ(fieldOf<CDatFieldDict>(*a, "Opts").Dict().item("k").toString(), QStringLiteral("v"));
  // Qty is 3 in both records by now, so this Paste finds only Opts different. The list still holds
  // the Qty of the earlier Paste, which gives Qty, Opts.
  b->Paste(*a);
  EXPECT_EQ(b->modified, (QStringList{"Qty", "Opts"}));
  // Tabs separate the fields: the empty Title gives nothing before the first tab, and the
  // dictionary gives nothing after the last one.
  EXPECT_EQ(b->GetExtClipText(), QStringLiteral("\t3\t1.00\t"));
}

// A list counts its direct children that are modified, and a list with a count above zero is
// itself modified in the eyes of its parent.
TEST_F(DatRecords, ModifiedCountClimbsThroughNestedLists) {
  auto top = TestList::create(listLayout, layout);
  auto inner = top->addList("L1");
  auto a = inner->addRecord("a");
  auto b = inner->addRecord("b");
  auto c = top->addRecord("c");
  EXPECT_FALSE(top->IsModified());

  // One change at the bottom travels up two levels: a makes inner count 1, and inner, now
  // modified, makes top count 1.
  fieldOf<CDatFieldLong>(*a, "Qty").ValidateAndSet(4);
  EXPECT_TRUE(a->IsModified());
  EXPECT_TRUE(inner->IsModified());
  EXPECT_TRUE(top->IsModified());
  EXPECT_EQ(inner->data().NumChildrenModified(), 1);
  EXPECT_EQ(top->data().NumChildrenModified(), 1);
  // The top list names its direct child L1 as the modified one, not the record a further down.
  EXPECT_EQ(top->modified, QStringList{"L1"});

  // b raises inner from 1 to 2, but inner was already counted in top, so top gets only c on top of
  // it: 1 + 1 = 2.
  b->setIsModified(true);
  c->setIsModified(true);
  EXPECT_EQ(inner->data().NumChildrenModified(), 2);
  EXPECT_EQ(top->data().NumChildrenModified(), 2);
  // Clearing a alone would leave inner at 1. Only when b is cleared too does inner become
  // unmodified, and then top falls from 2 to 1, which is c.
  a->setIsModified(false);
  b->setIsModified(false);
  EXPECT_FALSE(inner->IsModified());
  EXPECT_EQ(top->data().NumChildrenModified(), 1);
  c->setIsModified(false);
  EXPECT_FALSE(top->IsModified());

  // From above, the flag goes down to the children and their children, and the counts must come
  // out as if each had been set singly: two in top, two in inner.
  top->setIsModified(true);
  EXPECT_TRUE(c->IsModified());
  EXPECT_TRUE(inner->IsModified());
  EXPECT_EQ(top->data().NumChildrenModified(), 2);
  EXPECT_EQ(inner->data().NumChildrenModified(), 2);
  EXPECT_TRUE(a->IsModified() && b->IsModified());
  top->setIsModified(false);
  EXPECT_FALSE(a->IsModified() || b->IsModified() || c->IsModified() || inner->IsModified());
}

TEST_F(DatRecords, ListReadingSkipsOwnFieldsAndLogsRepeatedKeys) {
  auto list = TestList::create(listLayout, layout);
  pugi::xml_document doc;
  // Name is a field of the list, so neither Name element becomes a child, and the second one is
  // ignored. The third Rec repeats key 1 and is dropped with a log line, so Qty stays 2 and does
  // not become 9.
  ASSERT_TRUE(doc.load_string("<Top key=\"t\"><Name>mine</Name><Rec key=\"1\"><Qty>2</Qty></Rec>"
                              "<Rec key=\"2\"/><Rec key=\"1\"><Qty>9</Qty></Rec><Name>again</Name></Top>"));
  bool valid = true;
  EXPECT_TRUE(list->ReadXML(doc.document_element(), valid));
  EXPECT_EQ(list->data().childCount(), 2);
  EXPECT_EQ(list->added, (QStringList{"1", "2"}));
  EXPECT_EQ(fieldOf<CDatFieldString>(*list, "Name").text(), QStringLiteral("mine"));
  EXPECT_EQ(fieldOf<CDatFieldLong>(*list->data().child("1"), "Qty").number(), 2);
  EXPECT_EQ(root.logLines().filter("a second child record with key '1'").size(), 1);
  // The list's own field comes first, then each child on its own line. Record 2 had no Qty element
  // and shows the default 1.
  EXPECT_EQ(list->GetExtClipText(), QStringLiteral("mine\r\n\t2\t1.00\t\r\n\t1\t1.00\t"));
}

// Dictionaries of one record type read one after another, with entries that repeat
// the previous record's at the same place, that differ, that move, are empty, hold a
// line end or repeat a key: each reads exactly what its own element holds, and a
// change to one record's entry leaves the others' alone.
TEST_F(DatRecords, DictionariesOfSuccessiveRecordsReadTheirOwnEntries) {
  auto list = TestList::create(listLayout, layout);
  pugi::xml_document doc;
  // Record 2 matches record 1 in its first entry and differs in the second; record 3 has the two
  // keys in the other order; record 4 repeats a key and holds UTF-8 text outside ASCII.
  ASSERT_TRUE(doc.load_string(
      "<Top key=\"t\">"
      "<Rec key=\"1\"><Opts><value key=\"a\">7</value><value key=\"b\">x</value></Opts></Rec>"
      "<Rec key=\"2\"><Opts><value key=\"a\">7</value><value key=\"b\">y</value></Opts></Rec>"
      "<Rec key=\"3\"><Opts><value key=\"b\">7</value><value key=\"a\"></value>"
      "<value key=\"c\">two\nlines</value></Opts></Rec>"
      "<Rec key=\"4\"><Opts><value key=\"a\">1</value><value key=\"a\">2</value>"
      "<value key=\"caf\xc3\xa9\">\xe2\x82\xac</value></Opts></Rec>"
      "</Top>"));
  bool valid = true;
  ASSERT_TRUE(list->ReadXML(doc.document_element(), valid));
  // Lists the entries as key=value in the order the dictionary holds them, so the comparisons
  // below check the order as well as the contents.
  auto entries = [&](const char* key) {
    QStringList out;
    const Dictionary& d = fieldOf<CDatFieldDict>(*list->data().child(QString::fromLatin1(key)), "Opts").Dict();
    for (const auto& [k, v] : d) out << k + QLatin1Char('=') + v.toString();
    return out;
  };
  EXPECT_EQ(entries("1"), (QStringList{"a=7", "b=x"}));
  EXPECT_EQ(entries("2"), (QStringList{"a=7", "b=y"}));
  // The single line feed in the element is read as a carriage return and line feed.
  EXPECT_EQ(entries("3"), (QStringList{"b=7", "a=", "c=two\r\nlines"}));
  EXPECT_EQ(entries("4"), (QStringList{"a=1", QString::fromUtf8("caf\xc3\xa9=\xe2\x82\xac")}));
  // Records 1 and 2 both read a=7; a store shared between them would show up as a=8 in record 1.
  fieldOf<CDatFieldDict>(*list->data().child("2"), "Opts").Dict().setItem("a", "8");
  EXPECT_EQ(entries("1"), (QStringList{"a=7", "b=x"}));
  EXPECT_EQ(entries("2"), (QStringList{"a=8", "b=y"}));
  // Each child read is the one its ChildAdded names.
  EXPECT_EQ(list->added, (QStringList{"1", "2", "3", "4"}));
}

// Fields are looked for where the field order puts them first; a document in
// another order, with strangers between, a nested record whose fields share
// names with the list's, or a field missing, must read exactly the same values.
TEST_F(DatRecords, ReadingFindsFieldsInAnyOrder) {
  struct Case {
    const char* name;
    const char* xml;
  };
  // However they are arranged, all the documents hold the same values: T1, 3 and 2.5 for record a,
  // T2, 4 and 1.25 for record b. Tabs around a value are not part of it, and where Qty appears
  // twice the first one, 3, counts.
  const Case cases[] = {
      {"field order", "<Top key=\"t\"><Name>N</Name><Rec key=\"a\"><Title>T1</Title><Qty>3</Qty><Price>2.5</Price>"
                      "<Opts></Opts></Rec><Rec key=\"b\"><Title>T2</Title><Qty>4</Qty><Price>1.25</Price></Rec></Top>"},
      {"reversed, strangers between",
       "<Top key=\"t\"><Rec key=\"a\"><Opts></Opts><Price>2.5</Price><X>9</X><Qty>3</Qty><Title>T1</Title></Rec>"
       "<Name>N</Name><Rec key=\"b\"><Qty>4</Qty><Y/><Title>T2</Title><Price>1.25</Price></Rec></Top>"},
      {"text between fields",
       "<Top key=\"t\">lead<Name>N</Name><Rec key=\"a\"><Title>T1</Title>loose<Qty>3</Qty><Price>2.5</Price>tail</Rec>"
       "<Rec key=\"b\">x<Title>T2</Title><![CDATA[y]]><Qty>4</Qty><Price>1.25</Price></Rec></Top>"},
      {"indented, one field twice",
       "<Top key=\"t\"><Name>\t\tN\t</Name><Rec key=\"a\"><Title>\t\t\tT1\t\t</Title><Qty>3</Qty><Qty>8</Qty>"
       "<Price>2.5</Price></Rec><Rec key=\"b\"><Title>T2</Title><Qty>4</Qty><Price>\t\t\t1.25\t\t</Price></Rec></Top>"},
      {"nested list first",
       "<Top key=\"t\"><List key=\"in\"><Name>inner</Name><Rec key=\"c\"><Title>T3</Title></Rec></List>"
       "<Rec key=\"a\"><Qty>3</Qty><Title>T1</Title><Price>2.5</Price></Rec><Name>N</Name>"
       "<Rec key=\"b\"><Title>T2</Title><Price>1.25</Price><Qty>4</Qty></Rec></Top>"},
  };
  for (const Case& c : cases) {
    // Adds the name of the document to the message of a failure inside this round of the loop.
    SCOPED_TRACE(c.name);
    auto list = TestList::create(listLayout, layout);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.xml));
    bool valid = true;
    EXPECT_TRUE(list->ReadXML(doc.document_element(), valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(fieldOf<CDatFieldString>(*list, "Name").text(), QStringLiteral("N"));
    auto a = list->data().child("a");
    auto b = list->data().child("b");
    // Both children are dereferenced below, so the test has to stop here if one is null.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(fieldOf<CDatFieldString>(*a, "Title").text(), QStringLiteral("T1"));
    EXPECT_EQ(fieldOf<CDatFieldLong>(*a, "Qty").number(), 3);
    EXPECT_EQ(fieldOf<CDatFieldCurrency>(*a, "Price").ValueText(), QStringLiteral("2.50"));
    EXPECT_EQ(fieldOf<CDatFieldString>(*b, "Title").text(), QStringLiteral("T2"));
    EXPECT_EQ(fieldOf<CDatFieldLong>(*b, "Qty").number(), 4);
    EXPECT_EQ(fieldOf<CDatFieldCurrency>(*b, "Price").ValueText(), QStringLiteral("1.25"));
    // Only the "nested list first" document has this child; for the others the cast gives null and
    // the block is skipped.
    if (auto inner = std::dynamic_pointer_cast<TestList>(list->data().child("in"))) {
      // Both lists have a Name field, and the inner one comes first in the document. Each must
      // take the element directly below its own.
      EXPECT_EQ(fieldOf<CDatFieldString>(*inner, "Name").text(), QStringLiteral("inner"));
      auto c3 = inner->data().child("c");
      ASSERT_TRUE(c3);
      EXPECT_EQ(fieldOf<CDatFieldString>(*c3, "Title").text(), QStringLiteral("T3"));
      EXPECT_EQ(fieldOf<CDatFieldLong>(*c3, "Qty").number(), 1);  // missing: keeps its default
    }
  }
}

// Records made on one thread may be released on another, after the thread that
// made them has ended; every object and block must go back (LeakSanitizer and
// AddressSanitizer check the memory).
TEST_F(DatRecords, RecordsOutliveTheThreadThatMadeThem) {
  // Counts are compared with this starting value, since fields made elsewhere could still be
  // alive.
  const qint64 alive = getNoOfAliveInstances("CDatFieldString");
  std::vector<std::shared_ptr<TestRecord>> made;
  // Only the maker thread touches the vector until join, and only this thread afterwards, so it
  // needs no lock.
  std::thread maker([&] {
    for (int i = 0; i < 600; ++i) {  // several blocks' worth of fields
      auto r = TestRecord::create(layout, nullptr, QString::number(i));
      fieldOf<CDatFieldString>(*r, "Title").ValidateAndSet(QStringLiteral("t%1").arg(i));
      made.push_back(r);
    }
  });
  maker.join();
  // Each record has one string field, its Title, so 600 records add 600.
  EXPECT_EQ(getNoOfAliveInstances("CDatFieldString"), alive + 600);
  // Release every other record first, then the rest, newest first.
  for (size_t i = 0; i < made.size(); i += 2) made[i].reset();
  // The records at even places are gone now; those between them must still read their own text,
  // such as t1 for made[1].
  for (size_t i = 1; i < made.size(); i += 2)
    EXPECT_EQ(fieldOf<CDatFieldString>(*made[i], "Title").text(), QStringLiteral("t%1").arg(i));
  while (!made.empty()) made.pop_back();
  EXPECT_EQ(getNoOfAliveInstances("CDatFieldString"), alive);
}

TEST_F(DatRecords, EditorCommitsOrLeavesTheItemAlone) {
  auto item = TestRecord::create(layout, nullptr, "1");
  // This check refuses a Qty above 10, a limit that the field itself does not have.
  item->check = [](IDatField& f, Variant& v, bool& ok, QString& msg) {
    if (f.key() == QLatin1String("Qty") && v.toLong() > 10) ok = false, msg = "Quantity too high";
  };
  CDatEditor ed;
  ASSERT_TRUE(ed.StartEdit(item, false));
  // An existing item is edited through a working copy, so DataItem is another object.
  ASSERT_NE(ed.DataItem(), item);
  // The reference points into the working copy that the editor holds, so it is used only until the
  // edit ends; after that the test asks DataItem again.
  auto& work = dynamic_cast<TestRecord&>(*ed.DataItem());

  // An invalid working record: nothing reaches the item.
  fieldOf<CDatFieldLong>(work, "Qty").SetRawValue(50);
  // SetRawValue let the 50 in without asking the check. Commit validates the copy before it
  // touches the item, so Qty there stays 1.
  EXPECT_FALSE(ed.Commit(false, false));
  EXPECT_EQ(fieldOf<CDatFieldLong>(*item, "Qty").number(), 1);
  EXPECT_EQ(item->commitModifies, 0);

  // Nothing changed: no CommitModify unless forced.
  fieldOf<CDatFieldLong>(work, "Qty").SetRawValue(1);
  EXPECT_TRUE(ed.Commit(false, false));
  EXPECT_EQ(item->commitModifies, 0);
  EXPECT_TRUE(ed.Commit(true, false));
  EXPECT_EQ(item->commitModifies, 1);

  EXPECT_TRUE(fieldOf<CDatFieldLong>(work, "Qty").ValidateAndSet(7));
  // The second argument ends the edit once the commit is done, which is why DataItem is null
  // afterwards. Only Qty differed, so only Qty is reported.
  EXPECT_TRUE(ed.Commit(false, true));
  EXPECT_EQ(fieldOf<CDatFieldLong>(*item, "Qty").number(), 7);
  EXPECT_EQ(item->modified, QStringList{"Qty"});
  EXPECT_EQ(item->commitModifies, 2);
  EXPECT_EQ(ed.DataItem(), nullptr);
  EXPECT_EQ(fieldOf<CDatFieldLong>(*item, "Qty").number(), 7);  // still whole after the edit ended

  // Roll back: the copy goes, the item stays as it was.
  ASSERT_TRUE(ed.StartEdit(item, false));
  // The 2 goes into the copy alone, so dropping the copy leaves the 7 committed before.
  fieldOf<CDatFieldLong>(*ed.DataItem(), "Qty").ValidateAndSet(2);
  EXPECT_TRUE(ed.RollBack());
  EXPECT_EQ(fieldOf<CDatFieldLong>(*item, "Qty").number(), 7);

  // A new item is edited in place and added once.
  auto fresh = TestRecord::create(layout, nullptr, "2");
  ASSERT_TRUE(ed.StartEdit(fresh, true));
  EXPECT_EQ(ed.DataItem(), fresh);
  // The first commit adds the item and ends its state as new, but the edit stays open. The forced
  // commit after it therefore counts as a change, and commitAdds stays at 1.
  EXPECT_TRUE(ed.Commit(false, false));
  EXPECT_EQ(fresh->commitAdds, 1);
  EXPECT_FALSE(ed.isNewItem());
  EXPECT_TRUE(ed.Commit(true, false));
  EXPECT_EQ(fresh->commitAdds, 1);
  EXPECT_EQ(fresh->commitModifies, 1);
}

// Ending an edit hands an item that the allocator lent back to it; any other
// item stays whole with whoever holds it.
TEST_F(DatRecords, EditorHandsLentItemsBackWhenTheEditEnds) {
  QStringList handedBack;
  // Plays the part of the allocator: it notes the type name of each object handed to it, and by
  // returning true it says that it took the object.
  setItemReleaseHook([&](const ObjectRef& obj) {
    handedBack << obj->typeName();
    return true;
  });
  // The hook refers to the local list handedBack, so it has to go before that list does, even when
  // an ASSERT leaves the test early. Being declared later, this object is destroyed first.
  struct Unhook {
    ~Unhook() { setItemReleaseHook(nullptr); }
  } unhook;
  auto kept = TestRecord::create(layout, nullptr, "1");
  auto lent = TestRecord::create(layout, nullptr, "2");
  // The type name makes the difference here: kept goes through the same two endings and never
  // reaches the hook.
  lent->type = QStringLiteral("CUsrBatchItem");

  CDatEditor ed;
  ASSERT_TRUE(ed.StartEdit(kept, false));
  EXPECT_TRUE(ed.Commit(false, true));
  ASSERT_TRUE(ed.StartEdit(kept, false));
  EXPECT_TRUE(ed.RollBack());
  EXPECT_TRUE(handedBack.isEmpty());
  EXPECT_EQ(kept->Fields().size(), 4u);

  ASSERT_TRUE(ed.StartEdit(lent, false));
  EXPECT_TRUE(ed.Commit(false, true));
  EXPECT_EQ(handedBack, QStringList{"CUsrBatchItem"});  // the working copy is cleaned up, not handed back
  ASSERT_TRUE(ed.StartEdit(lent, false));
  EXPECT_TRUE(ed.RollBack());
  EXPECT_EQ(handedBack, (QStringList{"CUsrBatchItem", "CUsrBatchItem"}));
  EXPECT_EQ(lent->Fields().size(), 4u);  // the allocator took it: not cleaned up
}

TEST_F(DatRecords, DumbItemOnlyHoldsFields) {
  auto dumb = CDumbDatItem::create();
  auto title = CDatFieldString::create();
  // With a limit of 3, "abc" just fits and "abcd" is one too long: the field checks its value even
  // though the item has no rules of its own.
  title->init(dumb.get(), "Sample", "Sample title", "x", 3);
  ASSERT_EQ(dumb->Fields().size(), 1u);
  EXPECT_TRUE(title->ValidateAndSet("abc"));
  EXPECT_FALSE(title->ValidateAndSet("abcd"));
  // The accepted value did not mark the item as modified; it also has no key and cannot be copied.
  EXPECT_FALSE(dumb->IsModified());
  EXPECT_EQ(dumb->key(), QString());
  EXPECT_EQ(dumb->Copy(), nullptr);
}

TEST_F(DatRecords, CleanupReleasesFieldsAndLinks) {
  const qint64 links = getNoOfLinks("CDatFieldLong", "TestRecord");
  {
    auto rec = TestRecord::create(layout, nullptr, "1");
    EXPECT_EQ(getNoOfLinks("CDatFieldLong", "TestRecord"), links + 1);
    // rec still holds the object after this call, so the fields and the link count go through the
    // clean-up itself, not through the destructor.
    ObjectDelete(rec);
    EXPECT_TRUE(rec->Fields().empty());
    EXPECT_EQ(getNoOfLinks("CDatFieldLong", "TestRecord"), links);
  }
  const qint64 alive = getNoOfAliveInstances("CDatFieldString");
  {
    auto list = TestList::create(listLayout, layout);
    list->addRecord("a");
    // One string field is the Name of the list, the other the Title of its child.
    EXPECT_EQ(getNoOfAliveInstances("CDatFieldString"), alive + 2);
  }
  // Nobody called ObjectDelete here: dropping the last pointer to the list releases its fields and
  // those of its child.
  EXPECT_EQ(getNoOfAliveInstances("CDatFieldString"), alive);
}

// Fields count their link under the type name their record has when they are
// bound, also when records give type names of their own making (not one constant
// text) that change between records.
TEST_F(DatRecords, LinksCountUnderEachRecordsTypeName) {
  // The pointer to the new field is a temporary, so from here on the record is what keeps it
  // alive.
  auto bind = [](IDatItem& r) { CDatFieldLong::create()->init(&r, "Qty", "Quantity", 1); };
  auto alpha = ky::test::emptyRecord();
  auto beta = ky::test::emptyRecord();
  alpha->type = QStringLiteral("Alpha") + QString::number(1);
  beta->type = QStringLiteral("Beta") + QString::number(1);
  bind(*alpha);
  bind(*beta);
  // Coming back to alpha after beta must count under Alpha1 again, giving 2 and 1, and not under
  // the name used last.
  bind(*alpha);
  EXPECT_EQ(getNoOfLinks("CDatFieldLong", "Alpha1"), 2);
  EXPECT_EQ(getNoOfLinks("CDatFieldLong", "Beta1"), 1);
  // Another text of the same length in place of the first.
  alpha->type = QStringLiteral("Gamma") + QString::number(1);
  bind(*alpha);
  EXPECT_EQ(getNoOfLinks("CDatFieldLong", "Gamma1"), 1);
  // The two links made before the rename stay where they were counted.
  EXPECT_EQ(getNoOfLinks("CDatFieldLong", "Alpha1"), 2);
  // alpha is called Gamma1 by now, yet two of its three links were counted under Alpha1. Each has
  // to be taken off the name it was counted under, or Alpha1 would stay at 2.
  ObjectDelete(alpha);
  ObjectDelete(beta);
  EXPECT_EQ(getNoOfLinks("CDatFieldLong", "Alpha1"), 0);
  EXPECT_EQ(getNoOfLinks("CDatFieldLong", "Beta1"), 0);
  EXPECT_EQ(getNoOfLinks("CDatFieldLong", "Gamma1"), 0);
}
