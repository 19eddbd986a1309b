/*
 * Keeps a group's local objects in step with the service, using a map of name, checksum and time
 * and a list of pending actions, both saved in a .map file. Phase 1 requests the service's map,
 * and compare() sorts the differences into downloads, uploads and service deletions. Phase 2 works
 * these off in transferStep(), one request at a time, and each answer leads back there. m_expect
 * tells which request an answer belongs to. syncCleanup() ends the run by saving a changed map and
 * emptying the queues.
 */
#include "service/CSyncGroup.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <QFileInfo>
#include <pugixml.hpp>

#include "app/CKyApp.h"
#include "app/AppMembers.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppConfig.h"
#include "foundation/host/IAppHost.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/storage/CompoundFile.h"
#include "service/AnswerLimits.h"
#include "service/CSync.h"
#include "service/ISyncGroupOwner.h"
#include "service/SyncClock.h"

namespace ky {
namespace {

const QString kAdd = QStringLiteral("Add");
const QString kUpdate = QStringLiteral("Update");
const QString kDelete = QStringLiteral("Delete");
const QString kRemove = QStringLiteral("Remove");

QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// "<time>:<rest>" split at the first colon.
bool splitEntry(const QString& text, QString& rest, qint64& ts) {
  // Blank text returns false and leaves both outputs untouched, so callers preset them. "170:a:b"
  // gives the time 170 and the rest "a:b"; "170" alone gives 170 and an empty rest. A time that is
  // no number becomes 0.
  if (text.trimmed().isEmpty()) return false;
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) {
    ts = text.toLongLong();
    rest.clear();
    return true;
  }
  ts = text.left(colon).toLongLong();
  rest = text.mid(colon + 1);
  return true;
}

QString entryText(qint64 ts, const QString& rest) { return QString::number(ts) + QLatin1Char(':') + rest; }

// Both words mean that the object is gone locally, but compare() and syncCleanup() treat them
// differently in a sliced group.
bool isDeleteAction(const QString& a) { return a == kDelete || a == kRemove; }

pugi::xml_node findNamed(const pugi::xml_node& from, const char* name) {
  // Searches the whole tree below the node, so it does not matter how deep the answer wraps the
  // element.
  return from.find_node([name](const pugi::xml_node& n) {
    return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
  });
}

CKyApp* application() { return dynamic_cast<CKyApp*>(&appHost()); }

// A preference flag of the seller (false without preferences).
bool preference(CDatFieldBoolean* (CUsrPrefs::*field)()) {
  CKyApp* app = application();
  if (!app) return false;
  const std::shared_ptr<CUsrPrefs> prefs = app->memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  CDatFieldBoolean* f = prefs ? ((*prefs).*field)() : nullptr;
  return f && f->flag();
}

bool forceFullImagesSync() {
  CKyApp* app = application();
  return app && app->ForceFullImagesSync();
}

qint64 attrNumber(const pugi::xml_node& n, const char* name) {
  // A missing attribute and text that is no number both give 0, which compares as the oldest
  // possible time for times that are not negative.
  return QString::fromUtf8(n.attribute(name).as_string()).trimmed().toLongLong();
}

}  // namespace

CSyncGroup::CSyncGroup(ISyncGroupOwner& owner) : m_owner(owner), m_clock(std::make_shared<SyncClock>()) {}

CSyncGroup::~CSyncGroup() { kyLog(QStringLiteral("CSyncGroup TERMINATE")); }

// The tag must be set before readMap(), which builds the path from it, and m_timeDiff before
// refreshLocal(), whose query can stamp entries with CurrTime(). The result is readMap()'s: false
// when there was no map file or it could not be opened or read, but true also when its text turned
// out to be no map.
bool CSyncGroup::init(const QString& grpName, const QString& grpTag, const QString& grpItemTag, int chunkSize,
                      bool allowUpload, const QString& tagToAdd, bool resetOnNewerVersion, bool multiSlice,
                      bool updateMap) {
  m_groupName = grpName;
  m_tag = grpTag;
  m_itemTag = grpItemTag;
  // A chunk of at least 1 guarantees progress: with 0 the upload loop in transferStep() would take
  // no name, and the same queue would be sent again after every answer.
  m_chunkSize = chunkSize < 1 ? 1 : chunkSize;
  m_uploadAllowed = allowUpload;
  m_multiSlice = multiSlice;
  m_updateMap = updateMap;
  m_delSlice = 10;
  bool ok = false;
  m_timeDiff = appConfig().TimeDiff(&ok);
  if (!ok) m_timeDiff = 0;
  const bool read = readMap(tagToAdd, resetOnNewerVersion);
  if (m_multiSlice) refreshLocal(false);
  return read;
}

void CSyncGroup::setClock(std::shared_ptr<SyncClock> clock) {
  m_clock = clock ? std::move(clock) : std::make_shared<SyncClock>();
}

// Seconds shifted by m_timeDiff, so that local stamps can be compared with the service's times:
// 5500 ms with a difference of 20 gives 5 + 20 = 25.
qint64 CSyncGroup::CurrTime() const { return m_clock->nowMSecsSinceEpoch() / 1000 + m_timeDiff; }

QString CSyncGroup::mapPath() const {
  // A folder set in m_mapFolder takes precedence over the application's data folder.
  QString dir = m_mapFolder;
  if (dir.isEmpty()) {
    // The data folder; made only when the map is first written.
    if (auto* app = dynamic_cast<CKyApp*>(&appHost())) dir = app->cfg()->DataDir();
    else dir = QDir(appHost().RootDir()).filePath(QStringLiteral("data"));
  }
  return dir + QLatin1Char('/') + m_tag + QStringLiteral(".map");
}

void CSyncGroup::letEventsRun() { appHost().DoEvents(); }

// ----- local changes

void CSyncGroup::StartGroupActions() {
  // Groups may be nested, and only the outermost start resets the flag. Changes made inside are
  // collected, so that the matching outermost end writes the map file once instead of once per
  // change.
  if (m_groupDepth++ == 0) m_changedInGroup = false;
}

void CSyncGroup::EndGroupActions() {
  // An end without a start is ignored, which keeps the depth from going below 0.
  if (m_groupDepth == 0) return;
  if (--m_groupDepth == 0 && m_changedInGroup) {
    m_changedInGroup = false;
    writeMap();
  }
}

void CSyncGroup::saveOrMark() {
  if (m_groupDepth > 0) m_changedInGroup = true;
  else writeMap();
}

void CSyncGroup::setEntry(const QString& name, const QString& checksum, qint64 ts) {
  m_map.setItem(name, Variant(entryText(ts, checksum)));
}

void CSyncGroup::dropAction(const QString& name) { m_actions.Remove(name); }

// Merges a local change with the action still pending for the same object. A deletion after a
// pending Add removes the action, since the two cancel out; an Update after a pending Add stays an
// Add with the new time; in other cases the new action replaces the old one. The map entry
// follows: it is removed on a deletion and rewritten otherwise.
void CSyncGroup::record(const QString& action, const QString& name, const QString& checksum, qint64 time) {
  // While actions are ignored, the map entry stays unchanged as well.
  if (m_ignoreActions) return;
  if (time == -1) time = CurrTime();
  const bool del = isDeleteAction(action);
  QString pending;
  qint64 pendingTs = 0;
  if (getAction(name, pending, pendingTs)) {
    if (del && pending == kAdd) {
      m_actions.Remove(name);
    } else {
      const QString a = (action == kUpdate && pending == kAdd) ? kAdd : action;
      m_actions.setItem(name, Variant(a + QLatin1Char(':') + QString::number(time)));
    }
  } else {
    m_actions.setItem(name, Variant(action + QLatin1Char(':') + QString::number(time)));
  }
  if (del) m_map.Remove(name);
  else setEntry(name, checksum, time);
  // Without a map time the next request asks for the whole map, so the changed object is compared
  // even if the service's copy did not change.
  clearMapTime();
  saveOrMark();
}

void CSyncGroup::AddObj(const QString& name, const QString& checksum, qint64 time) { record(kAdd, name, checksum, time); }
void CSyncGroup::ModObj(const QString& name, const QString& checksum, qint64 time) {
  record(kUpdate, name, checksum, time);
}
void CSyncGroup::DelObj(const QString& name, qint64 time) { record(kDelete, name, QString(), time); }
void CSyncGroup::RemoveObj(const QString& name, qint64 time) { record(kRemove, name, QString(), time); }

// Enters the object without recording an action and without clearing the map time, so this alone
// does not mark it as a local change to be sent.
void CSyncGroup::AddObjToMap(const QString& name, const QString& checksum, qint64 time) {
  setEntry(name, checksum, time);
  saveOrMark();
}

// Takes the present checksum of one local object and brings the map and the actions in line with
// it. A changed checksum becomes an Update, an object missing from the map an Add where uploads
// are allowed, and an unchanged one leaves everything as it is unless a deletion was pending.
void CSyncGroup::QueryResult(const QString& name, const QString& checksum, qint64 now) {
  if (now < 0) now = CurrTime();
  bool wrote = false;
  QString mapped;
  qint64 mappedTs = 0;
  QString pending;
  qint64 pendingTs = 0;
  const bool hasAction = getAction(name, pending, pendingTs);
  if (checkMapEntry(name, mapped, mappedTs)) {
    if (mapped != checksum) {
      // Without the right to upload the time becomes 0, so that in compare() the service's copy
      // wins: a service time of 500 is not older than 0, and the object is downloaded.
      setEntry(name, checksum, m_uploadAllowed ? now : 0);
      // An object with a pending Add keeps it, because an Update would hide that the object is
      // new.
      if (!(hasAction && pending == kAdd))
        m_actions.setItem(name, Variant(kUpdate + QLatin1Char(':') + QString::number(now)));
      wrote = true;
    } else if (m_uploadAllowed && hasAction && isDeleteAction(pending)) {
      // The object is present although its deletion was pending, so the deletion must not be sent;
      // an Add replaces it.
      m_actions.setItem(name, Variant(kAdd + QLatin1Char(':') + QString::number(now)));
      wrote = true;
    }
  } else if (m_uploadAllowed) {
    // In a sliced group a new object with the checksum "0" is not entered, in line with
    // applyObject(), which removes such an entry again.
    if (!(m_multiSlice && checksum == QLatin1String("0"))) {
      setEntry(name, checksum, now);
      m_actions.setItem(name, Variant(kAdd + QLatin1Char(':') + QString::number(now)));
      wrote = true;
    }
  } else {
    setEntry(name, checksum, 0);
    wrote = true;
  }
  if (wrote) {
    clearMapTime();
    // Only marked here; refreshLocal() writes the file once after all objects have reported.
    m_changedInGroup = true;
  }
  // Names still in this set after the query are taken as deleted by refreshLocal(), so each
  // reported object has to be struck off.
  m_notReported.remove(name);
}

// Brings the map up to date with the local objects in one of three ways. With m_updateMap off, the
// owner fills the map itself. A sliced group that is to reread loads the map file again. Otherwise
// the owner reports its objects through QueryResult(), and the file is written if anything
// changed.
void CSyncGroup::refreshLocal(bool reread) {
  m_changedInGroup = false;
  m_notReported.clear();
  if (!m_updateMap) {
    Dictionary preset = m_map;
    m_owner.QueryObjsDat(preset);
    m_map = preset;
    letEventsRun();
    return;
  }
  if (m_multiSlice && reread) {
    // readMap() lays the file's entries over the present ones; it does not empty the map first.
    readMap(QString(), false);
    return;
  }
  if (!m_multiSlice) {
    // Only a group without slices starts from the full set of names. In a sliced group the set
    // stays empty, so an object that is not reported there is not taken for deleted.
    for (const auto& e : m_map) m_notReported.insert(e.first);
    m_owner.QueryObjs(*this);
  } else {
    m_owner.QueryObjs(*this);
    letEventsRun();
  }
  if (!m_notReported.isEmpty()) {
    const qint64 now = CurrTime();
    for (const QString& name : m_map.Keys()) {
      if (!m_notReported.contains(name)) continue;
      // The map entry goes and a Delete takes its place; compare() then decides by time whether
      // the service should delete the object or the group should fetch it again.
      m_map.Remove(name);
      m_actions.setItem(name, Variant(kDelete + QLatin1Char(':') + QString::number(now)));
    }
    m_notReported.clear();
    clearMapTime();
    m_changedInGroup = true;
  }
  if (m_changedInGroup) {
    m_changedInGroup = false;
    writeMap();
  }
}

// ----- the map and the actions

bool CSyncGroup::getAction(const QString& name, QString& action, qint64& ts) const {
  const int i = m_actions.indexOf(name);
  if (i < 0) return false;
  // "<Action>:<time>"
  const QString text = m_actions.valueAt(i).toString();
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  action = colon < 0 ? text : text.left(colon);
  ts = colon < 0 ? 0 : text.mid(colon + 1).toLongLong();
  return true;
}

// An unknown name or a blank entry leaves the outputs untouched. Unlike checkMapEntry(), this cuts
// the checksum at a further colon: "170:abc:x" gives "abc" here and "abc:x" there.
void CSyncGroup::getMapEntry(const QString& name, QString& checksum, qint64& ts) const {
  const int i = m_map.indexOf(name);
  if (i < 0) return;
  QString cs;
  qint64 t = 0;
  if (!splitEntry(m_map.valueAt(i).toString(), cs, t)) return;
  // Only the part up to the next colon is the checksum.
  const qsizetype colon = cs.indexOf(QLatin1Char(':'));
  checksum = colon < 0 ? cs : cs.left(colon);
  ts = t;
}

// The result says whether the name is in the map at all. A blank entry still counts and gives an
// empty checksum and the time 0.
bool CSyncGroup::checkMapEntry(const QString& name, QString& checksum, qint64& ts) const {
  const int i = m_map.indexOf(name);
  if (i < 0) return false;
  QString cs;
  qint64 t = 0;
  if (splitEntry(m_map.valueAt(i).toString(), cs, t)) {
    checksum = cs;
    ts = t;
  } else {
    checksum.clear();
    ts = 0;
  }
  return true;
}

void CSyncGroup::delMapEntry(const QString& name) { m_map.Remove(name); }

void CSyncGroup::keepAside(const QString& path, const QString& why) {
  // Renaming keeps the unreadable content and frees the path for a new map. When the rename fails,
  // the file stays in place. Either way the map time is cleared, so the next request asks for the
  // whole map.
  const QString aside = CSysStorageOLE::asideName(path);
  if (QFile::rename(path, aside))
    kyErr(QStringLiteral("The map file ") + path + QStringLiteral(" cannot be read (") + why +
          QStringLiteral("); it is kept as ") + aside + QStringLiteral(" and the group '") + m_groupName +
          QStringLiteral("' is compared with the service afresh"));
  else
    kyErr(QStringLiteral("The map file ") + path + QStringLiteral(" cannot be read (") + why +
          QStringLiteral(") and cannot be put aside; it is left as it is"));
  clearMapTime();
}

// Loads entries and pending actions from the map file. The file is a compound file with one stream
// holding XML. tagToAdd names an object that must be in the map afterwards, but it takes effect
// only when the file could be read as a map.
bool CSyncGroup::readMap(const QString& tagToAdd, bool resetOnNewerVersion) {
  const QString path = mapPath();
  if (!QFileInfo::exists(path)) return false;
  {
    // The probe finds a damaged file before the storage opens it, and its own scope ends it before
    // the same path is opened again.
    CompoundFile probe;
    if (!probe.open(path, CompoundFile::Access::ReadOnly)) {
      keepAside(path, probe.errorText());
      return false;
    }
  }
  CSysStorageOLE storage;
  if (!storage.init(QStringLiteral("map"), path)) {
    kyErr(QStringLiteral("Cannot open the map file ") + path);
    return false;
  }
  SysStreamRef stream = storage.GetStream(m_tag + QStringLiteral(".map"));
  if (!stream) {
    storage.Finalize();
    return false;
  }
  bool ok = false;
  const QString text = stream->contents(&ok);
  stream->Finalize();
  storage.Finalize();
  if (!ok) {
    keepAside(path, QStringLiteral("its stream cannot be read"));
    return false;
  }

  pugi::xml_document doc;
  const QByteArray utf8 = text.toUtf8();
  const pugi::xml_parse_result parsed = doc.load_buffer(utf8.constData(), size_t(utf8.size()),
                                                        pugi::parse_default, pugi::encoding_utf8);
  const pugi::xml_node root = doc.document_element();
  if (!parsed || std::strcmp(root.name(), "Map") != 0) {
    kyErr(QStringLiteral("Error parsing ") + m_tag + QStringLiteral(".map file: ") +
          (parsed ? QStringLiteral("the document is no Map") : qs(parsed.description())));
    keepAside(path, QStringLiteral("its text is no map"));
    // The bad file was put aside, so the group goes on with the entries it already holds, and the
    // result is still true.
    return true;
  }

  if (root.attribute("timestamp")) m_mapTime = attrNumber(root, "timestamp");
  else clearMapTime();
  const QString mapVersion = root.attribute("appVersion") ? qs(root.attribute("appVersion").as_string())
                                                          : QStringLiteral("0000");
  const QString appVersion = appHost().AppVersion();
  bool older = false;
  // The value XXXX on either side switches the version comparison off. Otherwise both versions
  // must be numbers: a map written by 0412 is older than application 0415, and a map without a
  // version counts as 0000.
  if (mapVersion != QLatin1String("XXXX") && appVersion != QLatin1String("XXXX")) {
    bool a = false, b = false;
    const qint64 mv = mapVersion.toLongLong(&a);
    const qint64 av = appVersion.toLongLong(&b);
    older = a && b && mv < av;
  }

  bool tagSeen = tagToAdd.isEmpty();
  if (const pugi::xml_node list = root.child(m_tag.toUtf8().constData())) {
    if (m_multiSlice) {
      int n = 0;
      for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) ++n;
      m_owner.InitProgress(4 * n);
    }
    for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const QString name = qs(c.attribute("name").as_string());
      if (name.isEmpty()) continue;
      if (name == tagToAdd) tagSeen = true;
      if (older && resetOnNewerVersion) {
        // An empty checksum agrees with nothing and a time of 0 is not newer than the service's,
        // so the object is downloaded afresh after the version change.
        setEntry(name, QString(), 0);
        clearMapTime();
      } else if (m_multiSlice && m_uploadAllowed && KyGlobals::NoImage(name, true, false, false)) {
        // A picture that failed to load is left out of the map: it is compared afresh.
        m_changedInGroup = true;
      } else {
        setEntry(name, qs(c.attribute("checksum").as_string()), attrNumber(c, "timestamp"));
      }
    }
  }
  if (!tagSeen) {
    // The requested object is entered as outdated, with an empty checksum and the time 0, so that
    // compare() queues it for download once the service lists it.
    setEntry(tagToAdd, QString(), 0);
    clearMapTime();
  }
  if (const pugi::xml_node actions = root.child("Actions")) {
    for (pugi::xml_node c = actions.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const QString name = qs(c.attribute("name").as_string());
      if (name.isEmpty()) continue;
      // The element's own name is the action word: an Update element with the name x and the
      // timestamp 170 is stored under x as "Update:170".
      m_actions.setItem(name, Variant(qs(c.name()) + QLatin1Char(':') + QString::number(attrNumber(c, "timestamp"))));
    }
  }
  return true;
}

// Writes the whole map and the pending actions in the form readMap() takes apart. The text is
// built in memory before the file is touched. The result is false when the storage, the stream or
// the writing fails.
bool CSyncGroup::writeMap() {
  CUtlXMLWriter w;
  w.init();
  w.setPretty(true);
  const QString ts = QString::number(m_mapTime);
  const QString version = appHost().AppVersion();
  w.TagPush(u"Map", {{u"timestamp", ts}, {u"appVersion", version}});
  w.TagPush(m_tag);
  for (const auto& e : m_map) {
    // Preset because splitEntry() leaves both untouched for a blank entry, which is then written
    // with an empty checksum and the time 0.
    QString cs;
    qint64 t = 0;
    splitEntry(e.second.toString(), cs, t);
    const QString tt = QString::number(t);
    w.TagEmpty(m_itemTag, {{u"name", e.first}, {u"checksum", cs}, {u"timestamp", tt}});
  }
  w.TagPop();
  w.TagPush(u"Actions");
  for (const auto& e : m_actions) {
    // The action word is the part before the colon of "<Action>:<time>".
    const QString text = e.second.toString();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString action = colon < 0 ? text : text.left(colon);
    const QString tt = colon < 0 ? QStringLiteral("0") : text.mid(colon + 1);
    w.TagEmpty(action, {{u"name", e.first}, {u"timestamp", tt}});
  }
  w.TagPop();
  w.TagPop();

  const QString path = mapPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (QFileInfo::exists(path)) {
    CompoundFile probe;
    // An existing file that cannot be read is moved away first, so that the storage below does not
    // have to open it.
    if (!probe.open(path, CompoundFile::Access::ReadOnly)) keepAside(path, probe.errorText());
  }
  CSysStorageOLE storage;
  if (!storage.init(QStringLiteral("map"), path)) {
    kyErr(QStringLiteral("Cannot write the map file ") + path);
    return false;
  }
  bool ok = false;
  if (SysStreamRef stream = storage.GetOrCreateStream(m_tag + QStringLiteral(".map"))) {
    ok = stream->setContents(w.contents()) && stream->WriteContents();
    stream->Finalize();
  }
  storage.Finalize();
  // Counts each attempt that got as far as opening the storage, including one whose stream could
  // not be written.
  ++m_mapWrites;
  if (!ok) kyErr(QStringLiteral("Cannot write the map file ") + path);
  return ok;
}

void CSyncGroup::CleanMap() {
  // "0:" is the time 0 with an empty checksum. The names stay known, but each of them now counts
  // as outdated, so the service's copy wins the next comparison.
  for (int i = 0; i < m_map.Count(); ++i) m_map.setItem(m_map.keyAt(i), Variant(QStringLiteral("0:")));
  m_actions.RemoveAll();
  clearMapTime();
  writeMap();
}

// Unlike CleanMap() this forgets the names too, so the objects the service lists are treated as
// new.
void CSyncGroup::DeleteMap() {
  m_map.RemoveAll();
  m_actions.RemoveAll();
  clearMapTime();
  writeMap();
}

// Empties the memory only; the map file keeps its content.
void CSyncGroup::ObjectCleanup() {
  m_map.RemoveAll();
  m_actions.RemoveAll();
  m_notReported.clear();
  m_waiting.clear();
  m_downloads.clear();
  m_answers.clear();
}

void CSyncGroup::CleanMaps(const Dictionary& names) {
  // names holds what is to stay. Every other name leaves the map, the pending actions and the
  // transfer queues together, so that no queue still refers to an object the map has dropped.
  for (const QString& name : m_map.Keys()) {
    if (names.Exists(name)) continue;
    m_map.Remove(name);
    m_actions.Remove(name);
    m_notReported.remove(name);
    m_notSeen.remove(name);
    m_uploads.Remove(name);
    m_serviceDeletes.Remove(name);
    std::erase_if(m_downloads, [&](const Download& d) { return d.name == name; });
  }
  m_nextDownload = 0;
  m_changedInGroup = true;
}

// ----- the run

qint64 CSyncGroup::sizeOf(const QString& name, const QString& checksum) {
  // Stays 0 when the owner sets no size.
  qint64 size = 0;
  m_owner.getSize(name, checksum, size);
  return size;
}

ESyncState CSyncGroup::SyncStart(CSync& sync, ESyncState newState) {
  m_sync = &sync;
  if (newState == SYNC_PHASE1) {
    std::shared_ptr<CUtlXMLWriter> w = sync.RemoteRPC().GetXMLWriter();
    if (m_multiSlice) {
      // A sliced request goes on where the last slice ended; an empty m_lastSlice means that a new
      // pass begins at 0.
      const QString from = m_lastSlice.isEmpty() ? QStringLiteral("0") : m_lastSlice;
      w->TagEmpty(u"GroupMapReq", {{u"group", m_groupName}, {u"slice_from_timestamp", from}});
    } else if (m_mapTime == 0) {
      // Without a timestamp the service is asked for the whole map.
      w->TagEmpty(u"GroupMapReq", {{u"group", m_groupName}});
    } else {
      const QString ts = QString::number(m_mapTime);
      if (m_count != 0) {
        const QString n = QString::number(m_count);
        w->TagEmpty(u"GroupMapReq", {{u"group", m_groupName}, {u"timestamp", ts}, {u"count", n}});
      } else {
        w->TagEmpty(u"GroupMapReq", {{u"group", m_groupName}, {u"timestamp", ts}});
      }
    }
    m_phase2Answers = false;
    m_mapChanged = false;
    m_downloadFailed = false;
    // SyncHandleResp() picks the handler by this value, so each request has to set it.
    m_expect = Expect::MapAnswer;
    sync.RemoteRPC().startRequestRPC(w, true);
    return SYNC_PHASE1;
  }
  if (newState == SYNC_PHASE2) {
    const std::shared_ptr<CKyAppCfg> cfg = sync.app().cfg();
    // A missing setting counts as switched off, and the deletions found by the comparison stay in
    // force.
    if (m_multiSlice && m_uploadAllowed && cfg && cfg->DelExplicit().value_or(false)) {
      // The owner's explicit deletions replace those of the comparison.
      Dictionary explicitDeletes;
      sync.app().GetDeletes(explicitDeletes, m_groupName);
      m_serviceDeletes = explicitDeletes;
    }
    return transferStep(sync);
  }
  return SYNC_COMPLETE;
}

ESyncState CSyncGroup::SyncHandleResp(CSync& sync, bool canceled) {
  m_sync = &sync;
  const Expect was = m_expect;
  // Cleared before the handler runs, which sets it again only with a new request. An answer that
  // arrives without one therefore ends in the error branch below.
  m_expect = Expect::None;
  switch (was) {
    case Expect::MapAnswer: {
      if (canceled) {
        syncCleanup();
        return SYNC_COMPLETE;
      }
      bool last = true;
      bool done = false;
      if (!takeMapAnswer(sync.ResponseDoc(), last, done) || done) {
        syncCleanup();
        return SYNC_COMPLETE;
      }
      // Another slice is due: the group stays in phase 1, whose start requests the slice after
      // m_lastSlice.
      if (m_multiSlice && !last) return SYNC_PHASE1;
      m_phase2Answers = true;
      return SYNC_PHASE2;
    }
    case Expect::Download:
      return downloadAnswer(sync, canceled);
    case Expect::Action:
      return actionAnswer(sync, canceled);
    case Expect::None:
      break;
  }
  kyErr(QStringLiteral("CSyncGroup ") + m_groupName + QStringLiteral(": an answer came without a request"));
  syncCleanup();
  return SYNC_COMPLETE;
}

ESyncState CSyncGroup::SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) {
  kyErr(QStringLiteral("CSyncGroup ") + m_groupName + QStringLiteral(": the service refused the request (") + errcode +
        QStringLiteral(" ") + errMsg + QStringLiteral(")"));
  m_expect = Expect::None;
  // The map is saved if something changed, but m_mapTime was not moved forward, so the next
  // request does not skip what this run left undone.
  syncCleanup();
  sync.SyncError(QString());
  return SYNC_COMPLETE;
}

// Runs the same comparison as a real answer and returns the names it queued. With m_sync set to
// null no progress totals are added. It is no dry run: objects that need no download are applied,
// and local objects the service no longer lists are deleted.
CSyncGroup::Plan CSyncGroup::compareAnswer(const RpcDocument& doc) {
  CSync* run = m_sync;
  m_sync = nullptr;
  bool last = true, done = false;
  Plan plan;
  if (takeMapAnswer(doc, last, done) && !done) {
    for (size_t i = m_nextDownload; i < m_downloads.size(); ++i) plan.downloads << m_downloads[i].name;
    plan.uploads = m_uploads.Keys();
    plan.serviceDeletes = m_serviceDeletes.Keys();
  }
  m_sync = run;
  return plan;
}

// Checks the answer before it may change anything, then hands its list to compare(). completeNow
// tells the caller to end the group without transfers. lastSlice becomes false only when a sliced
// group has more to fetch.
bool CSyncGroup::takeMapAnswer(const RpcDocument& doc, bool& lastSlice, bool& completeNow) {
  completeNow = false;
  const pugi::xml_node resp = doc ? findNamed(*doc, "GroupMapResp") : pugi::xml_node();
  if (!resp) {
    kyLog(QStringLiteral("CSyncGroup ") + m_groupName + QStringLiteral(": no GroupMapResp in the answer; nothing changes"));
    completeNow = true;
    return true;
  }
  pugi::xml_node mapEl = resp.first_child();
  while (mapEl && mapEl.type() != pugi::node_element) mapEl = mapEl.next_sibling();
  const bool hasTime = bool(resp.attribute("timestamp"));
  if (!hasTime) kyErr(QStringLiteral("timestamp not returned from server"));
  if (!mapEl) kyErr(QStringLiteral("map not returned from server"));
  const pugi::xml_node list = mapEl ? mapEl.child(m_tag.toUtf8().constData()) : pugi::xml_node();
  if (mapEl && !list) kyErr(QStringLiteral("the object list <") + m_tag + QStringLiteral("> not returned from server"));
  if (!hasTime || !mapEl || !list) {
    // Without them the answer says nothing about the objects: no local object is
    // created, changed or deleted.
    kyLog(QStringLiteral("CSyncGroup ") + m_groupName +
          QStringLiteral(": the map answer is incomplete; the group is left unchanged"));
    completeNow = true;
    return true;
  }
  const qint64 serviceTime = attrNumber(resp, "timestamp");
  const bool listsOnlyUploads =
      m_multiSlice && QString::fromUtf8(mapEl.attribute("upload_only").as_string()).toUpper() == QLatin1String("TRUE");
  // An upload-only answer skips this test, since compare() does not look at its entries.
  if (!listsOnlyUploads && !anyUsableEntry(list)) {
    // Entries the group cannot take (no name, only refused names, another spelling)
    // say nothing about the objects, as a missing map: nothing is created, changed or
    // deleted. Only a list without any entry says that the service holds nothing.
    kyErr(QStringLiteral("CSyncGroup ") + m_groupName +
          QStringLiteral(": no entry of the map answer can be used; the group is left unchanged"));
    // A sliced run starts again from its first slice next time.
    if (m_multiSlice) {
      m_lastSlice.clear();
      m_notSeen.clear();
    }
    completeNow = true;
    return true;
  }
  m_baseURL = qs(mapEl.child("BaseURL").text().as_string());

  bool firstSlice = true;
  bool uploadOnly = false;
  lastSlice = true;
  if (m_multiSlice) {
    // Has to be read before the next line overwrites m_lastSlice, because an empty value is what
    // marks the first slice.
    firstSlice = m_lastSlice.isEmpty();
    m_lastSlice = qs(mapEl.attribute("slice_last_timestamp").as_string());
    const pugi::xml_attribute more = mapEl.attribute("more_images");
    // A missing attribute means that there are no more slices; when present, every value except
    // FALSE, in any letter case, means that there are.
    const bool hasMore = more && QString::fromUtf8(more.as_string()).toUpper() != QLatin1String("FALSE");
    if (!hasMore) m_lastSlice.clear();
    uploadOnly = QString::fromUtf8(mapEl.attribute("upload_only").as_string()).toUpper() == QLatin1String("TRUE");
    lastSlice = !(hasMore && !uploadOnly);
  }
  // The queues are emptied only at the start of a pass; later slices add to them.
  if (!m_multiSlice || firstSlice) {
    m_serviceTime = serviceTime;
    m_downloads.clear();
    m_nextDownload = 0;
    m_answers.clear();
    m_uploads.RemoveAll();
    m_serviceDeletes.RemoveAll();
  }
  // The downloads queued by compare() hold bare pointers to nodes of this document, so it has to
  // stay alive until they are done.
  m_answers.push_back(doc);
  compare(list, firstSlice, lastSlice, uploadOnly);
  return true;
}

// An empty list gives true, because it is a valid statement that the service holds nothing. The
// result is false only when there are entries and none has a name the owner accepts.
bool CSyncGroup::anyUsableEntry(pugi::xml_node list) {
  bool anyEntry = false;
  for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    anyEntry = true;
    const QString name = qs(child.attribute("name").as_string());
    QString why;
    if (!name.isEmpty() && m_owner.acceptName(name, &why)) return true;
  }
  return !anyEntry;
}

// Compares the service's list with the map. A mapped object with equal checksums needs no
// transfer; if they differ, the later time decides. For an unmapped object, a pending deletion
// that is not older than the service's time is passed on, and otherwise the object is fetched.
// After the last slice, mapped names that no slice listed are uploaded if they have a pending
// change, or else deleted locally.
void CSyncGroup::compare(pugi::xml_node list, bool firstSlice, bool lastSlice, bool uploadOnly) {
  const bool whole = !m_multiSlice || firstSlice;
  // The local state is refreshed before m_notSeen is filled, so the set starts from the current
  // map.
  if (whole) refreshLocal(true);
  if (firstSlice) {
    m_notSeen.clear();
    for (const auto& e : m_map) m_notSeen.insert(e.first);
  }
  if (whole) m_owner.MapProcessStart();

  if (!uploadOnly) {
    for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const QString name = qs(child.attribute("name").as_string());
      QString why;
      if (!m_owner.acceptName(name, &why)) {
        kyErr(QStringLiteral("PROCESSMAP the object name '") + name + QStringLiteral("' is refused (") + why +
              QStringLiteral("); it is skipped"));
        // A refused entry still proves that the service lists the name, so the local object must
        // not be deleted as missing below.
        m_notSeen.remove(name);
        continue;
      }
      const qint64 sTime = attrNumber(child, "timestamp");
      const QString sCs = qs(child.attribute("checksum").as_string());

      QString lCs;
      qint64 lTs = 0;
      const bool mapped = checkMapEntry(name, lCs, lTs);
      if (m_multiSlice && m_updateMap && mapped && lTs != sTime) {
        // The service's time is taken over while the local checksum stays. With equal times, a
        // differing checksum then leads to a download and not to an upload.
        setEntry(name, lCs, sTime);
        lTs = sTime;
        m_mapChanged = true;
      }
      if (mapped) {
        m_notSeen.remove(name);
        kyLog(QStringLiteral("PROCESSMAP TS COMPARE name = ") + name + QStringLiteral("  server TS = ") +
              QString::number(sTime) + QStringLiteral("  client TS = ") + QString::number(lTs));
        // An empty checksum from the service never counts as agreement, even if the local one is
        // empty too.
        const bool agree = lCs == sCs && !sCs.isEmpty();
        if (agree && m_updateMap) {
          // Both sides hold the same content, so a pending action has nothing left to send.
          if (m_actions.Exists(name)) {
            dropAction(name);
            m_mapChanged = true;
          }
          kyLog(QStringLiteral("PROCESSMAP CHECKSUMS AGREE AND ARE ") + sCs);
        } else if (agree && lTs == sTime && !m_updateMap) {
          dropAction(name);
          m_owner.ChangeObj(name, child);
          letEventsRun();
          kyLog(QStringLiteral("PROCESSMAP CHECKSUMS AGREE AND ARE ") + sCs);
        } else {
          kyLog(QStringLiteral("PROCESSMAP CHECKSUMS DO NOT AGREE WITH serverCS = ") + sCs +
                QStringLiteral(" AND clientCS = ") + lCs);
          // A tie goes to the service: with 500 on both sides the object is downloaded. A service
          // time of 400 against a local 500 makes it an upload, provided uploads are allowed.
          if (sTime >= lTs) {
            kyLog(QStringLiteral("PROCESSMAP ") + name + QStringLiteral(" TO BE DOWNLOADED: server TS = ") +
                  QString::number(sTime) + QStringLiteral(" >= client TS = ") + QString::number(lTs));
            queueDownload(name, child, sCs);
          } else if (m_uploadAllowed) {
            const qint64 size = sizeOf(name, lCs);
            // In a sliced group an object without a positive size is not queued.
            if (!(m_multiSlice && size <= 0)) {
              m_uploads.setItem(name, Variant(lTs));
              if (m_sync) m_sync->SyncAddTotalBytesExpected(size);
            }
            kyLog(QStringLiteral("PROCESSMAP ") + name + QStringLiteral(" TO BE UPLOADED: client TS = ") +
                  QString::number(lTs) + QStringLiteral(" > server TS = ") + QString::number(sTime));
          }
        }
      } else {
        QString action;
        qint64 aTs = 0;
        const bool has = getAction(name, action, aTs);
        // In a sliced group only Remove is passed on to the service. An object with a pending
        // Delete is fetched again instead.
        const bool countsAsDelete = has && (m_multiSlice ? action == kRemove : isDeleteAction(action));
        // The deletion holds only if it is at least as recent as the service's copy: deleted at
        // 300 and changed there at 400, the object comes back.
        if (countsAsDelete && aTs >= sTime && m_uploadAllowed) {
          m_serviceDeletes.setItem(name, Variant(aTs));
          kyLog(QStringLiteral("PROCESSMAP ") + name + QStringLiteral(" ADDED TO mvarSyncUploadDelObjs"));
        } else {
          kyLog(QStringLiteral("PROCESSMAP ") + name + QStringLiteral(" DOWNLOADED WITH TS = ") +
                QString::number(sTime) + QStringLiteral(" AND CS = ") + sCs);
          queueDownload(name, child, sCs);
        }
      }
    }
  }

  if (lastSlice) {
    for (const QString& name : m_map.Keys()) {
      if (!m_notSeen.contains(name)) continue;
      QString action;
      qint64 aTs = 0;
      const bool has = getAction(name, action, aTs);
      // The service does not know the object, but a local Add or Update is pending, so it is sent
      // and not deleted.
      if (has && !isDeleteAction(action) && m_uploadAllowed) {
        m_uploads.setItem(name, Variant(aTs));
        QString cs;
        qint64 t = 0;
        getMapEntry(name, cs, t);
        if (m_sync) m_sync->SyncAddTotalBytesExpected(sizeOf(name, cs));
      } else if (!uploadOnly) {
        const QString reason = QStringLiteral("the service's map of the group no longer lists it");
        kyLog(QStringLiteral("PROCESSMAP ") + name + QStringLiteral(" DELETED LOCALLY: ") + reason);
        m_owner.DelObj(name, reason);
        m_map.Remove(name);
        m_actions.Remove(name);
        m_mapChanged = true;
      }
    }
    m_notSeen.clear();
  }
  if (!m_multiSlice || lastSlice) m_owner.MapProcessEnd();
}

void CSyncGroup::queueDownload(const QString& name, pugi::xml_node element, const QString& checksum) {
  // An element without a url has nothing to fetch; it is applied at once from the map answer
  // itself.
  if (!element.attribute("url")) {
    applyObject(name, element, attrNumber(element, "timestamp"), false);
    return;
  }
  if (m_multiSlice && m_uploadAllowed && preference(&CUsrPrefs::DisableImagesDownload) && !forceFullImagesSync()) {
    kyLog(QStringLiteral("PROCESSMAP ") + name + QStringLiteral(" NOT DOWNLOADED: picture downloads are switched off"));
    return;
  }
  // The queue keeps only a pointer into the answer's document, which m_answers holds.
  m_downloads.push_back(Download{name, element.internal_object()});
  if (m_sync) m_sync->SyncAddTotalBytesExpected(sizeOf(name, checksum));
}

// Hands the object to the owner, which returns the new checksum, and then updates the map entry.
// An object already mapped goes through ModObj(), a new one through AddObj().
void CSyncGroup::applyObject(const QString& name, pugi::xml_node element, qint64 serviceTime, bool downloaded) {
  (void)downloaded;
  QString checksum;
  const bool known = m_map.Exists(name);
  // The old entry is kept so that it can be put back if the owner could not apply the object.
  const Variant before = m_map.item(name);
  if (known) {
    m_owner.ModObj(name, element, checksum);
  } else {
    setEntry(name, QString(), serviceTime);
    m_owner.AddObj(name, element, checksum);
  }
  letEventsRun();
  if (m_owner.applyFailed(name)) {
    // Not applied: the entry and the pending action stay, and the next run asks
    // for the whole map, so the object comes again.
    if (known) m_map.setItem(name, before);
    else m_map.Remove(name);
    m_downloadFailed = true;
    m_mapChanged = true;
    return;
  }
  // The entry takes the service's time with the checksum of what was actually stored, so the next
  // comparison sees the true local state. In a sliced group with uploads, "0" removes the entry
  // instead.
  if (m_multiSlice && m_uploadAllowed && checksum == QLatin1String("0")) m_map.Remove(name);
  else setEntry(name, checksum, serviceTime);
  dropAction(name);
  m_mapChanged = true;
}

// Starts the next request of phase 2: first the downloads one by one, then deletions and uploads,
// and once all queues are empty it closes the run. Each answer calls it again, so the queues must
// shrink with each round.
ESyncState CSyncGroup::transferStep(CSync& sync) {
  CSysRemoteRPC& rpc = sync.RemoteRPC();
  if (m_nextDownload < m_downloads.size()) {
    Download& d = m_downloads[m_nextDownload];
    pugi::xml_node el(d.node);
    const QString url = qs(el.attribute("url").as_string());
    // Only a url with its own scheme is used as it stands; others are appended to the BaseURL of
    // the map answer.
    const bool absolute = url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                          url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    const QString address = absolute ? url : m_baseURL + url;
    const qint64 size = sizeOf(d.name, qs(el.attribute("checksum").as_string()));
    const QString path = sync.app().GetTempFilePath(QStringLiteral("syncfile"));
    pugi::xml_attribute pa = el.attribute("path");
    // The temporary path is stored in the answer's own element, where downloadAnswer() reads it
    // and the owner receives it with the object.
    if (!pa) pa = el.append_attribute("path");
    pa.set_value(path.toUtf8().constData());
    sync.AddNotifierMessage(QStringLiteral("Downloading ") + m_itemTag + QStringLiteral(" '") + d.name +
                                QStringLiteral("'."),
                            1);
    sync.SyncSetCurrStatus(QStringLiteral("Downloading ") + m_itemTag + QLatin1Char(' ') +
                           d.name.section(QLatin1Char('/'), -1));
    // m_nextDownload does not move here; downloadAnswer() advances it when the answer arrives.
    m_downloading = d.name;
    m_expect = Expect::Download;
    // The object may bring no more than the map announced.
    rpc.startRequestGet(address, size, path, AnswerLimits::forGroupObject(m_groupName, size));
    return SYNC_PHASE2;
  }

  if (!m_uploads.isEmpty() || !m_serviceDeletes.isEmpty()) {
    std::shared_ptr<CUtlXMLWriter> w = rpc.GetXMLWriter();
    w->TagPush(u"GroupActionReq", {{u"group", m_groupName}});
    w->TagPush(u"Actions");
    if (m_multiSlice && !m_serviceDeletes.isEmpty()) {
      int n = 0;
      // At most m_delSlice deletions go into one request: with the limit of 10, 25 of them take
      // three requests of 10, 10 and 5.
      while (!m_serviceDeletes.isEmpty() && n < m_delSlice) {
        const QString name = m_serviceDeletes.keyAt(0);
        const QString ts = m_serviceDeletes.valueAt(0).toString();
        w->TagEmpty(u"Delete", {{u"name", name}, {u"timestamp", ts}});
        // After the last portion the queue is empty, so actionAnswer() needs this flag to know
        // that the answer belongs to deletions and not to uploads.
        m_deletesSent = true;
        dropAction(name);
        m_serviceDeletes.Remove(name);
        // The local file and the map entry go when the request is built, before the service has
        // answered.
        m_owner.EraseFile(name);
        m_map.Remove(name);
        m_mapChanged = true;
        ++n;
      }
      w->TagPop();
      w->TagPop();
      m_expect = Expect::Action;
      rpc.startRequestRPC(w, true);
      return SYNC_PHASE2;
    }
    // A group without slices sends all its deletions along with the first chunk of uploads. They
    // stay queued until actionAnswer() clears them.
    for (const auto& e : m_serviceDeletes) {
      const QString ts = e.second.toString();
      w->TagEmpty(u"Delete", {{u"name", e.first}, {u"timestamp", ts}});
    }
    // The candidates: with uploads of the batches' pictures only, the pictures the
    // uploaded batches use (none when that set is empty).
    QStringList candidates = m_uploads.Keys();
    std::shared_ptr<Dictionary> related;
    if (m_multiSlice && m_uploadAllowed && preference(&CUsrPrefs::EnableUploadBatchImages) && !forceFullImagesSync()) {
      related = sync.app().RelatedBatchImages();
      if (related) {
        if (related->isEmpty()) {
          candidates.clear();
        } else {
          QStringList held;
          // Keeps only queued uploads that the related set also names.
          for (const QString& c : std::as_const(candidates))
            if (related->Exists(c)) held << c;
          if (held.isEmpty()) related->RemoveAll();
          candidates = held;
        }
      }
    }
    if (candidates.isEmpty() && m_serviceDeletes.isEmpty()) {
      // Emptying the uploads makes the nested call pass this branch and finish the run; otherwise
      // it would come back here without end.
      m_uploads.RemoveAll();
      return transferStep(sync);
    }
    std::shared_ptr<CUtlArray> files = CUtlArray::create();
    int n = 0;
    for (const QString& name : std::as_const(candidates)) {
      // Names beyond the chunk stay queued for the next round: seven uploads in chunks of three go
      // out as 3, 3 and 1.
      if (n >= m_chunkSize) break;
      const QString ts = m_uploads.item(name).toString();
      if (related) related->Remove(name);
      w->TagPush(u"Update", {{u"name", name}, {u"timestamp", ts}});
      m_owner.GetUploadCmd(*w, name, *files);
      w->TagPop();
      m_uploads.Remove(name);
      // The pending action is kept until the answer; actionAnswer() drops it for the names
      // collected here.
      m_waiting << name;
      if (m_chunkSize == 1) {
        sync.AddNotifierMessage(QStringLiteral("Uploading ") + m_itemTag + QStringLiteral(" '") + name +
                                    QStringLiteral("'."),
                                1);
        sync.SyncSetCurrStatus(QStringLiteral("Uploading ") + m_itemTag + QLatin1Char(' ') + name);
      }
      ++n;
    }
    if (m_chunkSize > 1 && n > 0) {
      sync.AddNotifierMessage(QStringLiteral("Uploading ") + m_tag + QStringLiteral("."), 1);
      sync.SyncSetCurrStatus(QStringLiteral("Uploading ") + m_tag);
    }
    w->TagPop();
    w->TagPop();
    m_expect = Expect::Action;
    rpc.startRequestRPC(w, true, files->count() ? files : nullptr);
    return SYNC_PHASE2;
  }

  if (m_downloadFailed) {
    // An object that did not arrive whole must be compared again next time: the
    // next map request asks for the whole map.
    clearMapTime();
    m_mapChanged = true;
  } else {
    if (m_mapTime < m_serviceTime) m_mapChanged = true;
    // The map time moves forward only after all transfers, so that a run which broke off earlier
    // is compared from the old time again.
    m_mapTime = m_serviceTime;
  }
  syncCleanup();
  return SYNC_COMPLETE;
}

// Checks what arrived against the announced sizes and either applies the object or marks the run
// as incomplete. One failed object does not stop the others.
ESyncState CSyncGroup::downloadAnswer(CSync& sync, bool canceled) {
  if (m_nextDownload < m_downloads.size()) {
    const Download d = m_downloads[m_nextDownload++];
    pugi::xml_node el(d.node);
    const QString checksum = qs(el.attribute("checksum").as_string());
    const qint64 announced = sizeOf(d.name, checksum);
    // The announced size is counted even if the download failed, since the same amount was added
    // to the expected total.
    sync.SyncAddTotalBytesXfer(announced);
    const QString path = qs(el.attribute("path").as_string());
    const QFileInfo fi(path);
    // What arrived counts, not the file: the transport rewrites the line ends of a
    // text answer after it arrived.
    const qint64 arrived = sync.RemoteRPC().ArrivedSize();
    // -1 stands for no file at all. The file's own size is used only when the transport reports no
    // arrived size.
    const qint64 got = !fi.isFile() ? -1 : arrived >= 0 ? arrived : fi.size();
    const qint64 contentLength = sync.RemoteRPC().ContentLength();
    QString fault;
    // The map's size is checked first: 800 bytes where 1000 were announced is a fault. With an
    // announced size of 0 only the answer's content length can reveal a short download.
    if (got < 0) fault = QStringLiteral("nothing arrived");
    else if (announced > 0 && got != announced)
      fault = QStringLiteral("%1 bytes arrived where the map announced %2").arg(got).arg(announced);
    else if (contentLength >= 0 && got != contentLength)
      fault = QStringLiteral("%1 bytes arrived where the answer announced %2").arg(got).arg(contentLength);
    if (fault.isEmpty()) {
      applyObject(d.name, el, attrNumber(el, "timestamp"), true);
    } else {
      kyErr(QStringLiteral("The download of ") + m_itemTag + QStringLiteral(" '") + d.name + QStringLiteral("' failed: ") +
            fault + QStringLiteral("; the local object is unchanged and is fetched again next time"));
      sync.AddNotifierMessage(QStringLiteral("Error on downloading ") + m_itemTag + QStringLiteral(" '") + d.name +
                                  QStringLiteral("'."),
                              1);
      if (fi.exists()) QFile::remove(path);
      m_downloadFailed = true;
    }
  }
  m_downloading.clear();
  // Tested only now, so an object that arrived whole before the cancel is still applied.
  if (canceled) {
    syncCleanup();
    return SYNC_COMPLETE;
  }
  return transferStep(sync);
}

// Settles the request that was just answered, then starts the next step. Deletions in a sliced
// group were already taken off the queue when sent, so their answer only leads on to the next
// portion.
ESyncState CSyncGroup::actionAnswer(CSync& sync, bool canceled) {
  if (!m_multiSlice) {
    for (const auto& e : m_serviceDeletes)
      if (m_actions.Remove(e.first)) m_mapChanged = true;
    m_serviceDeletes.RemoveAll();
  } else if (!canceled && (!m_serviceDeletes.isEmpty() || m_deletesSent)) {
    m_deletesSent = false;
    return transferStep(sync);
  }
  m_deletesSent = false;
  for (const QString& name : std::as_const(m_waiting)) {
    // The change has been handed over, so its pending action goes; the map entry stays and
    // describes the object from now on.
    if (m_actions.Remove(name)) m_mapChanged = true;
    QString cs;
    qint64 t = 0;
    getMapEntry(name, cs, t);
    sync.SyncAddTotalBytesXfer(sizeOf(name, cs));
  }
  m_waiting.clear();
  if (canceled) {
    syncCleanup();
    return SYNC_COMPLETE;
  }
  return transferStep(sync);
}

// Ends a run on every path, whether finished, canceled or failed. It must save the map before the
// next run starts from it, and it drops what is left of the queues, which the next comparison
// builds anew.
void CSyncGroup::syncCleanup() {
  QStringList removed;
  if (m_multiSlice) {
    for (const QString& name : m_actions.Keys()) {
      QString a;
      qint64 t = 0;
      if (getAction(name, a, t) && a == kRemove) {
        removed << name;
        // In a sliced group, Remove actions still pending at the end of the run are given up, and
        // the owner is told their names once the map is saved.
        m_actions.Remove(name);
        m_mapChanged = true;
      }
    }
  }
  if (m_mapChanged) {
    m_mapChanged = false;
    writeMap();
  }
  if (!removed.isEmpty()) m_owner.RefreshList(removed);
  bool ok = false;
  // The time difference is read again for the stamps of later changes; if none is available, the
  // present one stays.
  const qint64 diff = appConfig().TimeDiff(&ok);
  if (ok) m_timeDiff = diff;
  m_expect = Expect::None;
  // The download entries point into the documents held by m_answers, so both are emptied together.
  m_downloads.clear();
  m_nextDownload = 0;
  m_answers.clear();
  m_uploads.RemoveAll();
  m_serviceDeletes.RemoveAll();
  m_waiting.clear();
}

}  // namespace ky
