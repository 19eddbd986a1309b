/*
 * Draws the cells that a ThumbnailViewModel lays out and turns Qt events into calls on that model.
 * Positions go in as twips and come back as pixels at the screen's twips-per-pixel ratio. The
 * model answers through callbacks set in the constructor: a new layout is copied to the scroll
 * bars and repainted, while selection changes become a signal. Painting walks the model's cells
 * and takes pixmaps from a cache indexed by slot. A press, the moves after it and the release
 * share m_pressed, m_pressedPart and m_dragBegun, which decide between click and drag. Drag
 * signals carry pointers that the host fills before the emit returns.
 */
#include "shell/CtlThumbnailViewer.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QToolTip>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/IImage.h"
#include "app/KyGlobals.h"
#include "shell/IThumbnailSorter.h"

namespace ky {

namespace {

// Buttons and modifier keys as the events count them.
int buttonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

// Unlike buttonCode, this takes a set of buttons and adds up their codes: left and middle held
// together give 1 | 4 = 5.
int buttonsCode(Qt::MouseButtons buttons) {
  int code = 0;
  if (buttons & Qt::LeftButton) code |= 1;
  if (buttons & Qt::RightButton) code |= 2;
  if (buttons & Qt::MiddleButton) code |= 4;
  return code;
}

// Shift and Alt together give 1 | 4 = 5; other modifiers leave the code unchanged.
int shiftCode(Qt::KeyboardModifiers mods) {
  int code = 0;
  if (mods & Qt::ShiftModifier) code |= 1;
  if (mods & Qt::ControlModifier) code |= 2;
  if (mods & Qt::AltModifier) code |= 4;
  return code;
}

ThumbnailViewModel::Modifiers modifiers(Qt::KeyboardModifiers mods) {
  // Both flags are plain booleans passed by position, Control first, so swapping them would still
  // compile.
  return {(mods & Qt::ControlModifier) != 0, (mods & Qt::ShiftModifier) != 0};
}

void applyBar(QScrollBar* bar, const ThumbnailBar& state) {
  if (state.shown) {
    // The range goes in before the value because QScrollBar clamps a value to its current range;
    // in the other order a value beyond the old maximum would be cut.
    bar->setRange(0, state.maximum);
    bar->setSingleStep(state.smallChange);
    bar->setPageStep(state.largeChange);
    bar->setValue(state.value);
  } else {
    // The empty range also pulls the value back to 0, which can emit valueChanged; applyLayout
    // holds m_applyingBars meanwhile.
    bar->setRange(0, 0);
  }
}

const QColor kSelectionColour(0, 192, 0);
const QColor kOldPictureColour(255, 0, 0);

}  // namespace

CtlThumbnailViewer::CtlThumbnailViewer(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  // A twip is 1/1440 inch, so 96 dpi gives 1440 / 96 = 15 twips per pixel. The lower bound of 1
  // keeps a reported 0 dpi from dividing by zero.
  m_model.setTwipsPerPixel(1440.0 / std::max(logicalDpiX(), 1));
  const qint32 bar = toTwips(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
  m_model.setBarExtents(bar, bar);
  m_model.onLayout = [this] { applyLayout(); };
  m_model.onSelectionChanged = [this] { emit SelectionChanged(); };
  m_model.onFocusSurface = [this] { setFocus(Qt::MouseFocusReason); };
  // Movements by the user go to the model, which places the cells anew. Values that applyLayout
  // sets itself are held back by m_applyingBars, or each layout would be fed back as a scroll.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!m_applyingBars) m_model.scrollTo(true, value);
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (!m_applyingBars) m_model.scrollTo(false, value);
  });
  syncSize();
}

CtlThumbnailViewer::~CtlThumbnailViewer() = default;

// With 15 twips per pixel, 50 pixels become 750 twips, and toPixels turns 750 back into 50.
qint32 CtlThumbnailViewer::toTwips(int pixels) const { return thumbRound(pixels * m_model.twipsPerPixel()); }

int CtlThumbnailViewer::toPixels(qint32 twips) const { return thumbRound(twips / m_model.twipsPerPixel()); }

// ----- properties

qint32 CtlThumbnailViewer::ImageWidth() const { return toPixels(m_model.imageWidthTwips()); }
void CtlThumbnailViewer::setImageWidth(qint32 pixels) { m_model.setImageWidthTwips(toTwips(pixels)); }
qint32 CtlThumbnailViewer::ImageHeight() const { return toPixels(m_model.imageHeightTwips()); }
void CtlThumbnailViewer::setImageHeight(qint32 pixels) { m_model.setImageHeightTwips(toTwips(pixels)); }

void CtlThumbnailViewer::setOLEDrop(qint32 value) {
  // Any non-zero value turns drops on, and WriteProperties stores just 1 or 0, so a 2 set here is
  // written as 1. Acceptance is set on the viewport because that is the child widget under the
  // mouse.
  m_oleDrop = value != 0;
  viewport()->setAcceptDrops(m_oleDrop);
}

void CtlThumbnailViewer::setImageSorter(IThumbnailSorter* sorter) {
  m_sorter = sorter;
  if (sorter) {
    // The lambda reads m_sorter when it is called, not when it is made. The sorter is not owned,
    // so the host must set null here before destroying it.
    m_model.sorter = [this](const QString& key) { return m_sorter->Key2ViewIndex(*this, key); };
  } else {
    m_model.sorter = nullptr;
  }
}

bool CtlThumbnailViewer::uiSwitchesAllowed() const {
  const std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg();
  // Without a configuration the switches count as allowed. The local shared_ptr keeps the
  // configuration alive during the check.
  return !(cfg && cfg->DisableUIEnh());
}

void CtlThumbnailViewer::setMultitask(bool on) {
  // When the configuration forbids it the new value is dropped silently, and Multitask() goes on
  // returning the old one.
  if (uiSwitchesAllowed()) m_multitask = on;
}

void CtlThumbnailViewer::BeginUpdate() {
  // The hold is a flag and not a count: with nested pairs, the first EndUpdate already brings the
  // drawing back.
  if (uiSwitchesAllowed()) viewport()->setUpdatesEnabled(false);
}

void CtlThumbnailViewer::EndUpdate() {
  if (!uiSwitchesAllowed()) return;
  viewport()->setUpdatesEnabled(true);
  viewport()->update();
}

void CtlThumbnailViewer::WriteProperties(Dictionary& bag) const {
  const ThumbnailViewModel::Stored s = m_model.stored();
  bag.setItem(QStringLiteral("NumImagesX"), Variant(s.numImagesX));
  bag.setItem(QStringLiteral("NumImagesY"), Variant(s.numImagesY));
  bag.setItem(QStringLiteral("ImageWidth"), Variant(s.imageWidth));
  bag.setItem(QStringLiteral("ImageHeight"), Variant(s.imageHeight));
  bag.setItem(QStringLiteral("AddCaptions"), Variant(s.addCaptions));
  bag.setItem(QStringLiteral("SelectorType"), Variant(s.selectorType));
  bag.setItem(QStringLiteral("ShowSelector"), Variant(s.showSelector));
  bag.setItem(QStringLiteral("AutoScroll"), Variant(s.autoScroll));
  bag.setItem(QStringLiteral("ScaleImages"), Variant(s.scaleImages));
  bag.setItem(QStringLiteral("ShowAddedImage"), Variant(s.showAddedImage));
  // The drop switch lives in this widget and not in the model's stored settings, so it is written,
  // and read back, apart from the others.
  bag.setItem(QStringLiteral("OLEDrop"), Variant(m_oleDrop ? 1 : 0));
  bag.setItem(QStringLiteral("AllowDrag"), Variant(s.allowDrag));
  bag.setItem(QStringLiteral("AllowRedShape"), Variant(s.allowRedShape));
}

void CtlThumbnailViewer::ReadProperties(const Dictionary& bag) {
  // The names have to match those in WriteProperties letter for letter; a name that is not found
  // yields the default without an error.
  const auto number = [&bag](const char* name, qint32 def) {
    return static_cast<qint32>(bag.item(QLatin1String(name), Variant(def)).toLong());
  };
  const auto flag = [&bag](const char* name, bool def) { return bag.item(QLatin1String(name), Variant(def)).toBool(); };
  ThumbnailViewModel::Stored s{};
  s.numImagesX = number("NumImagesX", 4);
  s.numImagesY = number("NumImagesY", 0);
  s.imageWidth = number("ImageWidth", 50);
  s.imageHeight = number("ImageHeight", 50);
  s.addCaptions = flag("AddCaptions", false);
  s.selectorType = number("SelectorType", 0);
  s.showSelector = flag("ShowSelector", true);
  s.autoScroll = flag("AutoScroll", true);
  s.scaleImages = flag("ScaleImages", true);
  s.showAddedImage = flag("ShowAddedImage", false);
  s.allowDrag = flag("AllowDrag", false);
  s.allowRedShape = flag("AllowRedShape", false);
  setOLEDrop(number("OLEDrop", 0));
  // The settings are collected first and handed over together, so the model never works with a
  // half-read mixture.
  m_model.setStored(s);
}

// ----- methods

void CtlThumbnailViewer::addImage(const IImage* img, bool redShape) {
  if (img) m_model.addImage(*img, redShape);
}

std::shared_ptr<CUtlArray> CtlThumbnailViewer::GetSelectedKeys() const {
  // The array is filled for this call from the model's keys, in the model's order.
  auto keys = CUtlArray::create();
  for (const QString& key : m_model.GetSelectedKeys()) keys->Add(Variant(key));
  return keys;
}

void CtlThumbnailViewer::SetSelectedKeys(const CUtlArray& keys) {
  QStringList texts;
  for (const Variant& key : keys.items()) texts << key.toString();
  m_model.SetSelectedKeys(texts);
}

void CtlThumbnailViewer::OLEDrag() {
  auto* data = new QMimeData;
  qint32 allowed = kEffectNone;
  // The host must be connected directly: allowed is read as soon as the emit returns, and a queued
  // slot would be too late. If nobody answers, it stays kEffectNone and no drag starts.
  emit OLEDragStart(data, &allowed);
  Qt::DropActions actions;
  if (allowed & kEffectCopy) actions |= Qt::CopyAction;
  if (allowed & kEffectMove) actions |= Qt::MoveAction;
  if (!actions) {
    // Until setMimeData hands it to the QDrag, the data belongs to this method and has to be
    // deleted here.
    delete data;
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  if (m_dragRunner) {
    m_dragRunner(*drag, actions);
    // A runner does not take ownership, so the drag is deleted here, and its mime data goes with
    // it.
    delete drag;
  } else {
    // Qt lets the drag object go once the drag is over.
    drag->exec(actions, (actions & Qt::CopyAction) ? Qt::CopyAction : Qt::MoveAction);
  }
  // The drag has used up the press. With -1 a later release cannot match a record and be taken for
  // a click.
  m_pressed = -1;
}

// ----- layout and drawing

void CtlThumbnailViewer::syncSize() { m_model.resize(toTwips(width()), toTwips(height())); }

void CtlThumbnailViewer::applyLayout() {
  const ThumbnailLayout& l = m_model.lastLayout();
  // Setting ranges and values emits valueChanged; the flag keeps the constructor's handlers from
  // calling scrollTo in the middle of a layout.
  m_applyingBars = true;
  applyBar(horizontalScrollBar(), l.hBar);
  applyBar(verticalScrollBar(), l.vBar);
  // The model decides whether a bar is shown, so the policy is forced on or off rather than left
  // to Qt's own calculation.
  setHorizontalScrollBarPolicy(l.hBar.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(l.vBar.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  m_applyingBars = false;
  viewport()->update();
}

void CtlThumbnailViewer::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // syncSize passes the size of the whole widget, not of the viewport. A bar that appears shrinks
  // just the viewport, so the model is given the same size again; it knows the bar extents from
  // the constructor.
  syncSize();
}

void CtlThumbnailViewer::scrollContentsBy(int, int) {
  // The model places the cells again for every bar value; nothing to move here.
}

const QPixmap& CtlThumbnailViewer::slotPixmap(const ThumbnailCell& cell) {
  // The cache grows to the highest slot asked for. Growing moves the entries, so a returned
  // reference holds only until the next call.
  if (m_slotPictures.size() <= static_cast<size_t>(cell.slot)) m_slotPictures.resize(static_cast<size_t>(cell.slot) + 1);
  SlotPicture& sp = m_slotPictures[static_cast<size_t>(cell.slot)];
  const ThumbnailRecord& rec = m_model.record(cell.record);
  const QSize size(toPixels(rec.displayWidth), toPixels(rec.displayHeight));
  // A picture in memory is identified by its cacheKey, which changes when the image is modified;
  // so new contents under the same record key are scaled again.
  const QString source = rec.picture.isNull() ? rec.filePath : QStringLiteral("image:%1").arg(rec.picture.cacheKey());
  if (sp.key == rec.key && sp.source == source && sp.size == size) return sp.pixmap;
  // The identity is stored before decoding. If the file cannot be read, the null pixmap is kept
  // under it and later paints do not try the file again.
  sp.key = rec.key;
  sp.source = source;
  sp.size = size;
  sp.pixmap = QPixmap();
  if (size.isEmpty()) return sp.pixmap;
  if (!rec.picture.isNull()) {
    // The aspect ratio is ignored because the record's display size is taken as final.
    sp.pixmap = QPixmap::fromImage(rec.picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  } else {
    // Decoded straight at the shown size.
    QImageReader reader(rec.filePath);
    // The scaled size must be set before read() to have an effect.
    reader.setScaledSize(size);
    const QImage image = reader.read();
    if (!image.isNull()) sp.pixmap = QPixmap::fromImage(image);
  }
  return sp.pixmap;
}

void CtlThumbnailViewer::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const QRect dirty = event->rect();
  const ThumbnailGeometry& g = m_model.geometry();
  const int radius = std::max(1, toPixels(g.border));
  const int selectorType = m_model.SelectorType();
  const bool selectorShown = selectorType != 0 && m_model.ShowSelector();
  const int side = toPixels(ThumbnailGeometry::kSelectorSize);
  p.setPen(Qt::NoPen);
  for (const ThumbnailCell& cell : m_model.cells()) {
    const QRect cellRect(toPixels(cell.x), toPixels(cell.y), toPixels(g.cellWidth), toPixels(g.cellHeight));
    // This test comes before slotPixmap, so a cell outside the area to repaint costs no decoding.
    if (!dirty.intersects(cellRect)) continue;
    const ThumbnailRecord& rec = m_model.record(cell.record);
    const ThumbnailViewModel::CellRects r = m_model.cellRects(cell);
    const QRect frame(toPixels(r.frameX), toPixels(r.frameY), toPixels(r.frameW), toPixels(r.frameH));
    // The red frame is painted first and the selection frame over the same rectangle, so an old
    // picture that is selected shows green. The picture follows on top of both.
    if (m_model.AllowRedShape() && rec.oldMark) {
      p.setBrush(kOldPictureColour);
      p.drawRoundedRect(frame, radius, radius);
    }
    // This depends on the selector type but not on ShowSelector: the frame still marks a selection
    // when the buttons are hidden.
    if (selectorType != 0 && m_model.isSelected(rec.key)) {
      p.setBrush(kSelectionColour);
      p.drawRoundedRect(frame, radius, radius);
    }
    const QPixmap& pixmap = slotPixmap(cell);
    if (!pixmap.isNull()) {
      p.drawPixmap(QRect(QPoint(toPixels(r.picX), toPixels(r.picY)), pixmap.size()), pixmap);
    }
    if (selectorShown) {
      QStyleOptionButton option;
      option.initFrom(viewport());
      option.rect = QRect(toPixels(r.selectorX), toPixels(r.selectorY), side, side);
      const bool on = m_model.displaySlots()[static_cast<size_t>(cell.slot)].selectorOn;
      // Replaces the state that initFrom took from the viewport, so its focus or hover does not
      // show on each button.
      option.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
      style()->drawPrimitive(selectorType == 2 ? QStyle::PE_IndicatorCheckBox : QStyle::PE_IndicatorRadioButton,
                             &option, &p, viewport());
      // Frames of the following cells are drawn without an outline, so the pen is cleared again
      // after the style has used the painter.
      p.setPen(Qt::NoPen);
    }
    if (m_model.AddCaptions()) {
      const QRect caption(toPixels(r.captionX), toPixels(r.captionY), toPixels(g.boxWidth),
                          toPixels(ThumbnailGeometry::kCaptionHeight));
      p.setPen(palette().color(QPalette::Text));
      p.drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                 p.fontMetrics().elidedText(rec.caption, Qt::ElideRight, caption.width()));
      p.setPen(Qt::NoPen);
    }
  }
}

bool CtlThumbnailViewer::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const ThumbnailHit hit = hitAt(help->pos());
    // Only the picture and its caption have a tip. Elsewhere a tip still showing is hidden, and
    // the event counts as handled in both cases.
    if (hit.part == ThumbnailHit::Part::Picture || hit.part == ThumbnailHit::Part::Caption) {
      QToolTip::showText(help->globalPos(), m_model.record(hit.record).tooltip, viewport());
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// ----- mouse and keys

ThumbnailHit CtlThumbnailViewer::hitAt(const QPoint& pos) const {
  return m_model.hitTest(toTwips(pos.x()), toTwips(pos.y()));
}

void CtlThumbnailViewer::mousePressEvent(QMouseEvent* event) {
  const ThumbnailHit hit = hitAt(event->position().toPoint());
  // The state of the last press is wiped first, so that a press on a caption or on empty ground
  // leaves -1 and its release cannot become a click.
  m_pressed = -1;
  m_pressedPart = hit.part;
  m_pressPos = event->position().toPoint();
  m_dragBegun = false;
  if (hit.part == ThumbnailHit::Part::Picture) {
    m_pressed = hit.record;
    m_model.mouseDownOnPicture(hit.record, buttonCode(event->button()));
  } else if (hit.part == ThumbnailHit::Part::Selector) {
    m_pressed = hit.record;
    // The last button on a picture says nothing about a click on a check box.
    m_model.mouseDownOnPicture(-1, buttonCode(event->button()));
  } else {
    setFocus(Qt::MouseFocusReason);
  }
}

void CtlThumbnailViewer::mouseMoveEvent(QMouseEvent* event) {
  // A drag needs the left button held, a press that began on a picture and no earlier attempt from
  // it. The check against count() covers pictures removed while the button is down.
  if (!(event->buttons() & Qt::LeftButton) || m_pressedPart != ThumbnailHit::Part::Picture || m_pressed < 0 ||
      m_dragBegun || m_pressed >= m_model.count()) {
    return;
  }
  // With a drag distance of 10 pixels, 6 right and 3 down make 9 and do nothing; one more pixel
  // starts the drag.
  if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
  // Set before the model is asked and kept even if it refuses: the question is put once per press,
  // and the release no longer counts as a click.
  m_dragBegun = true;
  if (m_model.dragFromPicture(m_pressed, modifiers(event->modifiers()))) emit ImagesDragStarted();
}

void CtlThumbnailViewer::mouseReleaseEvent(QMouseEvent* event) {
  const ThumbnailHit hit = hitAt(event->position().toPoint());
  const int button = buttonCode(event->button());
  const int shift = shiftCode(event->modifiers());
  // A click needs press and release on the same part of the same record, with no drag between.
  const bool samePress = hit.record >= 0 && hit.record == m_pressed && hit.part == m_pressedPart && !m_dragBegun;
  m_pressed = -1;
  switch (hit.part) {
    case ThumbnailHit::Part::Picture: {
      // The key is fetched before the click, because handlers of SelectionChanged may change the
      // records and hit.record could then mean another picture.
      const QString key = m_model.eventKey(hit.record);
      if (samePress && (button == 1 || button == 2)) m_model.clickPicture(hit.record, modifiers(event->modifiers()));
      // Sent for each release over a picture, also after a press elsewhere or with the middle
      // button, which does not select.
      emit MouseUpImage(key, button, shift);
      break;
    }
    case ThumbnailHit::Part::Selector:
      if (samePress && button == 1) m_model.clickSelector(hit.record, modifiers(event->modifiers()));
      if (m_model.SelectorType() == 1) setFocus(Qt::MouseFocusReason);
      break;
    case ThumbnailHit::Part::Caption: break;
    case ThumbnailHit::Part::Nothing: emit MouseUp(button, shift); break;
  }
}

void CtlThumbnailViewer::mouseDoubleClickEvent(QMouseEvent* event) {
  const ThumbnailHit hit = hitAt(event->position().toPoint());
  if (hit.part == ThumbnailHit::Part::Picture) {
    // Qt sends another release after the double click; with -1 it does not count as a further
    // click on the picture.
    m_pressed = -1;
    emit DblClick(m_model.eventKey(hit.record));
  } else {
    // A quick second click on a check box counts as a click of its own.
    mousePressEvent(event);
  }
}

void CtlThumbnailViewer::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // The model moves the selection or the like itself and returns a key when the stroke amounts
      // to a double click. The event is accepted either way, so arrows do not reach the scroll
      // area's own scrolling.
      const std::optional<QString> key = m_model.keyDown(event->key(), modifiers(event->modifiers()));
      if (key) emit DblClick(*key);
      event->accept();
      return;
    }
    default: event->ignore();
  }
}

// ----- drops

void CtlThumbnailViewer::dragOver(QDropEvent* event, int state) {
  qint32 effect = kEffectNone;
  const QPointF pos = event->position();
  // The host writes its answer through the pointer during the emit, so the connection must be
  // direct. Positions are in twips: pixel 100 is sent as 1500 at 15 per pixel.
  emit OLEDragOver(event->mimeData(), &effect, buttonsCode(event->buttons()), shiftCode(event->modifiers()),
                   pos.x() * twipsPerPixel(), pos.y() * twipsPerPixel(), state);
  m_lastEffect = effect;
  Qt::DropAction action = Qt::IgnoreAction;
  // Move wins over copy when both are possible. An effect of 3 with a source that offers just
  // copying falls through to copy.
  if ((effect & kEffectMove) && (event->possibleActions() & Qt::MoveAction)) {
    action = Qt::MoveAction;
  } else if ((effect & kEffectCopy) && (event->possibleActions() & Qt::CopyAction)) {
    action = Qt::CopyAction;
  }
  if (action == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  event->setDropAction(action);
  event->accept();
}

void CtlThumbnailViewer::dragEnterEvent(QDragEnterEvent* event) {
  dragOver(event, kDragEnter);
  // Entering is always taken, so that the moves keep coming and the host can change
  // its mind; a drop is taken only with an effect.
  event->accept();
}

void CtlThumbnailViewer::dragMoveEvent(QDragMoveEvent* event) { dragOver(event, kDragOver); }

void CtlThumbnailViewer::dragLeaveEvent(QDragLeaveEvent*) {
  qint32 effect = kEffectNone;
  // The host learns of the leaving through null data and zeros; what it writes to effect is not
  // used.
  emit OLEDragOver(nullptr, &effect, 0, 0, 0.0, 0.0, kDragLeave);
  m_lastEffect = kEffectNone;
}

void CtlThumbnailViewer::dropEvent(QDropEvent* event) {
  // Relies on the answer dragOver stored last; without an effect from the host the drop is refused
  // and no signal goes out.
  if (m_lastEffect == kEffectNone) {
    event->ignore();
    return;
  }
  emit ImagesDroppedOLE(event->mimeData());
  event->acceptProposedAction();
}

}  // namespace ky
