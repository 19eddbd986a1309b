// The free-number map of the compound-file engine against a plain ordered set: the same
// numbers come out, lowest first, whatever mix of single numbers and ranges (across word
// ends) went in.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "foundation/storage/CompoundFreeMap.h"

using namespace ky;

TEST(CompoundFreeMap, HandsOutTheLowestFreeNumberLikeAnOrderedSet) {
  std::mt19937 rng(99);
  CompoundFreeMap map;
  std::set<quint32> model;
  EXPECT_EQ(map.takeLowest(), 0xFFFFFFFFu) << "an empty map has nothing to hand out";
  for (int step = 0; step < 20000; ++step) {
    const int op = int(rng() % 10);
    if (op < 3) {
      const quint32 n = rng() % 5000;
      map.insert(n);
      model.insert(n);
    } else if (op < 4) {
      const quint32 from = rng() % 5000;
      const quint32 to = from + rng() % 200;  // empty, inside one word, or across several
      map.insertRange(from, to);
      for (quint32 n = from; n < to; ++n) model.insert(n);
    } else if (op < 5) {
      const quint32 n = rng() % 5000;
      map.erase(n);
      model.erase(n);
    } else if (!model.empty()) {
      ASSERT_EQ(map.takeLowest(), *model.begin()) << "step " << step;
      model.erase(model.begin());
    }
    ASSERT_EQ(map.size(), model.size()) << "step " << step;
    ASSERT_EQ(map.empty(), model.empty());
    const quint32 probe = rng() % 5100;
    ASSERT_EQ(map.contains(probe), model.count(probe) == 1) << "step " << step << ", number " << probe;
  }
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.contains(3));
}
