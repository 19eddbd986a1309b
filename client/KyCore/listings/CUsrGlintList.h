#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/IAppPictureList.h"
#include "app/IProgressView.h"
#include "app/ISync.h"
#include "app/ISyncFileGroup.h"
#include "app/ISyncFileGroupOwner.h"
#include "app/UserDataFile.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/host/IImageLookup.h"
#include "foundation/records/RecordXmlTypes.h"
#include "listings/GroupedSave.h"
#include "listings/PictureSyncSteps.h"

namespace ky {

class CUsrImg;

// The seller's Glintline pictures: enlargeable pictures that the web service makes
// and hosts. The program only downloads them (folder <root>/glints, which is its own
// thumbnail folder) with their attributes and keeps their list in glints.dat of the
// data folder (storage "glints", stream "glints.dat"): a root Glints element with
// appVersion and one Glint element per picture (name, checksum = the file's size,
// timestamp, width, height, size, autorenew, expires).
//
// It is CKyApp's member GlintList and the download-only synchronisation group
// "GLINTS", whose map of local objects is the list's preset map: name ->
// "<timestamp>:2048" for every picture whose file is whole.
class CUsrGlintList : public QObject,
                      public KyObject,
                      public IImageLookup,
                      public IAppPictureList,
                      public ISync,
                      public ISyncFileGroupOwner {
  Q_OBJECT
 public:
  CUsrGlintList();
  ~CUsrGlintList() override;

  QString typeName() const override { return QStringLiteral("CUsrGlintList"); }
  void ObjectCleanup() override;

  // ----- IAppPictureList
  bool init(const QString& imageDir, const QString& thumbDir) override;
  // Keeps the two folders only: the list stays empty and has no group.
  void lightinit(const QString& imageDir, const QString& thumbDir) override;
  // Glintline pictures have no recorded removals: always empty.
  void GetDeletes(Dictionary& dDeletes) override;

  // ----- IImageLookup
  bool holds(const QString& name) const override { return m_glints.contains(name); }
  ObjectRef image(const QString& name) const override;

  int count() const { return int(m_order.size()); }
  QString GlintDirPath() const { return m_glintDir; }
  QString ThumbDirPath() const { return m_thumbDir; }
  // All pictures, in insertion order.
  std::vector<std::shared_ptr<CUsrImg>> glints() const;
  std::shared_ptr<CUsrImg> glint(const QString& iName) const { return m_glints.value(iName); }

  // Rebuilds the list from the document: whole files become pictures, a file of
  // another size than its checksum is deleted (its element stays), an element
  // without its file leaves the document (written with the next save).
  void Refresh(bool firstRefresh);
  // Reads glints.dat, or (bRenew, no file, a damaged one) starts a new document
  // and writes it.
  void loadGlints(bool bRenew);

  void GroupWorkStart();
  void GroupWorkEnd();

  // Forgets everything local (the service user changed): the group's map, the
  // pictures, their files and the preset map; glints.dat holds only its root.
  void DeleteMap();
  ISyncFileGroup* SyncGroup() const { return m_group.get(); }
  void syncCleanup();
  bool readMap(const QString& AddTagWhenMissing, bool bForceOnNewVers);
  QStringList items() const;
  const Dictionary& presetMap() const { return m_preset; }
  bool picturesDeleted() const { return m_steps.picturesDeleted(); }

  // Writes glints.dat (only marked pending inside a group of work).
  void SaveGlints();
  int glintsWrites() const { return m_writes; }

  // ----- ISync
  ESyncState SyncStart(CSync& sync, ESyncState newState) override { return m_steps.SyncStart(sync, newState); }
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override {
    return m_steps.SyncHandleErr(sync, errcode, errMsg);
  }

  // ----- the group's events
  // The group keeps no map of its own, so it hands every download over with its
  // map element (AddFileObj, ModFileObj); the plain file events have nothing to do.
  bool AddFile(const QString& Name, const QString& path) override;
  bool ModFile(const QString& Name, const QString& path) override;
  bool DelFile(const QString& Name) override;
  void AddFileObj(const QString& Name, const QString& path, const pugi::xml_node& element) override;
  void ModFileObj(const QString& Name, const QString& path, const pugi::xml_node& element) override;
  void ChangeFileObj(const QString& Name, const pugi::xml_node& element) override;
  void EraseFile(const QString& Name) override;
  void RefreshList(const QStringList& names) override;
  void MapProcessStart() override { m_groupedSave.begin(); }
  void MapProcessEnd() override { m_groupedSave.end(); }
  void InitProgress(int count) override;

 signals:
  void GlintAdded(CUsrImg* img);
  void GlintChanged(CUsrImg* img);
  void RefreshGlintList(const QStringList& imgColl);
  void GlintDeleted(CUsrImg* img);

 private:
  // The attributes of a Glint element that come from the service.
  struct GlintAttributes {
    qint64 timestamp = 0, width = 0, height = 0, size = 0, autorenew = 0, expires = 0;
  };
  static GlintAttributes attributesOf(const pugi::xml_node& element);
  // The picture's file in the folder; empty when the name would lead out of it.
  QString glintPath(const QString& name) const;
  void NewGlintsDocument();
  pugi::xml_node appendGlintElement(const QString& name, qint64 checksum, const GlintAttributes& a);
  pugi::xml_node firstElement(const QString& name) const;
  std::shared_ptr<CUsrImg> makeGlint(const QString& name, pugi::xml_node element, int w, int h);
  void unregisterGlint(const QString& name);
  void releaseGlints();
  void setPreset(const QString& name, qint64 timestamp);
  void DeleteThumbnail(const QString& name);

  QString m_glintDir;
  QString m_thumbDir;
  QStringList m_order;  // the names, in insertion order
  QHash<QString, std::shared_ptr<CUsrImg>> m_glints;
  std::unique_ptr<pugi::xml_document> m_doc;
  UserDataFile m_file;
  // The file is written once per group of work.
  GroupedSave m_groupedSave{[this] { SaveGlints(); }};
  int m_writes = 0;
  bool m_initialised = false;
  Dictionary m_preset;

  std::unique_ptr<ISyncFileGroup> m_group;
  PictureSyncSteps m_steps;
  std::unique_ptr<IProgressView> m_progress;
  InstanceCount mvarCount{"CUsrGlintList"};
};

}  // namespace ky
