/*
 * Edits one item's two picture sets through a thumbnail viewer, keeping viewer and sets in step.
 * Init fills the viewer from the sets and must run before pictures can be stored. The picture bar,
 * the file dialog and both kinds of drop then meet in AddImages, which checks the Glintline limit
 * and passes each picture to addOne, where the site limit is tested. Deletion works from viewer
 * keys, whose "z:" prefix tells which set a picture belongs to. Limits are counted on the sets,
 * not on the thumbnails shown.
 */
#include "shell/CtlImgSel.h"

#include <algorithm>
#include <QGroupBox>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <cmath>
#include <memory>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/ClipboardFormats.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "listings/CUsrGlintList.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgList.h"
#include "shell/CTransferData.h"
#include "shell/CtlThumbnailViewer.h"
#include "shell/GlintAlbum.h"
#include "shell/IImgSelHost.h"
#include "shell/IPictureBar.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/ctlAlbum.h"

namespace ky {
namespace {

constexpr int kButtonWidth = 1005;  // twips
constexpr int kButtonHeight = 240;
// Used for the starting width only; layoutChildren aligns the buttons to the right edge instead.
constexpr int kButtonLeft = 3600;
constexpr int kButtonTops[] = {240, 525, 810};
constexpr int kViewerLeft = 120;
constexpr int kViewerTop = 240;
constexpr int kPictureBox = 600;
// Already in pixels, so it is not passed through px like the lengths above.
constexpr int kGapPixels = 7;

// An inch has 1440 twips, so 96 dpi gives 15 twips per pixel, which is also the fallback when no
// resolution is reported.
double twipsPerPixel(const QWidget* w) {
  const int dpi = w->logicalDpiX();
  return dpi > 0 ? 1440.0 / dpi : 15.0;
}

// Rounds to the nearest pixel: at 96 dpi the button width of 1005 twips becomes 67 pixels and 100
// twips become 7.
int px(const QWidget* w, int twips) { return int(std::lround(twips / twipsPerPixel(w))); }

void say(const QString& title, const QString& text, ShellMessages::Icon icon) {
  ShellMessages::ask(title, text, ShellMessages::Buttons::Ok, icon, ShellMessages::Answer::Ok);
}

// Looks at the format's name alone; whether the payload was made in this process is for
// fromOurAlbum to tell.
bool hasProgramFormat(const QMimeData* data, const QString& name) {
  return data && data->hasFormat(ClipboardFormats::mimeTypeForName(name));
}

// The payload of an album's drag, made in this process.
bool fromOurAlbum(const QMimeData* data, const QString& format) {
  QString text;
  return Utilities::ReadInternalDragData(data, format, true, text);
}

}  // namespace

CtlImgSel::CtlImgSel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CtlImgSel"));
  m_frame = new QGroupBox(QStringLiteral("Select Images"), this);
  m_frame->setObjectName(QStringLiteral("Frame1"));
  auto button = [this](const char* name, const QString& caption, const QString& tip) {
    // The frame is the Qt parent and deletes the button, so the raw member pointers need no
    // cleanup.
    auto* b = new QPushButton(caption, m_frame);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    return b;
  };
  m_cmdAdd = button("cmdAdd", QStringLiteral("Add"), QStringLiteral("Add the selected images from the Image Bar"));
  m_cmdBrowse = button("cmdBrowse", QStringLiteral("Browse..."), QStringLiteral("Browse file folders for images"));
  m_cmdDelete = button("cmdDelete", QStringLiteral("Delete"), QStringLiteral("Delete selected images"));

  m_viewer = new CtlThumbnailViewer(m_frame);
  m_viewer->setObjectName(QStringLiteral("ImageViewer"));
  m_viewer->setNumImagesX(-1);
  m_viewer->setNumImagesY(0);
  m_viewer->setImageWidth(px(this, kPictureBox));
  m_viewer->setImageHeight(px(this, kPictureBox));
  m_viewer->setAddCaptions(false);
  m_viewer->setSelectorType(2);
  m_viewer->setShowSelector(false);
  m_viewer->setAutoScroll(true);
  m_viewer->setOLEDrop(1);
  m_viewer->setAllowDrag(true);
  m_viewer->setAllowRedShape(false);
  m_viewer->setScaleImages(true);
  m_viewer->setShowAddedImage(false);

  connect(m_cmdAdd, &QPushButton::clicked, this, &CtlImgSel::AddFromPictureBar);
  connect(m_cmdBrowse, &QPushButton::clicked, this, &CtlImgSel::Browse);
  connect(m_cmdDelete, &QPushButton::clicked, this, &CtlImgSel::DeleteSelected);
  connect(m_viewer, &CtlThumbnailViewer::ImagesDroppedOLE, this, &CtlImgSel::ImagesDroppedOLE);
  // The viewer reads the answer from effect. DragEffect dereferences its argument, so null data is
  // answered here.
  connect(m_viewer, &CtlThumbnailViewer::OLEDragOver, this,
          [this](const QMimeData* data, qint32* effect, int, int, double, double, int) {
            *effect = data ? DragEffect(data) : CtlThumbnailViewer::kEffectNone;
          });
  connect(m_viewer, &CtlThumbnailViewer::OLEDragStart, this, &CtlImgSel::FillDragOutData);
  // Our viewer starts an OLE drag only when its host asks: a picture dragged out
  // leaves for the trash.
  connect(m_viewer, &CtlThumbnailViewer::ImagesDragStarted, m_viewer, &CtlThumbnailViewer::OLEDrag);

  resize(px(this, kButtonLeft + kButtonWidth + 200), px(this, 1200));
  // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
  // The frame, the buttons and the viewer must all exist by now.
  layoutChildren();
}

// The image list is shared with the application and can outlive this control. Before the first
// Init the connection is empty, and disconnecting it does nothing.
CtlImgSel::~CtlImgSel() { disconnect(m_deletedConnection); }

// Looked up on each use, so a change of the process's bar is followed unless setPictureBar gave
// one; callers must expect null.
IPictureBar* CtlImgSel::bar() const { return m_bar ? m_bar : IPictureBar::current(); }

void CtlImgSel::Init(std::shared_ptr<CDatFieldImgSet> imgSet, int intMaxImages, bool bExtraImageForCounter,
                     QWidget* frmParent, std::shared_ptr<CDatFieldGlintSet> glintSet) {
  m_imgSet = std::move(imgSet);
  m_glintSet = std::move(glintSet);
  m_maxImages = intMaxImages;
  m_extra = bExtraImageForCounter;
  // A cross-cast to the interface: null when frmParent is null or does not implement it, and then
  // the extra picture is never granted.
  m_host = dynamic_cast<IImgSelHost*>(frmParent);
  CKyApp& app = KyGlobals::KyApp();
  m_images = app.memberAs<CUsrImgList>(AppMember::ImgList);
  m_glints = app.memberAs<CUsrGlintList>(AppMember::GlintList);
  // Drops the connection of an earlier Init, which would otherwise call onImageDeleted twice for
  // one picture.
  disconnect(m_deletedConnection);
  if (m_images) m_deletedConnection = connect(m_images.get(), &CUsrImgList::ImageDeleted, this, &CtlImgSel::onImageDeleted);

  m_viewer->DeleteAll();
  m_viewer->GroupStartAddImage();
  // The sets hold names, and the libraries turn them into pictures. A name the library cannot
  // resolve gets no thumbnail but still counts in ImagesNumber.
  if (m_glintSet && m_glints) {
    for (const QString& name : m_glintSet->names())
      if (auto g = m_glints->glint(name)) m_viewer->addImage(g.get());
  }
  if (m_imgSet && m_images) {
    for (const QString& name : m_imgSet->names())
      if (auto img = m_images->imageNamed(name)) m_viewer->addImage(img.get());
  }
  m_viewer->GroupEndAddImage();
  if (frmParent) setPalette(frmParent->palette());
}

int CtlImgSel::ImagesNumber() const {
  return (m_imgSet ? m_imgSet->count() : 0) + (m_glintSet ? m_glintSet->count() : 0);
}

bool CtlImgSel::extraApplies() const { return m_extra && m_host && !m_host->IsCounterSet(); }

// True when one more picture fits. With a limit of 12, 11 held pictures allow another; 12 allow a
// thirteenth only while extraApplies holds; 13 are refused.
bool CtlImgSel::mayAdd() const {
  const int t = ImagesNumber();
  if (m_maxImages == -1 || t < m_maxImages) return true;
  return m_host && t <= m_maxImages && extraApplies();
}

bool CtlImgSel::addOne(const std::shared_ptr<CUsrImg>& image, bool glint) {
  // A missing picture counts as done, so it does not stop the rest of the batch.
  if (!image) return true;
  // Tested before the viewer or a set is touched, so a refused picture leaves no thumbnail without
  // an entry.
  if (!mayAdd()) {
    say(QStringLiteral("QdPro"), kLimitReached, ShellMessages::Icon::Critical);
    return false;
  }
  // A picture already shown gets no second thumbnail.
  if (!m_viewer->Exists(image->key())) m_viewer->addImage(image.get());
  if (glint) {
    if (m_glintSet) m_glintSet->Add(image->Name(), image);
  } else if (m_imgSet) {
    m_imgSet->Add(image->Name(), image);
  }
  return true;
}

bool CtlImgSel::AddImages(const std::vector<std::shared_ptr<CUsrImg>>& images, bool glint) {
  if (glint) {
    // With a limit of 0 or less, Glintline pictures are passed over without a message, and the
    // call still counts as successful.
    if (m_acceptGlint <= 0 || images.empty()) return true;
    const int held = m_glintSet ? m_glintSet->count() : 0;
    // The batch is judged as a whole: with a limit of 4 and 3 held, offering 2 gives 4 < 5 and
    // none is added. Those that pass still have to meet the site limit one by one in addOne.
    if (m_acceptGlint < held + int(images.size())) {
      say(QStringLiteral("Warning"),
          QStringLiteral("Only ") + QString::number(m_acceptGlint) + QStringLiteral(" Glintline Images allowed !"),
          ShellMessages::Icon::Warning);
      return false;
    }
  }
  // Stopping at the first refusal also keeps the limit message from appearing once for each
  // remaining picture.
  for (const auto& image : images)
    if (!addOne(image, glint)) return false;
  return true;
}

std::vector<std::shared_ptr<CUsrImg>> CtlImgSel::picturesOf(const CUtlArray& array) {
  std::vector<std::shared_ptr<CUsrImg>> out;
  // Entries that are not CUsrImg objects are skipped.
  for (const Variant& v : array.items())
    if (auto img = v.objectAs<CUsrImg>()) out.push_back(img);
  return out;
}

void CtlImgSel::AddFromPictureBar() {
  IPictureBar* b = bar();
  if (!b) return;
  const auto selected = b->GetSelectedImages();
  // The bar's GlintSelected settles the kind for the whole selection, so one call never mixes the
  // two.
  if (selected) AddImages(picturesOf(*selected), b->GlintSelected());
}

void CtlImgSel::Browse() {
  IPictureBar* b = bar();
  if (!b) return;
  const auto added = b->AddNewImage(true);
  // Null means nothing was added. Pictures from the dialog go into the standard set, whatever the
  // bar has selected.
  if (added) AddImages(picturesOf(*added), false);
}

void CtlImgSel::ImagesDroppedOLE(const QMimeData* data) {
  if (!data) return;
  // Files are handled first and return, so a drag that carries URLs is never read as an album
  // drag.
  if (data->hasUrls()) {
    // Every file is checked, and decoded, before any is imported.
    if (!m_images || !Utilities::AllImageFilesValid(data) || !Utilities::AllImageFilesDecode(data)) return;
    std::vector<std::shared_ptr<CUsrImg>> added;
    m_images->OLEDrop(data, true, &added, nullptr, true);
    AddImages(added, false);
    return;
  }
  IPictureBar* b = bar();
  if (!b) return;
  // The dropped data only proves where the drag came from; the pictures themselves are taken from
  // the bar's transfer object below.
  const bool pictures = fromOurAlbum(data, ctlAlbum::kFormatFromList);
  const bool glints = fromOurAlbum(data, GlintAlbum::kFormatFromList);
  if (!pictures && !glints) return;
  const auto items = b->dragData().DataArr();
  if (items) AddImages(picturesOf(*items), b->GlintSelected());
  // Called whether or not the pictures were accepted, so a refusal ends the bar's drag as well.
  b->DragDone();
}

// Must agree with ImagesDroppedOLE on the order of the formats: files before album pictures.
// Decoding the files is left to the drop, as this runs while the drag moves over the viewer. The
// data must not be null.
qint32 CtlImgSel::DragEffect(const QMimeData* data) const {
  const bool files = data->hasUrls();
  const bool pictures = hasProgramFormat(data, ctlAlbum::kFormatFromList);
  const bool glints = hasProgramFormat(data, GlintAlbum::kFormatFromList);
  if (files) return Utilities::HasImageFile(data) ? CtlThumbnailViewer::kEffectCopy : CtlThumbnailViewer::kEffectNone;
  if (pictures)
    return fromOurAlbum(data, ctlAlbum::kFormatFromList) ? CtlThumbnailViewer::kEffectCopy
                                                          : CtlThumbnailViewer::kEffectNone;
  if (glints)
    return fromOurAlbum(data, GlintAlbum::kFormatFromList) && m_acceptGlint != 0 ? CtlThumbnailViewer::kEffectCopy
                                                                                : CtlThumbnailViewer::kEffectNone;
  // Our own pictures on their way to the trash, and anything else: nothing to take.
  return CtlThumbnailViewer::kEffectNone;
}

void CtlImgSel::FillDragOutData(QMimeData* data, qint32* allowedEffects) {
  if (!data || !allowedEffects) return;
  // The made object is owned here and deleted on return; its formats are copied into the viewer's
  // own data object, which is emptied first so that no other format travels along.
  const std::unique_ptr<QMimeData> made(Utilities::MakeInternalDragData(kTrashFormat, kTrashText));
  data->clear();
  if (made)
    for (const QString& f : made->formats()) data->setData(f, made->data(f));
  *allowedEffects = CtlThumbnailViewer::kEffectMove;
}

void CtlImgSel::DeleteSelected() {
  const auto keys = m_viewer->GetSelectedKeys();
  if (!keys) return;
  try {
    for (const Variant& k : keys->items()) {
      const QString key = k.toString();
      m_viewer->DeleteImage(key);
      // "z:rose" removes "rose" from the Glintline set, while "rose" alone goes to the standard
      // set. The length test leaves a bare "z:", which has no name behind it, to the standard set.
      if (key.size() > 2 && key.startsWith(QLatin1String("z:"))) {
        if (m_glintSet) m_glintSet->DelByName(key.mid(2));
      } else if (m_imgSet) {
        m_imgSet->DelByName(key);
      }
    }
  } catch (...) {
    // An exception ends the loop: pictures handled before it stay deleted, the remaining selected
    // ones stay in the item.
    kyErr(QStringLiteral("CtlImgSel: a picture could not be taken out of the item"));
    say(QStringLiteral("QdPro"), QStringLiteral("Error deleting image"), ShellMessages::Icon::None);
  }
}

void CtlImgSel::ClearGlints() {
  try {
    if (m_glintSet) {
      // The thumbnails go first, since their keys are built from the names that Clear removes.
      // Names without a thumbnail are passed over by the Exists test.
      for (const QString& name : m_glintSet->names()) {
        const QString key = QStringLiteral("z:") + name;
        if (m_viewer->Exists(key)) m_viewer->DeleteImage(key);
      }
      m_glintSet->Clear();
    }
  } catch (...) {
    kyErr(QStringLiteral("CtlImgSel: the Glintline pictures could not be cleared"));
    say(QStringLiteral("QdPro"), QStringLiteral("Error deleting image while ClearGlints"), ShellMessages::Icon::None);
  }
}

// Only warns and removes nothing. With a limit of 12 and the extra picture granted, 13 pictures
// pass without a message while no counter is set; with a counter, or with 14 pictures, the warning
// appears.
void CtlImgSel::CheckMaxImages(int intMaxImages, bool bExtraImageForCounter) {
  m_maxImages = intMaxImages;
  m_extra = bExtraImageForCounter;
  if (m_maxImages == -1) return;
  const int t = ImagesNumber();
  const QString limit = QStringLiteral("Current site limited the number of images to ") + QString::number(m_maxImages);
  const QString tail = QStringLiteral(".\r\nPlease remove extra image(s).");
  QString text;
  if (!m_host) {
    if (t > m_maxImages) text = limit + tail;
  } else if (!(t <= m_maxImages || (extraApplies() && t <= m_maxImages + 1))) {
    // The wording follows the site's flag alone, so the extra picture is mentioned even when a
    // counter currently rules it out.
    text = limit + (m_extra ? QStringLiteral(" and an extra one if you don't choose a counter") : QString()) + tail;
  }
  if (!text.isEmpty()) say(QStringLiteral("QdPro"), text, ShellMessages::Icon::Information);
}

void CtlImgSel::onImageDeleted(CUsrImg* img) {
  // The library reports every deleted picture, including those this item does not show, hence the
  // Exists test.
  if (img && m_viewer->Exists(img->key())) m_viewer->DeleteImage(img->key());
}

void CtlImgSel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void CtlImgSel::layoutChildren() {
  m_frame->setGeometry(0, 0, width(), height());
  const int bw = px(this, kButtonWidth);
  // Grows with the font, so that a caption is not cut off when the text is taller than the fixed
  // height.
  const int bh = std::max(px(this, kButtonHeight), m_cmdAdd->fontMetrics().height() + 4);
  const int left = std::max(0, m_frame->width() - bw - kGapPixels);
  QPushButton* buttons[] = {m_cmdAdd, m_cmdBrowse, m_cmdDelete};
  for (int i = 0; i < 3; ++i) {
    // Takes the designed position unless taller buttons would overlap. At 96 dpi with a height of
    // 20, the second button is designed for 35 but goes to 22 + 16 = 38, and the third moves from
    // 54 to 60.
    const int top = std::max(px(this, kButtonTops[i]), i * (bh + 2) + px(this, kButtonTops[0]));
    buttons[i]->setGeometry(left, top, bw, bh);
  }
  // Leaves room for the buttons and the margins: at 96 dpi a frame 400 wide gives 400 - 67 - 14 -
  // 7 = 312. A frame too narrow gives 0, not a negative width.
  const int viewerWidth = std::max(0, m_frame->width() - bw - 2 * kGapPixels - px(this, 100));
  const int top = px(this, kViewerTop);
  m_viewer->setGeometry(px(this, kViewerLeft), top, viewerWidth, std::max(0, m_frame->height() - top - kGapPixels));
}

}  // namespace ky
