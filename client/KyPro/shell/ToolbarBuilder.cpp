/*
 * Turns button descriptions into toolbar actions; CreateImageList has to fill the picture table
 * first, because CreateToolbar only looks icons up in it.
 */
#include "shell/ToolbarBuilder.h"

#include <QAction>
#include <QPixmap>
#include <QToolBar>

namespace ky {

void ToolbarBuilder::CreateToolbar(QToolBar* toolbar, const QList<Button>& buttons, const ImageList& images) {
  if (!toolbar) return;
  for (const Button& b : buttons) {
    if (b.Style == 0 || b.Style == 1) {
      // The toolbar owns the action it creates here, so nothing has to delete it.
      QAction* a = toolbar->addAction(b.Style == 0 ? b.Caption : QString());
      if (b.Style == 0) {
        a->setObjectName(b.Key);
        a->setToolTip(b.ToolTipText);
        const auto it = images.constFind(b.Key);
        if (it != images.constEnd()) a->setIcon(*it);
      } else {
        a->setCheckable(true);
      }
    } else {
      toolbar->addSeparator();
    }
  }
}

void ToolbarBuilder::CreateImageList(const QList<Button>& buttons, ImageList& images) {
  for (const Button& b : buttons) {
    if (b.Image.isEmpty()) continue;
    QPixmap picture(b.Image);
    // A later description with the same key replaces the earlier picture.
    if (!picture.isNull()) images.insert(b.Key, QIcon(picture));
  }
}

}  // namespace ky
