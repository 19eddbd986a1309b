#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "app/ISync.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"
#include "service/ISyncGroupOwner.h"

namespace ky {

class CGblSiteList;
class CRSA;
class CSync;
class CSyncGroup;
class CUsrPartnerList;
class CUsrPrefs;
class CUsrProfileItem;
class CUsrProfileList;
class IDatField;

// The seller's preferences kept in step with the web service: the group "PREFS"
// (tag "Preferences", map file Preferences.map in the data folder) whose objects are
// "global" (seller-wide preferences and the accepted flags of the partners),
// "personal" (the e-mail address) and one "site_<id>" per site of the catalogue
// (the default profile's settings for that site and the seller's account there).
//
// The service sends each object inside its map answer; applying it happens during
// the comparison of phase 1. Encrypted values come under the client's key pair
// (the one sent with the login) and are decrypted here; decrypted passwords and
// the Yahoo security key go only into their fields, which store them protected,
// and never into the log. A local value that the service's copy replaces is
// logged with its key, never with the value.
class CSyncGroupPrefs : public QObject, public KyObject, public ISync, public ISyncGroupOwner {
  Q_OBJECT
 public:
  explicit CSyncGroupPrefs(CSync& sync);
  ~CSyncGroupPrefs() override;

  QString typeName() const override { return QStringLiteral("CSyncGroupPrefs"); }

  // Releases the inner group and drops the references to the preferences, the
  // default profile and the partner list.
  void ObjectCleanup() override;

  CSyncGroup* group() const { return m_group.get(); }
  bool mapProcessing() const { return m_mapProcessing; }

  // ----- ISync
  ESyncState SyncStart(CSync& sync, ESyncState newState) override;
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override;

  // ----- the group's events
  void AddObj(const QString& name, pugi::xml_node& node, QString& checksum) override;
  void ModObj(const QString& name, pugi::xml_node& node, QString& checksum) override;
  void DelObj(const QString& name, const QString& reason) override;
  bool applyFailed(const QString& name) const override { return name == m_failedApply; }
  void MapProcessStart() override;
  void MapProcessEnd() override;
  void GetUploadCmd(CUtlXMLWriter& writer, const QString& name, CUtlArray& fileList) override;
  void QueryObjs(CSyncGroup& group) override;
  void getSize(const QString& name, const QString& checksum, qint64& size) override;

 private:
  void connectSources();
  void disconnectSources();
  std::shared_ptr<CUsrProfileItem> defaultProfile() const;
  QStringList siteIds(bool forReport) const;
  // The plain text of a value encrypted under the client's key; empty when it
  // does not decrypt.
  QString decrypt(const QString& cipher) const;
  // Sets a preference field from a received text, logging the key when a local
  // value is replaced. False when the field refused the value.
  bool setField(IDatField* field, const QString& key, const Variant& value, bool secret);
  bool applyPersonal(const pugi::xml_node& node);
  bool applyGlobal(const pugi::xml_node& node);
  bool applySite(const QString& siteId, const pugi::xml_node& node, const QString& objectName);
  void notify(CSync& sync, const QString& text);

  InstanceCount mvarCount{"CSyncGroupPrefs"};
  CSync& m_sync;
  std::unique_ptr<CSyncGroup> m_group;
  std::shared_ptr<CUsrPrefs> m_prefs;
  std::shared_ptr<CUsrProfileList> m_profiles;
  std::shared_ptr<CUsrProfileItem> m_default;
  std::shared_ptr<CUsrPartnerList> m_partners;
  std::vector<QMetaObject::Connection> m_connections;
  bool m_mapProcessing = false;
  QString m_failedApply;  // the object whose last apply stopped at an error
  ESyncState m_phase = SYNC_NONE;
};

}  // namespace ky
