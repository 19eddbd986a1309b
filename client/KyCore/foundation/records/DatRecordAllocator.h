#pragma once

#include <cstddef>
#include <memory>

namespace ky {

namespace detail {
// Memory for the objects of records (fields and record data halves): taken one
// after another from 64 KiB blocks of the calling thread, so that the fields of
// a record lie together and making them costs a pointer bump. A block is free
// again when every object in it has been released and its thread has moved on
// to another block (or ended); free blocks are kept for reuse up to 32 MiB, the
// rest go back to the heap. Objects may be released on any thread.
// Sizes above kRecordAllocLimit come from the heap directly.
constexpr size_t kRecordAllocLimit = 2048;
void* recordAllocate(size_t bytes);
void recordDeallocate(void* p, size_t bytes) noexcept;
}  // namespace detail

// The allocator of the record objects' create(): `std::allocate_shared<T>(DatRecordAllocator<T>())`.
template <class T>
class DatRecordAllocator {
 public:
  using value_type = T;
  DatRecordAllocator() noexcept = default;
  template <class U>
  DatRecordAllocator(const DatRecordAllocator<U>&) noexcept {}

  T* allocate(size_t n) { return static_cast<T*>(detail::recordAllocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { detail::recordDeallocate(p, n * sizeof(T)); }

  template <class U>
  friend bool operator==(const DatRecordAllocator&, const DatRecordAllocator<U>&) noexcept {
    return true;
  }

  // A shared T made in record memory.
  template <class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    return std::allocate_shared<T>(DatRecordAllocator<T>(), std::forward<Args>(args)...);
  }
};

}  // namespace ky
