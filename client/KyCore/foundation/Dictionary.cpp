/*
 * Maps text keys to values while keeping insertion order. Entries sit in a vector, and m_index
 * maps each folded key to its position there, so each change of position must reach both.
 */
#include "foundation/Dictionary.h"

namespace ky {

bool Dictionary::setCompareMode(CompareMode mode) {
  // With entries present, the call succeeds only for the mode already set, since the index is not
  // rebuilt here.
  if (!m_entries.empty()) return mode == m_mode;
  m_mode = mode;
  return true;
}

bool Dictionary::Add(const QString& key, const Variant& value) {
  const QString k = fold(key);
  if (m_index.contains(k)) return false;
  m_index.insert(k, static_cast<int>(m_entries.size()));
  m_entries.emplace_back(key, value);
  return true;
}

// An existing entry keeps its position and its original key spelling.
void Dictionary::setItem(const QString& key, const Variant& value) {
  auto it = m_index.constFind(fold(key));
  if (it != m_index.constEnd()) {
    m_entries[static_cast<size_t>(*it)].second = value;
    return;
  }
  Add(key, value);
}

Variant Dictionary::item(const QString& key, const Variant& fallback) const {
  auto it = m_index.constFind(fold(key));
  return it == m_index.constEnd() ? fallback : m_entries[static_cast<size_t>(*it)].second;
}

int Dictionary::indexOf(const QString& key) const { return m_index.value(fold(key), -1); }

void Dictionary::reindexFrom(size_t first) {
  for (size_t i = first; i < m_entries.size(); ++i) m_index[fold(m_entries[i].first)] = static_cast<int>(i);
}

bool Dictionary::Remove(const QString& key) {
  const QString k = fold(key);
  auto it = m_index.find(k);
  if (it == m_index.end()) return false;
  const size_t pos = static_cast<size_t>(*it);
  m_index.erase(it);
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
  // Erasing moves later entries down by one: after removing position 1 of four, the old 2 and 3
  // are indexed as 1 and 2.
  reindexFrom(pos);
  return true;
}

void Dictionary::RemoveAll() {
  m_entries.clear();
  m_index.clear();
}

bool Dictionary::rename(const QString& oldKey, const QString& newKey) {
  auto it = m_index.find(fold(oldKey));
  if (it == m_index.end()) return false;
  const int pos = *it;
  // Keys that fold alike are the same entry, so a change of spelling alone is allowed; another
  // entry's key is refused.
  if (fold(oldKey) != fold(newKey) && m_index.contains(fold(newKey))) return false;
  m_index.erase(it);
  m_index.insert(fold(newKey), pos);
  m_entries[static_cast<size_t>(pos)].first = newKey;
  return true;
}

QStringList Dictionary::Keys() const {
  QStringList keys;
  keys.reserve(Count());
  for (const auto& e : m_entries) keys << e.first;
  return keys;
}

std::vector<Variant> Dictionary::Items() const {
  std::vector<Variant> items;
  items.reserve(m_entries.size());
  for (const auto& e : m_entries) items.push_back(e.second);
  return items;
}

}  // namespace ky
