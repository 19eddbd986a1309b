// A seller's hands inside the real program: this library is preloaded into a JdPro
// process started by the program road test. Once the program's application object
// exists it follows the windows on a timer, answers the dialogs as a seller does
// and runs the road its environment names, writing what it saw as "key=value"
// lines into the result file. It never runs unless JDPRO_DRIVER_MODE is set.
//   JDPRO_DRIVER_MODE    "create" (new batch, new eBay listing, save, close, reopen),
//                        "check" (the batch the program opened at start) or "day"
//                        (the create road with the shipping typed by hand, then an
//                        upload, sixty listings selected and deleted, and an upload
//                        whose connection the service cuts)
//   JDPRO_DRIVER_OUT     the result file
//   JDPRO_DRIVER_BATCH   the batch file
//   JDPRO_DRIVER_PICTURE where the picture of the listing is written
//   JDPRO_DRIVER_USER, JDPRO_DRIVER_PASSWORD  the login typed at the upload's prompt
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "EbayListingSteps.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "controls/CtlCatChooser.h"
#include "controls/CtlSite.h"
#include "controls/CtlTableNEW.h"
#include "controls/GridTableModel.h"
#include "controls/ctlShipping.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/base/Dictionary.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "shell/CtlImgSel.h"
#include "shell/FormRegistry.h"
#include "shell/IHtmlView.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "windows/CFormNotifier.h"
#include "windows/frmBatchListing.h"
#include "windows/BatchWindowTexts.h"
#include "windows/frmBatchManager.h"
#include "windows/frmItemCreationMessage.h"
#include "windows/frmLogin.h"
#include "windows/frmNotifier.h"
#include "windows/frmSiteSelect.h"
#include "windows/frmSync.h"
#include "windows/frmSyncChooser.h"
#include "windows/frmUReg.h"

namespace {

using namespace ky;

class Driver : public QObject {
 public:
  Driver() : QObject(QCoreApplication::instance()) {
    m_mode = qEnvironmentVariable("JDPRO_DRIVER_MODE");
    m_batch = qEnvironmentVariable("JDPRO_DRIVER_BATCH");
    m_picture = qEnvironmentVariable("JDPRO_DRIVER_PICTURE");
    m_out.setFileName(qEnvironmentVariable("JDPRO_DRIVER_OUT"));
    m_out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon, ShellMessages::Answer def) {
      put(QStringLiteral("message"), title + QStringLiteral(": ") + text);
      // Leaving an editor or a batch: the seller leaves without saving. Deleting the
      // selected listings: yes.
      return title == Utilities::ExitQuestionTitle() || title == BatchWindowTexts::DeleteTitle()
                 ? ShellMessages::Answer::Yes
                 : def;
    });
    // Two timers: a timer does not fire again while its own handler runs, and the
    // road's steps wait in the dialogs they open.
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start(100);
    connect(&m_dialogs, &QTimer::timeout, this, [this] { answerDialog(); });
    m_dialogs.start(100);
  }

 private:
  void put(const QString& key, const QString& value) {
    m_out.write((key + QLatin1Char('=') + QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                 QLatin1Char('\n'))
                    .toUtf8());
    m_out.flush();
  }

  frmMainMDI* mainWindow() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* main = qobject_cast<frmMainMDI*>(w); main && main->isVisible()) return main;
    return nullptr;
  }

  // The dialogs, as a seller answers them.
  bool answerDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return false;
    if (auto* site = qobject_cast<frmSiteSelect*>(modal)) {
      put(QStringLiteral("dialog"), modal->windowTitle());
      test::chooseEbayAuction(*site);
    } else if (auto* chooser = qobject_cast<frmSyncChooser*>(modal)) {
      put(QStringLiteral("dialog"), modal->windowTitle());
      chooser->uploadButton()->click();
    } else if (auto* login = qobject_cast<frmLogin*>(modal)) {
      put(QStringLiteral("dialog"), QStringLiteral("login"));
      QTest::keyClicks(login->userBox(), qEnvironmentVariable("JDPRO_DRIVER_USER"));
      QTest::keyClicks(login->passwordBox(), qEnvironmentVariable("JDPRO_DRIVER_PASSWORD"));
      login->okButton()->click();
    } else if (auto* progress = qobject_cast<frmSync*>(modal)) {
      // The seller waits for the end of the run and closes the window.
      if (!progress->Running()) progress->mainButton()->click();
    } else if (auto* notice = qobject_cast<frmNotifier*>(modal)) {
      put(QStringLiteral("notice"), notice->view() ? notice->view()->plainText() : QString());
      notice->okButton()->click();
    } else if (auto* ureg = qobject_cast<frmUReg*>(modal)) {
      put(QStringLiteral("dialog"), QStringLiteral("account"));
      QTest::mouseClick(ureg->ignoreButton(), Qt::LeftButton);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      put(QStringLiteral("message"), box->text());
      box->accept();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      put(QStringLiteral("dialog"), modal->windowTitle());
      dialog->reject();
    } else {
      modal->close();
    }
    return true;
  }

  void tick() {
    if (QApplication::activeModalWidget() || m_busy) return;
    frmMainMDI* main = mainWindow();
    // Start-up is over once it has given the seller the first batch window.
    if (!main || !main->registry().ActiveBatch()) return;
    m_busy = true;
    if (m_mode == QLatin1String("create"))
      create(*main);
    else if (m_mode == QLatin1String("day"))
      day(*main);
    else
      check(*main);
    m_out.close();
    m_timer.stop();
    main->requestClose(frmMainMDI::CloseReason::Program);
  }

  void create(frmMainMDI& main) {
    const QString file = m_batch;
    frmBatchManager::setFileChooser([file](QWidget*, const QString&, const QString&, int& filter) {
      filter = 1;
      return file;
    });
    auto picture = test::addLibraryPicture(m_picture, QColor(200, 150, 40));
    put(QStringLiteral("picture"), picture ? picture->Name() : QString());
    // A new root stores no payment options: new listings carry no winning-bidder
    // notice and no checkout button (as the seller's preferences say).
    if (const auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs)) {
      prefs->UseKyCheckout()->SetRawValue(Variant(false));
      prefs->WBNAutoSend()->SetRawValue(Variant(false));
    }
    main.command(QStringLiteral("mnuFileNew"))->trigger();
    auto* batch = qobject_cast<frmBatchManager*>(main.registry().ActiveBatch());
    if (!batch) return put(QStringLiteral("error"), QStringLiteral("no batch window"));
    batch->UsrBatchList()->setAutoSave(false);
    main.command(QStringLiteral("mnuListingNew"))->trigger();
    const auto editors = main.findChildren<frmBatchListing*>();
    if (editors.size() != 1) return put(QStringLiteral("error"), QStringLiteral("no editor"));
    frmBatchListing* editor = editors.front();
    put(QStringLiteral("editor"), editor->windowTitle());
    if (!test::typeBrassLamp(*editor, picture)) put(QStringLiteral("error"), QStringLiteral("picture refused"));
    editor->tabs()->setCurrentIndex(0);
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
    put(QStringLiteral("problems"), editor->notifier() ? editor->notifier()->texts().join(QLatin1Char('|')) : QString());
    put(QStringLiteral("count"), QString::number(batch->UsrBatchList()->count()));
    batch->FileSave();
    batch->FileClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmBatchManager* reopened = frmBatchManager::OpenBatch(main, file);
    if (!reopened) return put(QStringLiteral("error"), QStringLiteral("not reopened"));
    report(main, *reopened);
  }

  // A seller's day: the listing made as in create but with the shipping typed by
  // hand, uploaded; a batch of sixty listings saved, reopened, all selected and
  // deleted; one more listing uploaded over a connection the service cuts.
  void day(frmMainMDI& main) {
    const QString folder = QFileInfo(m_batch).absolutePath();
    auto target = std::make_shared<QString>(m_batch);
    frmBatchManager::setFileChooser([target](QWidget*, const QString&, const QString&, int& filter) {
      filter = 1;
      return *target;
    });
    auto picture = test::addLibraryPicture(m_picture, QColor(200, 150, 40));
    if (const auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs)) {
      prefs->UseKyCheckout()->SetRawValue(Variant(false));
      prefs->WBNAutoSend()->SetRawValue(Variant(false));
    }
    main.command(QStringLiteral("mnuFileNew"))->trigger();
    auto* batch = qobject_cast<frmBatchManager*>(main.registry().ActiveBatch());
    if (!batch) return put(QStringLiteral("error"), QStringLiteral("no batch window"));
    batch->UsrBatchList()->setAutoSave(false);
    main.command(QStringLiteral("mnuListingNew"))->trigger();
    const auto editors = main.findChildren<frmBatchListing*>();
    if (editors.size() != 1) return put(QStringLiteral("error"), QStringLiteral("no editor"));
    frmBatchListing* editor = editors.front();
    if (!test::typeBrassLamp(*editor, picture, true)) put(QStringLiteral("error"), QStringLiteral("picture or shipping refused"));
    editor->tabs()->setCurrentIndex(0);
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
    put(QStringLiteral("problems"), editor->notifier() ? editor->notifier()->texts().join(QLatin1Char('|')) : QString());
    batch->FileSave();
    batch->FileClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    batch = frmBatchManager::OpenBatch(main, m_batch);
    if (!batch) return put(QStringLiteral("error"), QStringLiteral("not reopened"));
    auto lamp = std::dynamic_pointer_cast<CUsrBatchItem>(batch->UsrBatchList()->GetFirst(IAllocItem::kTNOPRESERVE));
    if (!lamp) return put(QStringLiteral("error"), QStringLiteral("no listing"));
    put(QStringLiteral("reopened"), QString::number(batch->UsrBatchList()->count()));
    put(QStringLiteral("carrier"), Utilities::FieldText(lamp->shipping_1_carrier(), false));
    put(QStringLiteral("shipping"), Utilities::FieldText(lamp->shipping_1_amount(), false));
    put(QStringLiteral("category"), Utilities::FieldText(lamp->Category(), false));
    put(QStringLiteral("pictures"), QString::number(lamp->Images()->count()));
    const auto model = std::dynamic_pointer_cast<CUsrBatchItem>(lamp->Copy());
    upload(*batch);
    put(QStringLiteral("uploaded"), statuses(*batch));
    batch->FileClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Sixty listings, saved, reopened, all selected, deleted.
    *target = folder + QStringLiteral("/sixty.kyb");
    main.command(QStringLiteral("mnuFileNew"))->trigger();
    batch = qobject_cast<frmBatchManager*>(main.registry().ActiveBatch());
    if (!batch || !model) return put(QStringLiteral("error"), QStringLiteral("no second batch"));
    batch->UsrBatchList()->setAutoSave(false);
    for (int n = 1; n <= 60; ++n) add(*batch, *model, QStringLiteral("Lamp %1").arg(n));
    batch->FileSave();
    batch->FileClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    batch = frmBatchManager::OpenBatch(main, *target);
    if (!batch) return put(QStringLiteral("error"), QStringLiteral("sixty not reopened"));
    put(QStringLiteral("sixty"), QString::number(batch->grid()->NumRows()));
    // The grid takes the keyboard (a click on a row would start a drag of it), then Ctrl+A.
    QTableView* view = batch->grid()->grid();
    main.activateWindow();
    if (!QTest::qWaitForWindowActive(&main, 5000)) put(QStringLiteral("note"), QStringLiteral("the main window is not active"));
    view->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    put(QStringLiteral("selected"), QString::number(batch->SelectedCount()));
    QTest::mouseClick(batch->findChild<QPushButton*>(QStringLiteral("cmdDelete")), Qt::LeftButton);
    int left = 0;
    for (DatItemRef i = batch->UsrBatchList()->GetFirst(IAllocItem::kTNOPRESERVE); i;
         i = batch->UsrBatchList()->GetNext(IAllocItem::kTNOPRESERVE))
      ++left;
    put(QStringLiteral("afterDelete"), QString::number(left));
    put(QStringLiteral("rowsAfterDelete"), QString::number(batch->grid()->NumRows()));

    // One more listing; the service cuts the connection once its submission arrived.
    add(*batch, *model, QStringLiteral("Lamp cut"));
    batch->FileSave();
    upload(*batch);
    put(QStringLiteral("cut"), statuses(*batch));
    batch->FileClose();
  }

  void add(frmBatchManager& batch, CUsrBatchItem& model, const QString& title) {
    const auto item = batch.UsrBatchList()->NewItem(nullptr, true, true);
    if (!item) return;
    item->Paste(model);
    item->ResetLUID();
    item->ResetStatus();
    item->title()->SetRawValue(title);
    item->CommitAdd();
  }

  // The batch window's Upload button; the dialogs are answered as they come.
  void upload(frmBatchManager& batch) {
    auto* button = batch.findChild<QToolButton*>(QStringLiteral("Upload"));
    if (!button || !button->isEnabled()) return put(QStringLiteral("error"), QStringLiteral("no upload button"));
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // The upload states of the grid's rows, in row order.
  static QString statuses(frmBatchManager& batch) {
    QStringList out;
    const QAbstractItemModel* m = batch.grid()->grid()->model();
    for (int r = 0; r < batch.grid()->NumRows(); ++r) out << m->index(r, GridTableModel::kStatusColumn).data().toString();
    return out.join(QLatin1Char(','));
  }

  void check(frmMainMDI& main) {
    auto* batch = qobject_cast<frmBatchManager*>(main.registry().ActiveBatch());
    if (!batch) return put(QStringLiteral("error"), QStringLiteral("no batch window"));
    report(main, *batch);
  }

  // What the batch holds, and what its editor shows.
  void report(frmMainMDI& main, frmBatchManager& batch) {
    auto items = batch.UsrBatchList();
    put(QStringLiteral("reopened"), QString::number(items->count()));
    auto listing = std::dynamic_pointer_cast<CUsrBatchItem>(items->GetFirst(IAllocItem::kTNOPRESERVE));
    if (!listing) return put(QStringLiteral("error"), QStringLiteral("no listing"));
    put(QStringLiteral("title"), Utilities::FieldText(listing->title(), false));
    put(QStringLiteral("price"), Utilities::FieldText(listing->StartBid(), false));
    put(QStringLiteral("category"), Utilities::FieldText(listing->Category(), false));
    put(QStringLiteral("site"), Utilities::FieldText(listing->site(), false));
    put(QStringLiteral("pictures"), listing->Images()->names().join(QLatin1Char(',')));
    if (!frmBatchListing::open(main, &batch, listing, frmBatchListing::Request{})) return;
    auto* editor = qobject_cast<frmBatchListing*>(
        main.registry().GetFormBatchItemEdit(listing.get(), items.get(), false));
    if (!editor) return put(QStringLiteral("error"), QStringLiteral("no editor"));
    put(QStringLiteral("editorTitle"), editor->Title->text());
    put(QStringLiteral("editorPrice"), editor->StartBid->text());
    put(QStringLiteral("editorPictures"), QString::number(editor->ImagesNumber()));
    editor->CancelClicked();
  }

  QString m_mode, m_batch, m_picture;
  QFile m_out;
  QTimer m_timer;
  QTimer m_dialogs;
  bool m_busy = false;
};

void startDriver() {
  if (!qEnvironmentVariableIsEmpty("JDPRO_DRIVER_MODE")) new Driver;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
