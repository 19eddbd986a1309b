#pragma once

#include <utility>

#include "foundation/records/IDatItem.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

// One item lent by the item allocator, handed back through the release routine
// (ObjectDelete, which gives batch and inventory items back to the allocator)
// when the lease ends: at the end of its scope, on release(), or when another
// item is assigned. take() ends the lease without handing the item back.
class ItemLease {
 public:
  ItemLease() = default;
  explicit ItemLease(DatItemRef item) : m_item(std::move(item)) {}
  ItemLease(const ItemLease&) = delete;
  ItemLease& operator=(const ItemLease&) = delete;
  ItemLease(ItemLease&& other) noexcept : m_item(std::move(other.m_item)) {}
  ItemLease& operator=(ItemLease&& other) noexcept {
    if (this != &other) {
      release();
      m_item = std::move(other.m_item);
    }
    return *this;
  }
  ~ItemLease() { release(); }

  IDatItem* get() const { return m_item.get(); }
  IDatItem* operator->() const { return m_item.get(); }
  IDatItem& operator*() const { return *m_item; }
  const DatItemRef& ref() const { return m_item; }
  explicit operator bool() const { return m_item != nullptr; }

  void release() {
    if (m_item) ObjectDelete(std::exchange(m_item, nullptr));
  }
  DatItemRef take() { return std::exchange(m_item, nullptr); }

 private:
  DatItemRef m_item;
};

}  // namespace ky
