/*
 * Keeps the entries in a vector in insertion order and finds a key either by scanning it or
 * through a hash of folded keys to positions. Lookups and keyed changes start with find(), which
 * picks the way by indexed(). So each change must leave m_index matching the vector while
 * indexed() holds, and empty otherwise.
 */
#include "foundation/base/Dictionary.h"

namespace ky {

bool Dictionary::setCompareMode(CompareMode mode) {
  // Keys already stored were compared and folded under the old mode, so only asking for the same
  // mode succeeds here.
  if (!m_entries.empty()) return mode == m_mode;
  m_mode = mode;
  return true;
}

int Dictionary::find(const QString& key) const {
  if (!indexed()) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (m_entries[i].first == key) return static_cast<int>(i);
    }
    return -1;
  }
  return m_index.value(fold(key), -1);
}

bool Dictionary::Add(const QString& key, const Variant& value) {
  if (find(key) >= 0) return false;
  m_entries.emplace_back(key, value);
  // Text mode indexes from the first key. In binary mode keys 1 to 8 stay unindexed, the ninth
  // puts all nine into the table, and later ones go in singly.
  if (m_mode == CompareMode::Text) m_index.insert(fold(key), static_cast<int>(m_entries.size() - 1));
  else if (m_entries.size() == kLinear + 1) reindexFrom(0);  // the table starts here
  else if (indexed()) m_index.insert(key, static_cast<int>(m_entries.size() - 1));
  return true;
}

void Dictionary::setItem(const QString& key, const Variant& value) {
  const int pos = find(key);
  if (pos >= 0) {
    m_entries[static_cast<size_t>(pos)].second = value;
    return;
  }
  Add(key, value);
}

Variant Dictionary::item(const QString& key, const Variant& fallback) const {
  const int pos = find(key);
  return pos < 0 ? fallback : m_entries[static_cast<size_t>(pos)].second;
}

int Dictionary::indexOf(const QString& key) const { return find(key); }

void Dictionary::reindexFrom(size_t first) {
  // Reached in binary mode when a removal takes the count from 9 to 8: scanning takes over, and
  // stale positions must not remain.
  if (!indexed()) {
    m_index.clear();
    return;
  }
  for (size_t i = first; i < m_entries.size(); ++i) m_index[fold(m_entries[i].first)] = static_cast<int>(i);
}

bool Dictionary::Remove(const QString& key) {
  const int found = find(key);
  if (found < 0) return false;
  const size_t pos = static_cast<size_t>(found);
  // Must precede the erase, which shifts positions and can turn indexed() off.
  if (indexed()) m_index.remove(fold(m_entries[pos].first));
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
  reindexFrom(pos);
  return true;
}

void Dictionary::RemoveAll() {
  m_entries.clear();
  m_index.clear();
}

bool Dictionary::rename(const QString& oldKey, const QString& newKey) {
  const int pos = find(oldKey);
  if (pos < 0) return false;
  // With equal folds, as "abc" to "ABC" in text mode, find(newKey) would hit this very entry, so
  // the duplicate check is skipped.
  if (fold(oldKey) != fold(newKey) && find(newKey) >= 0) return false;
  if (indexed()) {
    m_index.remove(fold(m_entries[static_cast<size_t>(pos)].first));
    m_index.insert(fold(newKey), pos);
  }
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
