#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/ISync.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/RecordXmlTypes.h"
#include "service/CSysRemoteRPC.h"

namespace ky {

class ISyncGroupOwner;
class SyncClock;

// One named group of objects kept in step with the web service: the site files,
// counters, partners, standard templates, item-specifics files, logos, graphics,
// pictures, saved templates, preference objects. It knows nothing of what an object
// is: it keeps a map of the objects it has seen (name -> "<time>:<checksum>"), the
// pending local changes (name -> "<Action>:<time>", Action one of "Add", "Update",
// "Delete", "Remove"), and talks to the service with GroupMapReq and
// GroupActionReq; objects that the service holds newer are fetched by plain GETs
// or arrive inside the map answer. Everything that touches an object goes to the
// owner (ISyncGroupOwner).
//
// The group is no participant of a run itself: its owner implements ISync and
// forwards SyncStart, SyncHandleResp and SyncHandleErr here.
//
// The map lives in <data folder>/<tag>.map, a compound file with one stream
// "<tag>.map", rewritten whole on each save (the storage's crash-safe commit);
// StartGroupActions / EndGroupActions let bulk changes write it once. A map file
// that cannot be read is put aside (".damaged") and the group starts from an empty
// map with map time 0, so that the whole group is compared again.
class CSyncGroup : public KyObject {
 public:
  explicit CSyncGroup(ISyncGroupOwner& owner);
  ~CSyncGroup() override;

  QString typeName() const override { return QStringLiteral("CSyncGroup"); }

  // Stores the settings, reads the map file (true when the map stream was there);
  // a sliced group then asks the owner for its local objects once.
  bool init(const QString& grpName, const QString& grpTag, const QString& grpItemTag, int chunkSize,
            bool allowUpload, const QString& tagToAdd, bool resetOnNewerVersion, bool multiSlice, bool updateMap);

  void setIgnoreActions(bool on) { m_ignoreActions = on; }
  bool IgnoreActions() const { return m_ignoreActions; }
  void StartGroupActions();
  void EndGroupActions();

  // Local changes (time -1: now).
  void AddObj(const QString& name, const QString& checksum, qint64 time);
  void ModObj(const QString& name, const QString& checksum, qint64 time);
  void DelObj(const QString& name, qint64 time);
  void RemoveObj(const QString& name, qint64 time);
  // The map entry without an action (-1 is stored as it is).
  void AddObjToMap(const QString& name, const QString& checksum, qint64 time);
  // The owner's report of one existing local object during QueryObjs (negative: now).
  void QueryResult(const QString& name, const QString& checksum, qint64 now);

  // The service's clock: the local time in Unix seconds plus the clock difference.
  qint64 CurrTime() const;

  bool readMap(const QString& tagToAdd, bool resetOnNewerVersion);

  bool getAction(const QString& name, QString& action, qint64& ts) const;
  const Dictionary& Actions() const { return m_actions; }
  // Splits the entry at the colon; a missing or blank entry leaves both untouched.
  void getMapEntry(const QString& name, QString& checksum, qint64& ts) const;
  bool checkMapEntry(const QString& name, QString& checksum, qint64& ts) const;
  void delMapEntry(const QString& name);
  QStringList items() const { return m_map.Keys(); }
  const Dictionary& map() const { return m_map; }

  // ----- the run (the owner's ISync forwards here)
  ESyncState SyncStart(CSync& sync, ESyncState newState);
  ESyncState SyncHandleResp(CSync& sync, bool canceled);
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg);
  void syncCleanup();

  void CleanMap();
  void DeleteMap();
  void ObjectCleanup() override;
  // Drops every mapped name that `names` lacks from the map, the actions and the
  // transfer lists.
  void CleanMaps(const Dictionary& names);

  QString LastSlice() const { return m_lastSlice; }
  void setLastSlice(const QString& v) { m_lastSlice = v; }
  int DelSlice() const { return m_delSlice; }
  void setDelSlice(int v) { m_delSlice = v; }
  qint64 count() const { return m_count; }
  void setCount(qint64 v) { m_count = v; }
  bool MultiSlice() const { return m_multiSlice; }
  bool UploadAllowed() const { return m_uploadAllowed; }
  QString groupName() const { return m_groupName; }
  QString tag() const { return m_tag; }
  QString itemTag() const { return m_itemTag; }
  qint64 mapTime() const { return m_mapTime; }
  // An object of the last run did not arrive whole or could not be applied.
  bool DownloadFailed() const { return m_downloadFailed; }

  // ----- for the tests and benchmarks
  // The folder of the map file (the data folder unless set before init).
  void setMapFolder(const QString& dir) { m_mapFolder = dir; }
  QString mapPath() const;
  // The clock of CurrTime (the system clock unless one is installed).
  void setClock(std::shared_ptr<SyncClock> clock);
  // How often the map file was written since the group was made.
  int mapWrites() const { return m_mapWrites; }
  // The comparison of one map answer without a run: what the group would fetch,
  // upload and delete (on the service). Objects without `url` are applied at once.
  struct Plan {
    QStringList downloads;
    QStringList uploads;
    QStringList serviceDeletes;
  };
  Plan compareAnswer(const RpcDocument& doc);

 private:
  enum class Expect { None, MapAnswer, Download, Action };
  struct Download {
    QString name;
    pugi::xml_node_struct* node = nullptr;
  };

  void record(const QString& action, const QString& name, const QString& checksum, qint64 time);
  void saveOrMark();
  bool writeMap();
  void keepAside(const QString& path, const QString& why);
  void refreshLocal(bool reread);
  void clearMapTime() {
    m_mapTime = 0;
    m_count = 0;
  }
  void setEntry(const QString& name, const QString& checksum, qint64 ts);
  void dropAction(const QString& name);
  // A map answer: the comparison; false when the answer means no change.
  bool takeMapAnswer(const RpcDocument& doc, bool& lastSlice, bool& completeNow);
  // True when the object list has an entry the group can take, or no entry at all.
  bool anyUsableEntry(pugi::xml_node list);
  void compare(pugi::xml_node list, bool firstSlice, bool lastSlice, bool uploadOnly);
  void queueDownload(const QString& name, pugi::xml_node element, const QString& checksum);
  void applyObject(const QString& name, pugi::xml_node element, qint64 serviceTime, bool downloaded);
  ESyncState transferStep(CSync& sync);
  ESyncState downloadAnswer(CSync& sync, bool canceled);
  ESyncState actionAnswer(CSync& sync, bool canceled);
  qint64 sizeOf(const QString& name, const QString& checksum);
  void letEventsRun();

  InstanceCount mvarCount{"CSyncGroup"};
  ISyncGroupOwner& m_owner;
  CSync* m_sync = nullptr;  // the run in progress (for the byte counts)

  // settings
  QString m_groupName, m_tag, m_itemTag;
  int m_chunkSize = 1;
  bool m_uploadAllowed = false;
  bool m_multiSlice = false;
  bool m_updateMap = true;
  int m_delSlice = 10;
  QString m_mapFolder;
  std::shared_ptr<SyncClock> m_clock;

  // state
  Dictionary m_map;
  Dictionary m_actions;
  qint64 m_mapTime = 0;
  qint64 m_count = 0;
  qint64 m_timeDiff = 0;
  std::vector<Download> m_downloads;
  size_t m_nextDownload = 0;
  Dictionary m_uploads;         // name -> time
  Dictionary m_serviceDeletes;  // name -> time
  QStringList m_waiting;        // uploaded, waiting for the answer
  QString m_baseURL;
  QString m_downloading;
  qint64 m_serviceTime = 0;
  QSet<QString> m_notSeen;      // map names the answer has not listed yet
  QSet<QString> m_notReported;  // map names the owner has not reported yet
  QString m_lastSlice;
  bool m_deletesSent = false;
  bool m_mapChanged = false;
  bool m_changedInGroup = false;
  int m_groupDepth = 0;
  bool m_ignoreActions = false;
  bool m_phase2Answers = false;
  bool m_downloadFailed = false;
  Expect m_expect = Expect::None;
  std::vector<RpcDocument> m_answers;  // the map answers whose elements are queued
  int m_mapWrites = 0;
};

}  // namespace ky
