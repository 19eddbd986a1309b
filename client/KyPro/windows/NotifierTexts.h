/*
 * Holds the fixed wording of the notifier and the HTML pieces its pages are put together from. The
 * page head opens the body and the page end closes it, so a template whose marks have been
 * replaced belongs between the two. Each mark used in a template is spelled twice, once inside the
 * template and once as a constant. The two spellings must stay equal, or the replacement finds
 * nothing and the raw mark shows on the page.
 */
#pragma once

#include <QString>

namespace ky {

// The texts of the validation notifier and its message window: the caption, the
// button, the heading of a list of several problems and the page templates with
// their placeholders.
class NotifierTexts {
 public:
  static inline const QString kCaption = QStringLiteral("QdPro Notifier");
  static inline const QString kOk = QStringLiteral("OK");
  static inline const QString kHeading = QStringLiteral("The following problems were found:");

  // Defines the class tbText, which both templates put on their text cells; without this head
  // their text falls back to the browser's default font.
  static inline const QString kPageHead =
      QStringLiteral("<HTML><HEAD><style> ") +
      QStringLiteral(".tbText  {color : #000000;font-size : 9pt;font-family : arial, helvetica, sans-serif;}") +
      QStringLiteral("</style>") + QStringLiteral("</HEAD><BODY bgColor=WHITE>");
  static inline const QString kPageEnd = QStringLiteral("</BODY></HTML>");

  static inline const QString kErrorIcon = QStringLiteral("icons/error.gif");
  static inline const QString kAlertIcon = QStringLiteral("icons/tab_crv_alert_off.gif");
  static inline const QString kAlertPage = QStringLiteral("crvnewemail");

  // The mark for the message stands after the small bold font has been closed, so the message
  // takes its size from tbText. What replaces it is read as HTML: a plain line break shows as a
  // space. In this raw string a closing parenthesis directly followed by a double quote would end
  // the literal.
  static inline const QString kMessageTemplate = QStringLiteral(
      R"(<table width="100%" cellpadding=0 cellspacing=0 border=0><tr><td bgcolor=BLACK><table width="100%" cellspacing=1 cellpadding=4 border=0><tr><td bgcolor=WHITE class="tbText"><table width="100%" cellpadding=5 cellspacing=0 border=0><tr><td bgColor=WHITE class="tbText"><FONT face="ms sans serif" style="font-size: 9px;"><B><table width=100% cellpadding=0 cellspacing=0 border=0><tr><td valign="bottom" width="1%"><img src="%%KY_ERROR_ICON%%"></td><td valign="middle" align="left"><FONT face="ms sans serif" style="font-size: 12px;"><B>&nbsp;Warning!&nbsp;</B></font></td></tr></table></B></FONT><BR>%%KY_REGULAR_MSG%%</td></tr></td></tr></table></td></tr></table>)");

  // The address mark occurs twice, on the icon's link and on the link in the text, so every
  // occurrence has to be replaced.
  static inline const QString kAlertTemplate = QStringLiteral(
      R"(<table width="100%" cellpadding=0 cellspacing=0 border=0><tr><td valign=center><a href= "%%KY_CRV_ALERT_URL%%" target=_new><img src="%%KY_CRV_ALERT_ICON%%" border=0></a></td></tr><tr><td bgcolor=BLACK></td></tr><tr><td><table width="100%" cellpadding=5 cellspacing=0 border=0><tr><td bgcolor="#FFF9C4" class="tbText"><b><u>You have New Message(s)</b></u>. Please go to Corvenne online to read your new messages. <a href="%%KY_CRV_ALERT_URL%%" target=_new>Click&nbsp;Here</a> to go to Corvenne.<BR><BR>%%KY_CRV_MARKETING%%</td></tr></table></td></tr><tr><td bgcolor=BLACK></td></tr></table>)");

  static inline const QString kErrorIconMark = QStringLiteral("%%KY_ERROR_ICON%%");
  static inline const QString kMessageMark = QStringLiteral("%%KY_REGULAR_MSG%%");
  static inline const QString kMarketingMark = QStringLiteral("%%KY_CRV_MARKETING%%");
  static inline const QString kAlertIconMark = QStringLiteral("%%KY_CRV_ALERT_ICON%%");
  static inline const QString kAlertUrlMark = QStringLiteral("%%KY_CRV_ALERT_URL%%");
  static inline const QString kRootMark = QStringLiteral("%%KY_PRO_ROOT%%");
  static inline const QString kLtMark = QStringLiteral("%%KY_PRO_LT%%");
  static inline const QString kGtMark = QStringLiteral("%%KY_PRO_GT%%");
};

}  // namespace ky
