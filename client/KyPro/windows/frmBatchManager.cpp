/*
 * Shows one batch of listings as a grid and carries out the seller's commands on it. A file is
 * opened in two steps around its load, and a foreign file or one with invalid listings puts the
 * window into a preview that Finish leaves and Cancel closes. Changes are made on the list, whose
 * signals come back here to redraw rows and to save automatically; paste, drop and delete take
 * that same road. Editors and choosers are functions set from outside and shared by all these
 * windows. Many entry points return at once while a sync runs.
 */
#include "windows/frmBatchManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/CGblSite.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/CStatistics.h"
#include "app/ClipboardFormats.h"
#include "app/KyGlobals.h"
#include "controls/CtlTableNEW.h"
#include "controls/TableEvents.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/items/ItemLease.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "listings/IForeignBatchConverter.h"
#include "shell/CTransferData.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "windows/BatchRowData.h"
#include "windows/BatchWindowSink.h"
#include "windows/BatchWindowTexts.h"
#include "windows/frmAddReocc.h"
#include "windows/frmNotifier.h"

namespace ky {

namespace {

// The window's measures were laid out in twips; the screen counts 15 to a pixel.
constexpr int kTwipsPerPixel = 15;
// Rounds to the nearest pixel: px(120) is 8, px(60) is 4, px(25) is 2 (from 1.67) and px(8000) is
// 533.
constexpr int px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

// A static inside the function is built on first use, so a chooser can be set at any moment of the
// start-up. There is one for the whole program, and it is empty until its setter has run; the
// accessors below work the same way.
frmBatchManager::FileChooser& fileChooser() {
  static frmBatchManager::FileChooser chooser;
  return chooser;
}
frmBatchManager::EditorOpener& editorOpener() {
  static frmBatchManager::EditorOpener opener;
  return opener;
}
frmBatchManager::EditorOpener& storeEditorOpener() {
  static frmBatchManager::EditorOpener opener;
  return opener;
}
// Two separate statics: setting the opener for store listings leaves the one for the other sites
// as it was.
frmBatchManager::MultiEditorOpener& multiEditorOpener(bool store) {
  static frmBatchManager::MultiEditorOpener listing;
  static frmBatchManager::MultiEditorOpener storeOpener;
  return store ? storeOpener : listing;
}
// Store listings have their own editor and their own lookup in the form registry, so this test
// comes before both opening an editor and looking for an open one.
bool isStoreItem(const CUsrBatchItem& item) { return item.site()->text() == KyGlobals::STOREFRONT(); }
// The editor of item's site.
bool openEditor(frmBatchManager& window, const std::shared_ptr<CUsrBatchItem>& item, bool newItem) {
  // An opener that was not set gives false here, just like an opener that failed. EditItem() turns
  // that into an exception; AddItem() marks the listing and shows the message.
  const frmBatchManager::EditorOpener& opener = isStoreItem(*item) ? storeEditorOpener() : editorOpener();
  return opener && opener(window, item, newItem);
}
frmBatchManager::SiteChooser& siteChooser() {
  static frmBatchManager::SiteChooser chooser;
  return chooser;
}
frmBatchManager::InventoryPasteChooser& inventoryPasteChooser() {
  static frmBatchManager::InventoryPasteChooser chooser;
  return chooser;
}
frmBatchManager::InventoryEditorOpener& inventoryEditorOpener() {
  static frmBatchManager::InventoryEditorOpener opener;
  return opener;
}

// The common file dialog of Save As, with the two filters of a batch.
QString askSaveFile(QWidget* parent, const QString& proposed, const QString& folder, int& filterIndex) {
  const QString batch = QStringLiteral("Tarsel Batch (*.kyb)");
  const QString old = QStringLiteral("Tarsel Batch Old Format (*.kyb)");
  QString selected = batch;
  QString path = QFileDialog::getSaveFileName(parent, BatchWindowTexts::SaveAsTitle(),
                                              QDir(folder).filePath(proposed), batch + QStringLiteral(";;") + old,
                                              &selected);
  // Both filters carry the same extension, so the chosen filter's text is the one thing that tells
  // the formats apart. Index 2 makes saveAs() write an export in the old layout; 1 is a save in
  // the present format.
  filterIndex = selected == old ? 2 : 1;
  // A name typed without an extension gets one: "Spring" becomes "Spring.kyb". An empty path means
  // the dialog was cancelled and must stay empty, since saveAs() recognises the cancel by it.
  if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".kyb");
  return path;
}

// Gives null when there is no factory or when it does not offer this interface. Callers test the
// result and then go on without the allocator.
IAllocItem* allocator() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

// A listing the batch's allocator lent (the rows, the list and the transfer hand them out
// untyped); none for anything else.
template <class T>
std::shared_ptr<CUsrBatchItem> asListing(const std::shared_ptr<T>& object) {
  return std::dynamic_pointer_cast<CUsrBatchItem>(object);
}

// A listing locked in the allocator for as long as its pointer lives. The pointer
// shares ownership with this hold; the last copy hands the lock back, unless the
// listing holds edits not yet saved: those keep it in memory until the batch is
// saved or closed. A lock the allocator no longer has (an edit of several listings
// hands its listings back itself, a closed batch frees them all) is left alone.
struct HeldListing {
  // The token is recorded now, while it surely names the lock that was taken; the destructor
  // compares it with the listing's token of that later moment. The factory is kept weakly so that
  // a pointer still in someone's hands does not keep it alive.
  HeldListing(std::shared_ptr<CUsrBatchItem> held, std::weak_ptr<KyObject> factory)
      : item(std::move(held)), token(item->token()), alloc(std::move(factory)) {}
  // Not copyable: each copy would run the destructor and hand the same lock back once more.
  HeldListing(const HeldListing&) = delete;
  HeldListing& operator=(const HeldListing&) = delete;
  ~HeldListing() {
    // The allocator that lent it, while it still lives.
    IAllocItem* a = alloc.expired() ? nullptr : allocator();
    // The null test must come first because the next tests use the allocator. A listing whose
    // token has changed is no longer the one this lock was taken for. A modified listing returns
    // here with its lock kept.
    if (!a || item->token() != token || a->ilocktype(token) != IAllocItem::kTLOCKED || item->IsModified()) return;
    a->ifreet(token);
  }
  const std::shared_ptr<CUsrBatchItem> item;
  const qint32 token;
  const std::weak_ptr<KyObject> alloc;
};

// Takes over a listing that the caller has already locked; it does not lock anything itself. Null
// stays null, so the result of a failed lookup can be passed straight in.
std::shared_ptr<CUsrBatchItem> held(std::shared_ptr<CUsrBatchItem> item) {
  if (!item) return nullptr;
  auto hold = std::make_shared<HeldListing>(std::move(item), KyGlobals::KyApp().ItemFactory());
  // The aliasing constructor: the pointer leads to the listing, but what it counts is the
  // HeldListing. When the last copy goes, ~HeldListing() runs and the lock is handed back, without
  // the holders knowing about locks at all.
  return std::shared_ptr<CUsrBatchItem>(hold, hold->item.get());
}

// An empty name matches nothing, not even another empty name, so two batches without a file are
// not taken for the same one.
bool sameFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QFileInfo fa(a), fb(b);
  const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  // A canonical path resolves links and "..", but Qt gives an empty one for a file that does not
  // exist. Then, as with a Save As to a new name, the absolute paths are compared instead.
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return fa.absoluteFilePath() == fb.absoluteFilePath();
}


}  // namespace

// Passing an empty function takes the chooser away again, and saveAs() then falls back to the
// common file dialog. The other services have no such fallback: without them the command that
// needs one fails.
void frmBatchManager::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }
void frmBatchManager::setEditorOpener(EditorOpener opener) { editorOpener() = std::move(opener); }
void frmBatchManager::setSiteChooser(SiteChooser chooser) { siteChooser() = std::move(chooser); }
void frmBatchManager::setInventoryPasteChooser(InventoryPasteChooser chooser) {
  inventoryPasteChooser() = std::move(chooser);
}
void frmBatchManager::setInventoryEditorOpener(InventoryEditorOpener opener) {
  inventoryEditorOpener() = std::move(opener);
}
void frmBatchManager::setStoreEditorOpener(EditorOpener opener) { storeEditorOpener() = std::move(opener); }
void frmBatchManager::setMultiEditorOpener(MultiEditorOpener opener) { multiEditorOpener(false) = std::move(opener); }
void frmBatchManager::setStoreMultiEditorOpener(MultiEditorOpener opener) {
  multiEditorOpener(true) = std::move(opener);
}

// ===== creation and opening

frmBatchManager::frmBatchManager(frmMainMDI* main, QWidget* parent) : QWidget(parent), m_main(main) {
  setObjectName(QStringLiteral("frmBatchManager"));
  // Closing alone must not delete the window: closeDown() runs inside the close event and goes on
  // using the members afterwards.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAcceptDrops(false);  // only the grid takes drops
  KyGlobals::KyincNoInstances(QStringLiteral("frmBatchManager"));
  m_sink = std::make_shared<BatchWindowSink>(this);
  buildControls();
  // Load: the design size, the layout, the columns, the layout again, the commands, the caption.
  m_designSize = QSize(760, 420);
  resize(m_designSize);
  setMinimumSize(px(8000), px(3500));
  layoutWindow();
  // createColumns() divides the grid's present width among the columns, so the layout above has to
  // have given the grid its size first.
  createColumns();
  layoutWindow();
  RefreshCommands(false);
  setWindowTitle(BatchWindowTexts::DesignCaption());
}

frmBatchManager::~frmBatchManager() {
  // After a normal closeDown() the list is already gone and this does nothing. It matters for a
  // window destroyed without having been closed.
  releaseList();
  KyGlobals::KydecNoInstances(QStringLiteral("frmBatchManager"));
  KyGlobals::KyAppLog(QStringLiteral("frmBatchManager terminated"));
}

frmBatchManager* frmBatchManager::NewBatchManager(frmMainMDI& main) {
  auto list = std::make_shared<CUsrBatchList>();
  list->LoadNew();
  auto* w = new frmBatchManager(&main);
  // The window is registered before Init(), so on refusal it does not hold the list yet and its
  // destructor would not release it. That is why the list is cleaned up here by hand before the
  // window is deleted.
  if (!main.registry().AddFormBatchManager(w, list.get())) {
    list->ObjectCleanup();
    delete w;
    return nullptr;
  }
  QMdiSubWindow* sub = w->attachTo(main);
  // Step 0 runs both halves of Init() in one go, because a new batch has no load between them.
  w->Init(list, true, QString(), 0);
  sub->show();
  w->show();
  main.registry().setActiveBatch(w);
  main.RefreshMenus(false);
  return w;
}

QMdiSubWindow* frmBatchManager::attachTo(frmMainMDI& main) {
  QMdiSubWindow* sub = main.mdiArea()->addSubWindow(this);
  // The frame must outlive its closing for the same reason as the window inside it; OpenBatch()
  // deletes it explicitly when a file did not load.
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  // Becoming the active child makes it the main window's current batch.
  connect(main.mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
    // The signal is sent for every child of the area, and with null when none is active, so each
    // window picks out its own frame. A closed window must not make itself the current batch again
    // while its last events are handled.
    if (active != sub || !m_main || m_closed) return;
    m_main->registry().setActiveBatch(this);
    onSelectionChanged();
  });
  return sub;
}

void frmBatchManager::InstallServices(frmMainMDI& main) {
  // Works on a copy of the services and sets the whole set again, so that the ones other windows
  // have installed are kept. The lambdas hold a plain pointer to the main window, which must
  // therefore live as long as they can be called.
  MainWindowServices s = main.services();
  frmMainMDI* window = &main;
  s.newBatchManager = [window]() -> IBatchWindow* { return NewBatchManager(*window); };
  s.openBatchFile = [window](const QString& path) { return OpenBatch(*window, path) != nullptr; };
  s.askRecurrence = [](const QString& title, QWidget* parent) { return frmAddReocc::Ask(title, parent); };
  main.setServices(std::move(s));
}

// Finds the window that already shows path, so that a file is not open twice. A new batch has no
// file to compare. A preview is also found by the file it was read from, which for an import is
// not the name of its batch.
frmBatchManager* frmBatchManager::BatchIsOpen(frmMainMDI& main, const QString& path) {
  for (QWidget* w : main.registry().batches()) {
    auto* batch = qobject_cast<frmBatchManager*>(w);
    if (!batch || !batch->m_list) continue;
    if (!batch->BatchIsNew() && sameFile(batch->BatchFileName(), path)) return batch;
    if (batch->IsValidator() && sameFile(batch->m_sourceFile, path)) return batch;
  }
  return nullptr;
}

frmBatchManager* frmBatchManager::OpenBatch(frmMainMDI& main, const QString& path,
                                            std::shared_ptr<IForeignBatchConverter> converter) {
  if (frmBatchManager* open = BatchIsOpen(main, path)) {
    Utilities::BringFormUp(open);
    return open;
  }
  auto list = std::make_shared<CUsrBatchList>();
  if (converter) list->setForeignConverter(std::move(converter));
  // The extension decides the mode that the checks start from: a batch of the program's own kind
  // goes straight to normal work when its listings are valid, while any other file is shown in the
  // preview first, even when all of it is valid.
  const bool kyb = QFileInfo(path).suffix().compare(CUsrBatchList::kExtension, Qt::CaseInsensitive) == 0;
  auto* w = new frmBatchManager(&main);
  QMdiSubWindow* sub = w->attachTo(main);
  // Step 1 has to come before Load(): it connects the list's signals and gives the grid its
  // iterator, so the window is ready for what the load reports. The grid stays hidden until step
  // 2.
  w->Init(list, kyb, path, 1);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool loaded = list->Load(path, w->m_sink);
  QApplication::restoreOverrideCursor();
  // The seller hears of a file that did not load, unless they cancelled its import.
  if (!loaded && !list->BCancelPressed())
    ShellMessages::ask(BatchWindowTexts::Title(), BatchWindowTexts::ErrorLoading(path), ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::Critical, ShellMessages::Answer::Ok);
  // Reached for a failed load, a cancelled import and a refused registration alike. m_closed is
  // set first, so that an activation still to come leaves this window alone. Deleting the frame
  // takes the window with it, as its child.
  if (!loaded || !main.registry().AddFormBatchManager(w, list.get())) {
    w->m_closed = true;
    w->releaseList();
    sub->deleteLater();
    return nullptr;
  }
  w->Init(list, kyb, path, 2);
  sub->show();
  w->show();
  main.registry().setActiveBatch(w);
  main.RefreshMenus(false);
  return w;
}

void frmBatchManager::Init(const std::shared_ptr<CUsrBatchList>& list, bool kybBatch, const QString& sourceFile,
                           int step) {
  // Step 1 binds the list before a load, step 2 shows the outcome after it, and step 0 does both.
  // Step 2 relies on what step 1 stored in m_list and m_kybBatch.
  if (step == 0 || step == 1) {
    m_kybBatch = kybBatch;
    m_sourceFile = sourceFile;
    m_allPicturesValid = true;
    m_list = list;
    // The old connections are cut before new ones are made; a second binding would otherwise
    // handle each change twice, with two rows for one added listing.
    for (const auto& c : m_listConnections) disconnect(c);
    m_listConnections.clear();
    CUsrBatchList* l = list.get();
    m_listConnections.push_back(connect(l, &CUsrBatchList::ChildAdded, this, &frmBatchManager::onChildAdded));
    m_listConnections.push_back(connect(l, &CUsrBatchList::ChildModified, this, &frmBatchManager::onChildModified));
    m_listConnections.push_back(connect(l, &CUsrBatchList::ChildStored, this, &frmBatchManager::onChildStored));
    m_listConnections.push_back(
        connect(l, &CUsrBatchList::ChildToBeDeleted, this, &frmBatchManager::onChildToBeDeleted));
    m_listConnections.push_back(connect(l, &CUsrBatchList::ChildNotValid, this, &frmBatchManager::onChildNotValid));
    m_listConnections.push_back(connect(l, &CUsrBatchList::TitleChanged, this, &frmBatchManager::setCaption));
    // The slot writes its answer into the signal's reference argument, and the list reads it as
    // soon as the emit returns. A queued call would come too late, hence the direct connection
    // here and for the next signal.
    m_listConnections.push_back(connect(l, &CUsrBatchList::NeedSyncStatus, this, &frmBatchManager::NeedSyncStatus,
                                        Qt::DirectConnection));
    m_listConnections.push_back(connect(l, &CUsrBatchList::NeedSyncStatusAll, this,
                                        &frmBatchManager::NeedSyncStatusAll, Qt::DirectConnection));
    CtlTable1->setVisible(false);
    CtlTable1->setItemIterator(list.get());
  }
  if (step == 0 || step == 2) {
    CtlTable1->setVisible(true);
    // The mode follows from what was collected while the listings were loaded. setBehavior()
    // returns at once when that is the mode the window has already.
    setBehavior(AccumulatedRequiredBehavior());
    CtlTable1->DrawSelectionsSmart();
    setCaption();
    // An invalid listing would have led to kInvalidRecords, so messages left over in normal mode
    // are about pictures. They do not hold up the work and are just shown. The cursor is restored
    // first so that no wait cursor stands over the notifier.
    if (m_behavior == kNormal && !m_messages.isEmpty()) {
      QApplication::restoreOverrideCursor();
      frmNotifier::shared().DisplayMessage(m_messages, true, QString(), false);
    }
    RefreshCommands(true);
  }
}

// ===== controls and layout

void frmBatchManager::buildControls() {
  CtlTable1 = new CtlTableNEW(this);
  CtlTable1->setObjectName(QStringLiteral("CtlTable1"));
  auto button = [this](const QString& name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
  };
  cmdEdit = button(QStringLiteral("cmdEdit"), BatchWindowTexts::Edit(), BatchWindowTexts::EditTip());
  cmdEdit->setDefault(true);
  cmdDelete = button(QStringLiteral("cmdDelete"), BatchWindowTexts::Delete(), BatchWindowTexts::DeleteTip());
  cmdReccur = button(QStringLiteral("cmdReccur"), BatchWindowTexts::Recurring(), QString());
  cmdNew = button(QStringLiteral("cmdNew"), BatchWindowTexts::NewListing(), BatchWindowTexts::NewListingTip());
  // Stays disabled until RefreshCommands(true) runs at the end of Init(), when there is a batch to
  // add to.
  cmdNew->setEnabled(false);
  Toolbar1 = new QToolBar(this);
  Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
  Toolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QAction* upload = Toolbar1->addAction(style()->standardIcon(QStyle::SP_ArrowUp), BatchWindowTexts::Upload());
  upload->setToolTip(BatchWindowTexts::UploadTip());
  uploadButton = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(upload));
  if (uploadButton) uploadButton->setObjectName(QStringLiteral("Upload"));
  imgDownBound = new QFrame(this);
  imgDownBound->setObjectName(QStringLiteral("imgDownBound"));
  imgDownBound->setFrameShape(QFrame::Box);
  pictHelp = new QToolButton(imgDownBound);
  pictHelp->setObjectName(QStringLiteral("pictHelp"));
  pictHelp->setAutoRaise(true);
  pictHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  lblAutoSaveOff = new QLabel(BatchWindowTexts::AutoSaveOff(), this);
  lblAutoSaveOff->setObjectName(QStringLiteral("lblAutoSaveOff"));
  lblAutoSaveOff->setStyleSheet(QStringLiteral("QLabel { color: #a00000; font-weight: bold; }"));
  lblAutoSaveOff->setWordWrap(true);
  lblAutoSaveOff->hide();

  grpText = new QGroupBox(BatchWindowTexts::RecordValidation(), this);
  grpText->setObjectName(QStringLiteral("grpText"));
  imgUpBound = new QFrame(grpText);
  imgUpBound->setObjectName(QStringLiteral("imgUpBound"));
  imgUpBound->setFrameShape(QFrame::Box);
  iconSuccess = new QLabel(imgUpBound);
  iconSuccess->setObjectName(QStringLiteral("iconSuccess"));
  iconSuccess->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
  iconError = new QLabel(imgUpBound);
  iconError->setObjectName(QStringLiteral("iconError"));
  iconError->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  lbText = new QLabel(BatchWindowTexts::ModeDesign(), grpText);
  lbText->setObjectName(QStringLiteral("lbText"));
  lbText->setWordWrap(true);
  previewFile = new QLabel(this);
  previewFile->setObjectName(QStringLiteral("previewFile"));
  chkDoNot = new QCheckBox(BatchWindowTexts::DoNotOpen(), this);
  chkDoNot->setObjectName(QStringLiteral("chkDoNot"));
  startRowLabel = new QLabel(BatchWindowTexts::StartRow(), this);
  startRowLabel->setObjectName(QStringLiteral("startRowLabel"));
  startRowUpDown = new QScrollBar(Qt::Vertical, this);
  startRowUpDown->setObjectName(QStringLiteral("startRowUpDown"));
  // Inverted both in look and in control, so that the bar's value grows upwards as in a spin box.
  // With the page step of 1 below, each click moves by one row.
  startRowUpDown->setInvertedControls(true);
  startRowUpDown->setInvertedAppearance(true);
  startRowUpDown->setPageStep(1);
  startRowEdit = new QLineEdit(this);
  startRowEdit->setObjectName(QStringLiteral("startRowEdit"));
  grpSep = new QFrame(this);
  grpSep->setObjectName(QStringLiteral("grpSep"));
  grpSep->setFrameShape(QFrame::HLine);
  grpSep->setFrameShadow(QFrame::Sunken);
  pictHelp1 = new QToolButton(this);
  pictHelp1->setObjectName(QStringLiteral("pictHelp1"));
  pictHelp1->setAutoRaise(true);
  pictHelp1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  btnFinish = button(QStringLiteral("btnFinish"), BatchWindowTexts::Finish(), QString());
  btnCancel = button(QStringLiteral("btnCancel"), BatchWindowTexts::Cancel(), QString());
  // These belong to the preview. They are hidden and disabled together, and setBehavior() turns
  // them on and off as a group.
  for (QWidget* w : std::initializer_list<QWidget*>{grpText, previewFile, chkDoNot, startRowLabel, startRowUpDown,
                                                    startRowEdit, grpSep, pictHelp1, btnFinish, btnCancel}) {
    w->hide();
    w->setEnabled(false);
  }

  connect(cmdEdit, &QPushButton::clicked, this, [this] {
    if (inSync()) return;
    // EditItem() and MultiEditItems() throw when no editor can be opened. The exception has to end
    // here, because Qt does not let one pass out of a slot; the seller sees the one message for
    // it.
    try {
      EditSelItem();
    } catch (...) {
      showNoSite();
    }
  });
  connect(cmdDelete, &QPushButton::clicked, this, [this] {
    if (!inSync()) DeleteSelected();
  });
  connect(cmdReccur, &QPushButton::clicked, this, [this] {
    if (!inSync() && m_main) m_main->RecurringItem();
  });
  connect(cmdNew, &QPushButton::clicked, this, [this] {
    if (inSync()) return;
    try {
      AddItem(nullptr, nullptr, nullptr, 0, QString(), QString(), false);
    } catch (...) {
      showNoSite();
    }
  });
  connect(upload, &QAction::triggered, this, &frmBatchManager::onUpload);
  for (QToolButton* help : {pictHelp, pictHelp1})
    connect(help, &QToolButton::clicked, this, [] { KyGlobals::browsego(QStringLiteral("help")); });
  connect(btnFinish, &QPushButton::clicked, this, &frmBatchManager::Finish);
  connect(btnCancel, &QPushButton::clicked, this, &frmBatchManager::CancelPreview);
  connect(startRowUpDown, &QScrollBar::valueChanged, this, [this](int v) {
    // NormalizeStartRow() reads the typed text after it has set the range, and setting a range may
    // change the bar's value. Without this test the signal would overwrite the typed number before
    // it was read.
    if (m_inNormalize) return;
    startRowEdit->setText(QString::number(v));
    NormalizeStartRow();
  });
  // Typed text is checked when either of the two controls loses the focus, not with each key, so a
  // number can be typed in peace.
  startRowEdit->installEventFilter(this);
  startRowUpDown->installEventFilter(this);

  connect(CtlTable1, &CtlTableNEW::DblClick, this, &frmBatchManager::onDblClick);
  connect(CtlTable1, &CtlTableNEW::SelectionChanged, this, &frmBatchManager::onSelectionChanged);
  connect(CtlTable1, &CtlTableNEW::MouseUp, this, &frmBatchManager::onMouseUp);
  connect(CtlTable1, &CtlTableNEW::MouseDown, this, &frmBatchManager::onMouseDown);
  connect(CtlTable1, &CtlTableNEW::OLEStartDrag, this, &frmBatchManager::onStartDrag);
  connect(CtlTable1, &CtlTableNEW::OLEGiveFeedback, this, &frmBatchManager::onGiveFeedback);
  connect(CtlTable1, &CtlTableNEW::OLEDragOver, this, &frmBatchManager::onDragOver);
  connect(CtlTable1, &CtlTableNEW::OLEDragDrop, this, &frmBatchManager::onDragDrop);
  connect(CtlTable1, &CtlTableNEW::OLECompleteDrag, this, &frmBatchManager::onCompleteDrag);
}

void frmBatchManager::createColumns() {
  for (const QString& caption :
       {BatchWindowTexts::ColTitle(), BatchWindowTexts::ColStartingPrice(), BatchWindowTexts::ColReservePrice(),
        BatchWindowTexts::ColQuantity(), BatchWindowTexts::ColBuyItNow(), BatchWindowTexts::ColDuration(),
        BatchWindowTexts::ColSite(), BatchWindowTexts::ColWhen(), BatchWindowTexts::ColUploadStatus()})
    CtlTable1->AddCol(caption);
  // The companions are named by the grid column they sort (data column + 2).
  for (int column : BatchRowData::kSortedColumns) CtlTable1->AddColSort(column + 2);
  setColumnWidths();
}

void frmBatchManager::setColumnWidths() {
  // Works in twips. A grid of 720 pixels is 10800 twips wide, which makes start 1050: the title
  // gets 3150 twips or 210 pixels, the starting price 70 pixels and the next six columns 882 twips
  // or 59 pixels each.
  const double w = double(CtlTable1->width()) * kTwipsPerPixel;
  const double start = (w - 300) / 10;
  const double widths[8] = {3 * start, start, 0.84 * start, 0.84 * start,
                            0.84 * start, 0.84 * start, 0.84 * start, 0.84 * start};
  double sum = 0;
  for (int i = 0; i < 8; ++i) {
    CtlTable1->setColWidth(i, std::max(1, px(widths[i])));
    sum += widths[i];
  }
  // The last column takes what is left plus 200 twips. With the 720 pixels above, the others sum
  // to 9492 twips, so it gets 1508 twips or 101 pixels.
  CtlTable1->setColWidth(8, std::max(1, px(w - sum + 200)));
  // layoutWindow() scales the columns against this width, so it has to be the width they were just
  // measured for.
  m_gridWidth = CtlTable1->width();
}

void frmBatchManager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutWindow();
}

void frmBatchManager::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutWindow();
}

void frmBatchManager::layoutWindow() {
  // layoutPreview() may resize the window, and the resize event leads back here. The flag lets the
  // outer call finish instead of starting a second layout inside it.
  if (m_inLayout) return;
  m_inLayout = true;
  if (IsValidator(m_behavior))
    layoutPreview();
  else
    layoutNormal();
  // Every column keeps its share of the grid's width.
  const int now = CtlTable1->width();
  // Scales the present widths instead of computing them anew, so columns the seller has dragged
  // keep their proportions. When the grid goes from 720 to 360 pixels, a column of 210 becomes
  // 105. A column of width 0 is left as it is, and no other shrinks below 1.
  if (m_gridWidth > 0 && now > 0 && now != m_gridWidth) {
    for (int i = 0; i < 9; ++i) {
      const int old = CtlTable1->ColWidth(i);
      if (old > 0) CtlTable1->setColWidth(i, std::max(1, int(std::lround(double(old) * now / m_gridWidth))));
    }
    m_gridWidth = now;
  }
  // Rows that came into view get their colours and selection.
  CtlTable1->DrawSelectionsSmart();
  m_inLayout = false;
}

void frmBatchManager::layoutNormal() {
  const int m = px(120);
  const int frame = 24;
  const int W = width(), H = height();
  // The height leaves room for three margins and the button row. In a window 420 high the grid
  // gets 420 - 24 - 24 = 372, ends at 380, the row starts at 388 and ends at 412, and the last
  // margin of 8 fills the rest.
  CtlTable1->setGeometry(m, m, std::max(1, W - 2 * m), std::max(1, H - px(360) - frame));
  // QRect::bottom() is the last pixel inside the rectangle, so 1 is added to get the first one
  // below it.
  const int y = CtlTable1->geometry().bottom() + 1 + m;
  imgDownBound->setGeometry(m, y, frame, frame);
  pictHelp->setGeometry(4, 4, 16, 16);
  const int bh = cmdEdit->sizeHint().height();
  const int by = y + (frame - bh) / 2;
  int x = m + frame + m;
  for (QPushButton* b : {cmdEdit, cmdDelete, cmdReccur}) {
    // isHidden() is asked and not isVisible(), because the latter is false for every button while
    // the window itself is not on the screen yet, and the constructor already runs this layout. A
    // hidden button leaves no gap.
    if (b->isHidden()) continue;
    const int bw = std::max(b->sizeHint().width(), 75);
    b->setGeometry(x, by, bw, bh);
    x += bw + m;
  }
  // From here the row is built from the right edge inwards: the New button, then the toolbar to
  // its left. The saving notice gets the space that remains in the middle, at least one pixel.
  const int nw = std::max(cmdNew->sizeHint().width(), 90);
  cmdNew->setGeometry(W - m - nw, by, nw, bh);
  const int tw = Toolbar1->sizeHint().width();
  Toolbar1->setGeometry(cmdNew->x() - m - tw, by - px(25), tw, bh + px(25));
  lblAutoSaveOff->setGeometry(x, y - 4, std::max(1, Toolbar1->x() - m - x), frame + 8);
}

void frmBatchManager::layoutPreview() {
  // The preview's own size is applied once. Later layouts keep whatever size the seller has given
  // the window.
  if (m_firstPreviewLayout) {
    m_firstPreviewLayout = false;
    setMinimumSize(600, 401);
    resize(600, 401);
  }
  const int m = px(120);
  const int W = width(), H = height();
  const int line = QFontMetrics(font()).height();
  const int grpH = 2 * line + 28;
  grpText->setGeometry(m, m, W - 2 * m, grpH);
  const int textTop = (grpH - 2 * line) / 2 + 4;
  imgUpBound->setGeometry(px(200), textTop + (2 * line - 24) / 2, 24, 24);
  iconSuccess->setGeometry(4, 4, 16, 16);
  iconError->setGeometry(4, 4, 16, 16);
  const int textX = imgUpBound->geometry().right() + 1 + m;
  lbText->setGeometry(textX, textTop, std::max(1, grpText->width() - textX - m), 2 * line);
  previewFile->setGeometry(m, grpText->geometry().bottom() + 1 + m, W - 2 * m, line);
  const int bottomRow = 24;
  const int checkH = std::max(chkDoNot->sizeHint().height(), startRowEdit->sizeHint().height());
  const int gridTop = previewFile->geometry().bottom() + 1 + 2;
  // Subtracts everything below the grid from the height. With a text line of 16 and a check row of
  // 22, a window 401 high has gridTop 94 and gridH 237; the check row starts at 335, the separator
  // at 361 and the buttons' row at 369. That row ends at 393, which leaves the margin of 8. A
  // change to one of the gaps below has to be made here as well.
  const int gridH = H - gridTop - checkH - px(60) - px(60) - px(60) - bottomRow - m - 4;
  CtlTable1->setGeometry(m, gridTop, W - 2 * m, std::max(1, gridH));
  const int cy = CtlTable1->geometry().bottom() + 1 + 4;
  const int cw = chkDoNot->sizeHint().width();
  chkDoNot->setGeometry(W - m - cw, cy, cw, checkH);
  const int lw = startRowLabel->sizeHint().width();
  startRowLabel->setGeometry(m, cy, lw, checkH);
  startRowUpDown->setGeometry(startRowLabel->geometry().right() + 1 + 2, cy, 16, checkH);
  startRowEdit->setGeometry(startRowUpDown->geometry().right() + 1 + 2, cy, 60, checkH);
  grpSep->setGeometry(m, cy + checkH + px(60), W - 2 * m, px(60));
  const int by = grpSep->geometry().bottom() + 1 + px(60);
  imgDownBound->setGeometry(m, by, 24, 24);
  pictHelp->setGeometry(4, 4, 16, 16);
  pictHelp1->setGeometry(m + 4, by + 4, 16, 16);
  btnCancel->setGeometry(W - m - 71, by + 1, 71, 22);
  btnFinish->setGeometry(btnCancel->x() - m - 71, by + 1, 71, 22);
}

void frmBatchManager::setCaption() {
  if (IsValidator(m_behavior))
    setWindowTitle(BatchWindowTexts::PreviewCaption());
  else if (m_list)
    setWindowTitle(m_list->title());
}

// ===== rows

QStringList frmBatchManager::BuildRowData(const CUsrBatchItem& item) const {
  return BatchRowData::Build(item, KyGlobals::NowAtServer());
}

bool frmBatchManager::AddRow(IDatItem& item) {
  try {
    // Returns false for an item that is not a batch listing and for any exception, so the caller
    // has to look at the result to know whether the row is there.
    auto* batch = dynamic_cast<CUsrBatchItem*>(&item);
    if (!batch || !CtlTable1) return false;
    const DatItemRef ref = batch->shared_from_this();
    const bool added = CtlTable1->AddRow(item.key(), ref, BuildRowData(*batch)) >= 0;
    // Lets the window repaint while many rows are added. User input is held back, so the seller
    // cannot start a command on a batch that is half loaded.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return added;
  } catch (...) {
    return false;
  }
}

// For a short look at one row. The listing is not locked, so the pointer must not be kept while
// another row is read or window messages run; heldItemOfRow() is for that.
std::shared_ptr<CUsrBatchItem> frmBatchManager::itemOfRow(int row) const {
  return asListing(CtlTable1->RowObject(row, IAllocItem::kTNOPRESERVE));
}

// Locks the listing for as long as the returned pointer or a copy of it lives. Editors get theirs
// this way.
std::shared_ptr<CUsrBatchItem> frmBatchManager::heldItemOfRow(int row) const {
  return held(asListing(CtlTable1->RowObject(row, IAllocItem::kTLOCKED)));
}

// Only the number taken from the end of the key is looked up, so the grid's row keys and the
// list's own keys, which Finish() passes, both work. The result is as short-lived as that of
// itemOfRow().
std::shared_ptr<CUsrBatchItem> frmBatchManager::itemOfKey(const QString& rowKey) const {
  if (!m_list) return nullptr;
  return asListing(
      m_list->GetByKey(QString::number(Utilities::TrailingNumber(rowKey)), IAllocItem::kTNOPRESERVE, QString()));
}

QStringList frmBatchManager::selectedKeys() const {
  QStringList keys;
  if (!CtlTable1) return keys;
  const auto rows = CtlTable1->SelectedRows();
  // Row numbers change with sorting and deleting while keys do not, so commands that go on for
  // longer work with the keys.
  for (int i = 0; i < rows->count(); ++i) keys << CtlTable1->RowKey(int(rows->item(i).toLong()));
  return keys;
}

int frmBatchManager::SelectedCount() const {
  try {
    return CtlTable1 ? CtlTable1->SelectedCount() : 0;
  } catch (...) {
    return 0;
  }
}

// Each listing comes back locked, and all the locks last until the caller lets go of the vector.
// Rows whose listing cannot be had are left out, so the result may be shorter than the selection.
std::vector<std::shared_ptr<CUsrBatchItem>> frmBatchManager::SelectedItems() const {
  std::vector<std::shared_ptr<CUsrBatchItem>> out;
  if (!CtlTable1) return out;
  const auto rows = CtlTable1->SelectedRows();
  for (int i = 0; i < rows->count(); ++i)
    if (auto item = heldItemOfRow(int(rows->item(i).toLong()))) out.push_back(item);
  return out;
}

ObjectRef frmBatchManager::BatchList() const { return m_list; }
QString frmBatchManager::BatchTitle() const { return m_list ? m_list->title() : QString(); }
// Empty for a batch that has not been saved yet, even though the list may have a name for it
// already.
QString frmBatchManager::BatchFileName() const { return m_list && !m_list->IsNew() ? m_list->FileName() : QString(); }
bool frmBatchManager::BatchIsNew() const { return !m_list || m_list->IsNew(); }

std::shared_ptr<CUsrBatchItem> frmBatchManager::NewItem() {
  return m_list ? m_list->NewItem(nullptr, true, false) : nullptr;
}

// ===== the mode bookkeeping

void frmBatchManager::colourRow(const CUsrBatchItem& item, bool* invalid, bool* pictureProblems, QString* message) {
  // Invalid data outranks bad pictures: a listing with both counts as invalid and not as a picture
  // problem, so the two flags are not set together.
  const ItemValidityStructure& v = item.ItemValidity();
  *invalid = !(v.GeneralValid && v.SiteSpecificValid);
  *pictureProblems = !*invalid && !v.ImagesValid;
  // The row can be -1 when the listing is not in the grid. The message is still collected then;
  // just the colouring is left out.
  const int row = CtlTable1->RowIndex(item.key());
  if (*invalid || *pictureProblems) {
    if (row >= 0) {
      CtlTable1->setRowColor(row, QColor(0, 0, 0));
      CtlTable1->setRowColorBack(row, QColor(255, 255, 0));
    }
    *message += QStringLiteral("\r\nItem '") + item.title()->text() + QStringLiteral("':") + v.Message;
  } else if (row >= 0) {
    // Both colours are put back, so that a listing which has been repaired loses its yellow mark.
    CtlTable1->setRowColor(row, palette().color(QPalette::WindowText));
    CtlTable1->setRowColorBack(row, palette().color(QPalette::Base));
  }
}

// Adds one listing to a running result. It moves the value towards kInvalidRecords and not back: a
// valid listing leaves value as it was, so the order of the listings does not matter.
void frmBatchManager::foldIntoMode(const CUsrBatchItem& item, qint32& value) {
  bool invalid = false, pictures = false;
  colourRow(item, &invalid, &pictures, &m_messages);
  if (invalid) value = kInvalidRecords;
  if (pictures) m_allPicturesValid = false;
}

void frmBatchManager::AccumulateRequiredBehavior(IDatItem& item) {
  try {
    // The first listing opens the round. It records the mode the window had, clears what an
    // earlier check left and picks the starting value by the kind of file.
    if (!m_accumulationStarted) {
      m_accumulationStartMode = m_behavior;
      m_accumulated = m_kybBatch ? kNormal : kAllValid;
      m_allPicturesValid = true;
      m_messages.clear();
    }
    // Worked out on a copy and stored at the end, so a listing that throws leaves the result so
    // far untouched. When that happens with the first one, the round does not count as started and
    // the next listing opens it again.
    qint32 value = m_accumulated;
    if (auto* batch = dynamic_cast<CUsrBatchItem*>(&item)) foldIntoMode(*batch, value);
    m_accumulationStarted = true;
    m_accumulated = value;
  } catch (...) {
  }
}

qint32 frmBatchManager::AccumulatedRequiredBehavior() const {
  // With no listing checked, as in a new batch, there is nothing to preview.
  if (!m_accumulationStarted) return kNormal;
  // A window that was in the preview for invalid records does not drop out of it when they turn
  // out valid: it gets kAllValid, from which the seller leaves with Finish.
  if (m_accumulationStartMode == kInvalidRecords && m_accumulated == kNormal) return kAllValid;
  return m_accumulated;
}

// Checks the whole batch anew and returns the mode it calls for, without switching to it; that is
// the caller's choice. Row colours, m_messages and m_allPicturesValid are renewed on the way.
qint32 frmBatchManager::RecomputeRequiredBehavior() {
  qint32 value = m_kybBatch ? kNormal : kAllValid;
  m_allPicturesValid = true;
  m_messages.clear();
  try {
    if (m_list) {
      for (DatItemRef i = m_list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = m_list->GetNext(IAllocItem::kTNOPRESERVE))
        if (auto batch = asListing(i)) foldIntoMode(*batch, value);
    }
  } catch (...) {
  }
  // The same rule as in AccumulatedRequiredBehavior(): for a batch in the program's own format
  // that was in kInvalidRecords, repaired listings give kNormal above and kAllValid here.
  if (m_behavior == kInvalidRecords && value == kNormal) value = kAllValid;
  return value;
}

void frmBatchManager::setBehavior(qint32 v) {
  if (v == m_behavior) return;
  const bool preview = IsValidator(v);
  if (preview) {
    // The tips are saved just on the way into the preview. Going from kInvalidRecords to kAllValid
    // also comes through here, and by then the New button's tip is already empty and would replace
    // the saved one.
    if (!IsValidator(m_behavior)) {
      m_uploadTip = BatchWindowTexts::UploadTip();
      m_newTip = cmdNew->toolTip();
    }
    Toolbar1->setToolTip(QString());
    Toolbar1->hide();
    Toolbar1->setEnabled(false);
    cmdNew->setToolTip(QString());
    cmdNew->hide();
    cmdNew->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{btnFinish, btnCancel, previewFile, startRowLabel,
                                                      startRowUpDown, startRowEdit, pictHelp1}) {
      w->show();
      w->setEnabled(true);
    }
    previewFile->setText(BatchWindowTexts::PreviewOf() + m_sourceFile);
    imgDownBound->hide();
    cmdEdit->hide();
    cmdDelete->hide();
    lblAutoSaveOff->hide();
  } else {
    for (QWidget* w : std::initializer_list<QWidget*>{previewFile, startRowLabel, startRowUpDown, startRowEdit,
                                                      pictHelp1, iconSuccess, iconError, btnFinish, btnCancel}) {
      w->hide();
      w->setEnabled(false);
    }
    imgDownBound->show();
    cmdEdit->show();
    cmdDelete->show();
    Toolbar1->show();
    Toolbar1->setEnabled(true);
    cmdNew->show();
    cmdNew->setEnabled(true);
    if (!m_newTip.isEmpty()) cmdNew->setToolTip(m_newTip);
    lblAutoSaveOff->setVisible(m_autoSaveSuspended);
  }
  // The mode is switched before the layout, the caption, the menus and the commands are renewed,
  // because they all read m_behavior. The old value is kept to tell whether a preview is being
  // left.
  const qint32 before = m_behavior;
  m_behavior = v;
  // Leaving the preview gives the window its normal minimum and design size back, and the frame
  // around it is fitted to that.
  if (!preview && IsValidator(before)) {
    setMinimumSize(px(8000), px(3500));
    resize(m_designSize);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->adjustSize();
  }
  layoutWindow();
  // The mode panel.
  for (QWidget* w : std::initializer_list<QWidget*>{grpText, grpSep, lbText}) {
    w->setVisible(preview);
    w->setEnabled(preview);
  }
  chkDoNot->setVisible(v == kInvalidRecords);
  chkDoNot->setEnabled(v == kInvalidRecords);
  iconSuccess->setVisible(v == kAllValid);
  iconError->setVisible(v == kInvalidRecords);
  refreshMainMenus();
  setCaption();
  if (v == kInvalidRecords) lbText->setText(BatchWindowTexts::Mode1());
  if (v == kAllValid) lbText->setText(BatchWindowTexts::Mode2());
  // The grid: file order and the numbering in a preview.
  if (preview) {
    cmdReccur->hide();
    CtlTable1->setShadowColumnVisible(true);
    // The start row counts records in the order of the file, so the rows must not be sorted while
    // the seller chooses it.
    CtlTable1->setAllowSort(false);
    // Keeps the bar's valueChanged handler out while the range, the value and the text are set one
    // after another.
    m_inNormalize = true;
    const int rows = CtlTable1->NumRows();
    startRowUpDown->setRange(rows > 0 ? 1 : 0, rows);
    startRowUpDown->setValue(rows > 0 ? 1 : 0);
    startRowEdit->setText(QString::number(rows > 0 ? 1 : 0));
    m_inNormalize = false;
    NormalizeStartRow();
  } else {
    cmdReccur->show();
    CtlTable1->setShadowColumnVisible(true);
    CtlTable1->setAllowSort(true);
    // An imported batch is counted when its preview is left, not when it is opened. Finish() has
    // removed the skipped rows by then, so the number of rows is what was really taken over.
    if (!m_kybBatch && IsValidator(before)) {
      if (auto stats = std::dynamic_pointer_cast<CStatistics>(KyGlobals::KyApp().Statistics())) {
        const bool mrl = m_sourceFile.endsWith(QLatin1String("mrl"), Qt::CaseInsensitive);
        stats->AddValue(mrl ? STAT_MRL_BATCH_COUNT : STAT_BLACK_BATCH_COUNT, 1);
        stats->AddValue(mrl ? STAT_MRL_ITEM_COUNT : STAT_BLACK_ITEM_COUNT, CtlTable1->NumRows());
      }
    }
    // The layout above ran while cmdReccur was still hidden and gave it no place, so the button
    // row is laid out once more.
    layoutWindow();
  }
  RefreshCommands(!preview);
}

// ===== the start row, Finish and Cancel

void frmBatchManager::NormalizeStartRow() {
  // Brings the number box and the bar to one valid value. Outside a preview there is nothing to
  // do, and the flag stops the call from entering itself through the bar's signal.
  if (!IsValidator(m_behavior) || m_inNormalize) return;
  m_inNormalize = true;
  const int rows = CtlTable1->NumRows();
  if (rows > 0)
    startRowUpDown->setRange(1, rows);
  else
    startRowUpDown->setRange(0, 0);
  bool numeric = false;
  const double typed = startRowEdit->text().trimmed().toDouble(&numeric);
  int value = startRowUpDown->minimum();
  // With 40 rows, "250" becomes 40, "0" becomes 1 and "2.5" is rounded to 3. Text that is no
  // number falls back to the smallest value, which is 1, or 0 for an empty grid.
  if (numeric) value = std::clamp(int(std::lround(typed)), startRowUpDown->minimum(), startRowUpDown->maximum());
  startRowUpDown->setValue(value);
  startRowEdit->setText(QString::number(value));
  m_inNormalize = false;
}

// Deletes the rows before the start row. False tells Finish() to stay in the preview: the number
// is out of range, an editor is open on a row that would go, or no row went away.
bool frmBatchManager::ApplyStartRow() {
  const int rows = CtlTable1->NumRows();
  if (rows == 0) return true;
  bool numeric = false;
  const double typed = startRowEdit->text().trimmed().toDouble(&numeric);
  if (!numeric || typed > startRowUpDown->maximum() || typed < startRowUpDown->minimum()) return false;
  const int k = int(std::lround(typed));
  if (k == 1) return true;
  // Start row 4 selects rows 1 to 3 and deletes them through their keys. Rows count from 1, so a
  // start row of 1 has nothing to skip and has returned above.
  std::vector<int> skipped;
  for (int r = 1; r < k; ++r) skipped.push_back(r);
  CtlTable1->SetSelectedRows(skipped);
  const QStringList keys = selectedKeys();
  if (editorsOpenFor(keys)) return false;
  deleteItems(keys);
  // Success is read from the grid itself, which loses its rows through onChildToBeDeleted().
  return CtlTable1->NumRows() != rows;
}

void frmBatchManager::Finish() {
  if (inSync()) return;
  // Checked afresh, because the seller may have edited or removed listings since the mode was last
  // set.
  const qint32 r = RecomputeRequiredBehavior();
  if (r == kAllValid) {
    if (!ApplyStartRow()) return;
    setBehavior(kNormal);
    return;
  }
  if (r == kInvalidRecords) {
    // Without the tick the invalid records have to be repaired first: the text is shown again and
    // the preview stays.
    if (!chkDoNot->isChecked()) {
      lbText->setText(BatchWindowTexts::Mode1());
      return;
    }
    QStringList all;
    for (int row = CtlTable1->NumRows(); row >= 1; --row) all << CtlTable1->RowKey(row);
    // Any record may be left out below, so all the rows are checked for open editors and not just
    // the invalid ones.
    if (editorsOpenFor(all)) return;
    const int rows = CtlTable1->NumRows();
    bool numeric = false;
    const double typed = startRowEdit->text().trimmed().toDouble(&numeric);
    // A number out of range is pulled into it here and does not stop Finish as it does in
    // ApplyStartRow(); text that is no number counts as 1.
    const int k = numeric ? std::clamp(int(std::lround(typed)), 1, std::max(1, rows)) : 1;
    QStringList gone;
    // The keys to delete are collected first and deleted in a second loop, so the list does not
    // change while it is walked. With start record 3 of five and record 4 invalid, records 1, 2
    // and 4 go and 3 and 5 stay.
    const QStringList keys = m_list->GetItemsKeys().Keys();
    for (int i = 0; i < keys.size(); ++i) {
      auto item = itemOfKey(keys[i]);
      if (!item) continue;
      if (i < k - 1 || !item->isValid()) gone << keys[i];  // the skipped records, then the leave-out
    }
    for (const QString& key : gone)
      if (auto item = itemOfKey(key)) item->CommitDelete();
    CtlTable1->DrawSelectionsSmart();
    setBehavior(kAllValid);
    // The skipped records are gone, so the start row goes back to 1. Otherwise the next Finish,
    // which comes through the kAllValid branch, would skip as many records again.
    m_inNormalize = true;
    startRowEdit->setText(QString::number(CtlTable1->NumRows() > 0 ? 1 : 0));
    m_inNormalize = false;
    NormalizeStartRow();
    return;
  }
  if (m_behavior == kAllValid) setBehavior(kNormal);
}

void frmBatchManager::CancelPreview() {
  if (inSync()) return;
  // QueryUnload(false) asks no question about unsaved changes, but a running sync or an open
  // editor still keeps the window open. The flag is put back in case it does.
  m_cancelPressed = true;
  if (QueryUnload(false)) closeDown();
  m_cancelPressed = false;
}

// ===== commands

bool frmBatchManager::inSync() { return KyGlobals::KyApp().InSync(); }

void frmBatchManager::showNoSite() {
  ShellMessages::ask(BatchWindowTexts::Title(), KyGlobals::KyAppConst().MSG_NO_SITE(), ShellMessages::Buttons::Ok,
                     ShellMessages::Icon::Critical, ShellMessages::Answer::Ok);
}

void frmBatchManager::RefreshCommands(bool enableNew) {
  // The New button changes just when the caller asks for it: a mere change of selection passes
  // false and leaves it alone.
  if (enableNew) cmdNew->setEnabled(!IsValidator(m_behavior));
  const int n = SelectedCount();
  if (n == 0) {
    cmdDelete->setEnabled(false);
    cmdEdit->setEnabled(false);
    cmdReccur->setEnabled(false);
  } else if (n == 1) {
    cmdDelete->setEnabled(true);
    cmdEdit->setEnabled(true);
    cmdReccur->setEnabled(true);
  } else {
    cmdDelete->setEnabled(true);
    cmdReccur->setEnabled(false);
    // Several listings can be edited at once if their rows all carry the same mark. The loop stops
    // at the first mark that differs from the first row's.
    bool same = true;
    QString first;
    bool haveFirst = false;
    const auto rows = CtlTable1->SelectedRows();
    for (int i = 0; i < rows->count() && same; ++i) {
      const QString mark = CtlTable1->GetMultieditStatus(int(rows->item(i).toLong()));
      if (!haveFirst) {
        first = mark;
        haveFirst = true;
      } else if (mark != first) {
        same = false;
      }
    }
    cmdEdit->setEnabled(same);
  }
  qint32 count = 0;
  try {
    count = m_list ? m_list->count() : 0;
  } catch (...) {
    // When the list cannot give its number of listings, the selected rows stand in for it, so that
    // Upload is still available with a selection.
    count = n;
  }
  // In the preview setBehavior() has disabled the toolbar, and it has to stay that way whatever
  // the count is.
  if (!IsValidator(m_behavior)) Toolbar1->setEnabled(count > 0);
}

void frmBatchManager::refreshMainMenus() {
  if (m_main) m_main->RefreshMenusByBehavior(IsValidator(m_behavior));
}

void frmBatchManager::onSelectionChanged() {
  RefreshCommands(false);
  refreshMainMenus();
}

void frmBatchManager::onDblClick(int row) {
  if (inSync()) return;
  try {
    if (row == -2) return;
    // Rows count from 1. A double click that hits no row starts a new listing, except for -2,
    // which is ignored above, and except in the preview.
    if (row > 0) {
      if (auto item = heldItemOfRow(row)) EditItem(item);
      return;
    }
    if (!IsValidator(m_behavior)) AddItem(nullptr, nullptr, nullptr, 0, QString(), QString(), false);
  } catch (...) {
    showNoSite();
  }
}

void frmBatchManager::onMouseUp(int button, int, double, double) {
  if (inSync() || button != 2 || !m_main) return;
  if (QMenu* menu = m_main->popupMenu(QStringLiteral("TablesBatch"))) menu->popup(QCursor::pos());
}

void frmBatchManager::onMouseDown(int button, int, double x, double y) {
  if (inSync() || button != 1) return;
  const int row = CtlTable1->HitItem(x, y);
  // A drag starts from a row that is already selected; pressing on another row is left to the
  // grid's own selection.
  if (row < 0 || !CtlTable1->RowSelected(row)) return;
  if (!IsValidator(m_behavior)) CtlTable1->OLEDrag();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  onSelectionChanged();
}

void frmBatchManager::onUpload() {
  if (m_main) m_main->DoSync(true, true);
}

int frmBatchManager::RunMessageAvi(int hWnd, int msg, int wParam, int lParam) {
  return CtlTable1 ? CtlTable1->RunMessageAvi(hWnd, msg, wParam, lParam) : 0;
}

bool frmBatchManager::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == startRowEdit || watched == startRowUpDown) && event->type() == QEvent::FocusOut) NormalizeStartRow();
  return QWidget::eventFilter(watched, event);
}

// ===== editors

void frmBatchManager::EditSelItem() {
  const auto items = SelectedItems();
  // No selection does nothing. One listing opens the usual editor, several share one. The locks of
  // items last until this method returns, or longer if an editor keeps the pointers.
  if (items.size() == 1)
    EditItem(items.front());
  else if (items.size() > 1)
    MultiEditItems(items);
}

void frmBatchManager::EditItem(const std::shared_ptr<CUsrBatchItem>& item) {
  // Failures are thrown here and shown by the slots that call this, so a new caller needs a catch
  // of its own.
  if (!item || !m_main) throw std::runtime_error("no item");
  FormRegistry& reg = m_main->registry();
  const bool store = isStoreItem(*item);
  QWidget* open = store ? reg.GetFormBatchItemStorefrontEdit(item.get(), m_list.get(), true)
                        : reg.GetFormBatchItemEdit(item.get(), m_list.get(), true);
  // A listing that already has an editor does not get a second one, which would work on another
  // copy of the same data.
  if (open) return;
  if (!openEditor(*this, item, false)) throw std::runtime_error("no editor");
}

void frmBatchManager::MultiEditItems(const std::vector<std::shared_ptr<CUsrBatchItem>>& items) {
  if (items.empty()) return;
  auto scratch = m_list ? m_list->NewItem(nullptr, false, false) : nullptr;
  if (!scratch) throw std::runtime_error("no scratch item");
  scratch->setMultiEdit(true);
  // Blank: the preferences' flags a new listing starts with are no choice of the seller's.
  for (IDatField* flag : {static_cast<IDatField*>(scratch->UseKyCheckout()),
                          static_cast<IDatField*>(scratch->WinningBidderNotification()),
                          static_cast<IDatField*>(scratch->AutopayAccepted())})
    flag->SetRawValue(Variant(false));
  // The scratch listing takes its site from the first item, and that site chooses the editor. This
  // relies on RefreshCommands() having offered Edit for rows with equal marks.
  scratch->site()->SetRawValue(items.front()->site()->text());
  scratch->qty()->SetRawValue(Variant(0));
  const bool store = isStoreItem(*scratch);
  if (!store) scratch->launch()->SetRawValue(QString());
  const MultiEditorOpener& opener = multiEditorOpener(store);
  if (!opener || !opener(*this, scratch, items)) {
    // The scratch listing is marked as failed before the exception leaves, so anyone still holding
    // it can see that no edit took place.
    scratch->IsError = true;
    throw std::runtime_error("no editor");
  }
}

void frmBatchManager::AddItem() {
  if (IsValidator(m_behavior)) return;
  AddItem(nullptr, nullptr, nullptr, 0, QString(), QString(), false);
}

// The result needs care. True means the listing is in the batch, but also that the seller
// cancelled the site choice or that no editor opened; in that last case IsError is set, so test it
// first. False means that the listing is not in the batch yet, as when its editor is still open.
bool frmBatchManager::AddItem(const std::shared_ptr<CUsrBatchItem>& newItem, const ObjectRef& invItem,
                              const std::shared_ptr<CGblSite>& site, qint32 quantity, const QString& categoryType,
                              const QString& listingType, bool pasting) {
  Q_UNUSED(pasting);
  std::shared_ptr<CUsrBatchItem> item = newItem;
  if (!item) {
    item = m_list ? m_list->NewItem(nullptr, true, false) : nullptr;
    if (!item) throw std::runtime_error("no item");
    // The preferences go onto a listing made here. One that the caller passes in is taken as it
    // is.
    item->ApplyPAMPreferences(true);
  }
  SiteChoice choice;
  if (!invItem) {
    if (!siteChooser()) throw std::runtime_error("no site selection");
    const std::optional<SiteChoice> chosen = siteChooser()(*this, quantity);
    // A cancelled choice, or one without a site, ends the command quietly with no editor and no
    // message.
    if (!chosen || chosen->site.isEmpty()) return true;
    choice = *chosen;
  } else {
    choice = SiteChoice{site ? site->Id() : QString(), categoryType, listingType};
  }
  item->site()->SetRawValue(choice.site);
  // An empty listing type leaves the listing's own setting in place.
  if (!choice.listingType.isEmpty()) item->FixedPrice()->SetRawValue(choice.listingType);
  bool opened = false;
  if (invItem) {
    if (!inventoryEditorOpener()) throw std::runtime_error("no editor");
    opened = inventoryEditorOpener()(*this, item,
                                     InventoryListing{invItem, site, quantity, categoryType, listingType, pasting});
  } else {
    // A missing opener is told apart from one that failed: the first throws here, the second marks
    // the listing below.
    if (!(isStoreItem(*item) ? storeEditorOpener() : editorOpener())) throw std::runtime_error("no editor");
    opened = openEditor(*this, item, true);
  }
  if (!opened) {
    item->IsError = true;
    showNoSite();
    return true;
  }
  // An editor that finished the listing at once has added it to the batch.
  const bool added = m_list && CtlTable1->RowIndex(item->key()) >= 0;
  if (added) linkToBatch(*item);
  return added;
}

// ===== copy, paste and drops

QString frmBatchManager::fileKey() const {
  // The allocator's name for this batch's file. It goes into dragged row texts, by which
  // dragHoldsOwnRows() recognises the batch's own rows; it is empty without an allocator or a
  // list.
  IAllocItem* alloc = allocator();
  return alloc && m_list ? alloc->ifilekey(m_list->FileName()) : QString();
}

// Ties the listing's token in the allocator to this batch's file and to the number in its key.
// Both callers do it after the listing has been added.
void frmBatchManager::linkToBatch(const CUsrBatchItem& item) {
  if (IAllocItem* alloc = allocator(); alloc && m_list)
    alloc->ilinkt(item.token(), m_list->FileName(), QString::number(Utilities::TrailingNumber(item.key())), QString());
}

QString frmBatchManager::BatchRowText(int row) const {
  const QString proxy = CtlTable1->GetProxyFromTag(QString::number(row));
  const QString key = fileKey();
  if (proxy.isEmpty() || key.isEmpty()) return {};
  // Puts the file key behind the row's proxy. dragHoldsOwnRows() expects "b" in the first
  // comma-separated part and this key in the fourth, so the two methods have to change together.
  return proxy + QLatin1Char(',') + key;
}

void frmBatchManager::EditMenuCopy(CTransferData& data) {
  if (inSync()) return;
  try {
    // One row at a time: a row's item is only good until the next row is read.
    const auto rows = CtlTable1->SelectedRows();
    for (int i = 0; i < rows->count(); ++i) {
      const auto item = itemOfRow(int(rows->item(i).toLong()));
      // The transfer gets copies, so a later edit or deletion in this batch does not reach what
      // was copied.
      const DatItemRef copy = item ? item->Copy() : nullptr;
      if (!copy) throw std::runtime_error("no copy");
      data.DataArr()->Add(Variant(ObjectRef(copy)));
    }
  } catch (...) {
    // All or nothing: when one row cannot be copied, the transfer is emptied so that a paste does
    // not bring in just a part of the selection.
    data.HardClear();
  }
}

void frmBatchManager::EditMenuPaste(CTransferData& data) { PasteTransfer(data); }

void frmBatchManager::pasteCopy(CUsrBatchItem& source) {
  const std::shared_ptr<CUsrBatchItem> item = m_list->NewItem(nullptr, true, true);
  if (!item) throw std::runtime_error("no item");
  item->Paste(source);
  // Both resets follow Paste(), which fills the listing from the source, and precede CommitAdd(),
  // so the listing enters the batch already reset.
  item->ResetLUID();
  item->ResetStatus();
  if (!item->CommitAdd()) {
    // The new listing is given back before the exception leaves, as nobody else would do it. The
    // copies added before it stay in the batch.
    Utilities::ReleaseItem(item);
    throw std::runtime_error("not added");
  }
  linkToBatch(*item);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // A batch that saves itself has the listing in its file; otherwise the batch keeps
  // it until the seller saves.
  if (m_list->AutoSave()) Utilities::ReleaseItem(item);
}

void frmBatchManager::pasteInventory(const std::vector<ObjectRef>& invItems, PasteResult& result) {
  if (!inventoryPasteChooser()) throw std::runtime_error("no site-and-quantities choice");
  const std::optional<InventoryPaste> choice = inventoryPasteChooser()(*this, invItems);
  // A cancelled choice returns with result unchanged: nothing added, nothing pending and no
  // failure.
  if (!choice || !choice->site) return;
  for (const auto& [invItem, quantity] : choice->items) {
    // The listing is made here and not in AddItem(), so that its IsError can be looked at
    // afterwards.
    const std::shared_ptr<CUsrBatchItem> item = m_list->NewItem(nullptr, false, false);
    if (!item) throw std::runtime_error("no item");
    const bool added =
        AddItem(item, invItem, choice->site, quantity, choice->categoryType, choice->listingType, true);
    // Tested before added, because AddItem() returns true for a failure as well. The paste stops
    // at the first one; listings added earlier stay.
    if (item->IsError) {
      // The editor said what went wrong.
      Utilities::ReleaseItem(item);
      result.failed = true;
      reportStoppedPaste(result, false);
      return;
    }
    // Listings finished at once count as added; the others wait in their editors and are counted
    // as pending.
    if (added)
      ++result.added;
    else
      ++result.pending;
  }
}

frmBatchManager::PasteResult frmBatchManager::PasteTransfer(CTransferData& data) {
  PasteResult result;
  // A paste that is not possible now gives an empty result with no message, the same as a transfer
  // of another kind.
  if (inSync() || IsValidator(m_behavior) || !m_list) return result;
  const qint32 type = data.dataTypeHeld();
  if (type != CTransferData::kBatchItems && type != CTransferData::kBatchItemProxies &&
      type != CTransferData::kInvItems && type != CTransferData::kInvItemProxies)
    return result;
  // The entries as they are now: a paste lets window messages run, and a drag's
  // transfer object may be emptied meanwhile.
  const std::vector<Variant> entries(data.DataArr()->begin(), data.DataArr()->end());
  try {
    if (type == CTransferData::kBatchItems) {
      for (const Variant& entry : entries) {
        const auto source = entry.isObject() ? asListing(entry.toObject()) : nullptr;
        if (!source) throw std::runtime_error("not a batch item");
        pasteCopy(*source);
        ++result.added;
      }
    } else if (type == CTransferData::kBatchItemProxies) {
      for (const Variant& entry : entries) {
        // The lease keeps the source locked while pasteCopy() lets window messages run. It is
        // taken anew for each entry and ends with it.
        ItemLease source(Utilities::ProxyToItem(entry.toString(), CTransferData::kBatchItemProxies,
                                                IAllocItem::kTLOCKED));
        auto* batchItem = dynamic_cast<CUsrBatchItem*>(source.get());
        if (!batchItem) throw std::runtime_error("the row is gone");
        pasteCopy(*batchItem);
        ++result.added;
      }
    } else {
      // Inventory items, or the items that inventory rows name (held until the paste ends).
      std::vector<ObjectRef> items;
      // The leases have to last through pasteInventory(), which uses all the items together, so
      // they are gathered here instead of ending with each round of the loop.
      std::vector<ItemLease> named;
      for (const Variant& entry : entries) {
        if (entry.isObject()) {
          items.push_back(entry.toObject());
          continue;
        }
        ItemLease item(Utilities::ProxyToItem(entry.toString(), CTransferData::kInvItemProxies, IAllocItem::kTLOCKED));
        if (!item) throw std::runtime_error("the inventory item is gone");
        items.push_back(item.ref());
        named.push_back(std::move(item));
      }
      pasteInventory(items, result);
    }
  } catch (...) {
    // An exception from any entry ends the paste, but what was pasted stays. result.added was
    // counted up after each success, so the message can give the right number.
    result.failed = true;
    reportStoppedPaste(result, true);
  }
  // Done once after the whole paste, and after a stopped one too, since that may have added rows
  // as well.
  CtlTable1->UpdateSortedColumn();
  CtlTable1->RefreshList();
  RefreshCommands(false);
  return result;
}

void frmBatchManager::reportStoppedPaste(const PasteResult& result, bool withReason) {
  QString text = BatchWindowTexts::PasteStopped(result.added);
  if (withReason) text = KyGlobals::KyAppConst().MSG_NO_SITE() + QStringLiteral("\n\n") + text;
  ShellMessages::ask(BatchWindowTexts::Title(), text, ShellMessages::Buttons::Ok, ShellMessages::Icon::Critical,
                     ShellMessages::Answer::Ok);
}

bool frmBatchManager::dragHoldsOwnRows() const {
  if (!m_main) return false;
  const QString own = fileKey();
  for (const Variant& entry : *m_main->dragData().DataArr()) {
    // Entries that are objects carry no file name and are passed over; just the row texts can be
    // compared.
    if (entry.type() != Variant::Type::String) continue;
    const QStringList parts = entry.stringRef().split(QLatin1Char(','));
    if (parts.size() >= 4 && parts[0] == QLatin1String("b") && parts[3] == own) return true;
  }
  return false;
}

bool frmBatchManager::acceptsDrop(const QMimeData* data) const {
  if (!data || !m_main || !m_list || inSync() || IsValidator(m_behavior)) return false;
  for (const QString& format : {kFormatBatchItem, kFormatInvItem, kFormatInvItemProxy, kFormatBatchItemProxy}) {
    // The first of the four formats that the data holds decides the answer: the later ones are not
    // tried after a refusal.
    const QString mime = ClipboardFormats::mimeTypeForName(format);
    if (!data->hasFormat(mime)) continue;
    QString text;
    quint32 token = 0;
    Utilities::ReadDragPayload(data->data(mime), text, token);
    // Only this program's own drags: another running program has another token.
    if (token != Utilities::DragToken()) return false;
    // A batch does not take its own rows. The rows name their batch's file, so two
    // batches of the same title still take each other's rows.
    if ((format == kFormatBatchItem || format == kFormatBatchItemProxy) && dragHoldsOwnRows()) return false;
    return true;
  }
  return false;
}

qint32 frmBatchManager::DropEffect(const QMimeData* data, int button) const {
  // button is a set of bits: 1 and 3 contain the left button and can drop, while 2 alone cannot.
  if (!(button & 1)) return TableEvents::kEffectNone;
  return acceptsDrop(data) ? TableEvents::kEffectCopy : TableEvents::kEffectNone;
}

frmBatchManager::PasteResult frmBatchManager::DropOnGrid(const QMimeData* data) {
  if (!acceptsDrop(data)) return {};
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  // The dragged data just shows where the drag comes from; the entries themselves wait in the main
  // window's transfer object. DragDone() follows the paste because the entries are still needed
  // until then.
  const PasteResult result = PasteTransfer(m_main->dragData());
  QApplication::restoreOverrideCursor();
  // The paste lets window messages run, so m_main is tested again before it is used.
  if (m_main) m_main->DragDone();
  return result;
}

void frmBatchManager::onStartDrag(QMimeData* data, qint32* allowedEffects) {
  if (!m_main || !m_list || inSync() || IsValidator(m_behavior)) return;
  try {
    CTransferData& drag = m_main->dragData();
    // Clears what an earlier drag left, or its rows would be pasted along with these.
    drag.Clear();
    const auto rows = CtlTable1->SelectedRows();
    for (int i = 0; i < rows->count(); ++i) {
      const QString text = BatchRowText(int(rows->item(i).toLong()));
      if (!text.isEmpty()) drag.DataArr()->Add(Variant(text));
    }
    // With no row that can be named, the effects are left as they came and the data gets no format
    // of this program.
    if (drag.DataArr()->count() == 0) return;
    data->clear();
    // The payload's text is at most 255 characters long.
    data->setData(ClipboardFormats::mimeTypeForName(kFormatBatchItemProxy),
                  Utilities::MakeDragPayload(m_list->title().left(255), Utilities::DragToken()));
    *allowedEffects = TableEvents::kEffectCopy;
    CtlTable1->RefreshList();
  } catch (...) {
    *allowedEffects = TableEvents::kEffectNone;
  }
}

void frmBatchManager::onGiveFeedback(qint32 effect, bool* defaultCursors) {
  // The drag's own cursor shows while a copy is possible after a real move.
  *defaultCursors = !((effect & TableEvents::kEffectCopy) && CtlTable1->RelevantMove());
}

void frmBatchManager::onDragOver(const QMimeData* data, qint32* effect, int button, int, double, double, int state) {
  *effect = state == TableEvents::kStateLeave ? TableEvents::kEffectNone : DropEffect(data, button);
}

void frmBatchManager::onDragDrop(const QMimeData* data, qint32* effect, int, int, double, double) {
  if (!acceptsDrop(data)) {
    *effect = TableEvents::kEffectNone;
    return;
  }
  *effect = TableEvents::kEffectCopy;
  DropOnGrid(data);
}

void frmBatchManager::onCompleteDrag(qint32) {
  if (inSync()) return;
  CtlTable1->ForceMouseUp();
}

// ===== deleting

bool frmBatchManager::editorsOpenFor(const QStringList& keys) {
  // True means that the caller has to give up, and the seller has then been told why. Keys whose
  // listing no longer exists are passed over, and the message differs for one open editor and for
  // several.
  if (!m_main) return false;
  int open = 0;
  for (const QString& key : keys) {
    const auto item = itemOfKey(key);
    if (!item) continue;
    FormRegistry& reg = m_main->registry();
    if (reg.GetFormBatchItemEdit(item.get(), m_list.get(), true) ||
        reg.GetFormBatchItemStorefrontEdit(item.get(), m_list.get(), true))
      ++open;
  }
  if (open == 0) return false;
  Utilities::BringFormUp(this);
  m_main->NotifyError(open == 1 ? BatchWindowTexts::ItemOpen() : BatchWindowTexts::ItemsOpen());
  return true;
}

void frmBatchManager::deleteItems(const QStringList& keys) {
  // Each listing is looked up just before it is deleted, because the pointer from itemOfKey() does
  // not hold beyond the next lookup. The rows go from the last to the first.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    if (auto item = itemOfKey(*it)) item->CommitDelete();
}

void frmBatchManager::DeleteSelected() {
  if (inSync()) return;
  const QStringList keys = selectedKeys();
  if (keys.isEmpty()) return;
  if (editorsOpenFor(keys)) return;
  // Nothing the seller made goes without their word.
  const QString question =
      keys.size() == 1 ? BatchWindowTexts::DeleteOne() : BatchWindowTexts::DeleteMany(int(keys.size()));
  if (ShellMessages::ask(BatchWindowTexts::DeleteTitle(), question, ShellMessages::Buttons::YesNo,
                         ShellMessages::Icon::Question, ShellMessages::Answer::No) != ShellMessages::Answer::Yes)
    return;
  deleteItems(keys);
  RefreshCommands(true);
}

void frmBatchManager::EditMenuDelete() {
  if (!inSync()) DeleteSelected();
}

// ===== the list's events and automatic saving

void frmBatchManager::autoSaveAfterChange(const std::shared_ptr<CUsrBatchItem>& item, bool removed) {
  // Set before anything else, so the change counts as unsaved on every early way out; it is
  // cleared again after a save that worked.
  m_unsaved = true;
  if (!m_list || !m_list->AutoSave() || IsValidator(m_behavior)) return;
  // A batch without a file has to ask for one. For an added or changed listing the fields below
  // make saveAs() write that one listing; after a removal m_oneNewItem is false and the whole
  // batch is written.
  if (m_list->IsNew()) {
    m_autoSaveAs = true;
    m_oneNewItem = !removed;
    m_autoSaveItem = removed ? nullptr : item;
    saveAs(true, m_autoSaveItem);
    m_autoSaveAs = false;
    m_oneNewItem = false;
    m_autoSaveItem.reset();
    return;
  }
  // With a file in place just the one listing is written or removed. m_unsaved is cleared if the
  // list has no other changes, as those would still be waiting for a save.
  const bool ok = removed ? m_list->RemoveItem(item) : m_list->SaveItem(item);
  if (ok && !m_list->IsModified()) m_unsaved = false;
}

void frmBatchManager::onChildAdded(CUsrBatchItem* item) {
  try {
    if (!item) return;
    // An own reference, because the listing must live through the events handled below and the
    // automatic save.
    const std::shared_ptr<CUsrBatchItem> ref = item->shared_from_this();
    CtlTable1->AddRow(item->key(), ref, BuildRowData(*item));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    RefreshCommands(false);
    // Comes after the row has been added, as the check colours rows. A batch with nothing wrong
    // skips it and is spared the walk through all its listings.
    if (m_behavior == kInvalidRecords || !m_allPicturesValid) setBehavior(RecomputeRequiredBehavior());
    autoSaveAfterChange(ref, false);
  } catch (...) {
  }
}

void frmBatchManager::refreshRow(const std::shared_ptr<CUsrBatchItem>& item) {
  const int row = CtlTable1->RowIndex(item->key());
  if (row >= 0) {
    CtlTable1->SetRowData(row, BuildRowData(*item));
    // Renews the mark by which RefreshCommands() decides whether several rows can be edited
    // together; an edit may have changed it.
    CtlTable1->SetMultieditStatus(row, item);
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmBatchManager::onChildStored(CUsrBatchItem* item) {
  try {
    if (item) refreshRow(item->shared_from_this());
  } catch (...) {
  }
}

void frmBatchManager::onChildModified(CUsrBatchItem* item, bool bNoValidation) {
  try {
    if (!item) return;
    const std::shared_ptr<CUsrBatchItem> ref = item->shared_from_this();
    refreshRow(ref);
    // Folds just this listing into the collected result instead of checking the whole batch. The
    // mode itself does not change here; Finish() works it out from all the listings.
    if (!bNoValidation && (m_behavior == kInvalidRecords || !m_allPicturesValid)) AccumulateRequiredBehavior(*item);
    autoSaveAfterChange(ref, false);
  } catch (...) {
  }
}

void frmBatchManager::onChildToBeDeleted(CUsrBatchItem* item) {
  try {
    if (!item) return;
    // Keeps the listing alive after its row is gone, since the automatic save still has to remove
    // it from the file.
    const std::shared_ptr<CUsrBatchItem> ref = item->shared_from_this();
    CtlTable1->DeleteRow(CtlTable1->RowIndex(item->key()));
    autoSaveAfterChange(ref, true);
    refreshMainMenus();
    RefreshCommands(true);
  } catch (...) {
  }
}

void frmBatchManager::onChildNotValid(CUsrBatchItem* item) {
  try {
    if (item) EditItem(item->shared_from_this());
  } catch (...) {
    showNoSite();
  }
}

void frmBatchManager::NeedSyncStatus(const QString& sKey, QString& sStatus) {
  // The grid keeps the upload statuses. The list asks for one through its signal and gets the
  // answer in the reference argument.
  if (CtlTable1) sStatus = CtlTable1->SyncStatus(sKey);
}

void frmBatchManager::NeedSyncStatusAll(Dictionary& dStatusAll) {
  if (CtlTable1) CtlTable1->GetSynchedStatusAll(dStatusAll);
}

// ===== saving

void frmBatchManager::setAutoSaveSuspended(bool on) {
  m_autoSaveSuspended = on;
  lblAutoSaveOff->setVisible(on && !IsValidator(m_behavior));
  layoutWindow();
}

bool frmBatchManager::HasUnsavedChanges() const {
  // Three separate signs: changes the list knows of, changes an automatic save did not get into
  // the file, and a batch without a file that has rows. A new batch with no rows closes without a
  // question.
  return m_list && (m_list->IsModified() || m_unsaved || (m_list->IsNew() && CtlTable1->NumRows() > 0));
}

void frmBatchManager::FileSave() {
  if (inSync() || !m_list || IsValidator(m_behavior)) return;
  if (m_list->IsNew()) {
    saveAs(false, nullptr);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto statuses = std::make_shared<DictionaryObject>();
  // The statuses recorded in the grid go into the file together with the listings, and they are
  // emptied below once the save has worked.
  statuses->dict = CtlTable1->GetSynchedStatus();
  const bool ok = m_list->Save(QString(), false, statuses);
  QApplication::restoreOverrideCursor();
  if (!ok) return;  // the list said why; the recorded statuses stay for the next save
  CtlTable1->GetSynchedStatus().RemoveAll();
  m_unsaved = false;
  setAutoSaveSuspended(false);
  if (m_main) m_main->UpdateMRUFL(m_list->FileName());
}

void frmBatchManager::FileSaveAs(bool) {
  if (inSync() || !m_list || IsValidator(m_behavior)) return;
  saveAs(false, nullptr);
}

void frmBatchManager::saveAs(bool automatic, const std::shared_ptr<CUsrBatchItem>& item) {
  QString proposed, folder;
  // A new batch proposes its title in the batch folder; a saved one proposes its own name and
  // folder. completeBaseName() drops just the last extension, so "Spring.2.kyb" gives "Spring.2".
  if (m_list->IsNew()) {
    proposed = m_list->title();
    if (auto cfg = KyGlobals::KyApp().cfg()) folder = cfg->BatchDir();
  } else {
    const QFileInfo current(m_list->FileName());
    proposed = current.completeBaseName();
    folder = current.absolutePath();
  }
  int filter = 1;
  const QString path = fileChooser() ? fileChooser()(this, proposed, folder, filter)
                                     : askSaveFile(this, proposed, folder, filter);
  if (path.isEmpty()) {
    // Automatic saving cannot go on without a file: it is switched off, and the
    // window says so until the seller saves.
    if (automatic) {
      m_list->setAutoSave(false);
      setAutoSaveSuspended(true);
    }
    return;
  }
  // Choosing the batch's own file in the present format is a plain save and goes through
  // FileSave(), which also writes the recorded statuses.
  if (!m_list->IsNew() && filter == 1 && sameFile(path, m_list->FileName())) {
    FileSave();
    return;
  }
  if (m_main) {
    // A file open in another window is not written over, because that window would go on with
    // contents that no longer match its file. Its window is brought up instead.
    if (frmBatchManager* other = BatchIsOpen(*m_main, path); other && other != this) {
      ShellMessages::ask(BatchWindowTexts::FileIsOpenTitle(), BatchWindowTexts::FileIsOpen(),
                         ShellMessages::Buttons::Ok, ShellMessages::Icon::Information, ShellMessages::Answer::Ok);
      Utilities::BringFormUp(other);
      return;
    }
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = false;
  if (filter == 2) {
    // An export: the old layout is written to path, the window stays on its own file.
    ok = m_list->SaveInOldFormat(path);
  } else if (automatic && m_oneNewItem && item) {
    // The first automatic save of a new batch writes the listing that set it off; a removal takes
    // the branch below.
    ok = m_list->SaveItemAs(path, item);
  } else {
    ok = m_list->Save(path, false, nullptr, true);
  }
  QApplication::restoreOverrideCursor();
  // An export leaves all this as it was: the batch's own file has not been written, so its changes
  // still count as unsaved.
  if (ok && filter == 1) {
    m_unsaved = false;
    CtlTable1->GetSynchedStatus().RemoveAll();
    setAutoSaveSuspended(false);
    if (automatic) m_list->setAutoSave(true);
    if (m_main) m_main->UpdateMRUFL(m_list->FileName());
  }
  setCaption();
}

// ===== closing

bool frmBatchManager::CancelExit(bool askUser) {
  // True stops the program's exit. A batch with nothing unsaved and a preview do not hold it up.
  if (inSync()) return false;
  if (!HasUnsavedChanges() || IsValidator(m_behavior)) return false;
  // Without a question, unsaved changes alone are reason enough to stop the exit. With one, only a
  // clear Yes lets it go on; No is the default answer.
  if (!askUser) return true;
  Utilities::BringFormUp(this);
  return ShellMessages::ask(Utilities::ExitQuestionTitle(), Utilities::ExitQuestionText(),
                            ShellMessages::Buttons::YesNo, ShellMessages::Icon::Information,
                            ShellMessages::Answer::No) != ShellMessages::Answer::Yes;
}

void frmBatchManager::GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) {
  objectName = QStringLiteral("Batch Item");
  availOpt = 0;
  if (inSync()) return;
  const int n = SelectedCount();
  // One selected row allows cut, copy, delete and edit; three allow the first three. Saving and
  // closing are offered in either case, and during a sync nothing is.
  if (n > 0) availOpt = kMenuCut | kMenuCopy | kMenuDelete;
  if (n == 1) availOpt |= kMenuEditBatchListing;
  if (data.DataType() == 4 || data.DataType() == 2) availOpt |= kMenuPaste;
  availOpt |= kMenuSave | kMenuCloseBatch;
  RefreshCommands(false);
}

void frmBatchManager::FileClose() {
  if (inSync()) return;
  if (QueryUnload(true)) closeDown();
}

bool frmBatchManager::bringUpOpenEditor() {
  if (!m_main || !m_list) return false;
  FormRegistry& reg = m_main->registry();
  // The editors of a batch are registered under the batch's key followed by a dot. The dot belongs
  // to the prefix, so that a key ending in 1 does not match the editors of one ending in 12.
  const QString prefix = FormRegistry::RegistryKey(FormRegistry::kBatchManager, m_list.get()) + QLatin1Char('.');
  for (const QString& key : reg.Keys()) {
    if (!key.startsWith(prefix)) continue;
    if (QWidget* editor = reg.FormOf(key)) {
      Utilities::BringFormUp(editor);
      return true;
    }
  }
  return false;
}

// True when the window may close. The order matters: a sync blocks first, then an open editor,
// which is brought up for the seller, and the question about unsaved changes comes last.
bool frmBatchManager::QueryUnload(bool byUser) {
  bool ok = true;
  if (inSync()) {
    ok = false;
  } else if (bringUpOpenEditor()) {
    m_main->NotifyError(BatchWindowTexts::EditorsOpen());
    ok = false;
  } else if (byUser) {
    // OpenBatch() reads this flag, so a load that is broken off by closing the window is not
    // reported as a file that failed to load.
    if (m_list) m_list->setBCancelPressed(true);
    if (!IsValidator(m_behavior) && HasUnsavedChanges()) {
      ok = ShellMessages::ask(Utilities::ExitQuestionTitle(), Utilities::ExitQuestionText(),
                              ShellMessages::Buttons::YesNo, ShellMessages::Icon::Information,
                              ShellMessages::Answer::No) == ShellMessages::Answer::Yes;
    }
  }
  return ok;
}

void frmBatchManager::closeDown() {
  if (m_closed) return;
  // Set at the start, because closing the registered window may lead back here through
  // closeEvent(), which then just accepts.
  m_closed = true;
  emit AboutToClose();
  if (m_main) {
    // The registry finds the window by its list, so this has to come before releaseList().
    m_main->registry().CloseFormBatchManager(this, m_list.get());
    if (m_main->registry().ActiveBatch() == this) m_main->registry().setActiveBatch(nullptr);
  } else {
    hide();
    deleteLater();
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  releaseList();
  m_cancelPressed = false;
}

void frmBatchManager::releaseList() {
  // A second call finds no list and does nothing, so closeDown() and the destructor can both call
  // this.
  if (!m_list) return;
  // The signals are cut first, so that the clean-up of the list does not delete rows or set off an
  // automatic save.
  for (const auto& c : m_listConnections) disconnect(c);
  m_listConnections.clear();
  if (CtlTable1) {
    // The grid was given a plain pointer to the list and must let go of it before the list is
    // released.
    CtlTable1->setItemIterator(nullptr);
  }
  // Frees what the allocator holds under this batch's file name. A listing pointer still held
  // elsewhere then finds its lock gone and gives nothing back.
  if (IAllocItem* alloc = allocator(); alloc && !m_list->FileName().isEmpty()) alloc->icleanup(m_list->FileName());
  m_list->ObjectCleanup();
  m_list.reset();
}

void frmBatchManager::closeEvent(QCloseEvent* event) {
  // closeDown() is already at work or done, so there is nothing left to ask.
  if (m_closed) {
    event->accept();
    return;
  }
  if (!QueryUnload(true)) {
    event->ignore();
    return;
  }
  // Accepted before closeDown(), which handles further events and releases the list before it
  // returns.
  event->accept();
  closeDown();
}

}  // namespace ky
