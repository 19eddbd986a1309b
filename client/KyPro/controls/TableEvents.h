#pragma once

#include <QMimeData>
#include <QObject>
#include <Qt>
#include <functional>

class QDrag;
class QEvent;
class QPointF;

namespace ky {

// What the two table controls share about their events: the button and key codes
// of their mouse events (left 1, right 2, middle 4; Shift 1, Ctrl 2, Alt 4), the
// drop effects, the drag-over states and the run of a drag started by the host.
class TableEvents {
 public:
  static constexpr qint32 kEffectNone = 0;
  static constexpr qint32 kEffectCopy = 1;
  static constexpr qint32 kEffectMove = 2;
  static constexpr int kStateEnter = 0;
  static constexpr int kStateLeave = 1;
  static constexpr int kStateOver = 2;

  // Runs a drag in place of QDrag::exec (the tests answer at once).
  using DragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions allowed)>;
  // Hooks of one drag: the host fills the data and the effects it allows; feedback
  // follows the effect while the drag goes on; complete gets the final effect.
  struct DragHooks {
    std::function<void(QMimeData* data, qint32* allowedEffects)> start;
    std::function<void(qint32 effect, bool* defaultCursors)> feedback;
    std::function<void(qint32 effect)> complete;
  };

  // Hooks of drops on a table: over for entering (state 0), leaving (1, no data)
  // and moving (2); drop for the drop. Each may change the effect; none refuses.
  struct DropHooks {
    std::function<void(const QMimeData* data, qint32* effect, int button, int shift, double x, double y, int state)>
        over;
    std::function<void(const QMimeData* data, qint32* effect, int button, int shift, double x, double y)> drop;
  };

  static int button(Qt::MouseButton b);
  static int buttons(Qt::MouseButtons b);
  static int shift(Qt::KeyboardModifiers mods);
  static qint32 effectOf(Qt::DropAction action);
  static qint32 effectsOf(Qt::DropActions actions);
  static Qt::DropActions actionsOf(qint32 effects);

  // Starts a drag from source with the host's data; nothing when the host allows no
  // effect. OLECompleteDrag gets the effect of the drop (none when it was refused).
  // Relays a drag enter, move, leave or drop at p (pixels of the table); false for
  // any other event.
  static bool relayDrop(QEvent* event, const QPointF& p, const DropHooks& hooks);
  static bool isDropEvent(const QEvent* event);

  static void runDrag(QObject* source, const DragHooks& hooks, const DragRunner& runner);
};

}  // namespace ky
