/*
 * Supplies the wording of the preferences window, from labels and headings to the messages about
 * failed saves and a changed account. Fixed texts are constants; those joined from several parts
 * or holding a name are built by functions at each call. Several messages state what has been kept
 * or saved, so each fits only the situation its wording describes.
 */
#pragma once

#include <QString>

namespace ky {

// The texts of the preferences window and of its change of account.
class PrefsWindowTexts {
 public:
  static inline const QString kCrLf = QStringLiteral("\r\n");

  static inline const QString kCaption = QStringLiteral("Quendal Pro Preferences");
  // The two leading blanks are part of the text and indent it in its bar; the other section
  // headings start the same way.
  static inline const QString kAccountHeader = QStringLiteral("  Account Information");
  static inline const QString kAuthentication = QStringLiteral("Authentication");
  static inline const QString kUsername = QStringLiteral("Username:");
  static inline const QString kPassword = QStringLiteral("Password:");
  static inline const QString kEmail = QStringLiteral("Email:");
  static inline const QString kChange = QStringLiteral("Change");
  static inline const QString kPrefsHeader = QStringLiteral("  Preferences");
  static inline const QString kMyAccount = QStringLiteral("My Account");
  static inline const QString kSiteAccounts = QStringLiteral("Site Accounts");
  static inline const QString kManage = QStringLiteral(
      "Manage your seller preferences, personal preferences, and Post Sale options at the Tarsel website.");
  static inline const QString kNote = QStringLiteral("Note:");
  // The twelve blanks indent only the first line; lines that wrap after it start at the left edge.
  static QString NoteText() {
    return QString(12, QLatin1Char(' ')) +
           QStringLiteral("Clicking on the links above will take you online to the Tarsel website. After making your "
                          "edits online, please be sure to \"Synchronize\" to download the data into Quendal Pro.");
  }
  static inline const QString kConnectionHeader = QStringLiteral("  Connection");
  static inline const QString kProxyFrame = QStringLiteral("Proxy Server");
  static inline const QString kUseProxy = QStringLiteral("Connect using proxy");
  static inline const QString kHost = QStringLiteral("Host:");
  static inline const QString kPort = QStringLiteral("Port:");
  static inline const QString kProxyHint =
      QStringLiteral("If your Internet Service Provider (ISP) requires you to use a proxy, enter your settings here.");
  static inline const QString kImagesHeader = QStringLiteral("  Image Synchronization");
  static inline const QString kUploadBatchImages = QStringLiteral("Upload images only as required in batches");
  static inline const QString kNoStandardDownload =
      QStringLiteral("Do not download Standard Images from Tarsel Image Hosting");
  static inline const QString kAutoSaveHeader = QStringLiteral("  AutoSave");
  static inline const QString kBatchAutoSave = QStringLiteral("Enable batch AutoSave");
  static inline const QString kSave = QStringLiteral("Save");
  static inline const QString kCancel = QStringLiteral("Cancel");
  // Two line ends in a row leave one blank line, so the help reads as a heading and two
  // paragraphs.
  static QString HelpText() {
    return QStringLiteral("Preferences") + kCrLf + kCrLf +
           QStringLiteral("Manage your Tarsel account information and other application preferences.") + kCrLf + kCrLf +
           QStringLiteral("Enter proxy information only if you need a proxy for your Internet connection.");
  }

  static inline const QString kProxyHostEmpty = QStringLiteral("Proxy host can not be empty.");
  // Tells the seller that the old settings still hold, so it fits only when the failed save has
  // left them in force.
  static inline const QString kNotSaved =
      QStringLiteral("The preferences could not be saved. Your previous settings are kept.");
  // Unlike the message above, this one says the new value is in use for the session, so the
  // password must still be held in memory when it is shown.
  static inline const QString kPasswordNotSaved =
      QStringLiteral("The new password could not be saved. It is used until Quendal Pro closes.");

  // ----- the change of account
  static inline const QString kChangedTitle = QStringLiteral("Account information changed");
  // The first line states that the synchronization is required; the question is about the images
  // alone, so a "no" declines only those.
  static QString SyncQuestion() {
    return QStringLiteral("QdPro must complete a synchronization to change your Username.") + kCrLf +
           QStringLiteral("Do you want to synchronize images too?");
  }
  static inline const QString kSyncErrorTitle = QStringLiteral("Synchronization Error");
  static inline const QString kSyncInterrupted = QStringLiteral(
      "The synchronization process was interrupted.  Please verify that your preferences in Quendal Pro were "
      "correctly changed.  If any discrepancies exist, please select the Synchronize button to try again.");
  // After a failed change: what was kept.
  static QString AccountKept(const QString& user) {
    // The user is the account that stays, not the one that was being changed to. For "anna" the
    // general text is followed by a blank line and then: Your account "anna" and its pictures are
    // kept as they were.
    return kSyncInterrupted + kCrLf + kCrLf + QStringLiteral("Your account \"") + user +
           QStringLiteral("\" and its pictures are kept as they were; nothing of the new account was saved.");
  }
  static QString PicturesNotRestored(const QString& folder) {
    // The folder is shown between quotes, with the full stop outside them so that it is not taken
    // as part of the path. The folder must outlive the message, since the seller is sent there for
    // the files.
    return QStringLiteral("Some pictures could not be put back into the album; their files are kept in the folder \"") +
           folder + QStringLiteral("\".");
  }
};

}  // namespace ky
