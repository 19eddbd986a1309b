#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "app/IAppPictureList.h"
#include "app/IProgressView.h"
#include "app/ISync.h"
#include "app/ISyncFileGroup.h"
#include "app/ISyncFileGroupOwner.h"
#include "app/ISyncPictures.h"
#include "app/UserDataFile.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/host/IImageLookup.h"
#include "listings/GroupedSave.h"
#include "listings/PictureSyncSteps.h"

class QMimeData;

namespace ky {

class CUsrImg;
class CUsrImgFolder;

// The seller's picture library ("Standard images"): the picture files of the picture
// folder, one thumbnail per picture in the thumbnail folder, and named folders that
// exist only in folders.dat of the data folder (storage "folders", stream
// "folders.dat"). It is CKyApp's member ImgList and the synchronisation group
// "IMAGES".
//
// Picture files are never unlinked: a picture that goes (the seller's delete with its
// file, a deletion the service decided or confirmed) is moved into <root>/trash/images.
class CUsrImgList : public QObject,
                    public KyObject,
                    public IImageLookup,
                    public IAppPictureList,
                    public ISyncPictures,
                    public ISync,
                    public ISyncFileGroupOwner {
  Q_OBJECT
 public:
  CUsrImgList();
  ~CUsrImgList() override;

  QString typeName() const override { return QStringLiteral("CUsrImgList"); }
  void ObjectCleanup() override;

  // ----- IAppPictureList
  bool init(const QString& imageDir, const QString& thumbDir) override;
  void lightinit(const QString& imageDir, const QString& thumbDir) override;
  void GetDeletes(Dictionary& dDeletes) override;

  // ----- ISyncPictures
  QString ImageDirPath() const override { return m_imageDir; }
  ObjectRef AddFile(const QString& path, bool showMessages, const ObjectRef& folder, bool allowDuplicate,
                    bool& alreadyExists) override;

  // ----- IImageLookup
  bool holds(const QString& name) const override { return m_images.contains(name); }
  ObjectRef image(const QString& name) const override;

  QString ThumbDirPath() const { return m_thumbDir; }
  // All pictures, in insertion order.
  std::vector<std::shared_ptr<CUsrImg>> Images() const;
  std::shared_ptr<CUsrImg> imageNamed(const QString& iName) const;
  std::shared_ptr<CUsrImg> AddFile(const QString& filepath, bool showMsgBox, const std::shared_ptr<CUsrImgFolder>& fold,
                                   bool bAllowDuplicate, bool& bImageExists);
  bool Del(const std::shared_ptr<CUsrImg>& image, bool bDeleteFile);
  void Refresh(bool firstRefresh);
  // Adds the local files of a drop (file addresses) inside one group of work.
  void OLEDrop(const QMimeData* dataIn, bool showMsgBox, std::vector<std::shared_ptr<CUsrImg>>* addedImg,
               const std::shared_ptr<CUsrImgFolder>& fold, bool bAllowDuplicate);

  std::shared_ptr<CUsrImgFolder> FolderGet(const QString& folderKey) const;
  std::vector<std::shared_ptr<CUsrImgFolder>> FolderGetAll() const;
  std::shared_ptr<CUsrImgFolder> FolderAdd(const QString& Name, bool showError);
  bool FolderRename(const std::shared_ptr<CUsrImgFolder>& folder, QString& newName, bool showError);
  bool FolderDelete(const std::shared_ptr<CUsrImgFolder>& folder, bool showError);
  void FolderImgSet(const std::shared_ptr<CUsrImg>& img, const std::shared_ptr<CUsrImgFolder>& folder);
  std::shared_ptr<CUsrImgFolder> DefaultFolder() const { return m_defaultFolder; }
  void loadFolders();

  void GroupWorkStart();
  void GroupWorkEnd();

  std::shared_ptr<CUsrImgFolder> ActiveFolder() const { return m_activeFolder.lock(); }
  void setActiveFolder(const std::shared_ptr<CUsrImgFolder>& f) { m_activeFolder = f; }

  // ----- synchronisation
  void DeleteMap();
  void LatestDeletes(Dictionary& dDeletes) const;
  bool RemoveLocalFiles(const Dictionary& dPretenders, const Dictionary& dDeleted);
  struct ImageRecord {
    QString name, time, kind;
  };
  std::vector<ImageRecord> ImagesRecords() const;
  ISyncFileGroup* SyncGroup() const { return m_group.get(); }
  void syncCleanup();
  bool InSyncCleanup() const { return m_inSyncCleanup; }
  bool readMap(const QString& AddTagWhenMissing, bool bForceOnNewVers);
  QStringList items() const;
  bool picturesDeleted() const { return m_steps.picturesDeleted(); }
  // Names whose deletion was sent to the service and is not answered yet.
  QStringList pendingErase() const { return m_pendingErase; }

  ESyncState SyncStart(CSync& sync, ESyncState newState) override;
  ESyncState SyncHandleResp(CSync& sync, bool canceled) override;
  ESyncState SyncHandleErr(CSync& sync, const QString& errcode, const QString& errMsg) override;

  // ----- the group's events
  bool AddFile(const QString& Name, const QString& path) override;
  bool ModFile(const QString& Name, const QString& path) override;
  bool DelFile(const QString& Name) override;
  void EraseFile(const QString& Name) override;
  void RefreshList(const QStringList& names) override;
  void MapProcessStart() override { m_groupedSave.begin(); }
  void MapProcessEnd() override { m_groupedSave.end(); }
  void InitProgress(int count) override;

  // ----- names
  // Keeps ASCII letters, digits, "_" and a "." after some kept character; cuts a
  // longer result to 32 characters, keeping the extension. `shortened` tells a cut.
  static QString SanitizeName(const QString& name, bool* shortened = nullptr);
  // The library name of a file of the picture folder: its sanitised name, or, when
  // another file has that name, the stem + "_qdpro" + a number + the extension.
  QString UniqueName(const QString& fileName) const;

  // Writes folders.dat (only marked pending inside a group of work).
  void SaveFolders();
  int foldersWrites() const { return m_foldersWrites; }
  // Where the library puts the picture files it takes away.
  static QString trashDir();

 signals:
  void ImageAdded(CUsrImg* img);
  void RefreshImgList(const QStringList& imgColl);
  void ImageToBeDeleted(CUsrImg* img, bool canCancel, bool* Cancel);
  void ImageDeleted(CUsrImg* img);
  void FolderAdded(CUsrImgFolder* folder);
  void FolderRenamed(CUsrImgFolder* folder, const QString& oldName);
  void FolderDeleted(CUsrImgFolder* folder);
  void FolderImgMoved(CUsrImg* img, CUsrImgFolder* oldFolder);

 private:
  QString picturePath(const QString& name) const { return m_imageDir + QLatin1Char('/') + name; }
  QString thumbPath(const QString& name) const { return m_thumbDir + QLatin1Char('/') + name; }
  bool EnsureThumbnail(const QString& name, bool force, int& w, int& h);
  bool MakeThumbnail(const QString& src, const QString& thumb, int& w, int& h);
  void DeleteThumbnail(const QString& name);
  // Moves a picture file into the trash folder; false (logged) when it cannot. With
  // a reason (the seller did not ask for it) the move is noted in the log of normal
  // use as well.
  bool trashPicture(const QString& path, const QString& why = QString());
  // The group's removal of a local picture (the library forgets it, its file goes to
  // the trash) for that reason.
  bool dropLocal(const QString& Name, const QString& why);
  void NewFoldersDocument();
  void LoadFolderObjects();
  std::shared_ptr<CUsrImgFolder> CreateFolder(const QString& name, bool isDefault);
  void registerImage(const std::shared_ptr<CUsrImg>& img);
  void unregisterImage(const QString& name);
  void showWarning(const QString& title, const QString& text) const;
  // Moves the files of the deletions the service has answered into the trash.
  void eraseConfirmed(const QStringList& names);
  std::shared_ptr<CUsrImg> makeImage(const QString& name, const std::shared_ptr<CUsrImgFolder>& fold,
                                     pugi::xml_node element, int w, int h);

  QString m_imageDir;
  QString m_thumbDir;
  QStringList m_order;  // the names, in insertion order
  QHash<QString, std::shared_ptr<CUsrImg>> m_images;
  std::vector<std::shared_ptr<CUsrImgFolder>> m_folderOrder;
  QHash<QString, std::shared_ptr<CUsrImgFolder>> m_foldersByKey;
  QHash<QString, std::shared_ptr<CUsrImgFolder>> m_foldersByName;
  std::shared_ptr<CUsrImgFolder> m_defaultFolder;
  std::weak_ptr<CUsrImgFolder> m_activeFolder;
  qint32 m_nextKey = 0;
  pugi::xml_document m_doc;
  UserDataFile m_file;
  // The file is written once per group of work.
  GroupedSave m_groupedSave{[this] { SaveFolders(); }};
  int m_foldersWrites = 0;
  bool m_initialised = false;

  std::unique_ptr<ISyncFileGroup> m_group;
  PictureSyncSteps m_steps;
  bool m_inSyncCleanup = false;
  Dictionary m_latestDeletes;
  QStringList m_pendingErase;  // deletions sent, not yet answered
  std::unique_ptr<IProgressView> m_progress;
  InstanceCount mvarCount{"CUsrImgList"};
};

}  // namespace ky
