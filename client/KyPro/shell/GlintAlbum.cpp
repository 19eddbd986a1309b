/*
 * Shows the application's shared picture list twice at once, as rows in a names view and as
 * thumbnails, both filled together and joined by the picture's key. Init takes the shared list and
 * subscribes to its events; addImage and DeleteImage then change both views, and the row model
 * decides what counts as already shown. The names view holds the selection that the preview and
 * GetSelectedImages read; a selection made in the thumbnails is copied to it first. ObjectCleanup
 * ends the subscription without touching the list's pictures.
 */
#include "shell/GlintAlbum.h"

#include <QBoxLayout>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "listings/CUsrGlintList.h"
#include "listings/CUsrImg.h"
#include "shell/AlbumNamesModel.h"
#include "shell/CtlThumbnailViewer.h"
#include "shell/Utilities.h"

namespace ky {

GlintAlbum::GlintAlbum(QWidget* parent) : AlbumBase(parent) {
  setObjectName(QStringLiteral("GlintAlbum"));
  m_frameLayout->addStretch(1);
  m_model = new AlbumNamesModel(this);
  m_model->setIcons(style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_MessageBoxWarning));
  m_names = makeNamesView(m_model, m_content);
  // In a Qt scroll area the drag events arrive at the viewport, so it gets the setting as well as
  // the view.
  m_names->setAcceptDrops(false);
  m_names->viewport()->setAcceptDrops(false);
  m_names->setDragDropMode(QAbstractItemView::DragOnly);
  m_names->installEventFilter(this);
  m_thumbs = makeThumbView(m_content);
  m_contentLayout->addWidget(m_names, 1);
  m_contentLayout->addWidget(m_thumbs, 1);

  // Supplies the content of a drag the names view starts by itself, so ImagesDragStarted(true)
  // goes out here, before the payload is filled. The thumbnails use the same format and text
  // below, which lets a receiver treat both sources alike.
  m_model->setDragData([this]() -> QMimeData* {
    emit ImagesDragStarted(true);
    auto* data = new QMimeData;
    fillDragData(data, kFormatFromList, kPayloadText);
    return data;
  });
  connect(m_names->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { namesClicked(); });
  // pressed fires for the mouse alone, so a selection set by code reaches namesClicked but does
  // not emit SelectionChanged; Shift with Up or Down is reported by SelectionKeyed instead.
  connect(m_names, &QTreeView::pressed, this, [this] { emit SelectionChanged(); });
  connect(m_names, &QTreeView::doubleClicked, this, [this] { previewActivated(); });
  connect(m_thumbs, &CtlThumbnailViewer::SelectionChanged, this, [this] { thumbsToNames(); });
  connect(m_thumbs, &CtlThumbnailViewer::ImagesDragStarted, this, [this] { emit ImagesDragStarted(false); });
  connect(m_thumbs, &CtlThumbnailViewer::OLEDragStart, this, [](QMimeData* data, qint32* allowed) {
    fillDragData(data, kFormatFromList, kPayloadText);
    *allowed = CtlThumbnailViewer::kEffectCopy;
  });
  // Nothing dropped on the album is taken.
  connect(m_thumbs, &CtlThumbnailViewer::OLEDragOver, this,
          [](const QMimeData*, qint32* effect, int, int, double, double, int) { *effect = CtlThumbnailViewer::kEffectNone; });
  connect(m_thumbs, &CtlThumbnailViewer::DblClick, this, [this](const QString& key) {
    // A key is two characters followed by the picture's name, and the list is searched by name,
    // hence mid(2).
    if (!m_list) return;
    if (auto img = m_list->glint(key.mid(2))) showPicture(img->OrigImagePath(), img->Name());
  });
}

GlintAlbum::~GlintAlbum() { ObjectCleanup(); }

// A second call, such as the destructor's after an explicit one, finds no list and does nothing.
void GlintAlbum::ObjectCleanup() {
  if (m_list) {
    // The Glintline list is the application's: the album only stops following it (the
    // release routine would empty it for everyone).
    disconnect(m_list.get(), nullptr, this, nullptr);
    m_list.reset();
  }
}

// Call once for each ObjectCleanup: a second call alone would connect the handlers again and run
// each twice. Nothing already in the list is added here; pictures appear through the events or
// addImage. The handlers look the picture up again by name because the signal gives a plain
// pointer and addImage needs shared ownership.
void GlintAlbum::Init() {
  m_list = KyGlobals::KyApp().memberAs<CUsrGlintList>(AppMember::GlintList);
  if (m_list) {
    connect(m_list.get(), &CUsrGlintList::GlintAdded, this, [this](CUsrImg* img) {
      if (img && m_list) addImage(m_list->glint(img->Name()));
    });
    connect(m_list.get(), &CUsrGlintList::GlintChanged, this, [this](CUsrImg* img) {
      if (!img || !m_list) return;
      // The row and the thumbnail go by key: the new values replace the old ones.
      m_model->removeKey(img->key());
      if (m_thumbs->Exists(img->key())) m_thumbs->DeleteImage(img->key());
      addImage(m_list->glint(img->Name()));
    });
    connect(m_list.get(), &CUsrGlintList::GlintDeleted, this, [this](CUsrImg* img) {
      if (!img) return;
      m_model->removeKey(img->key());
      if (m_thumbs->Exists(img->key())) m_thumbs->DeleteImage(img->key());
      fitColumns(m_names);
      setPreview();
    });
    connect(m_list.get(), &CUsrGlintList::RefreshGlintList, this, &GlintAlbum::onRefresh);
  } else {
    kyErr(QStringLiteral("GlintAlbum: there is no Glintline list to show"));
  }
  setViewMode(kNamesMode);
  setPreview();
  fitColumns(m_names);
}

bool GlintAlbum::isRenewed(const QString& name) const {
  const auto img = m_list ? m_list->glint(name) : nullptr;
  return !img || img->GetGlintAutorenew().toLongLong() != 0;
}

void GlintAlbum::addImage(const std::shared_ptr<CUsrImg>& image) {
  if (!image || m_model->contains(image->key())) return;
  const bool renewed = isRenewed(image->Name());
  // The thumbnail goes in before the row. Its presence is checked apart from the row's, so a key
  // the viewer still holds is not added twice.
  if (!m_thumbs->Exists(image->key())) m_thumbs->addImage(image.get(), !renewed);
  AlbumNamesModel::Row row;
  row.key = image->key();
  // The name in text is what GetSelectedImages looks up later, and the path in tag is what
  // setPreview shows.
  row.text = image->Name();
  row.tag = image->OrigImagePath();
  row.size = GlintSizeText(image->GetGlintSize().toLongLong());
  row.dimensions = QString::number(image->FullWidth()) + QLatin1Char('x') + QString::number(image->FullHeight());
  row.date = ServiceDateText(image->GetGlintExpires().toLongLong());
  row.old = !renewed;
  row.tips = {QStringLiteral("Image Name"), QStringLiteral("Image Size"), QStringLiteral("Image Dimensions"),
              renewed ? QStringLiteral("Renewal Date") : QStringLiteral("Expiration Date")};
  m_model->addRow(row);
  fitColumns(m_names);
  m_thumbs->SetSelectedKeys(selectedKeys());
  setPreview();
}

void GlintAlbum::DeleteImage(const std::shared_ptr<CUsrImg>& image) {
  if (!image) return;
  m_model->removeKey(image->key());
  if (m_thumbs->Exists(image->key())) m_thumbs->DeleteImage(image->key());
  fitColumns(m_names);
  setPreview();
}

void GlintAlbum::onRefresh(const QStringList& names) {
  if (!m_list) return;
  // An exception must not pass from a slot into Qt's signal delivery. A throw ends the loop, so
  // the names after it are skipped.
  try {
    for (const QString& n : names)
      if (auto img = m_list->glint(n)) addImage(img);
  } catch (...) {
  }
}

QStringList GlintAlbum::selectedKeys() const { return selectedRowKeys(m_names, m_model); }

// Goes from key to row to name to list, and leaves out a picture the list no longer holds. Without
// a list the array is empty.
std::shared_ptr<CUtlArray> GlintAlbum::GetSelectedImages() const {
  auto out = CUtlArray::create();
  if (!m_list) return out;
  for (const QString& k : selectedKeys()) {
    const AlbumNamesModel::Row* r = m_model->rowAt(m_model->rowOf(k));
    if (!r) continue;
    if (auto img = m_list->glint(r->text)) out->Add(Variant(img));
  }
  return out;
}

void GlintAlbum::SetSelected() { namesClicked(); }

void GlintAlbum::OLEDrag(bool bList) {
  // A drag from the names view is already under way (the view started it).
  if (!bList) m_thumbs->OLEDrag();
}

void GlintAlbum::ForceMouseUp() { m_names->viewport()->update(); }

// The rows to remove are found through the list, so this must run before ObjectCleanup lets the
// list go.
void GlintAlbum::DeleteAlbum() {
  if (m_list) m_list->GroupWorkStart();
  if (m_list)
    for (const auto& img : m_list->glints()) {
      m_model->removeKey(img->key());
      if (m_thumbs->Exists(img->key())) m_thumbs->DeleteImage(img->key());
    }
  if (m_list) m_list->GroupWorkEnd();
  fitColumns(m_names);
  setPreview();
}

void GlintAlbum::namesClicked() {
  const QStringList keys = selectedKeys();
  m_thumbs->SetSelectedKeys(keys);
  if (!keys.isEmpty()) m_thumbs->EnsureVisible(keys.first());
  setPreview();
}

void GlintAlbum::thumbsToNames() { selectRowKeys(m_names, m_model, *m_thumbs->GetSelectedKeys()); }

// With several rows selected the first key is previewed. Thumbnail mode and an empty selection
// clear the preview and m_previewKey together, which leaves previewActivated nothing to open.
void GlintAlbum::setPreview() {
  const QStringList keys = selectedKeys();
  if (viewMode() == kThumbMode || keys.isEmpty()) {
    clearPreview();
    m_previewKey.clear();
    return;
  }
  const AlbumNamesModel::Row* r = m_model->rowAt(m_model->rowOf(keys.first()));
  if (!r) return;
  m_previewKey = r->key;
  showPreview(r->tag, !isRenewed(m_previewKey.mid(2)));
}

void GlintAlbum::modeChanged() {
  m_names->setVisible(viewMode() == kNamesMode);
  m_thumbs->setVisible(viewMode() == kThumbMode);
  setPreview();
}

void GlintAlbum::previewActivated() {
  if (!m_list || m_previewKey.isEmpty()) return;
  if (auto img = m_list->glint(m_previewKey.mid(2))) showPicture(img->OrigImagePath(), img->Name());
}

// A key without a row gets the place after the last one: with 4 rows, numbered 0 to 3, the answer
// is 4. That is the case of a new thumbnail, which addImage hands over before it adds the row.
qint32 GlintAlbum::Key2ViewIndex(CtlThumbnailViewer&, const QString& key) {
  const int r = m_model->rowOf(key);
  return r < 0 ? m_model->count() : r;
}

QString GlintAlbum::ViewIndex2Key(CtlThumbnailViewer&, qint32 viewIndex) { return m_model->keyAt(viewIndex); }

bool GlintAlbum::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_names && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // A range selection by the keys, reported once the view has moved its selection.
    if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && (k->modifiers() & Qt::ShiftModifier))
      QTimer::singleShot(0, this, [this] { emit SelectionKeyed(); });
    // The view must still receive the key, because its own handler, run after this filter, moves
    // the selection.
    return false;
  }
  if (watched == m_names->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        // The album takes nothing.
        static_cast<QDropEvent*>(event)->ignore();
        // True stops the event here, so the view's own drop handling does not see it.
        return true;
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        emit MouseUp(static_cast<int>(e->button()), static_cast<int>(e->modifiers()), e->position().x(),
                     e->position().y());
        break;
      }
      default:
        break;
    }
  }
  return AlbumBase::eventFilter(watched, event);
}

void GlintAlbum::resizeEvent(QResizeEvent* event) {
  AlbumBase::resizeEvent(event);
  fitColumns(m_names);
}

}  // namespace ky
