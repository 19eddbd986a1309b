/*
 * Gives both table controls a common way to start drags, relay drops and receive mouse input. An
 * event from the view's viewport enters viewportEvent, which moves its position into the control's
 * pixels and hands it to a virtual handler of the derived table. Drags and drops run through
 * TableEvents, whose hooks re-emit each step as a signal. The derived class must call setItemView
 * first: without a view, viewport events are declined and no release is sent.
 */
#include "controls/CtlTableBase.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMouseEvent>

namespace ky {

void CtlTableBase::OLEDrag() {
  TableEvents::DragHooks hooks;
  hooks.start = [this](QMimeData* data, qint32* allowed) { emit OLEStartDrag(data, allowed); };
  hooks.feedback = [this](qint32 effect, bool* defaultCursors) { emit OLEGiveFeedback(effect, defaultCursors); };
  hooks.complete = [this](qint32 effect) { emit OLECompleteDrag(effect); };
  TableEvents::runDrag(m_itemView ? static_cast<QObject*>(m_itemView) : this, hooks, m_dragRunner);
}

void CtlTableBase::sendLeftButtonUp() {
  if (!m_itemView) return;
  // Delivered at once to the viewport, so a derived table's event filter handles it before this
  // call returns.
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QCoreApplication::sendEvent(m_itemView->viewport(), &up);
}

bool CtlTableBase::relayDrop(QEvent* event, const QPointF& p) {
  TableEvents::DropHooks hooks;
  hooks.over = [this](const QMimeData* data, qint32* effect, int button, int shift, double x, double y, int state) {
    emit OLEDragOver(data, effect, button, shift, x, y, state);
  };
  hooks.drop = [this](const QMimeData* data, qint32* effect, int button, int shift, double x, double y) {
    emit OLEDragDrop(data, effect, button, shift, x, y);
  };
  return TableEvents::relayDrop(event, p, hooks);
}

bool CtlTableBase::viewportEvent(QEvent* event) {
  if (!m_itemView) return false;
  // Added to viewport positions, this makes y count from the control's top, header included.
  const QPointF origin(m_itemView->viewport()->pos());
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      m_itemView->setFocus(Qt::MouseFocusReason);
      viewportPress(m, m->position() + origin);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      viewportRelease(m, m->position() + origin);
      return true;
    }
    case QEvent::MouseButtonDblClick:
      viewportDoubleClick(static_cast<QMouseEvent*>(event)->position() + origin);
      return true;
    case QEvent::MouseMove: {
      const QPointF p = static_cast<QMouseEvent*>(event)->position() + origin;
      if (p.x() > 0 && p.y() > 0) pointerMoved(p, false);
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: {
      QPointF p;
      // A leave event carries no position and is not a QDropEvent, so it must not be cast; p stays
      // (0, 0) and pointerMoved is skipped.
      if (event->type() != QEvent::DragLeave) p = static_cast<QDropEvent*>(event)->position() + origin;
      if (p.x() > 0 && p.y() > 0) pointerMoved(p, true);
      return relayDrop(event, p);
    }
    default:
      return false;
  }
}

}  // namespace ky
