#pragma once

#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/base/CUtlArray.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "shell/AlbumBase.h"

class QListView;
class QMenu;
class QMimeData;
class QModelIndex;
class QPushButton;
class QStandardItem;
class QStandardItemModel;

namespace ky {

class CTransferData;
class CUsrImg;
class CUsrImgFolder;
class CUsrImgList;

// The picture album of the picture bar ("Standard Images"): the folders of the
// seller's picture library, the pictures of the selected folder as a names view
// (name, size, dimensions, last-viewed date) or as thumbnails (filled the first time
// a folder is shown that way), the preview with the mark of pictures the service may
// soon delete, adding by the file dialog or by dropping files, moving by dropping
// pictures on a folder, deleting through a synchronisation, and the drag source of
// pictures for the editors.
//
// It follows CKyApp.ImgList from Initialize on; while it changes the library itself
// it does not listen to the library's events (listening()).
class ctlAlbum : public AlbumBase {
  Q_OBJECT

 public:
  static inline const QString kFormatFromList = QStringLiteral("KyOleFormatImgFromList");
  static inline const QString kPayloadText = QStringLiteral("from_list");

  explicit ctlAlbum(QWidget* parent = nullptr);
  ~ctlAlbum() override;

  // ----- what the main window wires
  // The drag transfer object whose items a drop on a folder moves (not owned).
  void setDragTransfer(CTransferData* transfer) { m_transfer = transfer; }
  // Runs a synchronisation of the pictures and tells whether it succeeded (the main
  // window's DoSync); by default a run of CSync.SyncImages waited for here.
  using SyncRunner = std::function<bool()>;
  void setSyncRunner(SyncRunner runner) { m_syncRunner = std::move(runner); }
  // The files the user picks for AddNewImage; by default a file dialog.
  using FilePicker = std::function<QStringList(const QString& title, const QString& dir, const QString& filter)>;
  void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }

  // ----- public members
  void Initialize();
  void SetDefaultFolder();
  void addImage(const std::shared_ptr<CUsrImg>& image, bool manual = false, bool bCheck = false);
  std::shared_ptr<CUtlArray> AddNewImage(bool bAllowDuplicate = false);
  std::shared_ptr<CUtlArray> GetSelectedImages() const;
  void SetSelected(int index);
  void OLEDrag(bool bList, int iIndex);
  // pos is in the folder list's viewport.
  void HandleDrag(const QPoint& pos, int state);
  void HandleDrop(const QPoint& pos);
  void MoveImage(const std::shared_ptr<CUsrImg>& image, const std::shared_ptr<CUsrImgFolder>& destination);
  void ChangeFolder();
  void SelectMainFolder();
  void DeleteFolder(const std::shared_ptr<CUsrImgFolder>& folder);
  int NumFolders() const;
  // The service user changed: after the user's word, every picture leaves the
  // library and its file goes into the archive folder of previousUser (the user of
  // Initialize when empty). False when the user declined or nothing was done.
  bool DeleteAlbum(const QString& previousUser = QString());
  void DeleteAlbumQuick();
  void BeginUpdate();
  void EndUpdate();
  void ForceMouseUp(int iIndex);
  bool CheckExist() const { return m_checkExist; }
  void setCheckExist(bool on) { m_checkExist = on; }
  void ObjectCleanup();

  // ----- commands of the buttons and menus
  void AddFolder();
  void RenameFolder();
  void DeleteSelectedFolder();
  // Deletes the pictures of these names through a synchronisation.
  void DeleteImages(const QStringList& names);
  // "Delete Image" button: the selection of the shown view.
  void DeleteSelectedImages();
  // Sorting of the selected folder's names view on column 0 (name) or 3 (date).
  void SortNames(int column);
  void ShowSelectedImage();

  // ----- drops (also the handlers of the views' drop events)
  // Files of a file list go to folder (the selected one when none).
  bool DropFiles(const QMimeData* data, const std::shared_ptr<CUsrImgFolder>& folder);
  // A drop on the folder list at pos: files to the folder there (or the selected
  // one), pictures of this program's drag moved to the folder there.
  bool DropOnFolders(const QMimeData* data, bool fromThisProgram, const QPoint& pos);

  // ----- for the host and the tests
  bool listening() const { return m_listening; }
  QListView* folderList() const { return m_folders; }
  QStandardItemModel* folderModel() const { return m_folderModel; }
  QString selectedFolderKey() const;
  std::shared_ptr<CUsrImgFolder> selectedFolder() const;
  QTreeView* namesView(const QString& folderKey) const;
  AlbumNamesModel* namesModel(const QString& folderKey) const;
  CtlThumbnailViewer* thumbView(const QString& folderKey) const;
  bool thumbFilled(const QString& folderKey) const;
  qint64 oldThreshold() const { return m_threshold; }
  static QString NewFolderName(const QStringList& existing);
  // The folder that DeleteAlbum moves the files of user into.
  static QString ArchiveDir(const QString& user);
  QPushButton* addFolderButton() const { return m_cmdAddFolder; }
  QPushButton* deleteImageButton() const { return m_cmdDeleteImage; }
  QPushButton* addImageButton() const { return m_cmdAddImage; }

  // ----- IThumbnailSorter
  qint32 Key2ViewIndex(CtlThumbnailViewer& ctl, const QString& key) override;
  QString ViewIndex2Key(CtlThumbnailViewer& ctl, qint32 viewIndex) override;

 signals:
  void SelectionChanged();
  void SelectionKeyed(int Index);
  void ImagesDragStarted(bool bList, int iIndex);
  void MouseUp(int Button, int Shift, double X, double Y);

 protected:
  void modeChanged() override;
  void previewActivated() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct FolderViews {
    QString key;
    qint32 viewIndex = 0;
    AlbumNamesModel* model = nullptr;
    QTreeView* names = nullptr;
    QWidget* viewport = nullptr;
    CtlThumbnailViewer* thumbs = nullptr;
    bool filled = false;
  };
  FolderViews* views(const QString& folderKey) const;
  FolderViews* viewsOf(const QObject* viewOrViewport) const;
  FolderViews* viewsByIndex(qint32 viewIndex) const;
  FolderViews* selectedViews() const;
  QStandardItem* folderItem(const QString& folderKey) const;
  QStandardItem* folderItemAt(const QPoint& pos) const;
  // Adds a folder row with the next view index and its views.
  void addFolderRow(const std::shared_ptr<CUsrImgFolder>& folder, bool edit);
  void removeFolderViews(const QString& folderKey);
  void setFolderMenuItems();
  void folderSelected();
  void folderRenamed(QStandardItem* item);
  void fillThumbs(bool reload);
  void namesClicked();
  void namesToThumbs();
  void thumbsToNames(FolderViews& v);
  void setPreview();
  void rebuild();
  bool isOld(const CUsrImg& img) const;
  qint64 lastViewed(const QString& name) const;
  bool removeRow(const QString& name);
  void removeThumb(const std::shared_ptr<CUsrImgFolder>& folder, const QString& name);
  void addThumb(const std::shared_ptr<CUsrImg>& img, bool mark);
  // Lists a picture this album just added to the library, in the names and, when
  // filled, the thumbnails of v; added collects the keys of the call.
  void listAdded(const std::shared_ptr<CUsrImg>& img, FolderViews* v, QStringList& added);
  QStringList selectedNames(const FolderViews& v) const;
  QString archiveUser(const QString& previousUser) const;
  bool archiveFile(const QString& path, const QString& dir);
  void showNamesMenu(FolderViews& v, const QPoint& global);
  void showThumbsMenu(FolderViews& v, const QString& key, const QPoint& global);
  bool acceptsDrag(const QObject* watched, const QMimeData* data, bool fromThisProgram) const;

  // Library events (while listening).
  void onImageAdded(CUsrImg* img);
  void onImageDeleted(CUsrImg* img);
  void onRefreshImgList(const QStringList& names);
  void onFolderAdded(CUsrImgFolder* folder);
  void onFolderRenamed(CUsrImgFolder* folder, const QString& oldName);
  void onFolderDeleted(CUsrImgFolder* folder);
  void onFolderImgMoved(CUsrImg* img, CUsrImgFolder* oldFolder);

  std::shared_ptr<CUsrImgList> m_list;
  bool m_listening = false;
  bool m_checkExist = false;
  bool m_editing = false;
  qint64 m_threshold = 0;
  qint32 m_viewCounter = 0;
  QString m_user;
  QSet<QString> m_bCheckNames;
  QString m_popupName;
  QStandardItem* m_dropHighlight = nullptr;
  std::vector<std::unique_ptr<FolderViews>> m_views;
  CTransferData* m_transfer = nullptr;
  SyncRunner m_syncRunner;
  FilePicker m_filePicker;

  QWidget* m_folderFrame = nullptr;
  QPushButton* m_cmdAddFolder = nullptr;
  QPushButton* m_cmdRenameFolder = nullptr;
  QPushButton* m_cmdDeleteFolder = nullptr;
  QPushButton* m_cmdAddImage = nullptr;
  QPushButton* m_cmdDeleteImage = nullptr;
  QPushButton* m_cmdShowImage = nullptr;
  QListView* m_folders = nullptr;
  QStandardItemModel* m_folderModel = nullptr;
  QMenu* m_folderMenu = nullptr;
  QAction* m_actRenameFolder = nullptr;
  QAction* m_actDeleteFolder = nullptr;
  InstanceCount mvarCount{"ctlAlbum"};
};

}  // namespace ky
