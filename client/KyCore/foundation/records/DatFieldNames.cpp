#include "foundation/records/DatFieldNames.h"

#include <QHash>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ky {

namespace {

struct Table {
  std::mutex lock;
  QHash<QString, std::vector<const DatFieldNames*>> byKey;  // kept for good
};

Table& table() {
  // Never destroyed: fields may still be released while the process ends.
  static Table* t = new Table;
  return *t;
}

// Equal texts, and a null text only for a null one: the names read back as given.
bool same(const QString& a, const QString& b) {
  if (a.size() != b.size() || a.isNull() != b.isNull()) return false;
  return a.constData() == b.constData() || a == b;  // the same texts, as a rule
}

bool matches(const DatFieldNames& n, const QString& key, const QString& label, const QString& tag) {
  return same(n.key, key) && same(n.label, label) && same(n.tag, tag);
}

}  // namespace

const DatFieldNames* DatFieldNames::none() {
  static const DatFieldNames* empty = new DatFieldNames;
  return empty;
}

const DatFieldNames* DatFieldNames::of(const QString& key, const QString& label, const QString& tag) {
  // Each thread remembers recent combinations by where their texts lie: the
  // fields of a typed record are bound with the same constant texts each time.
  // The slot is the top bits of the addresses' product with a large odd number,
  // so that the fields of one record type rarely push each other out.
  constexpr unsigned kCacheBits = 10;
  thread_local const DatFieldNames* cache[size_t{1} << kCacheBits] = {};
  const std::uint64_t mixed = reinterpret_cast<std::uintptr_t>(key.constData()) ^
                              reinterpret_cast<std::uintptr_t>(label.constData()) >> 3 ^
                              reinterpret_cast<std::uintptr_t>(tag.constData()) >> 6;
  const size_t slot = static_cast<size_t>(mixed * 0x9E3779B97F4A7C15ULL >> (64 - kCacheBits));
  if (const DatFieldNames* hit = cache[slot]; hit && matches(*hit, key, label, tag)) return hit;

  Table& t = table();
  const std::lock_guard<std::mutex> guard(t.lock);
  auto& list = t.byKey[key];
  for (const auto& n : list) {
    if (matches(*n, key, label, tag)) return cache[slot] = n;
  }
  bool ascii = !tag.isEmpty();
  for (const QChar c : tag) ascii = ascii && c.unicode() < 0x80;
  list.push_back(new DatFieldNames{key, label, tag, ascii ? tag.toLatin1() : QByteArray()});
  return cache[slot] = list.back();
}

}  // namespace ky
