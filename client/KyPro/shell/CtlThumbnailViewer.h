#pragma once

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/base/CUtlArray.h"
#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/Variant.h"
#include "shell/ThumbnailViewModel.h"

class QDrag;
class QMimeData;

namespace ky {

class IImage;
class IThumbnailSorter;

// The scrollable grid of picture thumbnails of the albums, the picture selector and
// the counter chooser: each cell a picture with, as the properties say, a caption, a
// selection frame, a red frame for an old picture and an option button or check box.
// Pictures are selected with the mouse and the keys, dragged out and dropped on. The
// rules live in ThumbnailViewModel; this widget draws only the cells in view and
// turns mouse, key and drag events into the model's calls and the events below.
//
// Sizes of the picture box are read and set in pixels and kept in twips.
class CtlThumbnailViewer : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Drop effects of the drag events.
  static constexpr qint32 kEffectNone = 0;
  static constexpr qint32 kEffectCopy = 1;
  static constexpr qint32 kEffectMove = 2;
  // States of OLEDragOver.
  static constexpr int kDragEnter = 0;
  static constexpr int kDragLeave = 1;
  static constexpr int kDragOver = 2;

  explicit CtlThumbnailViewer(QWidget* parent = nullptr);
  ~CtlThumbnailViewer() override;

  // ----- properties
  qint32 NumImagesX() const { return m_model.NumImagesX(); }
  void setNumImagesX(qint32 value) { m_model.setNumImagesX(value); }
  qint32 NumImagesY() const { return m_model.NumImagesY(); }
  void setNumImagesY(qint32 value) { m_model.setNumImagesY(value); }
  qint32 ImageWidth() const;
  void setImageWidth(qint32 pixels);
  qint32 ImageHeight() const;
  void setImageHeight(qint32 pixels);
  bool AddCaptions() const { return m_model.AddCaptions(); }
  void setAddCaptions(bool on) { m_model.setAddCaptions(on); }
  qint32 SelectorType() const { return m_model.SelectorType(); }
  void setSelectorType(qint32 type) { m_model.setSelectorType(type); }
  bool ShowSelector() const { return m_model.ShowSelector(); }
  void setShowSelector(bool on) { m_model.setShowSelector(on); }
  bool AutoScroll() const { return m_model.AutoScroll(); }
  void setAutoScroll(bool on) { m_model.setAutoScroll(on); }
  bool ScaleImages() const { return m_model.ScaleImages(); }
  void setScaleImages(bool on) { m_model.setScaleImages(on); }
  bool ShowAddedImage() const { return m_model.ShowAddedImage(); }
  void setShowAddedImage(bool on) { m_model.setShowAddedImage(on); }
  // Whether the drawing surface takes drops.
  bool OLEDrop() const { return m_oleDrop; }
  void setOLEDrop(qint32 value);
  bool AllowDrag() const { return m_model.AllowDrag(); }
  void setAllowDrag(bool on) { m_model.setAllowDrag(on); }
  bool AllowRedShape() const { return m_model.AllowRedShape(); }
  void setAllowRedShape(bool on) { m_model.setAllowRedShape(on); }
  // The host that places each key (not owned); none keeps the order of addition.
  void setImageSorter(IThumbnailSorter* sorter);
  Variant Tag() const { return m_tag; }
  void setTag(const Variant& tag) { m_tag = tag; }
  // Pictures are decoded as their cells come into view, on this thread; the switch is
  // kept for the hosts that set it.
  bool Multitask() const { return m_multitask; }
  void setMultitask(bool on);

  // The thirteen design settings under their names; reading takes the defaults for
  // missing ones and recomputes the cell geometry once.
  void WriteProperties(Dictionary& bag) const;
  void ReadProperties(const Dictionary& bag);

  // ----- methods
  void GroupStartAddImage() { m_model.GroupStartAddImage(); }
  void GroupEndAddImage() { m_model.GroupEndAddImage(); }
  // Nothing happens for none. redShape marks a picture the service may soon delete.
  void addImage(const IImage* img, bool redShape = false);
  void EnsureVisible(const QString& key) { m_model.EnsureVisible(key); }
  void DeleteImage(const QString& imgKey) { m_model.DeleteImage(imgKey); }
  void DeleteAll() { m_model.DeleteAll(); }
  bool Exists(const QString& imgKey) const { return m_model.Exists(imgKey); }
  std::shared_ptr<CUtlArray> GetSelectedKeys() const;
  void SetSelectedKeys(const CUtlArray& keys);
  void SetSelectedKeys(const QStringList& keys) { m_model.SetSelectedKeys(keys); }
  void ClearSelections() { m_model.ClearSelections(); }
  // Starts a drag from the drawing surface; the host fills the data in OLEDragStart.
  void OLEDrag();
  // Hold back and bring back the drawing around bulk additions.
  void BeginUpdate();
  void EndUpdate();

  const ThumbnailViewModel& model() const { return m_model; }
  // The twips of one pixel of the screen the viewer shows on.
  double twipsPerPixel() const { return m_model.twipsPerPixel(); }

  // How a drag runs; by default QDrag::exec. The tests put a recorder here.
  using DragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed)>;
  void setDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

 signals:
  void SelectionChanged();
  void ImagesDragStarted();
  void ImagesDroppedOLE(const QMimeData* data);
  void MouseUp(int button, int shift);
  void MouseUpImage(const QString& key, int button, int shift);
  void DblClick(const QString& key);
  void OLEDragStart(QMimeData* data, qint32* allowedEffects);
  void OLEDragOver(const QMimeData* data, qint32* effect, int button, int shift, double x, double y, int state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The picture a slot shows, decoded once for the record it shows.
  struct SlotPicture {
    QString key;
    QString source;
    QSize size;
    QPixmap pixmap;
  };
  qint32 toTwips(int pixels) const;
  int toPixels(qint32 twips) const;
  void applyLayout();
  void syncSize();
  const QPixmap& slotPixmap(const ThumbnailCell& cell);
  ThumbnailHit hitAt(const QPoint& pos) const;
  bool uiSwitchesAllowed() const;
  void dragOver(QDropEvent* event, int state);

  ThumbnailViewModel m_model;
  IThumbnailSorter* m_sorter = nullptr;
  Variant m_tag;
  bool m_oleDrop = false;
  bool m_multitask = false;
  bool m_applyingBars = false;
  std::vector<SlotPicture> m_slotPictures;
  // The record under the last button press, and whether a drag began from it.
  qint32 m_pressed = -1;
  ThumbnailHit::Part m_pressedPart = ThumbnailHit::Part::Nothing;
  QPoint m_pressPos;
  // The drop effect the host gave last while something is dragged over.
  qint32 m_lastEffect = 0;
  bool m_dragBegun = false;
  DragRunner m_dragRunner;
  InstanceCount mvarCount{"CtlThumbnailViewer"};
};

}  // namespace ky
