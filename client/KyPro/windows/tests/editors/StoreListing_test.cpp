// The store listing editor, with and without a store plan, for one listing and for
// several at once.
#include <QDir>
#include <QImage>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "EditorTestApp.h"
#include "FakeHtmlEditView.h"
#include "ChooseSite.h"
#include "WhenShown.h"
#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "controls/CtlCatChooser.h"
#include "controls/CtlTableNEW.h"
#include "controls/frmEnlargedPreview.h"
#include "controls/frmHTMLEdit.h"
#include "controls/ctlShipping.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "shell/FormRegistry.h"
#include "shell/IHtmlView.h"
#include "windows/ListingFormFields.h"
#include "windows/CFormNotifier.h"
#include "windows/frmNotifier.h"
#include "windows/frmSiteSelect.h"
#include "TestPaths.h"

using namespace ky;
using ky::test::storedForm;
using ky::test::WhenShown;

namespace {

// Looked up anew in the running application, since each test starts its own.
std::shared_ptr<CGblSite> storeSite() {
  return std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList())->SiteById(QStringLiteral("ky_sf"));
}

// Adds ways to open the store editor on a listing of the batch or on a new one. The two fixtures
// derived from it differ just in whether the store has a category tree.
class StoreListingTest : public test::EditorTestApp {
 protected:
  // The quantity is also set as the quantity available, so both start out the same. A committed
  // listing comes back, ready to be edited.
  std::shared_ptr<CUsrBatchItem> storeListing(const QString& title, qint32 qty) {
    return addListing(QStringLiteral("ky_sf"), title, [qty](CUsrBatchItem& i) {
      i.FixedPrice()->SetRawValue(QStringLiteral("true"));
      i.qty()->SetRawValue(Variant(qty));
      i.QtyAvail()->SetRawValue(Variant(qty));
      i.WinningBidderNotification()->SetRawValue(Variant(true));
    });
  }
  // Opens the editor through the batch and then asks the main window's registry for the form that
  // belongs to this very listing. The result is null if the form there is of another kind.
  frmBatchItemStorefrontEdit* edit(const std::shared_ptr<CUsrBatchItem>& item) {
    batch->EditItem(item);
    return qobject_cast<frmBatchItemStorefrontEdit*>(
        main->registry().GetFormBatchItemStorefrontEdit(item.get(), list.get(), false));
  }
  // Passes the store site in the request, so no site chooser comes up. The caller can get the
  // listing through made, which keeps it at hand for checks after the editor has closed.
  frmBatchItemStorefrontEdit* newListing(std::shared_ptr<CUsrBatchItem>* made = nullptr) {
    auto item = list->NewItem(nullptr, true, false);
    if (made) *made = item;
    frmBatchItemStorefrontEdit::Request request;
    request.newItem = true;
    request.site = storeSite();
    EXPECT_TRUE(frmBatchItemStorefrontEdit::open(*main, batch, item, request));
    return openEditor<frmBatchItemStorefrontEdit>();
  }
  // Fills in title, description, price and shipping but leaves the category blank. That gap
  // decides the outcome: without a plan the listing is accepted like this, with a plan it is
  // refused.
  static void fillNewListing(frmBatchItemStorefrontEdit& editor) {
    QTest::keyClicks(editor.Title, QStringLiteral("Copper kettle"));
    editor.Desc->setPlainText(QStringLiteral("A copper kettle"));
    QTest::keyClicks(editor.StartBid, QStringLiteral("25"));
    editor.ctlShipping1->setShipOption1(true);
    editor.ctlShipping1->setShippingCarrier1(QStringLiteral("UPS Ground"));
    editor.ctlShipping1->setShipAmount1(QStringLiteral("5.00"));
  }
};

class StoreWithoutPlan : public StoreListingTest {
 protected:
  // False gives the store site an empty category tree, so the category depth is 0.
  void SetUp() override { startApp(false); }
};

class StoreWithPlan : public StoreListingTest {
 protected:
  void SetUp() override { startApp(true); }
};

}  // namespace

// With no category tree the quantity and category fields are disabled and the sign-up label is
// shown, and a listing without a category can still be finished.
TEST_F(StoreWithoutPlan, ANewListingHasNoStockNoCategoryAndOneAvailable) {
  ASSERT_EQ(KyGlobals::SFCategDepth(), 0);
  std::shared_ptr<CUsrBatchItem> item;
  // Guarded because the editor may be deleted once it finishes; a null pointer then counts as
  // closed.
  QPointer<frmBatchItemStorefrontEdit> editor = newListing(&item);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("New batch listing - fields with red titles are required"));
  EXPECT_EQ(editor->Qty->text(), QStringLiteral("0"));
  EXPECT_FALSE(editor->Qty->isEnabled());
  EXPECT_FALSE(editor->CategoryChooser->isEnabled());
  EXPECT_EQ(editor->QtyAvail->text(), QStringLiteral("1"));
  EXPECT_FALSE(editor->lblSignUp->isHidden());
  fillNewListing(*editor);
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  // No category was asked for; the listing is in the batch with what the form showed.
  ASSERT_TRUE(!editor || !editor->editCopy()) << editor->notifier()->texts().join(QLatin1Char('|')).toStdString();
  // A row in the grid shows that the listing has joined the batch; RowIndex is negative for a key
  // that is not there.
  EXPECT_GE(batch->grid()->RowIndex(item->key()), 0);
  EXPECT_EQ(item->qty()->ValueText(), QStringLiteral("0"));
  EXPECT_EQ(item->QtyAvail()->ValueText(), QStringLiteral("1"));
  EXPECT_EQ(item->Category()->ValueText(), QString());
  EXPECT_EQ(item->title()->ValueText(), QStringLiteral("Copper kettle"));
}

// The listing has a category and a quantity that the form will not let the seller change here.
// Neither may be overwritten just because the form's fields are disabled.
TEST_F(StoreWithoutPlan, AnExistingListingKeepsItsQuantityAndCategory) {
  auto item = storeListing(QStringLiteral("Copper kettle"), 5);
  // A precondition: the listing comes with category s1, which the empty tree of this fixture does
  // not contain.
  ASSERT_EQ(item->Category()->ValueText(), QStringLiteral("s1"));
  const QString before = storedForm(*item);
  QPointer<frmBatchItemStorefrontEdit> editor = edit(item);
  ASSERT_TRUE(editor);
  // The box is disabled but shows the listing's own 5, not the 0 of a new listing.
  EXPECT_EQ(editor->Qty->text(), QStringLiteral("5"));
  EXPECT_FALSE(editor->Qty->isEnabled());
  EXPECT_EQ(editor->editCopy()->Category()->ValueText(), QStringLiteral("s1"));
  // A change of title is not saved over them: the category the store no longer has
  // is reported, and the listing stays as it was.
  editor->Title->setText(QStringLiteral("Copper tea kettle"));
  {
    // The refusal brings up a window. It is closed here so that the test can look at the editor's
    // list of problems afterwards.
    WhenShown close([](QWidget* w) { w->close(); });
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
    EXPECT_TRUE(close.shown());
  }
  // An edit copy that is still there means the editor refused to finish.
  ASSERT_TRUE(editor && editor->editCopy());
  EXPECT_TRUE(editor->notifier()->texts().contains(QStringLiteral("Category is obsolete")))
      << editor->notifier()->texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(storedForm(*item), before);
  // Cancel drops the edit (after the seller's word on the changed title).
  boxes.answer = ShellMessages::Answer::Yes;
  // Cancel asks whether to drop the changed title, and Yes lets the editor close. The listing
  // itself was never written to, so its stored form is the same as at the start.
  QTest::mouseClick(editor->Cancel_Button, Qt::LeftButton);
  EXPECT_TRUE(!editor || !editor->editCopy());
  EXPECT_EQ(storedForm(*item), before);
  EXPECT_EQ(item->qty()->ValueText(), QStringLiteral("5"));
}

// The same form contents that pass without a plan are refused here until a category is given.
TEST_F(StoreWithPlan, OkWithoutACategoryReportsItOnTheCategoryFrame) {
  ASSERT_GT(KyGlobals::SFCategDepth(), 0);
  QPointer<frmBatchItemStorefrontEdit> editor = newListing();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->Qty->isEnabled());
  EXPECT_TRUE(editor->lblSignUp->isHidden());
  fillNewListing(*editor);
  {
    WhenShown close([](QWidget* w) { w->close(); });
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
    EXPECT_TRUE(close.shown());
  }
  EXPECT_TRUE(editor->notifier()->texts().contains(QStringLiteral("Category not valid")))
      << editor->notifier()->texts().join(QLatin1Char('|')).toStdString();
  // The problem is filed under a key made up of the store site's name, My Store, and the word
  // Category, which ties it to the category frame.
  EXPECT_TRUE(editor->notifier()->keys().contains(QStringLiteral("My StoreCategory")));
  EXPECT_TRUE(editor->editCopy());

  // With the shelf's category the listing joins the batch.
  editor->CategoryChooser->textBox()->setCurrentText(QStringLiteral("s1"));
  // The same editor is finished a second time with the category filled in, so the first refusal
  // must have left it usable.
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  // The message after the assertion uses the editor, which is fine: it is evaluated just when the
  // check fails, and then the editor still exists.
  ASSERT_TRUE(!editor || !editor->editCopy()) << editor->notifier()->texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(StoreWithPlan, WeightBoxesConvertWhenLeft) {
  frmBatchItemStorefrontEdit* editor = newListing();
  ASSERT_TRUE(editor);
  // The conversion runs when a box loses the focus. The main window is not shown in this test, so
  // the event is sent to the box directly instead of moving a real focus.
  auto leave = [](QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
  };
  // Emptied first, because typed keys would otherwise be added to the text already there.
  editor->editWeight->clear();
  QTest::keyClicks(editor->editWeight, QStringLiteral("1.5"));
  leave(editor->editWeight);
  // 1.5 pounds are 1 whole pound, and the remaining 0.5 times 16 gives 8 ounces.
  EXPECT_EQ(editor->editWeight_lbs->text(), QStringLiteral("1"));
  EXPECT_EQ(editor->editWeight_oz->text(), QStringLiteral("8"));
  editor->editWeight_lbs->clear();
  editor->editWeight_oz->clear();
  QTest::keyClicks(editor->editWeight_lbs, QStringLiteral("2"));
  QTest::keyClicks(editor->editWeight_oz, QStringLiteral("4"));
  // Both boxes are filled before the ounces are left, so the conversion sees the pair: 2 pounds
  // and 4/16 of a pound make 2.25.
  leave(editor->editWeight_oz);
  QString weight = editor->editWeight->text();
  // The decimal sign may be a comma, depending on the locale. Comparing just the start of the text
  // allows for further decimals.
  weight.replace(QLatin1Char(','), QLatin1Char('.'));
  EXPECT_TRUE(weight.startsWith(QStringLiteral("2.25"))) << weight.toStdString();
}

// Runs the edit of several listings twice on the same two listings, first with nothing typed and
// then with a price and a SKU.
TEST_F(StoreWithPlan, SeveralListingsTakeOnlyWhatWasTyped) {
  std::vector<std::shared_ptr<CUsrBatchItem>> items = {storeListing(QStringLiteral("Copper kettle"), 2),
                                                       storeListing(QStringLiteral("Tin cup"), 7)};
  // The second listing is compared as a whole, so a change in any stored field would show.
  const std::string untouched = storedForm(*items[1]).toStdString();
  batch->MultiEditItems(items);
  QPointer<frmBatchItemStorefrontEdit> editor = openEditor<frmBatchItemStorefrontEdit>();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Multiple items edited"));
  EXPECT_EQ(editor->Qty->text(), QStringLiteral("0"));

  // OK with nothing typed closes the window and changes no listing.
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  EXPECT_TRUE(!editor || !editor->editCopy());
  EXPECT_EQ(storedForm(*items[1]).toStdString(), untouched);

  // The first editor may still be waiting for its deletion. openEditor passes over it, because it
  // no longer has an edit copy.
  batch->MultiEditItems(items);
  editor = openEditor<frmBatchItemStorefrontEdit>();
  ASSERT_TRUE(editor && editor->editCopy());
  QTest::keyClicks(editor->StartBid, QStringLiteral("12.50"));
  QTest::keyClicks(editor->SKU, QStringLiteral("K-1"));
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  EXPECT_TRUE(!editor || !editor->editCopy());
  // Money is stored in ten-thousandths, so 12.50 becomes 125000.
  EXPECT_EQ(items[0]->StartBid()->CurrencyValue().scaled, 125000);
  EXPECT_EQ(items[1]->StartBid()->CurrencyValue().scaled, 125000);
  EXPECT_EQ(items[0]->SKU()->ValueText(), QStringLiteral("K-1"));
  // The form showed a quantity of 0, but nobody typed it, so the listings keep their 2 and 7.
  EXPECT_EQ(items[0]->qty()->ValueText(), QStringLiteral("2"));
  EXPECT_EQ(items[1]->qty()->ValueText(), QStringLiteral("7"));
  EXPECT_EQ(items[1]->title()->ValueText(), QStringLiteral("Tin cup"));
  EXPECT_EQ(items[1]->status()->ValueText(), QStringLiteral("Waiting"));
}

// Adds a listing as the seller does, with the site picked in the chooser, and checks that the site
// decides which editor opens.
TEST_F(StoreWithPlan, NewListingOnTheStoreSiteOpensTheStoreEditor) {
  {
    WhenShown choose([](QWidget* w) {
      auto* dialog = qobject_cast<frmSiteSelect*>(w);
      if (!dialog) {
        w->close();
        return;
      }
      test::chooseSite(*dialog, QStringLiteral("My Store"));
      QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    // The callback above has to exist before this call, which brings up the site chooser.
    batch->AddItem();
    EXPECT_TRUE(choose.shown());
  }
  frmBatchItemStorefrontEdit* editor = openEditor<frmBatchItemStorefrontEdit>();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->editCopy()->site()->ValueText(), QStringLiteral("ky_sf"));
  // The ordinary listing editor must not have opened beside the store editor.
  EXPECT_FALSE(openEditor<frmBatchListing>());
}

TEST_F(StoreWithPlan, TheHtmlEditorAndTheEnlargedPreviewAreTheListingEditorsOwn) {
  auto item = storeListing(QStringLiteral("Copper kettle"), 3);
  // The HTML editor that the program has installed, here on a stand-in surface: its OK
  // hands the edited text to the description.
  test::FakeHtmlEditView* surface = nullptr;
  // The factory is a program-wide setting that refers to a local variable of this test, so it is
  // removed again below as soon as the HTML window is done.
  ListingFormFields::setHtmlEditorFactory([&surface](QWidget* owner) {
    auto view = std::make_unique<test::FakeHtmlEditView>();
    // The plain pointer is taken before the view is moved into the window. It serves to set the
    // document while the window is open.
    surface = view.get();
    return std::make_unique<frmHTMLEdit>(owner, std::move(view));
  });
  QPointer<frmBatchItemStorefrontEdit> editor = edit(item);
  ASSERT_TRUE(editor);
  {
    WhenShown html([&surface](QWidget* w) {
      auto* window = qobject_cast<frmHTMLEdit*>(w);
      // Without the right window or its surface there is nothing to edit, so the window is closed
      // to let the click return.
      if (!window || !surface) {
        w->close();
        return;
      }
      // Set in place of typing. The description checked below holds what is inside the BODY tags,
      // without the tags themselves.
      surface->document = QStringLiteral("<BODY><b>Copper</b> kettle</BODY>");
      QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
    });
    QTest::mouseClick(editor->cmdHTMLDescription, Qt::LeftButton);
    EXPECT_TRUE(html.shown());
  }
  ListingFormFields::setHtmlEditorFactory({});
  EXPECT_EQ(editor->Desc->toPlainText(), QStringLiteral("<b>Copper</b> kettle"));

  // The enlarged preview is a window of the main window's and shows the preview's page.
  editor->tabs()->setCurrentIndex(1);
  QTest::mouseClick(editor->cmdEnlargedPreview, Qt::LeftButton);
  QPointer<frmEnlargedPreview> enlarged = editor->enlargedPreview();
  ASSERT_TRUE(enlarged);
  // It has the main window as its parent and is still a top-level window of its own.
  EXPECT_TRUE(enlarged->isWindow());
  EXPECT_EQ(enlarged->parentWidget(), main.get());
  // The page arrives some time later, so the texts are compared once the preview has stopped
  // waiting, for which it has up to two seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !enlarged->waiting(); }, 2000));
  // Without this check two empty pages would count as equal below.
  EXPECT_FALSE(editor->preview()->plainText().trimmed().isEmpty());
  EXPECT_EQ(enlarged->view()->plainText(), editor->preview()->plainText());
  enlarged->close();
  // The HTML window changed the description, so Cancel may ask before it drops the edit.
  boxes.answer = ShellMessages::Answer::Yes;
  QTest::mouseClick(editor->Cancel_Button, Qt::LeftButton);
  EXPECT_TRUE(!editor || !editor->editCopy());
}

// The store listing editor's picture, under a virtual X server.
TEST_F(StoreWithPlan, Screenshot) {
  // The offscreen platform has no real display to take the picture from, so the test is skipped
  // there, not failed.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "needs a display";
  main->resize(1200, 900);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  auto item = storeListing(QStringLiteral("Copper kettle"), 3);
  frmBatchItemStorefrontEdit* editor = edit(item);
  ASSERT_TRUE(editor);
  // Gives the event loop time to lay out and paint the editor before it is grabbed.
  QTest::qWait(100);
  auto* sub = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
  // The picture is taken of the MDI window around the editor, so its frame is included. If the
  // editor has no such parent, the editor alone is grabbed.
  QWidget* framed = sub ? static_cast<QWidget*>(sub) : editor;
  const QString folder = ky::test::binaryPath("/screenshots");
  // Saving does not create missing folders, so the path is made first; mkpath also succeeds when
  // it is already there.
  QDir().mkpath(folder);
  const QImage shot = framed->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/store-listing-editor.png")));
}
