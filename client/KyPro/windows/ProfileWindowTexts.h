/*
 * Supplies the wording of the profile manager, the editor, the deletion dialog and the list of
 * related items. Some constants are whole sentences, others are beginnings that a name or number
 * is added to, and their blanks at the end are part of the text. Where a name belongs in the
 * middle, a function builds the sentence around it.
 */
#pragma once

#include <QString>

namespace ky {

// The texts of the profile windows: the profile manager, the profile editor, the
// profile deletion dialog and the list of the inventory items that use profiles.
class ProfileWindowTexts {
 public:
  static inline const QString kTitle = QStringLiteral("QdPro");

  // ----- the profile manager
  static inline const QString kManagerCaption = QStringLiteral("Quendal Pro Site Profiles");
  static inline const QString kManagerHeader = QStringLiteral("  Profile Manager");
  static inline const QString kName = QStringLiteral("Name");
  static inline const QString kDateCreated = QStringLiteral("Date Created");
  static inline const QString kEdit = QStringLiteral("Edit");
  static inline const QString kDelete = QStringLiteral("Delete");
  static inline const QString kViewItems = QStringLiteral("View Items");
  static inline const QString kNew = QStringLiteral("New");
  static inline const QString kCancel = QStringLiteral("Cancel");
  static inline const QString kObjectName = QStringLiteral("Profile");
  // Differs from the object name above by its blank at the end, which separates the word from what
  // is added after it.
  static inline const QString kNewName = QStringLiteral("Profile ");
  static inline const QString kCopyOf = QStringLiteral("Copy of ");
  // Only the beginning of a name: CopyNOf(2) gives "Copy (2) of ", and with "Books" added the copy
  // is called "Copy (2) of Books". The blank at the end must stay, or the words run together.
  static QString CopyNOf(int n) { return QStringLiteral("Copy (") + QString::number(n) + QStringLiteral(") of "); }
  static inline const QString kOpenOne = QStringLiteral("Item is open for editing.  Cannot delete.");
  static inline const QString kOpenMany = QStringLiteral("Items are open for editing.  Cannot delete.");
  static inline const QString kCannotDeleteTitle = QStringLiteral("Cannot Delete");
  static inline const QString kCannotDeleteDefault = QStringLiteral("You cannot delete the Default Profile.");
  static inline const QString kNoItems = QStringLiteral("You have no items associated with this profile.");
  // Says that the changes live on in memory, so it does not fit a failure after which they have
  // been dropped.
  static inline const QString kNotSaved =
      QStringLiteral("The profiles could not be saved. Your changes stay in this session only.");

  // ----- the profile editor
  static inline const QString kNewCaption = QStringLiteral("Create a new profile");
  // The name is put between apostrophes as it is: "Books" gives Editing profile 'Books'.
  static QString EditCaption(const QString& name) {
    return QStringLiteral("Editing profile '") + name + QLatin1Char('\'');
  }
  static inline const QString kProfileName = QStringLiteral("Profile Name:");
  // The two blanks at the end keep a date added to this text apart from the label.
  static inline const QString kDateLabel = QStringLiteral("Date Created:  ");
  static inline const QString kSiteInformation = QStringLiteral(" Site Information");
  static inline const QString kSave = QStringLiteral("Save");
  // Refers the seller back to the open window, so the editor has to stay open with its input when
  // this is shown.
  static inline const QString kProfileNotSaved =
      QStringLiteral("The profile could not be saved. Please try again; your changes are still in this window.");

  // ----- the profile deletion dialog
  static inline const QString kDeletionCaption = QStringLiteral("Inventory Items Related To The Profile");
  static inline const QString kAffected =
      QStringLiteral("The following inventory listings will be affected if you delete the profile");
  // Agrees with ProfileInventoryWalk, which counts an item with an empty profile key under the
  // default profile's key.
  static inline const QString kDefaultApplies = QStringLiteral(
      "Once this item has been deleted, your Default Profile will apply to these inventory listings.");
  // Here the name stands without quotes: "Books" gives Do you want to delete Books?
  static QString DeleteNamed(const QString& name) {
    return QStringLiteral("Do you want to delete ") + name + QLatin1Char('?');
  }
  // The same question for when no name is to be put in it.
  static inline const QString kDeleteThis = QStringLiteral("Do you want to delete this profile?");
  static inline const QString kYes = QStringLiteral("Yes");
  static inline const QString kYesToAll = QStringLiteral("Yes to all");
  static inline const QString kNo = QStringLiteral("No");
  static inline const QString kNoToAll = QStringLiteral("No to all");
  static inline const QString kSKU = QStringLiteral("SKU");
  static inline const QString kItemTitle = QStringLiteral("Title");
  static inline const QString kQtyInStock = QStringLiteral("Qty in Stock");
  static inline const QString kFolder = QStringLiteral("Folder");

  // ----- the related inventory items
  static inline const QString kRelatedCaption = QStringLiteral("Inventory items related to the profiles");
  static inline const QString kProfile = QStringLiteral("Profile");
  static inline const QString kClose = QStringLiteral("Close");
  static inline const QString kInventoryItem = QStringLiteral("Inventory Item");
};

}  // namespace ky
