/*
 * Translates Qt's mouse, key and drop values into small integer codes, and carries both sides of a
 * drag with them. On the receiving side relayDrop turns a drag event into a hook call and hands
 * the effect the hook leaves behind back to Qt. On the sending side runDrag has a hook fill the
 * data, runs the drag and reports the final effect. The class keeps no state: what one drag needs
 * travels in the arguments and hooks.
 */
#include "controls/TableEvents.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace ky {

int TableEvents::button(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

// The codes are bits, so left and right held together give 1 | 2 = 3, while button() names a
// single button.
int TableEvents::buttons(Qt::MouseButtons b) {
  return ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0);
}

int TableEvents::shift(Qt::KeyboardModifiers mods) {
  return ((mods & Qt::ShiftModifier) ? 1 : 0) | ((mods & Qt::ControlModifier) ? 2 : 0) |
         ((mods & Qt::AltModifier) ? 4 : 0);
}

qint32 TableEvents::effectOf(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction: return kEffectCopy;
    case Qt::MoveAction: return kEffectMove;
    default: return kEffectNone;
  }
}

qint32 TableEvents::effectsOf(Qt::DropActions actions) {
  return ((actions & Qt::CopyAction) ? kEffectCopy : 0) | ((actions & Qt::MoveAction) ? kEffectMove : 0);
}

Qt::DropActions TableEvents::actionsOf(qint32 effects) {
  Qt::DropActions actions;
  if (effects & kEffectCopy) actions |= Qt::CopyAction;
  if (effects & kEffectMove) actions |= Qt::MoveAction;
  return actions;
}

bool TableEvents::isDropEvent(const QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

namespace {

// A hook may leave both bits set; move then wins, as 3 & kEffectMove is not zero.
void answer(QDropEvent* d, qint32 effect) {
  if (effect == TableEvents::kEffectNone) {
    d->ignore();
  } else {
    d->setDropAction((effect & TableEvents::kEffectMove) ? Qt::MoveAction : Qt::CopyAction);
    d->accept();
  }
}

}  // namespace

bool TableEvents::relayDrop(QEvent* event, const QPointF& p, const DropHooks& hooks) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDragMoveEvent*>(event);
      // The hook starts from what the source offers: copy and move together arrive as 3, and stay
      // so when there is no hook.
      qint32 effect = effectsOf(d->possibleActions());
      if (hooks.over) {
        hooks.over(d->mimeData(), &effect, buttons(d->buttons()), shift(d->modifiers()), p.x(), p.y(),
                   event->type() == QEvent::DragEnter ? kStateEnter : kStateOver);
      }
      answer(d, effect);
      return true;
    }
    case QEvent::DragLeave: {
      qint32 effect = kEffectNone;
      // A leave has no data or position, and its effect is not passed back to Qt.
      if (hooks.over) hooks.over(nullptr, &effect, 0, 0, 0.0, 0.0, kStateLeave);
      return true;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(event);
      qint32 effect = effectOf(d->dropAction());
      if (hooks.drop) hooks.drop(d->mimeData(), &effect, buttons(d->buttons()), shift(d->modifiers()), p.x(), p.y());
      answer(d, effect);
      return true;
    }
    default:
      return false;
  }
}

void TableEvents::runDrag(QObject* source, const DragHooks& hooks, const DragRunner& runner) {
  auto* data = new QMimeData;
  qint32 allowed = kEffectNone;
  if (hooks.start) hooks.start(data, &allowed);
  const Qt::DropActions actions = actionsOf(allowed);
  if (!actions) {
    // No QDrag has taken the data yet, so it must be deleted here.
    delete data;
    return;
  }
  auto* drag = new QDrag(source);
  // From here the drag owns the data, and deleting the drag deletes both.
  drag->setMimeData(data);
  if (hooks.feedback) {
    QObject::connect(drag, &QDrag::actionChanged, drag, [feedback = hooks.feedback](Qt::DropAction action) {
      bool defaultCursors = true;
      feedback(effectOf(action), &defaultCursors);
    });
  }
  Qt::DropAction result;
  if (runner) {
    result = runner(*drag, actions);
    delete drag;
  } else {
    // Qt lets the drag object go once the drag is over.
    result = drag->exec(actions, (actions & Qt::CopyAction) ? Qt::CopyAction : Qt::MoveAction);
  }
  if (hooks.complete) hooks.complete(effectOf(result));
}

}  // namespace ky
