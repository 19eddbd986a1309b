#pragma once

#include <QMap>
#include <QString>
#include <memory>

class QComboBox;
class QListWidget;

namespace ky {

class CGblSite;

// The three lists the site dialogs share: the sites of the catalogue, the category
// groups of eBay Motors and the listing types, with the choices remembered in
// section "general" of the configuration file. The dialogs own the widgets; this
// fills them, selects in them and reads them.
class SiteChoiceLists {
 public:
  static inline const QString kSection = QStringLiteral("general");
  static inline const QString kLastSite = QStringLiteral("LastSelectedSite");
  static inline const QString kLastCategory = QStringLiteral("LastCategoryType");
  static inline const QString kLastListingType = QStringLiteral("LastListingType");

  SiteChoiceLists(QListWidget* sites, QComboBox* categories, QComboBox* listingTypes);

  // Lists every site of the catalogue (the store site only with withStoreSite), the
  // eBay Motors groups and, when a site allows fixed price, the three listing types
  // once; nothing selected, the two lists on their first entry.
  void fill(bool withStoreSite);
  // The site selected in the list, or none.
  std::shared_ptr<CGblSite> selectedSite() const;
  // Selects the entry of the site with that number; false when it is not listed.
  bool selectSiteNumber(qint32 number);
  // Selects the first listing type with that caption, else the first entry.
  void selectListingType(const QString& caption);
  // Selects the group of that category type, else the first entry.
  void selectCategoryType(const QString& type);
  // The category type of the chosen group, "" without one.
  QString category() const;
  // "false", "true" or "store" for the chosen listing type; "false" without one.
  QString listingType() const;
  // The caption of a listing type text ("true" "Fixed Price", "store" "eBay Store",
  // anything else "Auction").
  static QString listingTypeCaption(const QString& type);

  // The checks of OK: a site, for eBay Motors a group, for a fixed-price site a
  // listing type. Each refusal is a warning; false when one was refused.
  bool confirm() const;
  // Whether site has every choice it needs.
  bool complete(const CGblSite& site) const;
  // Writes the choices for site into the configuration file.
  void remember(const CGblSite& site) const;

  // A remembered value; "" when it cannot be read. Writing never fails the dialog.
  static QString cfg(const QString& key);
  static void setCfg(const QString& key, const QString& value);
  // The remembered site number; 0 when missing or unreadable.
  static qint32 rememberedSite();

 private:
  QListWidget* m_sites;
  QComboBox* m_categories;
  QComboBox* m_listingTypes;
  QMap<QString, QString> m_categoryTypes;  // group description -> category type
};

}  // namespace ky
