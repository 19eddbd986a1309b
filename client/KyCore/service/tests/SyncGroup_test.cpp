// Synchronisation groups: the merge rules of local changes, the map file, the
// comparison of a map answer with the local map, and whole runs of a folder group
// against the fake service (downloads, uploads, deletes, refused names, broken
// answers).
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <unistd.h>

#include "ServiceTestEnv.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/CatalogueFolder.h"
#include "app/ISyncFileGroupOwner.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/base/Variant.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "service/CSync.h"
#include "service/CSyncGroup.h"
#include "service/CSyncGroupFS.h"
#include "service/ISyncGroupOwner.h"
#include "service/SyncClock.h"

using namespace ky;
using namespace ky::test;

namespace {

// In seconds, like the times in the map and in the pending actions. FixedClock multiplies it by
// 1000 because its interface wants milliseconds.
constexpr qint64 kNow = 1688239800;  // 1 July 2023 19:30 UTC

// Leaves the checksum unset. A test that needs the map to announce something other than the
// content sets it afterwards, as the download length test does.
fake::FakeGroupObject object(const QString& name, qint64 timestamp, const QByteArray& content) {
  fake::FakeGroupObject o;
  o.name = name;
  o.timestamp = timestamp;
  o.content = content;
  return o;
}

class FixedClock : public SyncClock {
 public:
  qint64 nowMSecsSinceEpoch() const override { return kNow * 1000; }
};

// An owner that keeps its objects in memory: it reports `local` when asked and
// records what the group asks of it.
class MemoryOwner : public ISyncGroupOwner {
 public:
  // The owner stores names and checksums but no times, so the third argument is a fixed -1. QMap
  // iterates in key order, so the objects are reported sorted by name.
  void QueryObjs(CSyncGroup& group) override {
    for (auto it = local.cbegin(); it != local.cend(); ++it) group.QueryResult(it.key(), it.value(), -1);
  }
  // Reads the checksum as the size, so "10" means 10 bytes; an empty or non-numeric checksum gives
  // 0.
  void getSize(const QString&, const QString& checksum, qint64& size) override { size = checksum.toLongLong(); }
  // The checksum is an output: the group gets back the one from the service's element, and `local`
  // takes the same value, so a later QueryObjs reports what was just received.
  void AddObj(const QString& name, pugi::xml_node& node, QString& checksum) override {
    added << name;
    checksum = QString::fromUtf8(node.attribute("checksum").as_string());
    local[name] = checksum;
  }
  void ModObj(const QString& name, pugi::xml_node& node, QString& checksum) override {
    changed << name;
    checksum = QString::fromUtf8(node.attribute("checksum").as_string());
    local[name] = checksum;
  }
  // Records the name and the reason before dropping the object, so a test can tell a delete that
  // was requested from an object that was simply not there.
  void DelObj(const QString& name, const QString& reason) override {
    deleted << name;
    reasons << reason;
    local.remove(name);
  }
  QMap<QString, QString> local;
  QStringList added, changed, deleted, reasons;
};

// Gives each test a map folder of its own. Groups made with the same tag share one file there,
// Tests.map by default, so a second group made from the same folder shows what the first one
// really wrote. That is how these tests check what is stored without reading the file format
// themselves.
class GroupTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so this one has to stop by
    // itself.
    if (HasFatalFailure()) return;
    mapDir = rootFile(QStringLiteral("maps"));
    ASSERT_TRUE(QDir().mkpath(mapDir));
  }
  // The group keeps working with the owner it is given, since a comparison calls the owner's
  // DelObj, so the owner must outlive the group. Tests therefore declare the owner first.
  std::unique_ptr<CSyncGroup> makeGroup(ISyncGroupOwner& owner, bool upload, bool sliced = false,
                                        const QString& tag = QStringLiteral("Tests")) {
    auto g = std::make_unique<CSyncGroup>(owner);
    // The folder has to be set before init: the group returned here already holds the entries of
    // an existing map file, and the folder and the tag decide which file that is.
    g->setMapFolder(mapDir);
    g->setClock(std::make_shared<FixedClock>());
    g->init(QStringLiteral("TESTS"), tag, QStringLiteral("File"), 1, upload, QString(), false, sliced, true);
    return g;
  }
  static RpcDocument answer(const QByteArray& inner) {
    auto doc = std::make_shared<pugi::xml_document>();
    const QByteArray text = "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/>" + inner + "</KyClientResponse>";
    // EXPECT, because ASSERT cannot be used in a function that returns a value. load_buffer copies
    // the text, so the document stays valid after the local buffer is gone.
    EXPECT_TRUE(doc->load_buffer(text.constData(), size_t(text.size())));
    return doc;
  }
  QString mapDir;
};

// ----- recording local changes

struct MergeCase {
  const char* what;
  std::vector<std::pair<char, qint64>> steps;  // A(dd), U(pdate), D(elete), R(emove) with their times
  const char* action;                          // the pending action afterwards ("" for none)
  bool mapped;                                 // whether the map still has the entry
};

// Each case starts with x in the map and no pending action, applies its steps in order and checks
// the one action left. An add at 10 followed by an update at 20 gives "Add:20": the kind stays
// Add, while the time moves to the last change. An add followed by a delete or remove cancels out
// and leaves neither action nor map entry.
TEST_F(GroupTest, LocalChangesMergeWithThePendingAction) {
  const MergeCase cases[] = {
      {"added then deleted leaves nothing", {{'A', 10}, {'D', 20}}, "", false},
      {"added then removed leaves nothing", {{'A', 10}, {'R', 20}}, "", false},
      {"an update over an add stays an add", {{'A', 10}, {'U', 20}}, "Add:20", true},
      {"a delete over an update is a delete", {{'U', 10}, {'D', 20}}, "Delete:20", false},
      {"a remove over an update is a remove", {{'U', 10}, {'R', 20}}, "Remove:20", false},
      {"an add over a delete is an add", {{'D', 10}, {'A', 20}}, "Add:20", true},
      {"updates keep the last time", {{'U', 10}, {'U', 30}}, "Update:30", true},
      {"a delete alone", {{'D', 10}}, "Delete:10", false},
      {"time -1 is the service clock", {{'U', -1}}, "Update:1688239800", true},
  };
  for (const MergeCase& c : cases) {
    MemoryOwner owner;
    // Without this the new group would read the map and the pending action of the previous case.
    QFile::remove(mapDir + QStringLiteral("/Tests.map"));
    auto g = makeGroup(owner, true);
    // AddObjToMap enters the object as known to both sides, without a pending action, unlike
    // AddObj in the steps below.
    g->AddObjToMap(QStringLiteral("x"), QStringLiteral("5"), 1);
    // A count other than 0, so that the 0 expected after the steps proves that a local change
    // clears it.
    g->setCount(7);
    for (const auto& [op, ts] : c.steps) {
      switch (op) {
        case 'A': g->AddObj(QStringLiteral("x"), QStringLiteral("9"), ts); break;
        case 'U': g->ModObj(QStringLiteral("x"), QStringLiteral("9"), ts); break;
        case 'D': g->DelObj(QStringLiteral("x"), ts); break;
        case 'R': g->RemoveObj(QStringLiteral("x"), ts); break;
      }
    }
    // A key without an action reads as empty text, which is how the cases with "" are met.
    EXPECT_EQ(g->Actions().item(QStringLiteral("x")).toString(), QString::fromLatin1(c.action)) << c.what;
    EXPECT_EQ(g->map().Exists(QStringLiteral("x")), c.mapped) << c.what;
    EXPECT_EQ(g->mapTime(), 0) << c.what;
    EXPECT_EQ(g->count(), 0) << c.what;
  }
}

TEST_F(GroupTest, IgnoredActionsRecordNothing) {
  MemoryOwner owner;
  auto g = makeGroup(owner, true);
  // Taken after the group is made, so that only writes caused by the actions are counted.
  const int writes = g->mapWrites();
  g->setIgnoreActions(true);
  g->AddObj(QStringLiteral("a"), QStringLiteral("1"), 5);
  g->DelObj(QStringLiteral("b"), 5);
  // Recording is switched on again before the checks: what was ignored must be lost, not held back
  // until now.
  g->setIgnoreActions(false);
  EXPECT_TRUE(g->Actions().isEmpty());
  EXPECT_TRUE(g->items().isEmpty());
  EXPECT_EQ(g->mapWrites(), writes);
}

TEST_F(GroupTest, AThousandAdditionsInOneGroupOfActionsWriteTheMapOnce) {
  MemoryOwner owner;
  auto g = makeGroup(owner, true);
  const int writes = g->mapWrites();
  g->StartGroupActions();
  g->StartGroupActions();  // nested: only the outermost end writes
  // The times run from 100 to 1099, so obj999 must come back as "Add:1099".
  for (int i = 0; i < 1000; ++i) g->AddObj(QStringLiteral("obj%1").arg(i), QString::number(i), 100 + i);
  g->EndGroupActions();
  // The inner end closes one of two levels, so nothing is written yet.
  EXPECT_EQ(g->mapWrites(), writes);
  g->EndGroupActions();
  EXPECT_EQ(g->mapWrites(), writes + 1);

  MemoryOwner other;
  // This group can know the additions only from the file, so its 1000 items prove that the single
  // write held them all.
  auto back = makeGroup(other, true);
  EXPECT_EQ(back->items().size(), 1000);
  EXPECT_EQ(back->Actions().item(QStringLiteral("obj999")).toString(), QStringLiteral("Add:1099"));
  // Outside a group of actions every change is written at once.
  g->ModObj(QStringLiteral("obj1"), QStringLiteral("77"), 5000);
  EXPECT_EQ(g->mapWrites(), writes + 2);
}

// ----- the map file

TEST_F(GroupTest, TheMapFileKeepsEntriesActionsAndTimeStamp) {
  MemoryOwner owner;
  auto g = makeGroup(owner, true);
  g->StartGroupActions();
  // "zeta.xml" goes in before "sub/alpha.htm", so the order expected from items() below is the
  // order of entry and not an alphabetical one.
  g->AddObjToMap(QStringLiteral("zeta.xml"), QStringLiteral("120"), 1000);
  // An empty checksum and time 0 are a valid entry and must survive the file as they are.
  g->AddObjToMap(QStringLiteral("sub/alpha.htm"), QString(), 0);
  g->AddObj(QStringLiteral("new.gif"), QStringLiteral("33"), 2000);
  // This name was never in the map. Its pending delete must be stored all the same, although
  // items() does not list it.
  g->DelObj(QStringLiteral("gone.gif"), 2100);
  g->EndGroupActions();

  MemoryOwner other;
  auto back = makeGroup(other, true);
  EXPECT_EQ(back->map(), g->map());
  EXPECT_EQ(back->Actions(), g->Actions());
  EXPECT_EQ(back->items(), (QStringList{QStringLiteral("zeta.xml"), QStringLiteral("sub/alpha.htm"), QStringLiteral("new.gif")}));
  EXPECT_EQ(back->Actions().item(QStringLiteral("gone.gif")).toString(), QStringLiteral("Delete:2100"));
  // Start values that a real entry would not give, so an output that getMapEntry left untouched
  // cannot pass for the empty checksum and the time 0.
  QString cs = QStringLiteral("unset");
  qint64 ts = -5;
  back->getMapEntry(QStringLiteral("sub/alpha.htm"), cs, ts);
  EXPECT_EQ(cs, QString());
  EXPECT_EQ(ts, 0);
}

TEST_F(GroupTest, TheMapFileRoundTripKeepsTheTimeStamp) {
  // The map time is only set by a completed run: write a map through a run-less
  // comparison and the end of phase 2 is not reached, so set it through the file.
  MemoryOwner owner;
  {
    auto g = makeGroup(owner, false);
    // Outside a group of actions this writes the file at once, so the stream exists when GetStream
    // asks for it below. The scope ends the group before the test opens the file itself.
    g->AddObjToMap(QStringLiteral("a"), QStringLiteral("1"), 10);
  }
  // Rewrite the stream with a time stamp, as a finished run leaves it.
  {
    CSysStorageOLE st;
    ASSERT_TRUE(st.init(QStringLiteral("map"), mapDir + QStringLiteral("/Tests.map")));
    SysStreamRef s = st.GetStream(QStringLiteral("Tests.map"));
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->setContents(QStringLiteral("<Map timestamp=\"1700000000\" appVersion=\"XXXX\"><Tests>"
                                              "<File name=\"a\" checksum=\"1\" timestamp=\"10\"/></Tests>"
                                              "<Actions><Update name=\"a\" timestamp=\"11\"/></Actions></Map>")));
    // setContents fills the stream object and WriteContents stores it. Stream and storage are then
    // both finalized before a group opens the file again.
    ASSERT_TRUE(s->WriteContents());
    s->Finalize();
    st.Finalize();
  }
  MemoryOwner other;
  other.local[QStringLiteral("a")] = QStringLiteral("1");
  auto g = makeGroup(other, false);
  EXPECT_EQ(g->mapTime(), 1700000000);
  EXPECT_EQ(g->Actions().item(QStringLiteral("a")).toString(), QStringLiteral("Update:11"));
  // One local change has two effects on the file: the entry becomes time 12 with checksum 2, and
  // the map time 1700000000 falls back to 0.
  g->ModObj(QStringLiteral("a"), QStringLiteral("2"), 12);
  MemoryOwner third;
  auto back = makeGroup(third, false);
  EXPECT_EQ(back->mapTime(), 0);  // a local change asks for the whole map next time
  // A map entry is stored as "time:checksum", while a pending action is "Action:time", such as
  // "Update:11" above.
  EXPECT_EQ(back->map().item(QStringLiteral("a")).toString(), QStringLiteral("12:2"));
}

// Runs the same checks on two kinds of damage: a file that is no compound file, and a proper
// compound file whose stream holds broken XML. In both the old bytes must survive under another
// name, and the group must start empty and be able to write again.
TEST_F(GroupTest, AMapThatCannotBeReadIsKeptAsideAndTheGroupStartsAfresh) {
  const QString path = mapDir + QStringLiteral("/Tests.map");
  for (int kind = 0; kind < 2; ++kind) {
    QFile::remove(path);
    // Clears the whole folder, because the .damaged file of the first pass would otherwise satisfy
    // the check of the second.
    for (const QString& f : QDir(mapDir).entryList(QDir::Files)) QFile::remove(mapDir + QLatin1Char('/') + f);
    if (kind == 0) {
      // Not a compound file at all.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // The file object ends with this block, which flushes the text to disk before it is read
      // back below.
      f.write("this is no map file");
    } else {
      // A compound file whose stream is no map.
      CSysStorageOLE st;
      ASSERT_TRUE(st.init(QStringLiteral("map"), path));
      SysStreamRef s = st.GetOrCreateStream(QStringLiteral("Tests.map"));
      // The text breaks off inside an attribute. The time 5 at its start is readable, but the
      // group must not take it: mapTime() is expected to be 0.
      ASSERT_TRUE(s->setContents(QStringLiteral("<Map timestamp=\"5\"><Tests><File name=")));
      ASSERT_TRUE(s->WriteContents());
      s->Finalize();
      st.Finalize();
    }
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Kept to compare byte for byte, so the file set aside must be the original and not a repaired
    // copy.
    const QByteArray before = original.readAll();
    original.close();

    MemoryOwner owner;
    // Making the group is enough to set the damaged file aside; no run is needed.
    auto g = makeGroup(owner, false);
    EXPECT_TRUE(g->items().isEmpty()) << kind;
    EXPECT_EQ(g->mapTime(), 0) << kind;
    QFile aside(path + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << kind;
    EXPECT_EQ(aside.readAll(), before) << kind;
    // The group goes on with a map file of its own.
    g->AddObjToMap(QStringLiteral("a"), QStringLiteral("1"), 3);
    MemoryOwner other;
    // A further group reads the entry back, which proves that a new, readable map file stands at
    // the old path.
    EXPECT_EQ(makeGroup(other, false)->items(), QStringList{QStringLiteral("a")}) << kind;
  }
}

// ----- the comparison

struct CompareCase {
  // Printed when a check fails, but its opening words also switch on extra checks at the end of
  // the loop: "equal checksums are in step" and "without". Rewording such a text silently drops
  // its check, and a new case that begins with "without" must have c in its map.
  const char* what;
  bool upload;
  bool sliced;
  std::vector<std::tuple<const char*, const char*, qint64>> map;  // name, checksum, time
  std::vector<std::pair<const char*, const char*>> actions;        // name, "<Action>:<time>"
  QByteArray list;  // the objects of the answer (inside <Tests>), or a whole GroupMapResp
  // The first three lists are compared with the plan that the comparison returns, the last with
  // the deletes the owner was asked for.
  QStringList downloads, uploads, serviceDeletes, localDeletes;
};

// The attributes are placed directly after "<Map", so they must begin with a space, as in "
// upload_only='TRUE'".
QByteArray mapResp(const QByteArray& objects, const QByteArray& mapAttrs = QByteArray()) {
  return "<GroupMapResp timestamp=\"500\"><Map" + mapAttrs + "><BaseURL>http://h/</BaseURL><Tests>" + objects +
         "</Tests></Map></GroupMapResp>";
}

// Builds map, pending actions and answer for each case and compares once, without a run. The two
// ties go opposite ways: at equal times a differing object is downloaded, so the service wins,
// while a pending delete is carried out on the service, so the local side wins. With the service
// at 100, "Delete:100" deletes there, but "Delete:99" fetches the object again.
TEST_F(GroupTest, TheComparisonDecidesDownloadsUploadsAndDeletes) {
  // Short names for the expected lists; c is also the object that the "without" cases must leave
  // in the map.
  const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
  const CompareCase cases[] = {
      {"different checksums at equal times: the service wins the tie", true, false, {{"a", "10", 100}}, {},
       mapResp("<File name='a' timestamp='100' checksum='11' url='a'/>"), {a}, {}, {}, {}},
      {"a newer local object is uploaded", true, false, {{"a", "10", 200}}, {},
       mapResp("<File name='a' timestamp='100' checksum='11' url='a'/>"), {}, {a}, {}, {}},
      {"a newer local object stays as it is without uploads", false, false, {{"a", "10", 200}}, {},
       mapResp("<File name='a' timestamp='100' checksum='11' url='a'/>"), {}, {}, {}, {}},
      {"equal checksums are in step", true, false, {{"a", "10", 5}}, {{"a", "Update:5"}},
       mapResp("<File name='a' timestamp='100' checksum='10' url='a'/>"), {}, {}, {}, {}},
      {"equal empty checksums never agree: the times decide", true, false, {{"a", "", 100}}, {},
       mapResp("<File name='a' timestamp='100' url='a'/>"), {a}, {}, {}, {}},
      {"equal empty checksums, local newer", true, false, {{"a", "", 300}}, {},
       mapResp("<File name='a' timestamp='100' url='a'/>"), {}, {a}, {}, {}},
      {"a local delete at the service's time wins the tie", true, false, {}, {{"b", "Delete:100"}},
       mapResp("<File name='b' timestamp='100' checksum='4' url='b'/>"), {}, {}, {b}, {}},
      {"an older local delete loses", true, false, {}, {{"b", "Delete:99"}},
       mapResp("<File name='b' timestamp='100' checksum='4' url='b'/>"), {b}, {}, {}, {}},
      {"a local delete without uploads is fetched again", false, false, {}, {{"b", "Delete:100"}},
       mapResp("<File name='b' timestamp='100' checksum='4' url='b'/>"), {b}, {}, {}, {}},
      {"sliced: a pending Delete of a listed object leads to a download", true, true, {}, {{"b", "Delete:200"}},
       mapResp("<File name='b' timestamp='100' checksum='4' url='b'/>"), {b}, {}, {}, {}},
      {"sliced: a pending Remove is a delete on the service", true, true, {}, {{"b", "Remove:200"}},
       mapResp("<File name='b' timestamp='100' checksum='4' url='b'/>"), {}, {}, {b}, {}},
      {"a mapped object the service no longer lists goes", true, false, {{"c", "3", 50}}, {}, mapResp(""), {}, {},
       {}, {c}},
      {"a mapped object with a pending update is uploaded instead", true, false, {{"c", "3", 50}},
       {{"c", "Update:60"}}, mapResp(""), {}, {c}, {}, {}},
      {"an upload-only slice deletes nothing", true, true, {{"c", "3", 50}}, {},
       mapResp("<File name='z' timestamp='1' checksum='1' url='z'/>", " upload_only='TRUE' more_images='TRUE'"), {},
       {}, {}, {}},
      {"without the map element nothing changes", true, false, {{"c", "3", 50}}, {},
       "<GroupMapResp timestamp=\"500\"/>", {}, {}, {}, {}},
      {"without the time stamp nothing changes", true, false, {{"c", "3", 50}}, {},
       "<GroupMapResp><Map><Tests/></Map></GroupMapResp>", {}, {}, {}, {}},
      {"without the object list nothing changes", true, false, {{"c", "3", 50}}, {},
       "<GroupMapResp timestamp=\"500\"><Map><BaseURL>x</BaseURL></Map></GroupMapResp>", {}, {}, {}, {}},
      {"without GroupMapResp nothing changes", true, false, {{"c", "3", 50}}, {}, "<Other/>", {}, {}, {}, {}},
      {"a new service object is fetched", false, false, {}, {},
       mapResp("<File name='n' timestamp='100' checksum='7' url='n'/>"), {QStringLiteral("n")}, {}, {}, {}},
  };
  for (const CompareCase& k : cases) {
    // Each case needs an empty start, since makeGroup would read the map the previous case left.
    QFile::remove(mapDir + QStringLiteral("/Tests.map"));
    MemoryOwner owner;
    auto g = makeGroup(owner, k.upload, k.sliced);
    g->StartGroupActions();
    for (const auto& [name, cs, ts] : k.map) {
      g->AddObjToMap(QString::fromLatin1(name), QString::fromLatin1(cs), ts);
      // The owner holds the same checksum as the map, so no difference between the two can
      // influence the result.
      owner.local[QString::fromLatin1(name)] = QString::fromLatin1(cs);
    }
    g->EndGroupActions();
    // The pending actions go in through the map file, as a previous run left them.
    if (!k.actions.empty()) {
      // ModObj or DelObj could not be used to set this up, because they change the map entry too:
      // the pending update of c at 60 would move its entry from 50 to 60. Written as text, the
      // entry and the action keep separate times.
      QString text = QStringLiteral("<Map timestamp=\"0\" appVersion=\"XXXX\"><Tests>");
      // The new text replaces the whole stream, so the entries made above have to be written again
      // beside the actions.
      for (const auto& [name, cs, ts] : k.map)
        text += QStringLiteral("<File name=\"%1\" checksum=\"%2\" timestamp=\"%3\"/>")
                    .arg(QString::fromLatin1(name), QString::fromLatin1(cs))
                    .arg(ts);
      text += QStringLiteral("</Tests><Actions>");
      for (const auto& [name, act] : k.actions) {
        // Splits at the colon: "Delete:100" for b becomes an element Delete with name b and
        // timestamp 100.
        const QString at = QString::fromLatin1(act);
        text += QStringLiteral("<%1 name=\"%2\" timestamp=\"%3\"/>")
                    .arg(at.section(QLatin1Char(':'), 0, 0), QString::fromLatin1(name), at.section(QLatin1Char(':'), 1));
      }
      text += QStringLiteral("</Actions></Map>");
      // The first group ends before its file is rewritten, and the one made below takes its state
      // from the new text.
      g.reset();
      CSysStorageOLE st;
      ASSERT_TRUE(st.init(QStringLiteral("map"), mapDir + QStringLiteral("/Tests.map")));
      SysStreamRef s = st.GetOrCreateStream(QStringLiteral("Tests.map"));
      ASSERT_TRUE(s->setContents(text) && s->WriteContents());
      s->Finalize();
      st.Finalize();
      g = makeGroup(owner, k.upload, k.sliced);
      // Makes sure that the actions were really read. Otherwise a case would go on without them
      // and test something else.
      ASSERT_EQ(g->Actions().Count(), int(k.actions.size())) << k.what;
    }
    const bool wholeAnswer = k.list.startsWith("<GroupMapResp") || k.list.startsWith("<Other");
    // The comparison only plans transfers and deletes on the service, but it carries out local
    // deletes at once. That is why the owner's record is checked right after this call, with no
    // run in between.
    const CSyncGroup::Plan plan = g->compareAnswer(answer(wholeAnswer ? k.list : mapResp(k.list)));
    EXPECT_EQ(plan.downloads, k.downloads) << k.what;
    EXPECT_EQ(plan.uploads, k.uploads) << k.what;
    EXPECT_EQ(plan.serviceDeletes, k.serviceDeletes) << k.what;
    EXPECT_EQ(owner.deleted, k.localDeletes) << k.what;
    // A local delete must also take the entry out of the map, or the object would still count as
    // known in the next comparison.
    for (const QString& d : k.localDeletes) {
      EXPECT_FALSE(g->map().Exists(d)) << k.what;
    }
    if (QByteArray(k.what).startsWith("equal checksums are in step")) {
      EXPECT_TRUE(g->Actions().isEmpty()) << "an object in step drops its pending action";
    }
    if (QByteArray(k.what).startsWith("without")) {
      // An incomplete answer must not be read as an empty list: c is missing from it, and taking
      // that at its word would delete c locally.
      EXPECT_TRUE(g->map().Exists(c)) << k.what;
      EXPECT_TRUE(owner.deleted.isEmpty()) << k.what;
    }
  }
}

// The answer lists one new object, so a group that follows the preference plans 0 downloads, or 1
// when the full sync is forced, and the other group plans 1 both times.
TEST_F(GroupTest, PictureDownloadsSwitchedOffAreSkippedUnlessAFullSyncIsForced) {
  auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  ASSERT_TRUE(prefs);
  ASSERT_TRUE(prefs->DisableImagesDownload()->setValue(Variant(true)));
  const RpcDocument doc = answer(mapResp("<File name='n' timestamp='100' checksum='7' url='n'/>"));
  for (const bool force : {false, true}) {
    KyGlobals::KyApp().setForceFullImagesSync(force);
    QFile::remove(mapDir + QStringLiteral("/Tests.map"));
    MemoryOwner owner;
    // Only the sliced upload group (the pictures) follows the preference.
    EXPECT_EQ(makeGroup(owner, true, true)->compareAnswer(doc).downloads.size(), force ? 1 : 0) << force;
    // The second group must not start from the map of the first, or the object might no longer be
    // new to it.
    QFile::remove(mapDir + QStringLiteral("/Tests.map"));
    EXPECT_EQ(makeGroup(owner, false, false)->compareAnswer(doc).downloads.size(), 1) << force;
  }
  // The forced sync and the preference belong to the application and not to the groups of this
  // test, so both are switched off again here.
  KyGlobals::KyApp().setForceFullImagesSync(false);
  ASSERT_TRUE(prefs->DisableImagesDownload()->setValue(Variant(false)));
}

// ----- whole runs of a folder group

const CatalogueSyncTexts kTestTexts{"TESTFILES", "Testfiles", "File", 1, true,
                                    "Checking test files", "Comparing test files.", "Start updating test files.",
                                    "No update necessary.", "Compared.", "Identical.", "Updated.", "Error.",
                                    "test file", "Deleting local test files", "TEST", "DELETING TEST FILE "};

// A folder group's owner as the catalogues are: the group's file events go to a
// CatalogueFolder; it takes part in a run by forwarding to the group.
class FolderParticipant : public KyObject, public ISync, public ISyncFileGroupOwner {
 public:
  // Members are initialised in the order of their declaration, so texts is ready when
  // folderHandler receives it. The group is made last, in the body: it takes this object as its
  // owner and reports file events through AddFile, ModFile and DelFile, which need the handler.
  FolderParticipant(const QString& dir, bool upload, bool recurse)
      : texts(kTestTexts), folderHandler(dir, texts) {
    texts.allowRecurse = recurse;
    group = std::make_unique<CSyncGroupFS>(*this);
    group->init(QStringLiteral("TESTFILES"), QStringLiteral("Testfiles"), QStringLiteral("File"), 1, dir, recurse,
                upload, false, true, nullptr);
  }
  QString typeName() const override { return QStringLiteral("FolderParticipant"); }
  // The group's state is passed back unchanged, so the engine drives the group as if it took part
  // in the run itself.
  ESyncState SyncStart(CSync& sync, ESyncState s) override { return group->SyncStart(sync, s); }
  ESyncState SyncHandleResp(CSync& sync, bool c) override { return group->SyncHandleResp(sync, c); }
  ESyncState SyncHandleErr(CSync& sync, const QString& code, const QString& msg) override {
    return group->SyncHandleErr(sync, code, msg);
  }
  bool AddFile(const QString& n, const QString& p) override { return folderHandler.AddFile(n, p); }
  bool ModFile(const QString& n, const QString& p) override { return folderHandler.ModFile(n, p); }
  bool DelFile(const QString& n) override {
    // Noted before the handler is asked, so a delete that the handler refuses is recorded too.
    deletes << n;
    return folderHandler.DelFile(n);
  }
  // Ends the group while the participant may live on. The Sync methods above dereference it
  // without a check and must not be called after this.
  void ObjectCleanup() override { group.reset(); }

  CatalogueSyncTexts texts;
  CatalogueFolder folderHandler;
  std::unique_ptr<CSyncGroupFS> group;
  QStringList deletes;
};

// Runs the real engine against the fake service. A test prepares files and a service map, calls
// run() with a participant, and then looks at the files, the requests the service received and the
// signals gathered in errors and completes.
class FolderRun : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    // The catalogues the engine reads when it is made (the preferences group reads the sites).
    writeFile(rootFile(QStringLiteral("sites/sites5.xml")), "<sites><s file='ebay.xml'/></sites>");
    writeFile(rootFile(QStringLiteral("sites/ebay.xml")),
              "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><categories><cat name=\"Coins\" value=\"253\"/>"
              "</categories></site>");
    writeFile(rootFile(QStringLiteral("partners/partners.xml")),
              "<p><partner name=\"paypal_accepted\"><text>PayPal</text></partner></p>");
    sync = KyGlobals::KyApp().memberAs<CSync>(AppMember::sync);
    ASSERT_TRUE(sync);
    // These connections name no receiver object, so they last as long as the engine does and use
    // this fixture through the captured pointer.
    QObject::connect(sync.get(), &CSync::SyncErrorRaised, [this](const QString& m) { errors << m; });
    QObject::connect(sync.get(), &CSync::SyncComplete, [this](bool ok) { completes << ok; });
    // The engine asks for the account through reference parameters. That works because a slot
    // without a receiver object is called directly, before the signal returns.
    QObject::connect(sync.get(), &CSync::FetchUser, [](bool&, QString& user, QString& pw, int& tried) {
      user = kUser;
      pw = kPassword;
      tried = 3;
    });
    dir = rootFile(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(dir));
  }
  void TearDown() override {
    // Gives up the fixture's reference before the base class takes the environment down.
    sync.reset();
    ServiceTest::TearDown();
  }
  // Returns false when the run does not start or gives no signal within 20 seconds. True means
  // only that it ended or raised an error, so tests check completes as well.
  bool run(const ObjectRef& p) {
    // Results and recorded requests are cleared first, so every check after a call concerns that
    // run alone, also when a test runs several times.
    errors.clear();
    completes.clear();
    service->clearRequests();
    auto a = CUtlArray::create();
    a->Add(Variant(p));
    if (!sync->SyncParticipants(a)) return false;
    // The wait processes events, which the engine needs to go on working in this thread.
    return QTest::qWaitFor([this] { return !errors.isEmpty() || !completes.isEmpty(); }, 20000);
  }
  void put(const QString& name, const QByteArray& content) const { writeFile(dir + QLatin1Char('/') + name, content); }
  QByteArray read(const QString& path) const {
    QFile f(path);
    // A missing file gives a text of its own, so it cannot be mistaken for an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Counts the downloads: GET requests below /groups/. Each comparison adds 0 or 1.
  int gets() const {
    int n = 0;
    for (const auto& r : service->requests()) n += r.method == "GET" && r.path().startsWith(QLatin1String("/groups/"));
    return n;
  }

  std::shared_ptr<CSync> sync;
  QString dir;
  QStringList errors;
  QList<bool> completes;
};

// A group with its objects in memory as a participant of a run.
class MemoryParticipant : public KyObject, public ISync {
 public:
  // Uploads are allowed and only slicing varies. Unlike makeGroup, this sets no fixed clock.
  MemoryParticipant(const QString& mapDir, bool sliced) : group(owner) {
    group.setMapFolder(mapDir);
    group.init(QStringLiteral("TESTS"), QStringLiteral("Tests"), QStringLiteral("File"), 1, true, QString(), false,
               sliced, true);
  }
  QString typeName() const override { return QStringLiteral("MemoryParticipant"); }
  ESyncState SyncStart(CSync& sync, ESyncState s) override { return group.SyncStart(sync, s); }
  ESyncState SyncHandleResp(CSync& sync, bool c) override { return group.SyncHandleResp(sync, c); }
  ESyncState SyncHandleErr(CSync& sync, const QString& code, const QString& msg) override {
    return group.SyncHandleErr(sync, code, msg);
  }
  // Must stay declared before the group: the group's constructor takes the owner, and on
  // destruction the group goes first.
  MemoryOwner owner;
  CSyncGroup group;
};

// Follows the request through several runs of one group. A value appears in it only once the group
// has learned it, so each run shows what the previous one left behind.
TEST_F(FolderRun, TheMapRequestCarriesWhatTheGroupKnows) {
  // Gives the attributes of the first map request in document order, so the expected lists depend
  // on the order in which they are written; without a request the list is empty.
  auto attrs = [this] {
    QStringList a;
    const auto reqs = service->requestsNamed(QStringLiteral("GroupMapReq"));
    if (reqs.isEmpty()) return a;
    for (pugi::xml_attribute at = reqs.first().requestElement().first_attribute(); at; at = at.next_attribute())
      a << QString::fromUtf8(at.name()) + QLatin1Char('=') + QString::fromUtf8(at.value());
    return a;
  };
  auto p = std::make_shared<MemoryParticipant>(rootFile(QStringLiteral("maps")), false);
  // The service has no map for this group yet, so the run brings no time, and the next request
  // still carries the group name alone.
  ASSERT_TRUE(run(p));
  EXPECT_EQ(attrs(), QStringList{QStringLiteral("group=TESTS")});
  fake::FakeGroup map;
  map.tag = QStringLiteral("Tests");
  map.timestamp = 1700000000;
  service->setGroupMap(QStringLiteral("TESTS"), map);
  ASSERT_TRUE(run(p));
  // The time 1700000000 comes with the answer to this very request, so it can appear only in the
  // next one.
  EXPECT_EQ(attrs(), QStringList{QStringLiteral("group=TESTS")});
  ASSERT_TRUE(run(p));
  EXPECT_EQ(attrs(), (QStringList{QStringLiteral("group=TESTS"), QStringLiteral("timestamp=1700000000")}));
  // Up to now the count was 0 and was left out of the request.
  p->group.setCount(3);
  ASSERT_TRUE(run(p));
  EXPECT_EQ(attrs(), (QStringList{QStringLiteral("group=TESTS"), QStringLiteral("timestamp=1700000000"),
                                  QStringLiteral("count=3")}));

  // Uses a folder of its own, so it does not start from the map of the first group.
  auto sliced = std::make_shared<MemoryParticipant>(rootFile(QStringLiteral("maps2")), true);
  ASSERT_TRUE(run(sliced));
  EXPECT_EQ(attrs(), (QStringList{QStringLiteral("group=TESTS"), QStringLiteral("slice_from_timestamp=0")}));
  sliced->group.setLastSlice(QStringLiteral("77"));
  ASSERT_TRUE(run(sliced));
  // A sliced group asks from its last slice, here 77, and does not send the map time, although the
  // service's map has one.
  EXPECT_EQ(attrs(), (QStringList{QStringLiteral("group=TESTS"), QStringLiteral("slice_from_timestamp=77")}));
}

TEST_F(FolderRun, BatchUploadsSendOnlyThePicturesTheBatchesUse) {
  auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  ASSERT_TRUE(prefs);
  ASSERT_TRUE(prefs->EnableUploadBatchImages()->setValue(Variant(true)));
  auto p = std::make_shared<MemoryParticipant>(rootFile(QStringLiteral("maps")), true);
  // All three pictures exist locally and wait as additions, so what is sent below depends on the
  // set of batch pictures alone.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    p->owner.local[QString::fromLatin1(name)] = QStringLiteral("10");
    p->group.AddObj(QString::fromLatin1(name), QStringLiteral("10"), 100);
  }
  fake::FakeGroup map;
  map.tag = QStringLiteral("Tests");
  map.timestamp = 1700000000;
  // The service's map lists no objects, so none of the three counts as already there.
  service->setGroupMap(QStringLiteral("TESTS"), map);
  auto related = std::make_shared<Dictionary>();
  related->setItem(QStringLiteral("b.jpg"), Variant(true));
  // A picture the group does not have. It must not lead to an upload just because a batch names
  // it.
  related->setItem(QStringLiteral("z.jpg"), Variant(true));
  KyGlobals::KyApp().setRelatedBatchImages(related);
  ASSERT_TRUE(run(p));
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  QStringList sent;
  for (const auto& a : service->groupActions()) sent << a.name;
  EXPECT_EQ(sent, QStringList{QStringLiteral("b.jpg")});
  // The application and the test share this dictionary, so the removal made during the run can be
  // seen here.
  EXPECT_FALSE(related->Exists(QStringLiteral("b.jpg"))) << "a sent picture leaves the set";
  // The pictures not sent keep their pending actions for a later run.
  EXPECT_TRUE(p->group.Actions().Exists(QStringLiteral("a.jpg")));
  EXPECT_FALSE(p->group.Actions().Exists(QStringLiteral("b.jpg")));

  // A set that is there but empty sends nothing; no set at all sends everything.
  related->RemoveAll();
  ASSERT_TRUE(run(p));
  EXPECT_TRUE(service->groupActions().isEmpty());
  KyGlobals::KyApp().setRelatedBatchImages(nullptr);
  ASSERT_TRUE(run(p));
  sent.clear();
  for (const auto& a : service->groupActions()) sent << a.name;
  // Without a set the two waiting pictures go up. b.jpg is not sent again, since its action ended
  // with the first run.
  EXPECT_EQ(sent, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("c.jpg")}));
  ASSERT_TRUE(prefs->EnableUploadBatchImages()->setValue(Variant(false)));
}

// One run with all three outcomes. a.txt differs from the service's copy (5 bytes here, 17 there)
// and is downloaded, b.txt waits as a local addition and is uploaded, and c.txt is in the map but
// not in the service's list and is deleted locally.
TEST_F(FolderRun, ThreeLocalFilesGiveOneDownloadOneUploadAndOneLocalDelete) {
  put(QStringLiteral("a.txt"), "old a");
  put(QStringLiteral("b.txt"), "local b");
  put(QStringLiteral("c.txt"), "stale c");
  auto p = std::make_shared<FolderParticipant>(dir, true, false);
  p->group->StartGroupActions();
  // With false the file counts as already known on both sides; with true, as for b.txt below, it
  // also becomes a pending action.
  p->group->AddFile(QStringLiteral("a.txt"), false);
  p->group->AddFile(QStringLiteral("c.txt"), false);
  p->group->AddFile(QStringLiteral("b.txt"), true);  // made by the seller: to be sent
  p->group->EndGroupActions();

  fake::FakeGroup map;
  map.tag = QStringLiteral("Testfiles");
  map.timestamp = 1700000000;
  map.objects << object(QStringLiteral("a.txt"), 1700000000, "new contents of a");
  service->setGroupMap(QStringLiteral("TESTFILES"), map);

  ASSERT_TRUE(run(p));
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(gets(), 1);
  EXPECT_EQ(read(dir + QStringLiteral("/a.txt")), "new contents of a");
  const auto actions = service->groupActions(QStringLiteral("TESTFILES"));
  ASSERT_EQ(actions.size(), 1);
  // An added file also goes up as "Update"; the pending Add is a matter of the local map.
  EXPECT_EQ(actions[0].action, QStringLiteral("Update"));
  EXPECT_EQ(actions[0].name, QStringLiteral("b.txt"));
  EXPECT_TRUE(actions[0].hasFile);
  EXPECT_EQ(actions[0].file, "local b");
  EXPECT_EQ(p->deletes, QStringList{QStringLiteral("c.txt")});
  EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/c.txt")));
  EXPECT_EQ(read(dir + QStringLiteral("/b.txt")), "local b");
  // The local delete is logged with its reason.
  bool logged = false;
  for (const QString& l : logLines())
    logged = logged || (l.contains(QStringLiteral("c.txt")) && l.contains(QStringLiteral("no longer lists it")));
  EXPECT_TRUE(logged);

  // The map now says what both sides hold; the next run asks from its time on and
  // changes nothing.
  EXPECT_TRUE(p->group->Actions().isEmpty());
  EXPECT_EQ(p->group->items(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
  // The group takes over the time of the service's map, not the time at which the run ended.
  EXPECT_EQ(p->group->group().mapTime(), 1700000000);
  // The service now lists b.txt with the same 7 bytes but a later time. Equal checksums put it in
  // step whatever the times, so it is not fetched.
  map.objects << object(QStringLiteral("b.txt"), 1700000001, "local b");
  service->setGroupMap(QStringLiteral("TESTFILES"), map);
  ASSERT_TRUE(run(p));
  EXPECT_EQ(gets(), 0);
  EXPECT_TRUE(service->groupActions().isEmpty());
  EXPECT_EQ(service->requestsNamed(QStringLiteral("GroupMapReq")).first().attribute("timestamp"),
            QStringLiteral("1700000000"));
}

// Every file below `root` with its contents (links as their targets).
QMap<QString, QByteArray> tree(const QString& root) {
  QMap<QString, QByteArray> t;
  // Hidden and System make the list complete, including links whose target is gone. Linked folders
  // are listed but not entered, so each file appears once, under its real place.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo fi(path);
    const QString rel = path.mid(root.size());
    // Must be asked before isDir(), which follows a link and would report a linked folder as a
    // plain one.
    if (fi.isSymLink()) t.insert(rel, "-> " + fi.symLinkTarget().toUtf8());
    else if (fi.isDir()) t.insert(rel, "<dir>");
    else {
      QFile f(path);
      t.insert(rel, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
  }
  return t;
}

// Compares the whole surrounding tree before and after a run, so a file that is written, changed
// or removed anywhere in it is noticed, not just the ones a bad name points at.
TEST_F(FolderRun, NamesThatLeaveTheFolderChangeNothingOutsideIt) {
  // The group's folder sits in a tree of its own, beside files a bad name would reach.
  const QString top = rootFile(QStringLiteral("tree"));
  // Replaces the folder from SetUp. Two levels below the top, a name such as "a/../../b" resolves
  // to group/b, which is still inside the tree being compared.
  dir = top + QStringLiteral("/group/files");
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/outside")));
  writeFile(top + QStringLiteral("/x"), "x beside the group");
  writeFile(top + QStringLiteral("/group/b"), "b beside the folder");
  writeFile(top + QStringLiteral("/outside/victim.txt"), "victim");
  writeFile(dir + QStringLiteral("/keep.txt"), "kept");
  // Makes "out/victim.txt" a name that looks harmless as text but leads outside the folder, so
  // checking the text for ".." would not be enough.
  ASSERT_EQ(::symlink(QFile::encodeName(top + QStringLiteral("/outside")).constData(),
                      QFile::encodeName(dir + QStringLiteral("/out")).constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(top + QStringLiteral("/outside/victim.txt")).constData(),
                      QFile::encodeName(dir + QStringLiteral("/victim-link.txt")).constData()), 0);

  auto p = std::make_shared<FolderParticipant>(dir, true, true);
  p->group->AddFile(QStringLiteral("keep.txt"), false);
  // A map entry reached through the link: the service does not list it, so the
  // comparison would delete it locally.
  p->group->group().AddObjToMap(QStringLiteral("out/victim.txt"), QStringLiteral("6"), 5);
  // The same for a name that climbs out. Both entries are missing from valid names in the
  // service's list, so they also test the way a local delete takes.
  p->group->group().AddObjToMap(QStringLiteral("../x"), QStringLiteral("18"), 5);
  // Taken after the links and map entries are made, so the run is the only thing that can cause a
  // difference.
  const QMap<QString, QByteArray> before = tree(top);

  fake::FakeGroup map;
  map.tag = QStringLiteral("Testfiles");
  map.timestamp = 1700000000;
  // Covers climbing out at the start and in the middle, an absolute path, a backslash, a path
  // through a linked folder to an old and to a new file, a link to a file, a second spelling of
  // keep.txt, and an empty name.
  for (const char* bad : {"../x", "/etc/passwd", "a/../../b", "a\\b", "out/victim.txt", "out/new.txt",
                          "victim-link.txt", "./keep.txt", ""})
    map.objects << object(QString::fromLatin1(bad), 1700000000, "EVIL");
  // The content equals the local file, so it is in step and needs no download in spite of its old
  // time.
  map.objects << object(QStringLiteral("keep.txt"), 1, "kept");
  map.objects << object(QStringLiteral("sub/good.txt"), 1700000000, "good");
  service->setGroupMap(QStringLiteral("TESTFILES"), map);

  ASSERT_TRUE(run(p));
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  // The refused names must not end the run: the good file still arrives, and its folder is created
  // for it.
  QMap<QString, QByteArray> expected = before;
  expected.insert(QStringLiteral("/group/files/sub"), "<dir>");
  expected.insert(QStringLiteral("/group/files/sub/good.txt"), "good");
  EXPECT_EQ(tree(top), expected);
  EXPECT_EQ(gets(), 1);  // only the good file was fetched
  // Refused names and map entries must not reach the service either, as an upload or as a delete.
  EXPECT_TRUE(service->groupActions().isEmpty());
  EXPECT_EQ(read(QStringLiteral("/etc/passwd")).contains("EVIL"), false);
}

// The service's map has no objects in either pass. Believing it would delete both files, so the
// run has to notice that the map element or the time stamp is missing.
TEST_F(FolderRun, AMapAnswerWithoutItsMapElementChangesNothing) {
  put(QStringLiteral("a.txt"), "a");
  put(QStringLiteral("c.txt"), "c");
  auto p = std::make_shared<FolderParticipant>(dir, false, false);
  p->group->AddFile(QStringLiteral("a.txt"), false);
  p->group->AddFile(QStringLiteral("c.txt"), false);
  const QStringList items = p->group->items();
  for (int broken = 0; broken < 2; ++broken) {
    fake::FakeGroup map;
    map.tag = QStringLiteral("Testfiles");
    map.timestamp = 1700000000;
    map.withoutMap = broken == 0;
    map.withoutTimestamp = broken == 1;
    service->setGroupMap(QStringLiteral("TESTFILES"), map);
    ASSERT_TRUE(run(p));
    // The run completes without an error; the group just leaves everything as it is.
    EXPECT_EQ(completes, QList<bool>{true});
    EXPECT_TRUE(p->deletes.isEmpty()) << broken;
    EXPECT_EQ(read(dir + QStringLiteral("/a.txt")), "a");
    EXPECT_EQ(read(dir + QStringLiteral("/c.txt")), "c");
    EXPECT_EQ(p->group->items(), items);
    EXPECT_EQ(p->group->group().mapTime(), 0) << "the next run still asks for the whole map";
  }
}

TEST_F(FolderRun, ADownloadOfAnotherLengthThanAnnouncedKeepsTheOldFile) {
  put(QStringLiteral("a.txt"), "old a");
  auto p = std::make_shared<FolderParticipant>(dir, false, false);
  p->group->AddFile(QStringLiteral("a.txt"), false);
  fake::FakeGroup map;
  map.tag = QStringLiteral("Testfiles");
  map.timestamp = 1700000000;
  fake::FakeGroupObject o = object(QStringLiteral("a.txt"), 1700000000, "a cut dow");
  // The content is 9 bytes long. In a folder group the checksum is the file's length, so 4000
  // announces a longer file than arrives.
  o.checksum = QStringLiteral("4000");  // the map announces more than arrives
  map.objects << o;
  service->setGroupMap(QStringLiteral("TESTFILES"), map);

  ASSERT_TRUE(run(p));
  // The file was really requested, so it was refused after its arrival and not skipped beforehand.
  EXPECT_EQ(gets(), 1);
  EXPECT_EQ(read(dir + QStringLiteral("/a.txt")), "old a");
  QString cs;
  qint64 ts = 0;
  p->group->getMapEntry(QStringLiteral("a.txt"), cs, ts);
  // Still the length of "old a": the map must describe the file that is on disk, not the one that
  // was refused.
  EXPECT_EQ(cs, QStringLiteral("5"));
  EXPECT_EQ(p->group->group().mapTime(), 0) << "the object is fetched again next time";
  // No temporary download is left behind.
  EXPECT_TRUE(QDir(KyGlobals::KyApp().cfg()->tempDir(false)).entryList({QStringLiteral("syncfile*")}, QDir::Files).isEmpty());

  // When the service then serves it whole, it arrives.
  map.objects[0].checksum.clear();
  // With the checksum cleared above, no wrong length is announced for this content any more.
  map.objects[0].content = "the whole new a";
  service->setGroupMap(QStringLiteral("TESTFILES"), map);
  ASSERT_TRUE(run(p));
  EXPECT_EQ(read(dir + QStringLiteral("/a.txt")), "the whole new a");
}

// No file is registered with the group here. The scan has to find them, and with an empty map on
// the service the uploads show exactly what it found.
TEST_F(FolderRun, TheScanSkipsHiddenFilesLinksAndCvsFolders) {
  put(QStringLiteral("a.txt"), "a");
  put(QStringLiteral(".hidden"), "h");
  put(QStringLiteral("sub/b.txt"), "bb");
  put(QStringLiteral("CVS/Entries"), "e");
  // The folder name is tested in both spellings, since a file system that tells them apart can
  // hold both.
  put(QStringLiteral("cvs/Root"), "r");
  writeFile(rootFile(QStringLiteral("elsewhere/secret.txt")), "secret");
  ASSERT_EQ(::symlink(QFile::encodeName(rootFile(QStringLiteral("elsewhere/secret.txt"))).constData(),
                      QFile::encodeName(dir + QStringLiteral("/link.txt")).constData()), 0);
  // A linked folder is a separate case: following it would bring in secret.txt under the name
  // linkdir/secret.txt.
  ASSERT_EQ(::symlink(QFile::encodeName(rootFile(QStringLiteral("elsewhere"))).constData(),
                      QFile::encodeName(dir + QStringLiteral("/linkdir")).constData()), 0);
  // Recursion is on, so CVS and the linked folder are left out by rule and not because subfolders
  // are ignored; sub/b.txt proves it.
  auto p = std::make_shared<FolderParticipant>(dir, true, true);
  fake::FakeGroup map;
  map.tag = QStringLiteral("Testfiles");
  map.timestamp = 10;
  service->setGroupMap(QStringLiteral("TESTFILES"), map);
  ASSERT_TRUE(run(p));
  // Every local file the scan found is new to the service and is sent.
  QStringList sent;
  for (const auto& a : service->groupActions()) sent << a.name;
  // Sorted, so the check does not depend on the order in which the scan meets the files.
  sent.sort();
  EXPECT_EQ(sent, (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}));
}

}  // namespace
