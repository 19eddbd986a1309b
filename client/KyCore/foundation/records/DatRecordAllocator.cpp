#include "foundation/records/DatRecordAllocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KY_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KY_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KY_POISON(p, n) ((void)(p), (void)(n))
#define KY_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace ky::detail {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kAlign = alignof(std::max_align_t);
// While a thread takes memory from a block, the block's count holds this bias
// on top of its objects, so that releases on other threads never bring it to zero.
constexpr std::int64_t kOwnerBias = std::numeric_limits<std::int64_t>::max() / 2;

struct alignas(kAlign) Block {
  std::atomic<std::int64_t> count;
};
constexpr size_t kHeader = (sizeof(Block) + kAlign - 1) / kAlign * kAlign;

Block* blockOf(void* p) {
  return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t{kBlockSize} - 1));
}

// Blocks whose objects are all released wait here for the next records (up to
// kKeptBlocks of them, 32 MiB): a list that is read again after its old copy was
// released takes its memory back without asking the heap for large aligned
// pieces, which makes the heap sort all of its small free pieces each time.
constexpr size_t kKeptBlocks = 512;

struct FreeBlocks {
  std::mutex lock;
  Block* first = nullptr;  // linked through the blocks' first bytes after the header
  size_t count = 0;
};

FreeBlocks& freeBlocks() {
  static FreeBlocks* f = new FreeBlocks;  // never destroyed: blocks are released until the very end
  return *f;
}

Block*& nextFree(Block* b) { return *reinterpret_cast<Block**>(reinterpret_cast<char*>(b) + kHeader); }

void drop(Block* b, std::int64_t n) noexcept {
  if (b->count.fetch_sub(n, std::memory_order_acq_rel) != n) return;
  FreeBlocks& f = freeBlocks();
  {
    const std::lock_guard<std::mutex> guard(f.lock);
    if (f.count < kKeptBlocks) {
      KY_UNPOISON(reinterpret_cast<char*>(b) + kHeader, sizeof(Block*));
      nextFree(b) = f.first;
      f.first = b;
      ++f.count;
      return;
    }
  }
  KY_UNPOISON(b, kBlockSize);
  std::free(b);
}

Block* reuseBlock() {
  FreeBlocks& f = freeBlocks();
  const std::lock_guard<std::mutex> guard(f.lock);
  Block* b = f.first;
  if (b) {
    f.first = nextFree(b);
    --f.count;
    KY_POISON(reinterpret_cast<char*>(b) + kHeader, sizeof(Block*));
  }
  return b;
}

constexpr size_t rounded(size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

// The calling thread's block: the next free byte and how many objects it gave out.
struct ThreadBlock {
  Block* block = nullptr;
  char* next = nullptr;
  char* end = nullptr;
  std::int64_t given = 0;

  ~ThreadBlock() {
    leave();
    ended = true;
  }
  void leave() noexcept {
    if (!block) return;
    KY_POISON(next, static_cast<size_t>(end - next));
    drop(block, kOwnerBias - given);
    block = nullptr;
    next = end = nullptr;
    given = 0;
  }
  static thread_local bool ended;
};
thread_local bool ThreadBlock::ended = false;
thread_local ThreadBlock t_block;

Block* newBlock(std::int64_t count) {
  Block* b = reuseBlock();
  if (!b) {
    void* raw = std::aligned_alloc(kBlockSize, kBlockSize);
    if (!raw) throw std::bad_alloc();
    b = new (raw) Block;
    KY_POISON(reinterpret_cast<char*>(b) + kHeader, kBlockSize - kHeader);
  }
  b->count.store(count, std::memory_order_relaxed);
  return b;
}

}  // namespace

void* recordAllocate(size_t bytes) {
  if (bytes > kRecordAllocLimit) return ::operator new(bytes);
  const size_t size = rounded(bytes);
  if (ThreadBlock::ended) {
    // Objects made while the thread ends get a block of their own.
    Block* b = newBlock(1);
    void* p = reinterpret_cast<char*>(b) + kHeader;
    KY_UNPOISON(p, bytes);
    return p;
  }
  ThreadBlock& t = t_block;
  if (static_cast<size_t>(t.end - t.next) < size) {
    t.leave();
    t.block = newBlock(kOwnerBias);
    t.next = reinterpret_cast<char*>(t.block) + kHeader;
    t.end = reinterpret_cast<char*>(t.block) + kBlockSize;
  }
  void* p = t.next;
  t.next += size;
  ++t.given;
  KY_UNPOISON(p, bytes);
  return p;
}

void recordDeallocate(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes > kRecordAllocLimit) {
    ::operator delete(p);
    return;
  }
  KY_POISON(p, rounded(bytes));
  drop(blockOf(p), 1);
}

}  // namespace ky::detail
