// libFuzzer target of the compound-file reader: any input either is refused or opens;
// an opened file reads in full, takes changes and commits into a file that opens again
// with those changes.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/storage/CompoundFile.h"

using namespace ky;

namespace {

// Stops the run with the line and the engine's error when an expectation fails.
#define check(ok) ((ok) ? void() : fail(__LINE__, f.errorText(), g.errorText()))
[[noreturn]] void fail(int line, const QString& first, const QString& second) {
  std::fprintf(stderr, "expectation at line %d failed: %s / %s\n", line, qPrintable(first), qPrintable(second));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CompoundFile f;
  CompoundFile g;
  if (!f.openFromMemory(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) return 0;
  // Read everything (bounded: a small input cannot name much data, but a stream may claim
  // a large size within the sectors it has).
  qint64 budget = 64 << 20;
  std::vector<CompoundStorage> todo{f.root()};
  int storages = 0;
  while (!todo.empty() && storages < 10000) {
    CompoundStorage st = todo.back();
    todo.pop_back();
    ++storages;
    for (const CompoundEntry& e : st.entries()) {
      if (e.kind == CompoundEntryKind::Storage) {
        CompoundStorage sub = st.openStorage(e.name);
        check(sub.isValid());
        todo.push_back(sub);
      } else if (budget > 0) {
        const QByteArray bytes = st.openStream(e.name).read(0, budget);
        budget -= bytes.size();
      }
    }
  }
  // Change and commit; the result must open and hold the change.
  CompoundStorage root = f.root();
  const QList<CompoundEntry> entries = root.entries();
  if (!entries.isEmpty()) check(root.destroyElement(entries.first().name));
  if (entries.size() > 1) {
    const QString name = entries.last().name;
    if (root.elementKind(QStringLiteral("renamed")) == CompoundEntryKind::None)
      check(root.renameElement(name, QStringLiteral("renamed")));
  }
  CompoundStream s = root.createStream(QStringLiteral("fuzz-new"), true);
  check(s.isValid());
  const QByteArray small(300, 's');
  const QByteArray large(5000, 'L');
  check(s.write(0, small));
  CompoundStorage sub = root.createStorage(QStringLiteral("fuzz-sub"), true);
  check(sub.isValid());
  check(sub.createStream(QStringLiteral("big")).write(0, large));
  check(f.commit());
  check(g.openFromMemory(f.image()));
  check(g.root().openStream(QStringLiteral("fuzz-new")).readAll() == small);
  check(g.root().openStorage(QStringLiteral("fuzz-sub")).openStream(QStringLiteral("big")).readAll() == large);
  return 0;
}
