#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/base/Dictionary.h"
#include "shell/ThumbnailGeometry.h"
#include "shell/ThumbnailLayout.h"

namespace ky {

class IImage;

// One picture of a thumbnail viewer, in the order of addition.
struct ThumbnailRecord {
  QString key;
  // 0-based place in display order.
  qint32 viewPosition = 0;
  // The picture handed over by the image, or a null image and the file to show.
  QImage picture;
  QString filePath;
  // Shown size and centring inside the picture box, in twips: measured when the
  // record's cell first comes into view (the layout needs only the cell's size).
  bool measured = false;
  qint32 displayWidth = 0;
  qint32 displayHeight = 0;
  qint32 hOffset = 0;
  qint32 vOffset = 0;
  bool scaled = false;
  // The red frame of a picture the web service may soon delete.
  bool oldMark = false;
  QString caption;
  QString tooltip;
  // The display slot that shows the record, -1 while it is not shown.
  qint32 slot = -1;
};

// A group of display elements, reused from a pool as cells scroll in and out of view.
struct ThumbnailSlot {
  // The record it shows, -1 while it is free.
  qint32 record = -1;
  bool visible = false;
  // The check box's tick or the option button's value.
  bool selectorOn = false;
};

// One cell placed by the last layout (positions in twips on the drawing surface).
struct ThumbnailCell {
  qint32 record = -1;
  qint32 slot = -1;
  qint32 x = 0;
  qint32 y = 0;
};

// What lies under a point of the drawing surface.
struct ThumbnailHit {
  enum class Part { Nothing, Picture, Selector, Caption };
  Part part = Part::Nothing;
  qint32 record = -1;
  qint32 slot = -1;
};

// The widget-free heart of the thumbnail viewer: the records with their key index and
// display order, the ordered selection and its rules for clicks and keys, the cell
// geometry, the layout with its scroll positions and bars, and the display slots of
// the visible cells. The viewer widget feeds it sizes, clicks and keys and draws what
// it placed.
class ThumbnailViewModel {
 public:
  struct Modifiers {
    bool ctrl = false;
    bool shift = false;
  };
  // Mouse buttons as the events count them.
  static constexpr int kLeftButton = 1;
  static constexpr int kRightButton = 2;
  // Room made at the start; beyond it the arrays grow by doubling, so that adding
  // many pictures never copies the records more than about twice.
  static constexpr qint32 kInitialCapacity = 1001;
  static inline const QString kOldPictureSuffix = QStringLiteral(" - Image could be deleted soon!");

  ThumbnailViewModel();

  // ----- what the model tells its view
  // At the end of every click that the selection rules handle.
  std::function<void()> onSelectionChanged;
  // After every layout and scroll: bars and cells changed.
  std::function<void()> onLayout;
  // A click that gives the focus to the drawing surface.
  std::function<void()> onFocusSurface;
  // The view position of a key, from the host's sorter; unset without a sorter.
  std::function<qint32(const QString& key)> sorter;
  // The size in pixels of a picture file, read from its header; an invalid size when
  // it cannot be read.
  std::function<QSize(const QString& path)> measure;

  // ----- properties (sizes of the picture box in twips here; the viewer converts)
  qint32 NumImagesX() const { return m_numImagesX; }
  void setNumImagesX(qint32 value);
  qint32 NumImagesY() const { return m_numImagesY; }
  void setNumImagesY(qint32 value);
  qint32 imageWidthTwips() const { return m_imageWidth; }
  void setImageWidthTwips(qint32 twips) { setAndRecompute(m_imageWidth, twips); }
  qint32 imageHeightTwips() const { return m_imageHeight; }
  void setImageHeightTwips(qint32 twips) { setAndRecompute(m_imageHeight, twips); }
  bool AddCaptions() const { return m_addCaptions; }
  void setAddCaptions(bool on) { setAndRecompute(m_addCaptions, on); }
  qint32 SelectorType() const { return m_selectorType; }
  void setSelectorType(qint32 type) { setAndRecompute(m_selectorType, type); }
  bool ShowSelector() const { return m_showSelector; }
  void setShowSelector(bool on) { setAndRecompute(m_showSelector, on); }
  bool AutoScroll() const { return m_autoScroll; }
  void setAutoScroll(bool on) { setAndRecompute(m_autoScroll, on); }
  bool ScaleImages() const { return m_scaleImages; }
  void setScaleImages(bool on) { setAndRecompute(m_scaleImages, on); }
  bool ShowAddedImage() const { return m_showAddedImage; }
  void setShowAddedImage(bool on) { setAndRecompute(m_showAddedImage, on); }
  bool AllowDrag() const { return m_allowDrag; }
  void setAllowDrag(bool on) { m_allowDrag = on; }
  bool AllowRedShape() const { return m_allowRedShape; }
  void setAllowRedShape(bool on) { m_allowRedShape = on; }
  // Takes stored values as they are (a stored -1 stays -1, no counterpart is reset),
  // then recomputes the geometry once.
  struct Stored {
    qint32 numImagesX, numImagesY, imageWidth, imageHeight, selectorType;
    bool addCaptions, showSelector, autoScroll, scaleImages, showAddedImage, allowDrag, allowRedShape;
  };
  void setStored(const Stored& stored);
  Stored stored() const;

  double twipsPerPixel() const { return m_twipsPerPixel; }
  void setTwipsPerPixel(double twips) { m_twipsPerPixel = twips > 0 ? twips : 15.0; }
  // The bars' thickness in twips.
  void setBarExtents(qint32 hBarHeight, qint32 vBarWidth);
  // The control's size in twips; a change lays out without recomputing the counts.
  void resize(qint32 width, qint32 height);

  // ----- the viewer's methods
  void GroupStartAddImage() { m_group = true; }
  void GroupEndAddImage();
  void addImage(const IImage& img, bool redShape = false);
  void EnsureVisible(const QString& key);
  void DeleteImage(const QString& imgKey);
  void DeleteAll();
  bool Exists(const QString& imgKey) const { return m_keyIndex.contains(imgKey); }
  QStringList GetSelectedKeys() const { return m_selection.Keys(); }
  void SetSelectedKeys(const QStringList& keys);
  void ClearSelections();

  // ----- input (records by index; clicks on cells that are shown)
  void mouseDownOnPicture(qint32 record, int button) { m_rightButton = record >= 0 && button == kRightButton; }
  void clickPicture(qint32 record, Modifiers mods);
  // A click on the check box or option button of the record's slot.
  void clickSelector(qint32 record, Modifiers mods);
  // A move with the left button held on a picture: true when a drag is to start (an
  // unselected picture was clicked first).
  bool dragFromPicture(qint32 record, Modifiers mods);
  // Arrow keys move and click; Enter gives the key of the double-click event.
  std::optional<QString> keyDown(int qtKey, Modifiers mods);
  // A bar's new value (also while its thumb is dragged).
  void scrollTo(bool horizontal, qint32 value);
  ThumbnailHit hitTest(qint32 x, qint32 y) const;

  // ----- state
  qint32 count() const { return static_cast<qint32>(m_records.size()); }
  // The room of the record array.
  qint32 capacity() const { return static_cast<qint32>(m_records.capacity()); }
  const ThumbnailRecord& record(qint32 index) const { return m_records[static_cast<size_t>(index)]; }
  // -1 for a key that is not present.
  qint32 recordIndex(const QString& key) const { return m_keyIndex.value(key, -1); }
  qint32 recordAt(qint32 viewPosition) const { return m_order[static_cast<size_t>(viewPosition)]; }
  bool isSelected(const QString& key) const { return m_selection.Exists(key); }
  QString currentKey() const { return m_currentKey; }
  qint32 anchorPosition() const { return m_anchor; }
  const ThumbnailGeometry& geometry() const { return m_geometry; }
  const ThumbnailLayout& lastLayout() const { return m_layout; }
  const std::vector<ThumbnailCell>& cells() const { return m_cells; }
  const std::vector<ThumbnailSlot>& displaySlots() const { return m_slots; }
  const std::vector<qint32>& pool() const { return m_pool; }
  // The width and height of the drawing surface without the bars shown.
  qint32 visibleWidth() const;
  qint32 visibleHeight() const;
  // The key that the mouse-up and double-click events carry: the file name of the
  // shown file, or the record's key for a picture handed over as an image.
  QString eventKey(qint32 record) const;
  // The picture, selection frame, selector and caption of a cell at (x, y).
  struct CellRects {
    qint32 picX, picY, frameX, frameY, frameW, frameH, selectorX, selectorY, captionX, captionY;
  };
  CellRects cellRects(const ThumbnailCell& cell) const;

 private:
  void recomputeGeometry();
  // Every property that shapes the cell recomputes its geometry when set.
  template <class T>
  void setAndRecompute(T& property, T value) {
    property = value;
    recomputeGeometry();
  }
  void layout(bool recompute, std::optional<qint32> focus);
  void placeCells();
  qint32 takeSlot(qint32 record);
  void freeSlot(qint32 slot);
  void hideSlot(qint32 slot) { m_slots[static_cast<size_t>(slot)].visible = false; }
  qint32 sortedPosition(const QString& key, qint32 last) const;
  void measureAndScale(ThumbnailRecord& rec) const;

  bool selectorShown() const { return m_selectorType != 0 && m_showSelector; }
  bool checkState(qint32 record) const;
  void setSelectorValue(qint32 slot, bool on);
  void select(qint32 record, bool setSelector);
  void unselect(qint32 record, bool setSelector);
  void selectRange(qint32 position);
  void clickCheckBox(qint32 record, Modifiers mods);
  void clickOptionButton(qint32 record);
  // The end of a click on a picture or check box: select or (unless by the right
  // button) unselect, extend from the anchor with Shift or move the anchor, tell.
  void finishClick(qint32 record, bool selectIt, Modifiers mods);
  void scrollIntoView(qint32 record);
  void selectionChanged();

  // Properties.
  qint32 m_numImagesX = 4;
  qint32 m_numImagesY = 0;
  qint32 m_imageWidth = 50;
  qint32 m_imageHeight = 50;
  bool m_addCaptions = false;
  qint32 m_selectorType = 0;
  bool m_showSelector = true;
  bool m_autoScroll = true;
  bool m_scaleImages = true;
  bool m_showAddedImage = false;
  bool m_allowDrag = false;
  bool m_allowRedShape = false;

  double m_twipsPerPixel = 15.0;
  qint32 m_hBarHeight = 0;
  qint32 m_vBarWidth = 0;
  ThumbnailGeometry m_geometry;
  ThumbnailLayout m_layout;

  std::vector<ThumbnailRecord> m_records;
  std::vector<qint32> m_order;
  QHash<QString, qint32> m_keyIndex;
  // Selected keys in the order of selection (values empty).
  Dictionary m_selection;
  QString m_currentKey;
  qint32 m_anchor = 0;
  bool m_rightButton = false;
  bool m_group = false;

  std::vector<ThumbnailSlot> m_slots;
  std::vector<qint32> m_pool;
  std::vector<ThumbnailCell> m_cells;
};

}  // namespace ky
