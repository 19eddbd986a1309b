/*
 * Flattens a compound file into a map from path to contents, using a list of storages still to
 * visit instead of recursion.
 */
#include "CompoundTestContents.h"

#include <utility>
#include <vector>

#include "foundation/storage/CompoundStorage.h"
#include "foundation/storage/CompoundStream.h"

namespace ky::test {

CompoundContents compoundContents(const CompoundFile& file) {
  CompoundContents seen;
  std::vector<std::pair<CompoundStorage, QString>> todo{{file.root(), QString()}};
  while (!todo.empty()) {
    auto [st, prefix] = todo.back();
    todo.pop_back();
    for (const CompoundEntry& e : st.entries()) {
      if (e.kind == CompoundEntryKind::Storage) {
        // Indexing alone creates the entry, so a storage without children still appears in the
        // map.
        seen[prefix + e.name + QLatin1Char('/')];
        todo.push_back({st.openStorage(e.name), prefix + e.name + QLatin1Char('/')});
      } else {
        seen[prefix + e.name] = st.openStream(e.name).readAll();
      }
    }
  }
  return seen;
}

}  // namespace ky::test
