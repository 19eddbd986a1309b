/*
 * Shows the inventory as a list of folders beside a stack of item tables, and reads a folder's
 * items into a table when that folder is first needed. A pool maps folder numbers to a limited
 * number of tables, so a folder's table can be emptied and given to another folder. Commands
 * change the inventory between StartGroupWork and EndGroupWork, and rows are added, changed and
 * removed by the handlers of the inventory's signals. Filling a table lets the window process
 * events, so m_busy holds off commands and closing meanwhile. Closing commits the folders and
 * closes the storage before the references are dropped.
 */
#include "windows/frmInvManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/ClipboardFormats.h"
#include "app/KyGlobals.h"
#include "controls/CtlTable.h"
#include "foundation/base/DebugSink.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/ItemLease.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/storage/CSplitWriter.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvItemFolder.h"
#include "listings/CUsrInvList.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileList.h"
#include "shell/CTransferData.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "ui/CTooltip.h"
#include "ui/HelpTooltips.h"
#include "windows/InvManagerTexts.h"

namespace ky {

namespace {

using T = InvManagerTexts;

// The window's measures were laid out in twips; the screen counts 15 to a pixel.
constexpr int kTwipsPerPixel = 15;
// Rounds to the nearest pixel: 120 twips give 8, and 100 twips (6.67) give 7.
constexpr int px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
// A table being filled lets the window answer at least this often (ms).
constexpr qint64 kAnswerEveryMs = 30;
// Columns of the folder list: the name, and the hidden sort text.
constexpr int kNameColumn = 0;
constexpr int kSortColumn = 1;

// A row of the folder list. Folders follow by name whatever the desktop's language:
// letter case aside first, so "apples" comes before "Shoes", then exactly.
class FolderRow : public QTreeWidgetItem {
 public:
  bool operator<(const QTreeWidgetItem& other) const override {
    const QString a = text(kSortColumn), b = other.text(kSortColumn);
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    // Names that differ in case alone still need a fixed order: "SHOES" and "Shoes" are equal when
    // folded, and the exact comparison puts "SHOES" first.
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
  }
};
// Each row carries two ids: the row key, which is the prefix below plus the folder's key
// ("folderf3"), and the bare folder number (3) that the table pool works with.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kNumberRole = Qt::UserRole + 1;
const QString kRowPrefix = QStringLiteral("folder");
// The visible columns of an item table, and the three sort columns after them.
constexpr int kVisibleColumns = 6;
constexpr int kAllColumns = 9;

// The three hooks live in function statics, so they can be set before a manager exists and are
// shared by all managers.
frmInvManager::EditorOpener& editorOpener() {
  static frmInvManager::EditorOpener opener;
  return opener;
}
frmInvManager::FolderStorage& folderStorage() {
  static frmInvManager::FolderStorage storage;
  return storage;
}
TableEvents::DragRunner& dragRunner() {
  static TableEvents::DragRunner runner;
  return runner;
}

bool inSync() { return KyGlobals::KyApp().InSync(); }

void warn(const QString& text) {
  ShellMessages::ask(T::Title(), text, ShellMessages::Buttons::Ok, ShellMessages::Icon::Warning,
                     ShellMessages::Answer::Ok);
}

QIcon folderIcon(bool open) {
  return QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
}

// The payload text of the first of formats that data carries from this program.
bool firstInternalFormat(const QObject* source, const QMimeData* data, const QStringList& formats, QString* format) {
  // The first format the data carries decides. If that one cannot be read as this program's own
  // drop, the answer is false and the later formats are not tried. Null data also gives false, and
  // format is then left untouched.
  for (const QString& f : formats) {
    if (!data || !data->hasFormat(ClipboardFormats::mimeTypeForName(f))) continue;
    QString text;
    if (!Utilities::ReadInternalDrop(source, data, f, text)) return false;
    *format = f;
    return true;
  }
  return false;
}

}  // namespace

// Without an opener, AddItem and EditItem only warn the seller. An unset function in the folder
// storage means the split writer's own call is used.
void frmInvManager::setEditorOpener(EditorOpener opener) { editorOpener() = std::move(opener); }
void frmInvManager::setFolderStorage(FolderStorage storage) { folderStorage() = std::move(storage); }
// makeTable reads the runner, so a new one reaches only the tables made after this call.
void frmInvManager::setDragRunner(TableEvents::DragRunner runner) { dragRunner() = std::move(runner); }

// ===== opening

frmInvManager::frmInvManager(frmMainMDI* main, QWidget* parent)
    : QWidget(parent), m_main(main), m_pool([] {
        // The pool gets its size here, before the tables exist; without a configuration it is ten.
        const auto cfg = KyGlobals::KyApp().cfg();
        return cfg ? cfg->MaxGridCount() : 10;
      }()) {
  setObjectName(kFormName);
  setWindowTitle(T::Caption());
  setAttribute(Qt::WA_DeleteOnClose, false);
  KyGlobals::KyincNoInstances(kFormName);
  buildControls();
  m_tooltip = std::make_unique<CTooltip>();
  SetHelpTooltips(this, *m_tooltip);
  resize(px(10500), px(6000));
  setMinimumSize(px(8000), px(3000));

  QApplication::setOverrideCursor(Qt::WaitCursor);
  // subscribe also fetches m_inv, so it has to run before the folder rows are made and a folder is
  // chosen.
  subscribe();
  QApplication::restoreOverrideCursor();
  if (m_inv)
    for (const auto& folder : m_inv->Folders()) AddFolderRow(folder, false, false);
  sortFolders();
  // The empty key asks for the folder saved in the configuration. Up to here the folders have rows
  // but no items; this call loads the one table that is shown.
  SetDefaultFolder(QString());
  ArrangeControls();
  EnableItemButtons();
}

frmInvManager::~frmInvManager() {
  // Closing has usually done this already. A second run is harmless: the connections are cleared
  // and the references are empty by then.
  ObjectCleanup();
  KyGlobals::KydecNoInstances(kFormName);
}

void frmInvManager::InstallServices(frmMainMDI& main) {
  // The services are copied, one entry is replaced and the whole set is put back, so the entries
  // of other windows survive.
  MainWindowServices s = main.services();
  frmMainMDI* window = &main;
  s.makeInvManager = [window]() -> QWidget* {
    auto* w = new frmInvManager(window);
    QMdiSubWindow* sub = window->mdiArea()->addSubWindow(w);
    // The sub-window deletes itself on closing and takes the manager, its child, with it; the
    // manager's own attribute stays off.
    sub->setAttribute(Qt::WA_DeleteOnClose, true);
    return w;
  };
  main.setServices(std::move(s));
}

void frmInvManager::subscribe() {
  CKyApp& app = KyGlobals::KyApp();
  m_inv = app.memberAs<CUsrInvList>(AppMember::UsrInvList);
  if (m_inv) {
    CUsrInvList* inv = m_inv.get();
    m_connections.push_back(connect(inv, &CUsrInvList::ChildAdded, this, &frmInvManager::onChildAdded));
    m_connections.push_back(connect(inv, &CUsrInvList::ChildModified, this, &frmInvManager::onChildModified));
    m_connections.push_back(
        connect(inv, &CUsrInvList::ChildToBeDeleted, this, &frmInvManager::onChildToBeDeleted));
    m_connections.push_back(
        connect(inv, &CUsrInvList::FolderInvItemMoved, this, &frmInvManager::onFolderInvItemMoved));
  }
  // A row shows its profile's name, so a change in the profile list has to refill the loaded
  // tables.
  if (auto profiles = app.memberAs<CUsrProfileList>(AppMember::UsrProfileList))
    m_connections.push_back(
        connect(profiles.get(), &CUsrProfileList::ListChanged, this, &frmInvManager::onProfilesChanged));
}

void frmInvManager::unsubscribe() {
  for (const auto& c : m_connections) disconnect(c);
  m_connections.clear();
}

void frmInvManager::buildControls() {
  lblFolders = new QLabel(T::Folders(), this);
  lblFolders->setObjectName(QStringLiteral("lblFolders"));
  lvwFolders = new QTreeWidget(this);
  lvwFolders->setObjectName(QStringLiteral("lvwFolders"));
  lvwFolders->setColumnCount(2);
  lvwFolders->setHeaderHidden(true);
  lvwFolders->setColumnHidden(kSortColumn, true);
  lvwFolders->setRootIsDecorated(false);
  lvwFolders->setSelectionMode(QAbstractItemView::SingleSelection);
  // Editing starts through startRename alone; a double click or a key does not open the name for
  // editing.
  lvwFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Sorting is done by hand in sortFolders. With automatic sorting a row would move as soon as its
  // text changed, in the middle of folderRenamed.
  lvwFolders->setSortingEnabled(false);
  lvwFolders->header()->setStretchLastSection(false);
  lvwFolders->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
  // Drag events reach the viewport, not the tree itself; eventFilter answers them there.
  lvwFolders->viewport()->setAcceptDrops(true);
  lvwFolders->installEventFilter(this);
  lvwFolders->viewport()->installEventFilter(this);
  connect(lvwFolders, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
    // selectRow raises m_selecting, so a row made current by code does not load and show its
    // folder here; the caller runs SelectFolder when it wants that.
    if (m_selecting || m_busy || !now) return;
    SelectFolder(false);
    EnableFolderMenus();
  });
  connect(lvwFolders, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
    // Writes made by the window's own code raise m_renaming and are passed over. Other changes,
    // such as an icon or a drop highlight, do arrive here, and folderRenamed drops them because
    // the name is still the same.
    if (column == kNameColumn && !m_renaming) folderRenamed(row);
  });

  const auto button = [this](const char* name, const QString& tip, QStyle::StandardPixmap picture) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setIcon(style()->standardIcon(picture));
    b->setAutoRaise(true);
    return b;
  };
  cmdAddFolder = button("cmdAddFolder", T::AddFolder(), QStyle::SP_FileDialogNewFolder);
  cmdRenameFolder = button("cmdRenameFolder", T::RenameFolder(), QStyle::SP_FileDialogDetailedView);
  cmdDeleteFolder = button("cmdDeleteFolder", T::DeleteFolder(), QStyle::SP_TrashIcon);
  connect(cmdAddFolder, &QToolButton::clicked, this, &frmInvManager::cmdAddFolder_click);
  connect(cmdRenameFolder, &QToolButton::clicked, this, &frmInvManager::cmdRenameFolder_click);
  connect(cmdDeleteFolder, &QToolButton::clicked, this, &frmInvManager::cmdDeleteFolder_click);

  m_tableStack = new QStackedWidget(this);
  // One table exists from the start; LoadFolderTable makes further ones when the pool assigns an
  // index beyond the end of the list.
  makeTable();

  cmdEdit = new QPushButton(T::Edit(), this);
  cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
  cmdEdit->setDefault(true);
  cmdDelete = new QPushButton(T::Delete(), this);
  cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
  cmdNew = new QPushButton(T::NewListing(), this);
  cmdNew->setObjectName(QStringLiteral("cmdNew"));
  connect(cmdEdit, &QPushButton::clicked, this, &frmInvManager::EditSelected);
  connect(cmdDelete, &QPushButton::clicked, this, &frmInvManager::DeleteSelected);
  connect(cmdNew, &QPushButton::clicked, this, &frmInvManager::AddItem);

  imgDownBound1 = new QFrame(this);
  imgDownBound1->setObjectName(QStringLiteral("imgDownBound1"));
  static_cast<QFrame*>(imgDownBound1)->setFrameShape(QFrame::Box);
  imgDownBound1->setFixedSize(24, 24);
  iconHelp1 = new QLabel(imgDownBound1);
  iconHelp1->setObjectName(QStringLiteral("iconHelp1"));
  iconHelp1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
  iconHelp1->setGeometry(4, 4, 16, 16);

  auto* folderButtons = new QHBoxLayout;
  folderButtons->setContentsMargins(0, 0, 0, 0);
  folderButtons->addWidget(lblFolders);
  folderButtons->addStretch();
  folderButtons->addWidget(cmdAddFolder);
  folderButtons->addWidget(cmdRenameFolder);
  folderButtons->addWidget(cmdDeleteFolder);
  auto* left = new QVBoxLayout;
  left->addLayout(folderButtons);
  left->addWidget(lvwFolders);
  auto* panes = new QHBoxLayout;
  panes->addLayout(left, 1);
  panes->addWidget(m_tableStack, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(imgDownBound1);
  buttons->addSpacing(px(120));
  buttons->addWidget(cmdEdit);
  buttons->addSpacing(px(120));
  buttons->addWidget(cmdDelete);
  buttons->addStretch();
  buttons->addWidget(cmdNew);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(px(120), px(120), px(120), px(120));
  top->addLayout(panes, 1);
  top->addLayout(buttons);
}

CtlTable* frmInvManager::makeTable() {
  auto* table = new CtlTable(m_tableStack);
  table->setObjectName(QStringLiteral("CtlTable1_%1").arg(CtlTable1.size()));
  // A table's place in this list is its number in the pool, so tables are appended and must not be
  // reordered or taken out.
  CtlTable1.push_back(table);
  m_tableStack->addWidget(table);
  table->setDragRunner(dragRunner());
  table->list()->viewport()->installEventFilter(this);
  connect(table, &CtlTable::MouseDown, this,
          [this, table](int b, int s, double x, double y) { onTableMouseDown(table, b, s, x, y); });
  connect(table, &CtlTable::MouseUp, this, [this](int b, int, double, double) { onTableMouseUp(b); });
  connect(table, &CtlTable::DblClick, this, &frmInvManager::onTableDblClick);
  connect(table, &CtlTable::SelectionChanged, this, &frmInvManager::onTableSelectionChanged);
  connect(table, &CtlTable::OLEStartDrag, this, &frmInvManager::StartDrag);
  connect(table, &CtlTable::OLEGiveFeedback, this, [table](qint32 effect, bool* defaultCursors) {
    *defaultCursors = !(effect != TableEvents::kEffectNone && table->RelevantMove());
  });
  connect(table, &CtlTable::OLECompleteDrag, this, [this, table](qint32 effect) { onTableDragComplete(table, effect); });
  connect(table, &CtlTable::OLEDragOver, this,
          [this](const QMimeData* data, qint32* effect, int, int, double, double, int state) {
            // A leaving drag is not judged, and its effect stays as it came.
            if (state != TableEvents::kStateLeave) onTableDragOver(data, effect);
          });
  connect(table, &CtlTable::OLEDragDrop, this,
          [this](const QMimeData* data, qint32* effect, int, int, double, double) { onTableDrop(data, effect); });
  const auto cfg = KyGlobals::KyApp().cfg();
  table->setReSortIncrementally(cfg ? cfg->ReSortInventory() : true);
  return table;
}

void frmInvManager::addColumns(CtlTable& table) {
  for (const QString& caption : {T::ColSku(), T::ColTitle(), T::ColQtyAvailable(), T::ColAvgCost(),
                                 T::ColTotalCost(), T::ColProfile()})
    table.AddCol(caption);
  // The sort columns for quantity, average cost and total cost become columns 6, 7 and 8.
  // ItemRowCells must supply its cells in exactly this order.
  table.AddColSort(2);
  table.AddColSort(3);
  table.AddColSort(4);
  fitColumns(table);
}

void frmInvManager::fitColumns(CtlTable& table) {
  // A table without its columns has nothing to fit yet.
  if (table.NumCols() < kAllColumns) return;
  // The six visible columns share the width equally: a viewport of 907 pixels gives (907 - 7) / 6
  // = 150 each. A viewport narrower than the margin gives 0 instead of a negative width.
  const int width = std::max(0, (table.list()->viewport()->width() - px(100)) / kVisibleColumns);
  for (int c = 0; c < kVisibleColumns; ++c) table.setColWidth(c, width);
}

// ===== cleaning up

void frmInvManager::ObjectCleanup() {
  // The destructor calls this too, and an exception must not leave a destructor.
  try {
    // The signals are cut first, so that no handler runs on a window that has already let go of
    // its inventory.
    unsubscribe();
    m_currentFolder.reset();
    m_loaded.clear();
    m_inv.reset();
  } catch (...) {
  }
}

// Item commands and drops are refused while a table fills, after closing has begun and while the
// application is in sync.
bool frmInvManager::inactive() const { return m_busy || m_closed || inSync(); }

void frmInvManager::refreshMenus() {
  if (m_main) m_main->RefreshMenus(false);
}

// ===== folder rows

QString frmInvManager::rowKeyOf(const QTreeWidgetItem* row) {
  return row ? row->data(kNameColumn, kKeyRole).toString() : QString();
}

int frmInvManager::rowNumberOf(const QTreeWidgetItem* row) {
  return row ? row->data(kNameColumn, kNumberRole).toInt() : -1;
}

std::shared_ptr<CUsrInvItemFolder> frmInvManager::folderOfRow(const QTreeWidgetItem* row) const {
  return row && m_inv ? m_inv->FolderGet(rowKeyOf(row)) : nullptr;
}

std::shared_ptr<CUsrInvItemFolder> frmInvManager::folderOfNumber(int number) const {
  // Rebuilds the row key from the number, since FolderGet is asked by row key here: 3 becomes
  // "folderf3".
  return m_inv ? m_inv->FolderGet(kRowPrefix + QStringLiteral("f") + QString::number(number)) : nullptr;
}

QTreeWidgetItem* frmInvManager::folderRow(int folderNumber) const {
  for (int i = 0; i < lvwFolders->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* row = lvwFolders->topLevelItem(i); rowNumberOf(row) == folderNumber) return row;
  return nullptr;
}

QTreeWidgetItem* frmInvManager::AddFolderRow(const std::shared_ptr<CUsrInvItemFolder>& folder, bool rename,
                                             bool load) {
  if (!folder) return nullptr;
  auto* row = new FolderRow;
  // While the flag is up, text written to the row is not taken for a rename by the seller.
  m_renaming = true;
  row->setText(kNameColumn, folder->Name());
  row->setToolTip(kNameColumn, folder->Name());
  // The default folder sorts by the control character 1, which comes before ordinary names, so it
  // stays at the top whatever it is called.
  row->setText(kSortColumn, folder->IsDefault() ? QString(QChar(1)) : folder->Name());
  row->setData(kNameColumn, kKeyRole, kRowPrefix + folder->key());
  // The number is the trailing digits of the folder's key: "f12" gives 12.
  row->setData(kNameColumn, kNumberRole, Utilities::TrailingNumber(folder->key()));
  row->setIcon(kNameColumn, folderIcon(false));
  // The default folder's row stays without the editable flag, so its name cannot be opened for
  // editing.
  if (!folder->IsDefault()) row->setFlags(row->flags() | Qt::ItemIsEditable);
  lvwFolders->addTopLevelItem(row);
  m_renaming = false;
  sortFolders();
  // This makes the row current without showing its folder. Only the rename path below goes on to
  // SelectFolder, which is why the constructor can add many rows without loading items.
  selectRow(row);
  if (load) LoadFolderTable(rowNumberOf(row), true);
  if (rename) {
    // The folder is shown before editing starts, so that the change of table does not come while
    // the name is being typed.
    SelectFolder(false);
    if (!folder->IsDefault()) startRename(row);
  }
  return row;
}

void frmInvManager::selectRow(QTreeWidgetItem* row) {
  m_selecting = true;
  lvwFolders->setCurrentItem(row);
  m_selecting = false;
}

void frmInvManager::sortFolders() { lvwFolders->sortItems(kSortColumn, Qt::AscendingOrder); }

QString frmInvManager::NewFolderName() const {
  // Names are compared with case folded, as a new name that differs from an existing one in case
  // alone would look like a duplicate. With numbers 1 and 3 taken, the result ends in 2.
  QSet<QString> taken;
  for (int i = 0; i < lvwFolders->topLevelItemCount(); ++i)
    taken.insert(lvwFolders->topLevelItem(i)->text(kNameColumn).toCaseFolded());
  for (int n = 1;; ++n) {
    const QString name = T::NewFolderPrefix() + QString::number(n);
    if (!taken.contains(name.toCaseFolded())) return name;
  }
}

// ===== choosing a folder

void frmInvManager::SetDefaultFolder(const QString& folderKey) {
  try {
    const auto cfg = KyGlobals::KyApp().cfg();
    const bool fromSaved = folderKey.isEmpty();
    // With neither a given key nor a configuration, "f0" is looked for.
    const QString key = fromSaved ? (cfg ? cfg->InvFolderSel() : QStringLiteral("f0")) : folderKey;
    QTreeWidgetItem* chosen = nullptr;
    for (int i = 0; i < lvwFolders->topLevelItemCount() && !chosen; ++i)
      if (rowKeyOf(lvwFolders->topLevelItem(i)) == kRowPrefix + key) chosen = lvwFolders->topLevelItem(i);
    // A key whose folder is gone falls back to the top row; an empty list leaves nothing chosen.
    if (!chosen) chosen = lvwFolders->topLevelItem(0);
    if (!chosen) return;
    selectRow(chosen);
    // A folder taken from the saved choice is saved again, so a fallback replaces a key that no
    // longer fits. A folder given by the caller is shown without changing the saved choice.
    SelectFolder(!fromSaved);
  } catch (...) {
  }
}

void frmInvManager::SelectFolder(bool keepSelection) {
  QTreeWidgetItem* row = lvwFolders->currentItem();
  if (!row || !m_inv) return;
  for (int i = 0; i < lvwFolders->topLevelItemCount(); ++i) {
    QTreeWidgetItem* r = lvwFolders->topLevelItem(i);
    r->setIcon(kNameColumn, folderIcon(r == row));
  }
  lvwFolders->scrollToItem(row);
  m_currentFolder = m_inv->FolderGet(rowKeyOf(row));
  // The configuration keeps the folder's key without the row prefix: "folderf3" is saved as "f3",
  // and SetDefaultFolder puts the prefix back.
  if (!keepSelection)
    if (const auto cfg = KyGlobals::KyApp().cfg()) cfg->setInvFolderSel(rowKeyOf(row).mid(kRowPrefix.size()));
  const int number = rowNumberOf(row);
  // The items are read only if the folder has no table at the moment, either because it was not
  // shown before or because the pool gave its table away.
  if (!m_pool.hasTable(number)) LoadFolderTable(number, true);
  m_pool.touch(m_pool.tableOf(number));
  m_currentNumber = number;
  // If loading failed there is no table: the stack keeps showing the former one, and
  // EnableItemButtons turns Edit and Delete off.
  if (CtlTable* table = currentTable()) {
    m_tableStack->setCurrentWidget(table);
    fitColumns(*table);
  }
  EnableItemButtons();
  EnableFolderMenus();
}

void frmInvManager::EnableFolderMenus() {
  if (!m_main) return;
  // Rename and Delete are offered for ordinary folders only; the default folder can be neither
  // renamed nor deleted.
  const bool other = m_currentFolder && !m_currentFolder->IsDefault();
  for (const char* name : {"mnuFoldersRename", "mnuFoldersDelete"})
    if (QAction* a = m_main->command(QLatin1String(name))) a->setEnabled(other);
}

// ===== the pool of tables

CtlTable* frmInvManager::tableOfFolder(int folderNumber) const {
  const int t = m_pool.tableOf(folderNumber);
  // The pool answers with a negative index for a folder without a table, and the list may be
  // shorter than the index because tables are made on demand. Both cases give null, which callers
  // must check.
  return t >= 0 && t < static_cast<int>(CtlTable1.size()) ? CtlTable1[static_cast<size_t>(t)] : nullptr;
}

CtlTable* frmInvManager::currentTable() const { return tableOfFolder(m_currentNumber); }

bool frmInvManager::freeFolder(int folderNumber) {
  // Without an inventory or a split writer there is nothing to write, which counts as success.
  if (!m_inv) return true;
  const std::shared_ptr<CSplitWriter> writer = m_inv->GetSplitWriter();
  if (!writer) return true;
  // The storage is opened on first use and stays open until closeEvent closes it.
  if (!writer->IsOpened()) writer->OpenStorage(QStringLiteral("inv"));
  const QString fld = QString::number(folderNumber);
  const bool ok = folderStorage().freeFolder ? folderStorage().freeFolder(*writer, fld) : writer->FreeFolder(fld);
  if (!ok) {
    const auto folder = folderOfNumber(folderNumber);
    // The warning names the folder, or its number when the folder can no longer be found.
    warn(T::FolderNotSaved(folder ? folder->Name() : fld, m_inv->filePath()));
  }
  return ok;
}

bool frmInvManager::LoadFolderTable(int folderNumber, bool load) {
  // True also means that nothing had to be done; false means the pool had no table to give or an
  // exception ended the loading.
  if (!load || m_pool.hasTable(folderNumber)) return true;
  try {
    const InvTablePool::Assignment a = m_pool.assign(folderNumber);
    if (a.table < 0) return false;
    while (static_cast<int>(CtlTable1.size()) <= a.table) makeTable();
    CtlTable& table = *CtlTable1[static_cast<size_t>(a.table)];
    // A table made just now has no columns yet; a reused one keeps those it has, sort columns
    // included.
    if (table.NumCols() < 7) addColumns(table);
    if (a.reused) {
      // The pool took this table from another folder. That folder is freed in the storage before
      // the rows go, and only if it was filled completely, which is what its key in m_loaded says.
      const QString old = QStringLiteral("f") + QString::number(a.previousFolder);
      if (m_loaded.remove(old)) freeFolder(a.previousFolder);
      table.DeleteAll();
    }
    // The key goes out first and FillFolderTable puts it back at its end, so a fill that breaks
    // off leaves the folder marked as not loaded.
    m_loaded.remove(QStringLiteral("f") + QString::number(folderNumber));
    fillTable(a.table, folderNumber);
    return true;
  } catch (const std::exception& e) {
    kyLog(QStringLiteral("frmInvManager.LoadFolderTable error: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

void frmInvManager::fillTable(int tableIndex, int folderNumber) {
  // Filling processes events, so the flag and the disabled controls keep the seller from choosing
  // another folder or starting a new article in the middle of it.
  m_busy = true;
  lvwFolders->setEnabled(false);
  cmdNew->setEnabled(false);
  QPointer<frmInvManager> self(this);
  FillFolderTable(QStringLiteral("f") + QString::number(folderNumber), tableIndex);
  // The window may have been deleted while events ran; its members must not be touched then.
  if (!self) return;
  m_busy = false;
  lvwFolders->setEnabled(true);
  cmdNew->setEnabled(true);
}

void frmInvManager::FillFolderTable(const QString& folderKey, int tableIndex) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Restores the cursor on every way out, early returns and exceptions included.
  struct RestoreCursor {
    ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore;
  try {
    const std::shared_ptr<Dictionary> folders = KyGlobals::KyApp().UsrInvFolders();
    if (!folders || !folders->Exists(folderKey)) return;
    auto folder = std::dynamic_pointer_cast<CUsrInvItemFolder>(folders->item(folderKey).toObject());
    if (!folder) return;
    if (tableIndex < 0) tableIndex = 0;
    if (tableIndex >= static_cast<int>(CtlTable1.size())) return;
    // Guarded pointers, because the event processing in the loop can delete the table or the whole
    // window.
    QPointer<CtlTable> table = CtlTable1[static_cast<size_t>(tableIndex)];
    QPointer<frmInvManager> self(this);
    // The table is emptied first, since onProfilesChanged fills a table that already has rows.
    table->DeleteAll();
    QElapsedTimer answered;
    answered.start();
    for (DatItemRef i = folder->GetFirst(IAllocItem::kTNOPRESERVE); i; i = folder->GetNext(IAllocItem::kTNOPRESERVE)) {
      auto item = std::dynamic_pointer_cast<CUsrInvItem>(i);
      if (!item) continue;
      table->AddRow(rowKeyOfItem(*item), item, ItemRowCells(*item));
      // The window answers and paints while a large folder fills.
      if (answered.elapsed() >= kAnswerEveryMs) {
        QCoreApplication::processEvents();
        if (!self || !table) return;
        answered.restart();
      }
    }
    // Reached only when the walk went through the whole folder, so a key in m_loaded stands for a
    // complete table.
    m_loaded.insert(folderKey);
  } catch (const std::exception& e) {
    kyLog(QStringLiteral("frmInvManager.FillFolderTable error: ") + QString::fromUtf8(e.what()));
  }
}

QStringList frmInvManager::ItemRowCells(const CUsrInvItem& item) {
  // The last three cells are sort keys: as plain text "10" would come before "9". An item without
  // a profile, or whose profile has no name field, shows an empty cell.
  const std::shared_ptr<CUsrProfileItem> profile = item.ProfileItem();
  return {item.SKU()->ValueText(),
          item.title()->ValueText(),
          item.QtyNow()->ValueText(),
          item.AvgCost()->ValueText(),
          item.TotalCost()->ValueText(),
          profile && profile->Name() ? profile->Name()->ValueText() : QString(),
          Utilities::LongSortKey(item.QtyNow()->number()),
          Utilities::MoneySortKey(item.AvgCost()->CurrencyValue()),
          Utilities::MoneySortKey(item.TotalCost()->CurrencyValue())};
}

// The item's number alone is the row key. The inventory's events find a row by it, and
// editorsOpenFor builds the editor's key from it.
QString frmInvManager::rowKeyOfItem(const IDatItem& item) { return QString::number(Utilities::TrailingNumber(item.key())); }

void frmInvManager::onProfilesChanged() {
  try {
    // The keys are copied first, because each refill writes to m_loaded and lets events run that
    // may change it too.
    const QStringList loaded(m_loaded.begin(), m_loaded.end());
    for (const QString& key : loaded) {
      const int number = Utilities::TrailingNumber(key);
      const int t = m_pool.tableOf(number);
      // A folder that lost its table since then has no rows to refresh.
      if (t < 0) continue;
      QPointer<frmInvManager> self(this);
      fillTable(t, number);
      if (!self) return;
    }
  } catch (...) {
  }
}

// ===== folder commands

bool frmInvManager::CommitFolders() {
  // Having nothing to write counts as success here, as in freeFolder.
  if (!m_inv) return true;
  const std::shared_ptr<CSplitWriter> writer = m_inv->GetSplitWriter();
  if (!writer) return true;
  if (!writer->IsOpened()) writer->OpenStorage(QStringLiteral("inv"));
  const bool ok = folderStorage().commitFolders ? folderStorage().commitFolders(*writer) : writer->CommitFolders();
  if (!ok) warn(T::FoldersNotSaved(m_inv->filePath()));
  return ok;
}

void frmInvManager::cmdAddFolder_click() {
  if (m_busy || !m_inv) return;
  // The button stays off meanwhile: a message or a filling table lets events through, and a second
  // click would nest another new folder in this one.
  cmdAddFolder->setEnabled(false);
  CommitFolders();
  // The row comes with its table loaded and its name open for editing. When FolderAdd gives no
  // folder, the list stays as it is.
  if (const auto folder = m_inv->FolderAdd(NewFolderName(), true)) AddFolderRow(folder, true, true);
  cmdAddFolder->setEnabled(true);
}

void frmInvManager::startRename(QTreeWidgetItem* row) {
  if (!row) return;
  // editItem opens the name in place and returns at once; the typed name arrives later through
  // itemChanged and folderRenamed.
  lvwFolders->setFocus();
  lvwFolders->editItem(row, kNameColumn);
}

void frmInvManager::cmdRenameFolder_click() {
  if (m_busy) return;
  if (!m_currentFolder || m_currentFolder->IsDefault()) {
    warn(T::DefaultNotRenamed());
    return;
  }
  startRename(lvwFolders->currentItem());
}

void frmInvManager::folderRenamed(QTreeWidgetItem* row) {
  const auto folder = folderOfRow(row);
  if (!folder || !m_inv) return;
  const QString typed = row->text(kNameColumn);
  // An unchanged name ends here. So do the row changes that are not renames, such as a new icon or
  // highlight colour, which also raise itemChanged.
  if (typed == folder->Name()) return;
  m_renaming = true;
  if (m_inv->FolderRename(folder, typed, true)) {
    // The row takes its name back from the folder, so it shows what the folder holds and not what
    // was typed.
    row->setText(kNameColumn, folder->Name());
    row->setToolTip(kNameColumn, folder->Name());
    row->setText(kSortColumn, folder->Name());
    sortFolders();
    lvwFolders->scrollToItem(row);
  } else {
    // The rename was refused: the old name goes back into the row, and the flag keeps this write
    // from being read as another rename.
    row->setText(kNameColumn, folder->Name());
  }
  m_renaming = false;
}

void frmInvManager::cmdDeleteFolder_click() {
  if (m_busy) return;
  deleteSelectedFolder(true);
}

void frmInvManager::deleteSelectedFolder(bool checkDefault) {
  if (!m_inv) return;
  QTreeWidgetItem* row = lvwFolders->currentItem();
  const auto folder = folderOfRow(row);
  if (!folder) return;
  // The button asks for this check. The Delete key passes false and leaves the default folder to
  // DeleteInventoryFolder, which refuses it with a message that names it.
  if (checkDefault && folder->IsDefault()) {
    warn(T::DefaultNotDeleted());
    return;
  }
  DeleteInventoryFolder(folder);
  if (QTreeWidgetItem* now = lvwFolders->currentItem()) selectRow(now);
  lvwFolders->setFocus();
}

void frmInvManager::DeleteInventoryFolder(const std::shared_ptr<CUsrInvItemFolder>& folder) {
  if (!folder || !m_inv) return;
  const int number = Utilities::TrailingNumber(folder->key());
  // The table is loaded first, because both the count in the question and the deletion of the
  // items go by its rows.
  LoadFolderTable(number, true);
  QTreeWidgetItem* row = folderRow(number);
  const QString name = row ? row->text(kNameColumn) : folder->Name();
  if (folder->IsDefault()) {
    warn(T::DefaultNamedNotDeleted(folder->Name()));
  } else {
    CtlTable* table = tableOfFolder(number);
    const int items = table ? table->NumRows() : 0;
    // Turns true only after a Yes and, for a folder with items, after all of them were deleted. If
    // one of five is open in its editor, deleteFolderItems gives false and the folder stays.
    bool go = false;
    if (items > 0) {
      // Nothing the seller made goes without their word.
      go = ShellMessages::ask(T::ConfirmDeleteTitle(), T::DeleteWithItems(name, items),
                              ShellMessages::Buttons::YesNo, ShellMessages::Icon::Warning,
                              ShellMessages::Answer::No) == ShellMessages::Answer::Yes &&
           deleteFolderItems(folder);
    } else {
      go = ShellMessages::ask(T::ConfirmDeleteTitle(), T::ConfirmDelete(name), ShellMessages::Buttons::YesNo,
                              ShellMessages::Icon::Warning, ShellMessages::Answer::No) == ShellMessages::Answer::Yes;
    }
    if (go) {
      if (m_inv->FolderDelete(folder, false)) {
        m_loaded.remove(QStringLiteral("f") + QString::number(number));
        // Deleting the row takes it out of the tree, which then makes another row current.
        delete row;
      } else {
        warn(T::FolderNotEmpty());
      }
    }
  }
  EnableFolderMenus();
  // Runs after a refusal as well: whichever row is current now is shown and saved as the chosen
  // folder.
  SelectFolder(false);
}

bool frmInvManager::editorsOpenFor(const CtlTable& table, const std::vector<int>& rows) {
  if (!m_main) return false;
  // Every open editor among the rows is brought up, then this window goes in front again and the
  // seller is told. True means the caller must leave the rows alone.
  int open = 0;
  for (int row : rows) {
    // The editor's key, from the row's key (the item number) without loading the item.
    const QString key = FormRegistry::kInvItemEdit + QLatin1Char('.') + CUsrInvItem::kKeyPrefix +
                        table.model()->rowKey(row).mid(1);
    if (QWidget* editor = m_main->registry().FormOf(key)) {
      Utilities::BringFormUp(editor);
      ++open;
    }
  }
  if (open == 0) return false;
  Utilities::BringFormUp(this);
  m_main->NotifyError(open == 1 ? T::ItemOpen() : T::ItemsOpen());
  return true;
}

bool frmInvManager::deleteFolderItems(const std::shared_ptr<CUsrInvItemFolder>& folder) {
  CtlTable* table = tableOfFolder(Utilities::TrailingNumber(folder->key()));
  if (!table || !m_main) return false;
  // An item open in its editor stays, and so does its folder.
  std::vector<int> rows(static_cast<size_t>(table->NumRows()));
  for (int row = 0; row < table->NumRows(); ++row) rows[static_cast<size_t>(row)] = row;
  if (editorsOpenFor(*table, rows)) return false;
  m_inv->StartGroupWork();
  bool ok = true;
  // From the last row up, because each deletion takes its row out of the table
  // (onChildToBeDeleted). Counting upwards, deleting row 0 would move row 1 to 0, and the next
  // turn would skip it.
  for (int row = table->NumRows() - 1; row >= 0; --row) {
    ItemLease item(std::dynamic_pointer_cast<IDatItem>(table->RowObject(row, IAllocItem::kTLOCKED)));
    // One failure does not stop the rest: the other items are still deleted, but the folder is
    // kept.
    if (!item || !item->CommitDelete()) ok = false;
  }
  // endGroupWork stands first so that the group is closed even when ok is already false.
  return endGroupWork() && ok;
}

bool frmInvManager::endGroupWork() {
  // True when there is no inventory or the group was written. Otherwise the seller has been warned
  // here, so callers need no message of their own.
  if (!m_inv) return true;
  if (m_inv->EndGroupWork()) return true;
  warn(T::InventoryNotSaved(m_inv->filePath()));
  return false;
}

// ===== layout

void frmInvManager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeControls();
}

void frmInvManager::ArrangeControls() {
  if (isMinimized()) return;
  if (CtlTable* table = currentTable()) fitColumns(*table);
}

// ===== item buttons and menus

void frmInvManager::EnableItemButtons() {
  CtlTable* table = currentTable();
  const int selected = table ? static_cast<int>(table->selectedRowList().size()) : 0;
  // Delete takes a selection of any size, while Edit needs exactly one row because an editor holds
  // one article.
  cmdDelete->setEnabled(selected >= 1);
  cmdEdit->setEnabled(selected == 1);
}

void frmInvManager::GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) {
  objectName = QStringLiteral("Inventory Item");
  CtlTable* table = currentTable();
  availOpt = table && !table->selectedRowList().empty() ? (kMenuCut | kMenuCopy | kMenuDelete) : 0;
  const qint32 code = data.DataType();
  // Paste does not depend on the selection: it is offered whenever the transfer data holds
  // inventory or batch items.
  if (code == CTransferData::kInvItems || code == CTransferData::kBatchItems) availOpt |= kMenuPaste;
  EnableItemButtons();
}

// ===== item commands

void frmInvManager::AddItem() {
  if (inactive() || !m_inv) return;
  if (!editorOpener()) {
    warn(frmMainMDI::kNotAvailable);
    return;
  }
  // The article is made for the folder shown, but it is not in the inventory yet; it gets there
  // when it is committed.
  std::shared_ptr<CUsrInvItem> item = m_inv->NewItem(m_currentFolder);
  if (!item) return;
  QWidget* editor = editorOpener()(*this, item, true);
  if (!editor) {
    // Never saved: the new article goes back to the allocator.
    Utilities::ReleaseItem(item);
    return;
  }
  // Registered under the article, the editor is found again by EditItem and keeps closeEvent from
  // closing the manager.
  if (m_main) m_main->registry().AddFormInvItemEdit(editor, item.get());
}

void frmInvManager::EditItem(const std::shared_ptr<CUsrInvItem>& item) {
  if (!item) return;
  // The item is lent to this call: an editor that opens keeps it, else it goes back.
  ItemLease lease(item);
  if (inactive()) return;
  // If the article already has an editor, that one is used, and the lease gives back what this
  // call was lent.
  if (m_main && m_main->registry().GetFormInvItemEdit(item.get(), true)) return;
  if (!editorOpener()) {
    warn(frmMainMDI::kNotAvailable);
    return;
  }
  QWidget* editor = editorOpener()(*this, item, false);
  if (!editor) return;
  // From here on the editor keeps the article; the earlier returns leave it to the lease to give
  // back.
  lease.take();
  if (m_main) m_main->registry().AddFormInvItemEdit(editor, item.get());
}

void frmInvManager::EditSelected() {
  if (inactive()) return;
  CtlTable* table = currentTable();
  if (!table) return;
  const std::vector<int> rows = table->selectedRowList();
  if (rows.empty()) return;
  // With several rows selected the first one is opened. A row without an article gives null, which
  // EditItem ignores.
  EditItem(std::dynamic_pointer_cast<CUsrInvItem>(table->RowObject(rows.front(), IAllocItem::kTLOCKED)));
}

void frmInvManager::DeleteItem(const std::shared_ptr<CUsrInvItem>& item) {
  if (item) item->CommitDelete();
}

void frmInvManager::DeleteSelected() {
  if (inactive() || !m_inv) return;
  CtlTable* table = currentTable();
  if (!table) return;
  const std::vector<int> rows = table->selectedRowList();
  if (rows.empty()) return;
  // One open editor stops the whole deletion, not just that of its own article.
  if (editorsOpenFor(*table, rows)) return;
  m_inv->StartGroupWork();
  // Walked from the end, since each deletion takes its row out of the table and would shift the
  // numbers of the rows below it. This relies on the selection being listed in rising order.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    ItemLease lease(std::dynamic_pointer_cast<IDatItem>(table->RowObject(*it, IAllocItem::kTLOCKED)));
    DeleteItem(std::dynamic_pointer_cast<CUsrInvItem>(lease.ref()));
  }
  // Closes the group and warns the seller itself if the inventory could not be saved.
  endGroupWork();
  EnableItemButtons();
  refreshMenus();
}

void frmInvManager::EditMenuDelete() {
  // The same menu command serves both lists; the one with the focus decides between deleting the
  // folder and deleting the selected articles.
  if (lvwFolders->hasFocus()) {
    cmdDeleteFolder_click();
    return;
  }
  DeleteSelected();
}

void frmInvManager::EditMenuCopy(CTransferData& data) {
  if (inactive()) return;
  CtlTable* table = currentTable();
  if (!table) return;
  try {
    for (int row : table->selectedRowList()) {
      const auto item = std::dynamic_pointer_cast<IDatItem>(table->RowObject(row, IAllocItem::kTNOPRESERVE));
      if (!item) return;
      if (DatItemRef copy = item->Copy()) data.DataArr()->Add(Variant(std::static_pointer_cast<KyObject>(copy)));
    }
  } catch (...) {
  }
}

void frmInvManager::EditMenuPaste(CTransferData& data) {
  if (inactive() || !m_inv || !m_currentFolder) return;
  const qint32 code = data.dataTypeHeld();
  if (code == CTransferData::kBatchItems || code == CTransferData::kBatchItemProxies) {
    PasteBatchItems(data, kRowPrefix + m_currentFolder->key());
  } else if (code == CTransferData::kInvItems) {
    // Held for the whole paste, so that the items and the warning belong to one folder even if
    // another is chosen meanwhile.
    const std::shared_ptr<CUsrInvItemFolder> folder = m_currentFolder;
    int failed = 0;
    m_inv->StartGroupWork();
    try {
      const auto items = data.DataArr();
      for (int i = 0; i < items->count(); ++i) {
        auto source = std::dynamic_pointer_cast<IDatItem>(items->item(i).toObject());
        if (!source) continue;
        std::shared_ptr<CUsrInvItem> item = m_inv->NewItem(folder);
        if (!item) {
          // Without a new item the rest cannot be pasted either and counts as failed: ten items
          // that stop at index 6 give 4 failures.
          failed += items->count() - i;
          break;
        }
        item->Paste(*source);
        // The pasted values name the source's folder; the new item is this folder's.
        item->folderKey()->SetRawValue(folder->key());
        item->setFolder(folder);
        // A failed item is counted and the next one is tried. The reference is released either
        // way.
        if (!item->CommitAdd()) ++failed;
        Utilities::ReleaseItem(item);
      }
    } catch (...) {
    }
    // Placed after the catch so that the group started above is closed even when an exception
    // ended the loop.
    endGroupWork();
    if (failed > 0) warn(T::ItemsNotAdded(failed, folder->Name(), m_inv->filePath()));
  }
  if (CtlTable* table = currentTable()) table->RefreshList();
}

void frmInvManager::PasteBatchItems(CTransferData& data, const QString& folderRowKey) {
  // Serves Paste as well as drops, so the target is named by its row key and need not be the
  // folder shown.
  if (!m_inv) return;
  const auto folder = m_inv->FolderGet(folderRowKey);
  if (!folder) return;
  const int number = Utilities::TrailingNumber(folder->key());
  // The target needs a table before the items come in, because addItemRow drops rows for a folder
  // without one.
  LoadFolderTable(number, true);
  m_pool.touch(m_pool.tableOf(number));
  const qint32 code = data.dataTypeHeld();
  int failed = 0;
  m_inv->StartGroupWork();
  try {
    const auto items = data.DataArr();
    for (int i = 0; i < items->count(); ++i) {
      // Declared inside the loop, so an item loaded from a proxy is given back at the end of its
      // turn.
      ItemLease loaded;
      std::shared_ptr<CUsrBatchItem> batch;
      if (code == CTransferData::kBatchItemProxies) {
        loaded = ItemLease(Utilities::ProxyToItem(items->item(i).toString(), 8, IAllocItem::kTNOPRESERVE));
        batch = std::dynamic_pointer_cast<CUsrBatchItem>(loaded.ref());
      } else {
        batch = std::dynamic_pointer_cast<CUsrBatchItem>(items->item(i).toObject());
      }
      // An entry that is not a batch item is passed over and does not count as a failure.
      if (!batch) continue;
      std::shared_ptr<CUsrInvItem> item = m_inv->NewItem(folder);
      if (!item) {
        failed += items->count() - i;
        break;
      }
      item->PasteBatchItem(*batch);
      if (!item->CommitAdd()) ++failed;
      Utilities::ReleaseItem(item);
    }
  } catch (...) {
  }
  endGroupWork();
  if (failed > 0) warn(T::ItemsNotAdded(failed, folder->Name(), m_inv->filePath()));
  if (CtlTable* table = tableOfFolder(number)) table->RefreshList();
}

void frmInvManager::MoveItemsToFolder(CTransferData& data, const QString& folderRowKey) {
  if (!m_inv) return;
  const auto target = m_inv->FolderGet(folderRowKey);
  if (!target) return;
  const int number = Utilities::TrailingNumber(target->key());
  LoadFolderTable(number, true);
  // Loading the target may have taken the table of the folder shown, so that folder is checked
  // again after it.
  LoadFolderTable(m_currentNumber, true);
  // The same index means that the target is the folder shown or that neither has a table; the move
  // ends here in both cases.
  if (m_pool.tableOf(number) == m_pool.tableOf(m_currentNumber)) return;
  m_pool.touch(m_pool.tableOf(m_currentNumber));
  m_pool.touch(m_pool.tableOf(number));
  const qint32 code = data.dataTypeHeld();
  int failed = 0;
  m_inv->StartGroupWork();
  try {
    const auto items = data.DataArr();
    QElapsedTimer answered;
    answered.start();
    for (int i = 0; i < items->count(); ++i) {
      ItemLease loaded;
      std::shared_ptr<CUsrInvItem> item;
      if (code == CTransferData::kInvItemProxies) {
        loaded = ItemLease(Utilities::ProxyToItem(items->item(i).toString(), 7, IAllocItem::kTLOCKED));
        item = std::dynamic_pointer_cast<CUsrInvItem>(loaded.ref());
      } else {
        item = std::dynamic_pointer_cast<CUsrInvItem>(items->item(i).toObject());
      }
      // An item that is already in the target is no failure; it just stays where it is.
      if (!item || item->folder() == target) continue;
      // The row follows the item (onFolderInvItemMoved).
      if (!m_inv->FolderInvItemSet(item, target)) ++failed;
      if (answered.elapsed() >= kAnswerEveryMs) {
        // The window repaints during a long move, but clicks and keys wait, so that no other
        // command starts inside the open group.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        answered.restart();
      }
    }
  } catch (...) {
  }
  endGroupWork();
  if (failed > 0) warn(T::ItemsNotMoved(failed, target->Name(), m_inv->filePath()));
  if (CtlTable* table = tableOfFolder(number)) table->RefreshList();
  EnableItemButtons();
}

// ===== the inventory's events: each row lives in its own folder's table

void frmInvManager::addItemRow(CUsrInvItem& item) {
  CtlTable* table = tableOfFolder(Utilities::TrailingNumber(item.folderKey()->text()));
  // A folder without a table gets no row; its items are read from the folder when it is loaded.
  if (!table) return;
  table->AddRow(rowKeyOfItem(item), item.shared_from_this(), ItemRowCells(item));
}

void frmInvManager::onChildAdded(IDatItem* child) {
  // No exception may leave a handler that Qt calls through a signal, so the inventory's handlers
  // swallow them all.
  try {
    if (auto* item = dynamic_cast<CUsrInvItem*>(child)) addItemRow(*item);
    EnableItemButtons();
  } catch (...) {
  }
}

void frmInvManager::onChildModified(IDatItem* child) {
  try {
    auto* item = dynamic_cast<CUsrInvItem*>(child);
    if (!item) return;
    CtlTable* table = tableOfFolder(Utilities::TrailingNumber(item->folderKey()->text()));
    if (!table) return;
    const int row = table->RowIndex(rowKeyOfItem(*item));
    // Only the cells are replaced, so the row keeps its key and its item. A row that is not in the
    // table is not added.
    if (row >= 0) table->SetRowData(row, ItemRowCells(*item));
  } catch (...) {
  }
}

void frmInvManager::onChildToBeDeleted(IDatItem* child) {
  try {
    if (!child) return;
    const QString key = rowKeyOfItem(*child);
    // Item numbers are unique over the inventory: the row goes wherever it is.
    for (CtlTable* table : CtlTable1)
      if (const int row = table->RowIndex(key); row >= 0) table->DeleteRow(row);
    EnableItemButtons();
    refreshMenus();
  } catch (...) {
  }
}

void frmInvManager::onFolderInvItemMoved(CUsrInvItem* item, CUsrInvItemFolder* oldFolder) {
  try {
    if (!item) return;
    // The item already names its new folder when this signal arrives; the old one comes as an
    // argument and may be null.
    const int to = Utilities::TrailingNumber(item->folderKey()->text());
    const int from = oldFolder ? Utilities::TrailingNumber(oldFolder->key()) : InvTablePool::kNone;
    if (from == to) return;
    const QString key = rowKeyOfItem(*item);
    // Either side may have no table: then the row is only removed, only added, or neither.
    if (CtlTable* old = tableOfFolder(from))
      if (const int row = old->RowIndex(key); row >= 0) old->DeleteRow(row);
    addItemRow(*item);
    EnableItemButtons();
  } catch (...) {
  }
}

// ===== tables: mouse, drag out, drops

void frmInvManager::onTableSelectionChanged() {
  EnableItemButtons();
  refreshMenus();
}

void frmInvManager::onTableMouseDown(CtlTable* table, int button, int, double x, double y) {
  if (m_busy) return;
  m_dragArmed = nullptr;
  if (button != 1 || table != currentTable()) return;
  const int row = table->HitItem(x, y);
  if (row < 0) return;
  const std::vector<int> rows = table->selectedRowList();
  // Pressing on a row that is not selected adds it to the selection, so the drag takes it along:
  // with rows 2 and 5 selected, a press on 7 gives 2, 5 and 7.
  if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
    std::vector<int> more = rows;
    more.push_back(row);
    table->SetSelectedRows(more);
  }
  onTableSelectionChanged();
  // The drag starts once the pointer moves with the button held (eventFilter).
  m_dragArmed = table;
  m_dragPress = QPoint(static_cast<int>(x), static_cast<int>(y));
}

void frmInvManager::onTableMouseUp(int button) {
  // Releasing a button ends a pending drag before anything else is checked, even while the window
  // is busy.
  m_dragArmed = nullptr;
  if (m_busy || button != 2 || !m_main) return;
  if (QMenu* menu = m_main->popupMenu(QStringLiteral("Tables"))) menu->popup(QCursor::pos());
}

void frmInvManager::onTableDblClick(int row) {
  if (m_busy) return;
  // The presses of the double click armed a drag, and a small movement afterwards must not start
  // it.
  m_dragArmed = nullptr;
  CtlTable* table = currentTable();
  if (!table) return;
  // A double click below the rows makes a new article.
  if (row < 0) {
    AddItem();
    return;
  }
  EditItem(std::dynamic_pointer_cast<CUsrInvItem>(table->RowObject(row, IAllocItem::kTLOCKED)));
}

void frmInvManager::StartDrag(QMimeData* data, qint32* allowedEffects) {
  *allowedEffects = TableEvents::kEffectNone;
  try {
    CtlTable* table = currentTable();
    if (!table || !m_main || !m_inv || !m_currentFolder || inactive()) return;
    m_pool.touch(m_pool.tableOf(m_currentNumber));
    CTransferData& drag = m_main->dragData();
    // The payload itself travels in the main window's transfer data; the mime data only marks the
    // drag as coming from this program. What an earlier drag left there has to go first.
    drag.Clear();
    IAllocItem* alloc = dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get());
    const QString fileKey = alloc ? alloc->ifilekey(m_inv->filePath()) : QString();
    // The entries are texts, the row's proxy and the inventory file's key joined by a comma, so no
    // article is loaded until the drop turns them back into items.
    for (int row : table->selectedRowList())
      drag.DataArr()->Add(Variant(table->GetProxyFromTag(table->RowTagText(row)) + QLatin1Char(',') + fileKey));
    if (drag.DataArr()->count() == 0) return;
    const std::unique_ptr<QMimeData> made(Utilities::MakeInternalDragData(kFormatInvItemProxy, m_currentFolder->Name()));
    if (!made) return;
    const QString mime = ClipboardFormats::mimeTypeForName(kFormatInvItemProxy);
    // The mime data belongs to the caller, so the bytes are copied over and the temporary object
    // is freed here.
    data->setData(mime, made->data(mime));
    *allowedEffects = TableEvents::kEffectCopy | TableEvents::kEffectMove;
  } catch (...) {
    *allowedEffects = TableEvents::kEffectNone;
  }
}

void frmInvManager::onTableDragComplete(CtlTable* table, qint32 effect) {
  try {
    // The selection is read before ForceMouseUp, which may change it, and is put back only if the
    // drop was accepted.
    const std::vector<int> rows = table->selectedRowList();
    table->ForceMouseUp();
    if (effect != TableEvents::kEffectNone && !rows.empty()) table->SetSelectedRows(rows);
  } catch (const std::exception& e) {
    kyLog(QStringLiteral("CtlTable1.OLECompleteDrag error: ") + QString::fromUtf8(e.what()));
  }
  m_dragArmed = nullptr;
}

void frmInvManager::onTableDragOver(const QMimeData* data, qint32* effect) {
  QString format;
  // The tables take batch items only. An article dragged over them is refused, since moving
  // between folders is done on the folder list.
  const bool ok = !m_busy && firstInternalFormat(m_tableDropSource.data(), data,
                                                 {kFormatBatchItem, kFormatBatchItemProxy}, &format);
  *effect = ok ? TableEvents::kEffectCopy : TableEvents::kEffectNone;
}

void frmInvManager::onTableDrop(const QMimeData* data, qint32* effect) {
  QString format;
  if (inactive() || !m_main || !m_currentFolder ||
      !firstInternalFormat(m_tableDropSource.data(), data, {kFormatBatchItem, kFormatBatchItemProxy}, &format)) {
    *effect = TableEvents::kEffectNone;
    return;
  }
  CTransferData& drag = m_main->dragData();
  const qint32 code = drag.dataTypeHeld();
  // The format came from the mime data, but the items come from the transfer data; both have to
  // speak of batch items before anything is pasted.
  if (code != CTransferData::kBatchItems && code != CTransferData::kBatchItemProxies) {
    *effect = TableEvents::kEffectNone;
    return;
  }
  PasteBatchItems(drag, kRowPrefix + m_currentFolder->key());
  // The transfer data is read to the end before the main window is told that the drag is over.
  m_main->DragDone();
  *effect = TableEvents::kEffectCopy;
}

// ===== drops on the folder list

qint32 frmInvManager::FolderDragOver(const QObject* dragSource, const QMimeData* data, bool leftButton) {
  QString format;
  // A drag held with another button is refused. Articles are moved to the folder, while batch
  // items are copied into it as new articles.
  if (m_busy || !leftButton ||
      !firstInternalFormat(dragSource, data,
                           {kFormatInvItem, kFormatBatchItem, kFormatInvItemProxy, kFormatBatchItemProxy}, &format))
    return TableEvents::kEffectNone;
  return format == kFormatInvItem || format == kFormatInvItemProxy ? TableEvents::kEffectMove
                                                                   : TableEvents::kEffectCopy;
}

qint32 frmInvManager::FolderDrop(const QObject* dragSource, const QMimeData* data, const QString& folderRowKeyIn) {
  QString format;
  if (inactive() || !m_main ||
      !firstInternalFormat(dragSource, data,
                           {kFormatInvItem, kFormatBatchItem, kFormatInvItemProxy, kFormatBatchItemProxy}, &format))
    return TableEvents::kEffectNone;
  QString rowKey = folderRowKeyIn;
  // A drop beside the rows counts for the folder that is current.
  if (rowKey.isEmpty()) rowKey = rowKeyOf(lvwFolders->currentItem());
  qint32 effect = TableEvents::kEffectNone;
  CTransferData& drag = m_main->dragData();
  // What is done depends on the type held in the transfer data; the mime format only let the drop
  // through.
  switch (drag.dataTypeHeld()) {
    case CTransferData::kInvItems:
    case CTransferData::kInvItemProxies:
      MoveItemsToFolder(drag, rowKey);
      effect = TableEvents::kEffectMove;
      break;
    case CTransferData::kBatchItems:
    case CTransferData::kBatchItemProxies:
      PasteBatchItems(drag, rowKey);
      effect = TableEvents::kEffectCopy;
      break;
    default:
      break;
  }
  // Reached for an unexpected type too, so the drag is closed and the highlight removed whatever
  // was dropped.
  m_main->DragDone();
  UpdateDropHighlight(nullptr);
  return effect;
}

void frmInvManager::UpdateDropHighlight(QTreeWidgetItem* row) {
  // Drag moves come in great numbers; without this check each one would repaint the row.
  if (row == m_dropHighlight) return;
  // An empty brush gives the row back the view's ordinary colours.
  const QBrush none;
  if (m_dropHighlight) {
    m_dropHighlight->setBackground(kNameColumn, none);
    m_dropHighlight->setForeground(kNameColumn, none);
  }
  m_dropHighlight = row;
  if (row) {
    row->setBackground(kNameColumn, palette().highlight());
    row->setForeground(kNameColumn, palette().highlightedText());
  }
}

// ===== events of the folder list and the tables' lists

bool frmInvManager::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == lvwFolders->viewport()) {
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
      auto* d = static_cast<QDragMoveEvent*>(event);
      const qint32 effect = FolderDragOver(d->source(), d->mimeData(), d->buttons() & Qt::LeftButton);
      if (effect == TableEvents::kEffectNone) {
        d->ignore();
        UpdateDropHighlight(nullptr);
      } else {
        d->setDropAction(effect == TableEvents::kEffectMove ? Qt::MoveAction : Qt::CopyAction);
        d->accept();
        UpdateDropHighlight(lvwFolders->itemAt(d->position().toPoint()));
      }
      // The event is used up here even when refused, so the tree's own drag handling does not
      // answer it as well.
      return true;
    }
    if (type == QEvent::DragLeave) {
      UpdateDropHighlight(nullptr);
      return true;
    }
    if (type == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(event);
      // The highlighted row is the one the seller saw as the target, so it goes before the row
      // under the pointer.
      QTreeWidgetItem* target = m_dropHighlight ? m_dropHighlight : lvwFolders->itemAt(d->position().toPoint());
      const qint32 effect = FolderDrop(d->source(), d->mimeData(), rowKeyOf(target));
      if (effect == TableEvents::kEffectNone) {
        d->ignore();
      } else {
        d->setDropAction(effect == TableEvents::kEffectMove ? Qt::MoveAction : Qt::CopyAction);
        d->accept();
      }
      return true;
    }
    if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
        !m_busy) {
      // The commands are set for the current folder just before the menu opens. The release then
      // goes on to the tree, as this branch does not use it up.
      EnableFolderMenus();
      if (m_main)
        if (QMenu* menu = m_main->popupMenu(QStringLiteral("Folders"))) menu->popup(QCursor::pos());
    }
    return false;
  }
  if (watched == lvwFolders && type == QEvent::KeyPress && !m_busy &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    deleteSelectedFolder(false);
    return true;
  }
  // The tables' lists: remember where a drag comes from, and start the drag out once
  // the pointer moves with the button held.
  if (TableEvents::isDropEvent(event)) {
    // The tables' drag signals do not carry the source, so it is kept here for onTableDragOver and
    // onTableDrop. A leave event is not a QDropEvent and must not be cast to one.
    if (type != QEvent::DragLeave) m_tableDropSource = static_cast<QDropEvent*>(event)->source();
    return false;
  }
  if (type == QEvent::MouseMove && m_dragArmed && watched == m_dragArmed->list()->viewport()) {
    auto* m = static_cast<QMouseEvent*>(event);
    // The press was noted in the list's coordinates and the move comes in the viewport's. With the
    // viewport 24 pixels down, a move to (10, 6) becomes (10, 30) before the distance is taken.
    const QPoint at = m->position().toPoint() + m_dragArmed->list()->viewport()->pos();
    if ((m->buttons() & Qt::LeftButton) && (at - m_dragPress).manhattanLength() >= QApplication::startDragDistance()) {
      CtlTable* table = m_dragArmed;
      // Disarmed before the drag starts, because events go on arriving while it runs and must not
      // start a second one.
      m_dragArmed = nullptr;
      table->OLEDrag();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ===== closing

void frmInvManager::closeEvent(QCloseEvent* event) {
  // A close that comes round again, for example out of the registry call below, is accepted
  // without repeating the work.
  if (m_closed) {
    event->accept();
    return;
  }
  // Filling is under way further up the call stack and still needs the window.
  if (m_busy) {
    event->ignore();
    return;
  }
  if (m_main) {
    FormRegistry& reg = m_main->registry();
    const QString prefix = FormRegistry::kInvItemEdit + QLatin1Char('.');
    // The first editor still open is brought up and the manager stays open; its articles belong to
    // the inventory that closing would let go of.
    for (const QString& key : reg.Keys()) {
      if (!key.startsWith(prefix)) continue;
      if (QWidget* editor = reg.FormOf(key)) {
        Utilities::BringFormUp(editor);
        ShellMessages::ask(T::Title(), T::ItemsOpenOnClose(), ShellMessages::Buttons::Ok,
                           ShellMessages::Icon::Information, ShellMessages::Answer::Ok);
        event->ignore();
        return;
      }
    }
  }
  // Set before the registry is called, so that a nested close takes the short way out and item
  // commands are refused from now on.
  m_closed = true;
  event->accept();
  if (m_main) {
    m_main->registry().CloseFormInvManager();
    m_main->RefreshMenus(false);
  }
  if (m_inv) {
    // The order matters: the folders are committed while the storage is open, then it is closed,
    // and after that the folders drop their split writer.
    CommitFolders();
    if (const std::shared_ptr<CSplitWriter> writer = m_inv->GetSplitWriter()) writer->CloseStorage();
    for (const auto& folder : m_inv->Folders()) folder->ResetSplitWriter();
  }
  // Comes last, because the steps above still need m_inv.
  ObjectCleanup();
}

}  // namespace ky
