/*
 * Answers the eBay panel's questions from the application object, fetching what it needs on each
 * call and caching nothing here. Where a record it checks for is missing, the answer falls back to
 * null, zero, empty text or false, except that confirmPaidOptions() falls back to true.
 */
#include "EbayCoreServices.h"

#include "app/AppMembers.h"
#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "app/ListingTexts.h"
#include "foundation/host/IImageLookup.h"
#include "foundation/records/CDatFieldString.h"

namespace ky {

namespace {

// Null without a site list, so both callers test the result before using it.
std::shared_ptr<CGblSite> ebaySite() {
  const auto sites = KyGlobals::KyApp().memberAs<CGblSiteList>(AppMember::SiteList);
  return sites ? sites->SiteByNum(KyGlobals::EBAY_ID()) : nullptr;
}

}  // namespace

QString EbayCoreServices::paymentText(bool autopay, const QString& listingType) const {
  return GetPaymentBySiteNum(KyGlobals::EBAY(), QStringLiteral(", "), autopay, listingType);
}

bool EbayCoreServices::libraryHasPicture(const QString& name) const {
  const ObjectRef library = KyGlobals::KyApp().ImgList();
  // The cast gives null both for a missing library and for one that does not implement
  // IImageLookup; either way the picture counts as not held.
  const auto* lookup = dynamic_cast<const IImageLookup*>(library.get());
  return lookup && lookup->holds(name);
}

std::shared_ptr<const Dictionary> EbayCoreServices::storeDurations() const {
  const auto site = ebaySite();
  return site ? site->StoreDurations() : nullptr;
}

int EbayCoreServices::maxSubtitleLength() const {
  const auto site = ebaySite();
  return site ? site->maxSubtitleLength() : 0;
}

QString EbayCoreServices::storeCategoriesText() const {
  const auto prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
  return prefs && prefs->EbayStoreCategs() ? prefs->EbayStoreCategs()->text() : QString();
}

bool EbayCoreServices::confirmPaidOptions() const {
  const auto cfg = KyGlobals::KyApp().cfg();
  return cfg ? cfg->ConfirmCheckEBayPromo() : true;
}

}  // namespace ky
