#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/base/KyObject.h"

namespace ky {

// The process-wide count of live and created instances by type name, the links
// between child and parent types, and the one release routine of the core.
// Nothing here fails towards its caller.

void incNoInstances(const QString& typeName);
void decNoInstances(const QString& typeName);
void privIncDecNoInstances(const QString& typeName, int delta);

// Live count of a type name; 0 for an empty name or one never counted.
qint64 getNoOfAliveInstances(const QString& typeName);
// Instances ever created of a type name.
qint64 getNoOfCreatedInstances(const QString& typeName);

void incNoLinks(const QString& childType, const QString& parentType);
void decNoLinks(const QString& childType, const QString& parentType);
void privIncDecNoLinks(const QString& childType, const QString& parentType, int delta);
// Live links counted under "child+parent" (letter case ignored).
qint64 getNoOfLinks(const QString& childType, const QString& parentType);

// The allocator's hand-back of batch and inventory items. It receives the item
// and returns true when it took it; while it runs (the application's InIFree
// flag) items are cleaned up directly.
using ItemReleaseHook = std::function<bool(const ObjectRef&)>;
void setItemReleaseHook(ItemReleaseHook hook);
void setInIFree(bool inIFree);
bool inIFree();

// Whether obj is of a class whose items the allocator lends (CUsrBatchItem, CUsrInvItem).
bool isAllocatorItem(const KyObject& obj);

// Releases obj: CUsrBatchItem and CUsrInvItem go back to the allocator, every other
// object runs its ObjectCleanup. Always returns a null reference, so that
// `member = ObjectDelete(member);` releases and clears in one step.
ObjectRef ObjectDelete(const ObjectRef& obj);

template <class T>
std::shared_ptr<T> ObjectDelete(const std::shared_ptr<T>& obj) {
  ObjectDelete(std::static_pointer_cast<KyObject>(obj));
  return nullptr;
}

// ObjectDelete of the old object, then returns the new one.
template <class T>
std::shared_ptr<T> ObjectNew(const std::shared_ptr<T>& objectInstance, std::shared_ptr<T> newInstance) {
  ObjectDelete(objectInstance);
  return newInstance;
}

// The leak report as text lines; empty in a release build.
QStringList debugCleanUpMemoryStatusLines();
// The leak report, written to the debugging output of a debugging build.
void debugShowCleanUpMemoryStatus();

namespace detail {
struct LinkSlots;
// The counters of one type name: live and created instances, and the name itself.
struct InstanceCounters {
  qint64* live;
  qint64* created;
  const QString* name;
  const char* literal;  // the first literal seen with this name
  LinkSlots* links;     // the link counters of this type as a child, by parent type
};
// The counters of a type name given as a string literal, looked up once per
// literal: records and fields exist by the hundred thousand.
const InstanceCounters* instanceSlots(const char* typeName);
// The link counter of childType (a string literal) under parentType: the counter
// that incNoLinks(childType, parentType) moves. Looked up by the literal's address
// and the parent's text, so a hit neither builds nor folds a text. Never null.
qint64* linkSlot(const char* childType, const QString& parentType);
// linkSlot for the type of child's counters, without looking the type up.
qint64* linkSlot(const InstanceCounters& child, const QString& parentType);
}  // namespace detail

// The counters of class T under typeName (a string literal), looked up when the
// first T is made: `InstanceCount m_count{classCounters<CDatItem>("CDatItem")};`.
// For the classes made by the hundred thousand (fields and records), whose
// instances then count themselves without any lookup.
template <class T>
const detail::InstanceCounters* classCounters(const char* typeName) {
  static const detail::InstanceCounters* const counters = detail::instanceSlots(typeName);
  return counters;
}

// Counts one instance of a class for as long as it lives: a member of every class
// that follows the lifetime convention (`InstanceCount mvarCount{"CUtlArray"};`).
// The type name must be a string literal (its address identifies it).
class InstanceCount {
 public:
  explicit InstanceCount(const char* typeName) : m_counters(detail::instanceSlots(typeName)) { add(); }
  // With the counters of classCounters().
  explicit InstanceCount(const detail::InstanceCounters* counters) : m_counters(counters) { add(); }
  InstanceCount(const InstanceCount& other) : m_counters(other.m_counters) { add(); }
  InstanceCount& operator=(const InstanceCount&) { return *this; }
  ~InstanceCount() { --*m_counters->live; }

  // The counted type name (shared text: copying it allocates nothing).
  const QString& typeName() const { return *m_counters->name; }
  // The type name as the string literal it was counted with.
  const char* typeNameLiteral() const { return m_counters->literal; }
  const detail::InstanceCounters& counters() const { return *m_counters; }

 private:
  void add() {
    ++*m_counters->live;
    ++*m_counters->created;
  }
  const detail::InstanceCounters* m_counters;
};

// One link of a child object to its parent, counted as incNoLinks/decNoLinks
// count it, for as long as it is held: set() counts a link (releasing any
// previous one), clear() and the destructor release it.
class LinkCount {
 public:
  LinkCount() = default;
  LinkCount(const LinkCount&) = delete;
  LinkCount& operator=(const LinkCount&) = delete;
  ~LinkCount() { clear(); }

  // childType must be a string literal.
  void set(const char* childType, const QString& parentType) {
    clear();
    if (parentType.isEmpty() || !childType || !*childType) return;
    m_slot = detail::linkSlot(childType, parentType);
    ++*m_slot;
  }
  // The link of the type that child counts (as set(child.typeNameLiteral(), parentType)).
  void set(const InstanceCount& child, const QString& parentType) {
    clear();
    if (parentType.isEmpty()) return;
    m_slot = detail::linkSlot(child.counters(), parentType);
    ++*m_slot;
  }
  void clear() {
    if (m_slot) --*m_slot;
    m_slot = nullptr;
  }
  bool isSet() const { return m_slot != nullptr; }

 private:
  qint64* m_slot = nullptr;
};

}  // namespace ky
