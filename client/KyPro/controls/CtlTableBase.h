#pragma once

#include <QWidget>

#include "controls/TableEvents.h"

class QAbstractItemView;
class QMimeData;
class QMouseEvent;

namespace ky {

// What the batch grid (CtlTableNEW) and the list table (CtlTable) share: their
// events, in the order the hosts bind them (the grid declares two more after them),
// the drag the host starts from a table, and the relay of drops on it.
// DragStarted, MouseMove and OLESetData are declared for the hosts and never raised:
// a drag's data is complete when it starts.
class CtlTableBase : public QWidget {
  Q_OBJECT

 public:
  // Starts a drag from the table: OLEStartDrag asks the host for the data and the
  // effects it allows, OLEGiveFeedback follows the effect, OLECompleteDrag ends it.
  void OLEDrag();
  void setDragRunner(TableEvents::DragRunner runner) { m_dragRunner = std::move(runner); }

 signals:
  void DblClick(int row);
  void SelectionChanged();
  void DragStarted();
  void MouseMove(int button, int shift, double x, double y);
  void MouseUp(int button, int shift, double x, double y);
  void MouseDown(int button, int shift, double x, double y);
  void OLEStartDrag(QMimeData* data, qint32* allowedEffects);
  void OLESetData(QMimeData* data, int dataFormat);
  void OLEGiveFeedback(qint32 effect, bool* defaultCursors);
  void OLEDragOver(const QMimeData* data, qint32* effect, int button, int shift, double x, double y, int state);
  void OLEDragDrop(const QMimeData* data, qint32* effect, int button, int shift, double x, double y);
  void OLECompleteDrag(qint32 effect);

 protected:
  explicit CtlTableBase(QWidget* parent = nullptr) : QWidget(parent) {}
  // The view the drags start from and the mouse-up goes to.
  void setItemView(QAbstractItemView* view) { m_itemView = view; }
  // A left release at (0, 0) without keys to the view, as after a drag the view did
  // not see end.
  void sendLeftButtonUp();
  // Relays a drag event at p (pixels of the control) through OLEDragOver and
  // OLEDragDrop.
  bool relayDrop(QEvent* event, const QPointF& p);

  // The view's viewport events, positions in pixels of the control: presses (after
  // the view took the focus), releases, double clicks, pointer moves and drags over
  // the table with positive coordinates. True when the event was one of them (and
  // must not reach the view).
  bool viewportEvent(QEvent* event);
  virtual void viewportPress(QMouseEvent* event, const QPointF& p) = 0;
  virtual void viewportRelease(QMouseEvent* event, const QPointF& p) = 0;
  virtual void viewportDoubleClick(const QPointF& p) = 0;
  virtual void pointerMoved(const QPointF& p, bool dragging) = 0;

 private:
  QAbstractItemView* m_itemView = nullptr;
  TableEvents::DragRunner m_dragRunner;
};

}  // namespace ky
