/*
 * Supplies the wording of the batch window as static functions without any state. Most return a
 * whole text, a few put a number or path into one, and some are fragments that the caller joins to
 * a value, so their leading or trailing spaces matter. BatchRowData takes its cell texts from here
 * and also compares data with one of them, so not every text can be reworded freely.
 */
#pragma once

#include <QString>

namespace ky {

// The user-visible texts of the batch window and its import preview.
struct BatchWindowTexts {
  static QString DesignCaption() { return QStringLiteral("Batch Manager"); }
  static QString PreviewCaption() { return QStringLiteral("Convert Batch"); }
  static QString Edit() { return QStringLiteral("Edit"); }
  static QString EditTip() { return QStringLiteral("Edit the selected listing"); }
  static QString Delete() { return QStringLiteral("Delete"); }
  static QString DeleteTip() { return QStringLiteral("Delete the selected listing(s)"); }
  static QString Recurring() { return QStringLiteral("Add Recurring"); }
  static QString NewListing() { return QStringLiteral("New Listing"); }
  static QString NewListingTip() { return QStringLiteral("Create a new listing in this batch"); }
  static QString Upload() { return QStringLiteral("Upload "); }
  static QString UploadTip() { return QStringLiteral("Upload Batch / Tovrell TM"); }
  static QString Finish() { return QStringLiteral("Finish"); }
  static QString Cancel() { return QStringLiteral("Cancel"); }

  // The grid's columns, in order.
  static QString ColTitle() { return QStringLiteral("Title"); }
  static QString ColStartingPrice() { return QStringLiteral("Starting Price"); }
  static QString ColReservePrice() { return QStringLiteral("Reserve Price"); }
  static QString ColQuantity() { return QStringLiteral("Quantity"); }
  static QString ColBuyItNow() { return QStringLiteral("Buy it now"); }
  static QString ColDuration() { return QStringLiteral("Duration"); }
  static QString ColSite() { return QStringLiteral("Site"); }
  static QString ColWhen() { return QStringLiteral("When"); }
  static QString ColUploadStatus() { return QStringLiteral("Upload status"); }

  // Cells.
  static QString UnknownSite() { return QStringLiteral("Unknown"); }
  // Stands for a launch of "now", and also for one that cannot be read or is no longer ahead; an
  // empty launch shows NotSet() instead.
  static QString NextUpload() { return QStringLiteral("Next Upload"); }
  static QString NotSet() { return QStringLiteral("Not set"); }
  // Joined straight to the formatted time, so the leading space is needed: "Mar 2 2026 @ 9:00 AM
  // Pacific Time".
  static QString PacificTime() { return QStringLiteral(" Pacific Time"); }
  // A text of its own because Days() is always plural: 1 gives "1 day", while 0 gives "0 days" and
  // 7 gives "7 days".
  static QString OneDay() { return QStringLiteral("1 day"); }
  static QString Days() { return QStringLiteral(" days"); }
  // Also a data value: BatchRowData::Build() compares the stored store duration with it. If the
  // wording changed, a stored "GTC" would no longer match and would show as "GTC days".
  static QString Gtc() { return QStringLiteral("GTC"); }
  // Build() writes this into sort cells as well as visible ones, so a change here also affects how
  // storefront rows sort.
  static QString StoreDash() { return QStringLiteral("-"); }

  // Deleting, saving and closing.
  static QString ItemOpen() { return QStringLiteral("Item is open for editing.  Cannot delete."); }
  static QString ItemsOpen() { return QStringLiteral("Items are open for editing.  Cannot delete."); }
  static QString DeleteTitle() { return QStringLiteral("Delete listings"); }
  static QString DeleteOne() { return QStringLiteral("Delete the selected listing from this batch?"); }
  static QString DeleteMany(int n) {
    // Worded for two or more, for example "Delete the 3 selected listings from this batch?";
    // DeleteOne() has the singular.
    return QStringLiteral("Delete the %1 selected listings from this batch?").arg(n);
  }
  static QString SaveAsTitle() { return QStringLiteral("Save Batch As"); }
  static QString SaveAsFilter() {
    // Descriptions and patterns alternate between the bars, which makes two choices. Both use
    // *.kyb, so the extension of the chosen file cannot tell the formats apart; only the selected
    // entry can.
    return QStringLiteral("Tarsel Batch (*.kyb) | *.kyb") + QStringLiteral("|Tarsel Batch Old Format (*.kyb) | *.kyb");
  }
  static QString FileIsOpenTitle() { return QStringLiteral("File is open"); }
  static QString FileIsOpen() {
    return QStringLiteral("The File you are trying to overwrite is currently open.  Please close this file before saving.");
  }
  static QString AutoSaveOff() {
    return QStringLiteral("Automatic saving is off for this batch: it has no file yet. Use Save to keep your changes.");
  }
  static QString EditorsOpen() { return QStringLiteral("Unable to close because there are batch items opened"); }
  static QString Title() { return QStringLiteral("QdPro"); }
  // A batch file that did not load (the file is left as it is).
  static QString ErrorLoading(const QString& path) { return QStringLiteral("Error loading ") + path; }
  // The recurring listings dialog.
  static QString RecurWeeksRefused() {
    return QStringLiteral("Please enter a number of weeks of 1 or more between the launches.");
  }
  static QString RecurCapped(int most) {
    // A single arg() fills both places marked %1, so with 50 the text reads "more than 50 launch
    // times. Only the first 50 will be added." A second arg() would find no marker left.
    return QStringLiteral("This recurrence gives more than %1 launch times. Only the first %1 will be added.")
        .arg(most);
  }
  // A paste or drop that stopped part-way.
  static QString PasteStopped(int added) {
    // Zero and one have sentences of their own because the plural below would read wrongly for
    // them; 4 gives "after 4 listings were added".
    if (added == 0) return QStringLiteral("The paste stopped: no listing was added to this batch.");
    if (added == 1) return QStringLiteral("The paste stopped after 1 listing was added to this batch.");
    return QStringLiteral("The paste stopped after %1 listings were added to this batch.").arg(added);
  }

  // The import preview.
  static QString ModeDesign() { return QStringLiteral("Validate  all and press Finish"); }
  static QString Mode1() {
    return QStringLiteral(
        "The high-lighted records cannot be validated. Double click on each record and validate it manually.To "
        "leave out these records select the checkbox below.");
  }
  // The compiler joins the adjacent literals with nothing between them, so each piece that ends
  // between two words must carry the space itself.
  static QString Mode2() {
    return QStringLiteral(
        "All records have been validated successfully. Select the Finish button to open these records. To edit a "
        "record, double click.");
  }
  static QString RecordValidation() { return QStringLiteral("Record Validation"); }
  // Ends in a space so that a name joined to it stands apart.
  static QString PreviewOf() { return QStringLiteral("Preview of file "); }
  static QString DoNotOpen() { return QStringLiteral("Do not open unvalidated records."); }
  static QString StartRow() { return QStringLiteral("Start importing data from record: "); }
};

}  // namespace ky
