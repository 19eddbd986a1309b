#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

class QToolBar;

namespace ky {

// Builds a toolbar from a list of button descriptions. Style 0 is a normal button
// (its key names the action and its picture, with caption and tool tip); style 1 a
// check button; any other style a separator. Other styles carry no key or caption.
class ToolbarBuilder {
 public:
  struct Button {
    QString Key;
    QString Image;  // path of a picture file (CreateImageList)
    QString ToolTipText;
    int Style = 0;
    QString Caption;
  };
  using ImageList = QHash<QString, QIcon>;

  ToolbarBuilder() = delete;

  // Adds one action per description, in order, to `toolbar`; a style-0 button gets
  // the picture of its key when `images` holds one, else none.
  static void CreateToolbar(QToolBar* toolbar, const QList<Button>& buttons, const ImageList& images);
  // Loads the picture file of every description that names one, under its key; a
  // file that cannot be read adds nothing.
  static void CreateImageList(const QList<Button>& buttons, ImageList& images);
};

}  // namespace ky
