/*
 * Keeps the pictures of a thumbnail viewer in order of addition, maps them to view positions, and
 * tracks which are displayed and which are selected. Adding, removing and resizing lead to a
 * layout, which computes the grid and then places the cells; the additions of a group wait for its
 * end, and scrolling just places the cells again. Placing lends each displayed record a slot from
 * a pool, so record and slot refer to each other and must change together. The selection is held
 * by key and so outlives the slots.
 */
#include "shell/ThumbnailViewModel.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

#include "app/IImage.h"
#include "foundation/base/DebugSink.h"

namespace ky {

namespace {

// QImageReader takes the size without decoding the picture, and gives an invalid size when it
// cannot; measureAndScale turns that into 0 by 0.
QSize readPictureSize(const QString& path) {
  QImageReader reader(path);
  return reader.size();
}

}  // namespace

// The file measurer is a replaceable member, set here to the reader above. The geometry is made
// last and runs no layout yet, as there are no records.
ThumbnailViewModel::ThumbnailViewModel() : measure(readPictureSize), m_selection(Dictionary::CompareMode::Binary) {
  m_records.reserve(kInitialCapacity);
  m_order.reserve(kInitialCapacity);
  // Slot 0 exists from the start and waits in the pool.
  m_slots.push_back(ThumbnailSlot{});
  m_pool.push_back(0);
  recomputeGeometry();
}

// ----- properties

void ThumbnailViewModel::recomputeGeometry() {
  m_geometry = ThumbnailGeometry::compute(m_imageWidth, m_imageHeight, selectorShown(), m_addCaptions);
  // Pictures are scaled again for the new box when they are next shown; cells
  // already shown take the new measures at once.
  for (ThumbnailRecord& rec : m_records) rec.measured = false;
  // Inside a group the view positions are provisional, so the layout is left to GroupEndAddImage.
  if (!m_records.empty() && !m_group) layout(true, std::nullopt);
}

// A zero in the other direction is what makes the layout fill along rows, so it is set before the
// recompute. Zero or less here means as many columns as fit, stored as -1.
void ThumbnailViewModel::setNumImagesX(qint32 value) {
  m_numImagesY = 0;
  setAndRecompute(m_numImagesX, value <= 0 ? -1 : value);
}

// The stored value is -1 or positive, so it is never 0, and that is what switches the layout to
// filling down the columns.
void ThumbnailViewModel::setNumImagesY(qint32 value) {
  m_numImagesX = 0;
  setAndRecompute(m_numImagesY, value <= 0 ? -1 : value);
}

// Writes the fields directly instead of through the setters, which would clear the other image
// count and recompute once per property. One recompute at the end covers them together.
void ThumbnailViewModel::setStored(const Stored& s) {
  m_numImagesX = s.numImagesX;
  m_numImagesY = s.numImagesY;
  m_imageWidth = s.imageWidth;
  m_imageHeight = s.imageHeight;
  m_selectorType = s.selectorType;
  m_addCaptions = s.addCaptions;
  m_showSelector = s.showSelector;
  m_autoScroll = s.autoScroll;
  m_scaleImages = s.scaleImages;
  m_showAddedImage = s.showAddedImage;
  m_allowDrag = s.allowDrag;
  m_allowRedShape = s.allowRedShape;
  recomputeGeometry();
}

// The values go in by position, so their order here must match the order Stored expects.
ThumbnailViewModel::Stored ThumbnailViewModel::stored() const {
  return Stored{m_numImagesX,  m_numImagesY,   m_imageWidth, m_imageHeight,    m_selectorType, m_addCaptions,
                m_showSelector, m_autoScroll, m_scaleImages, m_showAddedImage, m_allowDrag,    m_allowRedShape};
}

// Runs no layout itself; the new extents count from the next layout or scroll.
void ThumbnailViewModel::setBarExtents(qint32 hBarHeight, qint32 vBarWidth) {
  m_hBarHeight = hBarHeight;
  m_vBarWidth = vBarWidth;
}

// The size lives in m_layout, where layout() reads it back as input, so it is written before the
// call. Passing false keeps fixed column and row counts.
void ThumbnailViewModel::resize(qint32 width, qint32 height) {
  if (width == m_layout.width && height == m_layout.height) return;
  m_layout.width = width;
  m_layout.height = height;
  layout(false, std::nullopt);
}

// ----- adding and removing

void ThumbnailViewModel::measureAndScale(ThumbnailRecord& rec) const {
  // Marked first, so a picture that cannot be read is not tried again at each placement;
  // recomputeGeometry clears the mark.
  rec.measured = true;
  QSize pixels = rec.picture.isNull() ? (measure ? measure(rec.filePath) : QSize()) : rec.picture.size();
  if (!pixels.isValid()) pixels = QSize(0, 0);
  qint32 w = thumbRound(pixels.width() * m_twipsPerPixel);
  qint32 h = thumbRound(pixels.height() * m_twipsPerPixel);
  const qint32 boxW = m_imageWidth;
  const qint32 boxH = m_imageHeight;
  // A side of zero would end up as a divisor below, so such a picture or box skips the scaling.
  if (w != 0 && h != 0 && boxW > 0 && boxH > 0) {
    rec.scaled = m_scaleImages || h > boxH || w > boxW;
    if (rec.scaled) {
      const double byHeight = static_cast<double>(h) / boxH;
      const double byWidth = static_cast<double>(w) / boxW;
      // The side that overshoots more decides. A picture of 4800 by 2400 in a box of 2400 by 1800
      // has ratios 2 and 1.33, so it becomes 2400 by 1200.
      if (byHeight > byWidth) {
        w = thumbRound(w / byHeight);
        h = boxH;
      } else {
        h = thumbRound(h / byWidth);
        w = boxW;
      }
    }
  }
  rec.displayWidth = w;
  rec.displayHeight = h;
  // Centres a picture smaller than the box: height 1200 in 1800 gives an offset of 300.
  rec.vOffset = h < boxH ? thumbRound((boxH - h) / 2.0) : 0;
  rec.hOffset = w < boxW ? thumbRound((boxW - w) / 2.0) : 0;
}

// Calls the sorter without testing it, so callers must check that one is set. A negative last
// place counts as 0, which keeps the bounds of the clamp in order.
qint32 ThumbnailViewModel::sortedPosition(const QString& key, qint32 last) const {
  // A host that answers outside the pictures gets the nearest end.
  return std::clamp(sorter(key), 0, std::max(last, 0));
}

// Appends the record, so its index is its order of addition, then finds its view position. m_order
// maps position to record and viewPosition maps back; both must be changed together.
void ThumbnailViewModel::addImage(const IImage& img, bool redShape) {
  const qint32 index = count();
  ThumbnailRecord rec;
  rec.key = img.key();
  rec.caption = img.caption();
  rec.tooltip = img.tooltip();
  if (m_allowRedShape && redShape) {
    rec.oldMark = true;
    rec.tooltip += kOldPictureSuffix;
  }
  QImage picture = img.Picture();
  // A picture held in memory wins; the path is stored just for those without one, and is read when
  // the cell is first shown.
  if (picture.isNull()) {
    rec.filePath = img.PicturePath();
  } else {
    rec.picture = std::move(picture);
  }
  rec.viewPosition = index;
  m_keyIndex.insert(rec.key, index);
  m_records.push_back(std::move(rec));
  m_order.push_back(index);
  // The entry at the end of m_order is enough until the group ends and the whole order is built at
  // once.
  if (m_group) return;

  qint32 position = index;
  if (sorter) {
    position = sortedPosition(m_records.back().key, index);
    // Moves the later pictures up by one, from the end so that none is overwritten. A fourth
    // picture for place 1 sends places 2 and 1 to 3 and 2, then takes place 1.
    for (qint32 p = index; p > position; --p) {
      m_order[static_cast<size_t>(p)] = m_order[static_cast<size_t>(p - 1)];
      m_records[static_cast<size_t>(m_order[static_cast<size_t>(p)])].viewPosition = p;
    }
  }
  m_records.back().viewPosition = position;
  m_order[static_cast<size_t>(position)] = index;
  layout(true, m_showAddedImage ? std::optional<qint32>(position) : std::nullopt);
}

// Asks the sorter for the place of each picture and accepts the answers only as a whole. Unlike a
// single addition, an answer out of range is not clamped, because two pictures could then share a
// place.
void ThumbnailViewModel::GroupEndAddImage() {
  m_group = false;
  const qint32 n = count();
  bool sorted = static_cast<bool>(sorter);
  if (sorted) {
    // -1 marks a free place. When n pictures have found n different places below n, no -1 is left,
    // so m_order holds valid records throughout.
    std::vector<qint32> order(static_cast<size_t>(n), -1);
    for (qint32 i = 0; i < n && sorted; ++i) {
      const qint32 p = sorter(m_records[static_cast<size_t>(i)].key);
      if (p < 0 || p >= n || order[static_cast<size_t>(p)] >= 0) {
        kyErr(QStringLiteral("CtlThumbnailViewer: the sorter gave place %1 to '%2'; the pictures keep the order of "
                             "addition")
                  .arg(p)
                  .arg(m_records[static_cast<size_t>(i)].key));
        sorted = false;
        break;
      }
      order[static_cast<size_t>(p)] = i;
    }
    if (sorted) m_order = std::move(order);
  }
  if (!sorted) {
    for (qint32 i = 0; i < n; ++i) m_order[static_cast<size_t>(i)] = i;
  }
  // Rebuilds the way back from record to position, whichever order was taken.
  for (qint32 p = 0; p < n; ++p) m_records[static_cast<size_t>(m_order[static_cast<size_t>(p)])].viewPosition = p;
  // Shows the start of the view rather than the picture added last.
  layout(true, m_showAddedImage ? std::optional<qint32>(0) : std::nullopt);
}

// The place comes from the sorter and the key is not looked up among the records. Without a sorter
// nothing happens.
void ThumbnailViewModel::EnsureVisible(const QString& key) {
  if (!sorter) return;
  layout(true, sortedPosition(key, count() - 1));
}

// Removes a picture and closes two gaps, one in the view positions and one in the record indexes.
// An unknown key changes nothing.
void ThumbnailViewModel::DeleteImage(const QString& imgKey) {
  const qint32 index = recordIndex(imgKey);
  if (index < 0) return;
  m_selection.Remove(imgKey);
  ThumbnailRecord& rec = m_records[static_cast<size_t>(index)];
  // The slot goes back while the index is still valid, since freeSlot writes into the record.
  if (rec.slot >= 0) {
    const qint32 slot = rec.slot;
    hideSlot(slot);
    freeSlot(slot);
  }
  const qint32 n = count();
  // Closes the gap in view order first, because this step still needs the old record indexes.
  for (qint32 p = rec.viewPosition; p < n - 1; ++p) {
    const qint32 moved = m_order[static_cast<size_t>(p + 1)];
    m_order[static_cast<size_t>(p)] = moved;
    --m_records[static_cast<size_t>(moved)].viewPosition;
  }
  m_order.pop_back();
  m_keyIndex.remove(imgKey);
  m_records.erase(m_records.begin() + index);
  // The erase moved later records down by one. Whatever holds an index has to follow: the order,
  // the slot on display and the key index. Deleting record 1 of 4 renumbers records 2 and 3 to 1
  // and 2.
  for (qint32 i = index; i < n - 1; ++i) {
    const ThumbnailRecord& r = m_records[static_cast<size_t>(i)];
    m_order[static_cast<size_t>(r.viewPosition)] = i;
    if (r.slot >= 0) m_slots[static_cast<size_t>(r.slot)].record = i;
    m_keyIndex.insert(r.key, i);
  }
  layout(true, std::nullopt);
}

void ThumbnailViewModel::DeleteAll() {
  if (m_records.empty()) return;
  m_selection.RemoveAll();
  // Slots are freed before the records are cleared, because freeSlot reaches into the record. They
  // stay in m_slots, in the pool, for later pictures.
  for (qint32 s = 0; s < static_cast<qint32>(m_slots.size()); ++s) {
    if (m_slots[static_cast<size_t>(s)].record >= 0) {
      hideSlot(s);
      freeSlot(s);
    }
  }
  m_keyIndex.clear();
  m_records.clear();
  m_order.clear();
  layout(true, std::nullopt);
}

// ----- layout and display slots

void ThumbnailViewModel::layout(bool recompute, std::optional<qint32> focus) {
  ThumbnailLayout::Input in;
  in.count = count();
  in.width = m_layout.width;
  in.height = m_layout.height;
  in.numImagesX = m_numImagesX;
  in.numImagesY = m_numImagesY;
  in.cellWidth = m_geometry.cellWidth;
  in.cellHeight = m_geometry.cellHeight;
  in.hBarHeight = m_hBarHeight;
  in.vBarWidth = m_vBarWidth;
  in.recompute = recompute;
  in.focus = focus;
  // The old layout is input for the new one: it supplies the scroll positions and, when nothing is
  // recomputed, the counts.
  m_layout = ThumbnailLayout::compute(m_layout, in);
  placeCells();
}

// The true width beside the bar. It differs from availableWidth of the layout, which does not go
// below 300.
qint32 ThumbnailViewModel::visibleWidth() const {
  return m_layout.width - (m_layout.vBar.shown ? m_vBarWidth : 0);
}

qint32 ThumbnailViewModel::visibleHeight() const {
  return m_layout.height - (m_layout.hBar.shown ? m_hBarHeight : 0);
}

// Takes the slot freed last, or adds one when the pool is empty, so the number of slots follows
// the largest number of cells displayed together. The caller must write the slot into the record.
qint32 ThumbnailViewModel::takeSlot(qint32 record) {
  qint32 slot = 0;
  if (m_pool.empty()) {
    slot = static_cast<qint32>(m_slots.size());
    m_slots.push_back(ThumbnailSlot{});
  } else {
    slot = m_pool.back();
    m_pool.pop_back();
  }
  m_slots[static_cast<size_t>(slot)].record = record;
  return slot;
}

// Cuts the link on both sides but does not hide the slot. A slot already in the pool must not come
// here, or it would be handed out twice.
void ThumbnailViewModel::freeSlot(qint32 slot) {
  ThumbnailSlot& s = m_slots[static_cast<size_t>(slot)];
  m_pool.push_back(slot);
  if (s.record >= 0) m_records[static_cast<size_t>(s.record)].slot = -1;
  s.record = -1;
}

// Decides which cells are in view and gives each a slot and a place. It relies on m_layout being
// current and ends with the onLayout callback, even for an empty view.
void ThumbnailViewModel::placeCells() {
  m_cells.clear();
  const qint32 n = count();
  const ThumbnailLayout& l = m_layout;
  if (n == 0 || l.columns == 0 || l.rows == 0) {
    for (qint32 s = 0; s < static_cast<qint32>(m_slots.size()); ++s) {
      if (m_slots[static_cast<size_t>(s)].record >= 0) {
        freeSlot(s);
        hideSlot(s);
      }
    }
    if (onLayout) onLayout();
    return;
  }
  constexpr qint32 perCell = ThumbnailLayout::kPositionsPerCell;
  const qint32 cw = l.cellWidth;
  const qint32 ch = l.cellHeight;
  // Positions count 1024 to a cell. At position 2304 with a width of 9000 and cells of 2000, the
  // columns run from 2 to 6, as 2304 + 4608 = 6912 lies within column 6.
  const qint32 firstColumn = l.hPosition / perCell;
  const qint32 lastColumn =
      std::min((l.hPosition + thumbRound(static_cast<double>(visibleWidth()) * perCell / cw)) / perCell, l.columns - 1);
  const qint32 firstRow = l.vPosition / perCell;
  const qint32 lastRow =
      std::min((l.vPosition + thumbRound(static_cast<double>(visibleHeight()) * perCell / ch)) / perCell, l.rows - 1);

  // Slots whose cells left the view are freed; those not taken again are hidden, so
  // a slot reused in the same placement never blinks.
  std::vector<qint32> left;
  // This pass comes before the placing, so that slots leaving the view can serve the cells
  // entering it.
  for (qint32 s = 0; s < static_cast<qint32>(m_slots.size()); ++s) {
    const qint32 r = m_slots[static_cast<size_t>(s)].record;
    if (r < 0) continue;
    const qint32 position = m_records[static_cast<size_t>(r)].viewPosition;
    const qint32 column = l.columnOf(position);
    const qint32 row = l.rowOf(position);
    if (column < firstColumn || column > lastColumn || row < firstRow || row > lastRow) {
      freeSlot(s);
      left.push_back(s);
    }
  }
  // The first column may be partly scrolled out: position 2304 is 256 past column 2, so with cells
  // of 2000 it starts at -500.
  const qint32 x0 = -thumbRound(static_cast<double>(cw) * (l.hPosition % perCell) / perCell);
  qint32 y = -thumbRound(static_cast<double>(ch) * (l.vPosition % perCell) / perCell);
  for (qint32 row = firstRow; row <= lastRow; ++row, y += ch) {
    qint32 x = x0;
    for (qint32 column = firstColumn; column <= lastColumn; ++column, x += cw) {
      const qint32 position = l.positionAt(row, column);
      // The grid can have more places than pictures: 10 pictures in 4 columns leave positions 10
      // and 11 empty.
      if (position >= n) continue;
      const qint32 r = m_order[static_cast<size_t>(position)];
      ThumbnailRecord& rec = m_records[static_cast<size_t>(r)];
      if (!rec.measured) measureAndScale(rec);
      // A record that kept its slot keeps its selector too. A new slot may still carry the state
      // of another picture, so it is set from the selection.
      if (rec.slot < 0) {
        rec.slot = takeSlot(r);
        ThumbnailSlot& slot = m_slots[static_cast<size_t>(rec.slot)];
        slot.visible = true;
        slot.selectorOn = isSelected(rec.key);
      }
      m_cells.push_back(ThumbnailCell{r, rec.slot, x, y});
    }
  }
  // A slot with a record again was taken in the loop above and must stay visible.
  for (qint32 s : left) {
    if (m_slots[static_cast<size_t>(s)].record < 0) hideSlot(s);
  }
  if (onLayout) onLayout();
}

// Moves the bar and then the cells, without a new layout: counts and ranges do not depend on the
// scroll position. A direction without a bar does not move.
void ThumbnailViewModel::scrollTo(bool horizontal, qint32 value) {
  ThumbnailBar& bar = horizontal ? m_layout.hBar : m_layout.vBar;
  if (!bar.shown) return;
  bar.value = std::clamp(value, 0, bar.maximum);
  const qint32 position = ThumbnailLayout::positionOfValue(bar, bar.value);
  (horizontal ? m_layout.hPosition : m_layout.vPosition) = position;
  placeCells();
}

// Places the parts of a cell relative to its corner. The offsets move the picture and its frame;
// selector and caption keep to the box, so they line up across pictures of different sizes.
ThumbnailViewModel::CellRects ThumbnailViewModel::cellRects(const ThumbnailCell& cell) const {
  const ThumbnailGeometry& g = m_geometry;
  const ThumbnailRecord& rec = m_records[static_cast<size_t>(cell.record)];
  CellRects r{};
  r.picX = cell.x + g.margin + g.border + rec.hOffset;
  r.picY = cell.y + g.margin + g.border + rec.vOffset;
  r.frameX = cell.x + g.margin + rec.hOffset;
  r.frameY = cell.y + g.margin + rec.vOffset;
  r.frameW = rec.displayWidth + 2 * g.border;
  r.frameH = rec.displayHeight + 2 * g.border;
  // Centred under the box: a width of 2400 gives (2400 - 255) / 2 = 1072.5, rounded to 1072.
  r.selectorX = cell.x + g.margin + g.border + thumbRound((g.boxWidth - ThumbnailGeometry::kSelectorSize) / 2.0);
  r.selectorY = cell.y + g.margin + g.boxHeight + 2 * g.border + g.selectorGap;
  r.captionX = cell.x + g.margin + g.border;
  r.captionY = cell.y + g.margin + g.boxHeight + 2 * g.border + g.captionGap;
  if (selectorShown()) r.captionY += g.selectorGap + ThumbnailGeometry::kSelectorSize;
  return r;
}

// Looks through the displayed cells and takes the first part that contains the point. Left and top
// edges count as inside, right and bottom edges do not. The frame around the picture is no hit,
// and a miss returns the default result.
ThumbnailHit ThumbnailViewModel::hitTest(qint32 x, qint32 y) const {
  const auto inside = [x, y](qint32 left, qint32 top, qint32 w, qint32 h) {
    return x >= left && x < left + w && y >= top && y < top + h;
  };
  constexpr qint32 side = ThumbnailGeometry::kSelectorSize;
  for (const ThumbnailCell& cell : m_cells) {
    const ThumbnailRecord& rec = m_records[static_cast<size_t>(cell.record)];
    const CellRects r = cellRects(cell);
    if (inside(r.picX, r.picY, rec.displayWidth, rec.displayHeight)) {
      return {ThumbnailHit::Part::Picture, cell.record, cell.slot};
    }
    if (selectorShown() && inside(r.selectorX, r.selectorY, side, side)) {
      return {ThumbnailHit::Part::Selector, cell.record, cell.slot};
    }
    if (m_addCaptions && inside(r.captionX, r.captionY, m_geometry.boxWidth, ThumbnailGeometry::kCaptionHeight)) {
      return {ThumbnailHit::Part::Caption, cell.record, cell.slot};
    }
  }
  return {};
}

// A picture loaded from a path is reported by its file name without the folder, not by its key.
QString ThumbnailViewModel::eventKey(qint32 record) const {
  const ThumbnailRecord& rec = m_records[static_cast<size_t>(record)];
  if (!rec.picture.isNull()) return rec.key;
  return QFileInfo(rec.filePath).fileName();
}

// ----- selection

bool ThumbnailViewModel::checkState(qint32 record) const {
  // On display the selector itself answers, and during a click it may already differ from the
  // selection. Off display the selection is the source.
  const ThumbnailRecord& rec = m_records[static_cast<size_t>(record)];
  if (rec.slot >= 0) return m_slots[static_cast<size_t>(rec.slot)].selectorOn;
  return isSelected(rec.key);
}

// Changes selectors and leaves m_selection alone; callers bring the two together.
void ThumbnailViewModel::setSelectorValue(qint32 slot, bool on) {
  m_slots[static_cast<size_t>(slot)].selectorOn = on;
  // Option buttons exclude each other.
  if (on && m_selectorType == 1) {
    for (qint32 s = 0; s < static_cast<qint32>(m_slots.size()); ++s) {
      if (s != slot) m_slots[static_cast<size_t>(s)].selectorOn = false;
    }
  }
}

// Does nothing for a selected key, so a key is not added twice. Pass setSelector as false when the
// click has already set the selector.
void ThumbnailViewModel::select(qint32 record, bool setSelector) {
  const ThumbnailRecord& rec = m_records[static_cast<size_t>(record)];
  if (isSelected(rec.key)) return;
  m_selection.Add(rec.key, Variant());
  if (setSelector && m_showSelector && rec.slot >= 0) setSelectorValue(rec.slot, true);
}

void ThumbnailViewModel::unselect(qint32 record, bool setSelector) {
  const ThumbnailRecord& rec = m_records[static_cast<size_t>(record)];
  if (!isSelected(rec.key)) return;
  m_selection.Remove(rec.key);
  if (setSelector && m_showSelector && rec.slot >= 0) setSelectorValue(rec.slot, false);
}

// Adds the pictures between the anchor and this position, in view order, and removes none. Both
// ends are limited to the pictures: an anchor of -1 with position 3 selects 0 to 3, and an empty
// view selects nothing.
void ThumbnailViewModel::selectRange(qint32 position) {
  const qint32 n = count();
  const qint32 from = std::clamp(std::min(m_anchor, position), 0, std::max(n - 1, 0));
  const qint32 to = std::min(std::max(m_anchor, position), n - 1);
  for (qint32 p = from; p <= to; ++p) select(m_order[static_cast<size_t>(p)], true);
}

void ThumbnailViewModel::ClearSelections() {
  // Displayed pictures lose their tick or button; the list is emptied at once rather
  // than key by key, which keeps clearing a long selection quick.
  if (m_showSelector) {
    // Runs before the list is emptied, as the keys lead to the slots. Keys without a record or a
    // slot have no selector to reset.
    for (const QString& key : m_selection.Keys()) {
      const qint32 r = recordIndex(key);
      const qint32 slot = r >= 0 ? m_records[static_cast<size_t>(r)].slot : -1;
      if (slot >= 0) setSelectorValue(slot, false);
    }
  }
  m_selection.RemoveAll();
}

// Replaces the selection, skipping keys that are not among the pictures. The last one selected
// becomes the current picture and is scrolled into view. onSelectionChanged is not called from
// here.
void ThumbnailViewModel::SetSelectedKeys(const QStringList& keys) {
  ClearSelections();
  for (const QString& key : keys) {
    const qint32 r = recordIndex(key);
    if (r >= 0) select(r, true);
  }
  if (!m_selection.isEmpty()) m_currentKey = m_selection.keyAt(m_selection.Count() - 1);
  const qint32 current = recordIndex(m_currentKey);
  if (!m_currentKey.isEmpty() && current >= 0) scrollIntoView(current);
}

void ThumbnailViewModel::selectionChanged() {
  if (onSelectionChanged) onSelectionChanged();
}

// Makes the picture current and then acts by selector type. With selectors shown, the selector
// changes first, because the click handlers leave it to the caller or read the new state from it.
void ThumbnailViewModel::clickPicture(qint32 record, Modifiers mods) {
  if (record < 0 || record >= count()) return;
  ThumbnailRecord& rec = m_records[static_cast<size_t>(record)];
  m_currentKey = rec.key;
  if (m_showSelector) {
    if (m_selectorType == 1) {
      if (rec.slot >= 0) setSelectorValue(rec.slot, true);
      clickOptionButton(record);
    } else if (m_selectorType == 2) {
      // The right button on a selected picture keeps its tick with the selection.
      const bool keep = m_rightButton && isSelected(rec.key);
      // Toggled before clickCheckBox, which takes the state after the toggle as the wish of the
      // user.
      if (rec.slot >= 0 && !keep) m_slots[static_cast<size_t>(rec.slot)].selectorOn = !checkState(record);
      clickCheckBox(record, mods);
    }
    return;
  }
  if (m_selectorType == 1) {
    clickOptionButton(record);
  } else if (m_selectorType == 2) {
    if (onFocusSurface) onFocusSurface();
    // A plain click clears first, so the picture then counts as unselected and gets selected. Ctrl
    // skips the clearing and toggles. A right click on a selected picture reaches finishClick with
    // false, which does not unselect for the right button.
    if (!mods.ctrl && !(m_rightButton && isSelected(rec.key))) ClearSelections();
    finishClick(record, !isSelected(rec.key), mods);
  }
}

// Has the effect of a click on the picture with selectors shown, except that the tick is toggled
// for a right click too.
void ThumbnailViewModel::clickSelector(qint32 record, Modifiers mods) {
  if (record < 0 || record >= count() || !selectorShown()) return;
  const qint32 slot = m_records[static_cast<size_t>(record)].slot;
  if (m_selectorType == 1) {
    if (slot >= 0) setSelectorValue(slot, true);
    clickOptionButton(record);
  } else {
    if (slot >= 0) m_slots[static_cast<size_t>(slot)].selectorOn = !m_slots[static_cast<size_t>(slot)].selectorOn;
    clickCheckBox(record, mods);
  }
}

// Expects the tick to be toggled already. With Ctrl that tick decides whether the picture is
// selected or unselected.
void ThumbnailViewModel::clickCheckBox(qint32 record, Modifiers mods) {
  const ThumbnailRecord& rec = m_records[static_cast<size_t>(record)];
  m_currentKey = rec.key;
  if (onFocusSurface) onFocusSurface();
  if (!mods.ctrl && !(m_rightButton && isSelected(rec.key))) {
    ClearSelections();
    // The clearing may just have removed this tick. Setting it again makes a plain click end with
    // this one picture selected, even when it was ticked before.
    if (rec.slot >= 0) setSelectorValue(rec.slot, true);
  }
  finishClick(record, checkState(record), mods);
}

// Carries the decision over to the selection. The selector is already right, hence false in both
// calls.
void ThumbnailViewModel::finishClick(qint32 record, bool selectIt, Modifiers mods) {
  if (selectIt) {
    select(record, false);
  } else if (!m_rightButton) {
    unselect(record, false);
  }
  const qint32 position = m_records[static_cast<size_t>(record)].viewPosition;
  // With Shift the anchor stays where it is, so repeated Shift clicks stretch from the same
  // picture. A click without Shift moves the anchor.
  if (mods.shift) {
    selectRange(position);
  } else {
    m_anchor = position;
  }
  // Called once after the range is complete, so a listener sees the final selection.
  selectionChanged();
}

// Replaces the chosen picture. Setting the button is up to the caller, and setSelectorValue has by
// then switched off the others.
void ThumbnailViewModel::clickOptionButton(qint32 record) {
  const ThumbnailRecord& rec = m_records[static_cast<size_t>(record)];
  m_currentKey = rec.key;
  if (onFocusSurface) onFocusSurface();
  bool shownHere = false;
  if (!m_selection.isEmpty()) {
    const QString first = m_selection.keyAt(0);
    const qint32 other = recordIndex(first);
    const qint32 otherSlot = other >= 0 ? m_records[static_cast<size_t>(other)].slot : -1;
    // The chosen key may belong to a picture that is off display or gone. It is removed by key,
    // since unselect needs a valid record index.
    if (otherSlot < 0) {
      m_selection.Remove(first);
    } else if (other != record) {
      unselect(other, false);
    } else {
      shownHere = true;
    }
  }
  // A click on the picture that is already chosen keeps it chosen.
  if (!shownHere) select(record, false);
  // Reported even when the click left the choice as it was.
  selectionChanged();
}

// A picture that is not selected is clicked first, so the drag includes it. A selected one is left
// alone, since a plain click would reduce a selection of several to one.
bool ThumbnailViewModel::dragFromPicture(qint32 record, Modifiers mods) {
  if (!m_allowDrag || record < 0 || record >= count()) return false;
  if (!isSelected(m_records[static_cast<size_t>(record)].key)) clickPicture(record, mods);
  return true;
}

// Finds the first picture whose top is in view and the last whose bottom is, and scrolls by the
// distance in cells from them to the target. The target itself need not be displayed.
void ThumbnailViewModel::scrollIntoView(qint32 record) {
  if (m_cells.empty()) return;
  const qint32 surfaceHeight = visibleHeight();
  qint32 first = -1;
  qint32 last = -1;
  for (const ThumbnailCell& cell : m_cells) {
    const ThumbnailRecord& rec = m_records[static_cast<size_t>(cell.record)];
    const qint32 top = cellRects(cell).picY;
    if (top >= 0 && (first < 0 || rec.viewPosition < first)) first = rec.viewPosition;
    if (top + rec.displayHeight <= surfaceHeight && rec.viewPosition > last) last = rec.viewPosition;
  }
  // Without such pictures, as when one is taller than the view, there is no cell to count from and
  // the view stays.
  if (first < 0 || last < 0) return;
  const ThumbnailLayout& l = m_layout;
  const qint32 position = m_records[static_cast<size_t>(record)].viewPosition;
  const auto step = [](qint32 key, qint32 firstCell, qint32 lastCell, const ThumbnailBar& bar) {
    // Bar values count tenths of a cell, so two rows up is 20 less. The result is held within the
    // range of the bar.
    if (key < firstCell) return std::max(0, bar.value - 10 * (firstCell - key));
    if (lastCell < key) return std::min(bar.maximum, bar.value + 10 * (key - lastCell));
    return bar.value;
  };
  const qint32 hValue = step(l.columnOf(position), l.columnOf(first), l.columnOf(last), l.hBar);
  const qint32 vValue = step(l.rowOf(position), l.rowOf(first), l.rowOf(last), l.vBar);
  // The first scroll leaves the vertical bar untouched, so the vertical value worked out before it
  // still holds.
  if (l.hBar.shown && hValue != l.hBar.value) scrollTo(true, hValue);
  if (m_layout.vBar.shown && vValue != m_layout.vBar.value) scrollTo(false, vValue);
}

// Enter returns the event key of the picture at the anchor; the arrow keys move the current
// picture and return nothing.
std::optional<QString> ThumbnailViewModel::keyDown(int qtKey, Modifiers mods) {
  const qint32 n = count();
  if (n == 0) return std::nullopt;
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
    // The anchor is -1 or past the end when no picture stands there.
    if (m_anchor < 0 || m_anchor >= n) return std::nullopt;
    return eventKey(m_order[static_cast<size_t>(m_anchor)]);
  }
  const ThumbnailLayout& l = m_layout;
  qint32 step = 0;
  switch (qtKey) {
    // A step is counted in view positions. Filling along rows, Left and Right move by 1 and Up and
    // Down by a whole row; in row layout the roles swap. With 4 columns, Down goes from 5 to 9,
    // and Left from 4 goes to 3 at the end of the row above.
    case Qt::Key_Left: step = -(l.rowLayout ? l.rows : 1); break;
    case Qt::Key_Right: step = l.rowLayout ? l.rows : 1; break;
    case Qt::Key_Up: step = -(l.rowLayout ? 1 : l.columns); break;
    case Qt::Key_Down: step = l.rowLayout ? 1 : l.columns; break;
    default: return std::nullopt;
  }
  // Without a current picture the move starts from the first one added.
  const qint32 current = std::max(recordIndex(m_currentKey), 0);
  const qint32 target = m_records[static_cast<size_t>(current)].viewPosition + step;
  // A move past either end is dropped, not shortened to the last picture.
  if (target < 0 || target >= n) return std::nullopt;
  const qint32 record = m_order[static_cast<size_t>(target)];
  // Scrolling comes before the click, so that a target brought into view has a slot whose selector
  // the click can set.
  scrollIntoView(record);
  // A key is no right click, whatever button went down last.
  m_rightButton = false;
  clickPicture(record, mods);
  return std::nullopt;
}

}  // namespace ky
