/*
 * Keeps a counted run of variants in a vector larger than the run. Writes at or past the count go
 * through growFor, which enlarges the storage before the count moves. Slots past the count are
 * kept at Null, so raising the count exposes only Null entries. Add and Delete raise their events
 * only while the event flag is on.
 */
#include "foundation/base/CUtlArray.h"

#include <algorithm>

#include "foundation/base/DebugSink.h"

namespace ky {

namespace {
// Nothing is kept as an empty variant: a slot that holds nothing holds Null.
Variant stored(const Variant& value) { return value.isEmpty() ? Variant::null() : value; }
}  // namespace

CUtlArray::CUtlArray() : m_slots(kInitialUpperBound + 1, Variant::null()) {}

CUtlArray::~CUtlArray() { ObjectCleanup(); }

std::vector<Variant> CUtlArray::items() const { return std::vector<Variant>(begin(), end()); }

std::vector<Variant> CUtlArray::ItemsRaw() const { return m_slots; }

Variant CUtlArray::item(int index) const {
  if (index < 0 || index >= m_count) return Variant(QString());
  return at(index);
}

void CUtlArray::growFor(int index) {
  const int ub = upperBound();
  // Growth starts when index reaches the last slot, so one slot stays free: with 11 slots, index 9
  // fits, index 10 gives 31 slots and index 50 gives 52.
  if (index >= ub) m_slots.resize(static_cast<size_t>(std::max(ub + kGrowth, index + 1)) + 1, Variant::null());
}

bool CUtlArray::setItem(int index, const Variant& value) {
  if (index < 0) {
    kyErr(QStringLiteral("CUtlArray.item: index %1 out of range").arg(index));
    return false;
  }
  if (index >= m_count) {
    growFor(index);
    m_count = index + 1;
  }
  m_slots[static_cast<size_t>(index)] = stored(value);
  return true;
}

bool CUtlArray::setCount(int n) {
  if (n < 0) {
    kyErr(QStringLiteral("CUtlArray.count: %1 out of range").arg(n));
    return false;
  }
  if (n < m_count) {
    // Overwriting the dropped slots releases their objects and leaves Null there for a later,
    // larger count.
    std::fill(m_slots.begin() + n, m_slots.begin() + m_count, Variant::null());
  } else if (n > m_count) {
    growFor(n - 1);
  }
  m_count = n;
  return true;
}

int CUtlArray::Add(const Variant& value) {
  const int index = m_count;
  setItem(index, value);
  if (m_eventRaise) emit ItemAdded(index);
  return index;
}

bool CUtlArray::Delete(int index) {
  if (index < 0 || index >= m_count) {
    kyErr(QStringLiteral("CUtlArray.Delete: index %1 out of range").arg(index));
    return false;
  }
  if (m_eventRaise) emit ItemToBeDeleted(index);
  // A handler may have changed the array; act only on what is still there.
  if (index >= m_count) return false;
  std::move(m_slots.begin() + index + 1, m_slots.begin() + m_count, m_slots.begin() + index);
  --m_count;
  // The move leaves a leftover value in the last slot; Null restores the rule for free slots.
  m_slots[static_cast<size_t>(m_count)] = Variant::null();
  return true;
}

void CUtlArray::removeAll() {
  m_slots.assign(kInitialUpperBound + 1, Variant::null());
  m_count = 0;
}

std::shared_ptr<CUtlArray> CUtlArray::Copy() const {
  auto copy = create();
  copy->Paste(*this);
  return copy;
}

void CUtlArray::Paste(const CUtlArray& src) {
  if (&src == this) return;
  // The event flag is not taken over, so a Copy starts with events on even when the source has
  // them off.
  m_slots = src.m_slots;
  m_count = src.m_count;
}

void CUtlArray::ObjectCleanup() {
  // Move the storage out first: releasing an object may call back into this array.
  std::vector<Variant> old;
  old.swap(m_slots);
  m_count = 0;
}

}  // namespace ky
