// The panel's behaviour around the dictionary: the listing kinds, the multi-edit
// lock, the paid-option question, the gallery list and its pictures, the item
// location and the payment text.
#include <gtest/gtest.h>

#include "EbayFlags.h"
#include "EbaySiteLogic.h"
#include "EbayTestSupport.h"

using namespace ky;
using namespace ky::test;

namespace {

using C = EbayControl;

// The tests drive one logic object through its public calls and then compare two things: the form
// state it shows and the dictionary it writes to.
class EbayPanel : public ::testing::Test {
 protected:
  // Calls init before FillForm, as the fill works on the dictionary and item facts handed over
  // there. A test may call this again to show another listing in the same logic object, which is
  // how leftovers from the listing before are found.
  void open(Pairs pairs, bool multiEdit = false, QStringList pictures = {"a.jpg", "b.jpg"}) {
    d = dictOf(pairs);
    EbayItemFacts item;
    item.multiEdit = multiEdit;
    item.pictures = pictures;
    logic.init(d, item, QStringLiteral("pa"));
    logic.FillForm();
  }
  // Returns a reference to the live state, so a test that needs the state of an earlier moment
  // must copy it.
  const EbayFormState& form() const { return logic.form(); }

  // Declared before the logic, which is constructed with it: members are built in this order and
  // destroyed in reverse. Tests change its answers later, and the logic sees the new values.
  EbayTestServices services;
  EbaySiteLogic logic{services};
  // Shared with the logic, so what the panel writes can be read here directly.
  std::shared_ptr<Dictionary> d;
};

TEST_F(EbayPanel, AnEmptyDictionaryShowsTheDefaultsOfANewPanel) {
  open({});
  // Filling is not read-only: an empty dictionary gains the default shipping payment.
  EXPECT_EQ(entries(*d), QStringList{"buyerPaysShippingFixed=on"});
  EXPECT_EQ(form().shipment, 0);
  EXPECT_EQ(form().destination, EbayDestination::None);
  EXPECT_EQ(form().gallery, EbayGallery::No);
  EXPECT_FALSE(form().isEnabled(C::GalleryList));
  EXPECT_FALSE(form().isEnabled(C::AddPicture));
  // Relies on the order of the enum: the controls from 0 up to AutoRelist index the check array
  // directly. A control inserted among them becomes part of this check.
  for (int i = 0; i <= static_cast<int>(C::AutoRelist); ++i) EXPECT_EQ(form().check[static_cast<size_t>(i)], 0) << i;
  EXPECT_EQ(form().durations.selected(), 0);
  EXPECT_EQ(form().categories.text(), QStringLiteral("None"));
  EXPECT_EQ(form().region, 0);
  // Without a stored country there is no choice at all, -1, while a missing region falls on the
  // prompt at position 0.
  EXPECT_EQ(form().country, -1);
  // The item's pictures are offered; without a stored gallery picture none is chosen.
  EXPECT_EQ(form().galleryPictures.count(), 2);
  EXPECT_FALSE(form().galleryPictures.hasSelection());
  EXPECT_TRUE(logic.formFilled());

  // With several listings edited at once the two store lists start without a choice, where a
  // single listing gets the first duration and "None".
  open({}, true);
  EXPECT_FALSE(form().durations.hasSelection());
  EXPECT_FALSE(form().categories.hasSelection());
}

TEST_F(EbayPanel, NothingOfTheListingShownBeforeCarriesOverToTheNext) {
  // The key "zip" holds a region number, not a postal code: 39 is "AZ-Phoenix" at position 2. The
  // duration "3" is the second of the offered 1, 3 and GTC, hence selection 1.
  open({{"zip", "39"}, {"countryid", "2"}, {"ebay_st_duration", "3"}, {"shippingInternationally", "worldwide"},
        {"gallery", "2"}});
  EXPECT_EQ(form().region, 2);
  EXPECT_EQ(form().durations.selected(), 1);
  // The same keys again with values that match no entry, and no country. A fill that skipped
  // unknown values instead of resetting would still show region 2 and the country chosen before.
  open({{"zip", "999"}, {"ebay_st_duration", "45"}, {"shippingInternationally", "elsewhere"}, {"gallery", "9"}});
  EXPECT_EQ(form().region, 0);
  EXPECT_EQ(form().country, -1);
  EXPECT_FALSE(form().durations.hasSelection());
  // A duration outside the list is kept as text beside it, so the stored value is not lost from
  // view.
  EXPECT_EQ(form().unlistedDuration, QStringLiteral("45"));
  EXPECT_EQ(form().destination, EbayDestination::None);
  EXPECT_EQ(form().gallery, EbayGallery::No);
  // The form falls back to No, but the fill leaves the unknown stored value alone.
  EXPECT_EQ(d->item(QStringLiteral("gallery")).toString(), QStringLiteral("9"));
}

TEST_F(EbayPanel, TheFillWritesTheDestinationBackWithoutBlanksAndEnablesTheRegionsOnlyForRegions) {
  open({{"shippingInternationally", " siteplusregions "}, {"asia", "on"}});
  EXPECT_EQ(d->item(QStringLiteral("shippingInternationally")).toString(), QStringLiteral("siteplusregions"));
  EXPECT_TRUE(form().isEnabled(C::Asia));
  EXPECT_EQ(form().value(C::Asia), 1);
  // Choosing a destination writes its key at once, without waiting for the form to be read.
  logic.chooseDestination(EbayDestination::SiteOnly);
  EXPECT_FALSE(form().isEnabled(C::Asia));
  EXPECT_EQ(form().value(C::Asia), 1);  // the tick and the flag stay
  EXPECT_TRUE(EbayFlags::IsOn(*d, QStringLiteral("asia")));
  EXPECT_EQ(d->item(QStringLiteral("shippingInternationally")).toString(), QStringLiteral("siteonly"));
}

TEST_F(EbayPanel, PaidOptionsAreAskedAfterTheFillOnlyAndARefusalUndoesThem) {
  services.confirm = true;
  services.answer = false;
  // All four stored options are paid ones or belong to one, yet the fill ticks them without
  // asking, although questions are switched on and would be refused.
  open({{"superfeatured", "on"}, {"gallery", "2"}, {"giftIconorig", "32"}, {"GiftWrapper", "1"}});
  EXPECT_EQ(services.questions, 0);
  EXPECT_EQ(form().value(C::Featured), 1);
  EXPECT_EQ(form().gallery, EbayGallery::Feature);

  // The refused tick is taken back and its key never stays in the dictionary.
  logic.setCheck(C::Bold, 1);
  EXPECT_EQ(services.questions, 1);
  EXPECT_EQ(form().value(C::Bold), 0);
  EXPECT_FALSE(d->Exists(QStringLiteral("bold")));

  // The gallery stands at Feature after the fill, so it is first set to No. The refused change to
  // Yes then has to return to No, with "0" stored and the picture list disabled.
  logic.chooseGallery(EbayGallery::No);
  logic.chooseGallery(EbayGallery::Yes);
  EXPECT_EQ(form().gallery, EbayGallery::No);
  EXPECT_EQ(d->item(QStringLiteral("gallery")).toString(), QStringLiteral("0"));
  EXPECT_FALSE(form().isEnabled(C::GalleryList));

  // Untick first, so that the second call is a real change that raises the question. Gift wrap
  // depends on the icon: with the icon refused it is neither ticked nor enabled.
  logic.setCheck(C::Icon, 0);
  logic.setCheck(C::Icon, 1);
  EXPECT_EQ(form().value(C::Icon), 0);
  EXPECT_EQ(form().value(C::GiftWrap), 0);
  EXPECT_FALSE(form().isEnabled(C::GiftWrap));

  // The private auction and the regions are not paid options.
  logic.setCheck(C::Private, 1);
  // The answer is still a refusal at this point, so the stored flag shows that none was applied to
  // this box.
  EXPECT_EQ(d->item(QStringLiteral("private")).toString(), QStringLiteral("on"));

  services.answer = true;
  logic.setCheck(C::Highlight, 1);
  EXPECT_EQ(d->item(QStringLiteral("hilite")).toString(), QStringLiteral("on"));
  // With confirmation switched off the option is set without a question, which the unchanged
  // counter proves.
  services.confirm = false;
  const int asked = services.questions;
  logic.setCheck(C::CatFeatured, 1);
  EXPECT_EQ(services.questions, asked);
  EXPECT_EQ(d->item(QStringLiteral("featured")).toString(), QStringLiteral("on"));
}

TEST_F(EbayPanel, ListingKindsEnableTheirOptions) {
  open({{"gallery", "2"}, {"featured", "on"}, {"private", "on"}, {"giftIconorig", "32"}, {"auto_resubmit", "true"},
        {"auto_resubmit_counter", "4"}, {"ebay_st_featured", "on"}});
  // Kind 3 enables the store options and switches the others off. Disabling also clears: ticks go
  // to 0, their keys leave the dictionary, and the gallery is put back to No with "0" stored.
  logic.EnableControls(3);
  EXPECT_EQ(form().gallery, EbayGallery::No);
  EXPECT_EQ(d->item(QStringLiteral("gallery")).toString(), QStringLiteral("0"));
  EXPECT_FALSE(form().isEnabled(C::GalleryFeature));
  for (C box : {C::Featured, C::CatFeatured, C::Private, C::Icon}) {
    EXPECT_EQ(form().value(box), 0) << static_cast<int>(box);
    EXPECT_FALSE(form().isEnabled(box)) << static_cast<int>(box);
  }
  EXPECT_FALSE(d->Exists(QStringLiteral("featured")));
  EXPECT_FALSE(d->Exists(QStringLiteral("private")));
  EXPECT_EQ(form().value(C::AutoRelist), 0);
  EXPECT_FALSE(form().isEnabled(C::AutoRelist));
  // The relist count loses its choice together with the auto relist tick, although the dictionary
  // was opened with 4.
  EXPECT_EQ(form().relistCount, -1);
  EXPECT_TRUE(form().isEnabled(C::SearchFeatured));
  EXPECT_TRUE(form().isEnabled(C::StoreDuration));

  // Kind 1 reverses the enabling, and now the store option loses its flag.
  logic.EnableControls(1);
  for (C box : {C::Featured, C::CatFeatured, C::Private, C::Icon, C::GalleryFeature, C::AutoRelist}) {
    EXPECT_TRUE(form().isEnabled(box)) << static_cast<int>(box);
  }
  // Enabling a box does not bring back the tick that an earlier kind cleared.
  EXPECT_EQ(form().value(C::Featured), 0);
  EXPECT_FALSE(form().isEnabled(C::SearchFeatured));
  EXPECT_FALSE(d->Exists(QStringLiteral("ebay_st_featured")));
  EXPECT_FALSE(form().isEnabled(C::StoreDuration));

  // Ticked under kind 1, where the box is enabled, so that kind 2 has a flag to remove.
  logic.setCheck(C::Private, 1);
  logic.EnableControls(2);
  EXPECT_FALSE(form().isEnabled(C::Private));
  EXPECT_FALSE(d->Exists(QStringLiteral("private")));

  // Must be a copy: form() returns a reference, and a reference would compare the state with
  // itself.
  const EbayFormState before = form();
  const QStringList dictBefore = entries(*d);
  // A kind the panel does not know changes neither the enabled controls nor the dictionary.
  logic.EnableControls(7);
  EXPECT_EQ(form().enabled, before.enabled);
  EXPECT_EQ(entries(*d), dictBefore);
}

TEST_F(EbayPanel, AMultiEditPanelKeepsOnlyLocationRelistAndStoreEditable) {
  open({}, true);
  for (C c : {C::ShipmentOptionsFrame, C::Shipment, C::ShipRegions, C::Caribbean, C::Bold, C::GiftShip, C::GalleryNo,
              C::GalleryList, C::AddPicture, C::CheckoutButton, C::Subtitle})
    EXPECT_FALSE(form().isEnabled(c)) << static_cast<int>(c);
  EXPECT_FALSE(form().pricingLinkVisible);
  for (C c : {C::AutoRelist, C::StoreDuration, C::StoreCategory}) EXPECT_TRUE(form().isEnabled(c));
  // Kind 1 enables Featured on a panel for one listing. Here the multi-edit lock has to win over
  // it, while auto relist stays open.
  logic.EnableControls(1);
  EXPECT_FALSE(form().isEnabled(C::Featured));
  EXPECT_TRUE(form().isEnabled(C::AutoRelist));
}

TEST_F(EbayPanel, GalleryPicturesFollowTheItemAndTheLibrary) {
  open({{"gallery", "1"}, {"galleryurl", "lib.jpg"}});
  // The item's two pictures plus "lib.jpg", which is no item picture but is known to the library
  // and therefore joins the list.
  EXPECT_EQ(form().galleryPictures.count(), 3);
  EXPECT_EQ(form().galleryPictures.text(), QStringLiteral("lib.jpg"));

  // The pictures change: the library picture is offered again and stays chosen.
  logic.picturesChanged({QStringLiteral("b.jpg")});
  EXPECT_EQ(form().galleryPictures.text(), QStringLiteral("lib.jpg"));
  EXPECT_EQ(d->item(QStringLiteral("galleryurl")).toString(), QStringLiteral("lib.jpg"));

  // An item picture that goes takes the gallery picture with it.
  logic.selectGalleryPicture(0);
  logic.galleryLostFocus();
  EXPECT_EQ(d->item(QStringLiteral("galleryurl")).toString(), QStringLiteral("b.jpg"));
  // The library knows "b.jpg" too, but it was an item picture, so it is dropped where "lib.jpg"
  // was kept.
  logic.picturesChanged({QStringLiteral("c.jpg")});
  EXPECT_FALSE(d->Exists(QStringLiteral("galleryurl")));
  // The new item picture is shown as the choice although no gallery key is stored for it yet.
  EXPECT_EQ(form().galleryPictures.text(), QStringLiteral("c.jpg"));

  // Add: refused while the album shows the enlargeable pictures; otherwise the
  // last of the selected pictures is the gallery picture.
  EXPECT_FALSE(logic.addGalleryPictures({QStringLiteral("x.jpg")}, true));
  // The refused call must leave the list untouched, with "c.jpg" alone.
  EXPECT_EQ(form().galleryPictures.count(), 1);
  EXPECT_TRUE(logic.addGalleryPictures({QStringLiteral("x.jpg"), QStringLiteral("y.jpg")}, false));
  // One item picture and the two added ones. Unlike a change in the list, adding stores the
  // gallery picture straight away.
  EXPECT_EQ(form().galleryPictures.count(), 3);
  EXPECT_EQ(form().galleryPictures.text(), QStringLiteral("y.jpg"));
  EXPECT_EQ(d->item(QStringLiteral("galleryurl")).toString(), QStringLiteral("y.jpg"));

  // A name the library does not know leaves the list without a choice.
  open({{"gallery", "1"}, {"galleryurl", "nowhere.jpg"}});
  EXPECT_FALSE(form().galleryPictures.hasSelection());
}

TEST_F(EbayPanel, ShippingPaymentIsWrittenWhenTheListLosesTheFocus) {
  // An older shipping key: the fill turns it into buyerPaysShippingFixed, which is why that key
  // exists below.
  open({{"buyerPaysShippingActual", "on"}});
  logic.selectShipment(1);
  // Selecting alone does not write, so the old payment key is still there until the focus is lost.
  EXPECT_TRUE(d->Exists(QStringLiteral("buyerPaysShippingFixed")));
  logic.shipmentLostFocus();
  // Comparing the whole dictionary shows that the payment keys exclude each other: writing one
  // removes the rest.
  EXPECT_EQ(entries(*d), QStringList{"sellerPaysShipping=on"});
  logic.selectShipment(0);
  logic.shipmentLostFocus();
  EXPECT_EQ(entries(*d), QStringList{"buyerPaysShippingFixed=on"});
}

TEST_F(EbayPanel, TheItemLocationSummaryAndTheRegionAndCountryLookUps) {
  // The zip and country fields are stored numbers, the region and countryPosition fields are
  // places in the lists. Region number 3 stands at 53, and country id 1 at 0.
  struct Row {
    const char* location;
    const char* zip;
    const char* country;
    int region;
    int countryPosition;
    const char* summary;
  };
  // A break follows the location only when it is not empty or blank, and blanks are kept as typed.
  // "2.4" is read as country 2, position 1. An unknown region shows the prompt; an unknown country
  // leaves the text ending in the break after the region.
  const Row rows[] = {{"Austin, TX", "3", "1", 53, 0, "Austin, TX\r\nTX-Austin\r\nUnited States"},
                      {"   ", "39", "227", 2, 226, "   AZ-Phoenix\r\nReunion"},
                      {"", "999", "2.4", 0, 1, "Choose the region nearest to you\r\nCanada"},
                      {"", "x", "abc", 0, -1, "Choose the region nearest to you\r\n"},
                      {"", "60", "0", 9, -1, "CA-San Jose\r\n"}};
  for (const Row& r : rows) {
    open({{"location", r.location}, {"zip", r.zip}, {"countryid", r.country}});
    EXPECT_EQ(form().region, r.region) << r.zip;
    EXPECT_EQ(form().country, r.countryPosition) << r.country;
    EXPECT_EQ(form().itemLocationText, QString::fromUtf8(r.summary)) << r.zip;
  }
  // Takes positions, not stored numbers: region 1 is "Do not list regionally", whose number is 0,
  // and country 2 is the United Kingdom, whose id is 3.
  logic.setItemLocation(QStringLiteral("Reno"), 1, 2);
  EXPECT_EQ(form().itemLocationText, QStringLiteral("Reno\r\nDo not list regionally\r\nUnited Kingdom"));
}

TEST_F(EbayPanel, ThePaymentTextShowsNoneWithoutAnAcceptedMethod) {
  open({});
  EXPECT_EQ(form().paymentText, QStringLiteral("PayPal"));
  services.payment.clear();
  EbayItemFacts item;
  item.fixedPrice = QStringLiteral("true");
  // The payment text is fetched again when the listing changes; clearing it in the services does
  // not alter the form by itself.
  logic.listingChanged(item);
  EXPECT_EQ(form().paymentText, QStringLiteral("(None)"));
}

TEST_F(EbayPanel, PaymentIsRequiredOnlyWhenTheWinnerIsToldHowToPay) {
  services.payment.clear();
  for (bool notify : {false, true}) {
    // Destination, location, region and country are all valid, so a missing payment method is the
    // one thing left to report.
    d = dictOf({{"shippingInternationally", "siteonly"}, {"location", "X"}, {"zip", "1"}, {"countryid", "1"}});
    EbayItemFacts item;
    item.winningBidderNotification = notify;
    logic.init(d, item, QString());
    logic.FillForm();
    // Starts as true in each round, so that a false afterwards can come only from this reading.
    bool valid = true;
    RecordingNotifier notes;
    logic.ReadForm(valid, &notes);
    EXPECT_EQ(valid, !notify);
    EXPECT_EQ(notes.invalid().size(), notify ? 1 : 0);
  }
}

TEST(EbaySiteDefault, IsANewDictionaryEachTime) {
  auto a = EbaySiteLogic::GetSiteDefault();
  EXPECT_EQ(entries(*a), (QStringList{"shippingInternationally=siteonly", "gallery=0"}));
  // Altering one result must not show in the next, as it would if all callers shared a single
  // dictionary.
  a->setItem(QStringLiteral("gallery"), QStringLiteral("1"));
  EXPECT_EQ(entries(*EbaySiteLogic::GetSiteDefault()), (QStringList{"shippingInternationally=siteonly", "gallery=0"}));
}

TEST(EbayFlagsTest, OnlyExactlyOnIsOn) {
  const auto d = dictOf({{"a", "on"}, {"b", "On"}, {"c", "true"}, {"d", ""}});
  EXPECT_TRUE(EbayFlags::IsOn(*d, QStringLiteral("a")));
  // Capitals, another word, an empty text and a missing key, "e", all count as off.
  for (const char* k : {"b", "c", "d", "e"}) EXPECT_FALSE(EbayFlags::IsOn(*d, QString::fromLatin1(k))) << k;
  // Switching off a flag that is not there adds no entry. Switching on "b" replaces "On" by "on"
  // and keeps its place in the order.
  EbayFlags::SetFlag(*d, QStringLiteral("e"), false);
  EbayFlags::SetFlag(*d, QStringLiteral("b"), true);
  EXPECT_EQ(entries(*d), (QStringList{"a=on", "b=on", "c=true", "d="}));
  // Off is stored as the absence of the key, not as a value.
  EbayFlags::SetFlag(*d, QStringLiteral("a"), false);
  EXPECT_EQ(entries(*d), (QStringList{"b=on", "c=true", "d="}));
}

}  // namespace
