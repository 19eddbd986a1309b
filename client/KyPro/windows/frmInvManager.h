#pragma once

#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "controls/TableEvents.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/records/IDatItem.h"
#include "shell/IForm.h"
#include "windows/InvTablePool.h"

class QCloseEvent;
class QLabel;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ky {

class CSplitWriter;
class CTooltip;
class CTransferData;
class CtlTable;
class CUsrInvItem;
class CUsrInvItemFolder;
class CUsrInvList;
class frmMainMDI;

// The inventory manager ("Inventory Manager"): the seller's inventory folders on the
// left, the items of the selected folder in a table on the right, the item buttons
// below. There is one such window, under the main window's registry key
// "InvManager".
//
// Each folder that is shown gets a table of a bounded pool ([general] MaxGridCount,
// at least 5): while fewer tables exist than the bound a new one is made, afterwards
// the table used longest ago is emptied and filled with the new folder, and the old
// folder's storage in the inventory file is committed and let go. Only the current
// folder's table is visible. Rows follow their items: a new, changed, moved or
// deleted item changes the row in its own folder's table (when that folder has one),
// whichever folder is shown at the time.
//
// Group work (deleting, pasting, drops, moves) writes the inventory's header once per
// command. A folder storage that cannot be committed, or a header that cannot be
// written, is told to the seller.
class frmInvManager : public QWidget, public IForm {
  Q_OBJECT

 public:
  static inline const QString kFormName = QStringLiteral("frmInvManager");
  // The drag format this window writes and the ones it takes.
  static inline const QString kFormatInvItem = QStringLiteral("KyOleFormatInvItem");
  static inline const QString kFormatInvItemProxy = QStringLiteral("KyOleFormatInvItemProxy");
  static inline const QString kFormatBatchItem = QStringLiteral("KyOleFormatBatchItem");
  static inline const QString kFormatBatchItemProxy = QStringLiteral("KyOleFormatBatchItemProxy");

  // Opens the editor of an inventory item for this window (newItem: an article being
  // made); the editor's window, which this window registers with the main window, or
  // none when the editor could not start (it told the seller why).
  using EditorOpener =
      std::function<QWidget*(frmInvManager& window, const std::shared_ptr<CUsrInvItem>& item, bool newItem)>;
  // What the window asks of the inventory file's split writer when a table is reused
  // (FreeFolder of the old folder's storage) and before a folder is added
  // (CommitFolders). By default the writer's own; false is a failed commit.
  struct FolderStorage {
    std::function<bool(CSplitWriter& writer, const QString& fld)> freeFolder;
    std::function<bool(CSplitWriter& writer)> commitFolders;
  };

  explicit frmInvManager(frmMainMDI* main, QWidget* parent = nullptr);
  ~frmInvManager() override;

  // Gives the main window its inventory manager (View Inventory, New Inventory Listing).
  static void InstallServices(frmMainMDI& main);
  static void setEditorOpener(EditorOpener opener);
  static void setFolderStorage(FolderStorage storage);
  // Drags from the tables run through runner (the tests answer at once).
  static void setDragRunner(TableEvents::DragRunner runner);

  // ----- folder commands (also the main window's Folders pop-up, by name)
  Q_INVOKABLE void cmdAddFolder_click();
  Q_INVOKABLE void cmdRenameFolder_click();
  Q_INVOKABLE void cmdDeleteFolder_click();
  // Selects the folder of folderKey ("f3"), else the saved selection (which is then
  // saved again), else the first folder.
  void SetDefaultFolder(const QString& folderKey);
  // Commits every folder storage of the inventory file; false (and the seller was
  // told) when a commit failed.
  bool CommitFolders();
  void ObjectCleanup();

  // ----- item commands
  // New Inventory Listing: a new item of the current folder in its editor.
  Q_INVOKABLE void AddItem();
  // The item's open editor comes to the front, else a new one opens. The item is
  // lent (locked) to the call: a new editor keeps it, otherwise it is handed back.
  void EditItem(const std::shared_ptr<CUsrInvItem>& item);
  void DeleteItem(const std::shared_ptr<CUsrInvItem>& item);
  // The "Edit" and "Delete" buttons.
  void EditSelected();
  void DeleteSelected();

  // ----- IForm
  void GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) override;
  void EditMenuCopy(CTransferData& data) override;
  void EditMenuPaste(CTransferData& data) override;
  void EditMenuDelete() override;
  // The window never holds up the end of the program, except while a table fills.
  bool CancelExit(bool) override { return m_busy; }

  // ----- the folders and the pool
  // Gives the folder a table of the pool and fills it (load false: nothing); false
  // on an error.
  bool LoadFolderTable(int folderNumber, bool load);
  void SelectFolder(bool keepSelection);
  // "New Folder " and the first number whose name no folder row has, in any letter case.
  QString NewFolderName() const;
  // The nine cells of an item's row: SKU, title, quantity, average cost, total cost,
  // profile name, then the sort texts of quantity, average cost and total cost.
  static QStringList ItemRowCells(const CUsrInvItem& item);
  // Moves the items (content 2) or the items of inventory row texts (7) to the folder
  // of a folder row key ("folder" + "f3").
  void MoveItemsToFolder(CTransferData& data, const QString& folderRowKey);
  // New items of the folder from batch items (content 4) or batch row texts (8).
  void PasteBatchItems(CTransferData& data, const QString& folderRowKey);
  // The drag's data of the current table's selection (the inventory row texts go
  // into the main window's drag transfer object); the effects allowed.
  void StartDrag(QMimeData* data, qint32* allowedEffects);
  // A drag over the folder list / a drop on it at the row of folderRowKey ("" the
  // selected row), from dragSource; the effect.
  qint32 FolderDragOver(const QObject* dragSource, const QMimeData* data, bool leftButton);
  qint32 FolderDrop(const QObject* dragSource, const QMimeData* data, const QString& folderRowKey);

  // ----- what the seller sees (for the tests)
  QTreeWidget* folderList() const { return lvwFolders; }
  CtlTable* currentTable() const;
  // The table that shows the folder, or none.
  CtlTable* tableOfFolder(int folderNumber) const;
  const std::vector<CtlTable*>& tables() const { return CtlTable1; }
  const InvTablePool& pool() const { return m_pool; }
  int currentFolderNumber() const { return m_currentNumber; }
  std::shared_ptr<CUsrInvItemFolder> currentFolder() const { return m_currentFolder; }
  bool busy() const { return m_busy; }
  QPushButton* editButton() const { return cmdEdit; }
  QPushButton* deleteButton() const { return cmdDelete; }
  QPushButton* newButton() const { return cmdNew; }
  // The folder row of a folder number, or none.
  QTreeWidgetItem* folderRow(int folderNumber) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void subscribe();
  void unsubscribe();
  CtlTable* makeTable();
  void addColumns(CtlTable& table);
  void fitColumns(CtlTable& table);
  void FillFolderTable(const QString& folderKey, int tableIndex);
  void fillTable(int tableIndex, int folderNumber);
  QTreeWidgetItem* AddFolderRow(const std::shared_ptr<CUsrInvItemFolder>& folder, bool rename, bool load);
  void selectRow(QTreeWidgetItem* row);
  void sortFolders();
  void startRename(QTreeWidgetItem* row);
  void folderRenamed(QTreeWidgetItem* row);
  void DeleteInventoryFolder(const std::shared_ptr<CUsrInvItemFolder>& folder);
  // Brings up the open editors of the rows' items; true (and the seller told) when any is open.
  bool editorsOpenFor(const CtlTable& table, const std::vector<int>& rows);
  bool deleteFolderItems(const std::shared_ptr<CUsrInvItemFolder>& folder);
  void deleteSelectedFolder(bool checkDefault);
  void EnableItemButtons();
  void EnableFolderMenus();
  void ArrangeControls();
  void UpdateDropHighlight(QTreeWidgetItem* row);
  bool endGroupWork();
  bool freeFolder(int folderNumber);
  void refreshMenus();
  bool inactive() const;

  // A row key and the folder of a row.
  static QString rowKeyOf(const QTreeWidgetItem* row);
  static int rowNumberOf(const QTreeWidgetItem* row);
  std::shared_ptr<CUsrInvItemFolder> folderOfRow(const QTreeWidgetItem* row) const;
  std::shared_ptr<CUsrInvItemFolder> folderOfNumber(int number) const;
  // The row of an item in a table, by the item's number.
  static QString rowKeyOfItem(const IDatItem& item);
  void addItemRow(CUsrInvItem& item);

  void onChildAdded(IDatItem* child);
  void onChildModified(IDatItem* child);
  void onChildToBeDeleted(IDatItem* child);
  void onFolderInvItemMoved(CUsrInvItem* item, CUsrInvItemFolder* oldFolder);
  void onProfilesChanged();
  void onTableMouseDown(CtlTable* table, int button, int shift, double x, double y);
  void onTableMouseUp(int button);
  void onTableDblClick(int row);
  void onTableSelectionChanged();
  void onTableDragComplete(CtlTable* table, qint32 effect);
  void onTableDragOver(const QMimeData* data, qint32* effect);
  void onTableDrop(const QMimeData* data, qint32* effect);

  QPointer<frmMainMDI> m_main;
  std::shared_ptr<CUsrInvList> m_inv;
  std::vector<QMetaObject::Connection> m_connections;
  std::unique_ptr<CTooltip> m_tooltip;

  std::shared_ptr<CUsrInvItemFolder> m_currentFolder;
  int m_currentNumber = -1;
  InvTablePool m_pool;
  QSet<QString> m_loaded;  // "f" + number of the folders filled into a table
  bool m_busy = false;
  bool m_closed = false;
  bool m_renaming = false;
  bool m_selecting = false;
  QPointer<QObject> m_tableDropSource;
  QTreeWidgetItem* m_dropHighlight = nullptr;
  CtlTable* m_dragArmed = nullptr;
  QPoint m_dragPress;

  QLabel* lblFolders = nullptr;
  QTreeWidget* lvwFolders = nullptr;
  QToolButton* cmdAddFolder = nullptr;
  QToolButton* cmdRenameFolder = nullptr;
  QToolButton* cmdDeleteFolder = nullptr;
  QStackedWidget* m_tableStack = nullptr;
  std::vector<CtlTable*> CtlTable1;
  QPushButton* cmdEdit = nullptr;
  QPushButton* cmdDelete = nullptr;
  QPushButton* cmdNew = nullptr;
  QLabel* iconHelp1 = nullptr;
  QWidget* imgDownBound1 = nullptr;
  InstanceCount mvarCount{"frmInvManager"};
};

}  // namespace ky
