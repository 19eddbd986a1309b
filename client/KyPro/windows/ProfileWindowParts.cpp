/*
 * Builds the widgets the profile windows share and connects the common behaviour of their tables.
 * The widgets are created as children of the parent given, which then owns them.
 */
#include "windows/ProfileWindowParts.h"

#include <QCursor>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "controls/CtlTable.h"
#include "controls/TableEvents.h"
#include "shell/frmMainMDI.h"

namespace ky {

QPushButton* ProfileWindowParts::button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  // In a dialog a push button is an auto-default one, which Enter can press; this turns that off.
  b->setAutoDefault(false);
  return b;
}

QFrame* ProfileWindowParts::helpIconPair(QWidget* parent, int left, int top) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QStringLiteral("imgDownBound"));
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(left, top, 24, 24);
  auto* icon = new QToolButton(frame);
  icon->setObjectName(QStringLiteral("iconHelp"));
  icon->setAutoRaise(true);
  // The style is asked of the parent, so the parent must not be null here.
  icon->setIcon(parent->style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  // Relative to the frame: 4 + 16 + 4 fills its 24 pixels, which centres the icon.
  icon->setGeometry(4, 4, 16, 16);
  return frame;
}

void ProfileWindowParts::tableRules(CtlTable* table, frmMainMDI* main) {
  // The guarded pointer turns null when the main window is destroyed, so a table that outlives it
  // just shows no menu.
  QPointer<frmMainMDI> window(main);
  QObject::connect(table, &CtlTable::MouseUp, table, [window](int button, int, double, double) {
    if (button != 2 || !window) return;
    if (QMenu* menu = window->popupMenu(QStringLiteral("Tables"))) menu->exec(QCursor::pos());
  });
  QObject::connect(table, &CtlTable::OLEDragOver, table,
                   [](const QMimeData*, qint32* effect, int, int, double, double, int) {
                     *effect = TableEvents::kEffectNone;
                   });
  QObject::connect(table, &CtlTable::OLEDragDrop, table,
                   [](const QMimeData*, qint32* effect, int, int, double, double) {
                     *effect = TableEvents::kEffectNone;
                   });
}

}  // namespace ky
