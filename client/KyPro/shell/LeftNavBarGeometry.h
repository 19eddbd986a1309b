#pragma once

#include <QRect>
#include <QString>
#include <optional>
#include <utility>

namespace ky {

// Where the navigation bar puts its items, captions and scroll arrows, as plain
// arithmetic on the drawing surface's pixels (origin at its top left). W and H are
// the surface's size, h the header height of a menu, c the current menu (1-based)
// and n the number of menus. The bar paints and hit-tests from these alone.
class LeftNavBarGeometry {
 public:
  LeftNavBarGeometry() = delete;

  static constexpr int kIconSize = 32;
  static constexpr int kRowHeight = 64;
  static constexpr int kArrowSize = 16;
  // The second caption line stands this far below the first.
  static constexpr int kCaptionLineGap = 12;

  // Top of the icon in row r (1 is the first row shown).
  static int IconTop(int row, int currentMenu, int headerHeight) {
    return row * kRowHeight + (currentMenu - 1) * headerHeight - 50;
  }
  static int IconLeft(int width) { return width / 2 - kIconSize / 2; }
  // The lowest line the items of the current menu may use: above the headers of the menus after it.
  static int ClipY(int height, int menus, int currentMenu, int headerHeight) {
    return height - (menus - currentMenu) * headerHeight;
  }
  // Top of the header of menu k: menus up to the current one stack at the top, the later ones at the foot.
  static int HeaderTop(int menu, int currentMenu, int menus, int height, int headerHeight) {
    return menu <= currentMenu ? (menu - 1) * headerHeight : height - (menus - menu + 1) * headerHeight;
  }
  static int CenteredX(int width, int textWidth) { return width / 2 - textWidth / 2; }

  // One item as painted. An item before the first shown row is invisible but
  // complete; one whose icon starts below the clip line is invisible and incomplete;
  // one whose icon crosses the clip line is visible, cut and incomplete.
  struct Item {
    bool visible = false;
    bool complete = true;
    bool cut = false;
    int row = 0;
    QRect icon;         // the full 32 by 32 icon square
    int drawnBottom = 0;
    QRect hit;          // where the mouse reaches the item
    QRect frame;        // the raised or sunken edge
    QRect cacheSource;  // the part of the icon cache copied (shorter when cut)
    int captionY = 0;
  };
  // Item `index` (1-based) with `topItem` first shown; iconStart is the number of
  // cache icons before the current menu's first shown item, captionHeight the
  // height of a caption line. Rectangles are right/bottom exclusive.
  static Item LayoutItem(int index, int topItem, int currentMenu, int headerHeight, int width, int clipY,
                         int captionHeight, int iconStart);

  // Cache icon k (0-based, all menus' items in order) in the off-screen cache.
  static QRect CacheIcon(int k) { return QRect(0, kIconSize + kIconSize * k, kIconSize, kIconSize); }
  static int CacheHeight(int totalItems) { return kIconSize * totalItems + kIconSize; }

  // The rectangle of the up arrow (none when no menu is above: menusAbove < 1) and
  // of the down arrow.
  static std::optional<QRect> UpArrow(int width, int menusAbove, int headerHeight);
  static QRect DownArrow(int width, int height, int menusBelow, int headerHeight);

  // A caption too wide for the bar, split at one blank: of its blanks, the one
  // nearest to the middle (the first of equally near ones). None when it has no blank.
  static std::optional<std::pair<QString, QString>> SplitCaption(const QString& caption);
};

}  // namespace ky
