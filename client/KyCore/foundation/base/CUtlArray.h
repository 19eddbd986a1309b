#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/base/CUtlArrayEnum.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"

namespace ky {

// The growable 0-based array of values and object references that crosses the
// core's interfaces. Entries are the slots 0 to count() - 1; the storage always
// keeps at least one free slot after the last entry and grows 20 slots at a
// time (upper bounds 10, 30, 50, ...). Objects are shared by reference, every
// other value is copied (that is what Variant does). Slots that hold nothing read
// as Null. Held by std::shared_ptr like every KyObject.
class CUtlArray : public QObject, public KyObject {
  Q_OBJECT

 public:
  static constexpr int kInitialUpperBound = 10;
  static constexpr int kGrowth = 20;

  CUtlArray();
  ~CUtlArray() override;
  static std::shared_ptr<CUtlArray> create() { return std::make_shared<CUtlArray>(); }

  QString typeName() const override { return QStringLiteral("CUtlArray"); }

  // Exactly count() entries; slots that hold nothing come back as Null.
  std::vector<Variant> items() const;
  // The whole storage, the free slots beyond the count included.
  std::vector<Variant> ItemsRaw() const;

  // The entry at index (Null for a slot that holds nothing); an empty text for
  // any index outside 0 .. count() - 1.
  Variant item(int index) const;
  // Stores value at index, growing the storage and the count when index is not
  // below the count. A negative index changes nothing and gives false.
  bool setItem(int index, const Variant& value);

  int count() const { return m_count; }
  // Below the count: the slots from n on are cleared (objects released); at or
  // above it: the storage grows so that every index below n exists. A negative
  // n changes nothing and gives false.
  bool setCount(int n);

  // Appends at index count(), raises ItemAdded(index) when EventRaise() is on and
  // returns the index.
  int Add(const Variant& value);
  // Raises ItemToBeDeleted(index) when EventRaise() is on, then moves the later
  // entries down by one. An index outside 0 .. count() - 1 changes nothing, raises
  // nothing and gives false.
  bool Delete(int index);
  // Count 0 and a fresh storage of 11 slots.
  void removeAll();

  // A new array holding the same entries; object entries refer to the same objects.
  std::shared_ptr<CUtlArray> Copy() const;
  // Takes a copy of src's storage and count, replacing everything held. No events.
  void Paste(const CUtlArray& src);

  // Drops the storage (and so the references it holds). The array stays usable
  // as an empty one.
  void ObjectCleanup() override;

  bool EventRaise() const { return m_eventRaise; }
  void setEventRaise(bool on) { m_eventRaise = on; }

  // A positioned walk over the entries, starting at 0.
  CUtlArrayEnum NewEnum() const { return CUtlArrayEnum(this, 0); }

  // Range-for over the entries 0 .. count() - 1. Slots never hold an empty
  // variant (nothing is stored as Null), so every entry reads as item() does.
  using const_iterator = std::vector<Variant>::const_iterator;
  const_iterator begin() const { return m_slots.cbegin(); }
  const_iterator end() const { return m_slots.cbegin() + m_count; }

  // The storage's upper bound: the index of its last slot (-1 after ObjectCleanup).
  int upperBound() const { return static_cast<int>(m_slots.size()) - 1; }

  // The entry at 0 <= index < count() without a copy; nothing is checked.
  const Variant& at(int index) const { return m_slots[static_cast<size_t>(index)]; }

 signals:
  void ItemAdded(int index);
  void ItemToBeDeleted(int index);

 private:
  void growFor(int index);

  std::vector<Variant> m_slots;
  int m_count = 0;
  bool m_eventRaise = true;
  InstanceCount mvarCount{"CUtlArray"};
};

}  // namespace ky
