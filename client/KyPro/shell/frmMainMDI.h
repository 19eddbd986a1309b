#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "shell/CTransferData.h"
#include "shell/FormRegistry.h"
#include "shell/IForm.h"
#include "shell/IPictureBar.h"
#include "shell/MainWindowServices.h"
#include "shell/ShellMessages.h"
#include "shell/ToolbarBuilder.h"

class QAction;
class QCloseEvent;
class QMdiArea;
class QMenu;
class QSessionManager;
class QStackedWidget;
class QTabBar;
class QToolBar;

namespace ky {

class CKyAppCfg;
class CUtlArray;
class GlintAlbum;
class IBatchWindow;
class LeftNavBar;
class ctlAlbum;

// The program's main window: the area of the child windows and their registry, the
// window state kept in the configuration's [Window State], and the closing rules:
// the user's closing asks every child window first, the session's end asks them
// too (so unsaved batches are not lost), the program's own closing asks nothing;
// the window state is stored in every case.
//
// Its commands: the menus, the hidden pop-ups of the tables and folders, the
// toolbar and the navigation bar at the left. The File and Edit commands act on the
// active child through IForm and are enabled from its menu bits; an import preview
// allows Edit Batch Listing only. Commands whose windows the program has not given
// (MainWindowServices) stay disabled. At the foot the image bar: a tab strip
// "Standard Images" / "Glintline Images" over one slot per album (setAlbums).
class frmMainMDI : public QMainWindow, public IForm, public IPictureBar {
  Q_OBJECT

 public:
  static inline const QString kFormName = QStringLiteral("frmMainMDI");
  // Who asks the window to close.
  enum class CloseReason { User, Program, Session };

  explicit frmMainMDI(std::shared_ptr<CKyAppCfg> cfg, QWidget* parent = nullptr);
  ~frmMainMDI() override;

  // The windows of the commands; the commands of those missing stay disabled.
  void setServices(MainWindowServices services);
  const MainWindowServices& services() const { return m_services; }

  // ----- commands (the object names of the actions, for the tests and the hooks)
  // A menu entry, toolbar button or pop-up entry by object name ("mnuFileNew",
  // "mnumdiCut", "mnuTablesCut", ...); none for an unknown name.
  QAction* command(const QString& name) const;
  // The hidden pop-ups: "Folders", "Tables", "TablesBatch".
  QMenu* popupMenu(const QString& name) const;
  QToolBar* toolbar() const { return m_toolbar; }
  LeftNavBar* navBar() const { return m_navBar; }
  CTransferData& editTransfer() { return m_edit; }
  // The image list of the toolbar and the drag cursor, by key.
  const ToolbarBuilder::ImageList& imageList() const { return m_images; }
  // The toolbar's descriptions, numbered from 1 in this order.
  QList<ToolbarBuilder::Button> MakeMdiToolbarItemList() const;
  // The stored form of the navigation bar: one menu of six items.
  static QVariantMap NavBarProperties();

  // The active child seen as IForm, and as batch window.
  IForm* ActiveIForm() const { return m_registry.ActiveIForm(); }
  IBatchWindow* ActiveBatchWindow() const;

  // Recomputes the child commands from the active child; clear disables them all.
  void RefreshMenus(bool clear);
  void RefreshMenusByBehavior(bool bValidator);
  void ApplyMenuInfo(bool clear);
  // Enables "Update Application" exactly while a newer build is announced.
  void refreshUpdateAppMenu();

  // The upload: the synchronisation window over the open batches; false (and
  // nothing done) while one runs already or the picture list is being read.
  bool DoSync(bool bImage, bool bBatch);
  // Add Recurring on the active batch window's one selected item.
  void RecurringItem();
  void NewBatchManager();
  void OpenBatchManager();
  // Opens a batch file; a file that opened goes to the top of the recent files.
  bool OpenBatchFile(const QString& path);
  void ShowQuickPrefs();
  void ShowProfileManager();
  void ShowInventoryManager();
  void ToggleImageBar();
  bool imageBarVisible() const;

  // ----- the recent files of the File menu
  // Moves a listed path to the top, else adds it; then stores the list.
  void UpdateMRUFL(const QString& path);
  // The paths of the visible entries, from the top.
  QStringList recentFiles() const;
  QList<QAction*> recentFileActions() const { return m_recent; }
  static QString RecentFilePath(const QString& caption);
  // Clicking entry n (1-based).
  void OpenRecentFile(int n);

  // ----- the image bar
  // Puts the picture album and the Glintline album into their slots under the
  // tabs "Standard Images" and "Glintline Images"; the window owns them from then on.
  void setAlbums(QWidget* pictureAlbum, QWidget* glintAlbum);
  QWidget* albumSlot(bool glint) const;
  // The program's two albums: put into their slots and followed by the window (the
  // selection becomes CKyApp.SelectedImages, a drag starts from the drag transfer
  // object, Add Images and the selected pictures come from them). The Load step
  // initialises and fills them, or the first activation when the pictures are
  // postponed ([general] ImagesPostponed).
  void setPictureAlbums(ctlAlbum* pictures, GlintAlbum* glints);
  ctlAlbum* pictureAlbum() const { return m_pictureAlbum; }
  GlintAlbum* glintAlbum() const { return m_glintAlbum; }
  // Lists every picture of the picture library (check: each one only once) and
  // every Glintline picture; an error ends the filling quietly.
  void FillPictureAlbum(bool check);
  void FillGlintAlbum();
  // The transfer object of drags that start in the albums.
  CTransferData& dragTransfer() { return m_drag; }
  QTabBar* imageTabs() const { return m_tabs; }
  // ----- IPictureBar (the window is the process's picture bar while it exists)
  bool GlintSelected() const override { return m_glintSelected; }
  std::shared_ptr<CUtlArray> GetSelectedImages() const override;
  CTransferData& dragData() override { return m_drag; }
  std::shared_ptr<CUtlArray> AddNewImage(bool bAllowDuplicate) override;
  // A receiver took an album's drag: the pictures stay the library's, so the
  // transfer object is only emptied.
  void DragDone() override { m_drag.Clear(); }
  // The image bar's height (twips) within its limits: at most (frame - 1450) / 2,
  // with `raise` at least 1450; the initialising window takes it as stored.
  static int ClampImageBar(int barTwips, int frameTwips, bool raise, bool initialising);
  // The smallest normal window: 9600 by 5000 twips.
  static QSize MinimumFrame();

  static inline const QString kNotAvailable =
      QStringLiteral("This command is not available in this version of Quendal Pro.");

  FormRegistry& registry() { return m_registry; }
  QMdiArea* mdiArea() const { return m_area; }
  // True from the window's creation to the end of its Load step.
  bool initialising() const { return m_initialising; }
  bool loaded() const { return m_loaded; }

  // Shows the window, running its Load step the first time.
  void ShowMainWindow();
  // The height of the picture bar in twips (kept for the bar that the window gets).
  int albumSize() const { return m_albumSize; }
  void setAlbumSize(int twips) { m_albumSize = twips; }

  void RestoreWindowState();
  void SaveWindowState();
  // A message box with the text, the information icon and the title "QdPro".
  void NotifyError(const QString& msg);

  // Closes the window for `reason`; false when a child window refused.
  bool requestClose(CloseReason reason);
  // The session is ending: every child is asked as on the user's closing; true when
  // the session may end. The window state is stored either way.
  bool SessionEnding();

  // The window has no document: it keeps IForm's document defaults and never refuses.
  bool CancelExit(bool) override { return false; }

 signals:
  // The Load step ran (the window's bars and the hooks are set up there).
  void loadedStep();
  // The window closed and the program should end.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Load();
  void commitData(QSessionManager& manager);
  QAction* addCommand(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& keys = {});
  void buildMenus();
  void buildToolbar();
  void buildImageBar();
  void buildNavBar();
  void wire(const QString& name, const std::function<void()>& handler);
  void wireCommands();
  void enableCommands(const QStringList& names, bool on);
  void applyServices();
  void editCut(bool withDelete);
  void editPaste();
  void editDelete();
  void newBatchListing();
  void editBatchListing();
  void changeSite();
  void newInventoryListing();
  void inventoryImporter();
  void postage();
  void browse(const QString& dest, bool busy);
  void navItemClick(int menu, int item);
  void updateWindowMenu();
  void tileChildren(bool vertically);
  void tabChanged(int index);
  void applyImageBarHeight(bool raise);
  void LoadRecentFiles();
  void AddRecentFile(const QString& path);
  int FindRecentFile(const QString& path) const;
  void MoveRecentFileToTop(int k);
  void StoreRecentFiles();
  QWidget* singleWindow(const QString& key, const std::function<QWidget*()>& make);
  static void showMessage(const QString& text, const QString& title, ShellMessages::Icon icon);

  void albumDragStarted(bool glint, bool bList, int iIndex);
  void fillPostponedAlbums();

  MainWindowServices m_services;
  CTransferData m_edit;
  CTransferData m_drag;
  ctlAlbum* m_pictureAlbum = nullptr;
  GlintAlbum* m_glintAlbum = nullptr;
  bool m_picturesFilled = false;
  QHash<QString, QAction*> m_commands;
  QHash<QString, QMenu*> m_popups;
  QMenu* m_fileMenu = nullptr;
  QMenu* m_windowMenu = nullptr;
  QAction* m_exit = nullptr;
  QAction* m_recentSeparator = nullptr;
  QList<QAction*> m_recent;
  QList<QAction*> m_windowEntries;
  QToolBar* m_toolbar = nullptr;
  ToolbarBuilder::ImageList m_images;
  LeftNavBar* m_navBar = nullptr;
  QWidget* m_navPanel = nullptr;
  QWidget* m_imageBar = nullptr;
  QWidget* m_resizeBar = nullptr;
  QTabBar* m_tabs = nullptr;
  QStackedWidget* m_albums = nullptr;
  QWidget* m_slots[2] = {nullptr, nullptr};
  bool m_glintSelected = false;
  bool m_resizing = false;
  bool m_resizePaused = false;

  std::shared_ptr<CKyAppCfg> m_cfg;
  FormRegistry m_registry;
  QMdiArea* m_area = nullptr;
  bool m_initialising = true;
  bool m_loaded = false;
  bool m_restoreMaximised = true;
  int m_albumSize = 2400;
  CloseReason m_pendingReason = CloseReason::Program;
};

}  // namespace ky
