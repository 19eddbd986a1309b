/*
 * Checks the base value types: Dictionary with its order and key comparison, Variant and Money
 * with their conversions, the Windows-1252 code page, and the instance registry. Dictionary is
 * also run side by side with a plain list of pairs that serves as the reference. The registry's
 * counters, its release hook and its freeing flag outlive a single test, so type names counted in
 * absolute numbers must not be used elsewhere in the program, and hook and flag are put back
 * before their test ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/Variant.h"
#include "foundation/base/Win1252.h"

using namespace ky;

namespace {
// Object with a freely chosen type name that counts its cleanups in an int of the test, which
// therefore has to outlive it.
struct Probe : KyObject {
  explicit Probe(QString type, int* cleanups) : m_type(std::move(type)), m_cleanups(cleanups) {}
  QString typeName() const override { return m_type; }
  void ObjectCleanup() override { ++*m_cleanups; }
  QString m_type;
  int* m_cleanups;
};
}  // namespace

TEST(Dictionary, KeepsInsertionOrderAndComparesExactly) {
  Dictionary d;
  EXPECT_TRUE(d.Add(QStringLiteral("b"), 1));
  EXPECT_TRUE(d.Add(QStringLiteral("a"), 2));
  EXPECT_TRUE(d.Add(QStringLiteral("B"), 3));
  // A second Add of the same key is refused and leaves the first value, 2, in place.
  EXPECT_FALSE(d.Add(QStringLiteral("a"), 9));
  EXPECT_EQ(d.Keys(), (QStringList{"b", "a", "B"}));
  EXPECT_EQ(d.item(QStringLiteral("a")).toLong(), 2);
  EXPECT_TRUE(d.item(QStringLiteral("zz")).isEmpty());
  EXPECT_FALSE(d.Exists(QStringLiteral("zz")));

  EXPECT_TRUE(d.Remove(QStringLiteral("b")));
  // Removing "b" closes the gap, so the later keys each move down by one.
  EXPECT_EQ(d.indexOf(QStringLiteral("a")), 0);
  EXPECT_EQ(d.indexOf(QStringLiteral("B")), 1);
  d.setItem(QStringLiteral("c"), QStringLiteral("x"));
  // An existing key gets the new value and keeps its place; a new key, like "c" above, goes to the
  // end.
  d.setItem(QStringLiteral("a"), QStringLiteral("y"));
  EXPECT_EQ(d.Keys(), (QStringList{"a", "B", "c"}));
  EXPECT_EQ(d.item(QStringLiteral("a")).toString(), QStringLiteral("y"));
}

// Small dictionaries find their keys by a scan, larger ones by an index: every
// operation must agree with a plain list of pairs while the count crosses over.
TEST(Dictionary, AgreesWithAListAcrossTheIndexThreshold) {
  for (Dictionary::CompareMode mode : {Dictionary::CompareMode::Binary, Dictionary::CompareMode::Text}) {
    SCOPED_TRACE(mode == Dictionary::CompareMode::Binary ? "binary" : "text");
    Dictionary d(mode);
    std::vector<std::pair<QString, int>> model;
    auto same = [&](const QString& a, const QString& b) {
      return mode == Dictionary::CompareMode::Binary ? a == b : a.compare(b, Qt::CaseInsensitive) == 0;
    };
    auto modelIndex = [&](const QString& k) {
      for (size_t i = 0; i < model.size(); ++i)
        if (same(model[i].first, k)) return static_cast<int>(i);
      return -1;
    };
    auto check = [&] {
      // A failed ASSERT leaves only this lambda, which is enough to keep the loop from indexing
      // past the shorter side.
      ASSERT_EQ(d.Count(), static_cast<int>(model.size()));
      for (size_t i = 0; i < model.size(); ++i) {
        EXPECT_EQ(d.keyAt(static_cast<int>(i)), model[i].first);
        EXPECT_EQ(d.indexOf(model[i].first), static_cast<int>(i));
        // In text mode the upper-case key finds the entry itself. In binary mode it is normally
        // missing and gives 0, except that "K3" is added later as a key of its own, so k3 in upper
        // case then gives 7.
        const int upper = modelIndex(model[i].first.toUpper());
        EXPECT_EQ(d.item(model[i].first.toUpper()).toLong(), upper < 0 ? 0 : model[static_cast<size_t>(upper)].second);
        EXPECT_EQ(d.item(model[i].first).toLong(), model[i].second);
      }
      EXPECT_FALSE(d.Exists("missing"));
    };
    for (int i = 0; i < 12; ++i) {
      const QString k = QStringLiteral("k%1").arg(i);
      EXPECT_TRUE(d.Add(k, i + 1));
      model.emplace_back(k, i + 1);
      EXPECT_FALSE(d.Add(k, 99));
      check();
    }
    // New key in binary mode, duplicate of "k3" in text mode. From here on the two runs differ by
    // one entry.
    EXPECT_EQ(d.Add("K3", 7), mode == Dictionary::CompareMode::Binary);
    if (mode == Dictionary::CompareMode::Binary) model.emplace_back("K3", 7);
    check();
    // Takes entries from the middle, near the end and the front, so that positions shift in
    // different ways while the count falls.
    for (const char* gone : {"k2", "k10", "k0", "k11", "k5"}) {
      EXPECT_TRUE(d.Remove(gone));
      model.erase(model.begin() + modelIndex(gone));
      check();
    }
    EXPECT_FALSE(d.Remove("k2"));
    EXPECT_FALSE(d.rename("k4", "k6"));  // the new key exists
    // A rename keeps position and value, so the model changes only the key.
    EXPECT_TRUE(d.rename("k4", "four"));
    model[static_cast<size_t>(modelIndex("k4"))].first = "four";
    check();
    d.setItem("k7", 70);
    d.setItem("new", 5);
    model[static_cast<size_t>(modelIndex("k7"))].second = 70;
    model.emplace_back("new", 5);
    check();
    // Emptying from the front shifts every remaining entry at each step, which shows up any stale
    // position.
    while (!model.empty()) {
      EXPECT_TRUE(d.Remove(model.front().first));
      model.erase(model.begin());
      check();
    }
  }
}

TEST(Dictionary, TextModeIgnoresLetterCaseAndKeepsFirstSpelling) {
  Dictionary d(Dictionary::CompareMode::Text);
  EXPECT_TRUE(d.Add(QStringLiteral("Title"), 1));
  EXPECT_FALSE(d.Add(QStringLiteral("TITLE"), 2));
  EXPECT_TRUE(d.Exists(QStringLiteral("title")));
  EXPECT_EQ(d.Keys(), QStringList{"Title"});
  // Refused because the dictionary already holds an entry.
  EXPECT_FALSE(d.setCompareMode(Dictionary::CompareMode::Binary));
  EXPECT_TRUE(d.rename(QStringLiteral("title"), QStringLiteral("Name")));
  EXPECT_EQ(d.Keys(), QStringList{"Name"});
}

// Money counts ten-thousandths in 64 bits, so "12.5" is 125000. Further digits are rounded, an
// exact half to the even neighbour: 1.00005 is 10000.5 and becomes 10000, 1.00015 is 10001.5 and
// becomes 10002, while 1.000051 lies above the half and becomes 10001.
TEST(Variant, MoneyTextFormsRoundHalfToEven) {
  struct Case {
    const char* text;
    bool ok;
    qint64 scaled;
  } cases[] = {
      {"0", true, 0},           {"12.5", true, 125000},    {"-0.0001", true, -1},    {"1.00005", true, 10000},
      {"1.00015", true, 10002}, {"1.000051", true, 10001}, {" 7 ", true, 70000},     {"", false, 0},
      {".", false, 0},          {"1,5", false, 0},         {"abc", false, 0},        {"+3.25", true, 32500},
      {"922337203685477.5807", true, 9223372036854775807LL},
  };
  for (const auto& c : cases) {
    Money m;
    EXPECT_EQ(moneyFromString(QString::fromLatin1(c.text), &m), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(m.scaled, c.scaled) << c.text;
    }
  }
  EXPECT_EQ(moneyToString(Money{125000}), QStringLiteral("12.5"));
  EXPECT_EQ(moneyToString(Money{-1}), QStringLiteral("-0.0001"));
  // The smallest value has no positive counterpart in 64 bits, so it cannot be formatted by simply
  // negating it first.
  EXPECT_EQ(moneyToString(Money{std::numeric_limits<qint64>::min()}), QStringLiteral("-922337203685477.5808"));
  EXPECT_EQ(moneyFromDouble(0.00005).scaled, 0);
  EXPECT_EQ(moneyFromDouble(0.00015).scaled, 2);
}

TEST(Variant, KindsConvertAndCompare) {
  EXPECT_TRUE(Variant().isEmpty());
  EXPECT_TRUE(Variant::null().isNull());
  EXPECT_EQ(Variant(QStringLiteral("42")).toLong(), 42);
  EXPECT_EQ(Variant(2.5).toLong(), 2);  // half to even
  EXPECT_EQ(Variant(3.5).toLong(), 4);
  // 25000 ten-thousandths are 2.5, which rounds to the even 2 just like the double above.
  EXPECT_EQ(Variant(Money{25000}).toLong(), 2);
  EXPECT_EQ(Variant(true).toString(), QStringLiteral("True"));
  EXPECT_EQ(Variant(QStringLiteral("1.5")).toDouble(), 1.5);
  // Starts as true so that the test notices if the failed conversion does not set it.
  bool ok = true;
  Variant(QStringLiteral("1,5")).toDouble(&ok);
  EXPECT_FALSE(ok);
  // Equal numbers of different kinds do not compare equal.
  EXPECT_FALSE(Variant(1) == Variant(1.0));
  int cleanups = 0;
  auto obj = std::make_shared<Probe>(QStringLiteral("Probe"), &cleanups);
  EXPECT_TRUE(Variant(obj) == Variant(obj));
  EXPECT_EQ(Variant(obj).objectAs<Probe>().get(), obj.get());
  EXPECT_TRUE(Variant(ObjectRef()).isNull());
}

TEST(Win1252, RoundTripsTheCodePageAndReplacesTheRest) {
  const QString text = QStringLiteral("A\u20ac\u201c\u00ff\u0178\u2122");
  bool lost = true;
  const QByteArray bytes = toWin1252(text, &lost);
  EXPECT_FALSE(lost);
  EXPECT_EQ(bytes, QByteArray("A\x80\x93\xff\x9f\x99"));
  EXPECT_EQ(fromWin1252(bytes), text);
  // The surrogate pair counts as one character and gives one question mark, so four units become
  // three bytes.
  EXPECT_EQ(toWin1252(QStringLiteral("\u4e2d\U0001F600x"), &lost), QByteArray("??x"));
  EXPECT_TRUE(lost);
  EXPECT_FALSE(fitsWin1252(QStringLiteral("\u0100")));
  // All 256 byte values must come back, including the five to which the code page assigns no
  // character.
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  EXPECT_EQ(toWin1252(fromWin1252(all)), all);
}

TEST(InstanceRegistry, CountsAndLinks) {
  EXPECT_EQ(getNoOfAliveInstances(QString()), 0);
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("NeverSeen")), 0);
  decNoInstances(QStringLiteral("NeverRegistered"));
  // There is no floor at zero: a release without a matching creation shows as -1, and the created
  // count stays at 0.
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("NeverRegistered")), -1);
  EXPECT_EQ(getNoOfCreatedInstances(QStringLiteral("NeverRegistered")), 0);
  {
    InstanceCount a("CGblSiteT");
    // A copy counts as an instance of its own, both alive and created.
    InstanceCount b(a);
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CGblSiteT")), 2);
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("cgblsitet")), 0);
  }
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CGblSiteT")), 0);
  EXPECT_EQ(getNoOfCreatedInstances(QStringLiteral("CGblSiteT")), 2);
  incNoLinks(QStringLiteral("CDatFieldString"), QStringLiteral("CDatItem"));
  // Links ignore letter case in both names, unlike the instance counts above, where "cgblsitet"
  // finds nothing.
  incNoLinks(QStringLiteral("cdatfieldstring"), QStringLiteral("cdatitem"));
  EXPECT_EQ(getNoOfLinks(QStringLiteral("CDATFIELDSTRING"), QStringLiteral("CDatItem")), 2);
}

TEST(InstanceRegistry, ObjectDeleteHandsItemsToTheAllocatorUnlessItIsFreeing) {
  int cleanups = 0;
  int handedBack = 0;
  // Returning true tells ObjectDelete that the hook has taken the item, so the item is not cleaned
  // up.
  setItemReleaseHook([&](const ObjectRef&) {
    ++handedBack;
    return true;
  });
  EXPECT_EQ(ObjectDelete(ObjectRef()), nullptr);
  auto item = std::make_shared<Probe>(QStringLiteral("CUsrBatchItem"), &cleanups);
  EXPECT_EQ(ObjectDelete(item), nullptr);
  EXPECT_EQ(handedBack, 1);
  EXPECT_EQ(cleanups, 0);
  // While this flag is set, the item is cleaned up directly and the hook is not called again.
  setInIFree(true);
  ObjectDelete(item);
  setInIFree(false);
  EXPECT_EQ(handedBack, 1);
  EXPECT_EQ(cleanups, 1);
  auto other = std::make_shared<Probe>(QStringLiteral("CGblSite"), &cleanups);
  std::shared_ptr<Probe> member = other;
  // ObjectDelete returns null, so assigning the result clears the caller's reference in the same
  // step. This type is cleaned up although the hook is still set.
  member = ObjectDelete(member);
  EXPECT_EQ(member, nullptr);
  EXPECT_EQ(cleanups, 2);
  // The hook refers to a local counter, so it must be gone before the test returns.
  setItemReleaseHook(nullptr);
}
