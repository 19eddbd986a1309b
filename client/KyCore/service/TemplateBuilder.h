#pragma once

#include <QSize>
#include <QString>

#include "foundation/base/Dictionary.h"
#include "service/TemplateDetails.h"

namespace ky {

class CUsrPrefs;
class CUsrTemplate;

// One run of the preview's replacements over a template text: the listing's own
// content and the seller's preferences go into their placeholders in a fixed
// order, the visible flags of one step read by later ones. Preferences are read
// when a step runs. A builder serves one call and is dropped afterwards.
class TemplateBuilder {
 public:
  TemplateBuilder(const CUsrTemplate& tmpl, const TemplateDetails& details, const Dictionary& listingData);

  // Every step in order on text; a step that fails ends the run with the text
  // reached so far (logged).
  void do_replacements(QString& text);

  // ----- the steps (public for the template's members and the tests)
  void replace_attributes(QString& text) const;
  void replace_description(QString& text) const;
  QString GetPaymentStr() const;
  QString GetShippingStr() const;
  QString GetCheckoutStr() const;
  QString GetAdditionalInfoStr(const QString& text, bool* shown) const;
  QString GetStorePromoStr(const QString& site, const QString& link) const;
  void replace_custom_sections(QString& text, bool* customBoxShown) const;
  void replace_standard_sections(QString& text, bool payment, bool shipping, bool checkout, bool additional) const;
  void replace_navlinks(QString& text, bool payment, bool shipping, bool checkout, bool additional, bool customBox) const;
  void replace_images(QString& text) const;
  void replace_glint_block(QString& text) const;
  void replace_misc_text(QString& text) const;
  bool replace_counter(QString& text) const;
  void replace_storefront_placeholders(QString& text) const;
  void replace_sku(QString& text) const;
  void replace_custom_links(QString& text) const;
  void remove_KY_placeholders(QString& text) const;

  // The table of one item-specifics dictionary ("&nbsp;" when it has none to show).
  QString item_specifics_table(const Dictionary& values) const;
  // A picture tag wrapped in the link to the full-size picture.
  static QString add_image_link(const QString& address, const QString& tag);
  // Width and height of the Glintline window for an aspect ratio "w:h".
  static QSize glint_window_size(const QString& aspectRatio, int displayWidth);
  // Numbered picture places 2..k present in the text (0 without "KY_Image_2").
  static int count_image_placeholders(const QString& text);

 private:
  QString listing(const char* key) const;
  QString card_list(bool logos) const;
  QString build_image_rest(const QString& layoutText, const QStringList& pictures, int first) const;

  const CUsrTemplate& m_tmpl;
  const TemplateDetails& m_details;
  const Dictionary& m_data;
  CUsrPrefs* m_prefs;
  int m_version;
};

}  // namespace ky
