/*
 * Shows the picture library as a list of folders, each with a names view and a thumbnail view, and
 * carries the seller's adding, moving, renaming and deleting over to the library. The names model
 * is the leading listing: thumbnails are filled from it on first need, in its order, and
 * selections are copied between the two views. Changes come from the controls or from the
 * library's signals. While the album changes the library itself it switches m_listening off, so
 * that most signals do not repeat the work, and m_editing keeps the folder list's own signals out.
 * Initialize connects the library and ObjectCleanup lets it go.
 */
#include "shell/ctlAlbum.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/host/Utilities.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "service/CSyncGroupFS.h"
#include "shell/AlbumNamesModel.h"
#include "shell/AlbumPictureSync.h"
#include "shell/CTransferData.h"
#include "shell/CtlThumbnailViewer.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmListConfirmation.h"

namespace ky {
namespace {

// Data kept on a folder row: the folder's library key, the number shared with its views, and the
// text by which the rows are sorted.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kSortRole = Qt::UserRole + 2;

const QString kTitle = QStringLiteral("QdPro");
const QString kFileFilter = QStringLiteral("JPG Files (*.jpg);;JPEG Files (*.jpeg);;PNG Files (*.png);;All Files (*)");

// The default folder sorts as the character U+0001, ahead of names that begin with a printable
// character, so it takes the first row. SelectMainFolder relies on that by choosing row 0.
QString sortText(const CUsrImgFolder& f) { return f.IsDefault() ? QString(QChar(1)) : f.Name(); }

QPushButton* squareButton(QWidget* parent, const QString& name, const QString& tip, QStyle::StandardPixmap icon) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setToolTip(tip);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setFixedSize(26, 26);
  return b;
}

// A name for the archive folder of a service user: letters, digits, ".", "-" and
// "_" kept, everything else "_"; never a name that leads elsewhere.
QString safeUserFolder(const QString& user) {
  // For example "my shop" becomes "my_shop", and a letter outside ASCII becomes "_" too. Two users
  // can therefore share a folder; the numbering in archiveFile keeps their files apart.
  QString out;
  for (const QChar c : user) {
    const bool keep = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                      c == QLatin1Char('_');
    out += keep ? c : QLatin1Char('_');
  }
  if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) out = QStringLiteral("unknown user");
  return out;
}

}  // namespace

// Builds the controls and connections that need no library; Initialize adds the rest. The members
// m_row, m_viewFrame and m_frameLayout are used here without being created, so the base
// constructor must have set them up.
ctlAlbum::ctlAlbum(QWidget* parent) : AlbumBase(parent) {
  setObjectName(QStringLiteral("ctlAlbum"));
  // DeleteImages synchronises through this member and takes the answer as whether the service
  // accepted the deletions.
  m_syncRunner = [] { return AlbumPictureSync::run(); };

  m_folderFrame = new QWidget(this);
  m_folderFrame->setObjectName(QStringLiteral("fraFolders"));
  auto* ff = new QVBoxLayout(m_folderFrame);
  ff->setContentsMargins(0, 0, 0, 0);
  ff->setSpacing(2);
  m_cmdAddFolder = squareButton(m_folderFrame, QStringLiteral("cmdAddFolder"), QStringLiteral("Add Folder"),
                                QStyle::SP_FileDialogNewFolder);
  m_cmdRenameFolder = squareButton(m_folderFrame, QStringLiteral("cmdRenameFolder"), QStringLiteral("Rename Folder"),
                                   QStyle::SP_FileDialogDetailedView);
  m_cmdDeleteFolder = squareButton(m_folderFrame, QStringLiteral("cmdDeleteFolder"), QStringLiteral("Delete Folder"),
                                   QStyle::SP_TrashIcon);
  ff->addWidget(m_cmdAddFolder);
  ff->addWidget(m_cmdRenameFolder);
  ff->addWidget(m_cmdDeleteFolder);
  ff->addStretch(1);

  m_folderModel = new QStandardItemModel(this);
  m_folderModel->setSortRole(kSortRole);
  m_folders = new QListView(this);
  m_folders->setObjectName(QStringLiteral("lvwFolders"));
  m_folders->setModel(m_folderModel);
  // A name is edited through explicit edit() calls alone, so a double click or a key in the list
  // does not start a rename.
  m_folders->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_folders->setSelectionMode(QAbstractItemView::SingleSelection);
  m_folders->setFixedWidth(120);
  m_folders->setAcceptDrops(true);
  m_folders->viewport()->setAcceptDrops(true);
  m_folders->setDropIndicatorShown(false);
  // Two filters are needed because Qt delivers drag, drop and context menu events to the viewport,
  // but key presses to the list itself.
  m_folders->viewport()->installEventFilter(this);
  m_folders->installEventFilter(this);
  m_row->insertWidget(0, m_folderFrame);
  m_row->insertWidget(1, m_folders);

  m_cmdAddImage = squareButton(m_viewFrame, QStringLiteral("cmdAddImage"), QStringLiteral("Add Image"),
                               QStyle::SP_FileDialogStart);
  m_cmdDeleteImage = squareButton(m_viewFrame, QStringLiteral("cmdDeleteImage"), QStringLiteral("Delete Image"),
                                  QStyle::SP_DialogDiscardButton);
  m_cmdShowImage = squareButton(m_viewFrame, QStringLiteral("cmdShowImage"), QStringLiteral("Show Image"),
                                QStyle::SP_FileDialogContentsView);
  m_frameLayout->addWidget(m_cmdAddImage);
  m_frameLayout->addWidget(m_cmdDeleteImage);
  m_frameLayout->addWidget(m_cmdShowImage);
  m_frameLayout->addStretch(1);

  m_folderMenu = new QMenu(QStringLiteral("Folders"), this);
  connect(m_folderMenu->addAction(QStringLiteral("Add Folder")), &QAction::triggered, this, &ctlAlbum::AddFolder);
  m_actRenameFolder = m_folderMenu->addAction(QStringLiteral("Rename Folder"));
  m_actDeleteFolder = m_folderMenu->addAction(QStringLiteral("Delete Folder"));
  // The menu action passes over the default folder in silence, where the button explains itself
  // with a message; setFolderMenuItems disables the action for that folder beforehand.
  connect(m_actRenameFolder, &QAction::triggered, this, [this] {
    const auto f = selectedFolder();
    if (f && !f->IsDefault()) m_folders->edit(m_folders->currentIndex());
  });
  connect(m_actDeleteFolder, &QAction::triggered, this, [this] {
    const auto f = selectedFolder();
    if (f && !f->IsDefault()) {
      // Signals the library raises during the deletion are ignored, since DeleteFolder updates the
      // rows itself. The former value is put back instead of true, so that nested calls leave the
      // outer setting alone.
      const bool was = std::exchange(m_listening, false);
      DeleteFolder(f);
      m_folders->setFocus();
      m_listening = was;
    }
  });

  connect(m_cmdAddFolder, &QPushButton::clicked, this, &ctlAlbum::AddFolder);
  connect(m_cmdRenameFolder, &QPushButton::clicked, this, &ctlAlbum::RenameFolder);
  connect(m_cmdDeleteFolder, &QPushButton::clicked, this, &ctlAlbum::DeleteSelectedFolder);
  // The lambda drops the signal's checked state, which would otherwise arrive as bAllowDuplicate.
  connect(m_cmdAddImage, &QPushButton::clicked, this, [this] { AddNewImage(false); });
  connect(m_cmdDeleteImage, &QPushButton::clicked, this, &ctlAlbum::DeleteSelectedImages);
  connect(m_cmdShowImage, &QPushButton::clicked, this, &ctlAlbum::ShowSelectedImage);
  connect(m_folderModel, &QStandardItemModel::itemChanged, this, &ctlAlbum::folderRenamed);
  // A change of the current row by mouse, keys or code shows the folder. With m_editing set, rows
  // can be added and selected without each one being shown.
  connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (!m_editing) folderSelected();
  });
}

// The signals must be cut here, while the album's members still exist; the disconnection in
// QObject's own destructor would come after they are gone.
ctlAlbum::~ctlAlbum() { ObjectCleanup(); }

void ctlAlbum::ObjectCleanup() {
  if (m_list) {
    // The picture library is the application's: the album only stops following it (the
    // release routine would empty it for everyone).
    disconnect(m_list.get(), nullptr, this, nullptr);
    m_list.reset();
  }
  // After this m_list is null, which the other methods test before using the library. A second
  // call does no more than write this flag again.
  m_listening = false;
}

// ----- set-up

void ctlAlbum::Initialize() {
  // Meant to run once: addFolderRow skips folders it already knows, but a second call would
  // connect the library's signals twice and run each handler twice.
  CKyApp& app = KyGlobals::KyApp();
  // Used when the preferences or their field for the expiry are missing.
  qint64 expireDays = 45;
  if (auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs)) {
    if (auto* f = prefs->ImagesExpireDays()) expireDays = f->Value().toLong();
    if (auto* u = prefs->USERID()) m_user = u->Value().toString();
  }
  // The border between old and recent is worked out here and not per picture, so name rows and
  // thumbnails are judged by the same moment.
  m_threshold = OldThreshold(ky::unixTime(ky::Now()), expireDays);
  labelOld()->setText(kOldCaption);

  m_list = app.memberAs<CUsrImgList>(AppMember::ImgList);
  if (!m_list) {
    kyErr(QStringLiteral("ctlAlbum: there is no picture library to show"));
    return;
  }
  connect(m_list.get(), &CUsrImgList::ImageAdded, this, &ctlAlbum::onImageAdded);
  connect(m_list.get(), &CUsrImgList::ImageDeleted, this, &ctlAlbum::onImageDeleted);
  connect(m_list.get(), &CUsrImgList::RefreshImgList, this, &ctlAlbum::onRefreshImgList);
  connect(m_list.get(), &CUsrImgList::FolderAdded, this, &ctlAlbum::onFolderAdded);
  connect(m_list.get(), &CUsrImgList::FolderRenamed, this, &ctlAlbum::onFolderRenamed);
  connect(m_list.get(), &CUsrImgList::FolderDeleted, this, &ctlAlbum::onFolderDeleted);
  connect(m_list.get(), &CUsrImgList::FolderImgMoved, this, &ctlAlbum::onFolderImgMoved);

  // Signals stay ignored until the folder rows exist. Only folders are listed here; the pictures
  // arrive through onRefreshImgList and the other library handlers, or through the album's own
  // adding.
  m_listening = false;
  for (const auto& f : m_list->FolderGetAll()) addFolderRow(f, false);
  setViewMode(kNamesMode);
  m_listening = true;
}

// Selects the folder remembered in the settings by its key, or the first row when that folder is
// gone or the host is no CKyApp.
void ctlAlbum::SetDefaultFolder() {
  QStandardItem* item = nullptr;
  if (CKyApp* a = dynamic_cast<CKyApp*>(&appHost())) item = folderItem(a->cfg()->ImageFolderSel());
  if (!item && m_folderModel->rowCount() > 0) item = m_folderModel->item(0);
  if (item) m_folders->setCurrentIndex(item->index());
  // Called directly because the row may already be current, as addFolderRow selects each row it
  // adds, and then Qt reports no change.
  ChangeFolder();
}

void ctlAlbum::SelectMainFolder() {
  if (m_folderModel->rowCount() > 0) m_folders->setCurrentIndex(m_folderModel->index(0, 0));
}

int ctlAlbum::NumFolders() const { return m_folderModel->rowCount(); }

// ----- lookups

ctlAlbum::FolderViews* ctlAlbum::views(const QString& folderKey) const {
  // Null means that the folder is not shown yet, which is how addFolderRow and addImage decide
  // whether to create its views.
  for (const auto& v : m_views)
    if (v->key == folderKey) return v.get();
  return nullptr;
}

ctlAlbum::FolderViews* ctlAlbum::viewsOf(const QObject* o) const {
  for (const auto& v : m_views)
    if (o == v->names || o == v->viewport || o == v->thumbs || o == v->model) return v.get();
  return nullptr;
}

// Finds the views by the number they got at creation. Unlike a row number, it does not change when
// the folder list is sorted again.
ctlAlbum::FolderViews* ctlAlbum::viewsByIndex(qint32 viewIndex) const {
  for (const auto& v : m_views)
    if (v->viewIndex == viewIndex) return v.get();
  return nullptr;
}

ctlAlbum::FolderViews* ctlAlbum::selectedViews() const { return views(selectedFolderKey()); }

QStandardItem* ctlAlbum::folderItem(const QString& folderKey) const {
  for (int r = 0; r < m_folderModel->rowCount(); ++r)
    if (m_folderModel->item(r)->data(kKeyRole).toString() == folderKey) return m_folderModel->item(r);
  return nullptr;
}

QStandardItem* ctlAlbum::folderItemAt(const QPoint& pos) const {
  // The position is in the coordinates of the list's viewport, as the drag events there deliver
  // it.
  const QModelIndex i = m_folders->indexAt(pos);
  return i.isValid() ? m_folderModel->itemFromIndex(i) : nullptr;
}

QString ctlAlbum::selectedFolderKey() const {
  // Without a current row the key is empty, which ChangeFolder takes as nothing to show.
  const QModelIndex i = m_folders->currentIndex();
  return i.isValid() ? i.data(kKeyRole).toString() : QString();
}

std::shared_ptr<CUsrImgFolder> ctlAlbum::selectedFolder() const {
  // Asks the library each time instead of keeping the folder, so the answer is null after
  // ObjectCleanup.
  return m_list ? m_list->FolderGet(selectedFolderKey()) : nullptr;
}

QTreeView* ctlAlbum::namesView(const QString& k) const {
  auto* v = views(k);
  return v ? v->names : nullptr;
}
AlbumNamesModel* ctlAlbum::namesModel(const QString& k) const {
  auto* v = views(k);
  return v ? v->model : nullptr;
}
CtlThumbnailViewer* ctlAlbum::thumbView(const QString& k) const {
  auto* v = views(k);
  return v ? v->thumbs : nullptr;
}
bool ctlAlbum::thumbFilled(const QString& k) const {
  auto* v = views(k);
  return v && v->filled;
}

// ----- folders

void ctlAlbum::addFolderRow(const std::shared_ptr<CUsrImgFolder>& folder, bool edit) {
  // A folder that already has views is left as it is, so Initialize, addImage and onFolderAdded
  // may all ask for the same one.
  if (!folder || views(folder->key())) return;
  const bool was = std::exchange(m_listening, false);
  auto* item = new QStandardItem(style()->standardIcon(QStyle::SP_DirClosedIcon), folder->Name());
  item->setData(folder->key(), kKeyRole);
  // The counter only grows, so a number still held by a pending SelectionKeyed cannot come to mean
  // another folder.
  item->setData(++m_viewCounter, kIndexRole);
  item->setData(sortText(*folder), kSortRole);
  item->setToolTip(folder->Name());
  item->setEditable(!folder->IsDefault());
  // Keeps folderRenamed and the current-row handler from taking the insertion and the sorting for
  // actions of the user.
  m_editing = true;
  m_folderModel->appendRow(item);
  m_folderModel->sort(0);
  m_editing = false;

  auto v = std::make_unique<FolderViews>();
  v->key = folder->key();
  v->viewIndex = m_viewCounter;
  v->model = new AlbumNamesModel(this);
  v->model->setIcons(style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_MessageBoxWarning));
  v->names = makeNamesView(v->model, m_content);
  v->viewport = v->names->viewport();
  v->thumbs = makeThumbView(m_content);
  // Key2ViewIndex and ViewIndex2Key are handed nothing but the viewer; this tag leads them back to
  // its folder.
  v->thumbs->setTag(Variant(qint64(v->viewIndex)));
  m_contentLayout->addWidget(v->names, 1);
  m_contentLayout->addWidget(v->thumbs, 1);
  // The handlers below capture this raw pointer. It stays good when m_views grows or shrinks,
  // because the vector moves the owning pointers and not the objects.
  FolderViews* fv = v.get();
  m_views.push_back(std::move(v));

  fv->model->setDragData([this, fv]() -> QMimeData* {
    emit ImagesDragStarted(true, fv->viewIndex);
    // The data merely marks the drag as the album's own. On the drop, HandleDrop takes the
    // pictures from m_transfer.
    auto* data = new QMimeData;
    fillDragData(data, kFormatFromList, kPayloadText);
    return data;
  });
  connect(fv->names->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, fv] {
    // addImage may select a row in a folder that is not shown; that must not disturb the preview
    // of the selected one.
    if (selectedViews() == fv) namesClicked();
  });
  fv->names->installEventFilter(this);
  connect(fv->names, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { ShowSelectedImage(); });
  connect(fv->thumbs, &CtlThumbnailViewer::SelectionChanged, this, [this, fv] {
    // The names selection is brought level before the signal goes out, so a receiver finds the
    // same pictures selected in both views.
    thumbsToNames(*fv);
    emit SelectionChanged();
  });
  connect(fv->thumbs, &CtlThumbnailViewer::ImagesDragStarted, this, [this, fv] { emit ImagesDragStarted(false, fv->viewIndex); });
  connect(fv->thumbs, &CtlThumbnailViewer::OLEDragStart, this, [](QMimeData* data, qint32* allowed) {
    fillDragData(data, kFormatFromList, kPayloadText);
    *allowed = CtlThumbnailViewer::kEffectCopy;
  });
  connect(fv->thumbs, &CtlThumbnailViewer::OLEDragOver, this,
          [](const QMimeData* data, qint32* effect, int, int, double, double, int) {
            *effect = Utilities::HasImageFile(data) ? CtlThumbnailViewer::kEffectCopy : CtlThumbnailViewer::kEffectNone;
          });
  connect(fv->thumbs, &CtlThumbnailViewer::ImagesDroppedOLE, this, [this](const QMimeData* data) {
    DropFiles(data, selectedFolder());
  });
  connect(fv->thumbs, &CtlThumbnailViewer::DblClick, this, [this](const QString& key) {
    if (!m_list) return;
    if (auto img = m_list->imageNamed(key)) showPicture(img->OrigImagePath(), img->Name());
  });
  connect(fv->thumbs, &CtlThumbnailViewer::MouseUpImage, this, [this, fv](const QString& key, int button, int) {
    if (button == Qt::RightButton) showThumbsMenu(*fv, key, QCursor::pos());
  });
  connect(fv->thumbs, &CtlThumbnailViewer::MouseUp, this, [this, fv](int button, int) {
    // A click beside the pictures passes an empty key, for which the menu disables deleting and
    // showing.
    if (button == Qt::RightButton) showThumbsMenu(*fv, QString(), QCursor::pos());
  });

  // The new row is selected without showing it: only an edit shows it (at start-up the
  // remembered folder is shown once all rows are in).
  m_editing = true;
  m_folders->setCurrentIndex(item->index());
  m_editing = false;
  if (edit) {
    ChangeFolder();
    if (!folder->IsDefault()) {
      m_folders->setFocus();
      m_folders->edit(item->index());
    }
  }
  m_listening = was;
}

void ctlAlbum::removeFolderViews(const QString& folderKey) {
  for (auto it = m_views.begin(); it != m_views.end(); ++it) {
    if ((*it)->key != folderKey) continue;
    // Out of the list first: the views' last events find no folder of theirs.
    const std::unique_ptr<FolderViews> gone = std::move(*it);
    m_views.erase(it);
    gone->viewport->removeEventFilter(this);
    gone->names->removeEventFilter(this);
    // The views go before the model they display. They are deleted at once and not by deleteLater,
    // because their handlers point to the FolderViews that ends with this block.
    delete gone->names;
    delete gone->thumbs;
    delete gone->model;
    // The erase has invalidated the iterator, so the loop must not go on.
    break;
  }
  if (QStandardItem* item = folderItem(folderKey)) {
    // Removing the row destroys the item, and HandleDrag would otherwise reset the background of a
    // dead pointer.
    if (m_dropHighlight == item) m_dropHighlight = nullptr;
    // When this is the current row, Qt makes a neighbour current, and that runs folderSelected.
    m_folderModel->removeRow(item->row());
  }
}

QString ctlAlbum::NewFolderName(const QStringList& existing) {
  // Takes the lowest free number, ignoring case: with "New Folder 1" and "new folder 2" present
  // the result is "New Folder 3".
  for (int n = 1;; ++n) {
    const QString name = QStringLiteral("New Folder ") + QString::number(n);
    if (!existing.contains(name, Qt::CaseInsensitive)) return name;
  }
}

void ctlAlbum::AddFolder() {
  if (!m_list) return;
  // If onFolderAdded answered the library's signal first, the folder would already have views, and
  // the addFolderRow call below would return without opening the name for editing.
  const bool was = std::exchange(m_listening, false);
  QStringList names;
  for (int r = 0; r < m_folderModel->rowCount(); ++r) names << m_folderModel->item(r)->text();
  if (auto f = m_list->FolderAdd(NewFolderName(names), true)) addFolderRow(f, true);
  m_listening = was;
}

void ctlAlbum::RenameFolder() {
  const auto f = selectedFolder();
  if (!f) return;
  if (f->IsDefault()) {
    ShellMessages::ask(kTitle, QStringLiteral("The default folder can not be renamed"), ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
    return;
  }
  // This only opens the editor; the renaming happens in folderRenamed once the model reports the
  // new text.
  m_folders->setFocus();
  m_folders->edit(m_folders->currentIndex());
}

void ctlAlbum::DeleteSelectedFolder() {
  const auto f = selectedFolder();
  if (!f) return;
  if (f->IsDefault()) {
    ShellMessages::ask(kTitle, QStringLiteral("The default folder can not be deleted"), ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
    return;
  }
  const bool was = std::exchange(m_listening, false);
  DeleteFolder(f);
  m_folders->setFocus();
  m_listening = was;
}

void ctlAlbum::folderRenamed(QStandardItem* item) {
  // Qt raises itemChanged for each kind of item data, so the icons set by ChangeFolder and the
  // background set by HandleDrag arrive here too. The comparison of the texts below lets just a
  // real rename through.
  if (m_editing || !m_list || !item) return;
  const auto folder = m_list->FolderGet(item->data(kKeyRole).toString());
  if (!folder || item->text() == folder->Name()) return;
  const bool was = std::exchange(m_listening, false);
  // The item is changed again below, and each change would call this method anew.
  m_editing = true;
  QString name = item->text();
  if (m_list->FolderRename(folder, name, true)) {
    // The row takes the name the library holds, not the typed one, and on a refusal the old name
    // comes back.
    item->setText(folder->Name());
    item->setToolTip(folder->Name());
    item->setData(sortText(*folder), kSortRole);
    m_folderModel->sort(0);
    // Sorting may have moved the renamed row out of sight.
    m_folders->scrollTo(item->index());
  } else {
    item->setText(folder->Name());
  }
  m_editing = false;
  m_listening = was;
}

void ctlAlbum::DeleteFolder(const std::shared_ptr<CUsrImgFolder>& folder) {
  if (!folder || !m_list) return;
  // Only an empty folder may go, so no picture loses its folder here.
  if (folder->numImages() != 0) {
    ShellMessages::ask(kTitle, QStringLiteral("An image folder must be empty before it can be deleted"),
                       ShellMessages::Buttons::Ok, ShellMessages::Icon::Information, ShellMessages::Answer::Ok);
  } else if (ShellMessages::ask(QStringLiteral("Delete Image Folder?"),
                                QStringLiteral("Are you sure you want to delete image folder \"") + folder->Name() +
                                    QStringLiteral("\"?"),
                                ShellMessages::Buttons::YesNo, ShellMessages::Icon::Warning,
                                ShellMessages::Answer::No) == ShellMessages::Answer::Yes) {
    // The key is copied before the folder is given up. The views go first, while the library still
    // knows the folder; the ChangeFolder at the end then shows the row that has become current.
    const QString key = folder->key();
    removeFolderViews(key);
    m_list->FolderDelete(folder, true);
  }
  setFolderMenuItems();
  ChangeFolder();
}

void ctlAlbum::setFolderMenuItems() {
  const auto f = selectedFolder();
  const bool other = f && !f->IsDefault();
  m_actRenameFolder->setEnabled(other);
  m_actDeleteFolder->setEnabled(other);
}

// Brings icons, visible view, menu, column widths and preview in line with the current row, and
// stores the folder's key for SetDefaultFolder. Without a current row it stops after the icons, so
// the remembered folder is not overwritten by an empty key.
void ctlAlbum::ChangeFolder() {
  const QString sel = selectedFolderKey();
  for (int r = 0; r < m_folderModel->rowCount(); ++r) {
    QStandardItem* it = m_folderModel->item(r);
    const bool open = it->data(kKeyRole).toString() == sel;
    it->setIcon(style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
  }
  if (sel.isEmpty()) return;
  m_folders->scrollTo(m_folders->currentIndex());
  if (CKyApp* a = dynamic_cast<CKyApp*>(&appHost())) a->cfg()->setImageFolderSel(sel);
  for (const auto& v : m_views) {
    const bool shown = v->key == sel;
    v->names->setVisible(shown && viewMode() == kNamesMode);
    v->thumbs->setVisible(shown && viewMode() == kThumbMode);
  }
  setFolderMenuItems();
  if (FolderViews* v = selectedViews()) fitColumns(v->names);
  namesClicked();
}

void ctlAlbum::folderSelected() {
  ChangeFolder();
  setFolderMenuItems();
  if (viewMode() == kThumbMode) {
    // ChangeFolder does not fill thumbnails, and its own call of namesToThumbs does nothing for a
    // viewer that is still unfilled. The selection therefore has to be copied again after the
    // filling.
    fillThumbs(false);
    namesToThumbs();
  }
  emit SelectionChanged();
}

// ----- listing pictures

qint64 ctlAlbum::lastViewed(const QString& name) const {
  // The time comes from the synchronisation group's map. The answer is 0 when there is no library
  // or its group is of another type.
  if (!m_list) return 0;
  const auto* group = dynamic_cast<const CSyncGroupFS*>(m_list->SyncGroup());
  if (!group) return 0;
  QString checksum;
  qint64 ts = 0;
  group->getMapEntry(name, checksum, ts);
  return ts;
}

bool ctlAlbum::isOld(const CUsrImg& img) const { return IsOld(lastViewed(img.Name()), m_threshold); }

// Lists a picture in the names model of its folder, creating the folder's views when they are
// missing. With manual the new row is also selected and scrolled to; with bCheck a name passes
// once until m_bCheckNames is cleared. No thumbnail is added here: callers that need one at once
// use addThumb or the viewer itself.
void ctlAlbum::addImage(const std::shared_ptr<CUsrImg>& image, bool manual, bool bCheck) {
  if (!image) return;
  if (bCheck) {
    if (m_bCheckNames.contains(image->Name())) return;
    m_bCheckNames.insert(image->Name());
  }
  const bool was = std::exchange(m_listening, false);
  const qint64 viewed = lastViewed(image->Name());
  const bool old = IsOld(viewed, m_threshold);
  AlbumNamesModel::Row row;
  row.key = image->Name();
  row.text = image->Name();
  // Two paths in one text: setPreview takes what follows the first "|", so "a/big.jpg|a/small.jpg"
  // previews "a/small.jpg".
  row.tag = image->OrigImagePath() + QLatin1Char('|') + image->ImagePath();
  row.size = SizeText(image->FullSize());
  row.dimensions = QString::number(image->FullWidth()) + QStringLiteral(" x ") + QString::number(image->FullHeight());
  row.date = ServiceDateText(viewed);
  row.old = old;
  row.tips = {old ? QStringLiteral("Image Name - ") + image->Name() + QStringLiteral(" - ") + kOldCaption
                  : QStringLiteral("Image Name"),
              QStringLiteral("Image Size"), QStringLiteral("Image Dimensions"), QStringLiteral("Last Viewed")};

  // A picture without a folder is listed under the default folder.
  const auto folder = image->folder() ? image->folder() : (m_list ? m_list->DefaultFolder() : nullptr);
  if (folder) {
    if (!views(folder->key())) addFolderRow(folder, false);
    FolderViews* v = views(folder->key());
    // The order of the tests matters: while m_checkExist is set, a name already listed is not
    // offered to addRow, and the row is selected only when addRow has accepted it.
    if (v && !(m_checkExist && v->model->contains(row.key)) && v->model->addRow(row) && manual) {
      const int r = v->model->rowOf(row.key);
      v->names->selectionModel()->select(v->model->index(r, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      v->names->setCurrentIndex(v->model->index(r, 0));
      v->names->scrollTo(v->model->index(r, 0));
      // A row added to a hidden folder is selected there, but preview and thumbnails belong to the
      // folder shown.
      if (v == selectedViews()) namesClicked();
    }
  }
  m_listening = was;
}

bool ctlAlbum::removeRow(const QString& name) {
  // The search ends at the first folder that lists the name, which relies on a picture being
  // listed in one folder at a time.
  for (const auto& v : m_views)
    if (v->model->removeKey(name)) return true;
  return false;
}

void ctlAlbum::removeThumb(const std::shared_ptr<CUsrImgFolder>& folder, const QString& name) {
  if (!folder) return;
  // An unfilled viewer needs no change: fillThumbs will later build it from the names model, which
  // is already up to date.
  if (FolderViews* v = views(folder->key()); v && v->filled) v->thumbs->DeleteImage(name);
}

void ctlAlbum::addThumb(const std::shared_ptr<CUsrImg>& img, bool mark) {
  if (!img || !img->folder()) return;
  FolderViews* v = views(img->folder()->key());
  // Exists prevents a second thumbnail for the same key. With mark false the picture is shown as
  // not old, whatever its last viewing.
  if (v && v->filled && !v->thumbs->Exists(img->key())) v->thumbs->addImage(img.get(), mark && isOld(*img));
}

// ----- thumbnails

qint32 ctlAlbum::Key2ViewIndex(CtlThumbnailViewer& ctl, const QString& key) {
  // Gives the viewer a picture's place in the order of the names. An unknown key gives the row
  // count, so among three rows it gets 3, one past the last.
  FolderViews* v = viewsByIndex(static_cast<qint32>(ctl.Tag().toLong()));
  if (!v) return 0;
  const int r = v->model->rowOf(key);
  return r < 0 ? v->model->count() : r;
}

QString ctlAlbum::ViewIndex2Key(CtlThumbnailViewer& ctl, qint32 viewIndex) {
  FolderViews* v = viewsByIndex(static_cast<qint32>(ctl.Tag().toLong()));
  return v ? v->model->keyAt(viewIndex) : QString();
}

void ctlAlbum::fillThumbs(bool reload) {
  FolderViews* v = selectedViews();
  if (!v || !m_list) return;
  // A folder's thumbnails are made once and then kept up to date one by one; reload forces a new
  // start, for instance after sorting.
  if (v->filled && !reload) return;
  if (v->filled) {
    // Lowered before the emptying, so that namesToThumbs leaves the viewer alone should DeleteAll
    // raise a selection event.
    v->filled = false;
    v->thumbs->DeleteAll();
  }
  v->filled = true;
  v->thumbs->GroupStartAddImage();
  v->thumbs->setMultitask(true);
  v->thumbs->BeginUpdate();
  // The names model supplies the order. A name the library no longer holds gets no thumbnail.
  for (const QString& name : v->model->keys())
    if (auto img = m_list->imageNamed(name)) v->thumbs->addImage(img.get(), isOld(*img));
  v->thumbs->EndUpdate();
  v->thumbs->GroupEndAddImage();
}

QStringList ctlAlbum::selectedNames(const FolderViews& v) const { return selectedRowKeys(v.names, v.model); }

void ctlAlbum::namesToThumbs() {
  FolderViews* v = selectedViews();
  if (!v || !v->filled) return;
  const QStringList keys = selectedNames(*v);
  // An empty selection is passed on as well, so that thumbnails do not stay selected when no name
  // is.
  v->thumbs->SetSelectedKeys(keys);
  if (!keys.isEmpty()) v->thumbs->EnsureVisible(keys.first());
}

void ctlAlbum::thumbsToNames(FolderViews& v) { selectRowKeys(v.names, v.model, *v.thumbs->GetSelectedKeys()); }

// The common step after the names selection may have changed: it tells the host, then renews the
// preview, then copies the selection to the thumbnails. Code that adds or removes rows calls it as
// well.
void ctlAlbum::namesClicked() {
  emit SelectionChanged();
  setPreview();
  namesToThumbs();
}

void ctlAlbum::setPreview() {
  FolderViews* v = selectedViews();
  const QStringList sel = v ? selectedNames(*v) : QStringList();
  // The preview belongs to the names mode. With several names selected, the first one is shown.
  if (viewMode() == kThumbMode || sel.isEmpty()) {
    clearPreview();
    return;
  }
  const AlbumNamesModel::Row* row = v->model->rowAt(v->model->rowOf(sel.first()));
  if (!row) return;
  showPreview(row->tag.section(QLatin1Char('|'), 1), row->old);
}

void ctlAlbum::modeChanged() {
  FolderViews* v = selectedViews();
  for (const auto& fv : m_views) {
    fv->names->setVisible(fv.get() == v && viewMode() == kNamesMode);
    fv->thumbs->setVisible(fv.get() == v && viewMode() == kThumbMode);
  }
  if (!v) {
    clearPreview();
    return;
  }
  if (viewMode() == kThumbMode) {
    clearPreview();
    // The first visit to this mode creates the folder's thumbnails; later visits keep them.
    fillThumbs(false);
    namesToThumbs();
  } else {
    namesClicked();
    if (v->filled) thumbsToNames(*v);
  }
}

void ctlAlbum::rebuild() {
  if (viewMode() == kThumbMode) {
    fillThumbs(true);
    namesToThumbs();
  } else {
    // Thumbnails are refilled even while hidden, because the next switch to them calls
    // fillThumbs(false), which would keep outdated ones.
    if (FolderViews* v = selectedViews(); v && v->filled) fillThumbs(true);
    namesClicked();
  }
}

std::shared_ptr<CUtlArray> ctlAlbum::GetSelectedImages() const {
  // Reads the selection from the view in use. Names the library does not hold are left out, so the
  // result may be shorter than the selection; without a library or folder it is an empty array,
  // not null.
  auto out = CUtlArray::create();
  FolderViews* v = selectedViews();
  if (!v || !m_list) return out;
  QStringList keys;
  if (viewMode() == kThumbMode && v->filled) {
    for (const Variant& k : *v->thumbs->GetSelectedKeys()) keys << k.toString();
  } else {
    keys = selectedNames(*v);
  }
  for (const QString& k : keys)
    if (auto img = m_list->imageNamed(k)) out->Add(Variant(img));
  return out;
}

void ctlAlbum::SetSelected(int index) {
  // The index is the number from SelectionKeyed, not a row. It is ignored when the folder has been
  // removed or is no longer selected.
  FolderViews* v = viewsByIndex(index);
  if (!v) return;
  if (v == selectedViews()) namesClicked();
}

void ctlAlbum::OLEDrag(bool bList, int iIndex) {
  FolderViews* v = viewsByIndex(iIndex);
  // A drag from a names view is already under way (the view started it).
  if (v && !bList) v->thumbs->OLEDrag();
}

void ctlAlbum::ForceMouseUp(int iIndex) {
  if (FolderViews* v = viewsByIndex(iIndex)) v->names->viewport()->update();
}

void ctlAlbum::BeginUpdate() {
  // Painting stops in the names views of all folders, so each call must be followed by EndUpdate,
  // or they stay frozen.
  for (const auto& v : m_views) v->names->setUpdatesEnabled(false);
}

void ctlAlbum::EndUpdate() {
  for (const auto& v : m_views) {
    v->names->setUpdatesEnabled(true);
    fitColumns(v->names);
  }
}

void ctlAlbum::ShowSelectedImage() {
  FolderViews* v = selectedViews();
  if (!v || !m_list) return;
  const auto sel = GetSelectedImages();
  // Acts on exactly one picture; with none or several selected nothing opens.
  if (sel->count() != 1) return;
  if (auto img = std::dynamic_pointer_cast<CUsrImg>(sel->item(0).toObject()))
    showPicture(img->OrigImagePath(), img->Name());
}

void ctlAlbum::previewActivated() {
  if (!m_list) return;
  FolderViews* v = selectedViews();
  const QStringList sel = v ? selectedNames(*v) : QStringList();
  if (sel.isEmpty()) return;
  // Opens the first selected picture, the same one that setPreview shows.
  if (auto img = m_list->imageNamed(sel.first())) showPicture(img->OrigImagePath(), img->Name());
}

// ----- sorting

void ctlAlbum::SortNames(int column) {
  FolderViews* v = selectedViews();
  if (!v) return;
  // A new column starts ascending; choosing the current column again turns its order round.
  Qt::SortOrder order = Qt::AscendingOrder;
  if (v->model->sortColumn() == column)
    order = v->model->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  v->model->sort(column, order);
  // The thumbnails follow the order of the names.
  if (v->filled) {
    const bool thumbs = viewMode() == kThumbMode;
    fillThumbs(true);
    if (thumbs) namesToThumbs();
  }
}

// ----- adding

void ctlAlbum::listAdded(const std::shared_ptr<CUsrImg>& img, FolderViews* v, QStringList& added) {
  // Runs once per added file, with added growing across the caller's loop: after a first and a
  // second file both are selected and the second is scrolled into view. Where thumbnails are not
  // filled, the names row is all that is needed.
  addImage(img, true, false);
  if (!v || !v->filled) return;
  // The thumbnails added by this call are the selection, the newest in view.
  v->thumbs->ClearSelections();
  addThumb(img, true);
  added << img->key();
  v->thumbs->SetSelectedKeys(added);
  v->thumbs->EnsureVisible(img->key());
}

// Adds the chosen files to the selected folder and returns their pictures. A file the library
// already had is in the result too, but it is not listed again.
std::shared_ptr<CUtlArray> ctlAlbum::AddNewImage(bool bAllowDuplicate) {
  auto result = CUtlArray::create();
  if (!m_list) return result;
  const bool was = std::exchange(m_listening, false);
  QString startDir;
  CKyApp* app = dynamic_cast<CKyApp*>(&appHost());
  if (app) startDir = app->cfg()->ImageSrcDir();
  const QString title = QStringLiteral("Select Image File...");
  const QStringList files = m_filePicker ? m_filePicker(title, startDir, kFileFilter)
                                         : QFileDialog::getOpenFileNames(this, title, startDir, kFileFilter);
  // Read after the dialog has closed, since the dialog runs its own event loop, in which the
  // selection could change.
  const auto folder = selectedFolder();
  FolderViews* v = folder ? views(folder->key()) : nullptr;
  QStringList added;
  // The group work of library and viewer encloses the loop and must be ended on each way out; the
  // loop skips unsuitable files with continue and contains no return.
  m_list->GroupWorkStart();
  if (v && v->filled) v->thumbs->GroupStartAddImage();
  for (const QString& path : files) {
    if (Utilities::IsBlank(path) || !Utilities::IsValidImageFile(path) || !Utilities::IsDecodableImageFile(path))
      continue;
    // The dialog next opens in the folder of the last file that passed the checks.
    if (app) app->cfg()->setImageSrcDir(QFileInfo(path).absolutePath());
    bool existed = false;
    auto img = m_list->AddFile(path, true, folder, bAllowDuplicate, existed);
    if (!img) continue;
    if (!existed) listAdded(img, v, added);
    result->Add(Variant(img));
  }
  if (v && v->filled) v->thumbs->GroupEndAddImage();
  m_list->GroupWorkEnd();
  m_listening = was;
  return result;
}

bool ctlAlbum::DropFiles(const QMimeData* data, const std::shared_ptr<CUsrImgFolder>& target) {
  // Clears the highlight before the tests, so a refused drop leaves no marked row behind.
  HandleDrag(QPoint(), CtlThumbnailViewer::kDragLeave);
  if (!m_list || !data || !data->hasUrls()) return false;
  // Without a target the files go to the selected folder, as with a drop on the pictures
  // themselves.
  const auto folder = target ? target : selectedFolder();
  FolderViews* v = folder ? views(folder->key()) : nullptr;
  QStringList added;
  bool any = false;
  m_list->GroupWorkStart();
  if (v && v->filled) v->thumbs->GroupStartAddImage();
  for (const QUrl& url : data->urls()) {
    // A dragged web address is a URL too, but there is no local file to read.
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!Utilities::IsValidImageFile(path) || !Utilities::IsDecodableImageFile(path)) continue;
    bool existed = false;
    // Listening is off just while the library adds the file; otherwise onImageAdded would list the
    // picture before listAdded could select it.
    const bool was = std::exchange(m_listening, false);
    auto img = m_list->AddFile(path, true, folder, false, existed);
    m_listening = was;
    if (!img) continue;
    any = true;
    listAdded(img, v, added);
  }
  if (v && v->filled) v->thumbs->GroupEndAddImage();
  m_list->GroupWorkEnd();
  // True as soon as one file was taken; the event filter accepts the drop on that answer.
  return any;
}

// ----- moving

void ctlAlbum::HandleDrag(const QPoint& pos, int state) {
  QStandardItem* item = state == CtlThumbnailViewer::kDragOver ? folderItemAt(pos) : nullptr;
  // Drag moves arrive in quick succession, and the background is set only when another row is
  // reached. A state other than kDragOver gives no item and so clears the mark.
  if (item == m_dropHighlight) return;
  if (m_dropHighlight) m_dropHighlight->setBackground(QBrush());
  m_dropHighlight = item;
  if (item) item->setBackground(palette().highlight().color().lighter(160));
}

void ctlAlbum::HandleDrop(const QPoint& pos) {
  QStandardItem* item = folderItemAt(pos);
  HandleDrag(QPoint(), CtlThumbnailViewer::kDragLeave);
  if (!item || !m_list || !m_transfer) return;
  const auto target = m_list->FolderGet(item->data(kKeyRole).toString());
  if (!target) return;
  FolderViews* v = views(target->key());
  m_list->GroupWorkStart();
  if (v && v->filled) v->thumbs->GroupStartAddImage();
  // The pictures come from the transfer object and not from the dropped data. Entries of another
  // type fail the cast and are skipped.
  const auto items = m_transfer->DataArr();
  if (items)
    for (const Variant& it : *items)
      if (auto img = std::dynamic_pointer_cast<CUsrImg>(it.toObject())) MoveImage(img, target);
  if (v && v->filled) v->thumbs->GroupEndAddImage();
  m_list->GroupWorkEnd();
}

void ctlAlbum::MoveImage(const std::shared_ptr<CUsrImg>& image, const std::shared_ptr<CUsrImgFolder>& destination) {
  if (!image || !destination || !m_list) return;
  // Kept before the library changes it, because the thumbnail has to be removed from the old
  // folder's viewer afterwards.
  const auto old = image->folder();
  if (old == destination) return;
  // Only pictures the library holds move.
  if (m_list->imageNamed(image->Name()) != image) return;
  // The rows are moved by hand below; onFolderImgMoved would do the same work a second time.
  const bool was = std::exchange(m_listening, false);
  // Must come before addImage and addThumb, which choose the views by the picture's current
  // folder.
  m_list->FolderImgSet(image, destination);
  removeRow(image->Name());
  addImage(image, false, false);
  removeThumb(old, image->key());
  addThumb(image, true);
  m_listening = was;
}

bool ctlAlbum::DropOnFolders(const QMimeData* data, bool fromThisProgram, const QPoint& pos) {
  if (!data) return false;
  if (data->hasUrls()) {
    // The highlighted row is preferred, being the target the user saw marked. It has to be read
    // here, because DropFiles clears the highlight first.
    QStandardItem* item = m_dropHighlight ? m_dropHighlight : folderItemAt(pos);
    const auto folder = item && m_list ? m_list->FolderGet(item->data(kKeyRole).toString()) : nullptr;
    return DropFiles(data, folder);
  }
  QString text;
  // A drag from another running copy of the program carries a different token and is refused,
  // since its pictures are not in this process's transfer object.
  if (!Utilities::ReadInternalDragData(data, kFormatFromList, fromThisProgram, text)) {
    HandleDrag(QPoint(), CtlThumbnailViewer::kDragLeave);
    return false;
  }
  HandleDrop(pos);
  // True means that the data was the album's own, even if there was no folder under the pointer.
  return true;
}

bool ctlAlbum::acceptsDrag(const QObject* watched, const QMimeData* data, bool fromThisProgram) const {
  if (!data) return false;
  // The album's own pictures may be dropped on the folder list alone, where the drop means a move;
  // picture files are accepted over the names as well.
  if (watched == m_folders->viewport()) {
    QString text;
    if (Utilities::ReadInternalDragData(data, kFormatFromList, fromThisProgram, text)) return true;
  }
  return Utilities::HasImageFile(data);
}

// ----- deleting

void ctlAlbum::DeleteSelectedImages() {
  FolderViews* v = selectedViews();
  if (!v) return;
  QStringList names;
  if (viewMode() == kThumbMode && v->filled) {
    for (const Variant& k : *v->thumbs->GetSelectedKeys()) names << k.toString();
  } else {
    names = selectedNames(*v);
  }
  DeleteImages(names);
}

void ctlAlbum::DeleteImages(const QStringList& names) {
  // Asks twice, takes the pictures out of the library, then synchronises. Success removes the
  // local files and failure lists the pictures again, so a file outlives its deletion until the
  // service has accepted it.
  if (names.isEmpty() || !m_list) return;
  const bool was = std::exchange(m_listening, false);
  bool synced = false;
  frmListConfirmation confirm(this);
  confirm.Init(QStringLiteral("Are you sure you want to delete the following image(s) ? "), names);
  if (confirm.YesPressed() &&
      ShellMessages::ask(QStringLiteral("Quendal Pro"),
                         QStringLiteral("In order to finish deleting your images, Quendal Pro must perform a "
                                        "Synchronization with the online servers. Please press 'OK' to continue, or "
                                        "'Cancel' to cancel the image deletes."),
                         ShellMessages::Buttons::OkCancel, ShellMessages::Icon::Warning,
                         ShellMessages::Answer::Ok) == ShellMessages::Answer::Ok) {
    ISyncFileGroup* group = m_list->SyncGroup();
    // The group must take note of the deletions, or the synchronisation would have nothing to pass
    // on. DeleteAlbum switches the same setting the other way.
    if (group) group->setIgnoreActions(false);
    // Each picture's folder, so that a failed synchronisation puts it back there.
    std::vector<std::pair<QString, std::shared_ptr<CUsrImgFolder>>> removed;
    m_list->GroupWorkStart();
    for (const QString& name : names) {
      auto img = m_list->imageNamed(name);
      if (!img) continue;
      // Read before Del, while the picture still belongs to the library.
      const auto folder = img->folder();
      // The file stays on disk until the service has taken the deletion.
      if (!m_list->Del(img, false)) continue;
      removed.emplace_back(name, folder);
      removeRow(name);
      m_list->setActiveFolder(folder);
      removeThumb(folder, img->key());
    }
    appHost().DoEvents();
    m_list->GroupWorkEnd();

    // What the synchronisation adds or removes reaches the album through the library's signals, so
    // listening is on for its duration. In the meantime m_checkExist stops addImage from listing a
    // name its folder already shows.
    m_listening = true;
    m_checkExist = true;
    // Without a runner the synchronisation counts as failed, and the pictures are put back.
    synced = m_syncRunner && m_syncRunner();
    appHost().DoEvents();
    m_listening = false;

    if (synced) {
      Dictionary latest;
      m_list->LatestDeletes(latest);
      Dictionary remembered;
      for (const auto& [name, folder] : removed) remembered.setItem(name, QString());
      m_list->RemoveLocalFiles(remembered, latest);
    } else {
      // The files were kept: the library finds them again and they are listed again,
      // each in the folder it was in.
      m_list->Refresh(false);
      m_list->GroupWorkStart();
      for (const auto& [name, folder] : removed) {
        auto img = m_list->imageNamed(name);
        if (!img) continue;
        // The folder may have been deleted or replaced during the synchronisation. Looking up its
        // key and comparing the result with the saved pointer proves that the library still holds
        // this very folder; otherwise the picture stays where Refresh put it.
        if (folder && img->folder() != folder && m_list->FolderGet(folder->key()) == folder)
          m_list->FolderImgSet(img, folder);
        // Refresh may already have listed the picture, perhaps under another folder; removing that
        // row first avoids a double entry.
        removeRow(name);
        addImage(img, true, false);
      }
      m_list->GroupWorkEnd();
    }
    if (group) group->setIgnoreActions(false);
    appHost().DoEvents();
    m_checkExist = false;
  }
  // Pictures put back have names rows but no thumbnails yet, as addImage creates none, so the
  // shown folder is built again. A cancelled deletion passes here too.
  if (!synced) rebuild();
  m_listening = was;
}

// ----- emptying

QString ctlAlbum::ArchiveDir(const QString& user) {
  // For the user "my shop" this gives "archive/my_shop/images" under the program's root folder.
  // The path is only composed here; DeleteAlbum creates it.
  return QDir(appHost().RootDir()).filePath(QStringLiteral("archive/") + safeUserFolder(user) + QStringLiteral("/images"));
}

QString ctlAlbum::archiveUser(const QString& previousUser) const {
  // When the caller names no former user, the one read from the preferences in Initialize is used.
  return previousUser.isEmpty() ? m_user : previousUser;
}

bool ctlAlbum::archiveFile(const QString& path, const QString& dir) {
  const QFileInfo fi(path);
  // A file that is already gone leaves nothing to archive and counts as success.
  if (!fi.exists()) return true;
  QString target = dir + QLatin1Char('/') + fi.fileName();
  // Finds a free name, so an archived file is not replaced: if "cat.jpg" exists the next tries are
  // "cat.2.jpg" and "cat.3.jpg", and "a.b.jpg" gives "a.b.2.jpg".
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = dir + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('.') + QString::number(n) +
             (fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix());
  if (QFile::rename(path, target)) return true;
  // Another file system: a copy that is whole before the original goes.
  if (QFile::copy(path, target) && QFileInfo(target).size() == fi.size()) return QFile::remove(path);
  // Clears away a partial copy, while the original stays in its place.
  QFile::remove(target);
  return false;
}

bool ctlAlbum::DeleteAlbum(const QString& previousUser) {
  // Takes the former user's pictures out of the album and moves their files to the archive,
  // without a synchronisation. False means that the album is unchanged: no library, no pictures, a
  // refusal, or an archive folder that cannot be made.
  if (!m_list) return false;
  const QString user = archiveUser(previousUser);
  const QString dir = ArchiveDir(user);
  const auto images = m_list->Images();
  if (images.empty()) return false;
  if (ShellMessages::ask(kTitle,
                         QStringLiteral("The service user has changed. The ") + QString::number(images.size()) +
                             QStringLiteral(" pictures of the album belong to \"") + user +
                             QStringLiteral("\" and leave the album; their files are kept in the folder \"") +
                             QDir::toNativeSeparators(dir) + QStringLiteral("\".\r\n\r\nMove them there now?"),
                         ShellMessages::Buttons::YesNo, ShellMessages::Icon::Question,
                         ShellMessages::Answer::No) != ShellMessages::Answer::Yes)
    return false;
  // The folder is made before the first picture is removed, so a failure here costs nothing.
  if (!QDir().mkpath(dir)) {
    kyErr(QStringLiteral("The archive folder ") + dir + QStringLiteral(" cannot be made; the album is kept"));
    return false;
  }
  const bool was = std::exchange(m_listening, false);
  ISyncFileGroup* group = m_list->SyncGroup();
  // These pictures are the former user's: nothing of them goes to the new user's service.
  if (group) group->setIgnoreActions(true);
  m_list->GroupWorkStart();
  try {
    for (const auto& img : images) {
      // Name, path and folder are read before Del, because the steps after it still need them.
      const QString name = img->Name();
      const QString file = img->OrigImagePath();
      const auto folder = img->folder();
      if (!m_list->Del(img, false)) continue;
      // A file that cannot be moved does not stop the rest: its picture has left the library, and
      // the log says where the file remains.
      if (!archiveFile(file, dir))
        kyErr(QStringLiteral("Standard image '") + name + QStringLiteral("' could not be moved to ") + dir +
              QStringLiteral("; it stays in the picture folder"));
      removeRow(name);
      removeThumb(folder, img->key());
    }
  } catch (...) {
  }
  // Also reached after an exception in the loop, so the group work is closed and the ignoring ends
  // in either case. Left on, it would keep the new user's actions from the service.
  m_list->GroupWorkEnd();
  m_list->DeleteMap();
  if (group) group->setIgnoreActions(false);
  // Names seen earlier may now be listed again by addImage with bCheck.
  m_bCheckNames.clear();
  clearPreview();
  m_listening = was;
  return true;
}

void ctlAlbum::DeleteAlbumQuick() {
  // Empties the views and the map without a question, without archiving files and without calling
  // Del on a picture. The folder rows stay.
  if (!m_list) return;
  m_list->GroupWorkStart();
  try {
    m_list->DeleteMap();
    for (const auto& v : m_views) {
      v->model->clear();
      if (v->filled) v->thumbs->DeleteAll();
      // The next visit to the thumbnails then fills them anew from whatever names are listed by
      // that time.
      v->filled = false;
    }
  } catch (...) {
  }
  m_list->GroupWorkEnd();
  m_bCheckNames.clear();
  clearPreview();
}

// ----- library events

void ctlAlbum::onImageAdded(CUsrImg* img) {
  // Ignored while the album is making the change itself and during the library's own cleanup.
  if (!m_listening || !m_list || !img || m_list->InSyncCleanup()) return;
  // The signal carries a plain pointer; asking by name gives the shared one that addImage needs,
  // and shows whether the library still holds the picture.
  auto held = m_list->imageNamed(img->Name());
  if (!held) return;
  // With manual false, a picture arriving in the background does not take the selection away from
  // the user.
  addImage(held, false, false);
  if (held->folder())
    if (FolderViews* v = views(held->folder()->key()); v && v->filled && !v->thumbs->Exists(held->key()))
      v->thumbs->addImage(held.get(), false);
  if (viewMode() == kNamesMode) namesClicked();
}

void ctlAlbum::onImageDeleted(CUsrImg* img) {
  if (!m_listening || !m_list || !img || m_list->InSyncCleanup()) return;
  removeRow(img->Name());
  // The picture's folder is not relied on after its deletion, so each filled viewer is asked to
  // drop the key.
  for (const auto& v : m_views)
    if (v->filled) v->thumbs->DeleteImage(img->key());
  if (viewMode() == kNamesMode) namesClicked();
}

void ctlAlbum::onRefreshImgList(const QStringList& names) {
  // Unlike the other library handlers, this one does not test m_listening, so names reported while
  // the album itself is at work are listed too.
  if (!m_list) return;
  try {
    for (const QString& n : names)
      if (auto img = m_list->imageNamed(n)) addImage(img, true, false);
  } catch (...) {
  }
}

void ctlAlbum::onFolderAdded(CUsrImgFolder* folder) {
  if (!m_listening || !m_list || !folder) return;
  addFolderRow(m_list->FolderGet(folder->key()), false);
}

void ctlAlbum::onFolderRenamed(CUsrImgFolder* folder, const QString&) {
  if (!m_listening || !folder || folder->IsDefault()) return;
  if (QStandardItem* item = folderItem(folder->key())) {
    // Without this, setText would reach folderRenamed as if the user had typed the name.
    m_editing = true;
    item->setText(folder->Name());
    item->setToolTip(folder->Name());
    item->setData(sortText(*folder), kSortRole);
    m_folderModel->sort(0);
    m_editing = false;
  }
}

void ctlAlbum::onFolderDeleted(CUsrImgFolder* folder) {
  if (!m_listening || !folder) return;
  // A folder that still counts pictures keeps its views, because their rows would disappear with
  // them.
  if (folder->numImages() == 0) removeFolderViews(folder->key());
  setFolderMenuItems();
  ChangeFolder();
}

void ctlAlbum::onFolderImgMoved(CUsrImg* img, CUsrImgFolder* oldFolder) {
  if (!m_listening || !m_list || !img) return;
  auto held = m_list->imageNamed(img->Name());
  if (!held) return;
  // The library has already moved the picture, so addImage finds the new folder by itself;
  // oldFolder is needed only to take the thumbnail out of the former viewer.
  removeRow(held->Name());
  addImage(held, false, false);
  if (oldFolder)
    if (FolderViews* v = views(oldFolder->key()); v && v->filled) v->thumbs->DeleteImage(held->key());
  addThumb(held, true);
  if (viewMode() == kNamesMode) namesClicked();
}

// ----- menus

void ctlAlbum::showNamesMenu(FolderViews& v, const QPoint& global) {
  QMenu menu(QStringLiteral("Names"), this);
  QAction* add = menu.addAction(QStringLiteral("Add Image"));
  QAction* del = menu.addAction(QStringLiteral("Delete Image(s)"));
  QAction* show = menu.addAction(QStringLiteral("Show Image"));
  menu.addSeparator();
  QAction* byName = menu.addAction(QStringLiteral("Sort by Image Name"));
  QAction* byDate = menu.addAction(QStringLiteral("Sort by Last Viewed Date"));
  // Enabled as soon as the folder lists a picture; with nothing selected, DeleteImages returns at
  // its first test.
  del->setEnabled(v.model->count() > 0);
  show->setEnabled(selectedNames(v).size() == 1);
  byName->setCheckable(true);
  byDate->setCheckable(true);
  byName->setChecked(v.model->sortColumn() == AlbumNamesModel::kNameColumn);
  byDate->setChecked(v.model->sortColumn() == AlbumNamesModel::kDateColumn);
  // Blocks until the menu closes and gives null when it is dismissed, which matches none of the
  // branches.
  QAction* chosen = menu.exec(global);
  if (chosen == add) AddNewImage(false);
  else if (chosen == del) DeleteImages(selectedNames(v));
  else if (chosen == show) ShowSelectedImage();
  else if (chosen == byName) SortNames(AlbumNamesModel::kNameColumn);
  else if (chosen == byDate) SortNames(AlbumNamesModel::kDateColumn);
}

void ctlAlbum::showThumbsMenu(FolderViews&, const QString& key, const QPoint& global) {
  QMenu menu(QStringLiteral("Thumbs"), this);
  QAction* add = menu.addAction(QStringLiteral("Add Image"));
  QAction* del = menu.addAction(QStringLiteral("Delete Image(s)"));
  QAction* show = menu.addAction(QStringLiteral("Show Image"));
  del->setEnabled(!key.isEmpty());
  show->setEnabled(!key.isEmpty());
  // Deleting and showing work on this name. Without a key both actions are disabled, so a name
  // left from an earlier click is not used.
  if (!key.isEmpty()) m_popupName = key;
  QAction* chosen = menu.exec(global);
  if (chosen == add) {
    AddNewImage(false);
  } else if (chosen == del) {
    // Only the picture that was right-clicked.
    DeleteImages({m_popupName});
  } else if (chosen == show && m_list) {
    if (auto img = m_list->imageNamed(m_popupName)) showPicture(img->OrigImagePath(), img->Name());
  }
}

// ----- events of the views

bool ctlAlbum::eventFilter(QObject* watched, QEvent* event) {
  // Drag, drop, menu and mouse events are taken from the viewports, keys from the views. Returning
  // true keeps an event from the view, so the item views' own drag handling does not interfere.
  const bool folders = watched == m_folders->viewport();
  FolderViews* v = folders ? nullptr : viewsOf(watched);
  if (folders || (v && watched == v->viewport)) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Qt gives a drag a source only when it began in this application.
        const bool ok = acceptsDrag(watched, e->mimeData(), e->source() != nullptr);
        if (folders) HandleDrag(ok ? e->position().toPoint() : QPoint(), ok ? CtlThumbnailViewer::kDragOver
                                                                             : CtlThumbnailViewer::kDragLeave);
        if (ok) {
          // Set to copy whatever was proposed: after a move the program the files came from might
          // remove its originals.
          e->setDropAction(Qt::CopyAction);
          e->accept();
        } else {
          e->ignore();
        }
        return true;
      }
      case QEvent::DragLeave:
        if (folders) HandleDrag(QPoint(), CtlThumbnailViewer::kDragLeave);
        return true;
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        bool done = false;
        if (folders)
          done = DropOnFolders(e->mimeData(), e->source() != nullptr, e->position().toPoint());
        else if (Utilities::HasImageFile(e->mimeData()))
          done = DropFiles(e->mimeData(), selectedFolder());
        if (done) {
          e->setDropAction(Qt::CopyAction);
          e->accept();
        } else {
          e->ignore();
        }
        return true;
      }
      case QEvent::ContextMenu:
        if (folders) {
          setFolderMenuItems();
          m_folderMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        } else {
          showNamesMenu(*v, static_cast<QContextMenuEvent*>(event)->globalPos());
        }
        return true;
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The release is reported but not consumed; the view still needs it to finish its own
        // selection handling.
        emit MouseUp(static_cast<int>(e->button()), static_cast<int>(e->modifiers()), e->position().x(),
                     e->position().y());
        break;
      }
      default:
        break;
    }
  }
  if (watched == m_folders && event->type() == QEvent::KeyPress) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      DeleteSelectedFolder();
      return true;
    }
  }
  if (v && watched == v->names && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete) {
      namesClicked();
      DeleteImages(selectedNames(*v));
      return true;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) &&
        (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier)) {
      // A range selection by the keys: the host answers with SetSelected once the view
      // has moved its selection.
      const int index = v->viewIndex;
      // The number is captured and not the pointer, because the folder may be removed before the
      // timer fires; viewsByIndex then finds nothing.
      QTimer::singleShot(0, this, [this, index] { emit SelectionKeyed(index); });
      return false;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ShowSelectedImage();
      // Taking the key here keeps the view from also handling it as its own activation.
      return true;
    }
  }
  return AlbumBase::eventFilter(watched, event);
}

void ctlAlbum::resizeEvent(QResizeEvent* event) {
  AlbumBase::resizeEvent(event);
  // Hidden folders can wait, as ChangeFolder fits their columns when they are selected.
  if (FolderViews* v = selectedViews()) fitColumns(v->names);
}

}  // namespace ky
