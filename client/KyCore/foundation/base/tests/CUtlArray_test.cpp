/*
 * Tests an array that keeps spare slots behind its entries, covering growth, reads, events,
 * deletion, copying, release of shared objects, enumeration and instance counts. Positions below
 * count() are entries, slots from there up to upperBound() are spare storage, and item() outside
 * the entries gives an empty text rather than Null. EventLog notes what the array held when a
 * signal came, and texts() flattens the entries for comparison.
 */
#include <gtest/gtest.h>

#include <functional>

#include "foundation/base/CUtlArray.h"
#include "foundation/base/InstanceRegistry.h"

using namespace ky;

namespace {

struct Thing : KyObject {
  explicit Thing(int id) : id(id) {}
  QString typeName() const override { return QStringLiteral("ArrayTestThing"); }
  int id;
};

std::shared_ptr<Thing> thing(int id) { return std::make_shared<Thing>(id); }

// Every event the array raises, with what the array held at that moment.
struct EventLog {
  // Reading the array inside the handler is what tells the timing: an entry about to be deleted
  // must still be there, and an added one must already be counted.
  explicit EventLog(CUtlArray& a) {
    QObject::connect(&a, &CUtlArray::ItemAdded, [this, &a](int i) {
      lines << QStringLiteral("added %1 count %2 value %3").arg(i).arg(a.count()).arg(a.item(i).toString());
    });
    QObject::connect(&a, &CUtlArray::ItemToBeDeleted, [this, &a](int i) {
      lines << QStringLiteral("deleting %1 count %2 value %3").arg(i).arg(a.count()).arg(a.item(i).toString());
    });
  }
  QStringList lines;
};

QStringList texts(const CUtlArray& a) {
  QStringList out;
  // Null converts to an empty text, so it gets a mark of its own to stay apart from an empty
  // String.
  for (const Variant& v : a) out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
  return out;
}

}  // namespace

// The upper bound starts at 10 and must stay above the last entry. When an index reaches it, it
// rises by 20, or to index + 1 if that is more: index 10 gives 30, index 100 gives 101. Setting a
// count follows the same rule for its last entry, so 40 gives 40.
TEST(CUtlArray, GrowsTwentySlotsPastTheUpperBound) {
  struct Case {
    const char* what;
    std::function<void(CUtlArray&)> op;
    int count;
    int upperBound;
  } cases[] = {
      {"new", [](CUtlArray&) {}, 0, 10},
      {"set 9", [](CUtlArray& a) { a.setItem(9, 1); }, 10, 10},
      {"set 10 (the upper bound itself)", [](CUtlArray& a) { a.setItem(10, 1); }, 11, 30},
      {"set 25", [](CUtlArray& a) { a.setItem(25, 1); }, 26, 30},
      {"set 100", [](CUtlArray& a) { a.setItem(100, 1); }, 101, 101},
      {"set 25 then 3", [](CUtlArray& a) { a.setItem(25, 1), a.setItem(3, 1); }, 26, 30},
      {"add 10",
       [](CUtlArray& a) {
         for (int i = 0; i < 10; ++i) a.Add(i);
       },
       10, 10},
      {"add 11",
       [](CUtlArray& a) {
         for (int i = 0; i < 11; ++i) a.Add(i);
       },
       11, 30},
      {"add 31",
       [](CUtlArray& a) {
         for (int i = 0; i < 31; ++i) a.Add(i);
       },
       31, 50},
      {"add 51",
       [](CUtlArray& a) {
         // Single adds take the bound through 10, 30, 50 and 70, with growth at indexes 10, 30 and
         // 50.
         for (int i = 0; i < 51; ++i) a.Add(i);
       },
       51, 70},
      {"count 10", [](CUtlArray& a) { a.setCount(10); }, 10, 10},
      {"count 11", [](CUtlArray& a) { a.setCount(11); }, 11, 30},
      {"count 40 then 2", [](CUtlArray& a) { a.setCount(40), a.setCount(2); }, 2, 40},
      {"negative index refused", [](CUtlArray& a) { EXPECT_FALSE(a.setItem(-1, 1)); }, 0, 10},
      {"negative count refused", [](CUtlArray& a) { a.Add(1), a.setCount(-3); }, 1, 10},
      {"add 40 then removeAll",
       [](CUtlArray& a) {
         for (int i = 0; i < 40; ++i) a.Add(i);
         // removeAll() goes back to the starting storage, unlike a lowered count or Delete(),
         // which keep theirs.
         a.removeAll();
       },
       0, 10},
      {"delete keeps the storage",
       [](CUtlArray& a) {
         for (int i = 0; i < 11; ++i) a.Add(i);
         a.Delete(0);
       },
       10, 30},
  };
  for (const auto& c : cases) {
    CUtlArray a;
    c.op(a);
    EXPECT_EQ(a.count(), c.count) << c.what;
    EXPECT_EQ(a.upperBound(), c.upperBound) << c.what;
    // Slots run from 0 to the upper bound inclusive, hence the + 1.
    EXPECT_EQ(a.ItemsRaw().size(), static_cast<size_t>(c.upperBound + 1)) << c.what;
    EXPECT_GT(a.upperBound(), a.count() - 1) << c.what << ": no free slot after the last entry";
  }
}

TEST(CUtlArray, ReadsOutsideTheEntriesGiveEmptyTextAndUnwrittenSlotsNull) {
  CUtlArray a;
  EXPECT_EQ(a.item(0).type(), Variant::Type::String);
  EXPECT_EQ(a.item(0).toString(), QString());
  a.setItem(25, QStringLiteral("last"));
  EXPECT_TRUE(a.item(3).isNull());
  EXPECT_EQ(a.item(25).toString(), QStringLiteral("last"));
  EXPECT_EQ(a.item(26).type(), Variant::Type::String);
  EXPECT_EQ(a.item(-1).type(), Variant::Type::String);
  a.setItem(4, Variant());  // storing nothing reads back as Null
  EXPECT_TRUE(a.item(4).isNull());

  // items() holds the 26 entries only, not the 31 slots that the storage has by now.
  const std::vector<Variant> items = a.items();
  ASSERT_EQ(items.size(), 26u);
  EXPECT_TRUE(items[0].isNull());
  EXPECT_EQ(items[25].toString(), QStringLiteral("last"));
  EXPECT_TRUE(CUtlArray().items().empty());
}

TEST(CUtlArray, EventsComeBeforeDeleteAndAfterAdd) {
  CUtlArray a;
  EventLog log(a);
  EXPECT_EQ(a.Add(QStringLiteral("a")), 0);
  EXPECT_EQ(a.Add(QStringLiteral("b")), 1);
  EXPECT_EQ(a.Add(QStringLiteral("c")), 2);
  EXPECT_TRUE(a.Delete(0));
  a.setItem(5, QStringLiteral("x"));  // setting by position raises nothing
  // The count is 6 by now, so this drops five entries, and no delete event may appear for them.
  a.setCount(1);
  EXPECT_EQ(log.lines, (QStringList{"added 0 count 1 value a", "added 1 count 2 value b", "added 2 count 3 value c",
                                    "deleting 0 count 3 value a"}));
  EXPECT_EQ(texts(a), QStringList{"b"});

  a.setEventRaise(false);
  a.Add(QStringLiteral("quiet"));
  a.Delete(0);
  EXPECT_EQ(log.lines.size(), 4);
  EXPECT_EQ(texts(a), QStringList{"quiet"});
}

TEST(CUtlArray, DeleteMovesLaterEntriesDownAndFreesTheLastSlot) {
  struct Case {
    int index;
    bool ok;
    QStringList after;
  } cases[] = {
      {0, true, {"b", "c"}},       {1, true, {"a", "c"}},        {2, true, {"a", "b"}},
      {3, false, {"a", "b", "c"}}, {-1, false, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    CUtlArray a;
    for (const char* s : {"a", "b", "c"}) a.Add(s);
    EventLog log(a);
    EXPECT_EQ(a.Delete(c.index), c.ok) << c.index;
    EXPECT_EQ(texts(a), c.after) << c.index;
    EXPECT_EQ(log.lines.size(), c.ok ? 1 : 0) << c.index;
    // After a delete the former last slot must be cleared, or it would keep an extra reference to
    // an object that moved down. When the index is refused, this looks at the first spare slot.
    EXPECT_TRUE(a.ItemsRaw()[static_cast<size_t>(a.count())].isNull()) << c.index;
  }
}

TEST(CUtlArray, ObjectsAreSharedAndValuesCopied) {
  auto t = thing(7);
  CUtlArray a;
  a.Add(t);
  a.Add(QStringLiteral("text"));
  auto copy = a.Copy();
  ASSERT_EQ(copy->count(), 2);
  EXPECT_EQ(copy->item(0).toObject().get(), t.get());
  EXPECT_EQ(copy->upperBound(), a.upperBound());

  // Changing an entry of the copy leaves the original alone.
  copy->setItem(1, QStringLiteral("changed"));
  EXPECT_EQ(a.item(1).toString(), QStringLiteral("text"));

  CUtlArray pasted;
  pasted.Add(1);
  pasted.Add(2);
  pasted.Add(3);
  pasted.Paste(a);
  EXPECT_EQ(pasted.count(), 2);
  EXPECT_EQ(pasted.item(0).objectAs<Thing>()->id, 7);
  // Position 2 held a 3 before Paste; it must now read as outside the entries.
  EXPECT_EQ(pasted.item(2).type(), Variant::Type::String);
}

TEST(CUtlArray, LoweringTheCountReleasesObjects) {
  std::weak_ptr<Thing> first, second, third;
  CUtlArray a;
  {
    auto t1 = thing(1), t2 = thing(2), t3 = thing(3);
    first = t1, second = t2, third = t3;
    a.Add(t1), a.Add(t2), a.Add(t3);
  }
  // The local pointers are gone, so the array alone keeps the objects alive and the weak pointers
  // show at once what setCount() released.
  EXPECT_TRUE(a.setCount(1));
  EXPECT_FALSE(first.expired());
  EXPECT_TRUE(second.expired());
  EXPECT_TRUE(third.expired());
  // The entries come back as nothing when the count is raised again.
  a.setCount(3);
  EXPECT_TRUE(a.item(1).isNull());
  EXPECT_TRUE(a.item(2).isNull());

  a.ObjectCleanup();
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(a.count(), 0);
  a.Add(QStringLiteral("still usable"));
  EXPECT_EQ(a.item(0).toString(), QStringLiteral("still usable"));
}

TEST(CUtlArray, EnumeratorWalksSkipsResetsAndClones) {
  CUtlArray a;
  for (int i = 0; i < 5; ++i) a.Add(i * 10);
  a.setItem(5, Variant());

  CUtlArrayEnum e = a.NewEnum();
  Variant v;
  QList<qint64> seen;
  while (e.GetNext(&v)) seen << (v.isNull() ? -1 : v.toLong());
  EXPECT_EQ(seen, (QList<qint64>{0, 10, 20, 30, 40, -1}));
  // 99 occurs nowhere in the array, so a value written at the end of the walk would show.
  v = Variant(99);
  EXPECT_FALSE(e.GetNext(&v));
  EXPECT_EQ(v.toLong(), 99) << "the end of the walk leaves the target alone";

  // With six entries, positions 0 to 5 are valid targets. A skip that would land past position 5
  // fails and leaves the position alone: 3 + 2 works, 3 + 3 stays at 3.
  struct Case {
    int from;
    int skip;
    bool ok;
    int position;
  } cases[] = {{0, 2, true, 2}, {0, 5, true, 5}, {0, 6, false, 0}, {3, 2, true, 5}, {3, 3, false, 3}, {2, 0, true, 2}};
  for (const auto& c : cases) {
    CUtlArrayEnum s(&a, c.from);
    EXPECT_EQ(s.Skip(c.skip), c.ok) << c.from << "+" << c.skip;
    EXPECT_EQ(s.position(), c.position) << c.from << "+" << c.skip;
  }

  CUtlArrayEnum walk = a.NewEnum();
  walk.Skip(3);
  CUtlArrayEnum clone = walk.Clone();
  // The clone starts at the position of the original, 3, and advancing it must not move the
  // original.
  ASSERT_TRUE(clone.GetNext(&v));
  EXPECT_EQ(v.toLong(), 30);
  EXPECT_EQ(walk.position(), 3);
  walk.Reset();
  ASSERT_TRUE(walk.GetNext(&v));
  EXPECT_EQ(v.toLong(), 0);
}

TEST(CUtlArray, CountsItsInstances) {
  const qint64 before = getNoOfAliveInstances(QStringLiteral("CUtlArray"));
  {
    auto a = CUtlArray::create();
    auto b = a->Copy();
    // create() and Copy() each add one instance to the starting count.
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUtlArray")), before + 2);
  }
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUtlArray")), before);
}
