#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/KyObject.h"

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
// The live and created counters of a type name given as a string literal, looked
// up once per literal: records and fields exist by the hundred thousand.
std::pair<qint64*, qint64*> instanceSlots(const char* typeName);
}  // namespace detail

// Counts one instance of a class for as long as it lives: a member of every class
// that follows the lifetime convention (`InstanceCount mvarCount{"CUtlArray"};`).
// The type name must be a string literal (its address identifies it).
class InstanceCount {
 public:
  explicit InstanceCount(const char* typeName) : m_slots(detail::instanceSlots(typeName)) { add(); }
  InstanceCount(const InstanceCount& other) : m_slots(other.m_slots) { add(); }
  InstanceCount& operator=(const InstanceCount&) { return *this; }
  ~InstanceCount() { --*m_slots.first; }

 private:
  void add() {
    ++*m_slots.first;
    ++*m_slots.second;
  }
  std::pair<qint64*, qint64*> m_slots;
};

}  // namespace ky
