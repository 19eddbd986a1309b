#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/base/Variant.h"

namespace ky {

// The insertion-ordered dictionary of the whole system, in place of the scripting
// runtime's Dictionary: keys keep the order in which they were added and compare
// exactly, unless the text-compare mode (letter case ignored) is chosen while the
// dictionary is empty. A key keeps the spelling it was first added with.
class Dictionary {
 public:
  enum class CompareMode { Binary, Text };

  Dictionary() = default;
  explicit Dictionary(CompareMode mode) : m_mode(mode) {}

  CompareMode compareMode() const { return m_mode; }
  // Only an empty dictionary changes its mode; returns false otherwise.
  bool setCompareMode(CompareMode mode);

  int Count() const { return static_cast<int>(m_entries.size()); }
  bool isEmpty() const { return m_entries.empty(); }
  bool Exists(const QString& key) const { return find(key) >= 0; }

  // Adds a new key at the end; false (and nothing changes) when the key exists.
  bool Add(const QString& key, const Variant& value);
  // Sets the value of a key, adding the key at the end when it is new.
  void setItem(const QString& key, const Variant& value);
  // The value of a key, or `fallback` when it is missing (nothing is added).
  Variant item(const QString& key, const Variant& fallback = Variant()) const;
  // Position of a key in insertion order, or -1.
  int indexOf(const QString& key) const;
  bool Remove(const QString& key);
  void RemoveAll();
  // Gives an existing key a new spelling or name, keeping its place; false when
  // the old key is missing or the new one exists already.
  bool rename(const QString& oldKey, const QString& newKey);

  QStringList Keys() const;
  std::vector<Variant> Items() const;
  const QString& keyAt(int index) const { return m_entries[static_cast<size_t>(index)].first; }
  const Variant& valueAt(int index) const { return m_entries[static_cast<size_t>(index)].second; }

  // Ordered iteration over (key, value) pairs.
  using Entry = std::pair<QString, Variant>;
  std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
  std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

  // Same keys in the same order with equal values.
  bool operator==(const Dictionary& other) const { return m_entries == other.m_entries; }

 private:
  QString fold(const QString& key) const { return m_mode == CompareMode::Text ? key.toCaseFolded() : key; }
  void reindexFrom(size_t first);
  // Position of a key, or -1.
  int find(const QString& key) const;
  bool indexed() const { return m_mode == CompareMode::Text || m_entries.size() > kLinear; }

  // A few exact keys (the common dictionary of a record) are found by a scan,
  // which needs no hash table; more keys, or keys compared as text, are indexed.
  static constexpr size_t kLinear = 8;
  CompareMode m_mode = CompareMode::Binary;
  std::vector<Entry> m_entries;
  QHash<QString, int> m_index;  // folded key -> position, while indexed()
};

}  // namespace ky
