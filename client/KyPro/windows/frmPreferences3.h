#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "shell/IForm.h"

class QCloseEvent;
class QPushButton;
class QResizeEvent;

namespace ky {

class CTooltip;
class CUsrProfileItem;
class CUsrProfileList;
class CtlTable;
class IDatItem;
class frmMainMDI;

// "Quendal Pro Site Profiles", the profile manager: the seller's profiles with
// their creation dates, and the commands to create, edit, delete, copy and paste
// them and to see the inventory items that use them. The one window of its kind is
// made by the main window's Profile Manager command and lives in its registry under
// "Preferences3"; it follows the profile list while it is open. Deleting asks about
// each profile with the inventory items that use it (frmProfileDeletion) and writes
// the profile file once for the whole command.
class frmPreferences3 : public QWidget, public IForm {
  Q_OBJECT

 public:
  static inline const QString kFormName = QStringLiteral("frmPreferences3");

  explicit frmPreferences3(frmMainMDI* main, QWidget* parent = nullptr);
  ~frmPreferences3() override;

  // Gives the main window its Profile Manager command (and with it the batch
  // listing editor's "New Profile" and the inventory item editor's "Profile
  // Manager", which open the window through frmMainMDI::ShowProfileManager).
  static void InstallServices(frmMainMDI& main);

  // The name of a new profile: "Profile n" for the smallest n from 1 that no name is.
  static QString NewProfileName(const QStringList& names);
  // The name of a pasted profile: its own, else "Copy of " it, else "Copy (n) of "
  // it for n from 2, the first no profile has; each candidate is cut to maxLength
  // before it is compared.
  static QString PastedProfileName(const QString& name, const QStringList& names, int maxLength);

  // Fills the table from the profile list.
  void Init();
  // A new profile (a copy of the default profile's settings) in a new editor; it
  // joins the list when the editor saves.
  Q_INVOKABLE void AddItem();
  // The profile's editor: the open one brought up, else a new one.
  void EditItem(const std::shared_ptr<CUsrProfileItem>& profile);
  bool DeleteItem(const std::shared_ptr<CUsrProfileItem>& profile);

  // ----- the buttons
  void EditClicked();
  void DeleteClicked();
  void ViewItemsClicked();
  void CancelClicked();

  // ----- IForm
  void GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) override;
  void EditMenuCopy(CTransferData& data) override;
  void EditMenuPaste(CTransferData& data) override;
  void EditMenuDelete() override;
  bool CancelExit(bool) override { return false; }

  // ----- for the tests
  CtlTable* table() const { return CtlTable1; }
  QPushButton* editButton() const { return cmdEdit; }
  QPushButton* deleteButton() const { return cmdDelete; }
  QPushButton* itemsButton() const { return cmdItems; }
  QPushButton* newButton() const { return cmdNew; }
  QPushButton* cancelButton() const { return cmdCancel; }
  // The profile of a row, or none.
  std::shared_ptr<CUsrProfileItem> rowProfile(int row) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  QStringList RowCells(const CUsrProfileItem& profile) const;
  void FitColumns();
  void UpdateButtons();
  void SelectionChanged();
  void DoubleClicked(int row);
  QStringList profileNames() const;
  void childAdded(IDatItem* child);
  void childModified(IDatItem* child);
  void childToBeDeleted(IDatItem* child);
  void unexpectedError();
  void Unload();

  InstanceCount mvarCount{"frmPreferences3"};
  QPointer<frmMainMDI> m_main;
  std::shared_ptr<CUsrProfileList> m_profiles;
  std::unique_ptr<CTooltip> m_tooltip;
  bool m_unloaded = false;

  CtlTable* CtlTable1 = nullptr;
  QPushButton* cmdEdit = nullptr;
  QPushButton* cmdDelete = nullptr;
  QPushButton* cmdItems = nullptr;
  QPushButton* cmdNew = nullptr;
  QPushButton* cmdCancel = nullptr;
};

}  // namespace ky
