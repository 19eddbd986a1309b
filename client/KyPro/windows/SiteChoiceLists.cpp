/*
 * Runs a site list and two combo boxes, for category and listing type, as one choice. fill() loads
 * them from the site catalogue and must come before the select methods, which look only among the
 * entries present. Entry 0 of each combo box is a prompt, so an index below 1 means nothing
 * chosen. confirm() and complete() test the same conditions, the first with a warning, the second
 * silently. remember() writes the choice to the configuration, from which a later window can
 * preselect it.
 */
#include "windows/SiteChoiceLists.h"

#include <QComboBox>
#include <QListWidget>

#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "shell/ShellMessages.h"

namespace ky {

namespace {

// These captions are also compared with the combo box's text and written to the configuration by
// remember(), so a changed wording no longer matches a value saved earlier.
const QString kAuction = QStringLiteral("Auction");
const QString kFixedPrice = QStringLiteral("Fixed Price");

// Null when there is no list or it is of another type; the callers check for that.
std::shared_ptr<CGblSiteList> catalogue() {
  return std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList());
}

// Always answers false, so that confirm() can show the warning and refuse in one statement.
bool warn(const QString& text, const QString& title) {
  ShellMessages::ask(title, text, ShellMessages::Buttons::Ok, ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
  return false;
}

}  // namespace

SiteChoiceLists::SiteChoiceLists(QListWidget* sites, QComboBox* categories, QComboBox* listingTypes)
    : m_sites(sites), m_categories(categories), m_listingTypes(listingTypes) {
  m_categories->addItem(QStringLiteral("Select category"), 0);
  m_listingTypes->addItem(QStringLiteral("Select listing type"), 0);
}

QString SiteChoiceLists::cfg(const QString& key) {
  const auto c = KyGlobals::KyApp().cfg();
  return c ? c->CfgValue(kSection, key) : QString();
}

void SiteChoiceLists::setCfg(const QString& key, const QString& value) {
  // A value that cannot be written only means no preselection next time.
  if (const auto c = KyGlobals::KyApp().cfg()) c->setCfgValue(kSection, key, value);
}

// Blanks around the number are accepted: " 12 " gives 12. A missing or unreadable value gives 0.
qint32 SiteChoiceLists::rememberedSite() {
  bool ok = false;
  const qint32 number = cfg(kLastSite).trimmed().toInt(&ok);
  return ok ? number : 0;
}

void SiteChoiceLists::fill(bool withStoreSite) {
  // Silences the site list only; the two combo boxes still send their signals while they are
  // refilled.
  const QSignalBlocker block(m_sites);
  m_sites->clear();
  while (m_categories->count() > 1) m_categories->removeItem(1);
  while (m_listingTypes->count() > 1) m_listingTypes->removeItem(1);
  m_categoryTypes.clear();
  m_categories->setCurrentIndex(0);
  m_listingTypes->setCurrentIndex(0);
  const auto sites = catalogue();
  if (!sites) return;
  for (const auto& site : sites->sites()) {
    if (!site) continue;
    if (site->num() == KyGlobals::STOREFRONT_ID() && !withStoreSite) continue;
    auto* entry = new QListWidgetItem(site->FullName(), m_sites);
    entry->setData(Qt::UserRole, int(site->num()));
    // Categories are taken from this one site. The combo box shows the description, and the map
    // leads from that description to the category type that category() returns.
    if (site->num() == KyGlobals::EBAYMOTORS_ID()) {
      if (const auto top = site->Categories()) {
        int j = 1;
        for (const auto& grp : top->GrpChildren()) {
          if (!grp) continue;
          m_categories->addItem(grp->desc(), j++);
          m_categoryTypes.insert(grp->desc(), grp->CatType());
        }
      }
      m_categories->setCurrentIndex(0);
    }
    // A count of 1 means that only the prompt is there, so the first site that allows fixed prices
    // adds the three types and later ones do not repeat them.
    if (site->AllowFixedPrice() && m_listingTypes->count() == 1) {
      m_listingTypes->addItem(kAuction, 1);
      m_listingTypes->addItem(kFixedPrice, 2);
      m_listingTypes->addItem(KyGlobals::EBAY_STORE_LABEL(), 3);
      m_listingTypes->setCurrentIndex(0);
    }
  }
  // Leaves the list with neither a selection nor a current row, so selectedSite() is null until a
  // site is picked.
  m_sites->clearSelection();
  m_sites->setCurrentRow(-1);
}

std::shared_ptr<CGblSite> SiteChoiceLists::selectedSite() const {
  const QListWidgetItem* entry = m_sites->currentItem();
  // The current entry can be unselected, as after a cleared selection, so both are required.
  if (!entry || !entry->isSelected()) return nullptr;
  const auto sites = catalogue();
  return sites ? sites->SiteByNum(qint16(entry->data(Qt::UserRole).toInt())) : nullptr;
}

// Sends no signal from the list, so whatever depends on the chosen site must be updated by the
// caller. When the number is not listed, such as the store site after fill(false), the answer is
// false and the earlier selection stays.
bool SiteChoiceLists::selectSiteNumber(qint32 number) {
  const QSignalBlocker block(m_sites);
  for (int i = 0; i < m_sites->count(); ++i)
    if (m_sites->item(i)->data(Qt::UserRole).toInt() == number) {
      m_sites->setCurrentRow(i);
      m_sites->item(i)->setSelected(true);
      return true;
    }
  return false;
}

void SiteChoiceLists::selectListingType(const QString& caption) {
  // A caption that is not found gives -1, which falls back to the prompt.
  const int i = m_listingTypes->findText(caption);
  m_listingTypes->setCurrentIndex(i > 0 ? i : 0);
}

// Compares the types behind the captions, starting after the prompt. An empty or unknown type ends
// at the prompt.
void SiteChoiceLists::selectCategoryType(const QString& type) {
  int found = 0;
  for (int i = 1; i < m_categories->count(); ++i)
    if (!type.isEmpty() && m_categoryTypes.value(m_categories->itemText(i)) == type) {
      found = i;
      break;
    }
  m_categories->setCurrentIndex(found);
}

QString SiteChoiceLists::category() const { return m_categoryTypes.value(m_categories->currentText()); }

// The prompt gives "false" too, the same as an auction, so the result means a choice only once
// confirm() or complete() has answered true.
QString SiteChoiceLists::listingType() const {
  const QString t = m_listingTypes->currentText();
  if (t == kFixedPrice) return QStringLiteral("true");
  if (t == KyGlobals::EBAY_STORE_LABEL()) return QStringLiteral("store");
  return QStringLiteral("false");
}

// The reverse of listingType(); an empty or unknown type gives the auction caption, not the
// prompt.
QString SiteChoiceLists::listingTypeCaption(const QString& type) {
  return type == QLatin1String("true")    ? kFixedPrice
         : type == QLatin1String("store") ? KyGlobals::EBAY_STORE_LABEL()
                                          : kAuction;
}

// Stops at the first missing choice, so the seller sees one warning at a time. Category and
// listing type are demanded only where the site calls for them.
bool SiteChoiceLists::confirm() const {
  const auto site = selectedSite();
  if (!site) return warn(QStringLiteral("Please select a site !"), QStringLiteral("Site ?"));
  if (site->num() == KyGlobals::EBAYMOTORS_ID() && m_categories->currentIndex() < 1)
    return warn(QStringLiteral("Please select a category !"), QStringLiteral("Category ?"));
  if (site->AllowFixedPrice() && m_listingTypes->currentIndex() < 1)
    return warn(QStringLiteral("Please select a listing type !"), QStringLiteral("Listing type ?"));
  return true;
}

bool SiteChoiceLists::complete(const CGblSite& site) const {
  if (site.num() == KyGlobals::EBAYMOTORS_ID() && m_categories->currentIndex() < 1) return false;
  return !(site.AllowFixedPrice() && m_listingTypes->currentIndex() < 1);
}

// A choice the site does not call for is not written, so the value from an earlier site stays. The
// category is saved as its type and the listing type as its caption, which are the forms
// selectCategoryType() and selectListingType() take.
void SiteChoiceLists::remember(const CGblSite& site) const {
  setCfg(kLastSite, QString::number(site.num()));
  if (site.num() == KyGlobals::EBAYMOTORS_ID()) setCfg(kLastCategory, category());
  if (site.AllowFixedPrice()) setCfg(kLastListingType, m_listingTypes->currentText());
}

}  // namespace ky
