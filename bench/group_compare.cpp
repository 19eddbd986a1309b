// Compares a local group map of 10,000 entries with a map answer of 10,000 objects
// that differ in 5 % (250 changed checksums, 125 objects only on the service, 125
// only in the local map), then writes the map file and reads it back. Beside it, in
// the same run, `sort | comm` finds the differing names of the same two name lists
// (LC_ALL=C). Each figure is the best of five rounds in wall-clock time.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <pugixml.hpp>
#include <random>
#include <vector>

#include "service/CSyncGroup.h"
#include "service/ISyncGroupOwner.h"

using namespace ky;

namespace {

constexpr int kObjects = 10000;
// The three differences don't overlap: ids 0 to 124 are only local, 125 to 374 have a changed
// checksum, and 10000 to 10124 are only in the answer. The check at the end relies on this.
constexpr int kChanged = 250, kOnlyService = 125, kOnlyLocal = 125;
constexpr int kRounds = 5;

// Stands in for the program's files: it reports the entries of `local` as the objects found, and a
// delete only raises a counter, so `local` stays the same from round to round.
class MemoryOwner : public ISyncGroupOwner {
 public:
  void QueryObjs(CSyncGroup& group) override {
    for (const auto& [name, cs] : local) group.QueryResult(name, cs, 0);
  }
  // The checksums made here are plain numbers, so the text itself serves as the size; no file is
  // needed.
  void getSize(const QString&, const QString& checksum, qint64& size) override { size = checksum.toLongLong(); }
  void DelObj(const QString&, const QString&) override { ++deleted; }
  std::vector<std::pair<QString, QString>> local;
  int deleted = 0;
};

template <class F>
double best(F f) {
  double b = 1e30;
  for (int i = 0; i < kRounds; ++i) {
    QElapsedTimer t;
    t.start();
    f();
    b = std::min(b, double(t.nsecsElapsed()) / 1e6);
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir tmp;
  // The comparison rounds get a subfolder of their own, apart from the folder where the map file
  // is written and read back later.
  if (!tmp.isValid() || !QDir().mkpath(tmp.path() + QStringLiteral("/compare"))) return 1;

  // The two name lists, in an order that is not sorted.
  std::vector<int> ids(kObjects + kOnlyService);
  for (int i = 0; i < int(ids.size()); ++i) ids[size_t(i)] = i;
  std::mt19937 rng(7);
  std::shuffle(ids.begin(), ids.end(), rng);
  // Padding to six digits gives names of equal length: id 42 becomes sub/object-000042.gif.
  auto nameOf = [](int i) { return QStringLiteral("sub/object-%1.gif").arg(i, 6, 10, QLatin1Char('0')); };
  // Local: ids [0, kObjects); service: ids [kOnlyLocal, kObjects + kOnlyService).
  std::vector<std::pair<QString, QString>> local;
  QByteArray answer = "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><GroupMapResp timestamp=\"1700000000\">"
                      "<Map><BaseURL>http://127.0.0.1/x/</BaseURL><Images>";
  QByteArray localNames, serviceNames;
  for (int id : ids) {
    const QString name = nameOf(id);
    const QString cs = QString::number(1000 + id);
    if (id < kObjects) {
      local.emplace_back(name, cs);
      localNames += name.toUtf8() + '\n';
    }
    if (id >= kOnlyLocal) {
      // Id 125 has checksum 1125 locally and 5125 in the answer; id 375 is the first past the
      // changed range and has 1375 on both sides.
      const QString scs = id >= kOnlyLocal && id < kOnlyLocal + kChanged ? QString::number(5000 + id) : cs;
      answer += "<File name=\"" + name.toUtf8() + "\" timestamp=\"1600000000\" checksum=\"" + scs.toUtf8() +
                "\" url=\"" + name.toUtf8() + "\"/>";
      serviceNames += name.toUtf8() + '\n';
    }
  }
  answer += "</Images></Map></GroupMapResp></KyClientResponse>";

  // The group's comparison: the local map and the owner's scan, the answer parsed.
  MemoryOwner owner;
  owner.local = local;
  CSyncGroup::Plan plan;
  int deleted = 0;
  double parseMs = 1e30, compareMs = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    // Reset in each round, so the printed count is that of one comparison and not the sum of five.
    owner.deleted = 0;
    auto group = std::make_unique<CSyncGroup>(owner);
    group->setMapFolder(tmp.path() + QStringLiteral("/compare"));
    group->init(QStringLiteral("IMAGES"), QStringLiteral("Images"), QStringLiteral("Image"), 1, false, QString(),
                false, false, true);
    group->StartGroupActions();
    // The map is filled before the timer starts, so this work is not part of the comparison's
    // figure.
    for (const auto& [name, cs] : local) group->AddObjToMap(name, cs, 1500000000);
    QElapsedTimer t;
    t.start();
    auto doc = std::make_shared<pugi::xml_document>();
    doc->load_buffer(answer.constData(), size_t(answer.size()));
    const double parsed = double(t.nsecsElapsed()) / 1e6;
    plan = group->compareAnswer(doc);
    // The same timer runs on from the parsing, so this total includes it. The two minimums are
    // kept separately and may come from different rounds.
    const double total = double(t.nsecsElapsed()) / 1e6;
    parseMs = std::min(parseMs, parsed);
    compareMs = std::min(compareMs, total);
    deleted = owner.deleted;
  }

  // The map file written once and read back.
  auto group = std::make_unique<CSyncGroup>(owner);
  group->setMapFolder(tmp.path());
  group->init(QStringLiteral("IMAGES"), QStringLiteral("Images"), QStringLiteral("Image"), 1, false, QString(), false,
              false, true);
  int round = 0;
  // The figure covers adding the 10,000 entries as well as ending the group's actions. The
  // timestamp grows by one per round, so no round hands over the same entries as the one before.
  const double writeMs = best([&] {
    group->StartGroupActions();
    for (const auto& [name, cs] : local) group->AddObjToMap(name, cs, 1500000000 + round);
    ++round;
    group->EndGroupActions();
  });
  int readBack = 0;
  const double readMs = best([&] {
    // This owner's `local` is empty, so the entries counted below can't come from its scan. The
    // folder is set before init, after which the items are read.
    MemoryOwner o;
    auto g = std::make_unique<CSyncGroup>(o);
    g->setMapFolder(tmp.path());
    g->init(QStringLiteral("IMAGES"), QStringLiteral("Images"), QStringLiteral("Image"), 1, false, QString(), false,
            false, true);
    readBack = int(g->items().size());
  });

  // The outside reference: the same two name lists through sort and comm.
  const QString a = tmp.path() + QStringLiteral("/local.txt"), b = tmp.path() + QStringLiteral("/service.txt");
  {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::WriteOnly) || !fb.open(QIODevice::WriteOnly)) return 1;
    fa.write(localNames);
    fb.write(serviceNames);
  }
  QByteArray commOut;
  const double commMs = best([&] {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // comm needs its input in the order it compares by, so sort and comm must run under the same
    // locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    // comm -3 drops the names found in both lists, leaving 125 + 125 = 250. The changed objects
    // have the same name on both sides and don't show, so this count is lower than the plan's 375
    // downloads.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("sort '%1' > '%1.s' && sort '%2' > '%2.s' && comm -3 '%1.s' '%2.s' | wc -l")
                                       .arg(a, b)});
    p.waitForFinished(-1);
    commOut = p.readAllStandardOutput().trimmed();
  });

  std::printf("group_compare: %d local entries, %d objects in the answer\n", kObjects, kObjects - kOnlyLocal + kOnlyService);
  std::printf("  answer parsed and compared            %8.2f ms  -> %lld downloads, %d local deletes\n", compareMs,
              static_cast<long long>(plan.downloads.size()), deleted);
  std::printf("    of which parsing the answer        %8.2f ms\n", parseMs);
  std::printf("  map file written                      %8.2f ms\n", writeMs);
  std::printf("  map file read back                    %8.2f ms  -> %d entries\n", readMs, readBack);
  std::printf("  sort | comm on the two name lists     %8.2f ms  -> %s differing names\n", commMs, commOut.constData());
  // Expects 250 + 125 = 375 downloads, 125 deletes and 10,000 entries read back; a mismatch makes
  // the exit code 1. The count from comm is printed but not checked.
  const bool right = plan.downloads.size() == kChanged + kOnlyService && deleted == kOnlyLocal && readBack == kObjects;
  std::printf("  %s\n", right ? "the plan matches the differences" : "THE PLAN DOES NOT MATCH THE DIFFERENCES");
  return right ? 0 : 1;
}
