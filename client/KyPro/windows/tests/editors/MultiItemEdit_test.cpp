// The edit of several listings at once in the batch listing editor, its applier, and
// Change Site.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "EditorTestApp.h"
#include "ChooseSite.h"
#include "WhenShown.h"
#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "controls/CtlSite.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "shell/IHtmlView.h"
#include "shell/Utilities.h"
#include "windows/MultiItemApplier.h"
#include "windows/frmNotifier.h"
#include "windows/frmSiteSelect.h"

using namespace ky;
using ky::test::storedForm;
using ky::test::WhenShown;

namespace {

class MultiItemEdit : public test::EditorTestApp {
 protected:
  // Starts with the store's category tree in place.
  void SetUp() override { startApp(true); }

  // Three eBay auctions with their own titles, reserves and quantities.
  std::vector<std::shared_ptr<CUsrBatchItem>> threeAuctions() {
    // The reserves come to 200000, 400000 and 600000 in scaled units of 10000 to one, that is 20,
    // 40 and 60, and the SKUs to SKU-1 up to SKU-3. As they all differ and none is zero, a value
    // carried over from the form stands out in each listing.
    std::vector<std::shared_ptr<CUsrBatchItem>> items;
    int n = 0;
    for (const char* title : {"Brass lamp", "Oak chair", "Tin box"}) {
      ++n;
      items.push_back(addListing(QStringLiteral("ebay"), QString::fromLatin1(title), [n](CUsrBatchItem& i) {
        i.Reserve()->SetRawValue(Money{qint64(n) * 200000});
        i.SKU()->SetRawValue(QStringLiteral("SKU-%1").arg(n));
      }));
    }
    return items;
  }

  // Goes through the batch manager as the seller would. Null means that no editor opened or that
  // it is not editing several listings, so callers assert on the result before using it.
  frmBatchListing* openMulti(const std::vector<std::shared_ptr<CUsrBatchItem>>& items) {
    batch->MultiEditItems(items);
    frmBatchListing* editor = openEditor<frmBatchListing>();
    return editor && editor->multiItem() ? editor : nullptr;
  }

  // A snapshot to compare before and after. Standard strings let googletest print the listings
  // readably when two snapshots differ.
  static std::vector<std::string> forms(const std::vector<std::shared_ptr<CUsrBatchItem>>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(storedForm(*i).toStdString());
    return out;
  }
};

// A blank listing and its edit copy as the multi-item editor holds them.
struct ScratchPair {
  // The quantity is set to 0 before the copy is made, so both sides start out equal. The applier
  // gets both, and what a case then changes in edited is the difference that stands for the
  // seller's typing.
  ScratchPair() {
    before->site()->SetRawValue(QStringLiteral("ebay"));
    before->qty()->SetRawValue(Variant(0));
    edited->Paste(*before);
  }
  std::shared_ptr<CUsrBatchItem> before = std::make_shared<CUsrBatchItem>();
  std::shared_ptr<CUsrBatchItem> edited = std::make_shared<CUsrBatchItem>();
};

}  // namespace

// Each case changes the edit copy, applies the pair to a new target and checks what the target
// holds. The pair and the target are made anew for each case, so no case sees the effects of
// another.
TEST_F(MultiItemEdit, EachKindOfFieldIsCarriedOverByItsOwnRule) {
  struct Case {
    const char* what;
    std::function<void(CUsrBatchItem& edited)> type;
    // Zero needs a flag of its own. The first two cases type nothing into the edit copy and differ
    // in this flag alone: without it the target keeps its 500000, with it the reserve becomes 0.
    bool reserveZero;
    MultiItemApplier::Rules rules;
    std::function<void(CUsrBatchItem& target)> expect;
  };
  using R = MultiItemApplier::Rules;
  // The target has a value of its own wherever a rule could keep, join, replace or empty
  // something: a reserve, a SKU, a picture, two site options and one entry in each of the three
  // item specifics dictionaries.
  auto target = [] {
    auto t = std::make_shared<CUsrBatchItem>();
    t->Paste(*test::validBatchItem(QStringLiteral("ebay")));
    t->Reserve()->SetRawValue(Money{500000});
    t->SKU()->SetRawValue(QStringLiteral("OWN"));
    t->Images()->Add(QStringLiteral("own.jpg"), nullptr);
    t->SiteSpecific()->Dict().setItem(QStringLiteral("location"), QStringLiteral("Springfield"));
    t->SiteSpecific()->Dict().setItem(QStringLiteral("zip"), QStringLiteral("10"));
    t->ItemSpecific()->Dict().setItem(QStringLiteral("Old"), QStringLiteral("1"));
    t->ItemSpecific1()->Dict().setItem(QStringLiteral("Brand"), QStringLiteral("Acme"));
    t->ItemSpecific2()->Dict().setItem(QStringLiteral("Colour"), QStringLiteral("Red"));
    return t;
  };
  const std::vector<Case> cases = {
      {"nothing typed", [](CUsrBatchItem&) {}, false, R::Listing,
       [](CUsrBatchItem& t) {
         EXPECT_EQ(t.SKU()->ValueText(), QStringLiteral("OWN"));
         // 500000 is the target's own reserve, so the blank one in the edit copy was not carried
         // over.
         EXPECT_EQ(t.Reserve()->CurrencyValue().scaled, 500000);
       }},
      {"a reserve typed as 0 sets 0", [](CUsrBatchItem&) {}, true, R::Listing,
       [](CUsrBatchItem& t) { EXPECT_EQ(t.Reserve()->CurrencyValue().scaled, 0); }},
      {"a typed value replaces the listing's",
       [](CUsrBatchItem& e) { e.SKU()->SetRawValue(QStringLiteral("NEW")); }, false, R::Listing,
       [](CUsrBatchItem& t) {
         EXPECT_EQ(t.SKU()->ValueText(), QStringLiteral("NEW"));
         EXPECT_EQ(t.title()->ValueText(), QStringLiteral("Brass lamp"));
       }},
      {"a new category empties the item specifics of the first category",
       [](CUsrBatchItem& e) { e.Category()->SetRawValue(QStringLiteral("99")); }, false, R::Listing,
       [](CUsrBatchItem& t) {
         EXPECT_EQ(t.Category()->ValueText(), QStringLiteral("99"));
         // ItemSpecific and ItemSpecific1 go from one entry to none with the first category.
         // ItemSpecific2 belongs to the second category and keeps its one entry.
         EXPECT_EQ(t.ItemSpecific()->Dict().Count(), 0);
         EXPECT_EQ(t.ItemSpecific1()->Dict().Count(), 0);
         EXPECT_EQ(t.ItemSpecific2()->Dict().Count(), 1);
       }},
      {"a new second category empties those of the second",
       [](CUsrBatchItem& e) { e.Category1()->SetRawValue(QStringLiteral("99")); }, false, R::Listing,
       [](CUsrBatchItem& t) {
         // ItemSpecific is emptied by a change of either category, while ItemSpecific1 keeps its
         // entry here.
         EXPECT_EQ(t.ItemSpecific()->Dict().Count(), 0);
         EXPECT_EQ(t.ItemSpecific1()->Dict().Count(), 1);
         EXPECT_EQ(t.ItemSpecific2()->Dict().Count(), 0);
       }},
      {"site options typed join the listing's own",
       [](CUsrBatchItem& e) { e.SiteSpecific()->Dict().setItem(QStringLiteral("zip"), QStringLiteral("20")); },
       false, R::Listing,
       [](CUsrBatchItem& t) {
         // Site options are merged key by key: zip goes from 10 to 20, and location, which was not
         // typed, stays.
         EXPECT_EQ(t.SiteSpecific()->Dict().item(QStringLiteral("zip")).toString(), QStringLiteral("20"));
         EXPECT_EQ(t.SiteSpecific()->Dict().item(QStringLiteral("location")).toString(), QStringLiteral("Springfield"));
       }},
      {"item specifics typed replace the listing's",
       [](CUsrBatchItem& e) { e.ItemSpecific1()->Dict().setItem(QStringLiteral("Size"), QStringLiteral("L")); },
       false, R::Listing,
       [](CUsrBatchItem& t) {
         // Here the whole dictionary is exchanged: Brand is gone and Size is the one key left. The
         // dictionary of the second category was not typed in and stays.
         EXPECT_EQ(t.ItemSpecific1()->Dict().Keys(), QStringList{QStringLiteral("Size")});
         EXPECT_EQ(t.ItemSpecific2()->Dict().Count(), 1);
       }},
      {"a picture is added and none removed",
       [](CUsrBatchItem& e) { e.Images()->Add(QStringLiteral("new.jpg"), nullptr); }, false, R::Listing,
       [](CUsrBatchItem& t) {
         // The listing's own picture keeps its place in front and the new one goes behind it.
         EXPECT_EQ(t.Images()->names(), (QStringList{QStringLiteral("own.jpg"), QStringLiteral("new.jpg")}));
       }},
      {"the store editor's rules leave every dictionary alone",
       [](CUsrBatchItem& e) {
         e.SiteSpecific()->Dict().setItem(QStringLiteral("zip"), QStringLiteral("20"));
         e.ItemSpecific1()->Dict().setItem(QStringLiteral("Size"), QStringLiteral("L"));
         e.Category()->SetRawValue(QStringLiteral("99"));
       },
       false, R::Store,
       [](CUsrBatchItem& t) {
         // The category itself is still carried over, but under these rules it does not empty the
         // item specifics: Brand and the single entry of ItemSpecific are still there.
         EXPECT_EQ(t.Category()->ValueText(), QStringLiteral("99"));
         EXPECT_EQ(t.SiteSpecific()->Dict().item(QStringLiteral("zip")).toString(), QStringLiteral("10"));
         EXPECT_EQ(t.ItemSpecific1()->Dict().Keys(), QStringList{QStringLiteral("Brand")});
         EXPECT_EQ(t.ItemSpecific()->Dict().Count(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchPair pair;
    c.type(*pair.edited);
    MultiItemApplier applier(*pair.before, *pair.edited, c.rules);
    // The flags have to be set before ApplyTo, which takes them into account.
    applier.setZeroTyped(c.reserveZero, false);
    auto t = target();
    t->title()->SetRawValue(QStringLiteral("Brass lamp"));
    applier.ApplyTo(*t);
    c.expect(*t);
  }
}

// Types into three fields of the form and checks that these reach all three listings while the
// remaining fields keep each listing's own value.
TEST_F(MultiItemEdit, OnlyWhatWasTypedReachesEveryListing) {
  auto items = threeAuctions();
  const QStringList quantities = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")};
  frmBatchListing* editor = openMulti(items);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Multiple items edited"));
  // The listing type shows the first listing's and cannot be changed; nor can a profile be applied.
  EXPECT_TRUE(editor->rbAuction->isChecked());
  EXPECT_FALSE(editor->rbFixed->isEnabled());
  EXPECT_FALSE(editor->cmdApply->isEnabled());
  EXPECT_FALSE(editor->cmdProfile->isEnabled());
  // The form shows 0 although the listings have a quantity of 1. A field left at this starting
  // value counts as not typed, which is why the quantities are still 1 at the end.
  EXPECT_EQ(editor->Qty->text(), QStringLiteral("0"));

  // A SKU, a reserve of "0" and a ticked checkout box; the title, the quantity (left
  // at 0) and the rest stay empty.
  QTest::keyClicks(editor->SKU, QStringLiteral("LOT-7"));
  // The blanks around the 0 must not keep it from counting as a typed zero. The reserves of 20, 40
  // and 60 all have to become 0.
  QTest::keyClicks(editor->Reserve, QStringLiteral(" 0 "));
  editor->chkUseKyCheckout->click();
  // Finishing may delete the editor at once or later, so the guarded pointer is checked first.
  // Either it is null or the editor has given up its edit copy; both mean that it closed.
  QPointer<frmBatchListing> watch(editor);
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  ASSERT_TRUE(!watch || !watch->editCopy());

  const QStringList titles = {QStringLiteral("Brass lamp"), QStringLiteral("Oak chair"), QStringLiteral("Tin box")};
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    CUsrBatchItem& item = *items[i];
    EXPECT_EQ(item.SKU()->ValueText(), QStringLiteral("LOT-7"));
    EXPECT_EQ(item.Reserve()->CurrencyValue().scaled, 0);
    EXPECT_TRUE(item.UseKyCheckout()->flag());
    // The title, quantity, type, pictures and site options were not typed, so they have to be what
    // addListing gave them.
    EXPECT_EQ(item.title()->ValueText(), titles[int(i)]);
    EXPECT_EQ(item.qty()->ValueText(), quantities[int(i)]);
    EXPECT_EQ(item.FixedPrice()->ValueText(), QStringLiteral("false"));
    EXPECT_EQ(item.Images()->count(), 0);
    EXPECT_EQ(item.SiteSpecific()->Dict().item(QStringLiteral("location")).toString(),
              QStringLiteral("Springfield, IL"));
    EXPECT_EQ(item.status()->ValueText(), QStringLiteral("Waiting"));
  }
}

// The stored forms must match to the letter, and no listing may be marked as modified, so a commit
// with unchanged values would not go unnoticed if it set that flag.
TEST_F(MultiItemEdit, OkWithNothingTypedTouchesNoListing) {
  auto items = threeAuctions();
  const auto before = forms(items);
  frmBatchListing* editor = openMulti(items);
  ASSERT_TRUE(editor);
  QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
  EXPECT_EQ(forms(items), before);
  for (const auto& i : items) EXPECT_FALSE(i->IsModified());
}

TEST_F(MultiItemEdit, OneListingThatWouldTurnInvalidMeansNoListingChanges) {
  auto items = threeAuctions();
  // Two listings with a buy-now price below the starting bid the seller is about to type.
  for (size_t i : {size_t(0), size_t(2)}) {
    // 30000 is a price of 3, below the starting bid of 5 typed later, so these two listings would
    // become invalid. Oak chair gets no such price and would pass. The flag is cleared again so
    // that this setup does not look like an edit.
    items[i]->BuyNowPrice()->SetRawValue(Money{30000});
    items[i]->setIsModified(false);
  }
  const auto before = forms(items);
  frmBatchListing* editor = openMulti(items);
  ASSERT_TRUE(editor);
  QTest::keyClicks(editor->StartBid, QStringLiteral("5"));
  QTest::keyClicks(editor->SKU, QStringLiteral("LOT-8"));
  QString shown;
  {
    // The callback has to be in place before the click that brings up the window. It reads the
    // notifier's text and closes it, so the test can go on.
    WhenShown read([&shown](QWidget* w) {
      if (auto* n = qobject_cast<frmNotifier*>(w)) shown = n->view()->plainText();
      w->close();
    });
    QTest::mouseClick(editor->Finish_Button, Qt::LeftButton);
    EXPECT_TRUE(read.shown());
  }
  EXPECT_TRUE(shown.contains(QStringLiteral("Item with title 'Brass lamp' is invalid"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Item with title 'Tin box' is invalid"))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("Oak chair"))) << shown.toStdString();
  // Oak chair could have taken the change by itself, yet it has to stay as it was too: one invalid
  // listing is enough to hold back the SKU and the starting bid from all three.
  EXPECT_EQ(forms(items), before);
  // The editor stays open for corrections.
  EXPECT_EQ(openEditor<frmBatchListing>(), editor);
  EXPECT_TRUE(editor->editCopy());
}

// Drives the applier directly with a commit function that fails on demand, to check that listings
// already committed are put back when a later one fails.
TEST_F(MultiItemEdit, AFailedThirdCommitOfFiveLeavesAllFiveAsTheyWere) {
  std::vector<std::shared_ptr<CUsrBatchItem>> items;
  for (int n = 1; n <= 5; ++n) items.push_back(addListing(QStringLiteral("ebay"), QStringLiteral("Lot %1").arg(n)));
  const auto before = forms(items);
  // Built like ScratchPair, but through the list: a blank listing with quantity 0 and its copy, in
  // which a SKU and a price of 3 are then typed.
  auto scratch = list->NewItem(nullptr, false, false);
  scratch->site()->SetRawValue(QStringLiteral("ebay"));
  scratch->qty()->SetRawValue(Variant(0));
  auto edited = std::dynamic_pointer_cast<CUsrBatchItem>(scratch->Copy());
  ASSERT_TRUE(edited);
  edited->SKU()->SetRawValue(QStringLiteral("LOT-9"));
  edited->Length()->SetRawValue(Money{30000});

  int commits = 0;
  QStringList committedSkus;
  MultiItemApplier applier(*scratch, *edited, MultiItemApplier::Rules::Listing);
  applier.setCommit([&](CUsrBatchItem& item) {
    // Calls 1 and 2 commit the change, and call 3 fails before anything is committed. Calls 4 and
    // 5 are those that put listings 1 and 2 back, so they have to succeed. Listings 4 and 5 are
    // never committed in this run.
    if (++commits == 3) return false;
    committedSkus << item.SKU()->ValueText();
    return item.CommitModify();
  });
  EXPECT_EQ(applier.Run(items, false), MultiItemApplier::Outcome::NotCommitted);
  // The message names the listing whose commit failed, not the ones put back.
  EXPECT_TRUE(applier.message().contains(QStringLiteral("'Lot 3'"))) << applier.message().toStdString();
  // Listings 1 and 2 were committed with the change, then committed again as they were.
  EXPECT_EQ(committedSkus, (QStringList{QStringLiteral("LOT-9"), QStringLiteral("LOT-9"), QString(), QString()}));
  EXPECT_EQ(forms(items), before);

  // Without the failure all five take the change.
  applier.setCommit([](CUsrBatchItem& item) { return item.CommitModify(); });
  // The same applier is run a second time, so the failed run must not have left anything behind in
  // it or in the listings.
  EXPECT_EQ(applier.Run(items, false), MultiItemApplier::Outcome::Applied);
  for (const auto& i : items) {
    EXPECT_EQ(i->SKU()->ValueText(), QStringLiteral("LOT-9"));
    EXPECT_EQ(i->Length()->CurrencyValue().scaled, 30000);
  }
  // No editor owns this pair, so the test releases both, the copy before the listing it was made
  // from.
  Utilities::ReleaseItem(DatItemRef(edited));
  Utilities::ReleaseItem(DatItemRef(scratch));
}

TEST_F(MultiItemEdit, ChangeSiteIsRefusedWhileSeveralListingsAreEdited) {
  auto items = threeAuctions();
  frmBatchListing* editor = openMulti(items);
  ASSERT_TRUE(editor);
  // Dropping earlier questions lets the next check ask for exactly one message, with exactly this
  // text.
  boxes.asked.clear();
  editor->PerformChangeSite();
  EXPECT_EQ(boxes.asked, QStringList{QStringLiteral("QdPro: You cannot change the site while you edit multiple items !")});
  EXPECT_EQ(editor->site()->Id(), QStringLiteral("ebay"));
}

// Picks in the chooser the site that the listing already has and checks that the editor's site,
// the chosen duration and the edit copy come through untouched.
TEST_F(MultiItemEdit, ChangeSiteToTheSameSiteOtherThanEbayChangesNothing) {
  auto item = addListing(QStringLiteral("yahoo"), QStringLiteral("Tin box"));
  ASSERT_TRUE(frmBatchListing::open(*main, batch, item, frmBatchListing::Request{}));
  frmBatchListing* editor = openEditor<frmBatchListing>();
  ASSERT_TRUE(editor);
  const auto site = editor->site();
  QComboBox* duration = editor->CtlSite1->durationCombo();
  // A choice that lives in the combo box so far; setting up the site page again could lose it.
  // Were the duration not on offer, findText would give -1 and the box would go blank, and the
  // check of its text at the end would fail.
  duration->setCurrentIndex(duration->findText(CtlSite::durationText(5)));
  // Taken after the duration was picked, so the comparison covers the site change alone.
  const QString copyBefore = storedForm(*editor->editCopy());
  boxes.asked.clear();
  {
    // A window other than the site chooser is closed, so that the call that opened it can return.
    WhenShown choose([](QWidget* w) {
      auto* dialog = qobject_cast<frmSiteSelect*>(w);
      if (!dialog) {
        w->close();
        return;
      }
      test::chooseSite(*dialog, QStringLiteral("Yahoo!"));
      QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    editor->PerformChangeSite();
    EXPECT_TRUE(choose.shown());
  }
  // The site's panel was not hosted again (it would have been refused once more),
  // and the seller's choices on the site page stay.
  EXPECT_TRUE(boxes.asked.isEmpty()) << boxes.asked.join(QLatin1Char('|')).toStdString();
  // The editor still holds the site it had before the call.
  EXPECT_EQ(editor->site(), site);
  EXPECT_EQ(duration->currentText(), CtlSite::durationText(5));
  EXPECT_EQ(storedForm(*editor->editCopy()), copyBefore);
  EXPECT_FALSE(editor->editCopy()->IsModified());
}
