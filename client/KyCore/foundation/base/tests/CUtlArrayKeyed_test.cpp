/*
 * Tests a list whose entries can also be reached by key, with a dictionary, mvarDict(), that maps
 * a key to its entry's position. The two must not drift apart, so tests that change the list
 * compare dump(), the entries in order, or run expectConsistent() on the dictionary. EventLog
 * records the signals as text, including the state seen inside the handler, so one list comparison
 * checks order, arguments and timing.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "foundation/base/CUtlArrayKeyed.h"
#include "foundation/base/InstanceRegistry.h"

using namespace ky;

namespace {

struct Thing : KyObject {
  QString typeName() const override { return QStringLiteral("KeyedTestThing"); }
};

// The handlers capture the log and the collection by reference and are connected without a context
// object, so the end of the log does not disconnect them: keep both in place while events can
// still be raised. Reading count() and item() inside a handler shows whether the signal comes
// before or after the change.
struct EventLog {
  explicit EventLog(CUtlArrayKeyed& c) {
    QObject::connect(&c, &CUtlArrayKeyed::ItemAdded, [this, &c](const QString& key, int i) {
      lines << QStringLiteral("added %1 %2 count %3").arg(key).arg(i).arg(c.count());
    });
    QObject::connect(&c, &CUtlArrayKeyed::ItemToBeDeleted, [this, &c](const QString& key, int i) {
      lines << QStringLiteral("deleting %1 %2 count %3 value %4")
                   .arg(key)
                   .arg(i)
                   .arg(c.count())
                   .arg(c.item(i).toString());
    });
  }
  QStringList lines;
};

// "key=value" per entry in position order; entries without a key show "-".
QStringList dump(const CUtlArrayKeyed& c) {
  QStringList out;
  for (int i = 0; i < c.count(); ++i) {
    const QString key = c.keyOf(i);
    out << (key.isEmpty() ? QStringLiteral("-") : key) + QLatin1Char('=') + c.item(i).toString();
  }
  return out;
}

// Every key's index matches its entry, and no two keys share one.
void expectConsistent(const CUtlArrayKeyed& c) {
  // Only the way from key to entry is checked; entries without a key are legal, so the dictionary
  // may hold fewer items than the collection.
  QSet<qint64> seen;
  for (const auto& [key, index] : c.mvarDict()) {
    EXPECT_GE(index.toLong(), 0) << key.toStdString();
    EXPECT_LT(index.toLong(), c.count()) << key.toStdString();
    EXPECT_FALSE(seen.contains(index.toLong())) << key.toStdString();
    seen.insert(index.toLong());
  }
}

}  // namespace

TEST(CUtlArrayKeyed, AddingAnExistingKeyChangesNothing) {
  CUtlArrayKeyed c;
  EventLog log(c);
  EXPECT_TRUE(c.Add(QStringLiteral("K1"), 1));
  EXPECT_TRUE(c.Add(QStringLiteral("K2"), 2));
  EXPECT_FALSE(c.Add(QStringLiteral("K1"), 3));
  EXPECT_EQ(c.count(), 2);
  EXPECT_EQ(c.item(QStringLiteral("K1")).toLong(), 1);
  EXPECT_EQ(log.lines, (QStringList{"added K1 0 count 1", "added K2 1 count 2"}));

  // K1 goes out with its first value, and K2 moves from position 1 to 0; a leftover of the refused
  // Add would show up here.
  EXPECT_TRUE(c.Delete(QStringLiteral("K1")));
  EXPECT_EQ(c.index(QStringLiteral("K2")), 0);
  EXPECT_EQ(c.item(QStringLiteral("K2")).toLong(), 2);
  EXPECT_EQ(log.lines.last(), QStringLiteral("deleting K1 0 count 2 value 1"));
  expectConsistent(c);
}

TEST(CUtlArrayKeyed, KeysDifferingInLetterCaseAreDifferentKeys) {
  CUtlArrayKeyed c;
  EXPECT_TRUE(c.Add(QStringLiteral("Title"), QStringLiteral("a")));
  EXPECT_TRUE(c.Add(QStringLiteral("title"), QStringLiteral("b")));
  EXPECT_FALSE(c.Exists(QStringLiteral("TITLE")));
  EXPECT_EQ(c.item(QStringLiteral("title")).toString(), QStringLiteral("b"));
  EXPECT_EQ(dump(c), (QStringList{"Title=a", "title=b"}));
}

TEST(CUtlArrayKeyed, MissingKeysLeaveTheCollectionAlone) {
  CUtlArrayKeyed c;
  c.Add(QStringLiteral("a"), QStringLiteral("first"));
  c.Add(QStringLiteral("b"), QStringLiteral("second"));
  // Connected after the two Adds, so an empty log means that the failed calls raised nothing.
  EventLog log(c);
  EXPECT_FALSE(c.Delete(QStringLiteral("zz")));
  EXPECT_FALSE(c.setItem(QStringLiteral("zz"), QStringLiteral("x")));
  EXPECT_EQ(c.index(QStringLiteral("zz")), -1);
  EXPECT_EQ(c.item(QStringLiteral("zz")).toString(), QString());
  EXPECT_EQ(dump(c), (QStringList{"a=first", "b=second"}));
  EXPECT_TRUE(log.lines.isEmpty());
}

// Removes the first, an inner and the last entry. Deleting "b" must take c from position 2 to 1
// and d from 3 to 2, and leave three keys in the dictionary.
TEST(CUtlArrayKeyed, DeleteRenumbersTheKeysAbove) {
  struct Case {
    const char* key;
    QStringList after;
  } cases[] = {
      {"a", {"b=2", "c=3", "d=4"}},
      {"b", {"a=1", "c=3", "d=4"}},
      {"d", {"a=1", "b=2", "c=3"}},
  };
  for (const auto& c : cases) {
    CUtlArrayKeyed k;
    int n = 1;
    for (const char* key : {"a", "b", "c", "d"}) k.Add(QString::fromLatin1(key), n++);
    EXPECT_TRUE(k.Delete(QString::fromLatin1(c.key))) << c.key;
    EXPECT_EQ(dump(k), c.after) << c.key;
    EXPECT_EQ(k.mvarDict().Count(), 3) << c.key;
    expectConsistent(k);
  }
}

TEST(CUtlArrayKeyed, PositionsAndKeysAddressTheSameEntries) {
  CUtlArrayKeyed c;
  c.Add(QStringLiteral("a"), 1);
  c.Add(QStringLiteral("b"), 2);
  // A whole number is a position; any other variant is taken as a key text.
  EXPECT_EQ(c.item(Variant(1)).toLong(), 2);
  EXPECT_EQ(c.item(Variant(QStringLiteral("a"))).toLong(), 1);
  EXPECT_TRUE(c.setItem(Variant(QStringLiteral("b")), 20));
  EXPECT_TRUE(c.setItem(Variant(0), 10));
  // A new position gets no key.
  EXPECT_TRUE(c.setItem(3, 40));
  // Writing position 3 with two entries present also creates position 2, which reads as Null and
  // prints as "-=".
  EXPECT_EQ(dump(c), (QStringList{"a=10", "b=20", "-=", "-=40"}));
  EXPECT_TRUE(c.item(2).isNull());
  expectConsistent(c);
}

TEST(CUtlArrayKeyed, LoweringTheCountDropsTheKeysBeyondIt) {
  CUtlArrayKeyed c;
  for (const char* key : {"a", "b", "c"}) c.Add(QString::fromLatin1(key), QString::fromLatin1(key).toUpper());
  EXPECT_TRUE(c.setCount(1));
  EXPECT_EQ(c.mvarDict().Keys(), QStringList{"a"});
  // This Add succeeds only if lowering the count has also removed the key "b"; a stale key would
  // have it refused.
  EXPECT_TRUE(c.Add(QStringLiteral("b"), QStringLiteral("again")));
  EXPECT_EQ(dump(c), (QStringList{"a=A", "b=again"}));
  c.setCount(0);
  EXPECT_EQ(c.count(), 0);
  EXPECT_TRUE(c.mvarDict().isEmpty());
}

TEST(CUtlArrayKeyed, CopyAndPasteKeepEntriesKeysAndSharedObjects) {
  auto obj = std::make_shared<Thing>();
  CUtlArrayKeyed c;
  c.Add(QStringLiteral("x"), obj);
  c.Add(QStringLiteral("y"), QStringLiteral("text"));
  c.setItem(2, QStringLiteral("no key"));

  auto copy = c.Copy();
  EXPECT_EQ(dump(*copy), dump(c));
  // An object has no text, so dump() shows only "x=" for it; sharing has to be checked by pointer.
  EXPECT_EQ(copy->item(QStringLiteral("x")).toObject().get(), obj.get());
  EXPECT_EQ(copy->mvarDict().Keys(), (QStringList{"x", "y"}));

  CUtlArrayKeyed target;
  // The target starts with more entries than the source, so that old keys or a fourth entry
  // surviving Paste would be noticed.
  for (const char* key : {"p", "q", "r", "s"}) target.Add(QString::fromLatin1(key), 0);
  EventLog log(target);
  target.Paste(c);
  EXPECT_EQ(dump(target), dump(c));
  EXPECT_FALSE(target.Exists(QStringLiteral("p")));
  EXPECT_TRUE(log.lines.isEmpty());
  expectConsistent(target);

  QStringList walked;
  for (const Variant& v : target) walked << (v.isObject() ? QStringLiteral("obj") : v.toString());
  EXPECT_EQ(walked, (QStringList{"obj", "text", "no key"}));
}

TEST(CUtlArrayKeyed, EventSwitchSilencesAddAndDelete) {
  CUtlArrayKeyed c;
  EventLog log(c);
  c.setEventRaise(false);
  c.Add(QStringLiteral("a"), 1);
  c.Delete(QStringLiteral("a"));
  EXPECT_TRUE(log.lines.isEmpty());
  c.setEventRaise(true);
  c.Add(QStringLiteral("b"), 2);
  // Count 1 here also shows that the silent Delete really removed "a".
  EXPECT_EQ(log.lines, QStringList{"added b 0 count 1"});
}

TEST(CUtlArrayKeyed, CleanupReleasesTheEntries) {
  std::weak_ptr<Thing> held;
  // Counts are compared with their starting values, so instances already alive elsewhere in the
  // test program do not matter.
  const qint64 arrays = getNoOfAliveInstances(QStringLiteral("CUtlArray"));
  const qint64 keyed = getNoOfAliveInstances(QStringLiteral("CUtlArrayKeyed"));
  {
    CUtlArrayKeyed c;
    auto obj = std::make_shared<Thing>();
    held = obj;
    c.Add(QStringLiteral("k"), obj);
    // From here the collection is the only owner, so the weak pointer expires when the entry is
    // released.
    obj.reset();
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUtlArrayKeyed")), keyed + 1);
    EXPECT_FALSE(held.expired());
    c.ObjectCleanup();
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(c.count(), 0);
    EXPECT_FALSE(c.Exists(QStringLiteral("k")));
  }
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUtlArrayKeyed")), keyed);
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUtlArray")), arrays);
}
