#pragma once

#include <QString>

namespace ky {

// The texts of the small message windows: the creation note, the confirmation,
// the warning and the missing site account question.
class MessageWindowTexts {
 public:
  // The note after a new listing was created; every "NAME" is the batch's name.
  static inline const QString kCreationCaption = QStringLiteral("Congratulations!");
  static inline const QString kNotShowAgain = QStringLiteral("Do not show this again");
  static inline const QString kNameMark = QStringLiteral("NAME");
  static inline const QString kCreationNote =
      QStringLiteral(R"(<html><body><font style="font-family:MS Sans Serif; font-size: 8pt">You have created a new listing that will be placed in Batch 'NAME'.<p><b>Next Step:</b><ul><li>Create more items by clicking "New Listing"</li><br><br>)") +
      QStringLiteral("&nbsp;").repeated(19) +
      QStringLiteral("<u>OR</u><br><li>Upload your Batch 'NAME' by clicking Upload  </ul></body></html>");

  static inline const QString kOk = QStringLiteral("OK");
  static inline const QString kCancel = QStringLiteral("Cancel");

  static inline const QString kWarningCaption = QStringLiteral("Warning");
  static inline const QString kContinue = QStringLiteral("&Continue");

  static inline const QString kURegCaption = QStringLiteral("Missing Site Account Information");
  static inline const QString kIgnore = QStringLiteral("&Ignore");
  // The question for the site's full name.
  static QString URegMessage(const QString& siteFullName) {
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Quendal Pro does not have a record of your ") + siteFullName +
           QStringLiteral(" ID stored within Preferences.  To launch this auction, you will need to store this ID.") +
           crlf + crlf +
           QStringLiteral("To download ID's stored at Tarsel's My Account into QdPro, select the Tovrell icon.") +
           crlf + crlf + QStringLiteral("To store this ID within Tarsel's My Account, select the Continue button.");
  }
};

}  // namespace ky
