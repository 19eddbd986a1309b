/*
 * Paints a bar of stacked menu headers with the icon items of one open menu between them, and
 * turns mouse clicks into MenuItemClick. Menus and items are numbered from 1, and the property
 * getters and setters act on the current menu and item, so callers choose those first. Changes to
 * icons or counts go through iconsChanged, which marks the icon cache stale, lays out the open
 * menu and asks for a repaint; paintEvent rebuilds the cache when needed. Mouse events pass
 * through mouseProcess, which updates item and arrow states and tells headers, items and scroll
 * arrows apart.
 */
#include "shell/LeftNavBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPolygon>
#include <QUrl>
#include <algorithm>

#include "shell/ShellColors.h"
#include "shell/ShellMessages.h"

namespace ky {
namespace {

using G = LeftNavBarGeometry;

// One slide covers 32 * 2 = 64 pixels; with a tick every 4 ms it takes about 128 ms or longer.
constexpr int kScrollSteps = 32;
constexpr int kScrollStepPixels = 2;
constexpr int kScrollTickMs = 4;

QPixmap arrowPicture(bool up) {
  QPixmap pm(G::kArrowSize, G::kArrowSize);
  pm.fill(QColor(212, 208, 200));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const QPolygon tri = up ? QPolygon({QPoint(8, 4), QPoint(13, 11), QPoint(3, 11)})
                          : QPolygon({QPoint(3, 5), QPoint(13, 5), QPoint(8, 12)});
  p.drawPolygon(tri);
  return pm;
}

// Joins the numbers without a separator: menu 1, item 3 of MenuItemCaption gives
// MenuItemCaption13, and without i only the menu number follows. Menu 1 with item 12 and menu 11
// with item 2 would both end in 112, so the names stay distinct only while menu numbers have one
// digit.
QString key(const char* name, int m, int i = -1) {
  QString k = QLatin1String(name) + QString::number(m);
  if (i >= 0) k += QString::number(i);
  return k;
}

}  // namespace

LeftNavBar::LeftNavBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LeftNavBar"));
  // Qt does not erase the background of an opaque widget, so paintEvent must cover the whole area
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is held, and items could not rise under
  // the pointer.
  setMouseTracking(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ShellColors::LinkColor());
  setPalette(pal);
  setAutoFillBackground(false);
  m_upPicture = arrowPicture(true);
  m_downPicture = arrowPicture(false);
  m_defaultIcon = QPixmap(G::kIconSize, G::kIconSize);
  m_defaultIcon.fill(Qt::white);
  m_scroll.setInterval(kScrollTickMs);
  connect(&m_scroll, &QTimer::timeout, this, &LeftNavBar::scrollStep);
  // A new bar: one menu of one item.
  m_loading = true;
  // While m_loading is set, iconsChanged only marks the cache, so no layout runs on the half-built
  // bar.
  setMenusMax(1);
  setMenuCur(1);
  m_menuStartup = 1;
  m_loading = false;
}

LeftNavBar::~LeftNavBar() = default;

// Null while m_menuCur is outside 1 to MenusMax, as in a bar without menus. The pointer goes into
// m_menus, so adding or removing menus can make it invalid.
LeftNavBar::Menu* LeftNavBar::current() {
  return m_menuCur >= 1 && m_menuCur <= MenusMax() ? &m_menus[static_cast<size_t>(m_menuCur - 1)] : nullptr;
}
const LeftNavBar::Menu* LeftNavBar::current() const {
  return m_menuCur >= 1 && m_menuCur <= MenusMax() ? &m_menus[static_cast<size_t>(m_menuCur - 1)] : nullptr;
}
LeftNavBar::Item* LeftNavBar::currentItem() {
  Menu* m = current();
  if (!m || m_itemCur < 1 || m_itemCur > static_cast<int>(m->items.size())) return nullptr;
  return &m->items[static_cast<size_t>(m_itemCur - 1)];
}
const LeftNavBar::Item* LeftNavBar::currentItem() const {
  const Menu* m = current();
  if (!m || m_itemCur < 1 || m_itemCur > static_cast<int>(m->items.size())) return nullptr;
  return &m->items[static_cast<size_t>(m_itemCur - 1)];
}

// The setters call this for a value out of range and then return with their state unchanged.
void LeftNavBar::refuse(const QString& text) {
  QApplication::beep();
  ShellMessages::ask(QStringLiteral("QdPro"), text, ShellMessages::Buttons::Ok, ShellMessages::Icon::None,
                     ShellMessages::Answer::Ok);
}

void LeftNavBar::addItem(Menu& menu, const QString& caption) {
  Item item;
  item.caption = caption;
  item.icon = m_defaultIcon;
  menu.items.push_back(item);
}

void LeftNavBar::setMenusMax(int count) {
  if (count < 0 || count > kMaxMenus) {
    refuse(kMenusMaxText);
    return;
  }
  // New menus get one item and a caption by number: growing from 1 to 3 adds Menu2 and Menu3.
  // Shrinking drops menus from the end and pulls m_menuCur back with them; growing does not move
  // m_menuCur, so a bar that had no menus needs setMenuCur afterwards.
  while (MenusMax() < count) {
    Menu m;
    m.caption = QStringLiteral("Menu") + QString::number(MenusMax() + 1);
    addItem(m, QStringLiteral("Item"));
    m_menus.push_back(std::move(m));
  }
  while (MenusMax() > count) m_menus.pop_back();
  if (m_menuCur > count) m_menuCur = count;
  iconsChanged();
}

// The number is not checked: outside 1 to MenusMax, current() is null, the getters return empty
// values and the setters change no menu. A change is ignored while an arriving icon is being
// stored.
void LeftNavBar::setMenuCur(int menu) {
  if (m_iconArriving) return;
  m_menuCur = menu;
  m_itemCur = 1;
  iconsChanged();
}

int LeftNavBar::MenuItemsMax() const {
  const Menu* m = current();
  return m ? static_cast<int>(m->items.size()) : 0;
}

void LeftNavBar::setMenuItemsMax(int count) {
  if (count < 0 || count > kMaxItems) {
    refuse(kItemsMaxText);
    return;
  }
  Menu* m = current();
  if (!m) return;
  while (static_cast<int>(m->items.size()) < count)
    addItem(*m, QStringLiteral("Item") + QString::number(m->items.size() + 1));
  while (static_cast<int>(m->items.size()) > count) m->items.pop_back();
  if (m_itemCur > count) m_itemCur = count;
  // The upper bound is at least 1 because std::clamp needs its low bound not above its high one,
  // which a count of 0 would break. With topItem 5 and a new count of 3, topItem becomes 3.
  m->topItem = std::clamp(m->topItem, 1, std::max(1, count));
  iconsChanged();
}

void LeftNavBar::setMenuItemCur(int item) {
  if (m_iconArriving) return;
  // Only the upper end is refused; 0 or less is stored and makes currentItem() null.
  if (item > MenuItemsMax()) {
    refuse(kItemCurText);
    return;
  }
  m_itemCur = item;
}

QString LeftNavBar::MenuCaption() const { return current() ? current()->caption : QString(); }
void LeftNavBar::setMenuCaption(const QString& caption) {
  if (Menu* m = current()) m->caption = caption;
  update();
}

QString LeftNavBar::MenuItemCaption() const { return currentItem() ? currentItem()->caption : QString(); }
void LeftNavBar::setMenuItemCaption(const QString& caption) {
  if (Item* it = currentItem()) it->caption = caption;
  // A caption is not part of the icon cache, so it needs a new layout and paint but no rebuild.
  // During loading both wait for the iconsChanged that ends ReadProperties.
  if (!m_loading) {
    layoutItems();
    update();
  }
}

QPixmap LeftNavBar::MenuItemIcon() const { return currentItem() ? currentItem()->icon : QPixmap(); }
void LeftNavBar::setMenuItemIcon(const QPixmap& icon) {
  if (Item* it = currentItem()) it->icon = icon;
  if (!m_loading) iconsChanged();
}

QString LeftNavBar::MenuItemPictureURL() const { return currentItem() ? currentItem()->pictureUrl : QString(); }
// The picture arrives later through pictureArrived; until then, and also if the request fails, the
// item keeps its present icon. An empty address is stored but requests nothing and leaves the
// icon.
void LeftNavBar::setMenuItemPictureURL(const QString& address) {
  Item* it = currentItem();
  if (!it) return;
  it->pictureUrl = address;
  if (address.isEmpty()) return;
  if (!m_net) m_net = new QNetworkAccessManager(this);
  QUrl url(address);
  // A path such as C:/nav/a.png parses as a URL with the scheme c, so a scheme of one letter is
  // taken as a drive.
  if (url.isRelative() || url.scheme().size() == 1) url = QUrl::fromLocalFile(address);  // a plain path
  QNetworkReply* reply = m_net->get(QNetworkRequest(url));
  // Named by menu and item: menu 1, item 3 reads "13".
  reply->setProperty("navName", QString::number(m_menuCur) + QString::number(m_itemCur));
  connect(reply, &QNetworkReply::finished, this, [this, reply] { pictureArrived(reply); });
}

void LeftNavBar::pictureArrived(QNetworkReply* reply) {
  // The reply is still sending its signal here, so its deletion is left to the event loop.
  reply->deleteLater();
  QPixmap pm;
  if (reply->error() != QNetworkReply::NoError || !pm.loadFromData(reply->readAll())) return;
  const QString name = reply->property("navName").toString();
  if (name.size() < 2) return;
  // Undoes the name given with the request: the first digit is the menu and the rest the item, so
  // 112 is menu 1, item 12. The bar may have shrunk since the request, hence the range checks.
  const int menu = name.left(1).toInt();
  const int item = name.mid(1).toInt();
  if (menu < 1 || menu > MenusMax()) return;
  Menu& m = m_menus[static_cast<size_t>(menu - 1)];
  if (item < 1 || item > static_cast<int>(m.items.size())) return;
  m_iconArriving = true;  // the current menu and item stay as they are
  m.items[static_cast<size_t>(item - 1)].icon = pm;
  iconsChanged();
  m_iconArriving = false;
}

QString LeftNavBar::MenuItemKey() const { return currentItem() ? currentItem()->key : QString(); }
void LeftNavBar::setMenuItemKey(const QString& key) {
  if (Item* it = currentItem()) it->key = key;
}
QString LeftNavBar::MenuItemTag() const { return currentItem() ? currentItem()->tag : QString(); }
void LeftNavBar::setMenuItemTag(const QString& tag) {
  if (Item* it = currentItem()) it->tag = tag;
}

// The mark is set even while loading, so the first paint afterwards rebuilds the cache.
void LeftNavBar::iconsChanged() {
  m_cacheDirty = true;
  if (m_loading) return;
  layoutItems();
  update();
}

// Holds the icons of all menus in one pixmap, below a strip two header heights tall. k counts from
// 0 across the menus in order, and layoutItems works out iconStart by the same count, so the two
// must change together: after a first menu of 2 items, the next menu's first icon is number 2 in
// both.
void LeftNavBar::rebuildCache() {
  int total = 0;
  for (const Menu& m : m_menus) total += static_cast<int>(m.items.size());
  const int w = std::max(width(), G::kIconSize);
  m_cache = QPixmap(w, G::CacheHeight(total) + 2 * m_headerHeight);
  m_cache.fill(ShellColors::LinkColor());
  QPainter p(&m_cache);
  // The top strip: a raised edge along its top, copied for headers and fill lines.
  p.setPen(QColor(255, 255, 255));
  p.drawLine(0, 0, w - 1, 0);
  p.setPen(palette().color(QPalette::Shadow));
  p.drawLine(0, 1, w - 1, 1);
  int k = 0;
  for (const Menu& m : m_menus)
    for (const Item& it : m.items) {
      const QRect target = G::CacheIcon(k++).translated(0, 2 * m_headerHeight);
      if (!it.icon.isNull())
        p.drawPixmap(target, it.icon.scaled(G::kIconSize, G::kIconSize, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation));
    }
  m_cacheDirty = false;
}

const QPixmap& LeftNavBar::iconCache() {
  if (m_cacheDirty) rebuildCache();
  return m_cache;
}

int LeftNavBar::TopMenuItem() const { return current() ? current()->topItem : 1; }

LeftNavBarGeometry::Item LeftNavBar::itemLayout(int item) const {
  const Menu* m = current();
  if (!m || item < 1 || item > static_cast<int>(m->items.size())) return {};
  return m->items[static_cast<size_t>(item - 1)].layout;
}

int LeftNavBar::itemState(int item) const {
  const Menu* m = current();
  if (!m || item < 1 || item > static_cast<int>(m->items.size())) return Flat;
  return m->items[static_cast<size_t>(item - 1)].state;
}

std::optional<QRect> LeftNavBar::upArrow() const {
  const Menu* m = current();
  if (!m || !m->up.displayed) return std::nullopt;
  return m->up.rect;
}

std::optional<QRect> LeftNavBar::downArrow() const {
  const Menu* m = current();
  if (!m || !m->down.displayed) return std::nullopt;
  return m->down.rect;
}

void LeftNavBar::layoutItems() {
  Menu* m = current();
  if (!m) return;
  const int n = MenusMax();
  const int c = m_menuCur;
  int before = 0;
  for (int k = 1; k < c; ++k) before += static_cast<int>(m_menus[static_cast<size_t>(k - 1)].items.size());
  // Counts the icons of the earlier menus plus the rows scrolled off: with 2 items before this
  // menu and topItem 3, iconStart is 2 + 3 - 1 = 4.
  const int iconStart = before + m->topItem - 1;
  const int clipY = G::ClipY(height(), n, c, m_headerHeight);
  const int lineHeight = fontMetrics().height();
  bool lastComplete = true;
  for (size_t i = 0; i < m->items.size(); ++i) {
    Item& it = m->items[i];
    it.layout = G::LayoutItem(static_cast<int>(i) + 1, m->topItem, c, m_headerHeight, width(), clipY, lineHeight,
                              iconStart);
    // Overwritten on each pass, so after the loop it tells whether the last item fits completely;
    // if not, the down arrow appears. An empty menu keeps true and gets no arrow.
    lastComplete = it.layout.complete;
  }
  if (!lastComplete && !m->items.empty()) {
    m->down.rect = G::DownArrow(width(), height(), n - c + 1, m_headerHeight);
    m->down.displayed = true;
    m->down.state = Raised;
  } else {
    m->down.displayed = false;
  }
  // There is nothing to scroll back to while row 1 is on top. UpArrow may also give no rectangle,
  // and then the arrow is not displayed.
  const auto up = m->topItem >= 2 ? G::UpArrow(width(), c, m_headerHeight) : std::nullopt;
  m->up.displayed = up.has_value();
  if (up) {
    m->up.rect = *up;
    m->up.state = Raised;
  }
}

void LeftNavBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_cacheDirty = true;  // the cache follows the surface's width
  layoutItems();
}

void LeftNavBar::drawEdge(QPainter& p, const QRect& r, int state, bool cut) const {
  const QColor light(255, 255, 255);
  const QColor dark = palette().color(QPalette::Shadow);
  const QColor bg = ShellColors::LinkColor();
  // Light from the top left makes a frame look raised, the swapped colours sunken. Flat draws in
  // the background colour, which leaves no visible edge.
  const QColor topLeft = state == Raised ? light : state == Sunken ? dark : bg;
  const QColor bottomRight = state == Raised ? dark : state == Sunken ? light : bg;
  p.setPen(topLeft);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(cut ? topLeft : bottomRight);
  p.drawLine(r.topRight(), r.bottomRight());
  if (!cut) {
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
  }
}

void LeftNavBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ShellColors::LinkColor());
  if (m_loading || MenusMax() == 0 || !current()) return;
  const QPixmap& cache = iconCache();
  const int n = MenusMax();
  const int c = m_menuCur;
  const int h = m_headerHeight;
  const int W = width();
  // Headers: the menus up to the current one at the top, the later ones at the foot.
  if (h > 0) {
    for (int k = 1; k <= n; ++k) {
      const int y = G::HeaderTop(k, c, n, height(), h);
      p.drawPixmap(QRect(0, y, W, h), cache, QRect(0, 0, W, h));
      const QString& caption = m_menus[static_cast<size_t>(k - 1)].caption;
      p.setPen(palette().color(QPalette::ButtonText));
      p.drawText(G::CenteredX(W, fontMetrics().horizontalAdvance(caption)), y + 2 + fontMetrics().ascent(), caption);
    }
  }
  const Menu& m = *current();
  const int clipY = G::ClipY(height(), n, c, h);
  p.save();
  // The clip is set before the translation, so it stays on the area between the upper and lower
  // headers while only the items slide.
  p.setClipRect(QRect(0, c * h, W, clipY - c * h));
  p.translate(0, m_scrollOffset);
  const QFontMetrics fm = fontMetrics();
  for (const Item& it : m.items) {
    const auto& L = it.layout;
    if (!L.visible) continue;
    p.drawPixmap(L.icon.topLeft(), cache, L.cacheSource);
    drawEdge(p, L.frame, it.state, L.cut);
    if (L.cut) continue;
    p.setPen(Qt::white);
    const int textWidth = fm.horizontalAdvance(it.caption);
    // A caption as wide as the bar or wider is drawn in two lines if SplitCaption can part it;
    // otherwise no caption is drawn.
    if (W > textWidth) {
      p.drawText(G::CenteredX(W, textWidth), L.captionY + fm.ascent(), it.caption);
    } else if (const auto parts = G::SplitCaption(it.caption)) {
      p.drawText(G::CenteredX(W, fm.horizontalAdvance(parts->first)), L.captionY + fm.ascent(), parts->first);
      p.drawText(G::CenteredX(W, fm.horizontalAdvance(parts->second)),
                 L.captionY + G::kCaptionLineGap + fm.ascent(), parts->second);
    }
  }
  p.restore();
  for (const Arrow* a : {&m.up, &m.down}) {
    if (!a->displayed || isScrolling()) continue;
    // A pressed arrow has its picture one pixel further right and down, so that it seems to sink.
    if (a->state == Sunken)
      p.drawPixmap(QRect(a->rect.topLeft() + QPoint(1, 1), QSize(15, 15)), a == &m.up ? m_upPicture : m_downPicture);
    else
      p.drawPixmap(a->rect.topLeft(), a == &m.up ? m_upPicture : m_downPicture);
    drawEdge(p, a->rect, a->state, false);
  }
}

// ----- the mouse

int LeftNavBar::itemHitTest(Item& it, int action, const QPoint& pt) {
  // Inside the hit area a press sinks the item and a release raises it; a move changes it only
  // from flat, to sunken if the press began here. Leaving the item flattens it, but a move keeps
  // pressed, so dragging out and back sinks it again.
  if (!it.layout.visible) return 0;
  const int before = it.state;
  if (it.layout.hit.contains(pt)) {
    if (action == Up) {
      if (it.state != Raised) it.state = Raised;
      it.pressed = false;
    } else if (action == Down) {
      if (it.state != Sunken) it.state = Sunken;
      it.pressed = true;
    } else if (it.state == Flat) {
      it.state = it.pressed ? Sunken : Raised;
    }
    if (before != it.state) update();
    return 1;
  }
  if (action != Move) it.pressed = false;
  if (it.state != Flat) {
    it.state = Flat;
    update();
  }
  return 0;
}

int LeftNavBar::itemsMouseProcess(int action, const QPoint& pt) {
  Menu* m = current();
  if (!m) return 0;
  int result = 0;
  // A press belongs to the item under it, or to none: a release counts only over that item.
  if (action == Down) m->pressedItem = 0;
  for (size_t i = 0; i < m->items.size(); ++i) {
    // There is no early exit: the items after the one hit must also see the action, or the one the
    // pointer left could stay raised.
    if (!itemHitTest(m->items[i], action, pt)) continue;
    const int index = static_cast<int>(i) + 1;
    if (action == Down) m->pressedItem = index;
    // Pressing item 2 and releasing over item 3 gives 0; releasing over item 2 gives 2.
    if (action != Up || index == m->pressedItem) result = index;
  }
  if (action == Up) m->pressedItem = 0;
  return result;
}

// Unlike an item, an arrow goes back to raised, not flat, once the pointer is elsewhere. pressed
// outlives a move outside, so coming back with the button held sinks it again.
bool LeftNavBar::arrowHitTest(Arrow& a, int action, const QPoint& pt) {
  if (!a.displayed) return false;
  const int before = a.state;
  const bool inside = a.rect.contains(pt);
  if (inside) {
    if (action == Up) {
      a.state = Raised;
      a.pressed = false;
    } else if (action == Down) {
      a.state = Sunken;
      a.pressed = true;
    } else if (a.pressed) {
      a.state = Sunken;
    }
  } else {
    if (action != Move) a.pressed = false;
    a.state = Raised;
  }
  if (before != a.state) update();
  return inside;
}

int LeftNavBar::arrowsMouseProcess(int action, const QPoint& pt) {
  Menu* m = current();
  if (!m) return 0;
  int answer = 0;
  for (Arrow* a : {&m->down, &m->up}) {
    if (arrowHitTest(*a, action, pt)) {
      // A click is a press and a release on the same arrow, remembered in lastAction. Moves over
      // the arrow do not overwrite a Down, and a release elsewhere resets it. The down arrow
      // answers -100 and the up arrow 100, which mouseProcess turns into ScrollDown and ScrollUp.
      if (action == Up && a->lastAction == Down) answer = a == &m->down ? -100 : 100;
      if (!(action == Move && a->lastAction == Down)) a->lastAction = action;
    } else if (action == Up) {
      a->lastAction = Up;
    }
  }
  return answer;
}

int LeftNavBar::mouseProcess(int action, const QPoint& pt, int& hitType) {
  hitType = NoHit;
  // Headers answer the press, not the release, and do so before items or arrows see the event,
  // even during a slide.
  if (action == Down && m_headerHeight > 0) {
    for (int k = 1; k <= MenusMax(); ++k) {
      const int y = G::HeaderTop(k, m_menuCur, MenusMax(), height(), m_headerHeight);
      if (QRect(0, y, width(), m_headerHeight).contains(pt)) {
        hitType = HeaderHit;
        return k;
      }
    }
  }
  if (isScrolling()) return 0;
  int result = itemsMouseProcess(action, pt);
  if (action == Up && result > 0) hitType = ItemHit;
  const int arrows = arrowsMouseProcess(action, pt);
  // Where an arrow lies over an item, the arrow's click wins and the item's number is dropped.
  if (arrows == 100) {
    hitType = ScrollUp;
    result = 0;
  } else if (arrows == -100) {
    hitType = ScrollDown;
    result = 0;
  }
  return result;
}

void LeftNavBar::leftDown(const QPoint& pt) {
  int hitType = NoHit;
  const int menu = mouseProcess(Down, pt, hitType);
  if (hitType == HeaderHit && menu > 0) setMenuCur(menu);
}

void LeftNavBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) leftDown(event->position().toPoint());
}

void LeftNavBar::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click: the release that follows completes a second click.
  if (event->button() == Qt::LeftButton) leftDown(event->position().toPoint());
}

void LeftNavBar::mouseMoveEvent(QMouseEvent* event) {
  int hitType = NoHit;
  mouseProcess(Move, event->position().toPoint(), hitType);
}

void LeftNavBar::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  int hitType = NoHit;
  // The point is outside the widget, so the item that was under the pointer goes flat.
  mouseProcess(Move, QPoint(-1, -1), hitType);
}

void LeftNavBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pt = event->position().toPoint();
  int hitType = NoHit;
  const int item = mouseProcess(Up, pt, hitType);
  if (hitType == ScrollDown) {
    scrollBy(1);
  } else if (hitType == ScrollUp) {
    scrollBy(-1);
  } else if (hitType == ItemHit && item > 0) {
    mouseProcess(Move, pt, hitType);
    emit MenuItemClick(m_menuCur, item);
    mouseProcess(Move, QPoint(0, 0), hitType);  // every item flat again
  }
}

// ----- scrolling: the items slide by one row, two pixels a step.

void LeftNavBar::scrollBy(int rows) {
  // The new top row takes effect at once and the items are laid out in their final places; only
  // the drawing starts off by m_scrollOffset. Scrolling by 1 starts 64 pixels below, by -1 it
  // starts 64 above. A step before the first or past the last item does nothing.
  Menu* m = current();
  if (!m) return;
  const int top = m->topItem + rows;
  if (top < 1 || top > static_cast<int>(m->items.size())) return;
  m->topItem = top;
  m->up.displayed = m->down.displayed = false;
  layoutItems();
  m_scrollDirection = rows;
  m_scrollOffset = rows * kScrollSteps * kScrollStepPixels;
  m_scroll.start();
  update();
}

void LeftNavBar::scrollStep() {
  // The offset moves towards 0 from either side: after scrollBy(1) it runs 64, 62 and so on, and
  // the 32nd tick reaches 0 and stops the timer.
  m_scrollOffset -= m_scrollDirection * kScrollStepPixels;
  if ((m_scrollDirection > 0 && m_scrollOffset <= 0) || (m_scrollDirection < 0 && m_scrollOffset >= 0)) {
    m_scrollOffset = 0;
    m_scroll.stop();
  }
  update();
}

// ----- persisted properties

void LeftNavBar::WriteProperties(QVariantMap& bag) const {
  // An item's icon is written as a picture or as an address, depending on m_iconsAsPictures.
  // ReadProperties tests the same flag, so it must have the same value when the bag is read.
  bag.insert(QStringLiteral("MenusMax"), MenusMax());
  bag.insert(QStringLiteral("MenuCur"), m_menuCur);
  bag.insert(QStringLiteral("MenuStartup"), m_menuStartup);
  for (int m = 1; m <= MenusMax(); ++m) {
    const Menu& menu = m_menus[static_cast<size_t>(m - 1)];
    bag.insert(key("MenuCaption", m), menu.caption);
    bag.insert(key("MenuItemsMax", m), static_cast<int>(menu.items.size()));
    for (int i = 1; i <= static_cast<int>(menu.items.size()); ++i) {
      const Item& it = menu.items[static_cast<size_t>(i - 1)];
      if (m_iconsAsPictures)
        bag.insert(key("MenuItemIcon", m, i), it.icon);
      else
        bag.insert(key("MenuItemPictureURL", m, i), it.pictureUrl);
      bag.insert(key("MenuItemCaption", m, i), it.caption);
      bag.insert(key("MenuItemKey", m, i), it.key);
      bag.insert(key("MenuItemTag", m, i), it.tag);
    }
  }
  // Menus count from 1, so no item's key can be MenuItemIcon0.
  bag.insert(QStringLiteral("MenuItemIcon0"), m_defaultIcon);
  bag.insert(QStringLiteral("Enabled"), m_storedEnabled);
  bag.insert(QStringLiteral("AutoRedraw"), m_autoRedraw);
  bag.insert(QStringLiteral("ClipControls"), m_clipControls);
  bag.insert(QStringLiteral("ToolTipText"), m_toolTipText);
  bag.insert(QStringLiteral("WhatsThisHelpID"), m_whatsThisHelpId);
  bag.insert(QStringLiteral("MousePointer"), m_mousePointer);
}

void LeftNavBar::ReadProperties(const QVariantMap& bag) {
  // Until m_loading is cleared near the end, the setters only change data and mark the cache, so
  // one layout serves the whole load.
  m_loading = true;
  m_scroll.stop();
  m_scrollOffset = 0;
  m_storedEnabled = bag.value(QStringLiteral("Enabled"), false).toBool();
  m_toolTipText = bag.value(QStringLiteral("ToolTipText")).toString();
  m_whatsThisHelpId = bag.value(QStringLiteral("WhatsThisHelpID"), 0).toInt();
  // Read before the menus are made, because addItem copies the default icon into each new item.
  const QPixmap icon0 = bag.value(QStringLiteral("MenuItemIcon0")).value<QPixmap>();
  if (!icon0.isNull()) m_defaultIcon = icon0;
  // With a header height of 0, paintEvent draws no headers and mouseProcess tests none.
  m_headerHeight = 0;
  m_menus.clear();
  m_menuCur = 0;
  const int menus = bag.value(QStringLiteral("MenusMax"), 1).toInt();
  // Checked here because setMenusMax would beep and show a message for a stored value out of
  // range; such a value leaves the bar without menus.
  if (menus >= 0 && menus <= kMaxMenus) setMenusMax(menus);
  for (int m = 1; m <= MenusMax(); ++m) {
    setMenuCur(m);
    setMenuCaption(bag.value(key("MenuCaption", m), QStringLiteral("Menu")).toString());
    const int items = bag.value(key("MenuItemsMax", m), 1).toInt();
    if (items >= 0 && items <= kMaxItems) setMenuItemsMax(items);
    for (int i = 1; i <= MenuItemsMax(); ++i) {
      // The item setters below work on m_itemCur, and setMenuItemPictureURL names its request by
      // it.
      m_itemCur = i;
      if (m_iconsAsPictures) {
        const QPixmap pm = bag.value(key("MenuItemIcon", m, i)).value<QPixmap>();
        if (!pm.isNull()) setMenuItemIcon(pm);
      } else {
        setMenuItemPictureURL(bag.value(key("MenuItemPictureURL", m, i)).toString());
      }
      setMenuItemCaption(bag.value(key("MenuItemCaption", m, i), QStringLiteral("Item")).toString());
      setMenuItemKey(bag.value(key("MenuItemKey", m, i)).toString());
      setMenuItemTag(bag.value(key("MenuItemTag", m, i)).toString());
    }
  }
  const int cur = bag.value(QStringLiteral("MenuCur"), 1).toInt();
  if (cur >= 1 && cur <= MenusMax()) setMenuCur(cur);
  m_itemCur = 1;
  m_menuStartup = bag.value(QStringLiteral("MenuStartup"), 1).toInt();
  // A valid MenuStartup wins over MenuCur: with 3 menus, MenuCur 2 and MenuStartup 3 open menu 3,
  // while MenuStartup 0 leaves menu 2 open.
  if (m_menuStartup >= 1 && m_menuStartup <= MenusMax()) setMenuCur(m_menuStartup);
  m_autoRedraw = bag.value(QStringLiteral("AutoRedraw"), false).toBool();
  m_clipControls = bag.value(QStringLiteral("ClipControls"), false).toBool();
  m_mousePointer = bag.value(QStringLiteral("MousePointer"), 0).toInt();
  m_loading = false;
  iconsChanged();
}

}  // namespace ky
