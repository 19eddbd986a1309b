#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "foundation/records/DatRecordAllocator.h"

using namespace ky;

namespace {

// An object of record memory that can tell whether its own bytes were overwritten.
struct Cell {
  explicit Cell(int v) : value(v) { fill.fill(static_cast<unsigned char>(v)); }
  bool intact() const {
    for (unsigned char c : fill)
      if (c != static_cast<unsigned char>(value)) return false;
    return true;
  }
  int value;
  std::array<unsigned char, 200> fill{};
};

std::vector<std::shared_ptr<Cell>> makeCells(int n, int first) {
  std::vector<std::shared_ptr<Cell>> cells;
  cells.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) cells.push_back(DatRecordAllocator<Cell>::make(first + i));
  return cells;
}

}  // namespace

// Blocks freed by released objects are handed out again, whichever thread
// released them, and objects living in a reused block never share bytes with
// objects still alive.
TEST(DatRecordAllocator, FreedBlocksAreReusedWithoutOverlap) {
  // About 280 objects fill a 64 KiB block: this spans several blocks.
  auto survivors = makeCells(100, 0);
  auto first = makeCells(3000, 1000);
  std::set<const void*> firstAddresses;
  for (const auto& c : first) firstAddresses.insert(c.get());

  // Half released here, half on another thread.
  std::vector<std::shared_ptr<Cell>> other(first.begin() + 1500, first.end());
  first.resize(1500);
  first.clear();
  std::thread([&other] { other.clear(); }).join();

  // Move this thread off its current block, so every block of the first batch is free.
  auto filler = makeCells(600, 5000);
  auto second = makeCells(3000, 10000);
  int reused = 0;
  for (const auto& c : second) reused += firstAddresses.count(c.get()) ? 1 : 0;
  EXPECT_GT(reused, 0) << "memory of released records is not reused";

  for (const auto& c : survivors) EXPECT_TRUE(c->intact()) << c->value;
  for (const auto& c : filler) EXPECT_TRUE(c->intact()) << c->value;
  for (const auto& c : second) EXPECT_TRUE(c->intact()) << c->value;
  std::set<const void*> all;
  for (const auto* batch : {&survivors, &filler, &second})
    for (const auto& c : *batch) EXPECT_TRUE(all.insert(c.get()).second) << "two live objects at one address";
}

// Objects above the block limit come from the heap and are released there.
TEST(DatRecordAllocator, LargeObjectsBypassTheBlocks) {
  struct Big {
    std::array<char, detail::kRecordAllocLimit + 64> bytes{};
  };
  auto a = DatRecordAllocator<Big>::make();
  auto b = DatRecordAllocator<Big>::make();
  a->bytes.fill('a');
  b->bytes.fill('b');
  EXPECT_EQ(a->bytes.back(), 'a');
  EXPECT_EQ(b->bytes.front(), 'b');
  a.reset();
  EXPECT_EQ(b->bytes.back(), 'b');
}
