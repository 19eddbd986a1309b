/*
 * Supplies the captions, column headings and messages of the inventory window as strings from
 * static functions, so no instance is needed and no state is kept. Fixed texts are returned as
 * they are; those that name a folder, a file or a number of items are joined from literals and the
 * arguments. The wording is singular for a count of exactly 1 and plural for every other count.
 * Names are inserted as given, without escaping.
 */
#pragma once

#include <QString>

namespace ky {

// The user-visible texts of the inventory manager.
struct InvManagerTexts {
  static QString Caption() { return QStringLiteral("Inventory Manager"); }
  static QString Folders() { return QStringLiteral("Folders"); }
  static QString AddFolder() { return QStringLiteral("Add Folder"); }
  static QString RenameFolder() { return QStringLiteral("Rename Folder"); }
  static QString DeleteFolder() { return QStringLiteral("Delete Folder"); }
  static QString Edit() { return QStringLiteral("Edit"); }
  static QString Delete() { return QStringLiteral("Delete"); }
  static QString NewListing() { return QStringLiteral("New Listing"); }

  // The table's columns, in order.
  static QString ColSku() { return QStringLiteral("SKU"); }
  static QString ColTitle() { return QStringLiteral("Title"); }
  static QString ColQtyAvailable() { return QStringLiteral("Qty available"); }
  static QString ColAvgCost() { return QStringLiteral("Avg. Item Cost"); }
  static QString ColTotalCost() { return QStringLiteral("Total Cost"); }
  static QString ColProfile() { return QStringLiteral("Profile"); }

  // A new folder is named this followed by 1, 2, 3, ...
  static QString NewFolderPrefix() { return QStringLiteral("New Folder "); }

  // Messages (title "QdPro" unless said).
  static QString Title() { return QStringLiteral("QdPro"); }
  static QString DefaultNotRenamed() { return QStringLiteral("The default folder can not be renamed"); }
  static QString DefaultNotDeleted() { return QStringLiteral("The default folder can not be deleted"); }
  // Names the folder and ends with a full stop: for Main it gives "The default folder 'Main' can
  // not be deleted."
  static QString DefaultNamedNotDeleted(const QString& name) {
    return QStringLiteral("The default folder '") + name + QStringLiteral("' can not be deleted.");
  }
  // Has no full stop at the end because DeleteWithItems goes on from this text and adds its own;
  // one added here would appear twice there.
  static QString FolderNotEmpty() {
    return QStringLiteral("An inventory folder must be empty before it can be deleted");
  }
  // The folder holds items: deleting it deletes them, only on the seller's word.
  static QString DeleteWithItems(const QString& name, int items) {
    // Both choices of wording hang on the same test. For Toys with 3 items the second paragraph
    // reads: The folder "Toys" holds 3 items. Do you want to delete them together with the folder?
    // With 1 item it says "1 item" and "it". The text suits counts from 1 up, since 0 would read
    // "0 items" and still offer to delete "them".
    return FolderNotEmpty() + QStringLiteral(".\r\n\r\nThe folder \"") + name + QStringLiteral("\" holds ") +
           (items == 1 ? QStringLiteral("1 item") : QString::number(items) + QStringLiteral(" items")) +
           QStringLiteral(". Do you want to delete ") + (items == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
           QStringLiteral(" together with the folder?");
  }
  static QString ConfirmDelete(const QString& name) {
    return QStringLiteral("Are you sure you want to delete the folder \"") + name + QStringLiteral("\"?");
  }
  static QString ConfirmDeleteTitle() { return QStringLiteral("Delete Inventory Folder?"); }
  static QString ItemsOpenOnClose() { return QStringLiteral("Unable to close because there are inventory items opened"); }
  // This text and the next differ only in number. Neither takes a count, so the caller has to pick
  // the one that fits.
  static QString ItemOpen() { return QStringLiteral("Item is open for editing.  Cannot delete."); }
  static QString ItemsOpen() { return QStringLiteral("Items are open for editing.  Cannot delete."); }
  // A folder storage of the inventory file could not be committed.
  static QString FolderNotSaved(const QString& folder, const QString& file) {
    // The blank line made by the doubled \r\n sets the advice apart from the failure itself; the
    // other save messages are built in the same way.
    return QStringLiteral("The inventory folder '") + folder + QStringLiteral("' could not be saved to '") + file +
           QStringLiteral("'.\r\n\r\nPlease make sure the disk is not full and the file can be written.");
  }
  static QString FoldersNotSaved(const QString& file) {
    return QStringLiteral("The inventory folders could not be saved to '") + file +
           QStringLiteral("'.\r\n\r\nPlease make sure the disk is not full and the file can be written.");
  }
  // Items of a paste or drop that could not be written into their folder.
  static QString ItemsNotAdded(int items, const QString& folder, const QString& file) {
    // The brackets around the choice are needed: ?: binds more weakly than +, so without them the
    // rest of the text would belong to the plural branch alone, and a single item would give just
    // "1 item".
    return (items == 1 ? QStringLiteral("1 item") : QString::number(items) + QStringLiteral(" items")) +
           QStringLiteral(" could not be added to the inventory folder '") + folder + QStringLiteral("' in '") + file +
           QStringLiteral("'.\r\n\r\nPlease make sure the disk is not full and the file can be written.");
  }
  static QString ItemsNotMoved(int items, const QString& folder, const QString& file) {
    // The count is tested three times so that noun, verb and possessive agree: 1 gives "1 item ...
    // it stays in its folder", 2 gives "2 items ... they stay in their folder".
    return (items == 1 ? QStringLiteral("1 item") : QString::number(items) + QStringLiteral(" items")) +
           QStringLiteral(" could not be moved to the inventory folder '") + folder + QStringLiteral("' in '") + file +
           QStringLiteral("'; ") + (items == 1 ? QStringLiteral("it stays") : QStringLiteral("they stay")) +
           QStringLiteral(" in ") + (items == 1 ? QStringLiteral("its") : QStringLiteral("their")) +
           QStringLiteral(" folder.\r\n\r\nPlease make sure the disk is not full and the file can be written.");
  }
  static QString InventoryNotSaved(const QString& file) {
    return QStringLiteral("The inventory could not be saved to '") + file +
           QStringLiteral("'.\r\n\r\nPlease make sure the disk is not full and the file can be written.");
  }
};

}  // namespace ky
