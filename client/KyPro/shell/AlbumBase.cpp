/*
 * Builds the common frame of a picture album and gives subclasses the helpers that fill it. A
 * click on a toggle goes to setViewMode, which stores the mode, redraws the toggles and hands over
 * to the subclass through modeChanged. The views made here start hidden, so the subclass has to
 * show them. showPreview and clearPreview keep m_previewFile in step with the picture, and
 * eventFilter reads it to decide whether a double-click reaches previewActivated.
 */
#include "shell/AlbumBase.h"
#include "shell/frmImagePreview.h"

#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QTimeZone>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/ClipboardFormats.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/host/Utilities.h"
#include "shell/AlbumNamesModel.h"
#include "shell/CtlThumbnailViewer.h"
#include "shell/Utilities.h"

namespace ky {
namespace {

// The preview's box in pixels (1220 twips at the usual 15 twips per pixel).
constexpr int kPreviewSide = 80;

}  // namespace

// Ends with markToggles instead of setViewMode, because setViewMode calls the pure virtual
// modeChanged, which has no subclass to reach while the base is being constructed. The preview
// column is left visible, which matches the initial names mode.
AlbumBase::AlbumBase(QWidget* parent) : QWidget(parent) {
  m_row = new QHBoxLayout(this);
  m_row->setContentsMargins(3, 3, 3, 3);
  m_row->setSpacing(4);

  m_viewFrame = new QWidget(this);
  m_viewFrame->setObjectName(QStringLiteral("fraView"));
  m_frameLayout = new QVBoxLayout(m_viewFrame);
  m_frameLayout->setContentsMargins(0, 0, 0, 0);
  m_frameLayout->setSpacing(2);
  m_thumbToggle = new QToolButton(m_viewFrame);
  m_thumbToggle->setObjectName(QStringLiteral("picThumbView"));
  m_thumbToggle->setToolTip(QStringLiteral("Thumbnail View"));
  m_thumbToggle->setText(QStringLiteral("Thumbs"));
  m_thumbToggle->setCheckable(true);
  m_namesToggle = new QToolButton(m_viewFrame);
  m_namesToggle->setObjectName(QStringLiteral("picImageView"));
  m_namesToggle->setToolTip(QStringLiteral("File Name View"));
  m_namesToggle->setText(QStringLiteral("Names"));
  m_namesToggle->setCheckable(true);
  m_frameLayout->addWidget(m_thumbToggle);
  m_frameLayout->addWidget(m_namesToggle);
  m_row->addWidget(m_viewFrame);
  // Connected to clicked, which setChecked does not emit, so markToggles can set both buttons
  // without coming back into setViewMode.
  connect(m_thumbToggle, &QToolButton::clicked, this, [this] { setViewMode(kThumbMode); });
  connect(m_namesToggle, &QToolButton::clicked, this, [this] { setViewMode(kNamesMode); });

  m_content = new QWidget(this);
  m_contentLayout = new QHBoxLayout(m_content);
  m_contentLayout->setContentsMargins(0, 0, 0, 0);
  m_row->addWidget(m_content, 1);

  m_previewColumn = new QWidget(this);
  auto* col = new QVBoxLayout(m_previewColumn);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  m_preview = new QLabel(m_previewColumn);
  m_preview->setObjectName(QStringLiteral("picImage"));
  m_preview->setFixedSize(kPreviewSide, kPreviewSide);
  m_preview->setAlignment(Qt::AlignCenter);
  // QLabel has no double-click signal, so the album watches the label's events in eventFilter.
  m_preview->installEventFilter(this);
  m_labelOld = new QLabel(kOldCaption, m_previewColumn);
  m_labelOld->setObjectName(QStringLiteral("LabelOld"));
  m_labelOld->setWordWrap(true);
  m_labelOld->setStyleSheet(QStringLiteral("color: #c00000;"));
  m_labelOld->setFixedWidth(kPreviewSide);
  m_labelOld->hide();
  col->addWidget(m_preview);
  col->addWidget(m_labelOld);
  col->addStretch(1);
  m_row->addWidget(m_previewColumn);
  markToggles();
}

AlbumBase::~AlbumBase() = default;

// A mode other than kThumbMode counts as names mode. Setting the current mode again still runs
// everything: a click on the active checkable button unchecks it, and markToggles has to check it
// again. modeChanged comes last, when the mode and the preview column are already up to date.
void AlbumBase::setViewMode(int mode) {
  m_mode = mode == kThumbMode ? kThumbMode : kNamesMode;
  markToggles();
  m_previewColumn->setVisible(m_mode == kNamesMode);
  modeChanged();
}

void AlbumBase::markToggles() {
  // The active toggle is drawn raised, the other flat.
  m_thumbToggle->setChecked(m_mode == kThumbMode);
  m_namesToggle->setChecked(m_mode == kNamesMode);
  m_thumbToggle->setAutoRaise(m_mode != kThumbMode);
  m_namesToggle->setAutoRaise(m_mode != kNamesMode);
}

// ----- texts

qint64 AlbumBase::RoundedQuotient(qint64 a, qint64 b) {
  qint64 q = a / b;
  const qint64 twice = 2 * (a % b);
  if (twice > b || (twice == b && (q % 2) != 0)) ++q;
  return q;
}

// Negative sizes are raised to 0 first, so they read "0 KB".
QString AlbumBase::SizeText(qint64 bytes) {
  return QString::number(RoundedQuotient(std::max<qint64>(bytes, 0), 1024)) + QStringLiteral(" KB");
}

// An empty or tiny file reads "1 KB" here, where SizeText would give "0 KB" for up to 512 bytes.
QString AlbumBase::GlintSizeText(qint64 bytes) {
  return bytes > 1024 ? SizeText(bytes) : QStringLiteral("1 KB");
}

QString AlbumBase::ServiceDateText(qint64 unixSeconds, bool summer) {
  if (unixSeconds == 0) return QString();
  // The shift is made on the seconds and the result read as UTC, so the time zone of the computer
  // has no influence. For example 86400, midnight UTC on 1970-01-02, becomes 57600 in winter and
  // gives 1970-01-01.
  const qint64 shifted = unixSeconds - (summer ? 25200 : 28800);
  return QDateTime::fromSecsSinceEpoch(shifted, QTimeZone::utc()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString AlbumBase::ServiceDateText(qint64 unixSeconds) {
  if (unixSeconds == 0) return QString();
  return ServiceDateText(unixSeconds, Utilities::IsSummerTime(ky::Now()));
}

// The mark starts 15 days before expiry: with expireDays 30 the threshold lies 15 * 86400 seconds
// before now.
qint64 AlbumBase::OldThreshold(qint64 nowUnix, qint64 expireDays) { return nowUnix - (expireDays - 15) * 86400; }

// ----- views

QTreeView* AlbumBase::makeNamesView(AlbumNamesModel* model, QWidget* parent) {
  auto* view = new QTreeView(parent);
  view->setObjectName(QStringLiteral("lvwNames"));
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setDragEnabled(true);
  view->setDragDropMode(QAbstractItemView::DragDrop);
  view->setDefaultDropAction(Qt::CopyAction);
  view->setAcceptDrops(true);
  view->viewport()->setAcceptDrops(true);
  view->setModel(model);
  view->header()->setSectionsClickable(false);
  view->header()->setStretchLastSection(true);
  // Widths can be set only once the model is in place, since the header has no sections before
  // that.
  view->setColumnWidth(0, 140);
  view->setColumnWidth(1, 60);
  view->setColumnWidth(2, 80);
  // Drops and other mouse events arrive at the viewport, not at the view, so the filter sits
  // there. A subclass that overrides eventFilter must pass on what it does not handle, or the
  // preview's double-click is lost.
  view->viewport()->installEventFilter(this);
  view->hide();
  return view;
}

CtlThumbnailViewer* AlbumBase::makeThumbView(QWidget* parent) {
  auto* v = new CtlThumbnailViewer(parent);
  v->setObjectName(QStringLiteral("ImageBars"));
  v->setNumImagesX(-1);
  v->setNumImagesY(-1);
  v->setAddCaptions(false);
  v->setImageHeight(50);
  v->setImageWidth(50);
  v->setSelectorType(2);
  v->setShowSelector(false);
  v->setAutoScroll(false);
  v->setOLEDrop(1);
  v->setAllowDrag(true);
  v->setAllowRedShape(true);
  v->setScaleImages(false);
  v->setShowAddedImage(false);
  // The album hands itself over as the sorter, through its IThumbnailSorter base.
  v->setImageSorter(this);
  v->hide();
  return v;
}

// selectedRows makes no promise about order, hence the sort by row number before the keys are
// read.
QStringList AlbumBase::selectedRowKeys(const QTreeView* view, const AlbumNamesModel* model) {
  QList<int> rows;
  for (const QModelIndex& i : view->selectionModel()->selectedRows()) rows << i.row();
  std::sort(rows.begin(), rows.end());
  QStringList out;
  for (int r : rows) out << model->keyAt(r);
  return out;
}

// Keys that are not in the model are skipped, and an empty list clears the selection. Each range
// spans all columns, because selectedRows reports a row only when it is selected across its full
// width.
void AlbumBase::selectRowKeys(QTreeView* view, const AlbumNamesModel* model, const CUtlArray& keys) {
  QItemSelection sel;
  for (const Variant& k : keys) {
    const int r = model->rowOf(k.toString());
    if (r >= 0) sel.select(model->index(r, 0), model->index(r, AlbumNamesModel::kColumns - 1));
  }
  // Blocking the selection model also keeps the view from hearing of the change, so the viewport
  // has to be repainted by hand below.
  const QSignalBlocker block(view->selectionModel());
  view->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
  view->viewport()->update();
}

void AlbumBase::fitColumns(QTreeView* view) {
  if (!view) return;
  const int used = view->columnWidth(0) + view->columnWidth(1) + view->columnWidth(2);
  // With columns of 140, 60 and 80 in a viewport of 400, the fourth gets 120. When the first three
  // already overflow, its width is left alone.
  const int left = view->viewport()->width() - used;
  if (left >= 0) view->setColumnWidth(3, left);
}

// ----- preview

void AlbumBase::showPreview(const QString& file, bool old) {
  m_previewFile = file;
  QImageReader reader(file);
  reader.setAutoTransform(true);
  // The size is known before decoding, so a large picture is scaled while it is read: 400 x 200
  // becomes 80 x 40, and smaller pictures keep their size. It does not yet include the rotation of
  // setAutoTransform, but the box is square, so a turned picture fits too. An unreadable file
  // gives a null image and an empty label.
  const QSize s = reader.size();
  if (s.isValid() && (s.width() > kPreviewSide || s.height() > kPreviewSide))
    reader.setScaledSize(s.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio));
  const QImage img = reader.read();
  m_preview->setPixmap(QPixmap::fromImage(img));
  m_preview->show();
  // The label sits right under the picture it speaks of.
  m_labelOld->setVisible(old);
}

void AlbumBase::clearPreview() {
  m_previewFile.clear();
  m_preview->clear();
  m_preview->hide();
  m_labelOld->hide();
}

void AlbumBase::showPicture(const QString& file, const QString& title) {
  // The window is a child of the album; the QPointer turns null if it is destroyed earlier, and
  // the next call makes a new one.
  if (!m_pictureWindow) m_pictureWindow = new frmImagePreview(this);
  m_pictureWindow->Preview(file, title);
}

void AlbumBase::fillDragData(QMimeData* data, const QString& formatName, const QString& text) {
  if (!data) return;
  const std::unique_ptr<QMimeData> made(Utilities::MakeInternalDragData(formatName, text));
  if (!made) return;
  // Cleared only after the payload exists, so a failure leaves data as it was. The formats are
  // copied one by one because data belongs to the caller and the temporary object is deleted on
  // return.
  data->clear();
  for (const QString& f : made->formats()) data->setData(f, made->data(f));
}

bool AlbumBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_preview && event->type() == QEvent::MouseButtonDblClick) {
    if (!m_previewFile.isEmpty()) previewActivated();
    // The double-click is consumed even when no file is shown.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ky
