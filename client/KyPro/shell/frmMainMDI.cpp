/*
 * Runs the program's main window: the MDI area, the menus, the toolbar, the navigation bar and the
 * image bar with its two albums. The constructor builds these and ties commands to handlers by
 * name; much of the work goes to callbacks in m_services, and applyServices disables menu commands
 * whose callback is absent. Load restores the stored state and fills the albums, unless the
 * pictures wait for the first activation. RefreshMenus asks the active child which commands apply.
 * The image bar's height lives in m_albumSize in twips and becomes pixels when applied. Closing
 * passes through closeEvent, which saves the state.
 */
#include "shell/frmMainMDI.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSessionManager>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/CWrapStamps.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrGlintList.h"
#include "listings/CUsrImgList.h"
#include "listings/CUsrInvList.h"
#include "shell/AlbumPictureSync.h"
#include "shell/GlintAlbum.h"
#include "shell/IBatchWindow.h"
#include "shell/LeftNavBar.h"
#include "shell/ShellColors.h"
#include "shell/ShellHooks.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/ctlAlbum.h"
#include "shell/frmAnnouncements.h"
#include "shell/frmSplash.h"
#include "shell/frmUpdateApp.h"

namespace ky {
namespace {

// 1440 twips to the inch at 96 pixels to the inch give 15. The same factor is used for reading and
// writing, so a stored size comes back unchanged: 1024 pixels are kept as 15360.
constexpr int kTwipsPerPixel = 15;

// A stored number in twips as pixels; none for an empty or unreadable text.
std::optional<int> pixelsOf(const QString& text, bool* broken) {
  // An empty text is a value that was never stored, not a damaged one, so broken stays untouched
  // and the caller keeps its present value.
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const float v = text.toFloat(&ok);
  if (!ok || !std::isfinite(v)) {
    *broken = true;
    return std::nullopt;
  }
  // The quotient is rounded to the nearest pixel: 7210 twips are 480.67 pixels and give 481.
  return static_cast<int>(std::lrint(v / kTwipsPerPixel));
}

QString twipsText(int pixels) { return QString::number(static_cast<float>(pixels * kTwipsPerPixel)); }

}  // namespace

// The order of the building steps matters. The menus and the toolbar enter their commands in
// m_commands, and wireCommands then looks them up there by name, passing over a name it does not
// find. applyServices comes last because it switches these same commands; as long as no services
// are set it turns theirs off.
frmMainMDI::frmMainMDI(std::shared_ptr<CKyAppCfg> cfg, QWidget* parent) : QMainWindow(parent), m_cfg(std::move(cfg)) {
  setObjectName(kFormName);
  setWindowTitle(QStringLiteral("Quendal Pro"));
  IPictureBar::setCurrent(this);
  m_area = new QMdiArea;
  m_area->setObjectName(QStringLiteral("mdiArea"));
  m_registry.setMdiArea(m_area);
  // m_edit gets a function instead of a window, so it can look up the child that is active at the
  // moment it asks.
  m_edit.setActiveChildSource([this] { return m_registry.ActiveChild(); });

  auto* central = new QWidget;
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  buildNavBar();
  row->addWidget(m_navPanel);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(m_area, 1);
  buildImageBar();
  column->addWidget(m_imageBar);
  row->addLayout(column, 1);
  setCentralWidget(central);

  buildMenus();
  buildToolbar();
  wireCommands();
  applyServices();
  connect(m_area, &QMdiArea::subWindowActivated, this, [this] { RefreshMenus(false); });
  connect(&m_registry, &FormRegistry::RefreshMenus, this, [this](bool clear) { RefreshMenus(clear); });
  resize(1024, 720);
  // The connection is direct because the session manager expects its answer by the time the signal
  // returns; a queued call would come too late to cancel the end of the session.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(gui, &QGuiApplication::commitDataRequest, this, &frmMainMDI::commitData, Qt::DirectConnection);
}

frmMainMDI::~frmMainMDI() {
  IPictureBar::clear(this);
  // The children go after this object: their last signals find no window.
  disconnect(m_area, nullptr, this, nullptr);
  disconnect(&m_registry, nullptr, this, nullptr);
}

// Loading happens at the first showing only, and before it, since Load decides through
// m_restoreMaximised how the window is to appear.
void frmMainMDI::ShowMainWindow() {
  if (!m_loaded) Load();
  if (m_restoreMaximised)
    showMaximized();
  else
    showNormal();
}

// Runs once, guarded by m_loaded. The stored state is read before the image bar gets its height,
// and the albums are initialised before pictures are put into them. The default folder is chosen
// last, when the folders' pictures are listed.
void frmMainMDI::Load() {
  m_loaded = true;
  RestoreWindowState();
  LoadRecentFiles();
  RefreshMenus(true);
  refreshUpdateAppMenu();
  applyImageBarHeight(false);
  if (m_pictureAlbum) m_pictureAlbum->Initialize();
  if (m_glintAlbum) m_glintAlbum->Init();
  // Without a configuration the pictures are not postponed. When they are, m_picturesFilled stays
  // unset, and fillPostponedAlbums does this work when the window is first activated.
  if (!m_cfg || !m_cfg->ImagesPostponed()) {
    m_picturesFilled = true;
    FillPictureAlbum(false);
    FillGlintAlbum();
    if (m_pictureAlbum) m_pictureAlbum->SetDefaultFolder();
  }
  // From here on ClampImageBar applies its limits; while the flag is set it returns the stored
  // height as it is.
  m_initialising = false;
  ShellHooks::instance().SetKeyboardHook(true, m_area);
  ShellHooks::instance().SetMenuHook(true);
  emit loadedStep();
}

// Maximised is the starting assumption, and it holds when there is no configuration or one of the
// four numbers is damaged. In the damaged case the album size is not read either, because the
// method returns before it.
void frmMainMDI::RestoreWindowState() {
  m_restoreMaximised = true;
  if (!m_cfg) return;
  bool broken = false;
  const auto h = pixelsOf(m_cfg->WindowState(kFormName, QStringLiteral("Height")), &broken);
  const auto l = pixelsOf(m_cfg->WindowState(kFormName, QStringLiteral("Left")), &broken);
  const auto t = pixelsOf(m_cfg->WindowState(kFormName, QStringLiteral("Top")), &broken);
  const auto w = pixelsOf(m_cfg->WindowState(kFormName, QStringLiteral("Width")), &broken);
  if (broken) return;  // a damaged state leaves the window maximised
  QRect g = geometry();
  // Each value is applied on its own, so a missing one keeps the window's present value. Height
  // and width must also be positive, while left and top may be negative, as on a screen left of
  // the main one.
  if (h && *h > 0) g.setHeight(*h);
  if (l) g.moveLeft(*l);
  if (t) g.moveTop(*t);
  if (w && *w > 0) g.setWidth(*w);
  setGeometry(g);
  const QString state = m_cfg->WindowState(kFormName, QStringLiteral("WindowState"));
  // "2" is what SaveWindowState writes for a maximised window. A window saved while minimised,
  // state 1, therefore comes back as a normal one and not as an icon.
  m_restoreMaximised = state.isEmpty() || state == QLatin1String("2");
  const QString album = m_cfg->AlbumSize(kFormName, QStringLiteral("AlbumSize"));
  if (!album.isEmpty()) {
    bool ok = false;
    const float v = album.toFloat(&ok);
    // The album size stays in twips. The upper bound keeps the conversion to int in range, and a
    // text that fails the test leaves m_albumSize as it was.
    if (ok && std::isfinite(v) && v >= 0 && v < 1e7f) m_albumSize = static_cast<int>(v);
  }
}

void frmMainMDI::SaveWindowState() {
  if (!m_cfg) return;
  // Minimised is tested first because a window can be minimised and maximised at the same time.
  const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  m_cfg->setWindowState(kFormName, QStringLiteral("WindowState"), QString::number(state));
  // The place and size are written for a normal window only, so a maximised or minimised one
  // leaves the last normal geometry in the configuration.
  if (state == 0) {
    const QRect g = geometry();
    m_cfg->setWindowState(kFormName, QStringLiteral("Height"), twipsText(g.height()));
    m_cfg->setWindowState(kFormName, QStringLiteral("Left"), twipsText(g.left()));
    m_cfg->setWindowState(kFormName, QStringLiteral("Top"), twipsText(g.top()));
    m_cfg->setWindowState(kFormName, QStringLiteral("Width"), twipsText(g.width()));
  }
  m_cfg->setAlbumSize(kFormName, QStringLiteral("AlbumSize"), QString::number(m_albumSize));
}

void frmMainMDI::NotifyError(const QString& msg) {
  ShellMessages::ask(QStringLiteral("QdPro"), msg, ShellMessages::Buttons::Ok, ShellMessages::Icon::Information,
                     ShellMessages::Answer::Ok);
}

// The reason travels to closeEvent through m_pendingReason, since close takes no argument. It is
// set back to Program afterwards, so a plain close call made elsewhere asks nobody. The result is
// false when closeEvent refused.
bool frmMainMDI::requestClose(CloseReason reason) {
  m_pendingReason = reason;
  const bool done = close();
  m_pendingReason = CloseReason::Program;
  return done;
}

// CancelExit tells whether a child refused to let the program end, so the result is turned round:
// true means the session may end. The window state is saved in both cases.
bool frmMainMDI::SessionEnding() {
  const bool refused = m_registry.CancelExit(true);
  SaveWindowState();
  return !refused;
}

void frmMainMDI::commitData(QSessionManager& manager) {
  if (!manager.allowsInteraction()) {
    // Nobody may be asked: store what can be stored and let the session go on.
    SaveWindowState();
    return;
  }
  // The questions are asked before release gives the right to interact back to the session
  // manager. cancel is called only for a refusal.
  const bool mayEnd = SessionEnding();
  manager.release();
  if (!mayEnd) manager.cancel();
}

void frmMainMDI::closeEvent(QCloseEvent* event) {
  // The window system's close box is the user's closing.
  const CloseReason reason = event->spontaneous() ? CloseReason::User : m_pendingReason;
  // A closing by the program skips the question to the children. For the other reasons a refusal
  // keeps the window open, but the window state is saved all the same; the recent files are stored
  // only when the window really closes.
  if (reason != CloseReason::Program && m_registry.CancelExit(true)) {
    SaveWindowState();
    event->ignore();
    return;
  }
  SaveWindowState();
  StoreRecentFiles();
  event->accept();
  emit closed();
}

// ----- building the menus, the toolbar and the bars

namespace {

// About 97 pixels. ClampImageBar uses it both as the room kept for the rest of the frame and as
// the smallest height of a bar pulled by the mouse.
constexpr int kFrameFloorTwips = 1450;

// A small picture of a toolbar or navigation bar command: the platform's standard
// icon where it has one.
QPixmap commandPicture(QStyle::StandardPixmap which, int size) {
  return QApplication::style()->standardIcon(which).pixmap(size, size);
}

// The platform's key of a standard command, or the program's own where the platform has none.
QKeySequence standardKey(QKeySequence::StandardKey key, const char* fallback) {
  const QKeySequence platform(key);
  return platform.isEmpty() ? QKeySequence(QLatin1String(fallback)) : platform;
}

// The child-dependent commands by menu bit.
const QStringList& bitCommands(int bit) {
  // The row number is the bit number in the mask that a child returns from GetMenuInfo, so the
  // order of the rows must not change. Bits 0 and 1, for example, give a mask of 3, which enables
  // cutting and copying in the Edit menu, the pop-ups and the toolbar together.
  static const QStringList table[8] = {
      {"mnuEditCut", "mnuTablesCut", "mnuTablesBatchCut", "mnumdiCut"},
      {"mnuEditCopy", "mnuTablesCopy", "mnuTablesBatchCopy", "mnumdiCopy"},
      {"mnuEditPaste", "mnuTablesPaste", "mnuTablesBatchPaste", "mnumdiPaste"},
      {"mnuEditDelete", "mnuTablesDelete", "mnuTablesBatchDelete"},
      {"mnuFileSave", "mnuFileSaveAs", "mnumdiSave"},
      {"mnuListingEdit"},
      {"mnuFileClose"},
      {"mnuListingChangeSite"},
  };
  return table[bit];
}

}  // namespace

// The window owns the action, and m_commands makes it reachable by name for wire and
// enableCommands. A second command of the same name would replace the first in that map, so names
// must differ. An empty key sequence sets no shortcut.
QAction* frmMainMDI::addCommand(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& keys) {
  auto* a = new QAction(caption, this);
  a->setObjectName(name);
  if (!keys.isEmpty()) a->setShortcut(keys);
  if (menu) menu->addAction(a);
  m_commands.insert(name, a);
  return a;
}

QAction* frmMainMDI::command(const QString& name) const { return m_commands.value(name); }
QMenu* frmMainMDI::popupMenu(const QString& name) const { return m_popups.value(name); }

// Only creates the commands. What they do is set in wireCommands, so a new entry here does nothing
// until its exact name is wired there, and a command that depends on the active child also needs
// its place in bitCommands.
void frmMainMDI::buildMenus() {
  QMenuBar* bar = menuBar();
  m_fileMenu = bar->addMenu(QStringLiteral("&File"));
  QMenu* f = m_fileMenu;
  addCommand(f, QStringLiteral("mnuFileNew"), QStringLiteral("&New Batch"), standardKey(QKeySequence::New, "Ctrl+N"));
  addCommand(f, QStringLiteral("mnuFileOpen"), QStringLiteral("&Open Batch..."),
             standardKey(QKeySequence::Open, "Ctrl+O"));
  addCommand(f, QStringLiteral("mnuFileClose"), QStringLiteral("C&lose Batch"), QKeySequence(QStringLiteral("Ctrl+L")));
  f->addSeparator();
  addCommand(f, QStringLiteral("mnuFileSave"), QStringLiteral("Sa&ve Batch"),
             standardKey(QKeySequence::Save, "Ctrl+S"));
  addCommand(f, QStringLiteral("mnuFileSaveAs"), QStringLiteral("Save Batch &As..."));
  f->addSeparator();
  addCommand(f, QStringLiteral("mnuFileAddImages"), QStringLiteral("Add I&mages"),
             QKeySequence(QStringLiteral("Ctrl+M")));
  addCommand(f, QStringLiteral("mnuFileAddWebImages"), QStringLiteral("Add Images from the &Web"),
             QKeySequence(QStringLiteral("Ctrl+W")));
  f->addSeparator();
  addCommand(f, QStringLiteral("mnuFileUpdate"), QStringLiteral("Update Application"));
  m_recentSeparator = f->addSeparator();
  m_recentSeparator->setVisible(false);
  // Entry 0 exists from the start, hidden and without caption.
  QAction* first = addCommand(f, QStringLiteral("mnuFileRecent1"), QString());
  first->setVisible(false);
  m_recent << first;
  // Kept because AddRecentFile inserts further recent files just before this entry.
  m_exit =
      addCommand(f, QStringLiteral("mnuFileExit"), QStringLiteral("E&xit"), standardKey(QKeySequence::Quit, "Ctrl+Q"));

  QMenu* e = bar->addMenu(QStringLiteral("&Edit"));
  addCommand(e, QStringLiteral("mnuEditCut"), QStringLiteral("Cu&t"), standardKey(QKeySequence::Cut, "Ctrl+X"));
  addCommand(e, QStringLiteral("mnuEditCopy"), QStringLiteral("&Copy"), standardKey(QKeySequence::Copy, "Ctrl+C"));
  addCommand(e, QStringLiteral("mnuEditPaste"), QStringLiteral("&Paste"), standardKey(QKeySequence::Paste, "Ctrl+V"));
  addCommand(e, QStringLiteral("mnuEditDelete"), QStringLiteral("&Delete"), standardKey(QKeySequence::Delete, "Del"));
  e->addSeparator();
  addCommand(e, QStringLiteral("mnuEditPreferences"), QStringLiteral("Pre&ferences"));
  addCommand(e, QStringLiteral("mnuEditProfileManager"), QStringLiteral("Profile &Manager"));

  QMenu* v = bar->addMenu(QStringLiteral("&View"));
  addCommand(v, QStringLiteral("mnuViewImageBar"), QStringLiteral("&Hide/Show Image Bar"),
             QKeySequence(QStringLiteral("Ctrl+H")));
  addCommand(v, QStringLiteral("mnuViewInventory"), QStringLiteral("Inven&tory Manager"),
             QKeySequence(QStringLiteral("Ctrl+T")));

  QMenu* l = bar->addMenu(QStringLiteral("&Listing"));
  addCommand(l, QStringLiteral("mnuListingNew"), QStringLiteral("&New Batch Listing"));
  addCommand(l, QStringLiteral("mnuListingEdit"), QStringLiteral("&Edit Batch Listing"));
  addCommand(l, QStringLiteral("mnuListingChangeSite"), QStringLiteral("&Change Site"));
  addCommand(l, QStringLiteral("mnuListingNewInventory"), QStringLiteral("New &Inventory Listing"));

  QMenu* t = bar->addMenu(QStringLiteral("&Tools"));
  addCommand(t, QStringLiteral("mnuToolsStamps"), QStringLiteral("&Stamps"));
  addCommand(t, QStringLiteral("mnuToolsInvImporter"), QStringLiteral("In&ventory Importer"));
  addCommand(t, QStringLiteral("mnuToolsBatchImporter"), QStringLiteral("&Batch Importer"));
  t->addSeparator();
  addCommand(t, QStringLiteral("mnuToolsQuendal"), QStringLiteral("&Quendal"));
  addCommand(t, QStringLiteral("mnuToolsSellerToolkit"), QStringLiteral("Seller Toolkit"));
  addCommand(t, QStringLiteral("mnuToolsPSM"), QStringLiteral("&Post Sale Management"));

  m_windowMenu = bar->addMenu(QStringLiteral("&Window"));
  addCommand(m_windowMenu, QStringLiteral("mnuWindowCascade"), QStringLiteral("&Cascade"));
  addCommand(m_windowMenu, QStringLiteral("mnuWindowTileV"), QStringLiteral("Tile &Vertically"));
  addCommand(m_windowMenu, QStringLiteral("mnuWindowTileH"), QStringLiteral("Tile &Horizontally"));
  // The list of windows is made anew at each opening of the menu, so it needs no upkeep when
  // children come, go or change their titles.
  connect(m_windowMenu, &QMenu::aboutToShow, this, &frmMainMDI::updateWindowMenu);

  QMenu* h = bar->addMenu(QStringLiteral("&Help"));
  addCommand(h, QStringLiteral("mnuHelpGetStarted"), QStringLiteral("Get &Started"));
  addCommand(h, QStringLiteral("mnuHelpTour"), QStringLiteral("&Online Tour"),
             standardKey(QKeySequence::HelpContents, "F1"));
  h->addSeparator();
  addCommand(h, QStringLiteral("mnuHelpOnline"), QStringLiteral("Online Hel&p"));
  addCommand(h, QStringLiteral("mnuHelpFAQ"), QStringLiteral("Online FA&Q"));
  h->addSeparator();
  addCommand(h, QStringLiteral("mnuHelpAnnouncements"), QStringLiteral("Announcements"));
  addCommand(h, QStringLiteral("mnuHelpAbout"), QStringLiteral("&About Quendal Pro"));

  // The hidden pop-ups the child windows show; their entries carry no shortcut (the
  // Edit menu's have them).
  auto popup = [this](const QString& name) {
    auto* m = new QMenu(name, this);
    m->setObjectName(name);
    m_popups.insert(name, m);
    return m;
  };
  QMenu* folders = popup(QStringLiteral("Folders"));
  addCommand(folders, QStringLiteral("mnuFoldersAdd"), QStringLiteral("Add Folder"));
  addCommand(folders, QStringLiteral("mnuFoldersRename"), QStringLiteral("Rename Folder"));
  addCommand(folders, QStringLiteral("mnuFoldersDelete"), QStringLiteral("Delete Folder"));
  // The names are put together from the pop-up's name: "TablesBatch" gives mnuTablesBatchCut,
  // mnuTablesBatchCopy and so on. wireCommands and bitCommands rely on exactly these names.
  for (const QString& name : {QStringLiteral("Tables"), QStringLiteral("TablesBatch")}) {
    QMenu* m = popup(name);
    const QString prefix = QStringLiteral("mnu") + name;
    addCommand(m, prefix + QStringLiteral("Cut"), QStringLiteral("Cu&t"));
    addCommand(m, prefix + QStringLiteral("Copy"), QStringLiteral("&Copy"));
    addCommand(m, prefix + QStringLiteral("Paste"), QStringLiteral("&Paste"));
    addCommand(m, prefix + QStringLiteral("Delete"), QStringLiteral("&Delete"));
  }
  addCommand(m_popups.value(QStringLiteral("TablesBatch")), QStringLiteral("mnuTablesBatchRecurring"),
             QStringLiteral("&Add Recurring"));
}

QList<ToolbarBuilder::Button> frmMainMDI::MakeMdiToolbarItemList() const {
  // Without a configuration the image is the bare file name, such as "new.ico".
  const QString icons = m_cfg ? m_cfg->IconsDir() + QLatin1Char('/') : QString();
  auto button = [&](const char* key, const char* file, const char* tip) {
    ToolbarBuilder::Button b;
    b.Key = QLatin1String(key);
    b.Image = icons + QLatin1String(file);
    b.ToolTipText = QLatin1String(tip);
    return b;
  };
  ToolbarBuilder::Button placeholder;
  placeholder.Style = 4;
  return {button("mnumdiNew", "new.ico", "Create a New Batch"),
          button("mnumdiOpen", "open.ico", "Open an Existing Batch"),
          button("mnumdiSave", "save.ico", "Save a Batch"),
          placeholder,
          button("mnumdiCut", "cut.ico", "Cut"),
          button("mnumdiCopy", "copy.ico", "Copy"),
          button("mnumdiPaste", "paste.ico", "Paste"),
          placeholder,
          button("mnumdiSpecialOffers", "sitespecials2.ico", "Announcements")};
}

void frmMainMDI::buildToolbar() {
  constexpr int kSize = 24;
  const std::pair<const char*, QStyle::StandardPixmap> pictures[] = {
      {"mnumdiNew", QStyle::SP_FileIcon},
      {"mnumdiCRM", QStyle::SP_FileDialogContentsView},
      {"mnumdiPAM", QStyle::SP_FileDialogDetailedView},
      {"mnumdiSettings", QStyle::SP_FileDialogInfoView},
      {"mnumdiOpen", QStyle::SP_DialogOpenButton},
      {"mnumdiSave", QStyle::SP_DialogSaveButton},
      {"mnumdiCut", QStyle::SP_TrashIcon},
      {"mnumdiCopy", QStyle::SP_FileLinkIcon},
      {"mnumdiPaste", QStyle::SP_ArrowDown},
      {"mnumdiToggleAlbum", QStyle::SP_TitleBarShadeButton},
      {"mnumdiInventory", QStyle::SP_DirIcon},
      {"mnumdiSpecialOffers", QStyle::SP_MessageBoxInformation},
      {"mnumdiSync", QStyle::SP_BrowserReload},
      {"DragIcon", QStyle::SP_FileLinkIcon},
  };
  // The pictures are stored under the same keys that the toolbar's buttons carry, and
  // CreateToolbar receives both. Some keys here belong to no button of the present toolbar.
  for (const auto& [key, which] : pictures) m_images.insert(QLatin1String(key), QIcon(commandPicture(which, kSize)));
  m_toolbar = addToolBar(QStringLiteral("Toolbar"));
  m_toolbar->setObjectName(QStringLiteral("tbToolBar"));
  m_toolbar->setMovable(false);
  ToolbarBuilder::CreateToolbar(m_toolbar, MakeMdiToolbarItemList(), m_images);
  // Named toolbar actions join the menu commands in m_commands, so that wire and enableCommands
  // treat both alike. Actions without a name, which nothing could look up, are left out.
  for (QAction* a : m_toolbar->actions())
    if (!a->objectName().isEmpty()) m_commands.insert(a->objectName(), a);
}

// Describes the navigation bar as a bag of numbered properties that buildNavBar hands to
// ReadProperties. The position of an item in the table is the number navItemClick receives, so a
// change of order here needs the same change in its switch, and a new item also a higher
// MenuItemsMax1.
QVariantMap frmMainMDI::NavBarProperties() {
  constexpr int kSize = 32;
  const std::pair<const char*, QStyle::StandardPixmap> items[] = {
      {"Synchronize", QStyle::SP_BrowserReload},
      {"Inventory", QStyle::SP_DirIcon},
      {"Preferences", QStyle::SP_FileDialogDetailedView},
      {"Quendal", QStyle::SP_DesktopIcon},
      {"Post Sale Management", QStyle::SP_FileDialogContentsView},
      {"Show / Hide Image Bar", QStyle::SP_TitleBarShadeButton},
  };
  QVariantMap bag;
  bag.insert(QStringLiteral("MenusMax"), 1);
  bag.insert(QStringLiteral("MenuCaption1"), QString());
  bag.insert(QStringLiteral("MenuItemsMax1"), 6);
  int i = 1;
  for (const auto& [caption, which] : items) {
    // The first digit is the menu and the second the item, both from 1: "MenuItemCaption13" is the
    // third item of menu 1, Preferences.
    bag.insert(QStringLiteral("MenuItemCaption1%1").arg(i), QLatin1String(caption));
    bag.insert(QStringLiteral("MenuItemIcon1%1").arg(i), commandPicture(which, kSize));
    ++i;
  }
  return bag;
}

// The palette is changed on the panel itself and filled by it, which gives the strip its colour
// around the bar.
void frmMainMDI::buildNavBar() {
  m_navPanel = new QWidget;
  m_navPanel->setObjectName(QStringLiteral("picNavBar"));
  m_navPanel->setAutoFillBackground(true);
  QPalette pal = m_navPanel->palette();
  pal.setColor(QPalette::Window, ShellColors::LinkColor());
  m_navPanel->setPalette(pal);
  m_navPanel->setFixedWidth(84);
  auto* layout = new QVBoxLayout(m_navPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  m_navBar = new LeftNavBar;
  m_navBar->ReadProperties(NavBarProperties());
  layout->addWidget(m_navBar);
  connect(m_navBar, &LeftNavBar::MenuItemClick, this, &frmMainMDI::navItemClick);
}

// Stacks three parts without gaps: the thin strip for pulling, the tabs and the pages. Each page
// starts as an empty slot, and setAlbums places an album in it later, so the bar can be built
// before the albums exist.
void frmMainMDI::buildImageBar() {
  m_imageBar = new QWidget;
  m_imageBar->setObjectName(QStringLiteral("picImageBar"));
  auto* layout = new QVBoxLayout(m_imageBar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_resizeBar = new QWidget;
  m_resizeBar->setObjectName(QStringLiteral("picResizeBar"));
  m_resizeBar->setFixedHeight(4);
  m_resizeBar->setCursor(Qt::SizeVerCursor);
  // The strip is a plain widget; its mouse events are handled in eventFilter of this window. It
  // lies at the top edge of the bar, which the height calculation there relies on.
  m_resizeBar->installEventFilter(this);
  layout->addWidget(m_resizeBar);
  m_tabs = new QTabBar;
  m_tabs->setObjectName(QStringLiteral("tabImages"));
  m_tabs->addTab(QStringLiteral("Standard Images"));
  m_tabs->addTab(QStringLiteral("Glintline Images"));
  m_tabs->setExpanding(false);
  layout->addWidget(m_tabs);
  m_albums = new QStackedWidget;
  // The slots are added in the order of the tabs, so tab index and page index are the same: 0 for
  // the pictures, 1 for the other album.
  for (int i = 0; i < 2; ++i) {
    m_slots[i] = new QWidget;
    m_slots[i]->setObjectName(i == 0 ? QStringLiteral("pictureAlbumSlot") : QStringLiteral("glintAlbumSlot"));
    auto* slotLayout = new QVBoxLayout(m_slots[i]);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_albums->addWidget(m_slots[i]);
  }
  layout->addWidget(m_albums, 1);
  connect(m_tabs, &QTabBar::currentChanged, this, &frmMainMDI::tabChanged);
}

// Takes the two albums, either of which may be null, puts them into their slots and ties their
// signals to this window. It may be called before or after Load: before it, Load initialises the
// albums; after it, this method does so itself at the end.
void frmMainMDI::setPictureAlbums(ctlAlbum* pictures, GlintAlbum* glints) {
  m_pictureAlbum = pictures;
  m_glintAlbum = glints;
  setAlbums(pictures, glints);
  if (pictures) {
    // The album moves the items of this object when pictures are dropped on a folder;
    // albumDragStarted fills the same object at the start of a drag.
    pictures->setDragTransfer(&m_drag);
    connect(pictures, &ctlAlbum::SelectionChanged, this,
            [this] { KyGlobals::KyApp().setSelectedImages(m_pictureAlbum->GetSelectedImages()); });
    connect(pictures, &ctlAlbum::SelectionKeyed, this, [this](int index) { m_pictureAlbum->SetSelected(index); });
    connect(pictures, &ctlAlbum::ImagesDragStarted, this,
            [this](bool bList, int iIndex) { albumDragStarted(false, bList, iIndex); });
  }
  if (glints)
    connect(glints, &GlintAlbum::ImagesDragStarted, this, [this](bool bList) { albumDragStarted(true, bList, 0); });
  // The services are passed in again, as a copy, because two of their effects depend on the album:
  // the default for adding pictures and the way its deletions are synchronised.
  setServices(m_services);
  if (m_loaded) {
    if (pictures) pictures->Initialize();
    if (glints) glints->Init();
  }
}

// The selection is put into m_drag before OLEDrag starts, because the target of a drop finds the
// pictures there. Clearing first keeps those of an earlier drag out. The index matters for the
// picture album only; the other one gets along without it.
void frmMainMDI::albumDragStarted(bool glint, bool bList, int iIndex) {
  m_drag.Clear();  // the pictures stay the library's: nothing is released
  const auto images = glint ? m_glintAlbum->GetSelectedImages() : m_pictureAlbum->GetSelectedImages();
  if (images)
    for (const Variant& image : images->items()) m_drag.DataArr()->Add(image);
  if (glint)
    m_glintAlbum->OLEDrag(bList);
  else
    m_pictureAlbum->OLEDrag(bList, iIndex);
}

// Lists the library's pictures in the album; without an album or a library it does nothing. The
// check argument goes on to addImage: it is false for the first fill in Load and true for the
// postponed one.
void frmMainMDI::FillPictureAlbum(bool check) {
  if (!m_pictureAlbum) return;
  auto list = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
  if (!list) return;
  // The matching EndUpdate must run in all cases. An error while adding is therefore caught and
  // logged in between, and the pictures added up to then stay listed.
  m_pictureAlbum->BeginUpdate();
  try {
    for (const auto& image : list->Images()) m_pictureAlbum->addImage(image, false, check);
  } catch (const std::exception& e) {
    KyGlobals::KyAppLog(QStringLiteral("frmMainMDI FillPictureAlbum error: ") + QString::fromUtf8(e.what()));
  }
  m_pictureAlbum->EndUpdate();
}

// Works like FillPictureAlbum, without an update bracket or a duplicate check. An error ends the
// filling and is logged.
void frmMainMDI::FillGlintAlbum() {
  if (!m_glintAlbum) return;
  auto list = KyGlobals::KyApp().memberAs<CUsrGlintList>(AppMember::GlintList);
  if (!list) return;
  try {
    for (const auto& image : list->glints()) m_glintAlbum->addImage(image);
  } catch (const std::exception& e) {
    KyGlobals::KyAppLog(QStringLiteral("frmMainMDI FillGlintAlbum error: ") + QString::fromUtf8(e.what()));
  }
}

// The first activation of a window whose pictures were postponed: the core reads
// the picture folders now and each picture is listed once.
void frmMainMDI::fillPostponedAlbums() {
  // Without an album the flag stays unset, so a later activation can still do the filling.
  if (m_picturesFilled || (!m_pictureAlbum && !m_glintAlbum)) return;
  // Set before the work starts, so that another activation during the reading of the folders does
  // not begin a second fill.
  m_picturesFilled = true;
  CKyApp& app = KyGlobals::KyApp();
  // The library must be read before the albums are filled, since they list what it then holds. The
  // application's initialising mark is cleared after both fills, and the default folder is chosen
  // after that.
  app.ExecuteInitImgList();
  FillPictureAlbum(true);
  FillGlintAlbum();
  app.setIsInitializing(false);
  if (m_pictureAlbum) m_pictureAlbum->SetDefaultFolder();
  refreshUpdateAppMenu();
}

// A null album leaves its slot as it is. Adding the widget to the slot's layout also makes the
// slot its parent, which then owns it.
void frmMainMDI::setAlbums(QWidget* pictureAlbum, QWidget* glintAlbum) {
  QWidget* albums[2] = {pictureAlbum, glintAlbum};
  for (int i = 0; i < 2; ++i)
    if (albums[i]) {
      m_slots[i]->layout()->addWidget(albums[i]);
      albums[i]->show();  // seen as soon as its tab is
    }
}

QWidget* frmMainMDI::albumSlot(bool glint) const { return m_slots[glint ? 1 : 0]; }

void frmMainMDI::tabChanged(int index) {
  m_albums->setCurrentIndex(index == 1 ? 1 : 0);
  // The choice is kept here for GetSelectedImages and also told to the application object, so code
  // without access to this window can see it.
  m_glintSelected = index == 1;
  KyGlobals::KyApp().setGlintTabSelected(m_glintSelected);
}

// The result is never null. The album of the chosen tab answers first; if there is none, the
// selectedImages service is asked, and if that is absent or gives nothing, the result is an empty
// array. Callers can thus go through the items without a test.
std::shared_ptr<CUtlArray> frmMainMDI::GetSelectedImages() const {
  if (m_glintSelected ? m_glintAlbum != nullptr : m_pictureAlbum != nullptr) {
    auto images = m_glintSelected ? m_glintAlbum->GetSelectedImages() : m_pictureAlbum->GetSelectedImages();
    return images ? images : CUtlArray::create();
  }
  if (m_services.selectedImages) {
    if (auto images = m_services.selectedImages(m_glintSelected)) return images;
  }
  return CUtlArray::create();
}

std::shared_ptr<CUtlArray> frmMainMDI::AddNewImage(bool bAllowDuplicate) {
  // Without the album the caller gets an empty array, the same as if no picture had been added.
  if (!m_pictureAlbum) return CUtlArray::create();
  return m_pictureAlbum->AddNewImage(bAllowDuplicate);
}

// A name without an action is passed over silently, so a misspelt name shows up only as a command
// that does nothing. The handler is copied into the connection and may be a temporary.
void frmMainMDI::wire(const QString& name, const std::function<void()>& handler) {
  if (QAction* a = command(name)) connect(a, &QAction::triggered, this, [handler] { handler(); });
}

// Must run after buildMenus and buildToolbar, which create the actions. A menu entry and its
// toolbar button have different names and are wired separately to the same work.
void frmMainMDI::wireCommands() {
  wire(QStringLiteral("mnuFileNew"), [this] { NewBatchManager(); });
  wire(QStringLiteral("mnumdiNew"), [this] { NewBatchManager(); });
  wire(QStringLiteral("mnuFileOpen"), [this] { OpenBatchManager(); });
  wire(QStringLiteral("mnumdiOpen"), [this] { OpenBatchManager(); });
  wire(QStringLiteral("mnuFileClose"), [this] {
    if (IForm* f = ActiveIForm()) f->FileClose();
  });
  for (const char* name : {"mnuFileSave", "mnumdiSave"})
    wire(QLatin1String(name), [this] {
      if (IForm* f = ActiveIForm()) f->FileSave();
    });
  wire(QStringLiteral("mnuFileSaveAs"), [this] {
    if (IForm* f = ActiveIForm()) f->FileSaveAs(true);
  });
  wire(QStringLiteral("mnuFileAddImages"), [this] {
    // The service is looked up at each click, so a later setServices takes effect without new
    // wiring. The test guards the case that none is set.
    if (m_services.addImages) m_services.addImages();
  });
  wire(QStringLiteral("mnuFileAddWebImages"), [this] {
    if (m_services.addWebImages) m_services.addWebImages(this);
  });
  wire(QStringLiteral("mnuFileUpdate"), [this] {
    frmUpdateApp offer(frmUpdateApp::programServices(&m_registry), this);
    offer.AskIfUpdate(true, true);
  });
  wire(QStringLiteral("mnuFileExit"), [this] {
    // The list is written before the question to the children, so it is stored even if one of them
    // keeps the window open. The reason User is what makes closeEvent ask them.
    StoreRecentFiles();
    requestClose(CloseReason::User);
  });
  for (const QString& prefix :
       {QStringLiteral("mnuEdit"), QStringLiteral("mnuTables"), QStringLiteral("mnuTablesBatch")}) {
    // The flag says whether the selection is deleted after it has been copied: true cuts, false
    // only copies.
    wire(prefix + QStringLiteral("Cut"), [this] { editCut(true); });
    wire(prefix + QStringLiteral("Copy"), [this] { editCut(false); });
    wire(prefix + QStringLiteral("Paste"), [this] { editPaste(); });
    wire(prefix + QStringLiteral("Delete"), [this] { editDelete(); });
  }
  wire(QStringLiteral("mnumdiCut"), [this] { editCut(true); });
  wire(QStringLiteral("mnumdiCopy"), [this] { editCut(false); });
  wire(QStringLiteral("mnumdiPaste"), [this] { editPaste(); });
  wire(QStringLiteral("mnuEditPreferences"), [this] { ShowQuickPrefs(); });
  wire(QStringLiteral("mnuEditProfileManager"), [this] { ShowProfileManager(); });
  wire(QStringLiteral("mnuViewImageBar"), [this] { ToggleImageBar(); });
  wire(QStringLiteral("mnuViewInventory"), [this] { ShowInventoryManager(); });
  wire(QStringLiteral("mnuListingNew"), [this] { newBatchListing(); });
  wire(QStringLiteral("mnuListingEdit"), [this] { editBatchListing(); });
  wire(QStringLiteral("mnuListingChangeSite"), [this] { changeSite(); });
  wire(QStringLiteral("mnuListingNewInventory"), [this] { newInventoryListing(); });
  wire(QStringLiteral("mnuToolsStamps"), [this] { postage(); });
  wire(QStringLiteral("mnuToolsInvImporter"), [this] { inventoryImporter(); });
  wire(QStringLiteral("mnuToolsBatchImporter"), [this] {
    if (m_services.batchImporter) m_services.batchImporter();
  });
  wire(QStringLiteral("mnuToolsQuendal"), [this] { browse(QStringLiteral("acp"), true); });
  wire(QStringLiteral("mnuToolsSellerToolkit"), [this] { browse(QStringLiteral("sellertoolkit"), false); });
  wire(QStringLiteral("mnuToolsPSM"), [this] { browse(QStringLiteral("psm"), false); });
  wire(QStringLiteral("mnuWindowCascade"), [this] { m_area->cascadeSubWindows(); });
  wire(QStringLiteral("mnuWindowTileV"), [this] { tileChildren(true); });
  wire(QStringLiteral("mnuWindowTileH"), [this] { tileChildren(false); });
  wire(QStringLiteral("mnuHelpGetStarted"), [this] { browse(QStringLiteral("getstarted"), false); });
  wire(QStringLiteral("mnuHelpTour"), [this] { browse(QStringLiteral("onlinetour"), false); });
  wire(QStringLiteral("mnuHelpOnline"), [this] { browse(QStringLiteral("help"), false); });
  wire(QStringLiteral("mnuHelpFAQ"), [this] { browse(QStringLiteral("faq"), false); });
  for (const char* name : {"mnuHelpAnnouncements", "mnumdiSpecialOffers"})
    wire(QLatin1String(name), [this] {
      frmAnnouncements box(this);
      box.Display();
    });
  wire(QStringLiteral("mnuHelpAbout"), [] {
    frmSplash about;
    // The about box gets the present debug setting and a function to change it, so it needs no
    // knowledge of the application object.
    about.helpAbout(KyGlobals::KyApp().DebugMode(), [](bool on) { KyGlobals::KyApp().setDebugMode(on); });
  });
  // The inventory manager's folder commands, by the name of its member.
  const std::pair<const char*, const char*> folders[] = {{"mnuFoldersAdd", "cmdAddFolder_click"},
                                                         {"mnuFoldersRename", "cmdRenameFolder_click"},
                                                         {"mnuFoldersDelete", "cmdDeleteFolder_click"}};
  // The member is called by its name on whatever child is active. A child without such a slot or
  // invokable method does nothing, so these commands need no test for the kind of window. Renaming
  // the member there breaks the link without a compile error.
  for (const auto& [name, member] : folders)
    wire(QLatin1String(name), [this, member] {
      if (QWidget* child = m_registry.ActiveChild()) QMetaObject::invokeMethod(child, member);
    });
  wire(QStringLiteral("mnuTablesBatchRecurring"), [this] { RecurringItem(); });
  // Entry 1 exists from the start and is wired here; AddRecentFile wires each further entry when
  // it creates it.
  connect(m_recent.first(), &QAction::triggered, this, [this] { OpenRecentFile(1); });
}

void frmMainMDI::enableCommands(const QStringList& names, bool on) {
  for (const QString& n : names)
    if (QAction* a = command(n)) a->setEnabled(on);
}

// If the caller brings no way to add pictures and there is an album, the album's own AddNewImage
// takes that place. This comes before applyServices, which would otherwise switch the menu entry
// off. The menus are refreshed last because Add Recurring depends on a service as well.
void frmMainMDI::setServices(MainWindowServices services) {
  m_services = std::move(services);
  if (!m_services.addImages && m_pictureAlbum) m_services.addImages = [this] { m_pictureAlbum->AddNewImage(); };
  applyServices();
  RefreshMenus(false);
}

// Turns commands on or off by whether their service is there. It is run again at each change of
// services or albums, so a command whose service has gone is disabled again.
void frmMainMDI::applyServices() {
  const MainWindowServices& s = m_services;
  enableCommands({"mnuFileNew", "mnumdiNew", "mnuListingNew"}, bool(s.newBatchManager));
  enableCommands({"mnuFileOpen", "mnumdiOpen"}, bool(s.openBatchFile));
  for (QAction* a : m_recent) a->setEnabled(bool(s.openBatchFile));
  enableCommands({"mnuFileAddImages"}, bool(s.addImages));
  enableCommands({"mnuFileAddWebImages"}, bool(s.addWebImages));
  enableCommands({"mnuEditPreferences"}, bool(s.makeQuickPrefs));
  enableCommands({"mnuEditProfileManager"}, bool(s.makeProfileManager));
  enableCommands({"mnuViewInventory", "mnuListingNewInventory"}, bool(s.makeInvManager));
  enableCommands({"mnuToolsInvImporter"}, bool(s.inventoryImporter));
  enableCommands({"mnuToolsBatchImporter"}, bool(s.batchImporter));
  // This command is only turned off here, never on: whether it may be used also depends on the
  // selection, which ApplyMenuInfo tests.
  if (!s.askRecurrence) enableCommands({"mnuTablesBatchRecurring"}, false);
  // The album's deletions go through the main window's upload (its guard, the
  // progress window) when the program has that window; else the album runs the
  // pictures' synchronisation itself.
  if (m_pictureAlbum) {
    if (s.syncBatches)
      m_pictureAlbum->setSyncRunner([this] { return DoSync(true, false); });
    else
      m_pictureAlbum->setSyncRunner([] { return AlbumPictureSync::run(); });
  }
}

// ----- enabling the child commands

IBatchWindow* frmMainMDI::ActiveBatchWindow() const { return dynamic_cast<IBatchWindow*>(m_registry.ActiveChild()); }

// With clear set, the child is not asked and its commands all go off. Otherwise a batch window is
// first asked whether it is an import preview, which has a fixed set of commands; other windows go
// straight to ApplyMenuInfo.
void frmMainMDI::RefreshMenus(bool clear) {
  if (!clear) {
    if (IBatchWindow* batch = ActiveBatchWindow()) {
      RefreshMenusByBehavior(batch->IsValidator());
      return;
    }
  }
  ApplyMenuInfo(clear);
}

void frmMainMDI::RefreshMenusByBehavior(bool bValidator) {
  if (!bValidator) {
    ApplyMenuInfo(false);
    return;
  }
  // An import preview: only Edit Batch Listing among the child commands.
  for (int bit = 0; bit < 8; ++bit) enableCommands(bitCommands(bit), false);
  enableCommands({"mnuTablesBatchRecurring"}, false);
  enableCommands(bitCommands(5), true);
}

// Asks the active child for its mask and applies it bit by bit. A child that throws counts as one
// that offers nothing, so a fault in it does not leave the previous window's commands enabled.
void frmMainMDI::ApplyMenuInfo(bool clear) {
  IForm* child = ActiveIForm();
  if (!child || clear) {
    for (int bit = 0; bit < 8; ++bit) enableCommands(bitCommands(bit), false);
    return;  // Add Recurring keeps its state
  }
  QString objectName;
  qint32 bits = 0;
  try {
    child->GetMenuInfo(m_edit, objectName, bits);
  } catch (...) {
    bits = 0;
  }
  // A mask of 34 has bits 1 and 5 set: copying and Edit Batch Listing go on, and the other six
  // rows go off.
  for (int bit = 0; bit < 8; ++bit) enableCommands(bitCommands(bit), (bits & (1 << bit)) != 0);
  // Exactly one selected listing is needed, the same condition that RecurringItem checks before it
  // starts. Windows that are no batch leave this command as it was.
  if (IBatchWindow* batch = ActiveBatchWindow())
    enableCommands({"mnuTablesBatchRecurring"}, m_services.askRecurrence && batch->SelectedCount() == 1);
}

// Run on loading, after a postponed fill and after each synchronisation, the points at which the
// answer may have changed.
void frmMainMDI::refreshUpdateAppMenu() { enableCommands({"mnuFileUpdate"}, KyGlobals::VersionNeedToUpdate()); }

void frmMainMDI::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The state m_loaded keeps an early activation from touching albums that Load has not
  // initialised yet.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_loaded) {
    fillPostponedAlbums();
    RefreshMenus(false);
  }
}

// ----- the edit commands, through the edit transfer object

void frmMainMDI::editCut(bool withDelete) {
  IForm* child = ActiveIForm();
  if (!child) return;
  // The transfer object is emptied before the child writes to it, so nothing from an earlier copy
  // remains beside the new content.
  m_edit.HardClear();
  child->EditMenuCopy(m_edit);
  m_edit.CopyToExtClip();
  // The deletion must come after the copy is complete, in the transfer object as well as on the
  // outer clipboard; the other way round there would be nothing left to copy.
  if (withDelete) child->EditMenuDelete();
  RefreshMenus(false);
}

void frmMainMDI::editPaste() {
  // The child receives the transfer object and decides for itself what of it fits; without an
  // active child the command does nothing.
  if (IForm* child = ActiveIForm()) child->EditMenuPaste(m_edit);
}

void frmMainMDI::editDelete() {
  IForm* child = ActiveIForm();
  if (!child) return;
  child->EditMenuDelete();
  RefreshMenus(false);
}

// ----- batches and listings

void frmMainMDI::showMessage(const QString& text, const QString& title, ShellMessages::Icon icon) {
  ShellMessages::ask(title, text, ShellMessages::Buttons::Ok, icon, ShellMessages::Answer::Ok);
}

void frmMainMDI::NewBatchManager() {
  if (m_services.newBatchManager) m_services.newBatchManager();
}

// Lets the user pick several files and opens them one after another. A cancelled dialog gives an
// empty list, so nothing happens. The dialog starts in the batch folder, or in the system's choice
// without a configuration.
void frmMainMDI::OpenBatchManager() {
  if (!m_services.openBatchFile) return;
  const QString start = m_cfg ? m_cfg->BatchDir() : QString();
  const QStringList files = QFileDialog::getOpenFileNames(
      this, QStringLiteral("Open Batch"), start,
      QStringLiteral("Tarsel Batch (*.kyb);;MisterLister Collection (*.mrl);;ZuzudodEzarevide Classic Batch "
                     "(aa2.mdb);;ZuzudodEzarevide Pro Batch (aap.mdb)"));
  for (const QString& path : files) OpenBatchFile(path);
}

// Both the file dialog and the recent files lead here. An exception from the service counts as not
// opened, so the callers need no handling of their own, and the recent list is left unchanged.
bool frmMainMDI::OpenBatchFile(const QString& path) {
  if (!m_services.openBatchFile) return false;
  bool opened = false;
  try {
    opened = m_services.openBatchFile(path);
  } catch (...) {
    opened = false;
  }
  // Only a batch that opened is worth offering again.
  if (opened) UpdateMRUFL(path);
  return opened;
}

void frmMainMDI::newBatchListing() {
  try {
    IBatchWindow* batch = ActiveBatchWindow();
    // Without an active batch window a new one is made for the listing; if the service is absent
    // nothing happens, while a service that returns no window is an error. An import preview takes
    // no new listings, so the command ends there.
    if (!batch) {
      if (!m_services.newBatchManager) return;
      batch = m_services.newBatchManager();
      if (!batch) throw std::runtime_error("no batch window");
    } else if (batch->IsValidator()) {
      return;
    }
    batch->AddItem();
  } catch (...) {
    showMessage(KyGlobals::KyAppConst().MSG_NO_SITE(), QStringLiteral("QdPro"), ShellMessages::Icon::Critical);
  }
}

void frmMainMDI::editBatchListing() {
  try {
    IBatchWindow* batch = ActiveBatchWindow();
    // The throw leads to the same message as an error inside the batch window.
    if (!batch) throw std::runtime_error("no batch window");
    batch->EditSelItem();
  } catch (...) {
    showMessage(KyGlobals::KyAppConst().MSG_NO_SITE(), QStringLiteral("QdPro"), ShellMessages::Icon::Critical);
  }
}

void frmMainMDI::changeSite() {
  QWidget* child = m_registry.ActiveChild();
  if (!child) return;
  // The class name carries its namespace, as in "ky::frmBatchItemStorefrontEdit", so its end is
  // compared and not the whole. The name is text here, so renaming that class would silently
  // switch this check off.
  if (QLatin1String(child->metaObject()->className()).endsWith(QLatin1String("frmBatchItemStorefrontEdit"))) {
    showMessage(QStringLiteral("You cannot change the site for a Fixed Price Item !"), QStringLiteral("QdPro"),
                ShellMessages::Icon::Critical);
    return;
  }
  // Called by name, so a child without this member is simply left alone.
  QMetaObject::invokeMethod(child, "PerformChangeSite");
}

// Gets the window of this key from the registry, with make as the way to create it, and then opens
// it. Without make the result is null, which is how an absent service shows itself to the caller.
QWidget* frmMainMDI::singleWindow(const QString& key, const std::function<QWidget*()>& make) {
  if (!make) return nullptr;
  QWidget* w = m_registry.GetSingleForm(key, true, [&]() -> QWidget* {
    QWidget* made = make();
    // A window that already has a parent has been placed by its maker; adding it again would wrap
    // it in a second frame.
    if (made && !made->parentWidget()) m_area->addSubWindow(made);
    return made;
  });
  FormRegistry::doOpen(w, true);
  return w;
}

void frmMainMDI::newInventoryListing() {
  try {
    QWidget* inv = singleWindow(FormRegistry::kInvManager, m_services.makeInvManager);
    // A missing window and a window without an invokable AddItem end in the same message below.
    if (!inv || !QMetaObject::invokeMethod(inv, "AddItem")) throw std::runtime_error("no inventory manager");
  } catch (...) {
    showMessage(KyGlobals::KyAppConst().MSG_NO_SITE(), QStringLiteral("QdPro"), ShellMessages::Icon::Critical);
  }
}

void frmMainMDI::ShowQuickPrefs() { singleWindow(FormRegistry::kQuickPrefs, m_services.makeQuickPrefs); }
void frmMainMDI::ShowProfileManager() { singleWindow(FormRegistry::kPreferences3, m_services.makeProfileManager); }

void frmMainMDI::ShowInventoryManager() {
  if (!m_services.makeInvManager) return;
  // A null list means that the inventory could not be loaded. The manager is then not opened at
  // all, so it cannot work on an empty list in place of the seller's data.
  if (!KyGlobals::KyApp().UsrInvList()) {
    // The file is named, and left as it is for the seller or support to look at.
    const QString file = m_cfg ? QDir::toNativeSeparators(CUsrInvList::FilePathOf(*m_cfg)) : QString();
    showMessage(file.isEmpty() ? QStringLiteral("Error loading inventory !")
                               : QStringLiteral("Error loading inventory !\r\n\r\nThe file '") + file +
                                     QStringLiteral("' could not be read. It is kept as it is."),
                QStringLiteral("QdPro"), ShellMessages::Icon::Critical);
    return;
  }
  singleWindow(FormRegistry::kInvManager, m_services.makeInvManager);
}

void frmMainMDI::inventoryImporter() {
  // The test must come before the list is dropped further down, so that the application's list is
  // not taken away while the manager's window is open.
  if (m_registry.Contains(FormRegistry::kInvManager)) {
    showMessage(QStringLiteral("Inventory manager is opened. Please close it to continue."), QStringLiteral("Warning"),
                ShellMessages::Icon::Warning);
    return;
  }
  if (!m_services.inventoryImporter) return;
  KyGlobals::KyApp().setUsrInvList(nullptr);  // read again on its next use
  m_services.inventoryImporter();
}

void frmMainMDI::postage() {
  try {
    auto stamps = KyGlobals::CWrapStamps();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Connecting can take time, so the wait cursor is shown around this call alone and is gone
    // before the user is asked for an address.
    const bool connected = stamps->Connect();
    QApplication::restoreOverrideCursor();
    // Two answers are told apart. With a connection, the address is asked for and printed if one
    // was given, and the connection is closed in either case. If Connect reported success but no
    // connection stands, the user is taken on through GoToStamps.
    if (stamps->IsConnected()) {
      if (m_services.askPostageAddress) {
        if (const auto address = m_services.askPostageAddress(this)) stamps->PrintPostage(*address);
      }
      stamps->Disconnect();
    } else if (connected) {
      stamps->GoToStamps();
    }
  } catch (...) {
  }
}

void frmMainMDI::browse(const QString& dest, bool busy) {
  // The signed-in address is handed to the browser only; it is never written anywhere.
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  KyGlobals::browsego(dest);
  // Override cursors form a stack, so this must run exactly when the cursor was set above, under
  // the same flag.
  if (busy) QApplication::restoreOverrideCursor();
}

void frmMainMDI::navItemClick(int menu, int item) {
  // The bar has a single menu. The item numbers below follow the order of the table in
  // NavBarProperties.
  if (menu != 1) return;
  try {
    switch (item) {
      case 1:
        // The bar's items are not disabled as menu commands are, so an absent service is answered
        // with a message here.
        if (!m_services.syncBatches)
          showMessage(kNotAvailable, QStringLiteral("QdPro"), ShellMessages::Icon::Information);
        else
          DoSync(true, true);
        break;
      case 2:
        if (!m_services.makeInvManager)
          showMessage(kNotAvailable, QStringLiteral("QdPro"), ShellMessages::Icon::Information);
        else
          ShowInventoryManager();
        break;
      case 3:
        if (!m_services.makeQuickPrefs)
          showMessage(kNotAvailable, QStringLiteral("QdPro"), ShellMessages::Icon::Information);
        else
          ShowQuickPrefs();
        break;
      case 4:
        browse(QStringLiteral("acp"), true);
        break;
      case 5:
        browse(QStringLiteral("psm"), false);
        break;
      case 6:
        ToggleImageBar();
        break;
      default:
        break;
    }
  } catch (...) {
  }
}

// ----- the upload

bool frmMainMDI::DoSync(bool bImage, bool bBatch) {
  CKyApp& app = KyGlobals::KyApp();
  // The application's mark keeps a second synchronisation from starting while one runs, from this
  // window or elsewhere. Each way out after it has been set must clear it again, or no later
  // synchronisation would start.
  if (app.InSync()) return false;
  app.setInSync(true);
  // While the picture folders are still being read, the library is not complete, so the
  // synchronisation is refused with false.
  if (app.ExecutingInitImgList()) {
    app.setInSync(false);
    return false;
  }
  bool result = false;
  try {
    QList<ObjectRef> lists;
    if (bBatch) {
      // Goes through the open batch windows and takes their lists. Import previews are left out,
      // so their listings are not uploaded. Without bBatch the service receives an empty list.
      for (QWidget* w : m_registry.batches()) {
        auto* batch = dynamic_cast<IBatchWindow*>(w);
        if (batch && !batch->IsValidator()) lists << batch->BatchList();
      }
    }
    if (m_services.syncBatches) {
      result = m_services.syncBatches(lists, bImage, bBatch);
    } else {
      KyGlobals::KyAppLog(QStringLiteral("frmMainMDI DoSync: the synchronisation window is not part of this build"));
    }
    // Runs after a failed synchronisation too, as long as nothing was thrown. An exception skips
    // it and is logged below.
    if (m_services.afterSync) m_services.afterSync();
    refreshUpdateAppMenu();  // the synchronisation may have announced a newer build
  } catch (...) {
    KyGlobals::KyAppLog(QStringLiteral("frmMainMDI DoSync Error"));
  }
  // Reached after an exception as well, because the handler above catches everything.
  app.setInSync(false);
  return result;
}

// ----- Add Recurring

void frmMainMDI::RecurringItem() {
  try {
    IBatchWindow* batch = ActiveBatchWindow();
    if (!batch || !m_services.askRecurrence) return;
    const auto selected = batch->SelectedItems();
    // The menu entry may have been enabled for an earlier selection, so the condition is tested
    // again here.
    if (selected.size() != 1 || !selected.front()) return;
    // Holding a shared pointer keeps the source listing alive while the question is open and while
    // events are processed in the loop, even if the batch lets go of it meanwhile.
    const std::shared_ptr<CUsrBatchItem> item = selected.front();
    if (item->site()->text() == KyGlobals::STOREFRONT()) {
      ShellMessages::ask(QStringLiteral("QdPro"), QStringLiteral("You cannot add recurrently a Store item!"),
                         ShellMessages::Buttons::Ok, ShellMessages::Icon::None, ShellMessages::Answer::Ok);
      return;
    }
    const auto answer = m_services.askRecurrence(item->title()->text(), this);
    // No answer means the user declined; nothing has been created up to here.
    if (!answer) return;
    IBatchWindow* target = batch;
    if (answer->separateBatch) {
      // The copies go to a batch window made for them instead of the source's own. If none can be
      // made, the command ends without touching the source batch.
      target = m_services.newBatchManager ? m_services.newBatchManager() : nullptr;
      if (!target) return;
    }
    for (const QDateTime& when : answer->dates) {
      std::shared_ptr<CUsrBatchItem> copy = target->NewItem();
      // The copies already committed in earlier rounds stay.
      if (!copy) return;
      // The resets and the launch time follow Paste, so nothing it brings over from the source can
      // replace them. CommitAdd comes last, when the copy is complete. Three dates thus give three
      // listings that differ in their launch time.
      copy->Paste(*item);
      copy->ResetLUID();
      copy->ResetStatus();
      copy->launch()->SetRawValue(when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
      copy->CommitAdd();
      // Lets the windows repaint between the copies when many dates were chosen.
      QCoreApplication::processEvents();
    }
  } catch (...) {
    // The command ends silently.
  }
}

// ----- the recent files

QString frmMainMDI::RecentFilePath(const QString& caption) {
  // The menu captions are the only place where the paths are kept, so they are taken apart again
  // here. In "&2 C:/My Batches/a.kyb" the first blank ends the number, so blanks within the path
  // survive. A caption without the leading mark is returned unchanged.
  const qsizetype blank = caption.indexOf(QLatin1Char(' '));
  if (caption.startsWith(QLatin1Char('&')) && blank >= 0) return caption.mid(blank).trimmed();
  return caption;
}

QStringList frmMainMDI::recentFiles() const {
  QStringList out;
  for (QAction* a : m_recent)
    if (a->isVisible()) out << RecentFilePath(a->text());
  return out;
}

void frmMainMDI::LoadRecentFiles() {
  if (!m_cfg) return;
  const auto stored = m_cfg->GetPreviousFiles();
  // Read from the end, because AddRecentFile puts each path on top: stored a, b, c are added as c,
  // b, a and stand in the menu as a, b, c again. Files that no longer exist are left out, and the
  // next StoreRecentFiles forgets them.
  for (int i = stored->count() - 1; i >= 0; --i) {
    const QString path = stored->item(i).toString();
    if (!path.isEmpty() && QFileInfo(path).isFile()) AddRecentFile(path);
  }
}

// Puts a path on top and moves the others down by one, making a new entry as long as the maximum
// is not reached. It does not look for duplicates; UpdateMRUFL does that first.
void frmMainMDI::AddRecentFile(const QString& path) {
  const int max = m_cfg ? m_cfg->GetSvdFilesMax() : 4;
  // The very first path uses the hidden entry made by buildMenus, so no new one is created.
  if (m_recent.size() == 1 && !m_recent.first()->isVisible()) {
    m_recent.first()->setVisible(true);
    m_recentSeparator->setVisible(true);
  } else if (m_recent.size() < max) {
    const int n = static_cast<int>(m_recent.size()) + 1;
    QAction* a = new QAction(this);
    a->setObjectName(QStringLiteral("mnuFileRecent%1").arg(n));
    // applyServices has switched only the entries that existed when it ran, so a new one takes its
    // state here.
    a->setEnabled(bool(m_services.openBatchFile));
    m_fileMenu->insertAction(m_exit, a);
    m_commands.insert(a->objectName(), a);
    // The action is tied to its position and not to a path: paths move from caption to caption,
    // while the actions stay where they are.
    connect(a, &QAction::triggered, this, [this, n] { OpenRecentFile(n); });
    m_recent << a;
  }
  // Works from the bottom up, so each path is copied before it is overwritten. With a and b listed
  // and c added, entry 3 gets b, entry 2 gets a and entry 1 gets c. At the maximum no entry was
  // added, and the lowest path drops out.
  for (qsizetype i = m_recent.size(); i >= 2; --i)
    m_recent[i - 1]->setText(QStringLiteral("&%1 ").arg(i) + RecentFilePath(m_recent[i - 2]->text()));
  m_recent.first()->setText(QStringLiteral("&1 ") + path);
}

// Returns the position counted from 1, so that 0 can mean not found. Letter case is ignored in the
// comparison.
int frmMainMDI::FindRecentFile(const QString& path) const {
  int found = 0;
  for (qsizetype i = 0; i < m_recent.size(); ++i)
    if (m_recent[i]->isVisible() && RecentFilePath(m_recent[i]->text()).toUpper() == path.toUpper())
      found = static_cast<int>(i) + 1;
  return found;
}

// The position k counts from 1 and must exist. The path is saved first because the loop overwrites
// its entry: with a, b, c and k = 3 the entries become c, a, b. Entries below k keep their place,
// and k = 1 changes nothing.
void frmMainMDI::MoveRecentFileToTop(int k) {
  const QString kept = RecentFilePath(m_recent[k - 1]->text());
  for (int i = k; i >= 2; --i)
    m_recent[i - 1]->setText(QStringLiteral("&%1 ").arg(i) + RecentFilePath(m_recent[i - 2]->text()));
  m_recent.first()->setText(QStringLiteral("&1 ") + kept);
}

// A path already listed is moved and not added again, which keeps the list free of duplicates. The
// list is stored at once, so it survives even if the program does not end in the normal way.
void frmMainMDI::UpdateMRUFL(const QString& path) {
  if (path.isEmpty()) return;
  if (const int k = FindRecentFile(path))
    MoveRecentFileToTop(k);
  else
    AddRecentFile(path);
  StoreRecentFiles();
}

void frmMainMDI::StoreRecentFiles() {
  if (!m_cfg) return;
  CUtlArray files;
  // The hidden first entry is written as an empty text, which LoadRecentFiles skips.
  for (QAction* a : m_recent) files.Add(a->isVisible() ? RecentFilePath(a->text()) : QString());
  m_cfg->SetPreviousFiles(files);
}

void frmMainMDI::OpenRecentFile(int n) {
  // The number is the entry's position from 1, as it was given when the action was connected.
  if (n < 1 || n > m_recent.size()) return;
  const QString path = RecentFilePath(m_recent[n - 1]->text());
  if (path.isEmpty()) return;
  // A missing file is reported, but its entry stays in the menu for this run. An existing one goes
  // through OpenBatchFile, which moves it to the top if it opens.
  if (!QFileInfo(path).isFile()) {
    showMessage(QStringLiteral("File '") + path + QStringLiteral("' not found"), QStringLiteral("File not found..."),
                ShellMessages::Icon::Warning);
    return;
  }
  OpenBatchFile(path);
}

// ----- the Window menu

void frmMainMDI::updateWindowMenu() {
  // Removes what the previous opening added, the separator included, and leaves the fixed arrange
  // commands. The actions are deleted later, from the event loop, so none is destroyed while it
  // may still be delivering its signal.
  for (QAction* a : m_windowEntries) {
    m_windowMenu->removeAction(a);
    a->deleteLater();
  }
  m_windowEntries.clear();
  const auto windows = m_area->subWindowList();
  if (windows.isEmpty()) return;
  m_windowEntries << m_windowMenu->addSeparator();
  int n = 1;
  for (QMdiSubWindow* sub : windows) {
    QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 ").arg(n++) + sub->windowTitle());
    a->setCheckable(true);
    a->setChecked(sub == m_area->activeSubWindow());
    // The action keeps a plain pointer to the subwindow. That works because the entries are made
    // anew each time the menu opens, from the windows existing then.
    connect(a, &QAction::triggered, this, [this, sub] { m_area->setActiveSubWindow(sub); });
    m_windowEntries << a;
  }
}

// True places the windows side by side, false one above the other. Minimised and hidden windows
// take no part and get no share of the area.
void frmMainMDI::tileChildren(bool vertically) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* sub : m_area->subWindowList())
    if (!sub->isMinimized() && sub->isVisible()) windows << sub;
  if (windows.isEmpty()) return;
  const QRect area = m_area->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    // A maximised window must go back to normal first, or it would not keep the size it is given.
    windows[i]->showNormal();
    if (vertically) {
      // The division drops the rest: three windows in an area 1000 wide get 333 each, and one
      // pixel stays free at the right.
      const int w = area.width() / n;
      windows[i]->setGeometry(i * w, 0, w, area.height());
    } else {
      const int h = area.height() / n;
      windows[i]->setGeometry(0, i * h, area.width(), h);
    }
  }
}

// ----- the frame's layout: the floors and the image bar

QSize frmMainMDI::MinimumFrame() {
  // Rounded up, so the frame never falls below the floor in twips: 9600 twips are exactly 640
  // pixels, and 5000 are 333.3 and give 334.
  return QSize((9600 + kTwipsPerPixel - 1) / kTwipsPerPixel, (5000 + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

// Both heights are in twips. During initialisation the stored height passes unchanged. Afterwards
// it is held under the ceiling, and with raise set it is lifted to the floor as well.
int frmMainMDI::ClampImageBar(int barTwips, int frameTwips, bool raise, bool initialising) {
  if (initialising) return barTwips;
  // A frame of 720 pixels is 10800 twips and allows a bar of (10800 - 1450) / 2 = 4675. The
  // ceiling falls with the frame and becomes negative for a very small one.
  const int ceiling = (frameTwips - kFrameFloorTwips) / 2;
  if (barTwips > ceiling) barTwips = ceiling;
  // Coming after the ceiling, the floor wins when the two conflict: a frame of 4200 twips has a
  // ceiling of 1375, yet a pulled bar still gets 1450.
  if (raise && barTwips < kFrameFloorTwips) barTwips = kFrameFloorTwips;
  return barTwips;
}

void frmMainMDI::applyImageBarHeight(bool raise) {
  if (!m_imageBar) return;
  // The limited value is written back, so a bar made smaller by a smaller window does not grow
  // again with it, and this is also the height that SaveWindowState stores.
  m_albumSize = ClampImageBar(m_albumSize, height() * kTwipsPerPixel, raise, m_initialising);
  // Whole pixels are used, so 4675 twips give 311. A negative height from a very small frame
  // becomes 0.
  m_imageBar->setFixedHeight(std::max(0, m_albumSize / kTwipsPerPixel));
}

// Asks whether the bar itself was hidden. isVisible would also be false while the whole window is
// not shown.
bool frmMainMDI::imageBarVisible() const { return m_imageBar && !m_imageBar->isHidden(); }

void frmMainMDI::ToggleImageBar() {
  m_imageBar->setVisible(m_imageBar->isHidden());
  // The window may have been resized while the bar was hidden, so its height is fitted again.
  applyImageBarHeight(false);
}

void frmMainMDI::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The size of a minimised window says nothing about the room for the bar and would shrink the
  // stored height.
  if (isMinimized()) return;
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    // A floor for the normal window, never a ceiling.
    const QSize floor = MinimumFrame();
    if (width() < floor.width() || height() < floor.height()) {
      // This leads to another resize event with the corrected size, and that one sets the bar's
      // height, so this one ends here.
      resize(std::max(width(), floor.width()), std::max(height(), floor.height()));
      return;
    }
  }
  applyImageBarHeight(false);
}

bool frmMainMDI::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == m_resizeBar &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
      // Pulling starts with the left button only. The three kinds of mouse event are consumed here
      // for any button, so they go no further.
      case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) m_resizing = true;
        return true;
      case QEvent::MouseMove:
        if (m_resizing && !m_resizePaused && (mouse->buttons() & Qt::LeftButton)) {
          // The position is relative to the strip at the top of the bar, so it is negative above
          // it. With a bar of 200 pixels, y = -10 gives 210 pixels, which is 3150 twips, and y =
          // 10 gives 190.
          const int y = static_cast<int>(mouse->position().y());
          const int bar = m_imageBar->height();
          // A pointer at or below the bar's lower edge would give a height of zero or less, so
          // such a move is ignored.
          if (bar > y) {
            m_albumSize = (bar - y) * kTwipsPerPixel;  // moving up enlarges the bar
            applyImageBarHeight(true);
            m_resizePaused = true;  // the nested events do not resize again
            // The new layout is drawn at once, so the bar follows the pointer. This can deliver
            // further mouse moves before it returns, which is why the pause mark is set around it.
            QCoreApplication::processEvents();
            m_resizePaused = false;
          }
        }
        return true;
      case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) m_resizing = false;
        return true;
      default:
        break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace ky
