/*
 * Holds captions as inline constants and composes longer messages in static functions, so no
 * instance is needed and nothing is remembered between calls. The functions take what varies, such
 * as a batch title, row counts, a duration or a web address, and return a new string each time.
 * Line breaks inside messages come from kCrLf and were placed by hand, so a changed wording may
 * need its lines divided again. Choosing the message and showing it is left to the caller.
 */
#pragma once

#include <QString>

namespace ky {

// The texts of the upload windows: the batch chooser, the synchronisation progress
// window and the login and account prompts.
class SyncWindowTexts {
 public:
  // The composed messages below use this for their line breaks; text between two of them is
  // wrapped by whatever displays it.
  static inline const QString kCrLf = QStringLiteral("\r\n");

  // ----- the chooser
  static inline const QString kChooserCaption = QStringLiteral("Select Batches ...");
  static inline const QString kChooserHeading = QStringLiteral("Select the batches you want to upload");
  static inline const QString kMoreInfo = QStringLiteral("More Info");
  static inline const QString kUpload = QStringLiteral("Upload");
  static inline const QString kCancel = QStringLiteral("Cancel");
  static inline const QString kMoreInfoTitle = QStringLiteral("More Info ...");
  static QString MoreInfoText() {
    // The six leading spaces on the fourth line of text align it with the words after the dash
    // above, as that bullet is split over two lines by hand.
    return QStringLiteral("Upload does the following:") + kCrLf + kCrLf +
           QStringLiteral("    - It uploads your selected batches to Tarsel") + kCrLf +
           QStringLiteral("    - It ensures the images local to your computer and the images") + kCrLf +
           QStringLiteral("      stored at Tarsel are identical") + kCrLf +
           QStringLiteral("    - It downloads your preferences stored at Tarsel");
  }
  // The warning before a batch goes again although some of its listings were
  // uploaded before: per batch, with the counts of its rows by state.
  static QString ResendWarning(const QString& batchTitle, int sent, int unknown, int failed) {
    // Collects one phrase per state that has rows, so a state with a count of 0 is left out of the
    // sentence. The caller needs at least one count above 0, otherwise the sentence has nothing to
    // name after "contains".
    QStringList parts;
    // Joins number and noun phrase: 1 gives "1 listing that was ...", 3 gives "3 listings that
    // were ...". The checks below keep 0 and negative counts away from it.
    auto count = [](int n, const QString& one, const QString& many) {
      return n == 1 ? QStringLiteral("1 ") + one : QString::number(n) + QLatin1Char(' ') + many;
    };
    if (sent > 0)
      parts << count(sent, QStringLiteral("listing that was previously uploaded (synched)"),
                     QStringLiteral("listings that were previously uploaded (synched)"));
    if (unknown > 0)
      parts << count(unknown, QStringLiteral("listing whose upload has no answer (unknown)"),
                     QStringLiteral("listings whose upload has no answer (unknown)"));
    if (failed > 0)
      parts << count(failed, QStringLiteral("listing whose upload failed (error)"),
                     QStringLiteral("listings whose upload failed (error)"));
    QString list;
    // The test for the first part comes before the one for the last, so a single phrase gets no "
    // and " in front. Counts of 2, 1 and 3 read "2 listings ... (synched), 1 listing ... (unknown)
    // and 3 listings ... (error)"; two phrases are joined by " and " alone.
    for (int i = 0; i < parts.size(); ++i)
      list += (i == 0 ? QString() : i == parts.size() - 1 ? QStringLiteral(" and ") : QStringLiteral(", ")) + parts[i];
    // The title is concatenated, not passed through arg(), so a percent sign in it stays as typed.
    // The wording names the buttons Continue and Cancel and the column Upload Status; renaming one
    // of those means changing this text too.
    return QStringLiteral("The batch '") + batchTitle + QStringLiteral("' contains ") + list +
           QStringLiteral(". Click Continue to re-upload the entire batch.  Click Cancel to stop the upload.  "
                          "To avoid launching previously uploaded listings, remove the listings marked as synched "
                          "in the Upload Status column from the batch.");
  }
  static inline const QString kCannotSyncTitle = QStringLiteral("Cannot sync batch");
  static QString InvalidBatch(const QString& title) {
    // Gives no reason for the refusal but refers the user to saving the batch, where more is said.
    return QStringLiteral("Batch '") + title +
           QStringLiteral("' is not valid !  More information available if you try to save it !");
  }

  // ----- the progress window
  static inline const QString kSyncCaption = QStringLiteral("Synchronizing with Tarsel");
  static inline const QString kAnnouncements = QStringLiteral("Announcements");
  static inline const QString kDetailsButton = QStringLiteral("Details");
  static inline const QString kViewDetailsOnline = QStringLiteral("View Details Online");
  static inline const QString kViewAnnouncements = QStringLiteral("View Announcements Online");
  static inline const QString kSynchronization = QStringLiteral("Synchronization");
  static inline const QString kTimeLeft = QStringLiteral("Time left:");
  static inline const QString kSomeTime = QStringLiteral("some time");
  static inline const QString kStatus = QStringLiteral("Status:");
  static inline const QString kCurrentProgress = QStringLiteral("Current Item Progress:");
  static inline const QString kTotalProgress = QStringLiteral("Total Sync Progress:");
  static inline const QString kSaveDownloadTime = QStringLiteral("Save download time");
  static inline const QString kOk = QStringLiteral("OK");
  static inline const QString kViewListings = QStringLiteral("View Listings Online");
  // The captions of one toggle button: "<< Details" while the pane is open, "Details >>" while it
  // is closed. The recurrence dialog uses the same pair of captions.
  static inline const QString kDetailsOpen = QStringLiteral("<< Details");
  static inline const QString kDetailsClosed = QStringLiteral("Details >>");
  static inline const QString kLineSkipped = QStringLiteral("***Line skipped - too long to log***");
  static inline const QString kCanceling = QStringLiteral("Canceling ... ");
  static inline const QString kWarningTitle = QStringLiteral("Warning ...");
  static inline const QString kMainCaption = QStringLiteral("Quendal Pro");
  static QString ClockWarning(const QString& duration, bool ahead) {
    // The duration arrives as finished text with its unit, and ahead is true when the computer's
    // clock is later than the server's. With "5 minutes" and true the text starts "The time on
    // your computer is 5 minutes", then "ahead of the time on the server." on the next line. The
    // conditional needs its parentheses because + binds tighter than ?:.
    return QStringLiteral("The time on your computer is ") + duration + kCrLf +
           (ahead ? QStringLiteral("ahead of") : QStringLiteral("behind")) + QStringLiteral(" the time on the server.") +
           kCrLf + kCrLf + QStringLiteral("Since conflicts that occur during synchronization are resolved by") + kCrLf +
           QStringLiteral("comparing time stamps, it is recommended that you correct your local time");
  }
  // After a cancel that interrupted a batch upload: the listings without an
  // answer may be on the site, so the seller looks there before sending them again.
  static QString CanceledPoorly(const QString& webSite) {
    // The address is put in the middle of a line divided by hand, so a long one lengthens that
    // line.
    return QStringLiteral("The synchronization has been canceled.  Unfortunately,") + kCrLf +
           QStringLiteral("some of your auctions may not have been sent to Tarsel.") + kCrLf +
           QStringLiteral("We suggest you go to ") + webSite + QStringLiteral(" to see if there are any") + kCrLf +
           QStringLiteral("auctions missing and then resubmit those auctions, if necessary.");
  }
  static inline const QString kSaveTimeTitle = QStringLiteral("How to save download time ...");
  static QString SaveTimeText() {
    // The blank lines set the steps apart from the introduction and the closing sentence; the
    // third step is split, with its second half indented to match.
    return QStringLiteral("If you are downloading images that already reside on your computer then:") + kCrLf +
           kCrLf + QStringLiteral("   - open the windows explorer and find your images") + kCrLf +
           QStringLiteral("   - drag and drop your images into the image bar") + kCrLf +
           QStringLiteral("     at the bottom of the main window") + kCrLf + kCrLf +
           QStringLiteral("By doing this, it saves the time it takes to download these images.");
  }
  static inline const QString kPleaseEnter = QStringLiteral("Please enter your Tarsel UserId / Password");
  static inline const QString kInvalidLogin = QStringLiteral("Invalid Tarsel UserId / Password");

  // ----- the login and account prompts
  static inline const QString kLoginCaption = QStringLiteral("Please login:");
  static inline const QString kLoginUser = QStringLiteral("Tarsel Login:");
  static inline const QString kLoginPassword = QStringLiteral("Tarsel Password:");
  static inline const QString kRememberPassword = QStringLiteral("Remember my password");
  static QString LoginLink(const QString& webSite) {
    // The address ends the string with no full stop after it, so punctuation can't be taken for
    // part of the address.
    return QStringLiteral("New user or forgot your password?  Go to ") + webSite;
  }
  static inline const QString kAuthorizeCaption = QStringLiteral("Change Account Information");
  static inline const QString kAccountFrame = QStringLiteral("Account Information");
  static inline const QString kUsername = QStringLiteral("Username:");
  static inline const QString kPassword = QStringLiteral("Password:");
  // Separate texts for the two fields let a prompt say which of them is missing.
  static inline const QString kUsernameEmpty = QStringLiteral("Your username is empty. Please complete the username.");
  static inline const QString kPasswordEmpty = QStringLiteral("Your password is empty. Please complete the password.");
  // The compiler joins the adjacent literals into one string, so the spaces at the end of the
  // first one keep the sentences apart. There is no line break in it; the window has to wrap it.
  static inline const QString kSyncMessageText =
      QStringLiteral("Quendal Pro uses the Tovrell Technology to download your Tarsel images and preferences.  "
                     "Would you like to download your images and preferences now?");
  static inline const QString kYes = QStringLiteral("Yes");
  static inline const QString kNo = QStringLiteral("No");
  static inline const QString kNotShowAgain = QStringLiteral("Do not show this again");
};

}  // namespace ky
