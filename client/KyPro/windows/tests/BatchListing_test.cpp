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
#include <QTabWidget>
#include <QTextEdit>
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "WhenShown.h"
#include "BatchTestSites.h"
#include "CatalogueTestFiles.h"
#include "SitePlugInHostTestAccess.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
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
#include "controls/ctlShipping.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "shell/CtlImgSel.h"
#include "app/CGblSiteCatOrGrp.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "windows/CFormNotifier.h"
#include "windows/frmNotifier.h"
#include "windows/frmBatchListing.h"
#include "windows/frmBatchManager.h"
#include "windows/frmSiteSelect.h"
#include "windows/frmUReg.h"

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

// The message boxes' answers, and what was asked.
struct Answers {
  Answers() {
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon, ShellMessages::Answer) {
      asked << title + QStringLiteral(": ") + text;
      return answer;
    });
  }
  ~Answers() { ShellMessages::setHandler({}); }
  QStringList asked;
  ShellMessages::Answer answer = ShellMessages::Answer::Yes;
};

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
    SitePlugInHostTestAccess::setFolder(QFileInfo(QStringLiteral(EBAY_PLUGIN)).absolutePath());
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
  auto inv = KyGlobals::KyApp().memberAs<CUsrInvList>(AppMember::UsrInvList);
  ASSERT_TRUE(inv);
  auto stock = inv->NewItem(nullptr);
  ASSERT_TRUE(stock);
  stock->title()->SetRawValue(QStringLiteral("Copper kettle"));
  stock->desc()->SetRawValue(QStringLiteral("<BODY>A copper kettle</BODY>"));
  stock->StartBid()->SetRawValue(Money{20000});
  stock->QtyNow()->SetRawValue(1);
  stock->ShipOption1()->SetRawValue(true);
  stock->Carrier1()->SetRawValue(QStringLiteral("UPS Ground"));
  stock->Amount1()->SetRawValue(Money{40000});
  stock->OverrideCategories()->Dict().setItem(QStringLiteral("ebay"), QStringLiteral("253"));

  // The eBay details come from the seller's default profile, which the item lists with.
  auto profiles = std::dynamic_pointer_cast<CUsrProfileList>(KyGlobals::KyApp().UsrProfileList());
  ASSERT_TRUE(profiles && profiles->GetDefaultProfile());
  auto ebay = profiles->GetDefaultProfile()->ItemSiteById(QStringLiteral("ebay"));
  ASSERT_TRUE(ebay);
  ebay->Duration()->SetRawValue(7);
  Dictionary& site = ebay->SiteSpecific()->Dict();
  site.setItem(QStringLiteral("shippingInternationally"), QStringLiteral("siteonly"));
  site.setItem(QStringLiteral("location"), QStringLiteral("Springfield, IL"));
  site.setItem(QStringLiteral("zip"), QStringLiteral("10"));
  site.setItem(QStringLiteral("countryid"), QStringLiteral("1"));
  // No payment options stored: no winning-bidder notice, no checkout button.
  prefs()->UseKyCheckout()->SetRawValue(Variant(false));
  prefs()->WBNAutoSend()->SetRawValue(Variant(false));
  // The new listing as the batch window makes it for the paste.
  auto item = list->NewItem(nullptr, false, true);
  ASSERT_TRUE(item);
  QList<CUsrBatchItem*> added;
  QObject::connect(list.get(), &CUsrBatchList::ChildAdded, [&](CUsrBatchItem* child) { added << child; });

  Answers answers;
  frmBatchListing::Request request;
  request.newItem = true;
  request.invItem = stock.get();
  request.site = siteOf(QStringLiteral("ebay"));
  request.quantity = 1;
  request.pasted = true;
  QPointer<frmBatchListing> editor = new frmBatchListing(main.get());
  QString key = main->registry().AddFormBatchItemEdit(editor, item.get(), list.get(), true);
  ASSERT_NE(key, frmBatchListing::kClosedKey);
  editor->Init(batch, item, key, request);

  EXPECT_EQ(key, QStringLiteral("-1"));
  EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(!editor || !editor->isVisible());
  EXPECT_FALSE(editorOf(item)) << "the editor is no longer registered";
  ASSERT_EQ(added, QList<CUsrBatchItem*>{item.get()});
  EXPECT_EQ(item->title()->text(), QStringLiteral("Copper kettle"));
  EXPECT_EQ(item->Category()->text(), QStringLiteral("253"));
  EXPECT_EQ(item->qty()->number(), 1);
  QStringList titles;
  for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE))
    titles << std::dynamic_pointer_cast<CUsrBatchItem>(i)->title()->text();
  titles.sort();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Brass lamp"), QStringLiteral("Copper kettle")}));
  EXPECT_TRUE(list->IsModified());
  delete editor.data();
}

TEST_F(BatchListing, CheckSiteAccount) {
  auto motors = siteOf(QStringLiteral("ebaymotors"));
  auto yahoo = siteOf(QStringLiteral("yahoo"));
  ASSERT_TRUE(motors && yahoo);
  // eBay Motors goes on the eBay account: no question.
  {
    WhenShown never([](QWidget* w) { w->close(); });
    EXPECT_TRUE(frmBatchListing::CheckSiteAccount(*main, *motors));
    EXPECT_FALSE(never.shown());
  }
  // A stored account with an empty password counts as missing: Ignore goes on,
  // Continue stops.
  prefs()->SiteInfo()->AddSiteInfo(3, QStringLiteral("seller3"), QString(), QString(), true);
  {
    WhenShown ignore([](QWidget* w) {
      if (auto* u = qobject_cast<frmUReg*>(w)) QTest::mouseClick(u->ignoreButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(frmBatchListing::CheckSiteAccount(*main, *yahoo));
    EXPECT_TRUE(ignore.shown());
  }
  {
    WhenShown cont([](QWidget* w) {
      if (auto* u = qobject_cast<frmUReg*>(w)) QTest::mouseClick(u->continueButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(frmBatchListing::CheckSiteAccount(*main, *yahoo));
    EXPECT_TRUE(cont.shown());
    ASSERT_EQ(browser.opened.size(), 1);
  }
}

// Selects the site of that name in the dialog's list, as a click does.
void chooseSite(frmSiteSelect& dialog, const QString& name) {
  QListWidget* l = dialog.siteList();
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->text() == name) {
      l->setCurrentRow(i);
      l->item(i)->setSelected(true);
    }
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
    QListWidget* l = dialog.siteList();
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->text() == QLatin1String("eBay")) {
        l->setCurrentRow(i);
        l->item(i)->setSelected(true);
      }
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
  const QString desktop = QDir(root.path()).filePath(QStringLiteral("lamp.jpg"));
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(200, 150, 40));
  ASSERT_TRUE(image.save(desktop, "JPG"));
  auto pictures = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
  ASSERT_TRUE(pictures);
  bool existed = false;
  auto picture = pictures->AddFile(desktop, false, std::shared_ptr<CUsrImgFolder>(), false, existed);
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
      chooseSite(*dialog, QStringLiteral("eBay"));
      dialog->listingTypeList()->setCurrentIndex(dialog->listingTypeList()->findText(QStringLiteral("Auction")));
      QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    main->command(QStringLiteral("mnuListingNew"))->trigger();
    EXPECT_TRUE(chooseEbay.shown());
  }
  const auto editors = main->findChildren<frmBatchListing*>();
  ASSERT_EQ(editors.size(), 1);
  frmBatchListing* editor = editors.front();
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("New batch listing - fields with red titles are required"));
  EXPECT_TRUE(editor->LaunchNow->isChecked());
  QTest::keyClicks(editor->Title, QStringLiteral("Brass desk lamp"));
  editor->Desc->setPlainText(QStringLiteral("<b>A brass lamp</b>"));
  QTest::keyClicks(editor->StartBid, QStringLiteral("9.95"));
  editor->ctlShipping1->setShipOption1(true);
  editor->ctlShipping1->setShippingCarrier1(QStringLiteral("UPS Ground"));
  editor->ctlShipping1->setShipAmount1(QStringLiteral("5.00"));
  ASSERT_TRUE(editor->CtlImgSel1->AddImages({picture}, false));
  editor->tabs()->setCurrentIndex(1);
  QComboBox* duration = editor->CtlSite1->durationCombo();
  duration->setCurrentIndex(duration->findText(CtlSite::durationText(7)));
  Dictionary* panel = editor->editCopy()->SiteSpecific()->sharedDict().get();
  panel->setItem(QStringLiteral("shippingInternationally"), QStringLiteral("siteonly"));
  panel->setItem(QStringLiteral("location"), QStringLiteral("Springfield, IL"));
  panel->setItem(QStringLiteral("zip"), QStringLiteral("10"));
  panel->setItem(QStringLiteral("countryid"), QStringLiteral("1"));
  editor->CtlSite1->fillForm();
  QComboBox* category = editor->CtlSite1->categoryChooser()->textBox();
  category->setCurrentText(QStringLiteral("99"));
  QTest::qWait(100);

  // The picture of the editor with the eBay listing.
  editor->tabs()->setCurrentIndex(0);
  QTest::qWait(100);
  const QString folder = QStringLiteral(JDPRO_BINARY_DIR) + QStringLiteral("/screenshots");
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
