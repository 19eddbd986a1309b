/*
 * Fills the placeholders of a listing template's HTML from the listing's data, the user's
 * preferences and the design details, giving a page for local display: pictures come from file
 * addresses and ordinary links are made inert. do_replacements drives the work on one string,
 * which each step edits in place. Several steps insert text that holds further placeholders, and a
 * later step fills those, so the order of the steps is part of the result. Flags found on the way
 * (payment, shipping, checkout, additional, customBox) decide which sections and navigation links
 * appear. Whatever is still unfilled at the end is cut out.
 */
#include "service/TemplateBuilder.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

#include "app/CGblCounter.h"
#include "app/CGblCounterList.h"
#include "app/CGblEbayAttribute.h"
#include "app/CGblEbayDomain.h"
#include "app/CGblEbayDomainList.h"
#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CKyAppConst.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/IUserPartners.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "app/IPreviewPicture.h"
#include "service/CUsrTemplate.h"
#include "service/TemplateDesign.h"
#include "service/TemplatesConsts.h"

namespace ky {
namespace {

const QString kCrlf = QStringLiteral("\r\n");

QString S(const char* name) { return TemplatesConsts::snippet(QString::fromLatin1(name)); }

using BoolField = CDatFieldBoolean* (CUsrPrefs::*)();
using TextField = CDatFieldString* (CUsrPrefs::*)();

// The two overloads are told apart by the type of the member pointer. Without preferences they
// give false and an empty text, so callers need no null check of their own.
bool pref(CUsrPrefs* prefs, BoolField f) { return prefs && (prefs->*f)()->flag(); }
QString pref(CUsrPrefs* prefs, TextField f) { return prefs ? (prefs->*f)()->text() : QString(); }

// A missing key, or a value that is not a CUtlArray, gives an empty list.
QStringList textsOf(const Dictionary& data, const char* key) {
  QStringList out;
  if (const auto array = data.item(QString::fromLatin1(key)).objectAs<CUtlArray>())
    for (const Variant& v : array->items()) out << v.toString();
  return out;
}

std::shared_ptr<CGblSite> siteOf(const QString& id) {
  const auto sites = std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList());
  return sites ? sites->SiteById(id) : nullptr;
}

// False also when the application's partner list does not offer IUserPartners.
bool partnerCounts(const char* name) {
  const auto* partners = dynamic_cast<IUserPartners*>(KyGlobals::KyApp().UsrPartnerList().get());
  return partners && partners->partnerAccepted(QString::fromLatin1(name));
}

QString hostAddress() {
  return QStringLiteral("file://") + TemplatesConsts::templatesFolder();
}

// The text between <tag> and </tag>; "" without them.
QString tagValue(const QString& text, const QString& tag) {
  // The tag must be written exactly so, without attributes and in the same letter case. For
  // KY_IMG_COLUMNS around "3" the result is "3".
  const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
  const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
  const qsizetype a = text.indexOf(open);
  if (a < 0) return QString();
  // Searched from behind the opening tag, so a closing tag that stands earlier in the text is not
  // paired with it.
  const qsizetype b = text.indexOf(close, a + open.size());
  if (b < 0) return QString();
  return text.mid(a + open.size(), b - a - open.size());
}

}  // namespace

// m_prefs stays null when the application's preferences are not a CUsrPrefs; pref() then answers
// with its defaults. The version is read once here and selects the V2 snippets throughout.
TemplateBuilder::TemplateBuilder(const CUsrTemplate& tmpl, const TemplateDetails& details, const Dictionary& listingData)
    : m_tmpl(tmpl),
      m_details(details),
      m_data(listingData),
      m_prefs(dynamic_cast<CUsrPrefs*>(KyGlobals::KyApp().UsrPrefs().get())),
      m_version(tmpl.version()) {}

QString TemplateBuilder::listing(const char* key) const { return m_data.item(QString::fromLatin1(key)).toString(); }

// The calls depend on each other. The description may bring in a misc text placeholder, and the
// standard sections bring in the "_Text" placeholders, so both precede the steps that fill these.
// The section flags must be known before the sections and navigation links are built. Link
// rewriting follows all steps that insert links, and the removal of leftovers comes last because
// it would otherwise delete placeholders still to be filled.
void TemplateBuilder::do_replacements(QString& text) {
  const TemplateDesign design(m_tmpl.Name(), m_details);
  design.replace_styles(text);
  text.replace(QStringLiteral("%%KY_Title_Data%%"), listing("title"));
  replace_attributes(text);
  replace_description(text);
  design.replace_theme_images(m_version, m_tmpl.ThemeGroup(), m_tmpl.ThemeName(), text);

  bool payment = false, shipping = false, checkout = false, additional = false, customBox = false;
  QString P = QStringLiteral("&nbsp;");
  if (pref(m_prefs, &CUsrPrefs::dispPayment)) {
    P = GetPaymentStr();
    payment = true;
  }
  text.replace(QStringLiteral("%%KY_Payment_Links%%"), P);
  // From here to the end of the method this local hides the helper S(), so snippets cannot be
  // fetched by that name below.
  QString S = QStringLiteral("&nbsp;");
  if (pref(m_prefs, &CUsrPrefs::dispShipping)) {
    S = GetShippingStr();
    // An empty shipping text hides the section, whereas payment is shown whenever its preference
    // is on.
    shipping = !S.trimmed().isEmpty();
  }
  text.replace(QStringLiteral("%%KY_Shipping%%"), S);
  QString C;
  if (listing("useCheckout").toLower() == QLatin1String("true")) {
    C = GetCheckoutStr();
    checkout = true;
  }
  text.replace(QStringLiteral("%%KY_Checkout_Static%%"), C);
  // The placeholder itself is passed in, so without a promotion A is that same placeholder. Once
  // written into the text it is filled by the storefront step or, for other themes, cut out at the
  // end.
  const QString A = GetAdditionalInfoStr(QStringLiteral("%%KY_Additional_Info%%"), &additional);
  replace_custom_sections(text, &customBox);
  replace_standard_sections(text, payment, shipping, checkout, additional);
  text.replace(QStringLiteral("%%KY_Custom_Title%%"), pref(m_prefs, &CUsrPrefs::TmplSectionHeader));
  design.replace_accent_images(text, customBox);
  replace_navlinks(text, payment, shipping, checkout, additional, customBox);
  replace_images(text);
  replace_glint_block(text);
  // P, S and C are written twice: first for the template's own placeholders, and here and below
  // for the "_Text" ones that the standard sections have added since.
  text.replace(QStringLiteral("%%KY_Payment_Links_Text%%"), P);
  text.replace(QStringLiteral("%%KY_Shipping_Text%%"), S);
  text.replace(QStringLiteral("%%KY_Additional_Info_Text%%"), A);
  replace_misc_text(text);
  // An unknown counter ends the work here. The text keeps what was filled so far, and the steps
  // below, including the removal of leftover placeholders, do not run.
  if (!replace_counter(text)) {
    kyLog(QStringLiteral("error doing the replacements : ") + m_tmpl.Name());
    return;
  }
  replace_storefront_placeholders(text);
  replace_sku(text);
  text.replace(QStringLiteral("%%KY_Checkout_Static_Text%%"), C);
  replace_custom_links(text);
  remove_KY_placeholders(text);
}

// ----- item specifics

QString TemplateBuilder::item_specifics_table(const Dictionary& values) const {
  static const QString none = QStringLiteral("&nbsp;");
  const auto site = siteOf(listing("site_id"));
  // A dictionary with two entries or fewer counts as having no specifics. This and the checks
  // below all fall back to a non-breaking space, so the caller always has something to insert.
  if (!site || !site->SupportsItemSpecific() || values.Count() <= 2) return none;
  const QString csId = KyGlobals::KyAppConst().CS_ID();
  if (!values.Exists(csId)) return none;
  const auto domains = std::dynamic_pointer_cast<CGblEbayDomainList>(KyGlobals::KyApp().EbayDomainList());
  const auto domain = domains ? domains->ebayDomainById(values.item(csId).toString()) : nullptr;
  if (!domain) return none;
  QString t = QStringLiteral("<table width=100% bgcolor=#e6e6ff border=1><TR><TD>") +
              QStringLiteral("<B>Item Specifics - ") + domain->domainName() + QStringLiteral("</B>") +
              QStringLiteral("</TD></TR><TR><TD align=center>") + QStringLiteral("<table width=90% cellspacing=3>");
  const int c = domain->ebayAttributesCount();
  for (const auto& attribute : domain->ebayAttributes()) {
    // Two attributes share a table row: an even order opens it and an odd one closes it. Each
    // attribute takes two cells, so a last one standing alone stretches its value over three cells
    // to fill the four columns, and closes the row itself. With three attributes, 0 opens, 1
    // closes, and 2 opens, stretches and closes. This needs orders that run from 0 without gaps.
    const int o = attribute->Order();
    if (o % 2 == 0) t += QStringLiteral("<tr>");
    t += QStringLiteral("<td nowrap align=left valign=top>") + attribute->FullName() + QStringLiteral("<B>:</B>") +
         QStringLiteral("</td>") + QStringLiteral("<td width=50% ");
    if (o % 2 == 0 && c == o + 1) t += QStringLiteral(" colspan=3 ");
    // Shown for an attribute of the domain to which the listing gives no value.
    QString shown = QStringLiteral("--");
    if (values.Exists(attribute->HashAId())) {
      QStringList parts;
      // An attribute can hold several values; the values of the pairs are joined by commas and
      // their keys are dropped.
      for (const auto& [k, v] : attribute->UndoFormat(values.item(attribute->HashAId()).toString()))
        parts << v.toString();
      shown = parts.join(QStringLiteral(", "));
    }
    t += QStringLiteral("align=left valign=top>") + QStringLiteral("<B>") + shown + QStringLiteral("</B>") +
         QStringLiteral("</td>");
    if (o % 2 == 1 || c == o + 1) t += QStringLiteral("</tr>");
  }
  t += QStringLiteral("</table>") + QStringLiteral("</TD></TR></table>");
  return t;
}

// Puts both tables in front of the whole text instead of into a placeholder. A missing dictionary
// is treated as an empty one, so a listing without specifics still starts with two non-breaking
// spaces and a line break.
void TemplateBuilder::replace_attributes(QString& text) const {
  auto tableOf = [this](const char* key) {
    const auto d = m_data.item(QString::fromLatin1(key)).objectAs<DictionaryObject>();
    return item_specifics_table(d ? d->dict : Dictionary());
  };
  text = tableOf("attrs1") + tableOf("attrs2") + QStringLiteral("<BR>") + text;
}

void TemplateBuilder::replace_description(QString& text) const {
  QString description = S("CTE_DESCRIPTION_TEXT");
  QString value = listing("description");
  // Version 2 gets its misc text at the end of the description. replace_misc_text fills the
  // placeholder later; with no misc text only the two line breaks remain.
  if (m_version == 2) value += QStringLiteral("<br><br>%%KY_Misc_Text%%");
  description.replace(QStringLiteral("%%DESCRIPTION%%"), value);
  text.replace(QStringLiteral("%%KY_Text_Data%%"), description);
}

// ----- payment, shipping, checkout, additional information

QString TemplateBuilder::card_list(bool logos) const {
  const QString separator = logos ? S("LOGOS_SEPARATOR") : QStringLiteral(", ");
  QString list;
  if (pref(m_prefs, &CUsrPrefs::MasterAccepted))
    list += separator + (logos ? S("VISA_MASTER_LOGO") : QStringLiteral("Visa/Master Card"));
  if (pref(m_prefs, &CUsrPrefs::AmExAccepted))
    list += separator + (logos ? S("AMX_LOGO") : QStringLiteral("American Express"));
  if (pref(m_prefs, &CUsrPrefs::DiscoverAccepted))
    list += separator + (logos ? S("DISCOVER_LOGO") : QStringLiteral("Discover"));
  // Every entry was added with the separator in front, so the first one is cut off: ", Visa/Master
  // Card, Discover" becomes "Visa/Master Card, Discover". An empty list is left alone.
  if (!list.isEmpty()) list.remove(0, separator.size());
  return list;
}

// Builds the text from the start snippet, the seller's own words, the logos, the option list and
// the end snippet. Logos go straight into text while the options are collected apart, so the logos
// come before the list whatever the order of the checks.
QString TemplateBuilder::GetPaymentStr() const {
  QString text = m_version == 2 ? S("PAYMENT_START_V2") : S("PAYMENT_START");
  const QString own = pref(m_prefs, &CUsrPrefs::TmplPaymentText);
  if (!own.trimmed().isEmpty()) text += QStringLiteral("<p>") + own + QStringLiteral("</p>");
  const QString sep = S("PAYMENT_OPTION_SEPARATOR");
  QString options;
  // Unlike in card_list, the separator stays in front of the first option too.
  auto option = [&](const QString& o) { options += sep + o; };
  const QString type = listing("listingType");
  bool more = pref(m_prefs, &CUsrPrefs::dispPayment);
  if (more && listing("autopayEnabled").toLower() == QLatin1String("true")) {
    option(QStringLiteral("PayPal Immediate Payment Required"));
    // For these two listing types immediate payment is the only option listed, and the logos are
    // left out as well. Other types go on to the remaining options.
    if (type == QLatin1String("true") || type == QLatin1String("store")) more = false;
  }
  if (more) {
    if (m_prefs && m_prefs->c2it() && pref(m_prefs, &CUsrPrefs::c2itAccepted)) {
      QString c2it = S("PAYMENT_C2IT");
      c2it.remove(QStringLiteral("_C2IT_SELLER_SIGNUP_URL_"));
      c2it.remove(QStringLiteral("_SID_"));
      c2it.replace(QStringLiteral("_HTTP_PROTO_"), QStringLiteral("http"));
      text += c2it;
      option(QStringLiteral("c2it(sm) by Citibank"));
    }
    // An accepted PayPal shows its own logo in place of the card logos; the cards can still be
    // named in the two credit card options below.
    text += partnerCounts("paypal_accepted") ? S("PAYPAL_LOGO") : card_list(true);
    if (partnerCounts("propay_accepted")) option(QStringLiteral("ProPay"));
    if (partnerCounts("paypal_accepted")) option(QStringLiteral("PayPal"));
    if (pref(m_prefs, &CUsrPrefs::PayDirectAccepted)) option(QStringLiteral("Yahoo! PayDirect"));
    if (partnerCounts("escrow_accepted")) option(QStringLiteral("Escrow"));
    if (pref(m_prefs, &CUsrPrefs::MoneyOrderAccepted)) option(QStringLiteral("Money Order"));
    if (pref(m_prefs, &CUsrPrefs::CheckAccepted)) option(QStringLiteral("Personal Check"));
    if (pref(m_prefs, &CUsrPrefs::CODAccepted)) option(QStringLiteral("COD"));
    if (m_prefs && m_prefs->Verisign() && pref(m_prefs, &CUsrPrefs::CCVerisignAccepted))
      option(QStringLiteral("Direct Online Credit Card Payment: ") + card_list(false));
    if (pref(m_prefs, &CUsrPrefs::CCDirectAccepted))
      option(QStringLiteral("Direct Offline Credit Card Payment: ") + card_list(false));
    const QString other = pref(m_prefs, &CUsrPrefs::otherDescription);
    if (pref(m_prefs, &CUsrPrefs::otherAccepted) && !other.trimmed().isEmpty()) option(other);
  }
  // Without any option the list snippet is left out altogether, so no empty list appears.
  if (!options.isEmpty()) {
    QString list = m_version == 2 ? S("PAYMENT_OPTIONS_V2") : S("PAYMENT_OPTIONS");
    list.replace(QStringLiteral("_PAYMENT_OPTIONS_LIST_"), options);
    text += list;
  }
  text += S("PAYMENT_END");
  return text;
}

QString TemplateBuilder::GetShippingStr() const {
  const QStringList rows = textsOf(m_data, "shipping");
  if (rows.isEmpty()) return QString();
  QString text = m_version == 2 ? S("SHIPPING_START_V2") : S("SHIPPING_START");
  const QString own = pref(m_prefs, &CUsrPrefs::TmplShippingText);
  if (!own.trimmed().isEmpty()) text += QStringLiteral("<p>") + own + QStringLiteral("</p>");
  // The rows alternate between carrier and amount, and an unpaired last entry is ignored. The rows
  // "USPS Priority (fixed)", "4.50", "Ground", "7" give "$4.50 USPS Priority" and "$7 Ground",
  // each followed by a line break. The calculated kind ignores its amount.
  for (qsizetype i = 0; i + 1 < rows.size(); i += 2) {
    const QString& carrier = rows[i];
    const QString& amount = rows[i + 1];
    if (carrier == QLatin1String("USPS Priority (calculated)"))
      text += QStringLiteral("USPS Priority ") + QStringLiteral("(calculated at checkout)");
    else if (carrier == QLatin1String("USPS Priority (fixed)"))
      text += QStringLiteral("$") + amount + QStringLiteral(" ") + QStringLiteral("USPS Priority ");
    else
      text += QStringLiteral("$") + amount + QStringLiteral(" ") + carrier;
    text += QStringLiteral("<br>");
  }
  text += m_version == 2 ? S("SHIPPING_END_V2") : S("SHIPPING_END");
  return text;
}

QString TemplateBuilder::GetCheckoutStr() const {
  QString text = m_version == 2 ? S("KY_CHECKOUT_STATIC_BUTTON_V2") + S("KY_CHECKOUT_END")
                                : S("KY_CHECKOUT_START") + S("KY_CHECKOUT_STATIC_BUTTON") + S("KY_CHECKOUT_END");
  text.replace(QStringLiteral("_CID_"), QStringLiteral("0"));
  text.replace(QStringLiteral("_KYC_CUSTOM_TEXT_"), pref(m_prefs, &CUsrPrefs::KyCheckoutText));
  const QString host = hostAddress();
  // The three host marks can be replaced in any order, since "_HOST_" with its leading underscore
  // is not part of the other two. All of them point to the local templates folder.
  text.replace(QStringLiteral("_HOST_"), host);
  text.replace(QStringLiteral("_SECUREHOST_"), host);
  text.replace(QStringLiteral("_IMGHOST_"), host);
  return text;
}

// The link is escaped because it goes into a quoted attribute. The two eBay sites get the small
// picture, aligned left; other sites get the larger one.
QString TemplateBuilder::GetStorePromoStr(const QString& site, const QString& link) const {
  QString text = m_version == 2 ? S("ADDITIONAL_INFO_START_V2") : S("ADDITIONAL_INFO_START");
  text += QStringLiteral("<A href=\"") + link.toHtmlEscaped() + QStringLiteral("\" TARGET=\"_BLANK\">") +
          QStringLiteral("<img border=0 SRC=\"file://") + TemplatesConsts::shortRoot().toHtmlEscaped() +
          QStringLiteral("/customtemplates/img/promos/storefronts/");
  if (site == QLatin1String("ebay") || site == QLatin1String("ebaymotors"))
    text += QStringLiteral("template_promo_small.gif\" align=left >");
  else
    text += QStringLiteral("template_promo.gif\" >");
  text += QStringLiteral("</a>") + S("ADDITIONAL_INFO_END");
  return text;
}

QString TemplateBuilder::GetAdditionalInfoStr(const QString& given, bool* shown) const {
  QString promo;
  if (pref(m_prefs, &CUsrPrefs::PromoteStore) && pref(m_prefs, &CUsrPrefs::StatusStore))
    promo = GetStorePromoStr(listing("site"), pref(m_prefs, &CUsrPrefs::storeLink));
  *shown = !promo.trimmed().isEmpty();
  QString text = given;
  if (!promo.isEmpty()) text.replace(QStringLiteral("%%KY_Additional_Info%%"), promo);
  return text;
}

// ----- sections

void TemplateBuilder::replace_custom_sections(QString& text, bool* customBoxShown) const {
  *customBoxShown = false;
  QString sections;
  const QString boxSet = m_details.value(9, 3, 4);
  // An empty or "0" setting switches the custom sections off, whatever the display preferences
  // say.
  if (!boxSet.isEmpty() && boxSet != QLatin1String("0") && m_prefs) {
    const std::pair<BoolField, std::pair<TextField, TextField>> custom[] = {
        {&CUsrPrefs::TmplDisplay1, {&CUsrPrefs::TmplTitle1, &CUsrPrefs::TmplText1}},
        {&CUsrPrefs::TmplDisplay2, {&CUsrPrefs::TmplTitle2, &CUsrPrefs::TmplText2}},
        {&CUsrPrefs::TmplDisplay3, {&CUsrPrefs::TmplTitle3, &CUsrPrefs::TmplText3}},
        {&CUsrPrefs::TmplDisplay4, {&CUsrPrefs::TmplTitle4, &CUsrPrefs::TmplText4}},
        {&CUsrPrefs::TmplDisplay5, {&CUsrPrefs::TmplTitle5, &CUsrPrefs::TmplText5}}};
    int j = 0;
    for (const auto& [display, fields] : custom) {
      if (!pref(m_prefs, display)) continue;
      // Numbers only the sections shown, so the numbers have no gaps: with sections 1, 3 and 5
      // switched on they become 1, 2 and 3.
      const QString n = QString::number(++j);
      QString section = S("CTE_CUSTOMSECTION");
      TemplateDesign::ReplaceV2Placeholder(section, true, {QStringLiteral("CTE_CUSTOMHEADER"), QStringLiteral("CTE_CUSTOMTEXT")});
      for (const char* k : {"%%N0%%", "%%N1%%", "%%N2%%", "%%N3%%"}) section.replace(QLatin1String(k), n);
      section.replace(QStringLiteral("%%SECTION_TITLE%%"), pref(m_prefs, fields.first));
      section.replace(QStringLiteral("%%SECTION_BODY%%"), pref(m_prefs, fields.second));
      sections += section;
      *customBoxShown = true;
    }
  }
  // Blank, "0" and "none" all stand for no choice; one real choice among the three settings below
  // is enough to keep the bottom accent graphics.
  auto chosen = [](const QString& v) {
    const QString t = v.trimmed();
    return !t.isEmpty() && t != QLatin1String("0") && t != QLatin1String("none");
  };
  TemplateDesign::ReplaceV2Placeholder(text, *customBoxShown, {QStringLiteral("CTE_CUSTOMBOX")});
  TemplateDesign::ReplaceV2Placeholder(text, TemplateDetails::isSet(m_details.value(10, 3, 4)),
                                       {QStringLiteral("CTE_CUSTOMBOXHEADER")});
  TemplateDesign::ReplaceV2Placeholder(text, TemplateDetails::asNumber(m_details.value(13, 10, 11)) == 1,
                                       {QStringLiteral("CTE_ACCENTGRAPHICS_BOTTOM_IN_CUSTOMBOX")});
  TemplateDesign::ReplaceV2Placeholder(
      text, chosen(m_details.value(13, 7, 5)) || chosen(m_details.value(13, 8, 5)) || chosen(m_details.value(13, 9, 5)),
      {QStringLiteral("CTE_ACCENTGRAPHICS_BOTTOM")});
  // Also runs when there are no sections, in which case the placeholder simply disappears.
  text.replace(QStringLiteral("%%KY_Custom_Sections%%"), sections);
}

void TemplateBuilder::replace_standard_sections(QString& text, bool payment, bool shipping, bool checkout,
                                                bool additional) const {
  struct Section {
    bool shown;
    const char* anchor;
    const char* title;
    const char* body;
  };
  // The order here is the order on the page. The switch below goes by index, so moving a row means
  // changing its cases too. The bodies are placeholders, which do_replacements fills after all
  // sections are in place.
  const Section sections[] = {{payment, "tsllnkpayment", "Payment", "%%KY_Payment_Links_Text%%"},
                              {checkout, "tsllnkcheckout", "Preferred Checkout", "%%KY_Checkout_Static_Text%%"},
                              {shipping, "tsllnkshipping", "Shipping & Handling", "%%KY_Shipping_Text%%"},
                              {additional, "tsllnkaddinfo", "Additional Information", "%%KY_Additional_Info_Text%%"}};
  QString all;
  int position = 0;
  for (size_t i = 0; i < std::size(sections); ++i) {
    const Section& s = sections[i];
    if (!s.shown) continue;
    ++position;
    int n2 = 0;
    // N2 counts differently from the plain position: payment takes up one number, checkout and
    // shipping two each. With all four sections shown the values are 1, 2, 4 and 6, while the
    // positions are 1 to 4. With only shipping and additional information they are 1 and 3.
    switch (i) {
      case 0: n2 = 1; break;
      case 1: n2 = position; break;
      case 2: n2 = 1 + (payment ? 1 : 0) + (checkout ? 2 : 0); break;
      default: n2 = 1 + (payment ? 1 : 0) + (checkout ? 2 : 0) + (shipping ? 2 : 0); break;
    }
    QString section = S("CTE_STANDARDSECTION");
    TemplateDesign::ReplaceV2Placeholder(section, true, {QStringLiteral("CTE_STANDARDHEADER"), QStringLiteral("CTE_STANDARDTEXT")});
    const QString n = QString::number(position);
    section.replace(QStringLiteral("%%N0%%"), n);
    section.replace(QStringLiteral("%%N1%%"), n);
    section.replace(QStringLiteral("%%N2%%"), QString::number(n2));
    section.replace(QStringLiteral("%%N3%%"), n);
    section.replace(QStringLiteral("%%SECTION_LINK%%"), QLatin1String(s.anchor));
    section.replace(QStringLiteral("%%SECTION_TITLE%%"), QLatin1String(s.title));
    section.replace(QStringLiteral("%%SECTION_BODY%%"), QLatin1String(s.body));
    all += section;
  }
  static const QString standard = QStringLiteral("%%KY_Standard_Sections%%");
  const qsizetype at = text.indexOf(standard);
  // Only the first mark receives the sections; a further one would be cut out with the leftovers.
  if (at >= 0) text.replace(at, standard.size(), all);
  // Renames the plain placeholders still in the text, such as the one for additional information
  // or those in the seller's custom sections, so that the later "_Text" step fills them. Names
  // already ending in "_Text" do not match, so nothing is renamed twice.
  for (const char* name : {"KY_Payment_Links", "KY_Checkout_Static", "KY_Shipping", "KY_Additional_Info"}) {
    const QString m = QStringLiteral("%%") + QLatin1String(name);
    text.replace(m + QStringLiteral("%%"), m + QStringLiteral("_Text%%"));
  }
}

void TemplateBuilder::replace_navlinks(QString& text, bool payment, bool shipping, bool checkout, bool additional,
                                       bool customBox) const {
  const QString header = pref(m_prefs, &CUsrPrefs::TmplSectionHeader);
  const std::pair<bool, QString> parts[] = {{payment, QStringLiteral("Payment")},
                                            {checkout, QStringLiteral("Checkout")},
                                            {shipping, QStringLiteral("Shipping")},
                                            {additional, QStringLiteral("Additional Information")},
                                            {customBox, header.isEmpty() ? QStringLiteral("Other Info") : header}};
  QStringList links;
  // The ids start at 2 and count only the links shown: payment and shipping alone get
  // cte_navlinks2 and cte_navlinks3. The class navlink is what later keeps replace_custom_links
  // from rewriting them.
  int k = 2;
  for (const auto& [shown, label] : parts)
    if (shown)
      links << QStringLiteral("<a href=\"#\" onclick=\"javascript:return false;\" class=\"navlink\" id=cte_navlinks") +
                   QString::number(k++) + QStringLiteral(" >") + label + QStringLiteral("</a>");
  text.replace(QStringLiteral("%%KY_Navlinks%%"), links.join(QStringLiteral(" | ")));
}

// ----- pictures

int TemplateBuilder::count_image_placeholders(const QString& text) {
  // Looks for number 2 first, so a template with only KY_Image_1 counts as having none. Numbers 1
  // to 3 give 3, and a gap ends the count.
  int k = 1;
  while (text.contains(QStringLiteral("KY_Image_") + QString::number(k + 1))) ++k;
  return k < 2 ? 0 : k;
}

QString TemplateBuilder::add_image_link(const QString& address, const QString& tag) {
  // Upper case outside quoted values: a file name keeps its letters, which matter
  // on this platform's file systems.
  QString upper = tag;
  // Flips at each double quote, which is kept as it is. The capitals also make the tag name match
  // the "<IMG" looked for below, however it was written.
  bool quoted = false;
  for (QChar& c : upper) {
    if (c == QLatin1Char('"')) quoted = !quoted;
    else if (!quoted) c = c.toUpper();
  }
  upper.replace(QStringLiteral("<IMG"), QStringLiteral("<IMG class=customimagelink id=cte_customimage "));
  QString link = S("ADD_IMAGE_LINK");
  link.replace(QStringLiteral("_HREF_URL_"), address);
  link.replace(QStringLiteral("_IMG_SRC_"), upper);
  return link;
}

QString TemplateBuilder::build_image_rest(const QString& text, const QStringList& pictures, int first) const {
  // The layout is read from the KY_IMG tags in the text itself, so this has to run before
  // replace_images strips them. A missing or non-numeric column count becomes 0 and gives no
  // block.
  const int columns = tagValue(text, QStringLiteral("KY_IMG_COLUMNS")).trimmed().toInt();
  if (columns <= 0) return QString();
  const QString startRow = tagValue(text, QStringLiteral("KY_IMG_START_ROW"));
  const QString endRow = tagValue(text, QStringLiteral("KY_IMG_END_ROW"));
  const QString startCell = tagValue(text, QStringLiteral("KY_IMG_START_CELL"));
  const QString endCell = tagValue(text, QStringLiteral("KY_IMG_END_CELL"));
  QString rest = tagValue(text, QStringLiteral("KY_IMG_START"));
  const QString end = tagValue(text, QStringLiteral("KY_IMG_END"));
  qsizetype next = first;
  // Fills the rows from left to right. With five pictures, first = 2 and two columns, pictures 2
  // and 3 form one row and picture 4 the next, which is not padded. When nothing is left to place,
  // one row without cells results. After 101 rows with pictures still waiting the result is empty.
  for (int row = 0; row <= 100; ++row) {
    rest += startRow;
    for (int cell = 0; cell < columns; ++cell) {
      if (next >= pictures.size()) break;
      rest += startCell + pictures[next++] + endCell;
    }
    if (next >= pictures.size()) return rest + endRow + end;
    rest += endRow;
  }
  return QString();
}

void TemplateBuilder::replace_images(QString& text) const {
  const QStringList pictures = textsOf(m_data, "itemImageRest");
  if (!pictures.isEmpty()) {
    const int n = count_image_placeholders(text);
    int placed = 0;
    if (n > 0) {
      // Numbered places are served first and the rest block continues from there: three places and
      // five pictures leave pictures 3 and 4, counted from 0. Places without a picture stay until
      // the leftovers are removed.
      placed = std::min<int>(n, static_cast<int>(pictures.size()));
      for (int i = 0; i < placed; ++i)
        text.replace(QStringLiteral("%%KY_Image_") + QString::number(i + 1) + QStringLiteral("%%"), pictures[i]);
    }
    static const QString restMark = QStringLiteral("%%KY_Image_Rest%%");
    const qsizetype at = text.indexOf(restMark);
    // The block is built before the replacement changes the text, and the KY_IMG tags it reads are
    // still there.
    if (at >= 0) text.replace(at, restMark.size(), build_image_rest(text, pictures, placed));
  }
  // strip_image_layout
  const std::pair<const char*, bool> blocks[] = {{"KY_IMG_COLUMNS", true},     {"KY_IMG_START_ROW", true},
                                                 {"KY_IMG_END_ROW", true},     {"KY_IMG_START_CELL", false},
                                                 {"KY_IMG_END_CELL", false}};
  // Runs even without pictures, as the layout values would otherwise show on the page. Where the
  // second field is true, the one character behind the closing tag goes too.
  for (const auto& [name, withNext] : blocks) {
    const QString open = QLatin1Char('<') + QLatin1String(name) + QLatin1Char('>');
    const QString close = QStringLiteral("</") + QLatin1String(name) + QLatin1Char('>');
    const qsizetype a = text.indexOf(open);
    if (a < 0) continue;
    const qsizetype b = text.indexOf(close, a);
    if (b < 0) continue;
    qsizetype stop = b + close.size();
    if (withNext && stop < text.size()) ++stop;
    text.remove(a, stop - a);
  }
}

// Fits the aspect ratio into a square of displayWidth, the longer side taking the full length:
// "4:3" at 400 gives 400 by 300, and "3:4" gives 300 by 400. A missing, non-numeric or
// non-positive part gives the full square.
QSize TemplateBuilder::glint_window_size(const QString& aspectRatio, int displayWidth) {
  const QStringList parts = aspectRatio.split(QLatin1Char(':'));
  const double w = parts.value(0).trimmed().toDouble();
  const double h = parts.value(1).trimmed().toDouble();
  if (w <= 0 || h <= 0) return QSize(displayWidth, displayWidth);
  const double D = displayWidth;
  if (w <= h) return QSize(static_cast<int>(std::nearbyint(D * w / h)), displayWidth);
  return QSize(displayWidth, static_cast<int>(std::nearbyint(D * h / w)));
}

void TemplateBuilder::replace_glint_block(QString& text) const {
  const auto removeAll = [&text] { text.remove(QStringLiteral("%%KY_GLINT%%")); };
  const auto site = siteOf(listing("site"));
  // Zero, also used for an unknown site, means no pictures, and the placeholder is removed. A
  // negative limit passes the checks below as no limit at all.
  const int limit = site ? site->MaxGlintlines() : 0;
  const auto glints = m_data.item(QStringLiteral("glintImages")).objectAs<CDatFieldGlintSet>();
  if (limit == 0 || !glints || glints->count() == 0) return removeAll();
  QString pictures = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
  int taken = 0;
  for (const auto& entry : *glints) {
    if (limit > 0 && taken >= limit) break;
    const auto* picture = dynamic_cast<const IPreviewPicture*>(entry.image.get());
    // Entries without a preview picture are skipped before counting, so they do not use up the
    // site's limit.
    if (!picture) continue;
    ++taken;
    QString one = S("GLINT_IMAGE");
    one.replace(QStringLiteral("%%GLINT_IMG%%"), (QStringLiteral("file://") + picture->OrigImagePath()).toHtmlEscaped());
    pictures += one;
  }
  const int width = m_prefs ? static_cast<int>(m_prefs->GlintDisplayWidth()->ValueText().toInt()) : 500;
  const QSize size = glint_window_size(pref(m_prefs, &CUsrPrefs::GlintAspectRatio), width);
  QString table = S("GLINT_IMAGES_TABLE");
  table.replace(QStringLiteral("%%KY_GLINTW_WIDTH%%"), QString::number(size.width()));
  table.replace(QStringLiteral("%%KY_GLINTW_HEIGHT%%"), QString::number(size.height()));
  table.replace(QStringLiteral("%%KY_GLINTW_BGC%%"), pref(m_prefs, &CUsrPrefs::GlintBGColor).toHtmlEscaped());
  table.replace(QStringLiteral("%%GLINT_IMAGE%%"), pictures);
  text.replace(QStringLiteral("%%KY_GLINT%%"), table);
}

// ----- the last steps

void TemplateBuilder::replace_misc_text(QString& text) const {
  const QString misc = listing("misc_text");
  // The placeholder stays in the text and is removed with the leftovers.
  if (misc.isEmpty()) return;
  QString snippet = S("MISC_TEXT");
  snippet.replace(QStringLiteral("_MISC_TEXT_"), misc);
  text.replace(QStringLiteral("%%KY_Misc_Text%%"), snippet);
}

bool TemplateBuilder::replace_counter(QString& text) const {
  // An empty or non-numeric value becomes 0, which means no counter and is not an error.
  const int n = listing("counterNum").trimmed().toInt();
  QString image = QStringLiteral("&nbsp;");
  if (n != 0) {
    const auto counters = std::dynamic_pointer_cast<CGblCounterList>(KyGlobals::KyApp().CounterList());
    const auto counter = counters ? counters->counter(n) : nullptr;
    if (!counter) {
      kyErr(QStringLiteral("The counter %1 is not in the catalogue").arg(n));
      return false;
    }
    image = QStringLiteral("<IMG SRC=\"file:") + counter->ImagePath().toHtmlEscaped() + QStringLiteral("\" BORDER=0>");
  }
  text.replace(QStringLiteral("%%KY_Counter_Image%%"), image);
  return true;
}

void TemplateBuilder::replace_storefront_placeholders(QString& text) const {
  // Acts only for the theme "storefront" in the group "special", in any letter case. Elsewhere
  // these placeholders are left for the final removal.
  if (m_tmpl.ThemeName().compare(QLatin1String("storefront"), Qt::CaseInsensitive) != 0 ||
      m_tmpl.ThemeGroup().compare(QLatin1String("special"), Qt::CaseInsensitive) != 0)
    return;
  text.replace(QStringLiteral("%%KY_Primary_Color%%"), QLatin1Char('#') + pref(m_prefs, &CUsrPrefs::primaryColor).toHtmlEscaped());
  text.replace(QStringLiteral("%%KY_Secondary_Color%%"), QLatin1Char('#') + pref(m_prefs, &CUsrPrefs::secondaryColor).toHtmlEscaped());
  text.replace(QStringLiteral("%%KY_Accent_Color%%"), QLatin1Char('#') + pref(m_prefs, &CUsrPrefs::accentColor).toHtmlEscaped());
  text.replace(QStringLiteral("%%KY_Accent_Light_Color%%"), QLatin1Char('#') + pref(m_prefs, &CUsrPrefs::lightColor).toHtmlEscaped());
  text.replace(QStringLiteral("%%KY_Store_Link%%"), pref(m_prefs, &CUsrPrefs::storeLink).toHtmlEscaped());
  // The preference only decides whether a logo appears; the picture address is fixed and does not
  // depend on its value.
  text.replace(QStringLiteral("%%KY_Store_Logo%%"),
               pref(m_prefs, &CUsrPrefs::storeLogo).trimmed().isEmpty()
                   ? QStringLiteral("&nbsp;")
                   : QStringLiteral("<img src=\"") + TemplatesConsts::shortRoot().toHtmlEscaped() +
                         QStringLiteral("/logos/tshoplogo\">"));
  text.replace(QStringLiteral("%%KY_Store_Name%%"), pref(m_prefs, &CUsrPrefs::storeName));
  text.replace(QStringLiteral("%%KY_Store_Tagline%%"), pref(m_prefs, &CUsrPrefs::storeTagline));
  // Reached only by a placeholder that the additional information step left unfilled.
  text.replace(QStringLiteral("%%KY_Additional_Info%%"),
               pref(m_prefs, &CUsrPrefs::PromoteStore) && pref(m_prefs, &CUsrPrefs::StatusStore)
                   ? GetStorePromoStr(listing("site"), pref(m_prefs, &CUsrPrefs::storeLink))
                   : QStringLiteral("&nbsp;"));
}

void TemplateBuilder::replace_sku(QString& text) const {
  const QString sku = listing("SKU");
  if (sku.isEmpty()) return;
  QString snippet = S("SKU_TEXT");
  snippet.replace(QStringLiteral("_SKU_"), sku);
  text.replace(QStringLiteral("%%KY_SKU%%"), snippet);
}

void TemplateBuilder::replace_custom_links(QString& text) const {
  static const QRegularExpression opening(QStringLiteral("<a\\s[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  // Tags with one of these classes keep their own look and behaviour, and so do anchors that carry
  // nothing but a name.
  static const QRegularExpression kept(
      QStringLiteral("class=['\"]?((navlink)|(standardheaderlink)|(customheaderlink))['\"]?"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression anchor(QStringLiteral("^<a name=['\"]?\\S+['\"]?>$"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression classAttr(QStringLiteral("class=['\"]?[^\\s>]*['\"]?"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression start(QStringLiteral("^<a"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression href(QStringLiteral("(<a\\s[^>]*?)href=[^>\\s]*"),
                                       QRegularExpression::CaseInsensitiveOption);
  if (!opening.isValid()) return;
  // One pass: each opening tag is written rewritten (every occurrence of a tag is a
  // match of its own, so this is the same as replacing each tag everywhere).
  QHash<QString, QString> rewrites;
  QString out;
  out.reserve(text.size() + text.size() / 8);
  qsizetype done = 0;
  for (auto it = opening.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString tag = m.captured(0);
    // Equal tags are rewritten once and then taken from the table.
    auto found = rewrites.constFind(tag);
    if (found == rewrites.constEnd()) {
      QString rewritten = tag;
      if (!kept.match(tag).hasMatch() && !anchor.match(tag).hasMatch()) {
        // The old class has to go before the new one is written, or the removal would take
        // customlink away again. A tag with href=page.html ends up with class=customlink, href=#
        // and an onclick that returns false; a tag without href gets only the class and id.
        rewritten.remove(classAttr);
        rewritten.replace(start, QStringLiteral("<a class=customlink id=cte_customlink1 "));
        rewritten.replace(href, QStringLiteral("\\1 href=# onclick=\"javascript:return false\""));
      }
      found = rewrites.insert(tag, rewritten);
    }
    // Copies the stretch between two tags unchanged. The views and matches refer to text, so it
    // must not be altered until the tail has been copied.
    out += QStringView(text).sliced(done, m.capturedStart(0) - done);
    out += *found;
    done = m.capturedEnd(0);
  }
  out += QStringView(text).sliced(done);
  text = std::move(out);
}

void TemplateBuilder::remove_KY_placeholders(QString& text) const {
  // Cuts from each opening mark through the next double percent sign: "a%%KY_SKU%%b" becomes "ab".
  // An opening mark with no closing one ends the search, and placeholders whose names do not start
  // with KY_ are not touched.
  static const QString open = QStringLiteral("%%KY_");
  qsizetype from = 0;
  for (;;) {
    const qsizetype a = text.indexOf(open, from);
    if (a < 0) return;
    const qsizetype b = text.indexOf(QStringLiteral("%%"), a + 1);
    if (b < 0) return;
    text.remove(a, b + 2 - a);
    from = a;
  }
}

}  // namespace ky
