/*
 * Keeps two maps that mirror each other, folder to table and table to folder, and a stamp for each
 * table in use. Only assign changes the two maps, and only touch writes stamps.
 */
#include "windows/InvTablePool.h"

namespace ky {

int InvTablePool::tableOf(int folder) const {
  const auto it = m_folderToTable.find(folder);
  return it == m_folderToTable.end() ? kNone : it->second;
}

int InvTablePool::folderOf(int table) const {
  const auto it = m_tableToFolder.find(table);
  return it == m_tableToFolder.end() ? kNone : it->second;
}

void InvTablePool::touch(int table) {
  // The range check keeps unknown numbers out of m_stamps, where leastRecentlyUsed could otherwise
  // pick a table that does not exist.
  if (table >= 0 && table < m_created) m_stamps[table] = m_nextStamp++;
}

qint64 InvTablePool::stamp(int table) const {
  const auto it = m_stamps.find(table);
  return it == m_stamps.end() ? 0 : it->second;
}

int InvTablePool::leastRecentlyUsed() const {
  int best = kNone;
  qint64 bestStamp = 0;
  for (const auto& [table, s] : m_stamps)
    if (best == kNone || s < bestStamp) {
      best = table;
      bestStamp = s;
    }
  return best;
}

InvTablePool::Assignment InvTablePool::assign(int folder) {
  Assignment a;
  if (const int held = tableOf(folder); held != kNone) {
    touch(held);
    a.table = held;
    return a;
  }
  if (m_created < m_bound) {
    a.table = m_created++;
    a.created = true;
  } else {
    // With a bound of 2 and folders 5, 6 and 7 assigned in turn, folder 7 takes table 0 and
    // previousFolder is 5.
    a.table = leastRecentlyUsed();
    a.reused = true;
    a.previousFolder = folderOf(a.table);
    // Without this the old folder would still claim the table.
    if (a.previousFolder != kNone) m_folderToTable.erase(a.previousFolder);
  }
  m_folderToTable[folder] = a.table;
  m_tableToFolder[a.table] = folder;
  touch(a.table);
  return a;
}

}  // namespace ky
