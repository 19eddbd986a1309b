#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/records/IDatItem.h"
#include "shell/IBatchWindow.h"
#include "shell/IForm.h"
#include "shell/frmMainMDI.h"

class QCheckBox;
class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMimeData;
class QPushButton;
class QScrollBar;
class QToolBar;
class QToolButton;

namespace ky {

class BatchWindowSink;
class CGblSite;
class CtlTableNEW;
class CUsrBatchItem;
class CUsrBatchList;
class IForeignBatchConverter;

// The child window in which the seller works on one batch: one CUsrBatchList, its
// listings as rows of the batch grid. It opens listings in their editors, makes new
// ones, deletes, saves (after every change when the batch saves automatically) and
// uploads through the main window. The same window is the preview of a batch read
// from another program's file, or of a batch file with records that failed their
// checks (modes 1 and 2, IsValidator), until the seller presses Finish.
//
// For the other windows (the upload chooser, the editors) it is an IBatchWindow:
// BatchList / UsrBatchList, BatchTitle, BatchFileName, IsValidator and the selection.
class frmBatchManager : public QWidget, public IForm, public IBatchWindow {
  Q_OBJECT

 public:
  // The window modes (Behavior).
  static constexpr qint32 kNormal = 0;
  static constexpr qint32 kInvalidRecords = 1;
  static constexpr qint32 kAllValid = 2;

  // The file dialog of Save As: the chosen path ("" when cancelled) and the chosen
  // filter (1 the batch file, 2 the old one-stream layout).
  using FileChooser = std::function<QString(QWidget* parent, const QString& proposed, const QString& folder,
                                            int& filterIndex)>;
  // Opens the listing editor of item for this window (newItem: a listing being
  // made); true when the editor opened. The editor windows install it.
  using EditorOpener = std::function<bool(frmBatchManager& window, const std::shared_ptr<CUsrBatchItem>& item,
                                          bool newItem)>;
  // The site selection of a new listing: the site id, category type and listing
  // type; none when the seller chose no site.
  struct SiteChoice {
    QString site;
    QString categoryType;
    QString listingType;
  };
  using SiteChooser = std::function<std::optional<SiteChoice>(frmBatchManager& window, qint32 quantity)>;
  // Opens the editor of several listings at once: scratch is the blank listing of
  // the first target's site that the seller fills in; on OK what was typed goes
  // into every target. True when the editor opened.
  using MultiEditorOpener = std::function<bool(frmBatchManager& window, const std::shared_ptr<CUsrBatchItem>& scratch,
                                               const std::vector<std::shared_ptr<CUsrBatchItem>>& targets)>;

  // ----- listings pasted or dropped from the inventory
  // The site-and-quantities choice of a paste of inventory items: one site, category
  // type and listing type for all of them, and the items with their quantities in
  // the order they are to be added. None (or no site) when the seller cancelled.
  struct InventoryPaste {
    std::shared_ptr<CGblSite> site;
    QString categoryType;
    QString listingType;
    std::vector<std::pair<ObjectRef, qint32>> items;  // inventory item, quantity
  };
  // invItems: the inventory items (CUsrInvItem) being pasted, in the transfer's order.
  using InventoryPasteChooser =
      std::function<std::optional<InventoryPaste>(frmBatchManager& window, const std::vector<ObjectRef>& invItems)>;
  // One new listing made from an inventory item, as AddItem hands it to its editor.
  struct InventoryListing {
    ObjectRef invItem;
    std::shared_ptr<CGblSite> site;
    qint32 quantity = 0;
    QString categoryType;
    QString listingType;
    bool pasting = false;
  };
  // Opens the listing editor of a new item made from an inventory item; true when it
  // opened (the editor may have added the complete listing at once). The editor
  // windows install it.
  using InventoryEditorOpener = std::function<bool(frmBatchManager& window, const std::shared_ptr<CUsrBatchItem>& item,
                                                   const InventoryListing& listing)>;

  // What a paste or a drop did: the listings added to this batch, the listings whose
  // editors stay open (they join the batch on their OK), and whether it stopped
  // part-way (the seller was then told how many listings were added).
  struct PasteResult {
    int added = 0;
    int pending = 0;
    bool failed = false;
  };

  // The drag formats the grid writes (batch rows) and takes.
  static inline const QString kFormatBatchItem = QStringLiteral("KyOleFormatBatchItem");
  static inline const QString kFormatInvItem = QStringLiteral("KyOleFormatInvItem");
  static inline const QString kFormatInvItemProxy = QStringLiteral("KyOleFormatInvItemProxy");
  static inline const QString kFormatBatchItemProxy = QStringLiteral("KyOleFormatBatchItemProxy");

  explicit frmBatchManager(frmMainMDI* main, QWidget* parent = nullptr);
  ~frmBatchManager() override;

  static void setFileChooser(FileChooser chooser);
  static void setEditorOpener(EditorOpener opener);
  static void setSiteChooser(SiteChooser chooser);
  static void setInventoryPasteChooser(InventoryPasteChooser chooser);
  static void setInventoryEditorOpener(InventoryEditorOpener opener);
  // The listings of the store site open in the store listing editor, the others in
  // the batch listing editor; each editor installs its two openers.
  static void setStoreEditorOpener(EditorOpener opener);
  static void setMultiEditorOpener(MultiEditorOpener opener);
  static void setStoreMultiEditorOpener(MultiEditorOpener opener);

  // ----- opening (the main window's NewBatchManager and its opening of a file)
  // A new window in the main window's area, registered and shown, on a new empty
  // batch; none on failure.
  static frmBatchManager* NewBatchManager(frmMainMDI& main);
  // A window on the batch file (or another program's file, through converter or the
  // process's converter); none when the file did not open (the list said why).
  // A file that is open in a batch window already brings that window up.
  static frmBatchManager* OpenBatch(frmMainMDI& main, const QString& path,
                                    std::shared_ptr<IForeignBatchConverter> converter = nullptr);
  // Gives the main window its batch windows: New Batch and the opening of files
  // (the command line's, File Open, the recent files).
  static void InstallServices(frmMainMDI& main);
  // The batch window that has path open, or none.
  static frmBatchManager* BatchIsOpen(frmMainMDI& main, const QString& path);

  // ----- set-up: step 1 before the list loads, 2 after; 0 both (a new batch)
  void Init(const std::shared_ptr<CUsrBatchList>& list, bool kybBatch, const QString& sourceFile, int step);

  // ----- the load sink (called by the list through BatchWindowSink)
  bool AddRow(IDatItem& item);
  void AccumulateRequiredBehavior(IDatItem& item);
  qint32 AccumulatedRequiredBehavior() const;
  void NeedSyncStatus(const QString& sKey, QString& sStatus);
  void NeedSyncStatusAll(Dictionary& dStatusAll);

  // ----- modes
  qint32 Behavior() const { return m_behavior; }
  void setBehavior(qint32 v);
  static bool IsValidator(qint32 mode) { return mode != kNormal; }
  bool KYBbatch() const { return m_kybBatch; }
  void setKYBbatch(bool v) { m_kybBatch = v; }
  QString SourceFile() const { return m_sourceFile; }

  // ----- IBatchWindow
  bool IsValidator() const override { return IsValidator(m_behavior); }
  int SelectedCount() const override;
  std::vector<std::shared_ptr<CUsrBatchItem>> SelectedItems() const override;
  ObjectRef BatchList() const override;
  std::shared_ptr<CUsrBatchList> UsrBatchList() const override { return m_list; }
  QString BatchTitle() const override;
  QString BatchFileName() const override;
  bool BatchIsNew() const override;
  std::shared_ptr<CUsrBatchItem> NewItem() override;
  void EditSelItem() override;
  void AddItem() override;

  // ----- listings
  void EditItem(const std::shared_ptr<CUsrBatchItem>& item);
  void MultiEditItems(const std::vector<std::shared_ptr<CUsrBatchItem>>& items);
  // A new listing: the given item or a new one, on the given site or the one the
  // seller chooses, in its editor. False while its editor keeps it open uncommitted.
  bool AddItem(const std::shared_ptr<CUsrBatchItem>& newItem, const ObjectRef& invItem,
               const std::shared_ptr<CGblSite>& site, qint32 quantity, const QString& categoryType,
               const QString& listingType, bool pasting);
  // The Delete button: asks first, never deletes an item whose editor is open.
  void DeleteSelected();
  Q_INVOKABLE int RunMessageAvi(int hWnd, int msg, int wParam, int lParam);

  // ----- copy, paste and drops
  // Pastes the content of data into this batch by its code: batch items (4) and the
  // rows named by batch row references (8) are copied as new listings (new keys,
  // statuses reset); inventory items (2) and the items named by inventory row
  // references (7) become new listings through the site-and-quantities choice and
  // the listing editor. data keeps its entries. Nothing while an upload runs or in a
  // preview.
  PasteResult PasteTransfer(CTransferData& data);
  // The effect a drag's data may have on the grid: copy (TableEvents::kEffectCopy)
  // when the left button is down (button bit 1), the window is a normal batch, data
  // carries one of the four listing formats from this program, and rows of a batch
  // come from another batch than this one; none otherwise.
  qint32 DropEffect(const QMimeData* data, int button) const;
  // A drop on the grid: when data may be dropped (as DropEffect, the button aside),
  // pastes the main window's drag transfer object (what the drag carries), then ends
  // the drag (frmMainMDI::DragDone).
  PasteResult DropOnGrid(const QMimeData* data);
  // The text that names row in a drag: "b,-1,<key number>,<file key of the batch>".
  QString BatchRowText(int row) const;

  // ----- IForm
  void GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) override;
  void EditMenuCopy(CTransferData& data) override;
  void EditMenuPaste(CTransferData& data) override;
  void EditMenuDelete() override;
  void FileSave() override;
  void FileSaveAs(bool bFromSaveAsMenu) override;
  void FileClose() override;
  bool CancelExit(bool askUser) override;

  // ----- the preview
  void Finish();
  void CancelPreview();
  void NormalizeStartRow();
  bool ApplyStartRow();
  qint32 RecomputeRequiredBehavior();

  // True while automatic saving could not save (the first save of a new batch was
  // cancelled) and the batch has changes only in memory.
  bool AutoSaveSuspended() const { return m_autoSaveSuspended; }
  // True when the batch holds changes that are not in its file.
  bool HasUnsavedChanges() const;

  CtlTableNEW* grid() const { return CtlTable1; }
  frmMainMDI* mainWindow() const { return m_main; }

 signals:
  // The window is about to close: the open editors of this batch close with it.
  void AboutToClose();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMdiSubWindow* attachTo(frmMainMDI& main);
  void buildControls();
  void createColumns();
  void setColumnWidths();
  void layoutWindow();
  void layoutNormal();
  void layoutPreview();
  void RefreshCommands(bool enableNew);
  void refreshMainMenus();
  void setCaption();
  QStringList BuildRowData(const CUsrBatchItem& item) const;
  void colourRow(const CUsrBatchItem& item, bool* invalid, bool* pictureProblems, QString* message);
  void foldIntoMode(const CUsrBatchItem& item, qint32& value);
  // The listing of a row as a walk reads it: good only until the allocator reads
  // the next listing (its pool of walked listings lends the same objects again).
  std::shared_ptr<CUsrBatchItem> itemOfRow(int row) const;
  // The listing of a row held for the caller: it stays that listing while the
  // pointer (or a copy) lives.
  std::shared_ptr<CUsrBatchItem> heldItemOfRow(int row) const;
  // A command on the selection takes its listings one at a time by the rows' keys.
  QStringList selectedKeys() const;
  std::shared_ptr<CUsrBatchItem> itemOfKey(const QString& rowKey) const;
  // Brings up each open editor of the listings of the keys; true (and the message
  // shown) when any is open.
  bool editorsOpenFor(const QStringList& keys);
  // Deletes the listings of the keys, the last first.
  void deleteItems(const QStringList& keys);
  void saveAs(bool automatic, const std::shared_ptr<CUsrBatchItem>& item);
  void autoSaveAfterChange(const std::shared_ptr<CUsrBatchItem>& item, bool removed);
  void setAutoSaveSuspended(bool on);
  void showNoSite();
  // The close check: false cancels. byUser: the seller closes (asks when changes
  // are unsaved, except in a preview).
  bool QueryUnload(bool byUser);
  // Brings up an open listing editor of this batch; false when none is open.
  bool bringUpOpenEditor();
  void closeDown();
  void releaseList();

  void onChildAdded(CUsrBatchItem* item);
  void onChildModified(CUsrBatchItem* item, bool bNoValidation);
  // An item's upload state already written into the batch file: its row shows it,
  // and nothing is left to save.
  void onChildStored(CUsrBatchItem* item);
  void refreshRow(const std::shared_ptr<CUsrBatchItem>& item);
  void onChildToBeDeleted(CUsrBatchItem* item);
  void onChildNotValid(CUsrBatchItem* item);
  void onDblClick(int row);
  void onSelectionChanged();
  void onMouseUp(int button, int shift, double x, double y);
  void onMouseDown(int button, int shift, double x, double y);
  void onUpload();
  void onStartDrag(QMimeData* data, qint32* allowedEffects);
  void onGiveFeedback(qint32 effect, bool* defaultCursors);
  void onDragOver(const QMimeData* data, qint32* effect, int button, int shift, double x, double y, int state);
  void onDragDrop(const QMimeData* data, qint32* effect, int button, int shift, double x, double y);
  void onCompleteDrag(qint32 effect);
  // One pasted copy of source, committed into this batch; throws when it fails.
  void pasteCopy(CUsrBatchItem& source);
  // New listings of inventory items through the site-and-quantities choice.
  void pasteInventory(const std::vector<ObjectRef>& invItems, PasteResult& result);
  // The allocator's key of this batch's file.
  QString fileKey() const;
  void reportStoppedPaste(const PasteResult& result, bool withReason);
  // Links a listing added to the batch to the batch's file in the item allocator.
  void linkToBatch(const CUsrBatchItem& item);
  // Whether data may be dropped here, the mouse button aside.
  bool acceptsDrop(const QMimeData* data) const;
  // Whether the main window's drag carries rows of this batch.
  bool dragHoldsOwnRows() const;
  static bool inSync();

  QPointer<frmMainMDI> m_main;
  std::shared_ptr<CUsrBatchList> m_list;
  std::shared_ptr<BatchWindowSink> m_sink;
  std::vector<QMetaObject::Connection> m_listConnections;

  qint32 m_behavior = kNormal;
  bool m_kybBatch = true;
  QString m_sourceFile;
  QSize m_designSize;
  bool m_inLayout = false;
  bool m_firstPreviewLayout = true;
  bool m_inNormalize = false;
  bool m_autoSaveAs = false;
  bool m_oneNewItem = false;
  std::shared_ptr<CUsrBatchItem> m_autoSaveItem;
  bool m_autoSaveSuspended = false;
  bool m_unsaved = false;
  bool m_cancelPressed = false;
  bool m_closing = false;
  bool m_closed = false;
  // The mode accumulation of a load.
  qint32 m_accumulated = kNormal;
  qint32 m_accumulationStartMode = kNormal;
  bool m_accumulationStarted = false;
  bool m_allPicturesValid = true;
  QString m_messages;
  QString m_uploadTip;
  QString m_newTip;
  int m_gridWidth = 0;

  CtlTableNEW* CtlTable1 = nullptr;
  QPushButton* cmdEdit = nullptr;
  QPushButton* cmdDelete = nullptr;
  QPushButton* cmdReccur = nullptr;
  QPushButton* cmdNew = nullptr;
  QToolBar* Toolbar1 = nullptr;
  QToolButton* uploadButton = nullptr;
  QFrame* imgDownBound = nullptr;
  QToolButton* pictHelp = nullptr;
  QLabel* lblAutoSaveOff = nullptr;
  QGroupBox* grpText = nullptr;
  QLabel* lbText = nullptr;
  QLabel* iconSuccess = nullptr;
  QLabel* iconError = nullptr;
  QFrame* imgUpBound = nullptr;
  QLabel* previewFile = nullptr;
  QCheckBox* chkDoNot = nullptr;
  QLabel* startRowLabel = nullptr;
  QScrollBar* startRowUpDown = nullptr;
  QLineEdit* startRowEdit = nullptr;
  QFrame* grpSep = nullptr;
  QToolButton* pictHelp1 = nullptr;
  QPushButton* btnFinish = nullptr;
  QPushButton* btnCancel = nullptr;

  InstanceCount mvarCount{"frmBatchManager"};
};

}  // namespace ky
