/*
 * Holds the fixed data behind the template design as compiled-in arrays and publishes it as eleven
 * named tables in the application's dictionary. A lookup goes through table(), which calls fill()
 * when the wanted table is missing; fill() turns the arrays into dictionary objects and adds
 * folder paths built from the root folder. plConst(), snippet() and setSnippet() are short ways
 * into two of those tables. The arrays depend on each other by number: the element, set and
 * property numbers in the style tables are the positions that the name lists get in fill().
 */
#include "service/TemplatesConsts.h"

#include <QDir>

#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DictionaryObject.h"

namespace ky {
namespace {

// The position in this list is the element number, counted from 0, so CTE_FRAME is 1, CTE_TITLE is
// 6 and CTE_OVERALL is 14. The style tables below and the keys of the template details use these
// numbers directly. Inserting or moving a name shifts the ones after it and breaks that match; a
// new name belongs at the end.
const char* const kElements[] = {"CTE_NONE",          "CTE_FRAME",          "CTE_MAIN",         "CTE_NAVLINKS",
                                 "CTE_DESCRIPTIONBOX", "CTE_DESCRIPTIONTEXT", "CTE_TITLE",       "CTE_STANDARDHEADER",
                                 "CTE_STANDARDTEXT",  "CTE_CUSTOMBOX",      "CTE_CUSTOMBOXHEADER", "CTE_CUSTOMHEADER",
                                 "CTE_CUSTOMTEXT",    "CTE_ACCENTGRAPHICS", "CTE_OVERALL"};
// Set numbers count from 1, unlike the elements: CTS_STYLE is 1, CTS_BORDER 12, CTS_FONT 15 and
// CTS_THICKNESS 22. The six accent positions take the adjoining numbers 4 to 9, top row before
// bottom row and left to right within a row. The order must stay as it is, for the same reason as
// with the elements.
const char* const kSets[] = {"CTS_STYLE",          "CTS_LAYOUT",          "CTS_VISIBLE",        "CTS_ACCENTGRAPHIC_TL",
                             "CTS_ACCENTGRAPHIC_TC", "CTS_ACCENTGRAPHIC_TR", "CTS_ACCENTGRAPHIC_BL", "CTS_ACCENTGRAPHIC_BC",
                             "CTS_ACCENTGRAPHIC_BR", "CTS_LOCATION",        "CTS_BACKGROUND",     "CTS_BORDER",
                             "CTS_COLORTHEME",     "CTS_DROPSHADOW",      "CTS_FONT",           "CTS_FONTSCHEME",
                             "CTS_FRAME",          "CTS_FRAMETHUMB",      "CTS_STENCILTHUMB",   "CTS_LINK",
                             "CTS_PATTERN",        "CTS_THICKNESS",       "CTS_TEMPLATE_NOTES"};
// Property numbers also count from 1, but run on through the whole list instead of starting again
// for each set: the border has 14 to 16, the font 20 to 23, the padding 36. With the two lists
// above, the key 2.12.14 reads as main, border, border width.
const char* const kProperties[] = {
    "CTP_STYLE_CATEGORIES",     "CTP_STYLE_STYLES",          "CTP_LAYOUT_LAYOUTS",         "CTP_VISIBLE_SET",
    "CTP_ACCENTGRAPHICS_TYPE",  "CTP_ACCENTGRAPHICS_LOGO",   "CTP_ACCENTGRAPHICS_IMGNAME", "CTP_ACCENTGRAPHICS_IMGPATH",
    "CTP_ACCENTGRAPHICS_IMGTYPE", "CTP_LOCATION_TOP",        "CTP_LOCATION_BOTTOM",        "CTP_BACKGROUND_TYPE",
    "CTP_BACKGROUND_COLOR",     "CTP_BORDER_WIDTH",          "CTP_BORDER_COLOR",           "CTP_BORDER_STYLE",
    "CTP_COLORTHEME_NAME",      "CTP_DROPSHADOW_SET",        "CTP_DROPSHADOW_COLOR",       "CTP_FONT_FACE",
    "CTP_FONT_SIZE",            "CTP_FONT_STYLE",            "CTP_FONT_COLOR",             "CTP_FONTSCHEME_NAME",
    "CTP_FRAME_TYPE",           "CTP_FRAMETHUMB_PATH",       "CTP_FRAMETHUMB_NAME",        "CTP_STENCILTHUMB_PATH",
    "CTP_STENCILTHUMB_NAME",    "CTP_LINK_COLOR",            "CTP_PATTERN_TYPE",           "CTP_PATTERN_COLOR",
    "CTP_PATTERN_IMGNAME",      "CTP_PATTERN_IMGPATH",       "CTP_PATTERN_IMGTYPE",        "CTP_THICKNESS_PADDING",
    "CTP_TEMPLATE_NOTES_TEXT"};
// A named choice with an explicit number, for values that don't follow from a position in a list.
struct Option {
  const char* name;
  int value;
};
// The numbers are meaningful only within one group of names: 1 is a plain colour for a background,
// a box for a border, the theme kind for a frame and "in" for a location. The background group
// goes from 1 to 3 without a 2, which is why these values are written out and not counted.
const Option kOptions[] = {{"CTE_BGTYPE_NONE", 0},   {"CTE_BGTYPE_COLOR", 1},  {"CTE_BGTYPE_LOGO", 3},
                           {"CTE_BORDER_BOX", 1},    {"CTE_BORDER_RULE", 2},   {"CTE_FRAME_THEME", 1},
                           {"CTE_FRAME_PATTERN", 2}, {"CTE_FRAME_STENCIL", 3}, {"CTE_LOCATION_IN", 1},
                           {"CTE_LOCATION_OUT", 2}};

// A piece of HTML or CSS and the name it is found by. The text may hold "%%name%%" marks that name
// other snippets, so the pieces nest: CTE_OVERALL holds CTE_FRAME, which holds CTE_MAIN, which
// holds CTE_DESCRIPTIONBOX. Since TemplateDesign::ReplaceV2Placeholder works through its names in
// order, an outer piece has to be inserted before the pieces it contains, or their marks stay in
// the text. Renaming a snippet means changing the marks that refer to it as well.
struct Snippet {
  const char* name;
  const char* text;
};
// The snippets, in the order they are added.
const Snippet kSnippets[] = {
    {"ADDITIONAL_INFO_START_V2",
      "\r\n"
      "\r\n"
      ""},
    {"ADDITIONAL_INFO_END",
      "<br>"},
    {"ADDITIONAL_INFO_START",
      "<b>Additional Information</b>\r\n"
      "<hr>"},
    {"ADD_IMAGE_LINK",
      "<a href=\"_HREF_URL_\" class=textLink>_IMG_SRC_<font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"1\"><br>Click to view supersized image</font></a>"},
    {"AMX_LOGO",
      "<img src=\"_IMGHOST_/img/acp/logo_amex.gif\" border=0>"},
    {"KY_CHECKOUT_END",
      "\r\n"
      "<br>\r\n"
      ""},
    {"KY_CHECKOUT_START",
      "\r\n"
      "<br><b>Preferred Checkout</b><br>\r\n"
      "<hr>"},
    {"KY_CHECKOUT_STATIC_BUTTON",
      "<font face=\"Arial, Helvetica, sans-serif\" size=\"2\">_KYC_CUSTOM_TEXT_</font>\r\n"
      "<br><img src=\"_IMGHOST_/img/spacers/pixel.gif\" width=\"1\" height=\"3\"><br>\r\n"
      "<a href=\"#\"  onclick=\"javascript:return false;\" ><img src=\"_IMGHOST_/img/buttons/checkout_btn_cartmoon.gif\" alt=\"\" border=\"0\" align=\"absmiddle\"></a> <img src=\"_IMGHOST_/img/buttons/whitearrow.gif\" border=\"0\" alt=\"\" align=\"absmiddle\"> <small>For fastest processing of your order, please use Tarsel Checkout!</small>"},
    {"KY_CHECKOUT_STATIC_BUTTON_V2",
      "_KYC_CUSTOM_TEXT_\r\n"
      "<br><img src=\"_IMGHOST_/img/spacers/pixel.gif\" width=\"1\" height=\"3\"><br>\r\n"
      "<a href=\"#\"  onclick=\"javascript:return false;\"><img src=\"_IMGHOST_/img/buttons/checkout_btn_cartmoon.gif\" alt=\"\" border=\"0\" align=\"absmiddle\"></a> <img src=\"_IMGHOST_/img/buttons/whitearrow.gif\" border=\"0\" alt=\"\" align=\"absmiddle\"> <small>For fastest processing of this order, please use Tarsel Checkout!</small>"},
    {"CTE_ACCENTGRAPHICS_BOTTOM",
      "<!--BEGIN LAST ROW ACCENT IMAGES -->\r\n"
      "<tr><td><table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "<!-- TW_EDIT_SECTION_BUTTON --><tr>\r\n"
      "<td align=left valign=top width=33%>%%ACCENT_BL%%</td>\r\n"
      "<td align=center valign=top width=34%>%%ACCENT_BC%%</td>\r\n"
      "<td align=right valign=top width=33%>%%ACCENT_BR%%</td></tr></table></td></tr>\r\n"
      "<!--END LAST ROW ACCENT IMAGES -->"},
    {"CTE_ACCENTGRAPHICS_BOTTOM_IN_CUSTOMBOX",
      "%%CTE_ACCENTGRAPHICS_BOTTOM%%"},
    {"CTE_ACCENTGRAPHICS_BOTTOM_IN_DESCRIPTIONBOX",
      "<tr><td>%%CTE_ACCENTGRAPHICS_BOTTOM%%</tr></td>"},
    {"CTE_ACCENTGRAPHICS_BOTTOM_OUT",
      "<table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "%%CTE_ACCENTGRAPHICS_BOTTOM%%\r\n"
      "</table>"},
    {"CTE_ACCENTGRAPHICS_TOP",
      "<!--BEGIN FIRST ROW ACCENT IMAGES -->\r\n"
      "<tr><td><table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "<!-- TW_EDIT_SECTION_BUTTON --><tr>\r\n"
      "<td align=left valign=top width=33%>%%ACCENT_TL%%</td>\r\n"
      "<td align=center valign=top width=34%>%%ACCENT_TC%%</td>\r\n"
      "<td align=right valign=top width=33%>%%ACCENT_TR%%</td></tr></table></td></tr>\r\n"
      "<!--END FIRST ROW ACCENT IMAGES -->"},
    {"CTE_ACCENTGRAPHICS_TOP_IN",
      "%%CTE_ACCENTGRAPHICS_TOP%%"},
    {"CTE_ACCENTGRAPHICS_TOP_OUT",
      "<table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "%%CTE_ACCENTGRAPHICS_TOP%%\r\n"
      "</table>"},
    {"CTE_CUSTOMBOX",
      "<!-- START CUSTOM BOXES SECTION -->\r\n"
      "<table width=100% cellpadding=0 cellspacing=0 border=0 class=custombox id=cte_custombox>\r\n"
      "<tr><td><!-- TW_EDIT_SECTION_BUTTON -->\r\n"
      "<table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "%%CTE_CUSTOMBOXHEADER%%\r\n"
      "<tr><td>\r\n"
      "%%KY_Custom_Sections%%\r\n"
      "\r\n"
      "%%CTE_ACCENTGRAPHICS_BOTTOM_IN_CUSTOMBOX%%\r\n"
      "\r\n"
      "</td></tr>\r\n"
      "</table>\r\n"
      "</td></tr></table>\r\n"
      "<!--END CUSTOM BOXES SECTION -->"},
    {"CTE_CUSTOMBOXHEADER",
      "<tr><td class=customboxheader align=center id=cte_customboxheader>\r\n"
      "<!-- TW_EDIT_SECTION_BUTTON -->%%KY_Custom_Title%%</td></tr>"},
    {"CTE_CUSTOMHEADER",
      "<table width=100% cellpadding=0 cellspacing=0 border=0 class=customheader id=cte_customheader%%N1%%><tr>\r\n"
      "<!-- TW_EDIT_SECTION_BUTTON --><td class=customheadertd id=cte_customheadertext%%N2%%>%%SECTION_TITLE%%</td>\r\n"
      "<td align=right><a href=\"#\" onclick=\"javascript:return false;\" class=customheaderlink id=cte_customheaderlink%%N3%%>Back to Top</a></td></tr></table>"},
    {"CTE_CUSTOMSECTION",
      "%%CTE_CUSTOMHEADER%%\r\n"
      "%%CTE_CUSTOMTEXT%%\r\n"
      "<br><br>\r\n"
      ""},
    {"CTE_CUSTOMTEXT",
      "<table width=100% cellpadding=0 cellspacing=0 border=0><tr><td class=customtext id=cte_customtext%%N0%%>\r\n"
      "<!-- TW_EDIT_SECTION_BUTTON -->%%SECTION_BODY%%</td></tr></table>"},
    {"CTE_DESCRIPTIONBOX",
      "<!--START DESCRIPTION BODY-->\r\n"
      "<a name=description></a>\r\n"
      "<table width=100% cellpadding=0 cellspacing=0 border=0 border=0>\r\n"
      "<tr><td><!-- TW_EDIT_SECTION_BUTTON --><table width=100% cellpadding=0 cellspacing=0 border=0 class=descriptionbody id=cte_descriptionbox>\r\n"
      "%%CTE_ACCENTGRAPHICS_TOP_IN%%\r\n"
      "%%CTE_TITLE%%\r\n"
      "\r\n"
      "%%CTE_DESCRIPTIONTEXT%%\r\n"
      "%%CTE_ACCENTGRAPHICS_BOTTOM_IN_DESCRIPTIONBOX%%\r\n"
      "</table>\r\n"
      "</td></tr></table>\r\n"
      "<!--END DESCRIPTION BODY-->"},
    {"CTE_DESCRIPTIONTEXT",
      "<!-- BEGIN IMAGES AND DESCRIPTION LAYOUT -->\r\n"
      "<tr><td><!-- TW_EDIT_SECTION_BUTTON -->%%KY_Layout%%\r\n"
      "<!-- END IMAGES AND DESCRIPTION LAYOUT -->\r\n"
      "\r\n"
      "<!-- BEGIN STANDARD SECTIONS -->\r\n"
      "<a name=ShippingPayment></a>\r\n"
      "<a name=standardsections></a>\r\n"
      "%%KY_Standard_Sections%%\r\n"
      "<!-- END STANDARD SECTIONS -->\r\n"
      "<br>%%KY_Image_Rest%%</td></tr>\r\n"
      ""},
    {"CTE_DESCRIPTION_TEXT",
      "<font class=description id=cte_descriptiontext>%%DESCRIPTION%%</font>"},
    {"CTE_FRAME",
      "<!-- START HEADER FRAME -->\r\n"
      "%%CTE_FRAME_START%%\r\n"
      "<!-- ENDHEADERFRAME -->\r\n"
      "%%CTE_NAVLINKS%%\r\n"
      "%%CTE_MAIN%%\r\n"
      "%%CTE_NAVLINKS_ACCENT%%\r\n"
      "<!-- START FOOTER FRAME -->\r\n"
      "%%CTE_FRAME_END%%\r\n"
      "<!-- END FOOTER FRAME -->"},
    {"CTE_MAIN",
      "<!--START MAIN-->\r\n"
      "<table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "<tr><td class=main id=cte_main>\r\n"
      "<table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "<tr><td><!-- TW_EDIT_SECTION_BUTTON -->%%CTE_ACCENTGRAPHICS_TOP_OUT%%%%CTE_DESCRIPTIONBOX%%\r\n"
      "\r\n"
      "&nbsp;\r\n"
      "\r\n"
      "<a name=custombox></a>\r\n"
      "%%CTE_CUSTOMBOX%%\r\n"
      "%%CTE_ACCENTGRAPHICS_BOTTOM_OUT%%\r\n"
      "</td></tr></table>\r\n"
      "</td></tr></table>\r\n"
      "<!--END MAIN -->"},
    {"CTE_NAVLINKS",
      "<!-- BEGIN TOP NAV LINKS -->\r\n"
      "<table width=100% cellpadding=0 cellspacing=0 border=0 class=navlinks id=cte_navlinks1>\r\n"
      "<tr><!-- TW_EDIT_SECTION_BUTTON --><td class=navlink id=cte_navlink1>\r\n"
      "%%KY_Navlinks%%\r\n"
      "</td></tr></table>\r\n"
      "<!-- END TOP NAV LINKS -->"},
    {"CTE_NAVLINKS_ACCENT",
      "<!--START LINK NAV ACCENT (only display if Nav links are visible)-->\r\n"
      "<table width=100% cellpadding=0 cellspacing=0 border=0 class=navlinks id=cte_navlinks2><tr><td>&nbsp;</td></tr></table>\r\n"
      "<!--END LINK NAV ACCENT -->"},
    {"CTE_NOFRAME_END",
      ""},
    {"CTE_NOFRAME_START",
      ""},
    {"CTE_OVERALL",
      "%%CTE_STYLES%%\r\n"
      "<a name=ebayphotohosting></a>\r\n"
      "<a name=cte_top></a>\r\n"
      "<!-- TW_EDIT_MSG -->\r\n"
      "<!-- TW_EDIT_FORM_START -->\r\n"
      "<!-- TW_EDIT_SECTION_BUTTON -->\r\n"
      "%%CTE_FRAME%%\r\n"
      "<!-- TW_EDIT_FORM_END -->\r\n"
      "%%KY_Credit_Box%%\r\n"
      "<center>\r\n"
      "<p>%%KY_Counter_Image%%</p>\r\n"
      "<p>%%KY_Options_Box%%</p>\r\n"
      "</center>"},
    {"CTE_PATTERNFRAME_END",
      "</td>\r\n"
      "<td><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "</tr>\r\n"
      "<tr>\r\n"
      "<td><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "<td><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "<td><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "</tr>\r\n"
      "</table>\r\n"
      "</td></tr></table>"},
    {"CTE_PATTERNFRAME_START",
      "<table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "<tr><td class=patternframe id=cte_frame>\r\n"
      "<table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "<tr>\r\n"
      "<td width=1%><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "<td width=100%><!-- TW_EDIT_SECTION_BUTTON --><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "<td width=1%><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "</tr>\r\n"
      "<tr>\r\n"
      "<td></td>\r\n"
      "<td valign=top align=center>"},
    {"CTE_STANDARDHEADER",
      "<table width=100% cellpadding=0 cellspacing=0 border=0 class=standardheader id=cte_standardheader%%N1%%><tr>\r\n"
      "<!-- TW_EDIT_SECTION_BUTTON --><td class=standardheadertd id=cte_standardheadertext%%N2%%><a name=\"%%SECTION_LINK%%\"></a>%%SECTION_TITLE%%</td>\r\n"
      "<td align=right><a href=\"#\"  onclick=\"javascript:return false;\" class=standardheaderlink id=cte_standardheaderlink%%N3%%>Back to Top</a></td></tr></table>"},
    {"CTE_STANDARDSECTION",
      "%%CTE_STANDARDHEADER%%\r\n"
      "%%CTE_STANDARDTEXT%%\r\n"
      "<br><br>"},
    {"CTE_STANDARDTEXT",
      "<table width=100% cellpadding=0 cellspacing=0 border=0><tr>\r\n"
      "<td class=standardtext id=cte_standardtext%%N0%%>\r\n"
      "%%SECTION_BODY%%\r\n"
      "<!-- TW_EDIT_SECTION_BUTTON -->\r\n"
      "</td></tr></table>"},
    {"CTE_STENCILFRAME_END",
      "</td><td class=\"stencil_right\"><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td></tr>\r\n"
      "<tr><td><img src=\"%%KY_Stencil_Dir%%lb_corner.gif\" border=\"0\"></td>\r\n"
      "<td class=\"stencil_bottom\"><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "<td><img src=\"%%KY_Stencil_Dir%%rb_corner.gif\"></td></tr>\r\n"
      "</table>\r\n"
      "</td></tr></table>"},
    {"CTE_STENCILFRAME_START",
      "<table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "<tr><td  class=stencilframe id=cte_frame>\r\n"
      "<table width=100% cellpadding=0 cellspacing=0 border=0>\r\n"
      "<tr><td valign=top><img src=\"%%KY_Stencil_Dir%%lt_corner.gif\" border=\"0\"></td>\r\n"
      "<td width=100% class=\"stencil_top\"><!-- TW_EDIT_SECTION_BUTTON --><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "<td><img src=\"%%KY_Stencil_Dir%%rt_corner.gif\"></td></tr>\r\n"
      "<tr><td class=\"stencil_left\"><img src=\"_IMGHOST_/img/spacers/pixel.gif\" border=\"0\"></td>\r\n"
      "<td>"},
    {"CTE_STYLES",
      "\r\n"
      "\r\n"
      "<style type=\"text/css\">\r\n"
      " .copyright  {\r\n"
      "color : #000000;\r\n"
      "font-size : 8pt;\r\n"
      "font-family : arial, helvetica, sans-serif;\r\n"
      "}\r\n"
      ".link {\r\n"
      "font-family: verdana, sans-serif;\r\n"
      "font-size:12px; underline;\r\n"
      "color:%%KY_Style_Link_Color%%;\r\n"
      "}\r\n"
      "HR {\r\n"
      "color: #000000;\r\n"
      "}\r\n"
      ".item_image{\r\n"
      "}\r\n"
      ".description {\r\n"
      "%%KY_Style_Description_Font_Block%%\r\n"
      "width: 100%;\r\n"
      "}\r\n"
      ".patternframe {\r\n"
      "%%KY_Style_Frame_Pattern%%\r\n"
      "border: %%KY_Style_Frame_Border%%px solid %%KY_Style_Frame_Border_Color%%;\r\n"
      "padding: %%KY_Style_Frame_Padding%%px %%KY_Style_Frame_Padding%%px %%KY_Style_Frame_Padding%%px %%KY_Style_Frame_Padding%%px;\r\n"
      "}\r\n"
      ".stencilframe {\r\n"
      "%%KY_Style_Frame_Pattern%%\r\n"
      "}\r\n"
      ".stencil_bottom {\r\n"
      "background:url(%%KY_Stencil_Dir%%bottom.gif);\r\n"
      "}\r\n"
      ".stencil_top {\r\n"
      "background:url(%%KY_Stencil_Dir%%top.gif);\r\n"
      "}\r\n"
      ".stencil_left {\r\n"
      "background:url(%%KY_Stencil_Dir%%left.gif);\r\n"
      "}\r\n"
      ".stencil_right {\r\n"
      "background:url(%%KY_Stencil_Dir%%right.gif);\r\n"
      "}\r\n"
      ".main{\r\n"
      "%%KY_Style_Main_Pattern%%\r\n"
      "border: %%KY_Style_Main_Border%%px solid %%KY_Style_Main_Border_Color%%;\r\n"
      "padding: %%KY_Style_Main_Padding%%px %%KY_Style_Main_Padding%%px %%KY_Style_Main_Padding%%px %%KY_Style_Main_Padding%%px;\r\n"
      "width: 100%;\r\n"
      "}\r\n"
      ".navlinks {\r\n"
      "%%KY_Style_Navlinks_Background%%\r\n"
      "border: %%KY_Style_Navlinks_Border%%px solid %%KY_Style_Navlinks_Border_Color%%;\r\n"
      "text-align : center;\r\n"
      "padding: 5px 5px 5px 5px;\r\n"
      "width: 100%;\r\n"
      "}\r\n"
      ".navlink {\r\n"
      "%%KY_Style_Navlinks_Font_Block%%\r\n"
      "}\r\n"
      ".titledata {\r\n"
      "%%KY_Style_Title_Font_Block%%\r\n"
      "%%KY_Style_Title_Dropshadow%%\r\n"
      "}\r\n"
      ".titlebox {\r\n"
      "border: %%KY_Style_Title_Border_Color%% solid %%KY_Style_Title_Border%%px;\r\n"
      "padding: 10px 10px 10px 10px;\r\n"
      "text-align : center;\r\n"
      "%%KY_Style_Title_Background%%\r\n"
      "}\r\n"
      ".descriptionbody {\r\n"
      "border: %%KY_Style_Description_Border%%px solid %%KY_Style_Description_Border_Color%%;\r\n"
      "padding: 15px 15px 15px 15px;\r\n"
      "%%KY_Style_Description_Background%%\r\n"
      "width: 100%;\r\n"
      "}\r\n"
      ".standardheader {\r\n"
      "%%KY_Style_StandardHeader_Background%%\r\n"
      "%%KY_Style_StandardHeader_Box%%\r\n"
      "padding: 5px 5px 5px 5px;\r\n"
      "width: 100%;\r\n"
      "}\r\n"
      ".standardheadertd {\r\n"
      "%%KY_Style_StandardHeader_Font_Block%%\r\n"
      "}\r\n"
      ".standardheaderlink{\r\n"
      "color: %%KY_Style_StandardHeader_Font_Color%%;\r\n"
      "font-size: 10;\r\n"
      "font-family: Arial, Helvetica, sans-serif;\r\n"
      "}.standardtext{\r\n"
      "%%KY_Style_StandardText_Font_Block%%\r\n"
      "padding: 5px 5px 5px 5px;\r\n"
      "width: 100%;\r\n"
      "}\r\n"
      ".custombox {\r\n"
      "border: %%KY_Style_CustomBox_Border%%px solid %%KY_Style_CustomBox_Border_Color%%;\r\n"
      "padding: 10px 10px 10px 10px;\r\n"
      "%%KY_Style_CustomBox_Background%%\r\n"
      "width: 100%;\r\n"
      "}\r\n"
      ".customboxheader {\r\n"
      "%%KY_Style_CustomBoxHeader_Font_Block%%\r\n"
      "%%KY_Style_CustomBoxHeader_Background%%\r\n"
      "%%KY_Style_CustomBoxHeader_Box%%\r\n"
      "}\r\n"
      ".customheader{\r\n"
      "%%KY_Style_CustomHeader_Background%%\r\n"
      "%%KY_Style_CustomHeader_Box%%\r\n"
      "padding: 5px 5px 5px 5px;\r\n"
      "width: 100%;\r\n"
      "}\r\n"
      ".customheadertd{\r\n"
      "%%KY_Style_CustomHeader_Font_Block%%\r\n"
      "}\r\n"
      ".customtext {\r\n"
      "%%KY_Style_CustomText_Font_Block%%\r\n"
      "padding: 5px 5px 5px 5px;\r\n"
      "width: 100%;\r\n"
      "}\r\n"
      ".customlink {\r\n"
      "color: %%KY_Style_Overall_Links%%;\r\n"
      "text-decoration: underline;\r\n"
      "}\r\n"
      ".customheaderlink{\r\n"
      "color: %%KY_Style_CustomHeader_Font_Color%%;\r\n"
      "font-size: 10;\r\n"
      "font-family: Arial, Helvetica, sans-serif;\r\n"
      "}\r\n"
      ".customimagelink {\r\n"
      "border-color: %%KY_Style_Overall_Links%%;\r\n"
      "}\r\n"
      "</style>"},
    {"CTE_TITLE",
      "<tr><td><table width=100% cellpadding=0 cellspacing=0 border=0 class=titlebox id=cte_titlebox><tr>\r\n"
      "<!-- TW_EDIT_SECTION_BUTTON --><td class=\"titledata\" id=cte_title>%%KY_Title_Data%%</td></tr></table></td></tr>"},
    {"DISCOVER_LOGO",
      "<img src=\"_IMGHOST_/img/acp/logo_discover.gif\" border=0>"},
    {"LOGOS_SEPARATOR",
      "&nbsp;"},
    {"MISC_TEXT",
      "<p>_MISC_TEXT_"},
    {"PAYMENT_C2IT",
      "\r\n"
      "<a href=\"#\"  onclick=\"javascript:return false;\" ><img src=\"_HOST_/img/acp/c2it_small.gif\" border=1></a>\r\n"
      ""},
    {"PAYMENT_END",
      "<br>"},
    {"PAYMENT_OPTIONS",
      "\r\n"
      "<br><font face=\"Arial, Helvetica, sans-serif\" size=\"2\">\r\n"
      "I accept the following forms of payment: <ul>_PAYMENT_OPTIONS_LIST_</ul></font>"},
    {"PAYMENT_OPTIONS_V2",
      "\r\n"
      "<br>\r\n"
      "I accept the following forms of payment: <ul>_PAYMENT_OPTIONS_LIST_</ul>"},
    {"PAYMENT_OPTION_SEPARATOR",
      "<li>"},
    {"PAYMENT_START",
      "\r\n"
      "\r\n"
      "<br><a name=ShippingPayment></a><b>Payment</b><br><hr>"},
    {"PAYPAL_LOGO",
      "<img src=\"_IMGHOST_/img/acp/logo_paypal.gif\" border=0>&nbsp;<img src=\"_IMGHOST_/img/acp/logo_visa.gif\" border=0>&nbsp;<img src=\"_IMGHOST_/img/acp/logo_mastercard.gif\" border=0>&nbsp;<img src=\"_IMGHOST_/img/acp/logo_discover.gif\" border=0>&nbsp;<img src=\"_IMGHOST_/img/acp/logo_amex.gif\" border=0>&nbsp;<img src=\"_IMGHOST_/img/acp/logo_echeck.gif\" border=0>"},
    {"SHIPPING_END",
      "</font><br>"},
    {"SHIPPING_END_V2",
      "<br>"},
    {"SHIPPING_START",
      "\r\n"
      "\r\n"
      "<br><a name=ShippingPayment></a><b>Shipping & Handling</b><hr>\r\n"
      "<font face=\"Arial, Helvetica, sans-serif\" size=\"2\">"},
    {"SHIPPING_START_V2",
      "\r\n"
      "\r\n"
      "\r\n"
      ""},
    {"SKU_TEXT",
      "<br>&nbsp;<br>\r\n"
      "SKU: _SKU_"},
    {"VISA_MASTER_LOGO",
      "<img src=\"_IMGHOST_/img/acp/logo_visa.gif\" border=0>&nbsp;<img src=\"_IMGHOST_/img/acp/logo_mastercard.gif\" border=0>"},
    {"PAYMENT_START_V2",
      "\r\n"
      "\r\n"
      "\r\n"
      ""},
    {"GLINT_IMAGE",
      " <IMG SRC=\"%%GLINT_IMG%%\">"},
    {"GLINT_IMAGES_TABLE",
      "<CENTER><TABLE Border=\"2\" class=customimagelink id=cte_customimageglint><TR><TD>\r\n"
      "<TABLE BORDER=\"0\" BGCOLOR=\"#%%KY_GLINTW_BGC%%\" height=\"%%KY_GLINTW_HEIGHT%%\">\r\n"
      "<TR height=30><TD ALIGN=\"MIDDLE\" width=\"%%KY_GLINTW_WIDTH%%\"><font face=\"Arial, Helvetica, sans-serif\" size=\"3\"><B>Glintline</B><SUP>SM</SUP> <B>Image</B></font></TD></TR>\r\n"
      "<TR height=30><TD ALIGN=\"MIDDLE\" width=\"%%KY_GLINTW_WIDTH%%\">&nbsp;</TD></TR>\r\n"
      "<TR><TD ALIGN=\"MIDDLE\" VALIGN=\"TOP\" width=\"%%KY_GLINTW_WIDTH%%\">%%GLINT_IMAGE%%</TD></TR>\r\n"
      "<TR height=60><TD ALIGN=\"MIDDLE\" width=\"%%KY_GLINTW_WIDTH%%\">&nbsp;</TD></TR>\r\n"
      "<TR height=60><TD width=\"%%KY_GLINTW_WIDTH%%\"><font face=\"Arial, Helvetica, sans-serif\" size=\"1\"><B>Note:</B> This section represents the location of your Glintline Images. Please review your listing online to view the full capabilities of your Glintline Images.</font></TD></TR></TABLE>\r\n"
      "</TD></TR></TABLE></CENTER><br>&nbsp;<br>"},
    // Kept in the table for completeness; no step of the engine inserts them.
    {"ADDITIONAL_INFO_TRACK", ""},
    {"ADDITIONAL_INFO_TRACK_EMPTY", ""},
    {"ADD_BIDPAY_OPTION", ""},
    {"ADD_CRM_OPTION", ""},
    {"ADD_TRACK_LINK_OPTION", ""},
    {"KY_CHECKOUT_BUTTON_DEFAULT", ""},
    {"KY_CHECKOUT_DEFAULT_MESSAGE", ""},
    {"KY_PROMO", ""},
    {"KY_PROMO_SID", ""},
    {"KY_PROMO_WITH_C2IT", ""},
    {"CORETEK_TEXT", ""},
    {"COUNTER_IMAGE_1", ""},
    {"COUNTER_IMAGE_2", ""},
    {"CREDIT_BOX", ""},
    {"CT_PROMO", ""},
    {"CT_PROMO_SID", ""},
    {"IHOST_PROMO", ""},
    {"IHOST_PROMO_SID", ""},
    {"COUNTERS_PROMO", ""},
    {"COUNTERS_PROMO_SID", ""},
    {"CTE_NAVLINK", ""},
    {"ISHIP_LINK", ""},
    {"PARTNER_LINK", ""},
    {"PARTNER_NAME", ""},
    {"PAYMENT_LINKS", ""},
    {"SF_IMAGE", ""},
    {"SF_LINK", ""},
    {"SF_PARAMS", ""},
    {"SF_PROMO_EBAY", ""},
    {"SF_PROMO_OTHERS", ""},
    {"SHIPPING_OPTION", ""},
    {"SQUARETRADE_EBAY", ""},
    {"SQUARETRADE_YAHOO", ""},
};

// A style sheet mark that is replaced by exactly one value of the template details, together with
// the address of that value.
struct StylePlaceholder {
  const char* name;
  // The three numbers of the details key in the order TemplateDetails::key() joins them; they
  // count as in kElements, kSets and kProperties.
  int element, set, property;
};
// The style sheet in CTE_STYLES supplies the text around these values, so a border width is
// expected as a bare number: "2" under 1.12.14 turns "%%KY_Style_Frame_Border%%px solid" into "2px
// solid". Two names may share an address, as KY_Style_Link_Color and KY_Style_Overall_Links do
// with 14.20.30, the link colour of the overall element. The description border is read from
// element 4, the box, and not from element 5, the text.
const StylePlaceholder kStylePlaceholders[] = {
    {"KY_Style_Link_Color", 14, 20, 30},
    {"KY_Style_Frame_Border", 1, 12, 14},
    {"KY_Style_Frame_Border_Color", 1, 12, 15},
    {"KY_Style_Frame_Padding", 1, 22, 36},
    {"KY_Style_Main_Border", 2, 12, 14},
    {"KY_Style_Main_Border_Color", 2, 12, 15},
    {"KY_Style_Main_Padding", 2, 22, 36},
    {"KY_Style_Navlinks_Border", 3, 12, 14},
    {"KY_Style_Navlinks_Border_Color", 3, 12, 15},
    {"KY_Style_Navlinks_Padding", 3, 22, 36},
    {"KY_Style_Title_Border", 6, 12, 14},
    {"KY_Style_Title_Border_Color", 6, 12, 15},
    {"KY_Style_Description_Border", 4, 12, 14},
    {"KY_Style_Description_Border_Color", 4, 12, 15},
    {"KY_Style_CustomBox_Border", 9, 12, 14},
    {"KY_Style_CustomBox_Border_Color", 9, 12, 15},
    {"KY_Style_Overall_Links", 14, 20, 30},
    {"KY_Style_StandardHeader_Font_Color", 7, 15, 23},
    {"KY_Style_CustomHeader_Font_Color", 11, 15, 23},
};

// A style sheet mark that stands for a whole declaration or block of them. Only the element is
// stored, because such a block can't be addressed by a single set and property as a
// StylePlaceholder is.
struct ElementEntry {
  const char* name;
  int element;
};
// Elements whose text has a font of its own. The description is listed with element 5, its text,
// while its background below belongs to element 4, its box; the style sheet likewise keeps them in
// two classes, .description and .descriptionbody. The font colour of the standard header, for
// instance, has the key 7.15.23.
const ElementEntry kFontBlocks[] = {
    {"KY_Style_Navlinks_Font_Block", 3},       {"KY_Style_Description_Font_Block", 5},
    {"KY_Style_Title_Font_Block", 6},          {"KY_Style_StandardHeader_Font_Block", 7},
    {"KY_Style_StandardText_Font_Block", 8},   {"KY_Style_CustomBoxHeader_Font_Block", 10},
    {"KY_Style_CustomHeader_Font_Block", 11},  {"KY_Style_CustomText_Font_Block", 12}};
// The three header elements. Their marks stand alone on a line of the style sheet, so the
// replacement has to bring the complete border declaration, whereas the other borders have
// "border:" and "solid" written in the sheet already.
const ElementEntry kBoxes[] = {
    {"KY_Style_CustomBoxHeader_Box", 10}, {"KY_Style_CustomHeader_Box", 11}, {"KY_Style_StandardHeader_Box", 7}};
// These marks also stand alone on their lines, so the replacement must be a complete declaration
// with its semicolon, or nothing. Frame and main are absent here because their marks are in the
// pattern table.
const ElementEntry kBackgrounds[] = {
    {"KY_Style_Navlinks_Background", 3},         {"KY_Style_Description_Background", 4},
    {"KY_Style_Title_Background", 6},            {"KY_Style_StandardHeader_Background", 7},
    {"KY_Style_CustomBox_Background", 9},        {"KY_Style_CustomBoxHeader_Background", 10},
    {"KY_Style_CustomHeader_Background", 11}};
// Frame and main, the two elements with a pattern mark. The frame's mark occurs twice in the style
// sheet, under .patternframe and under .stencilframe, so a replacement must reach both places.
const ElementEntry kPatterns[] = {{"KY_Style_Frame_Pattern", 1}, {"KY_Style_Main_Pattern", 2}};
// A table with a single entry keeps the same form as the others, so that a further element with a
// shadow needs only a row here and its mark in the style sheet.
const ElementEntry kDropshadows[] = {{"KY_Style_Title_Dropshadow", 6}};

// A font face name and the CSS font-family list that goes with it.
struct FontFamily {
  const char* face;
  const char* family;
};
// Each list ends in a generic family, so a browser without the named font still picks a similar
// one: "Courier" gives "Courier New, Courier, monospace". The three generic names map to
// themselves, so they can be looked up like any other face.
const FontFamily kFontFamilies[] = {{"Arial", "Arial, sans-serif"},
                                    {"Comic Sans MS", "Comic Sans MS, sans-serif"},
                                    {"Courier", "Courier New, Courier, monospace"},
                                    {"Georgia", "Georgia, serif"},
                                    {"Helvetica", "Helvetica, sans-serif"},
                                    {"Times", "Times New Roman, serif"},
                                    {"Trebuchet", "Trebuchet, Trebuchet MS, sans-serif"},
                                    {"Verdana", "Verdana, sans-serif"},
                                    {"serif", "serif"},
                                    {"sans-serif", "sans-serif"},
                                    {"monospace", "monospace"}};

// Turns each byte into one character, so the literals in the arrays above must stay within
// Latin-1. A letter saved as two UTF-8 bytes would come out as two wrong characters.
QString L(const char* s) { return QString::fromLatin1(s); }

// Makes a dictionary from mark name to element number out of the half-open range from begin up to
// but not including end; equal pointers give an empty table. Taking pointers lets one function
// serve arrays of different lengths.
std::shared_ptr<DictionaryObject> elementTable(const ElementEntry* begin, const ElementEntry* end) {
  auto t = std::make_shared<DictionaryObject>();
  for (const ElementEntry* e = begin; e != end; ++e) t->dict.Add(L(e->name), e->element);
  return t;
}

// Builds one property dictionary from a braced list. Variant as the value type lets texts such as
// a folder and numbers such as a flag of 1 stand side by side in the same list.
std::shared_ptr<DictionaryObject> props(std::initializer_list<std::pair<const char*, Variant>> entries) {
  auto t = std::make_shared<DictionaryObject>();
  for (const auto& [k, v] : entries) t->dict.Add(L(k), v);
  return t;
}

// The application's dictionary of tables (one per process).
Dictionary& appConsts() { return *KyGlobals::KyApp().TemplatesConsts(); }

}  // namespace

// The names table() is willing to create. The list must agree with the setItem calls in fill(): a
// name that is only there is not found before some other table has caused the filling, and a name
// that is only here makes table() fill again at each request for it.
const QStringList& TemplatesConsts::tableNames() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // for callers.
  static const QStringList names{"CT_PL_CONSTS",          "CT_CONSTS",          "CTE_STYLE_PLACEHOLDERS",
                                 "CTE_STYLE_FONTBLOCKS",  "CTE_FONT_FAMILIES",  "CTE_STYLE_BOXES",
                                 "CTE_STYLE_BACKGROUNDS", "CTE_STYLE_PATTERNS", "CTE_STYLE_DROPSHADOWS",
                                 "CT_GROUPS_CONSTS",      "ATI_GRAPHICS_PROPS"};
  return names;
}

// Sets all eleven tables in one go, without looking at what the dictionary holds already. The
// dictionary and the root come in as parameters, so the function itself doesn't touch the
// application object. The root must have no trailing slash, because the folder names are appended
// with a leading one; shortRoot() returns it in that form.
void TemplatesConsts::fill(Dictionary& consts, const QString& shortRoot) {
  // Has to match templatesFolder(), which appends the same folder name; change both together. With
  // the root "/srv/ky" this is "/srv/ky/customtemplates".
  const QString templates = shortRoot + QStringLiteral("/customtemplates");

  // One flat dictionary takes elements, sets, properties and options. That works because no name
  // occurs in two of the lists; the prefixes CTE_, CTS_ and CTP_ keep the three numbered lists
  // apart.
  auto pl = std::make_shared<DictionaryObject>();
  // Elements start at 0 so that CTE_NONE gets 0 and the first real element gets 1.
  int n = 0;
  for (const char* e : kElements) pl->dict.Add(L(e), n++);
  // Sets start again at 1, as there is no "none" entry at the head of their list. Starting at 0
  // would make CTS_BORDER 11 instead of the 12 used in kStylePlaceholders.
  n = 1;
  for (const char* s : kSets) pl->dict.Add(L(s), n++);
  // Properties are counted separately from the sets and from 1 again, which puts CTP_BORDER_WIDTH
  // at 14 and CTP_LINK_COLOR at 30, as the style table expects.
  n = 1;
  for (const char* p : kProperties) pl->dict.Add(L(p), n++);
  // Options bring their own numbers, so the counter is no longer used for this table.
  for (const Option& o : kOptions) pl->dict.Add(L(o.name), o.value);
  consts.setItem(QStringLiteral("CT_PL_CONSTS"), Variant(pl));

  auto snippets = std::make_shared<DictionaryObject>();
  // The snippets go in unexpanded, with their marks and edit-button comments intact; replacing
  // them is left to the code that assembles a page.
  for (const Snippet& s : kSnippets) snippets->dict.Add(L(s.name), L(s.text));
  consts.setItem(QStringLiteral("CT_CONSTS"), Variant(snippets));

  // Here a value is an array and not a plain number, since a mark needs three numbers to find its
  // text in the details.
  auto styles = std::make_shared<DictionaryObject>();
  for (const StylePlaceholder& s : kStylePlaceholders) {
    // A fresh array for each mark, filled in the order element, set, property. Whoever reads it
    // tells the numbers apart only by position, so the three Add calls must keep this order:
    // KY_Style_Main_Padding becomes 2, 22, 36.
    auto triple = CUtlArray::create();
    triple->Add(s.element);
    triple->Add(s.set);
    triple->Add(s.property);
    styles->dict.Add(L(s.name), Variant(triple));
  }
  consts.setItem(QStringLiteral("CTE_STYLE_PLACEHOLDERS"), Variant(styles));
  // This table and the three others built with elementTable() below have the same shape, mark name
  // to element number. They are kept apart because the table a mark is in decides what kind of
  // style block it stands for.
  consts.setItem(QStringLiteral("CTE_STYLE_FONTBLOCKS"),
                 Variant(elementTable(std::begin(kFontBlocks), std::end(kFontBlocks))));
  // Keyed by the face name exactly as spelled in kFontFamilies, for example "Comic Sans MS" with
  // its spaces.
  auto families = std::make_shared<DictionaryObject>();
  for (const FontFamily& f : kFontFamilies) families->dict.Add(L(f.face), L(f.family));
  consts.setItem(QStringLiteral("CTE_FONT_FAMILIES"), Variant(families));
  consts.setItem(QStringLiteral("CTE_STYLE_BOXES"), Variant(elementTable(std::begin(kBoxes), std::end(kBoxes))));
  consts.setItem(QStringLiteral("CTE_STYLE_BACKGROUNDS"),
                 Variant(elementTable(std::begin(kBackgrounds), std::end(kBackgrounds))));
  consts.setItem(QStringLiteral("CTE_STYLE_PATTERNS"), Variant(elementTable(std::begin(kPatterns), std::end(kPatterns))));
  consts.setItem(QStringLiteral("CTE_STYLE_DROPSHADOWS"),
                 Variant(elementTable(std::begin(kDropshadows), std::end(kDropshadows))));

  // The template groups, each with a caption and, for four of the five, a theme folder.
  auto groups = std::make_shared<DictionaryObject>();
  // Local to this function because the groups are needed only as input for the dictionary entries
  // built in the loop below.
  struct Group {
    const char* name;
    const char* caption;
    // False for a group without a theme folder; its entry then has no "dir" key at all, not an
    // empty one, so a reader must allow for the key being absent.
    bool hasDir;
  };
  // The order sets the number keys: Standard is "0", Special "1", Holiday "2", Corporate "3" and
  // Saved "4". Append new groups at the end, as an insertion would give the later ones other
  // numbers.
  const Group kGroups[] = {{"Standard", "Original: Standard", true},
                           {"Special", "Original: Special", true},
                           {"Holiday", "Original: Holiday", true},
                           {"Corporate", "Corporate", true},
                           {"Saved", "My Saved Templates", false}};
  // Counts from 0 once more, since the counter still holds its value from the property list.
  n = 0;
  for (const Group& g : kGroups) {
    auto entry = std::make_shared<DictionaryObject>();
    // The group's name doubles as its folder name, so it can't be changed without renaming the
    // folder. With the root "/srv/ky" the Holiday group gets
    // "/srv/ky/customtemplates/Themes/Holiday", without a slash at the end, unlike the graphics
    // folders further down.
    if (g.hasDir) entry->dict.Add(QStringLiteral("dir"), templates + QStringLiteral("/Themes/") + L(g.name));
    entry->dict.Add(QStringLiteral("name"), L(g.caption));
    // The number is stored as text, so a lookup needs "2" and not the integer 2.
    groups->dict.Add(QString::number(n++), Variant(entry));
    // The same entry is added a second time under the group's name, so it can be found by number
    // or by name. Walking through the table therefore meets each group twice, with ten keys for
    // five groups.
    groups->dict.Add(L(g.name), Variant(entry));
  }
  consts.setItem(QStringLiteral("CT_GROUPS_CONSTS"), Variant(groups));

  // Properties of the library graphics, keyed by the type number as text; the numbers are those
  // TemplateDesign uses for its types, 1 stencil to 4 accent. Keys that don't apply to a type are
  // left out, so a missing "has_thumb" or "accept_custom" has to be read as no.
  auto graphics = std::make_shared<DictionaryObject>();
  // The folder ends in a slash, so a relative path can be appended directly; the two ways of
  // writing folders in this function must not be mixed up.
  graphics->dict.Add(QStringLiteral("1"), Variant(props({{"dir", templates + QStringLiteral("/Stencils/")},
                                                          {"name", "Stencil"},
                                                          {"has_thumb", 1}})));
  // Stencils and frames carry "has_thumb" but no "accept_custom" and no "c_dir".
  graphics->dict.Add(QStringLiteral("2"), Variant(props({{"dir", templates + QStringLiteral("/Frames/")},
                                                          {"name", "Frame"},
                                                          {"has_thumb", 1}})));
  // Patterns and accents are the reverse: they have "accept_custom" and no "has_thumb". "c_dir" is
  // a bare lower-case singular name without the root or a slash, not a full folder like "dir".
  graphics->dict.Add(QStringLiteral("3"), Variant(props({{"dir", templates + QStringLiteral("/Patterns/")},
                                                          {"name", "Pattern"},
                                                          {"accept_custom", 1},
                                                          {"c_dir", "pattern"}})));
  // Built like the pattern entry; only the library folder, the caption and the "c_dir" name
  // differ.
  graphics->dict.Add(QStringLiteral("4"), Variant(props({{"dir", templates + QStringLiteral("/Accents/")},
                                                          {"name", "Accent Image"},
                                                          {"accept_custom", 1},
                                                          {"c_dir", "accent"}})));
  consts.setItem(QStringLiteral("ATI_GRAPHICS_PROPS"), Variant(graphics));
}

// Finds a table by name and creates the tables on demand, so no start-up step has to run before
// the first lookup. Returns null for a name that is neither in the dictionary nor in tableNames(),
// which is why the callers below test the result.
std::shared_ptr<DictionaryObject> TemplatesConsts::table(const QString& name) {
  Dictionary& consts = appConsts();
  // The dictionary is asked first, so a table that someone else has put there is found too, even
  // when its name isn't in tableNames().
  if (!consts.Exists(name)) {
    // Without this test an unknown name would rebuild the tables at each call and still not be
    // found.
    if (!tableNames().contains(name)) return nullptr;
    // One missing table causes all eleven to be set again, so texts changed with setSnippet()
    // return to the built-in ones if this happens later. The group and graphics folders also keep
    // the root folder of this moment, whereas templatesFolder() works it out anew at each call.
    fill(consts, shortRoot());
  }
  return consts.item(name).objectAs<DictionaryObject>();
}

// Looks up the number of an element, set, property or option by its name, for example 12 for
// CTS_BORDER. An unknown name gives 0, which is also the value of CTE_NONE and CTE_BGTYPE_NONE, so
// a misspelled name can't be told from those.
int TemplatesConsts::plConst(const QString& name) {
  const auto t = table(QStringLiteral("CT_PL_CONSTS"));
  return t ? static_cast<int>(t->dict.item(name, 0).toLong()) : 0;
}

// Returns the raw text of a snippet with its marks still in it. An empty result doesn't prove that
// the name is unknown, because some snippets, such as CTE_NOFRAME_START, are empty by design.
QString TemplatesConsts::snippet(const QString& name) {
  const auto t = table(QStringLiteral("CT_CONSTS"));
  return t ? t->dict.item(name).toString() : QString();
}

// Replaces the text of a snippet for the whole process, since later snippet() calls read the same
// table. The compiled-in array stays as it is, and nothing is written to disk.
void TemplatesConsts::setSnippet(const QString& name, const QString& text) {
  // Going through table() makes sure the built-in snippets are loaded before the change; written
  // into the dictionary earlier, it would be overwritten by the first filling.
  if (const auto t = table(QStringLiteral("CT_CONSTS"))) t->dict.setItem(name, text);
}

// The application's root folder in one uniform form, with forward slashes and no slash at the end,
// ready for a "/name" to be appended.
QString TemplatesConsts::shortRoot() {
  // cleanPath already drops a normal trailing slash, "/srv/ky/" becoming "/srv/ky", but it leaves
  // the one of a drive root. The loop below takes that off too, so "C:/" on Windows ends as "C:";
  // its size test stops a lone "/" from becoming empty.
  QString root = QDir::cleanPath(KyGlobals::KyApp().RootDir());
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  return root;
}

// The parent of the Themes, Stencils, Frames, Patterns and Accents folders named in fill(), and of
// the "sftemplates" folder the storefront templates are read from. It comes without a trailing
// slash, so callers add their own.
QString TemplatesConsts::templatesFolder() { return shortRoot() + QStringLiteral("/customtemplates"); }

}  // namespace ky
