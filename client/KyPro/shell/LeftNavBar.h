#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <vector>

#include "shell/LeftNavBarGeometry.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace ky {

// The vertical bar of large icon buttons at the left of the main window: up to six
// menus of up to ten items, each item a 32 by 32 icon with its caption below. An
// item rises under the mouse, sinks while the left button is held on it and raises
// MenuItemClick when the button is released over the item that was pressed. Items
// that do not fit scroll by one with the small arrows, sliding into place. The bar
// draws itself; the icons are scaled once into an off-screen cache and copied from
// there. The item members act on item MenuItemCur of menu MenuCur.
class LeftNavBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxMenus = 6;
  static constexpr int kMaxItems = 10;
  // Mouse actions as the items and arrows see them.
  enum MouseAction { Move = 0, Down = -1, Up = 1 };
  // How an item or arrow is drawn.
  enum DrawState { Flat = 0, Raised = 1, Sunken = -1 };

  static inline const QString kMenusMaxText = QStringLiteral("MenusMax must be between 0 and 6");
  static inline const QString kItemsMaxText = QStringLiteral("MenuItemsMax must be between 0 and 10");
  static inline const QString kItemCurText = QStringLiteral("The current item must be between 0 and MenuItemsMax");

  explicit LeftNavBar(QWidget* parent = nullptr);
  ~LeftNavBar() override;

  int MenusMax() const { return static_cast<int>(m_menus.size()); }
  void setMenusMax(int count);
  int MenuCur() const { return m_menuCur; }
  void setMenuCur(int menu);
  int MenuStartup() const { return m_menuStartup; }
  void setMenuStartup(int menu) { m_menuStartup = menu; }
  int MenuItemsMax() const;
  void setMenuItemsMax(int count);
  int MenuItemCur() const { return m_itemCur; }
  void setMenuItemCur(int item);
  QString MenuCaption() const;
  void setMenuCaption(const QString& caption);
  QString MenuItemCaption() const;
  void setMenuItemCaption(const QString& caption);
  QPixmap MenuItemIcon() const;
  void setMenuItemIcon(const QPixmap& icon);
  // Setting reads the picture at the address in the background; it becomes the
  // item's icon when it arrives (a failed read changes nothing).
  QString MenuItemPictureURL() const;
  void setMenuItemPictureURL(const QString& address);
  QString MenuItemKey() const;
  void setMenuItemKey(const QString& key);
  QString MenuItemTag() const;
  void setMenuItemTag(const QString& tag);
  // The icon new items get.
  void setDefaultIcon(const QPixmap& icon) { m_defaultIcon = icon; }
  // Height of the menu headers; always 0 here, so headers take no room.
  int HeaderHeight() const { return m_headerHeight; }
  void Refresh() { update(); }

  // ----- persisted properties, under the keys of the bar's stored form
  // Item icons are stored as pictures when set (the bar sits in a container that
  // keeps them), else as their addresses.
  void setIconsStoredAsPictures(bool on) { m_iconsAsPictures = on; }
  void WriteProperties(QVariantMap& bag) const;
  void ReadProperties(const QVariantMap& bag);

  // ----- what is shown, for the window's owner and its tests
  int TopMenuItem() const;
  // The layout of item `item` (1-based) of the current menu as last computed.
  LeftNavBarGeometry::Item itemLayout(int item) const;
  int itemState(int item) const;
  std::optional<QRect> upArrow() const;
  std::optional<QRect> downArrow() const;
  bool isScrolling() const { return m_scroll.isActive(); }
  const QPixmap& iconCache();

 signals:
  // A left click on an item: menu and item, both 1-based.
  void MenuItemClick(int menuNumber, int menuItem);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // The pointer left the bar: no item stays raised.
  void leaveEvent(QEvent* event) override;

 private:
  struct Item {
    QString caption, key, tag, pictureUrl;
    QPixmap icon;
    int state = Flat;
    bool pressed = false;
    LeftNavBarGeometry::Item layout;
  };
  struct Arrow {
    bool displayed = false;
    QRect rect;
    int state = Raised;
    bool pressed = false;
    int lastAction = Up;
  };
  struct Menu {
    QString caption;
    std::vector<Item> items;
    int topItem = 1;
    int pressedItem = 0;
    Arrow up, down;
  };
  enum HitType { NoHit = 0, HeaderHit = 1, ItemHit = 2, ScrollUp = 3, ScrollDown = 4 };

  Menu* current();
  const Menu* current() const;
  Item* currentItem();
  const Item* currentItem() const;
  void refuse(const QString& text);
  void addItem(Menu& menu, const QString& caption);
  void iconsChanged();
  void rebuildCache();
  // Lays the current menu's items and arrows out for the surface's size.
  void layoutItems();
  int itemHitTest(Item& item, int action, const QPoint& p);
  int itemsMouseProcess(int action, const QPoint& p);
  bool arrowHitTest(Arrow& arrow, int action, const QPoint& p);
  int arrowsMouseProcess(int action, const QPoint& p);
  int mouseProcess(int action, const QPoint& p, int& hitType);
  void leftDown(const QPoint& p);
  void scrollBy(int rows);
  void scrollStep();
  void pictureArrived(QNetworkReply* reply);
  void drawEdge(class QPainter& painter, const QRect& r, int state, bool cut) const;

  std::vector<Menu> m_menus;
  int m_menuCur = 0;
  int m_itemCur = 1;
  int m_menuStartup = 1;
  int m_headerHeight = 0;
  bool m_loading = false;
  bool m_iconArriving = false;
  bool m_iconsAsPictures = true;
  QPixmap m_defaultIcon;
  QPixmap m_upPicture, m_downPicture;
  QPixmap m_cache;
  bool m_cacheDirty = true;
  // The items slide this many pixels towards their places while scrolling.
  int m_scrollOffset = 0;
  int m_scrollDirection = 0;
  QTimer m_scroll;
  // Stored only.
  bool m_storedEnabled = false;
  bool m_autoRedraw = false;
  bool m_clipControls = false;
  QString m_toolTipText;
  int m_whatsThisHelpId = 0;
  int m_mousePointer = 0;
  QPointer<QNetworkAccessManager> m_net;
};

}  // namespace ky
