#pragma once

#include <QtGlobal>
#include <map>

namespace ky {

// Which folder each table of the inventory manager shows. At most `bound` tables
// exist; while fewer are in use a folder gets the next new table, afterwards the
// table used longest ago is handed over (its folder loses it). Every use of a table
// gives it a new stamp from one counter, so no two tables share a stamp and the one
// to reuse is always clear. Tables are numbered from 0 in the order of creation.
class InvTablePool {
 public:
  static constexpr int kNone = -1;
  // What assign did: the table, whether it is a new one, and the folder that lost it
  // (kNone when the table was new or free).
  struct Assignment {
    int table = kNone;
    bool created = false;
    bool reused = false;
    int previousFolder = kNone;
  };

  explicit InvTablePool(int bound) : m_bound(bound < 1 ? 1 : bound) {}

  int bound() const { return m_bound; }
  int tablesCreated() const { return m_created; }
  // The table of a folder, or kNone.
  int tableOf(int folder) const;
  // The folder a table shows, or kNone.
  int folderOf(int table) const;
  bool hasTable(int folder) const { return tableOf(folder) != kNone; }
  // A new stamp for the table (nothing for a table that is not in use).
  void touch(int table);
  qint64 stamp(int table) const;
  // Gives folder a table as described above and stamps it; a folder that has one
  // keeps it (stamped again, nothing else changes).
  Assignment assign(int folder);
  // The table in use with the smallest stamp, or kNone.
  int leastRecentlyUsed() const;

 private:
  int m_bound;
  int m_created = 0;
  qint64 m_nextStamp = 1;
  std::map<int, int> m_folderToTable;
  std::map<int, int> m_tableToFolder;
  std::map<int, qint64> m_stamps;
};

}  // namespace ky
