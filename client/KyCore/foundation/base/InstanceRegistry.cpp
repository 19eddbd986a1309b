#include "foundation/base/InstanceRegistry.h"

#include <QDebug>
#include <QHash>
#include <deque>
#include <memory>
#include <unordered_map>

namespace ky {

namespace detail {
// The link counters of one child type's literal, by the parent type's text as given.
struct LinkSlots {
  const char* childType = nullptr;
  QHash<QString, qint64*> byParent;
  QString lastParent;  // held, so that a text at its address is this text
  qint64* last = nullptr;

  qint64* slot(const QString& parentType);
};
}  // namespace detail

namespace {

// A table of counts by key that remembers the order in which keys arrived.
struct CountTable {
  QHash<QString, int> index;
  std::deque<std::pair<QString, qint64>> rows;  // stable addresses: InstanceCount keeps pointers

  qint64& at(const QString& key) {
    auto it = index.constFind(key);
    if (it != index.constEnd()) return rows[static_cast<size_t>(*it)].second;
    index.insert(key, static_cast<int>(rows.size()));
    rows.emplace_back(key, 0);
    return rows.back().second;
  }
  // The stored copy of a key that at() has seen (stable: rows never move).
  const QString& keyOf(const QString& key) const { return rows[static_cast<size_t>(index.value(key))].first; }
  qint64 value(const QString& key) const {
    auto it = index.constFind(key);
    return it == index.constEnd() ? 0 : rows[static_cast<size_t>(*it)].second;
  }
};

struct Registry {
  CountTable live;
  CountTable created;
  CountTable links;  // keys folded to lower case
  QStringList failedReleases;
  ItemReleaseHook itemRelease;
  bool inIFree = false;
  // Counters of the type names that InstanceCount members pass, by the text's address.
  std::unordered_map<const char*, std::unique_ptr<detail::InstanceCounters>> literalSlots;
  // Link counters by the child type's literal, then by the parent type's text as given.
  std::unordered_map<const char*, detail::LinkSlots> literalLinks;
};

Registry& registry() {
  // Never destroyed: instances may still count themselves out while the process ends.
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

namespace detail {
qint64* LinkSlots::slot(const QString& parentType) {
  // The fields of one record ask one after another with the same parent type,
  // as a rule the very same text (a literal, or one shared copy).
  if (last && parentType.constData() == lastParent.constData() && parentType.size() == lastParent.size()) return last;
  if (last && parentType == lastParent) return last;
  qint64*& s = byParent[parentType];
  if (!s) s = &registry().links.at((QString::fromLatin1(childType) + QLatin1Char('+') + parentType).toLower());
  lastParent = parentType;
  last = s;
  return s;
}

namespace {
LinkSlots& linksOf(const char* childType) {
  LinkSlots& links = registry().literalLinks[childType];  // elements of an unordered_map never move
  links.childType = childType;
  return links;
}
}  // namespace

const InstanceCounters* instanceSlots(const char* typeName) {
  Registry& r = registry();
  auto it = r.literalSlots.find(typeName);
  if (it != r.literalSlots.end()) return it->second.get();
  const QString name = QString::fromLatin1(typeName);
  qint64* live = &r.live.at(name);
  qint64* created = &r.created.at(name);
  auto entry = std::make_unique<InstanceCounters>(
      InstanceCounters{live, created, &r.live.keyOf(name), typeName, &linksOf(typeName)});
  const InstanceCounters* found = entry.get();
  r.literalSlots.emplace(typeName, std::move(entry));
  return found;
}

qint64* linkSlot(const char* childType, const QString& parentType) { return linksOf(childType).slot(parentType); }

qint64* linkSlot(const InstanceCounters& child, const QString& parentType) { return child.links->slot(parentType); }
}  // namespace detail

void incNoInstances(const QString& typeName) { privIncDecNoInstances(typeName, +1); }
void decNoInstances(const QString& typeName) { privIncDecNoInstances(typeName, -1); }

void privIncDecNoInstances(const QString& typeName, int delta) {
  if (typeName.isEmpty() || (delta != 1 && delta != -1)) return;
  Registry& r = registry();
  qint64& live = r.live.at(typeName);
  qint64& created = r.created.at(typeName);
  live += delta;
  if (delta == 1) ++created;
#ifndef NDEBUG
  if (delta == -1 && live < 0)
    qDebug().noquote() << "The counter bellow zero; internal programming at class_initialize & class_terminate for class "
                       << typeName;
#endif
}

qint64 getNoOfAliveInstances(const QString& typeName) {
  if (typeName.isEmpty()) return 0;
  return registry().live.value(typeName);
}

qint64 getNoOfCreatedInstances(const QString& typeName) {
  if (typeName.isEmpty()) return 0;
  return registry().created.value(typeName);
}

void incNoLinks(const QString& childType, const QString& parentType) { privIncDecNoLinks(childType, parentType, +1); }
void decNoLinks(const QString& childType, const QString& parentType) { privIncDecNoLinks(childType, parentType, -1); }

void privIncDecNoLinks(const QString& childType, const QString& parentType, int delta) {
  if (childType.isEmpty() || parentType.isEmpty()) return;
  registry().links.at((childType + QLatin1Char('+') + parentType).toLower()) += delta;
}

qint64 getNoOfLinks(const QString& childType, const QString& parentType) {
  return registry().links.value((childType + QLatin1Char('+') + parentType).toLower());
}

void setItemReleaseHook(ItemReleaseHook hook) { registry().itemRelease = std::move(hook); }
void setInIFree(bool value) { registry().inIFree = value; }
bool inIFree() { return registry().inIFree; }

bool isAllocatorItem(const KyObject& obj) {
  const QString type = obj.typeName();
  return type == QLatin1String("CUsrBatchItem") || type == QLatin1String("CUsrInvItem");
}

ObjectRef ObjectDelete(const ObjectRef& obj) {
  if (!obj) return nullptr;
  Registry& r = registry();
  // The type name is asked only when it matters: records release their fields by the thousand.
  if (!r.inIFree && r.itemRelease && isAllocatorItem(*obj) && r.itemRelease(obj)) return nullptr;
  try {
    obj->ObjectCleanup();
  } catch (...) {
    const QString type = obj->typeName();
    if (!r.failedReleases.contains(type)) r.failedReleases.append(type);
  }
  return nullptr;
}

QStringList debugCleanUpMemoryStatusLines() {
  QStringList lines;
#ifndef NDEBUG
  const Registry& r = registry();
  lines << QStringLiteral("====================== debugShowCleanUpMemoryStatus ======================");
  for (const auto& [type, live] : r.live.rows)
    lines << QStringLiteral("%1 total=%2 alive=%3").arg(type).arg(r.created.value(type)).arg(live);
  lines << QStringLiteral("Attention: classes without ObjectCleanup or failed on ObjectDelete ");
  lines << QStringLiteral("1. a class missing from the table does not call incNoInstances in its constructor");
  lines << QStringLiteral("2. a created or alive count of zero points the same way");
  lines << QStringLiteral("3. an alive count equal to the total count means decNoInstances is not called in the destructor");
  lines << QStringLiteral("4. any other non-zero alive count at the end is a leak");
  for (const QString& type : r.failedReleases) lines << type;
  lines << QStringLiteral(" number of class1 instances having pointers to class2 instances ");
  for (const auto& [key, count] : r.links.rows) lines << QStringLiteral("%1 %2").arg(key).arg(count);
#endif
  return lines;
}

void debugShowCleanUpMemoryStatus() {
  for (const QString& line : debugCleanUpMemoryStatusLines()) qDebug().noquote() << line;
}

}  // namespace ky
