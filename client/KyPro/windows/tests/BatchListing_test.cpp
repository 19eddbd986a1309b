// The batch listing editor and the site selection dialog, driven as a seller drives
// them, with the eBay plug-in of the build hosted in the editor's site page.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QImage>
#include <QMdiSubWindow>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "EbayListingSteps.h"
#include "FakeHtmlEditView.h"
#include "ModalScript.h"
#include "WhenShown.h"
#include "BatchTestSites.h"
#include "CatalogueTestFiles.h"
#include "FakeService.h"
#include "FakeSubmissions.h"
#include "SitePlugInHostTestAccess.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/host/IBrowser.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvList.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "listings/CUsrProfileList.h"
#include "app/AppMembers.h"
#include "controls/CtlCatChooser.h"
#include "controls/CtlSite.h"
#include "controls/SpellButton.h"
#include "controls/frmEnlargedPreview.h"
#include "controls/frmHTMLEdit.h"
#include "windows/ListingFormFields.h"
#include "controls/ctlShipping.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "shell/CtlImgSel.h"
#include "app/CGblSiteCatOrGrp.h"
#include "shell/FormRegistry.h"
#include "shell/IHtmlView.h"
#include "shell/MainWindowServices.h"
#include "ui/CTooltip.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "windows/CFormNotifier.h"
#include "windows/frmNotifier.h"
#include "windows/frmBatchListing.h"
#include "windows/BatchWindowTexts.h"
#include "windows/frmBatchManager.h"
#include "windows/frmItemCreationMessage.h"
#include "windows/frmSiteSelect.h"
#include "windows/frmSiteSelect2.h"
#include "windows/frmUReg.h"
#include "ShellAnswers.h"
#include "TestPaths.h"

using namespace ky;

namespace {

const QByteArray kCounters = R"(<counters>
  <counter num="1" mod="0"><name>No Counter</name><image>c1.gif</image></counter>
  <counter num="2" mod="0"><name>Blue</name><image>c2.gif</image></counter></counters>)";

std::shared_ptr<CUsrPrefs> prefs() { return std::dynamic_pointer_cast<CUsrPrefs>(KyGlobals::KyApp().UsrPrefs()); }
std::shared_ptr<CGblSite> siteOf(const QString& id) {
  return std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList())->SiteById(id);
}

using ky::test::WhenShown;
using ky::test::chooseSite;

using Answers = ky::test::ShellAnswers;

// The web pages opened, instead of a browser.
class Browser : public IBrowser {
 public:
  bool OpenAddress(const QString& address) override {
    opened << address;
    return true;
  }
  QStringList opened;
};

QString itemXml(CUsrBatchItem& item) {
  CUtlXMLWriter w;
  w.init();
  auto d = std::make_shared<DictionaryObject>();
  item.WriteXML(w, d.get());
  return d->dict.item(QStringLiteral("xml")).toString();
}

class BatchListing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build's plug-in folder, before the application loads the site plug-ins.
    SitePlugInHostTestAccess::setFolder(QFileInfo(ky::test::binaryPath(EBAY_PLUGIN)).absolutePath());
    test::writeTextFile(QDir(root.path()).filePath(QStringLiteral("counters/counters.xml")), kCounters);
    test::writeTextFile(QDir(root.path()).filePath(QStringLiteral("partners/partners.xml")), "<partners/>");
    ASSERT_TRUE(test::startBatchTestApp(root.path()));
    setBrowser(&browser);
    KyGlobals::KyApp().cfg()->setConfirmCheckEBayPromo(true);
    prefs()->SiteInfo()->AddSiteInfo(1, QStringLiteral("seller1"), QStringLiteral("secret"),
                                     QStringLiteral("s@example.com"), true);
    KyGlobals::KyApp().cfg()->setNotShowCreationMessage(true);
    main = std::make_unique<frmMainMDI>(KyGlobals::KyApp().cfg());
    frmBatchManager::InstallServices(*main);
    frmBatchListing::InstallServices(*main);
    // A question nobody scripted fails the test instead of waiting for ever.
    guard.setInterval(8000);
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        QString text;
        for (auto* l : modal->findChildren<QLabel*>()) text += l->text() + QLatin1Char('|');
        for (auto* e : modal->findChildren<QTextEdit*>()) text += e->toPlainText() + QLatin1Char('|');
        ADD_FAILURE() << "unexpected dialog " << modal->windowTitle().toStdString() << ": " << text.toStdString();
        modal->close();
      }
    });
    guard.start();
  }
  void TearDown() override {
    frmBatchManager::setEditorOpener({});
    frmBatchManager::setSiteChooser({});
    frmBatchManager::setFileChooser({});
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SitePlugInHostTestAccess::reset();
    setBrowser(nullptr);
    KyGlobals::KyAppCleanup();
  }

  // A batch window holding one valid eBay listing.
  std::shared_ptr<CUsrBatchItem> batchWithListing() {
    batch = frmBatchManager::NewBatchManager(*main);
    if (!batch) return nullptr;
    list = batch->UsrBatchList();
    list->setAutoSave(false);
    auto item = list->NewItem(nullptr, false, true);
    item->Paste(*test::validBatchItem(QStringLiteral("ebay")));
    // What the eBay panel needs of a listing.
    Dictionary& site = item->SiteSpecific()->Dict();
    site.setItem(QStringLiteral("shippingInternationally"), QStringLiteral("siteonly"));
    site.setItem(QStringLiteral("location"), QStringLiteral("Springfield, IL"));
    site.setItem(QStringLiteral("zip"), QStringLiteral("10"));
    site.setItem(QStringLiteral("countryid"), QStringLiteral("1"));
    item->CommitAdd();
    return item;
  }
  frmBatchListing* editorOf(const std::shared_ptr<CUsrBatchItem>& item) {
    return qobject_cast<frmBatchListing*>(main->registry().GetFormBatchItemEdit(item.get(), list.get(), false));
  }
  frmBatchListing* openEditor(const std::shared_ptr<CUsrBatchItem>& item) {
    EXPECT_TRUE(frmBatchListing::open(*main, batch, item, frmBatchListing::Request{}));
    return editorOf(item);
  }

  // An inventory item that lists on eBay with nothing more to ask: its own values and
  // the eBay details of the seller's default profile.
  std::shared_ptr<CUsrInvItem> completeStock(const QString& title) {
    auto inv = KyGlobals::KyApp().memberAs<CUsrInvList>(AppMember::UsrInvList);
    if (!inv) return nullptr;
    auto stock = inv->NewItem(nullptr);
    if (!stock) return nullptr;
    stock->title()->SetRawValue(title);
    stock->desc()->SetRawValue(QStringLiteral("<BODY>A copper kettle</BODY>"));
    stock->StartBid()->SetRawValue(Money{20000});
    stock->QtyNow()->SetRawValue(1);
    stock->ShipOption1()->SetRawValue(true);
    stock->Carrier1()->SetRawValue(QStringLiteral("UPS Ground"));
    stock->Amount1()->SetRawValue(Money{40000});
    stock->OverrideCategories()->Dict().setItem(QStringLiteral("ebay"), QStringLiteral("253"));
    auto profiles = std::dynamic_pointer_cast<CUsrProfileList>(KyGlobals::KyApp().UsrProfileList());
    if (!profiles || !profiles->GetDefaultProfile()) return nullptr;
    auto ebay = profiles->GetDefaultProfile()->ItemSiteById(QStringLiteral("ebay"));
    if (!ebay) return nullptr;
    ebay->Duration()->SetRawValue(7);
    Dictionary& site = ebay->SiteSpecific()->Dict();
    site.setItem(QStringLiteral("shippingInternationally"), QStringLiteral("siteonly"));
    site.setItem(QStringLiteral("location"), QStringLiteral("Springfield, IL"));
    site.setItem(QStringLiteral("zip"), QStringLiteral("10"));
    site.setItem(QStringLiteral("countryid"), QStringLiteral("1"));
    // No payment options stored: no winning-bidder notice, no checkout button.
    prefs()->UseKyCheckout()->SetRawValue(Variant(false));
    prefs()->WBNAutoSend()->SetRawValue(Variant(false));
    return stock;
  }
  // The titles of the batch's listings, sorted.
  QStringList batchTitles() const {
    QStringList titles;
    for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE))
      titles << std::dynamic_pointer_cast<CUsrBatchItem>(i)->title()->text();
    titles.sort();
    return titles;
  }
  // Pastes stock into the batch as a new listing on eBay, as the batch window does;
  // the editor's key comes back (and the editor, which the caller then deletes).
  QString pasteListing(const std::shared_ptr<CUsrInvItem>& stock, const std::shared_ptr<CUsrBatchItem>& item,
                       QPointer<frmBatchListing>* editorOut = nullptr) {
    frmBatchListing::Request request;
    request.newItem = true;
    request.invItem = stock.get();
    request.site = siteOf(QStringLiteral("ebay"));
    request.quantity = 1;
    request.pasted = true;
    // The main window lets an editor go once it has closed (a note shown after the
    // add may already have let it go).
    QPointer<frmBatchListing> editor = new frmBatchListing(main.get());
    QString key = main->registry().AddFormBatchItemEdit(editor, item.get(), list.get(), true);
    EXPECT_NE(key, frmBatchListing::kClosedKey);
    editor->Init(batch, item, key, request);
    if (editorOut)
      *editorOut = editor;
    else if (editor)
      editor->deleteLater();
    return key;
  }

  test::TestRoot root;
  Browser browser;
  // The site options' check of the listings in a batch (the tests' validation host).
  test::FakeValidationHost validation;
  QTimer guard;
  std::unique_ptr<frmMainMDI> main;
  frmBatchManager* batch = nullptr;
  std::shared_ptr<CUsrBatchList> list;
};

}  // namespace

TEST(LaunchLists, DaysFromTheServersDateAndTimesInFiveMinuteSteps) {
  const DateValue thursday = makeDate(QDate(2026, 12, 17), QTime(9, 30));
  const QStringList days = frmBatchListing::dayEntries(thursday);
  ASSERT_EQ(days.size(), 21);
  EXPECT_EQ(days.front(), QStringLiteral("Thu, Dec 17"));
  EXPECT_EQ(days.at(15), QStringLiteral("Fri, Jan 1"));
  EXPECT_EQ(days.back(), QStringLiteral("Wed, Jan 6"));

  struct Case {
    int index;
    const char* text;
  };
  for (const Case& c : {Case{0, "12:00 am"}, Case{1, "12:05 am"}, Case{121, "10:05 am"}, Case{143, "11:55 am"},
                        Case{144, "12:00 pm"}, Case{156, "1:00 pm"}, Case{287, "11:55 pm"}})
    EXPECT_EQ(frmBatchListing::timeEntry(c.index), QString::fromLatin1(c.text)) << c.index;

  // A moment between two steps selects nothing.
  EXPECT_EQ(frmBatchListing::timeIndexOf(makeDate(QDate(2026, 12, 17), QTime(10, 5))), 121);
  EXPECT_EQ(frmBatchListing::timeIndexOf(makeDate(QDate(2026, 12, 17), QTime(10, 7))), -1);
  EXPECT_EQ(frmBatchListing::timeIndexOf(makeDate(QDate(2026, 12, 17), QTime(0, 0))), 0);
}

TEST_F(BatchListing, AStoredLaunchTimeIsShownAndRoundTripsThroughOk) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  QDate today;
  splitDate(KyGlobals::NowAtServer(), &today, nullptr);
  const QString stored = KyGlobals::VbToServerDate(makeDate(today.addDays(3), QTime(10, 5)));
  item->launch()->SetRawValue(stored);
  item->setIsModified(false);

  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->LaunchFuture->isChecked());
  EXPECT_EQ(editor->DayCombo->count(), 21);
  EXPECT_EQ(editor->HourCombo->count(), 288);
  EXPECT_EQ(editor->DayCombo->currentIndex(), 3);
  EXPECT_EQ(editor->HourCombo->currentText(), QStringLiteral("10:05 am"));
  EXPECT_TRUE(editor->DayCombo->isEnabled());

  // Another time is written in the stored form.
  editor->HourCombo->setCurrentIndex(editor->HourCombo->findText(QStringLiteral("2:30 pm")));
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  EXPECT_FALSE(editorOf(item));
  EXPECT_EQ(item->launch()->ValueText(), KyGlobals::VbToServerDate(makeDate(today.addDays(3), QTime(14, 30))));
}

TEST_F(BatchListing, ALaunchOfNowSelectsNothingAndAMissingTimeIsListed) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->LaunchNow->isChecked());
  EXPECT_EQ(editor->DayCombo->currentIndex(), -1);
  EXPECT_EQ(editor->HourCombo->currentIndex(), -1);
  EXPECT_FALSE(editor->DayCombo->isEnabled());

  // The future option without a time: OK lists "Launch time not set" and keeps the window.
  editor->LaunchFuture->click();
  EXPECT_TRUE(editor->DayCombo->isEnabled());
  editor->DayCombo->setCurrentIndex(2);
  {
    WhenShown notifier([](QWidget* w) { w->close(); });
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
    EXPECT_TRUE(notifier.shown());
  }
  EXPECT_EQ(editorOf(item), editor);
  EXPECT_TRUE(editor->notifier()->texts().contains(QStringLiteral("Launch time not set")));
  EXPECT_EQ(item->launch()->ValueText(), QStringLiteral("now"));
}

TEST_F(BatchListing, OkUnchangedKeepsTheStoredXmlAndWritesNothing) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  // Item specifics of an older form.
  item->ItemSpecific()->Dict().Add(QStringLiteral("Brand"), QStringLiteral("Acme"));
  // The listing as the editor stores it: the site host and the eBay panel write
  // their defaults for what the listing lacked (the counter, the panel's options).
  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  editor->SKU->setText(QStringLiteral("L-1"));
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  ASSERT_FALSE(editorOf(item));
  item->setIsModified(false);
  const QString before = itemXml(*item);
  int writes = 0;
  QObject::connect(list.get(), &CUsrBatchList::ChildModified, [&writes](CUsrBatchItem*, bool) { ++writes; });

  editor = openEditor(item);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->Title->text(), QStringLiteral("Brass lamp"));
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Editing batch listing titled 'Brass lamp'"));
  EXPECT_EQ(editor->tabs()->tabText(1), QStringLiteral("eBay Site Information"));
  // The older item specifics are kept, with a backup in the edit copy.
  EXPECT_EQ(editor->editCopy()->ItemSpecific()->Dict().item(QStringLiteral("Brand")).toString(),
            QStringLiteral("Acme"));
  EXPECT_EQ(editor->editCopy()->ItemSpecific()->backup().Count(), 1);
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  if (editorOf(item)) ADD_FAILURE() << editor->notifier()->keys().join(QLatin1Char(',')).toStdString() << " / " << editor->notifier()->texts().join(QLatin1Char(',')).toStdString();
  EXPECT_FALSE(editorOf(item));
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(itemXml(*item).toStdString(), before.toStdString());
}

TEST_F(BatchListing, CancelLeavesTheListingAndOkWritesOnce) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  item->setIsModified(false);
  const QString before = itemXml(*item);
  int writes = 0;
  QObject::connect(list.get(), &CUsrBatchList::ChildModified, [&writes](CUsrBatchItem*, bool) { ++writes; });
  Answers answers;

  // Cancel after typing: the exit question, Yes, and the listing is as it was.
  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  editor->Title->setText(QStringLiteral("Copper lamp"));
  editor->StartBid->setText(QStringLiteral("12.50"));
  answers.answer = ShellMessages::Answer::Yes;
  QTest::mouseClick(editor->Cancel_Button, Qt::LeftButton);
  EXPECT_EQ(answers.asked.size(), 1);
  EXPECT_FALSE(editorOf(item));
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(itemXml(*item), before);

  // Answering No keeps the editor and what was typed.
  editor = openEditor(item);
  ASSERT_TRUE(editor);
  editor->Title->setText(QStringLiteral("Copper lamp"));
  answers.answer = ShellMessages::Answer::No;
  QTest::mouseClick(editor->Cancel_Button, Qt::LeftButton);
  EXPECT_EQ(editorOf(item), editor);
  EXPECT_EQ(editor->Title->text(), QStringLiteral("Copper lamp"));
  EXPECT_EQ(item->title()->ValueText(), QStringLiteral("Brass lamp"));

  // OK writes the changes once.
  editor->StartBid->setText(QStringLiteral("12.50"));
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  EXPECT_FALSE(editorOf(item));
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(item->title()->ValueText(), QStringLiteral("Copper lamp"));
  EXPECT_EQ(item->StartBid()->ValueText(), QStringLiteral("12.50"));
}

TEST_F(BatchListing, ARefusedValueKeepsTheEditorOpenAndTheListingUnchanged) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  editor->Title->setText(QString());
  {
    WhenShown notifier([](QWidget* w) { w->close(); });
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
    EXPECT_TRUE(notifier.shown());
  }
  EXPECT_EQ(editorOf(item), editor);
  EXPECT_FALSE(editor->notifier()->keys().isEmpty());
  EXPECT_EQ(item->title()->ValueText(), QStringLiteral("Brass lamp"));
  auto* label = editor->findChild<QLabel*>(QStringLiteral("TitleLabel"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// A new listing pasted from a complete inventory item needs nothing more of the
// seller: it joins the batch at once, the editor never shows, and the caller is told
// so by the key "-1".
TEST_F(BatchListing, ANewListingPastedFromAValidInventoryItemIsAddedWithoutBeingShown) {
  ASSERT_TRUE(batchWithListing());
  auto stock = completeStock(QStringLiteral("Copper kettle"));
  ASSERT_TRUE(stock);
  // The new listing as the batch window makes it for the paste.
  auto item = list->NewItem(nullptr, false, true);
  ASSERT_TRUE(item);
  QList<CUsrBatchItem*> added;
  QObject::connect(list.get(), &CUsrBatchList::ChildAdded, [&](CUsrBatchItem* child) { added << child; });

  Answers answers;
  QPointer<frmBatchListing> editor;
  const QString key = pasteListing(stock, item, &editor);

  EXPECT_EQ(key, QStringLiteral("-1"));
  EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(!editor || !editor->isVisible());
  EXPECT_FALSE(editorOf(item)) << "the editor is no longer registered";
  ASSERT_EQ(added, QList<CUsrBatchItem*>{item.get()});
  EXPECT_EQ(item->title()->text(), QStringLiteral("Copper kettle"));
  EXPECT_EQ(item->Category()->text(), QStringLiteral("253"));
  EXPECT_EQ(item->qty()->number(), 1);
  EXPECT_EQ(batchTitles(), (QStringList{QStringLiteral("Brass lamp"), QStringLiteral("Copper kettle")}));
  EXPECT_TRUE(list->IsModified());
  delete editor.data();
}

// Pasted through the batch window's Paste, an inventory item that still lacks what
// eBay needs (here its category) opens the editor filled in for the seller to
// finish; the paste did not stop, and nobody says so.
TEST_F(BatchListing, APastedInventoryItemThatNeedsMoreOpensTheEditorAndThePasteGoesOn) {
  ASSERT_TRUE(batchWithListing());
  auto stock = completeStock(QStringLiteral("Tin jug"));
  ASSERT_TRUE(stock);
  stock->OverrideCategories()->Dict().RemoveAll();
  Answers answers;
  main->editTransfer().Clear();
  main->editTransfer().DataArr()->Add(Variant(ObjectRef(stock)));
  {
    WhenShown choose([](QWidget* w) {
      auto* dialog = qobject_cast<frmSiteSelect2*>(w);
      if (!dialog) return;
      chooseSite(*dialog, QStringLiteral("eBay"));
      dialog->listingTypeList()->setCurrentIndex(dialog->listingTypeList()->findText(QStringLiteral("Auction")));
      QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
    });
    batch->EditMenuPaste(main->editTransfer());
    EXPECT_TRUE(choose.shown());
  }
  EXPECT_FALSE(answers.askedAbout(BatchWindowTexts::PasteStopped(0))) << answers.asked.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(answers.askedAbout(KyGlobals::KyAppConst().MSG_NO_SITE()));
  const auto editors = main->findChildren<frmBatchListing*>();
  ASSERT_EQ(editors.size(), 1);
  frmBatchListing* editor = editors.front();
  EXPECT_FALSE(editor->isHidden());
  EXPECT_EQ(editor->Title->text(), QStringLiteral("Tin jug"));
  EXPECT_EQ(batchTitles().join(QLatin1Char(',')), QStringLiteral("Brass lamp")) << "the listing joins the batch on OK";

  // The seller gives the category and presses OK: the listing joins the batch.
  editor->tabs()->setCurrentIndex(1);
  QLineEdit* category = editor->CtlSite1->categoryChooser()->textBox()->lineEdit();
  category->setFocus();
  category->selectAll();
  QTest::keyClicks(category, QStringLiteral("253"));
  {
    WhenShown notifier([](QWidget* w) { w->close(); });
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  }
  EXPECT_TRUE(editor->notifier()->texts().isEmpty()) << editor->notifier()->texts().join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(batchTitles().join(QLatin1Char(',')), QStringLiteral("Brass lamp,Tin jug"));
}

// The payment check follows the listing's own options: the seller who has no payment
// method switches the winning bidder notification off, and the complaint is gone.
TEST_F(BatchListing, TheNoPaymentMessageGoesOnceTheWinningBidderNotificationIsOff) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  item->WinningBidderNotification()->SetRawValue(Variant(true));
  item->UseKyCheckout()->SetRawValue(Variant(false));
  const QString noPayment = QStringLiteral("No payment option for winning bidder notification");
  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  {
    WhenShown notifier([](QWidget* w) { w->close(); });
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
    EXPECT_TRUE(notifier.shown());
  }
  ASSERT_EQ(editorOf(item), editor);
  EXPECT_TRUE(editor->notifier()->texts().join(QLatin1Char('|')).contains(noPayment))
      << editor->notifier()->texts().join(QLatin1Char('|')).toStdString();

  ASSERT_TRUE(editor->chkWinningBidderNotification->isChecked());
  editor->tabs()->setCurrentIndex(0);
  QTest::mouseClick(editor->chkWinningBidderNotification, Qt::LeftButton);
  ASSERT_FALSE(editor->chkWinningBidderNotification->isChecked());
  {
    WhenShown notifier([](QWidget* w) { w->close(); });
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  }
  EXPECT_FALSE(editor->notifier()->texts().join(QLatin1Char('|')).contains(noPayment))
      << editor->notifier()->texts().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(editorOf(item)) << "OK took the listing";
  EXPECT_FALSE(item->WinningBidderNotification()->Value().toBool());
}

// A new listing the seller cancels leaves the new batch as empty as it was: closing
// it asks nothing, whether the seller typed into the editor or not and whether the
// batch saves itself or not.
TEST_F(BatchListing, ANewBatchIsUnchangedAfterItsFirstNewListingWasCancelled) {
  struct Case {
    bool autoSave;
    const char* typed;
  };
  for (const Case& c : {Case{false, ""}, Case{false, "Copper kettle"}, Case{true, ""}, Case{true, "Copper kettle"}}) {
    SCOPED_TRACE(std::string(c.autoSave ? "saving itself, " : "") + c.typed);
    prefs()->EnableBatchAutoSave()->SetRawValue(Variant(c.autoSave));
    main->command(QStringLiteral("mnuFileNew"))->trigger();
    auto* window = qobject_cast<frmBatchManager*>(main->registry().ActiveBatch());
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->HasUnsavedChanges());
    Answers answers;
    {
      WhenShown chooseEbay([](QWidget* w) {
        if (auto* dialog = qobject_cast<frmSiteSelect*>(w)) test::chooseEbayAuction(*dialog);
      });
      main->command(QStringLiteral("mnuListingNew"))->trigger();
      EXPECT_TRUE(chooseEbay.shown());
    }
    const auto editors = main->findChildren<frmBatchListing*>();
    ASSERT_EQ(editors.size(), 1);
    QTest::keyClicks(editors.front()->Title, QString::fromLatin1(c.typed));
    answers.answer = ShellMessages::Answer::Yes;
    QTest::mouseClick(editors.front()->Cancel_Button, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->findChildren<frmBatchListing*>().isEmpty());
    EXPECT_EQ(window->UsrBatchList()->count(), 0);
    EXPECT_FALSE(window->HasUnsavedChanges());
    answers.asked.clear();
    EXPECT_FALSE(window->CancelExit(true));
    EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join(QLatin1Char('\n')).toStdString();
    window->FileClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(BatchListing, AMissingSiteAccountIsAskedAboutAndTheNewListingGoesOnEitherWay) {
  auto motors = siteOf(QStringLiteral("ebaymotors"));
  ASSERT_TRUE(motors);
  // eBay Motors goes on the eBay account: no question.
  {
    WhenShown never([](QWidget* w) { w->close(); });
    frmBatchListing::CheckSiteAccount(*main, *motors);
    EXPECT_FALSE(never.shown());
  }
  // A stored eBay account with an empty password counts as missing. The seller
  // starts a new eBay listing: Ignore goes on to the editor; Continue opens the
  // page where the account is stored, and goes on to the editor too.
  prefs()->SiteInfo()->AddSiteInfo(1, QStringLiteral("seller1"), QString(), QString(), true);
  batch = frmBatchManager::NewBatchManager(*main);
  ASSERT_TRUE(batch);
  list = batch->UsrBatchList();
  list->setAutoSave(false);
  for (const bool pressContinue : {false, true}) {
    SCOPED_TRACE(pressContinue ? "Continue" : "Ignore");
    browser.opened.clear();
    QString asked;
    test::ModalScript seller({[](QWidget* w) {
                                if (auto* site = qobject_cast<frmSiteSelect*>(w)) test::chooseEbayAuction(*site);
                              },
                              [&](QWidget* w) {
                                auto* ureg = qobject_cast<frmUReg*>(w);
                                if (!ureg) {
                                  w->close();
                                  return;
                                }
                                asked = ureg->messageLabel()->text();
                                QTest::mouseClick(pressContinue ? ureg->continueButton() : ureg->ignoreButton(),
                                                  Qt::LeftButton);
                              }});
    QTest::mouseClick(batch->findChild<QPushButton*>(QStringLiteral("cmdNew")), Qt::LeftButton);
    EXPECT_TRUE(seller.done());
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Quendal Pro does not have a record of your eBay ID"))) << asked.toStdString();
    EXPECT_EQ(browser.opened.size(), pressContinue ? 1 : 0);
    frmBatchListing* editor = nullptr;
    for (frmBatchListing* e : main->findChildren<frmBatchListing*>())
      if (e->editCopy()) editor = e;
    ASSERT_TRUE(editor) << "the new listing was dropped";
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("New batch listing - fields with red titles are required"));
    editor->CancelClicked();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The listing needs a shipping option (it sends the winning bidder's notice) and
// has none: the editor that says so shows the shipping rows, and the seller mends
// the listing there. (No payment option is stored on this root, which the editor
// reports too and which stays.)
TEST_F(BatchListing, TheShippingRowsShowAndMendAMissingShippingOption) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  item->WinningBidderNotification()->SetRawValue(Variant(true));
  for (CDatFieldBoolean* option :
       {item->shipping_option_1(), item->shipping_option_2(), item->custom_shipping(), item->custom_shipping1()})
    option->SetRawValue(Variant(false));
  main->resize(1200, 1000);
  main->show();
  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  editor->tabs()->setCurrentIndex(0);
  auto pressOk = [&] {
    QString told;
    WhenShown notice([&](QWidget* w) {
      if (auto* n = qobject_cast<frmNotifier*>(w)) {
        told = n->view()->plainText();
        QTest::mouseClick(n->okButton(), Qt::LeftButton);
      } else {
        w->close();
      }
    });
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
    return told;
  };
  const QString shipping = QStringLiteral("At least one shipping option must be set");
  EXPECT_TRUE(pressOk().contains(shipping));
  ASSERT_TRUE(editor->editCopy()) << "the editor closed";

  // The four rows stand in the editor as the seller sees it.
  // The seller goes back to the first page, where the four rows stand.
  QTabBar* tabBar = editor->tabs()->tabBar();
  QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(0).center());
  ctlShipping* rows = editor->ctlShipping1;
  EXPECT_TRUE(rows->isVisible());
  for (const char* name : {"chkShipping1", "cmbShipping1", "editDollShipping1", "chkShippingCust1", "editDollShippingCust1"}) {
    auto* w = rows->findChild<QWidget*>(QLatin1String(name));
    ASSERT_TRUE(w) << name;
    EXPECT_TRUE(rows->rect().contains(w->geometry())) << name << " lies outside the rows' room";
  }
  ASSERT_TRUE(test::shipByHand(*editor, QStringLiteral("UPS Ground"), QStringLiteral("4.50")));
  const QString after = pressOk();
  EXPECT_FALSE(after.contains(shipping)) << after.toStdString();
  EXPECT_TRUE(editor->editCopy()->shipping_option_1()->flag());
  EXPECT_EQ(editor->editCopy()->shipping_1_carrier()->ValueText(), QStringLiteral("UPS Ground"));
  EXPECT_EQ(editor->editCopy()->shipping_1_amount()->ValueText(), QStringLiteral("4.50"));
}

QString iniText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(BatchListing, TheSiteDialogRemembersItsChoicesAcrossTwoRuns) {
  const QString ini = KyGlobals::KyApp().cfg()->IniFileName();
  qint32 quantity = 0;
  {
    frmSiteSelect dialog(main.get());
    WhenShown choose([&dialog](QWidget*) {
      chooseSite(dialog, QStringLiteral("eBay Motors"));
      dialog.categoryList()->setCurrentIndex(1);
      QTest::keyClicks(dialog.quantityBox(), QStringLiteral("x2"));
      QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    });
    auto site = dialog.SelectSite(false, nullptr, quantity, true, false, QStringLiteral("false"));
    ASSERT_TRUE(site);
    EXPECT_EQ(site->Id(), QStringLiteral("ebaymotors"));
    // The letter was dropped as it was typed; the box started at "1".
    EXPECT_EQ(quantity, 12);
    EXPECT_FALSE(dialog.GetCategory().isEmpty());
    const QString text = iniText(ini);
    EXPECT_TRUE(text.contains(QStringLiteral("LastSelectedSite=87"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("LastCategoryType=") + dialog.GetCategory())) << text.toStdString();
  }
  {
    // A second dialog shows the choices of the first, and a site with listing types.
    frmSiteSelect dialog(main.get());
    QString shownSite;
    int shownCategory = -1;
    WhenShown choose([&](QWidget*) {
      shownSite = dialog.siteList()->currentItem() ? dialog.siteList()->currentItem()->text() : QString();
      shownCategory = dialog.categoryList()->currentIndex();
      chooseSite(dialog, QStringLiteral("eBay"));
      dialog.listingTypeList()->setCurrentIndex(dialog.listingTypeList()->findText(QStringLiteral("Fixed Price")));
      QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    });
    auto site = dialog.SelectSite(false, nullptr, quantity, false, false, QStringLiteral("false"));
    EXPECT_EQ(shownSite, QStringLiteral("eBay Motors"));
    EXPECT_EQ(shownCategory, 1);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->Id(), QStringLiteral("ebay"));
    EXPECT_EQ(dialog.GetListingType(), QStringLiteral("true"));
    const QString text = iniText(ini);
    EXPECT_TRUE(text.contains(QStringLiteral("LastSelectedSite=1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("LastListingType=Fixed Price"))) << text.toStdString();
  }
  // The third run preselects them; the close box returns no site.
  frmSiteSelect third(main.get());
  QString shownSite, shownType;
  WhenShown look([&](QWidget*) {
    shownSite = third.siteList()->currentItem() ? third.siteList()->currentItem()->text() : QString();
    shownType = third.listingTypeList()->currentText();
    third.reject();
  });
  EXPECT_FALSE(third.SelectSite(false, nullptr, quantity, false, false, QStringLiteral("false")));
  EXPECT_EQ(shownSite, QStringLiteral("eBay"));
  EXPECT_EQ(shownType, QStringLiteral("Fixed Price"));
}

TEST_F(BatchListing, TheSiteDialogRefusesAMissingChoice) {
  Answers answers;
  answers.answer = ShellMessages::Answer::Ok;
  frmSiteSelect dialog(main.get());
  qint32 quantity = 0;
  WhenShown press([&](QWidget*) {
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    chooseSite(dialog, QStringLiteral("eBay"));
    dialog.listingTypeList()->setCurrentIndex(0);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    dialog.reject();
  });
  EXPECT_FALSE(dialog.SelectSite(false, nullptr, quantity, false, false, QStringLiteral("false")));
  ASSERT_EQ(answers.asked.size(), 2);
  EXPECT_EQ(answers.asked.at(0), QStringLiteral("Site ?: Please select a site !"));
  EXPECT_EQ(answers.asked.at(1), QStringLiteral("Listing type ?: Please select a listing type !"));
  // The store site is not offered for a listing of the batch.
  for (int i = 0; i < dialog.siteList()->count(); ++i)
    EXPECT_NE(dialog.siteList()->item(i)->data(Qt::UserRole).toInt(), 78);
}

// The program's windows on a display: the main window, a batch window and the
// editor, driven through the main window's commands as a seller does.
class BatchListingOnDisplay : public BatchListing {};

TEST_F(BatchListingOnDisplay, ANewListingMadeInTheEditorIsThereAfterSaveCloseAndReopen) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "run under Xvfb";
  const QString file = QDir(root.path()).filePath(QStringLiteral("spring.kyb"));
  frmBatchManager::setFileChooser([file](QWidget*, const QString&, const QString&, int& filter) {
    filter = 1;
    return file;
  });
  // A picture in the seller's library.
  auto picture = test::addLibraryPicture(QDir(root.path()).filePath(QStringLiteral("lamp.jpg")), QColor(200, 150, 40));
  ASSERT_TRUE(picture);

  // The seller stored no payment options: new listings carry no winning-bidder
  // notice and no checkout button.
  prefs()->UseKyCheckout()->SetRawValue(Variant(false));
  prefs()->WBNAutoSend()->SetRawValue(Variant(false));
  main->resize(1200, 1000);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  main->command(QStringLiteral("mnuFileNew"))->trigger();
  auto* batchWindow = qobject_cast<frmBatchManager*>(main->registry().ActiveBatch());
  ASSERT_TRUE(batchWindow);
  batchWindow->UsrBatchList()->setAutoSave(false);

  // New Batch Listing: the site dialog, then the editor.
  {
    WhenShown chooseEbay([](QWidget* w) {
      auto* dialog = qobject_cast<frmSiteSelect*>(w);
      if (!dialog) {
        w->close();
        return;
      }
      test::chooseEbayAuction(*dialog);
    });
    main->command(QStringLiteral("mnuListingNew"))->trigger();
    EXPECT_TRUE(chooseEbay.shown());
  }
  const auto editors = main->findChildren<frmBatchListing*>();
  ASSERT_EQ(editors.size(), 1);
  frmBatchListing* editor = editors.front();
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("New batch listing - fields with red titles are required"));
  EXPECT_TRUE(editor->LaunchNow->isChecked());
  ASSERT_TRUE(test::typeBrassLamp(*editor, picture));
  QTest::qWait(100);

  // The picture of the editor with the eBay listing.
  editor->tabs()->setCurrentIndex(0);
  QTest::qWait(100);
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  auto* sub = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
  QWidget* framed = sub ? static_cast<QWidget*>(sub) : editor;
  framed->resize(900, 980);
  QTest::qWait(100);
  const QImage shot = framed->grab().toImage();
  int differing = 0;
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7) differing += shot.pixel(x, y) != shot.pixel(0, 0);
  EXPECT_GT(differing, 100);
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/frmBatchItemEdit-ebay.png")));
  editor->tabs()->setCurrentIndex(1);
  QTest::qWait(50);
  EXPECT_TRUE(framed->grab().save(folder + QStringLiteral("/frmBatchItemEdit-ebay-site.png")));

  // OK adds the listing to the batch; Save writes the file; the window closes.
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  EXPECT_TRUE(editor->notifier()->texts().isEmpty()) << editor->notifier()->texts().join(QLatin1Char(',')).toStdString();
  EXPECT_FALSE(editor->isVisible());
  ASSERT_EQ(batchWindow->UsrBatchList()->count(), 1);
  batchWindow->FileSave();
  ASSERT_TRUE(QFileInfo::exists(file));
  batchWindow->FileClose();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Reopened: the listing with its values, and the editor shows them again.
  frmBatchManager* reopened = frmBatchManager::OpenBatch(*main, file);
  ASSERT_TRUE(reopened);
  auto items = reopened->UsrBatchList();
  ASSERT_EQ(items->count(), 1);
  auto listing = std::dynamic_pointer_cast<CUsrBatchItem>(items->GetFirst(IAllocItem::kTNOPRESERVE));
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->title()->ValueText(), QStringLiteral("Brass desk lamp"));
  EXPECT_EQ(listing->StartBid()->ValueText(), QStringLiteral("9.95"));
  EXPECT_EQ(listing->Category()->ValueText(), QStringLiteral("99"));
  EXPECT_EQ(listing->site()->ValueText(), QStringLiteral("ebay"));
  EXPECT_TRUE(listing->Images()->IsUsed(picture->Name()));
  ASSERT_TRUE(frmBatchListing::open(*main, reopened, listing, frmBatchListing::Request{}));
  auto* again = qobject_cast<frmBatchListing*>(main->registry().GetFormBatchItemEdit(listing.get(), items.get(), false));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Title->text(), QStringLiteral("Brass desk lamp"));
  // The picture came back with it.
  EXPECT_EQ(again->ImagesNumber(), 1);
  again->CancelClicked();
}

TEST_F(BatchListing, AnEditedListingIsThereAfterSaveCloseAndReopen) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  const QString file = QDir(root.path()).filePath(QStringLiteral("spring.kyb"));
  frmBatchManager::setFileChooser([file](QWidget*, const QString&, const QString&, int& filter) {
    filter = 1;
    return file;
  });
  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  editor->Title->setText(QStringLiteral("Brass desk lamp"));
  editor->StartBid->setText(QStringLiteral("9.95"));
  editor->SKU->setText(QStringLiteral("L-7"));
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  ASSERT_FALSE(editorOf(item));
  batch->FileSave();
  ASSERT_TRUE(QFileInfo::exists(file));
  item.reset();
  batch->FileClose();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  list.reset();

  frmBatchManager* reopened = frmBatchManager::OpenBatch(*main, file);
  ASSERT_TRUE(reopened);
  auto items = reopened->UsrBatchList();
  ASSERT_EQ(items->count(), 1);
  auto listing = std::dynamic_pointer_cast<CUsrBatchItem>(items->GetFirst(IAllocItem::kTNOPRESERVE));
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->title()->ValueText(), QStringLiteral("Brass desk lamp"));
  EXPECT_EQ(listing->StartBid()->ValueText(), QStringLiteral("9.95"));
  EXPECT_EQ(listing->SKU()->ValueText(), QStringLiteral("L-7"));
  EXPECT_EQ(listing->Category()->ValueText(), QStringLiteral("253"));
  // It opens in the editor again with those values.
  batch = reopened;
  list = items;
  editor = openEditor(listing);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->Title->text(), QStringLiteral("Brass desk lamp"));
  EXPECT_EQ(editor->SKU->text(), QStringLiteral("L-7"));
  editor->CancelClicked();
}

TEST_F(BatchListing, ThePastedListingsNoteFollowsUnlessSwitchedOff) {
  ASSERT_TRUE(batchWithListing());
  batch->setWindowTitle(QStringLiteral("spring.kyb"));
  KyGlobals::KyApp().cfg()->setNotShowCreationMessage(false);
  auto stock = completeStock(QStringLiteral("Copper kettle"));
  ASSERT_TRUE(stock);
  // The note names the batch; "Do not show this again" and OK switch it off.
  QString note;
  {
    WhenShown answer([&note](QWidget* w) {
      auto* message = qobject_cast<frmItemCreationMessage*>(w);
      if (!message) {
        w->close();
        return;
      }
      note = message->view()->plainText();
      message->checkBox()->setChecked(true);
      QTest::mouseClick(message->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(pasteListing(stock, list->NewItem(nullptr, false, true)), frmBatchListing::kClosedKey);
    EXPECT_TRUE(answer.shown());
  }
  EXPECT_TRUE(note.contains(QStringLiteral("spring.kyb"))) << note.toStdString();
  EXPECT_TRUE(KyGlobals::KyApp().cfg()->NotShowCreationMessage());
  // The next pasted listing joins its batch without a note.
  {
    WhenShown never([](QWidget* w) { w->close(); });
    EXPECT_EQ(pasteListing(completeStock(QStringLiteral("Tin kettle")), list->NewItem(nullptr, false, true)),
              frmBatchListing::kClosedKey);
    EXPECT_FALSE(never.shown());
  }
  EXPECT_EQ(batchTitles(), (QStringList{QStringLiteral("Brass lamp"), QStringLiteral("Copper kettle"),
                                        QStringLiteral("Tin kettle")}));
}

// The category group of an eBay Motors listing that has none yet is asked in the
// site dialog with the site fixed.
TEST_F(BatchListing, AMotorsListingWithoutACategoryAsksItsGroupWithTheSiteFixed) {
  ASSERT_TRUE(batchWithListing());
  // This build has the eBay plug-in only: eBay Motors is hosted by it here.
  const QString sites = QDir(root.path()).filePath(QStringLiteral("sites"));
  const QString motors = iniText(sites + QStringLiteral("/motors.xml"))
                             .replace(QStringLiteral("KySiteEbayMotors.EbayMotors"), QStringLiteral("KySiteEbay.Ebay"));
  test::writeTextFile(sites + QStringLiteral("/motors.xml"), motors.toUtf8());
  ASSERT_EQ(siteOf(QStringLiteral("ebaymotors"))->Load(sites, QStringLiteral("motors.xml")), CGblSite::LoadResult::Read);
  auto item = list->NewItem(nullptr, false, true);
  bool siteListEnabled = true;
  QString shownSite;
  {
    WhenShown chooseParts([&](QWidget* w) {
      auto* dialog = qobject_cast<frmSiteSelect*>(w);
      if (!dialog) {
        w->close();
        return;
      }
      siteListEnabled = dialog->siteList()->isEnabled();
      shownSite = dialog->siteList()->currentItem() ? dialog->siteList()->currentItem()->text() : QString();
      dialog->categoryList()->setCurrentIndex(dialog->categoryList()->findText(QStringLiteral("Parts")));
      QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    frmBatchListing::Request request;
    request.newItem = true;
    request.site = siteOf(QStringLiteral("ebaymotors"));
    EXPECT_TRUE(frmBatchListing::open(*main, batch, item, request));
    EXPECT_TRUE(chooseParts.shown());
  }
  EXPECT_FALSE(siteListEnabled);
  EXPECT_EQ(shownSite, QStringLiteral("eBay Motors"));
  EXPECT_TRUE(iniText(KyGlobals::KyApp().cfg()->IniFileName()).contains(QStringLiteral("LastCategoryType=pa")));
  const auto editors = main->findChildren<frmBatchListing*>();
  ASSERT_EQ(editors.size(), 1);
  frmBatchListing* editor = editors.front();
  EXPECT_EQ(editor->site()->Id(), QStringLiteral("ebaymotors"));
  EXPECT_EQ(editor->tabs()->tabText(1), QStringLiteral("eBay Motors Site Information"));
  editor->CancelClicked();
}

TEST_F(BatchListing, TheDescriptionsToolsTheHelpIconsAndTheProfileButtons) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  Answers answers;
  answers.answer = ShellMessages::Answer::Ok;
  // The HTML editor on a stand-in surface: OK hands its text to the description,
  // Cancel leaves the description alone.
  test::FakeHtmlEditView* surface = nullptr;
  ListingFormFields::setHtmlEditorFactory([&surface](QWidget* owner) {
    auto view = std::make_unique<test::FakeHtmlEditView>();
    surface = view.get();
    return std::make_unique<frmHTMLEdit>(owner, std::move(view));
  });
  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  const QString stored = editor->Desc->toPlainText();
  for (const bool ok : {true, false}) {
    WhenShown edit([&surface, ok](QWidget* w) {
      auto* window = qobject_cast<frmHTMLEdit*>(w);
      if (!window || !surface) {
        w->close();
        return;
      }
      surface->document = QStringLiteral("<BODY><b>Brass</b> lamp</BODY>");
      if (ok)
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
      else
        window->reject();
    });
    if (!ok) editor->Desc->setPlainText(stored);
    QTest::mouseClick(editor->cmdHTMLEdit, Qt::LeftButton);
    EXPECT_TRUE(edit.shown());
    EXPECT_EQ(editor->Desc->toPlainText(), ok ? QStringLiteral("<b>Brass</b> lamp") : stored);
  }
  ListingFormFields::setHtmlEditorFactory({});
  // A changed description turns the spell button red; without a checker a click says so.
  EXPECT_TRUE(editor->cmdSpell->Red());
  EXPECT_EQ(editor->cmdSpell->Window(), editor->Desc);
  answers.asked.clear();
  QTest::mouseClick(editor->cmdSpell->redButton(), Qt::LeftButton);
  EXPECT_EQ(answers.asked, QStringList{QStringLiteral("QdPro: ") + SpellButton::kNoChecker});

  // Each page's help icon carries its tip; only the shown page's pair is seen.
  EXPECT_TRUE(editor->tooltip()->ToolText(editor->iconHelp[0]).startsWith(QStringLiteral("Batch Basic Information")));
  EXPECT_TRUE(editor->tooltip()->ToolText(editor->iconHelp[2]).startsWith(QStringLiteral("Batch Preview Screen")));
  EXPECT_FALSE(editor->tooltip()->ToolText(editor->iconHelp4).isEmpty());
  for (int tab : {1, 2, 0}) {
    editor->tabs()->setCurrentIndex(tab);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(editor->iconHelp[i]->isVisibleTo(editor), i == tab) << tab << " " << i;
      EXPECT_EQ(editor->iconFrame[i]->isVisibleTo(editor), i == tab) << tab << " " << i;
    }
  }
  EXPECT_EQ(editor->iconHelp[0]->size(), QSize(16, 16));
  EXPECT_EQ(editor->iconFrame[0]->size(), QSize(24, 24));

  // The enlarged preview shows the preview's page in a window of its own.
  editor->tabs()->setCurrentIndex(2);
  QTest::mouseClick(editor->cmdEnlargedPreview, Qt::LeftButton);
  QPointer<frmEnlargedPreview> enlarged = editor->enlargedPreview();
  ASSERT_TRUE(enlarged);
  EXPECT_TRUE(enlarged->isWindow());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !enlarged->waiting(); }, 2000));
  // (The tests' root has no template files: the preview says so.)
  EXPECT_FALSE(editor->preview()->plainText().trimmed().isEmpty());
  EXPECT_EQ(enlarged->view()->plainText(), editor->preview()->plainText());
  enlarged->close();

  // New Profile opens the profile manager of the main window.
  int managers = 0;
  MainWindowServices services = main->services();
  services.makeProfileManager = [&managers]() -> QWidget* {
    ++managers;
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("frmPreferences3"));
    return w;
  };
  main->setServices(services);
  QTest::mouseClick(editor->cmdProfile, Qt::LeftButton);
  EXPECT_EQ(managers, 1);
  editor->tabs()->setCurrentIndex(0);
  answers.answer = ShellMessages::Answer::Yes;
  editor->CancelClicked();
}

TEST_F(BatchListing, TheEditorFollowsDeletedPicturesAndTheProfileList) {
  auto item = batchWithListing();
  ASSERT_TRUE(item);
  auto pictures = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
  ASSERT_TRUE(pictures);
  auto picture = test::addLibraryPicture(QDir(root.path()).filePath(QStringLiteral("lamp.jpg")), QColor(20, 150, 40));
  ASSERT_TRUE(picture);
  item->Images()->Add(picture->Name(), picture);
  item->setIsModified(false);

  frmBatchListing* editor = openEditor(item);
  ASSERT_TRUE(editor);
  ASSERT_TRUE(editor->editCopy()->Images()->IsUsed(picture->Name()));
  // The picture leaves the library: the edit copy lets it go, the listing keeps it
  // until the seller says OK.
  ASSERT_TRUE(pictures->Del(picture, false));
  EXPECT_FALSE(editor->editCopy()->Images()->IsUsed(picture->Name()));
  EXPECT_TRUE(item->Images()->IsUsed(picture->Name()));

  // A profile made elsewhere appears in the profile list at once.
  auto profiles = std::dynamic_pointer_cast<CUsrProfileList>(KyGlobals::KyApp().UsrProfileList());
  auto profile = profiles->NewItem(false, true);
  ASSERT_TRUE(profile);
  profile->Name()->SetRawValue(QStringLiteral("Spring sale"));
  profile->CommitAdd();
  ASSERT_TRUE(profiles->Save());
  EXPECT_GE(editor->ProfileCombo->findText(QStringLiteral("Spring sale")), 0);
  Answers answers;
  answers.answer = ShellMessages::Answer::Yes;
  editor->CancelClicked();
  EXPECT_TRUE(item->Images()->IsUsed(picture->Name()));
}

TEST_F(BatchListing, ThePastesDialogAsksOneSiteAndAQuantityPerItem) {
  auto inv = KyGlobals::KyApp().memberAs<CUsrInvList>(AppMember::UsrInvList);
  ASSERT_TRUE(inv);
  std::vector<frmSiteSelect2::InvEntry> entries;
  // Two cars and a brake: two groups, nothing preset; two cars: the cars' group.
  for (const auto& [title, category] : {std::pair{"Ford", "600"}, std::pair{"Ford too", "600"},
                                        std::pair{"Brakes", "700"}}) {
    auto stock = inv->NewItem(nullptr);
    ASSERT_TRUE(stock);
    stock->title()->SetRawValue(QString::fromLatin1(title));
    stock->OverrideCategories()->Dict().setItem(QStringLiteral("ebaymotors"), QString::fromLatin1(category));
    entries.push_back({stock, QString()});
  }
  frmSiteSelect2* dialog = frmSiteSelect2::GetFormSiteSelect2(main->registry(), main.get());
  EXPECT_EQ(frmSiteSelect2::GetFormSiteSelect2(main->registry(), main.get()), dialog);
  dialog->InitWithInvItem(entries);
  EXPECT_TRUE(dialog->presetCategory().isEmpty());
  dialog->InitWithInvItem({entries.at(0), entries.at(1)});
  EXPECT_EQ(dialog->presetCategory(), QStringLiteral("pv"));
  ASSERT_EQ(dialog->grid()->rowCount(), 2);
  EXPECT_EQ(dialog->grid()->item(1, frmSiteSelect2::kTitleColumn)->text(), QStringLiteral("Ford too"));
  EXPECT_TRUE(dialog->grid()->isColumnHidden(frmSiteSelect2::kKeyColumn));

  Answers answers;
  answers.answer = ShellMessages::Answer::Ok;
  bool storeListed = false;
  QString shownCategory;
  WhenShown choose([&](QWidget*) {
    QListWidget* sites = dialog->siteList();
    for (int i = 0; i < sites->count(); ++i) storeListed = storeListed || sites->item(i)->data(Qt::UserRole).toInt() == 78;
    // Next without a site is refused.
    QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
    chooseSite(*dialog, QStringLiteral("eBay Motors"));
    shownCategory = dialog->categoryList()->currentText();
    // Quantities: 0 and text are refused and keep the box; 3 is taken; Escape keeps the cell.
    QTableWidget* grid = dialog->grid();
    grid->setCurrentCell(0, frmSiteSelect2::kQuantityColumn);
    QTest::keyClick(grid, Qt::Key_0);
    QLineEdit* box = dialog->quantityEdit();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("0"));
    QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(box->isVisible());
    box->setText(QStringLiteral("x"));
    QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(box->isVisible());
    box->setText(QStringLiteral(" 3 "));
    QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
    grid->setCurrentCell(1, frmSiteSelect2::kQuantityColumn);
    QTest::keyClick(grid, Qt::Key_7);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
  });
  auto site = dialog->SelectSite();
  ASSERT_TRUE(choose.shown());
  ASSERT_TRUE(site);
  EXPECT_EQ(site->Id(), QStringLiteral("ebaymotors"));
  EXPECT_TRUE(storeListed);
  EXPECT_EQ(shownCategory, QStringLiteral("Cars"));
  EXPECT_EQ(dialog->GetCategory(), QStringLiteral("pv"));
  EXPECT_EQ(answers.asked, (QStringList{QStringLiteral("Site ?: Please select a site !"),
                                        QStringLiteral("QdPro: Please enter a valid number for the quantity !"),
                                        QStringLiteral("QdPro: Please enter a valid number for the quantity !")}));
  const frmSiteSelect2::Quantities quantities = dialog->GetQuantities();
  ASSERT_EQ(quantities.size(), 2u);
  EXPECT_EQ(quantities.at(0), std::make_pair(entries.at(0).item->key(), 3));
  EXPECT_EQ(quantities.at(1), std::make_pair(entries.at(1).item->key(), 1));
  ASSERT_EQ(dialog->GetItems().size(), 2u);
  EXPECT_EQ(dialog->GetItems().at(0).first, entries.at(0).item->key());
  EXPECT_TRUE(iniText(KyGlobals::KyApp().cfg()->IniFileName()).contains(QStringLiteral("LastCategoryType=pv")));

  // Cancel gives no site, also with one selected; the next run preselects eBay Motors.
  QString preselected;
  WhenShown cancel([&](QWidget*) {
    preselected = dialog->siteList()->currentItem() ? dialog->siteList()->currentItem()->text() : QString();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  });
  EXPECT_FALSE(dialog->SelectSite());
  EXPECT_EQ(preselected, QStringLiteral("eBay Motors"));
}

// The real program JdPro, started on a fresh root against the fake service: a
// seller's hands preloaded into its process (the program driver) make a batch and
// an eBay listing through the editor, save, close and reopen it; a second start of
// the program on that batch file finds the listing again.
namespace {

struct ProgramRun {
  int exitCode = -1;
  bool finished = false;
  QMap<QString, QStringList> seen;
  QString errors;
};

const QString kDayUser = QStringLiteral("seller-day");
const QString kDayPassword = QStringLiteral("Pw-4kTr9mLw");

ProgramRun runJdPro(const QString& root, const QString& data, const QString& mode, const QString& batchFile,
                    const QString& picture, const QStringList& arguments) {
  ProgramRun run;
  const QString out = root + QStringLiteral("/../driver-") + mode + QStringLiteral(".txt");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KYPRO_ROOT"), root);
  env.insert(QStringLiteral("XDG_DATA_HOME"), data);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
  env.insert(QStringLiteral("LD_PRELOAD"), ky::test::binaryPath(JDPRO_PROGRAM_DRIVER));
  // The preloaded driver comes before the sanitizers' runtime in the library list.
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
  env.insert(QStringLiteral("JDPRO_DRIVER_MODE"), mode);
  env.insert(QStringLiteral("JDPRO_DRIVER_OUT"), out);
  env.insert(QStringLiteral("JDPRO_DRIVER_BATCH"), batchFile);
  env.insert(QStringLiteral("JDPRO_DRIVER_PICTURE"), picture);
  env.insert(QStringLiteral("JDPRO_DRIVER_USER"), kDayUser);
  env.insert(QStringLiteral("JDPRO_DRIVER_PASSWORD"), kDayPassword);
  QProcess program;
  program.setProcessEnvironment(env);
  QEventLoop loop;
  QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&program, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  program.start(ky::test::binaryPath("/client/KyPro/JdPro"), arguments);
  limit.start(90000);
  // The fake service of this process answers while the program runs.
  loop.exec();
  run.finished = program.state() == QProcess::NotRunning;
  if (!run.finished) {
    program.kill();
    program.waitForFinished(5000);
  }
  run.exitCode = program.exitCode();
  run.errors = QString::fromLocal8Bit(program.readAllStandardError()).right(3000);
  QFile file(out);
  if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    const QString text = QString::fromUtf8(file.readAll());
    run.errors = text + QStringLiteral("\n---\n") + run.errors;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq > 0) run.seen[line.left(eq)] << line.mid(eq + 1);
    }
  }
  return run;
}

std::string seen(const ProgramRun& run, const char* key) {
  return run.seen.value(QLatin1String(key)).value(0).toStdString();
}

}  // namespace

TEST(ProgramOnDisplay, JdProMakesAnEbayListingThatIsThereAfterSaveCloseAndReopen) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "run under Xvfb";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.filePath(QStringLiteral("root"));
  ky::fake::FakeService service;
  QDir().mkpath(dir.filePath(QStringLiteral("service")));
  ASSERT_TRUE(service.start(dir.filePath(QStringLiteral("service"))));
  // A root on which the program never ran: only the service's address and the eBay
  // categories (as the service delivers them) are there.
  test::writeTextFile(root + QStringLiteral("/JdPro.ini"),
                      (QStringLiteral("[general]\nserverURL=%1\nsecureServerURL=%1\nserviceKeyN=%2\nserviceKeyE=%3\n")
                           .arg(service.clientUrl(), service.key().N(), service.key().E()))
                          .toUtf8());
  test::writeTextFile(root + QStringLiteral("/sites/ebay.xml"), R"(<?xml version="1.0" encoding="UTF-8"?>
<site num="1" id="ebay"><fullName>eBay</fullName><GUIClassName>KySiteEbay.Ebay</GUIClassName>
  <SupportsTemplates>false</SupportsTemplates><MaxImages>7</MaxImages><MaxGlintlines>0</MaxGlintlines>
  <MaxTitleLength>45</MaxTitleLength><MaxSubtitleLength>45</MaxSubtitleLength><MaxInstantPayment>2000</MaxInstantPayment>
  <DurationOptions><d>3</d><d>5</d><d>7</d><d>10</d></DurationOptions>
  <categories><cat name="Lamps" value="99"/></categories></site>)");
  const QString picture = dir.filePath(QStringLiteral("lamp.jpg"));
  const QString batchFile = dir.filePath(QStringLiteral("spring.kyb"));

  const ProgramRun made = runJdPro(root, dir.filePath(QStringLiteral("data")), QStringLiteral("create"), batchFile,
                                   picture, {});
  ASSERT_TRUE(made.finished) << made.errors.toStdString();
  EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
  EXPECT_FALSE(made.seen.contains(QStringLiteral("error"))) << seen(made, "error");
  EXPECT_TRUE(made.seen.value(QStringLiteral("dialog")).contains(QStringLiteral("Select Site for Listing")));
  EXPECT_EQ(seen(made, "editor"), "New batch listing - fields with red titles are required");
  EXPECT_EQ(seen(made, "problems"), "");
  EXPECT_EQ(seen(made, "count"), "1");
  EXPECT_EQ(seen(made, "reopened"), "1");
  EXPECT_EQ(seen(made, "title"), "Brass desk lamp");
  EXPECT_EQ(seen(made, "price"), "9.95");
  EXPECT_EQ(seen(made, "category"), "99");
  EXPECT_EQ(seen(made, "site"), "ebay");
  EXPECT_FALSE(seen(made, "picture").empty());
  EXPECT_EQ(seen(made, "pictures"), seen(made, "picture"));
  EXPECT_EQ(seen(made, "editorTitle"), "Brass desk lamp");
  EXPECT_EQ(seen(made, "editorPictures"), "1");
  ASSERT_TRUE(QFileInfo::exists(batchFile));

  // The program started again on the batch file opens it with the listing.
  const ProgramRun again = runJdPro(root, dir.filePath(QStringLiteral("data")), QStringLiteral("check"), batchFile,
                                    picture, {batchFile});
  ASSERT_TRUE(again.finished) << again.errors.toStdString();
  EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
  EXPECT_EQ(seen(again, "reopened"), "1");
  EXPECT_EQ(seen(again, "title"), "Brass desk lamp");
  EXPECT_EQ(seen(again, "price"), "9.95");
  EXPECT_EQ(seen(again, "category"), "99");
  EXPECT_EQ(seen(again, "pictures"), seen(made, "picture"));
  EXPECT_EQ(seen(again, "editorTitle"), "Brass desk lamp");
  EXPECT_EQ(seen(again, "editorPrice"), "9.95");
  EXPECT_EQ(seen(again, "editorPictures"), "1");
}

// A seller's day in the real program on a fresh root: a new batch with one eBay
// listing whose shipping row is typed by hand, with a picture and a category, saved,
// reopened and uploaded to the fake service ("Sent"); then a batch of sixty
// listings saved, reopened, all selected and deleted; then one more listing whose
// connection the service cuts once its submission arrived: the service holds that
// submission once, and the listing is "Unknown".
TEST(ProgramOnDisplay, ASellersDayInJdPro) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "run under Xvfb";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.filePath(QStringLiteral("root"));
  ky::fake::FakeService service;
  QDir().mkpath(dir.filePath(QStringLiteral("service")));
  ASSERT_TRUE(service.start(dir.filePath(QStringLiteral("service"))));
  service.addAccount(kDayUser, kDayPassword);
  ky::fake::FakeSubmissions submissions(service);
  submissions.script({ky::fake::FakeSubmitOutcome::placed(QStringLiteral("L-1")), ky::fake::FakeSubmitOutcome::dropped(),
                      ky::fake::FakeSubmitOutcome::dropped(), ky::fake::FakeSubmitOutcome::dropped()});
  test::writeTextFile(root + QStringLiteral("/JdPro.ini"),
                      (QStringLiteral("[general]\nserverURL=%1\nsecureServerURL=%1\nserviceKeyN=%2\nserviceKeyE=%3\n")
                           .arg(service.clientUrl(), service.key().N(), service.key().E()))
                          .toUtf8());
  test::writeTextFile(root + QStringLiteral("/sites/ebay.xml"), R"(<?xml version="1.0" encoding="UTF-8"?>
<site num="1" id="ebay"><fullName>eBay</fullName><GUIClassName>KySiteEbay.Ebay</GUIClassName>
  <SupportsTemplates>false</SupportsTemplates><MaxImages>7</MaxImages><MaxGlintlines>0</MaxGlintlines>
  <MaxTitleLength>45</MaxTitleLength><MaxSubtitleLength>45</MaxSubtitleLength><MaxInstantPayment>2000</MaxInstantPayment>
  <DurationOptions><d>3</d><d>5</d><d>7</d><d>10</d></DurationOptions>
  <categories><cat name="Lamps" value="99"/></categories></site>)");
  QElapsedTimer took;
  took.start();
  const ProgramRun day = runJdPro(root, dir.filePath(QStringLiteral("data")), QStringLiteral("day"),
                                  dir.filePath(QStringLiteral("spring.kyb")), dir.filePath(QStringLiteral("lamp.jpg")), {});
  ASSERT_TRUE(day.finished) << day.errors.toStdString();
  EXPECT_EQ(day.exitCode, 0) << day.errors.toStdString();
  EXPECT_FALSE(day.seen.contains(QStringLiteral("error"))) << seen(day, "error") << "\n" << day.errors.toStdString();
  EXPECT_EQ(seen(day, "problems"), "");
  EXPECT_EQ(seen(day, "reopened"), "1");
  EXPECT_EQ(seen(day, "carrier"), "UPS Ground");
  EXPECT_EQ(seen(day, "shipping"), "5.00");
  EXPECT_EQ(seen(day, "category"), "99");
  EXPECT_EQ(seen(day, "pictures"), "1");
  EXPECT_EQ(seen(day, "uploaded"), "Sent") << day.errors.toStdString();
  EXPECT_EQ(seen(day, "sixty"), "60");
  EXPECT_EQ(seen(day, "selected"), "60");
  EXPECT_EQ(seen(day, "afterDelete"), "0");
  EXPECT_EQ(seen(day, "rowsAfterDelete"), "0");
  EXPECT_EQ(seen(day, "cut"), "Unknown") << day.errors.toStdString();
  QStringList titles;
  for (const auto& s : submissions.received()) titles << s.title;
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Brass desk lamp"), QStringLiteral("Lamp cut")}));
  EXPECT_LT(took.elapsed(), 60000);
}
