#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "foundation/base/InstanceRegistry.h"
#include "shell/IForm.h"

class QPushButton;
class QResizeEvent;

namespace ky {

class CUsrInvItem;
class CtlTable;
class frmMainMDI;

// "Inventory items related to the profiles": the read-only list of the inventory
// items that use the profiles the profile manager's View Items was given. The one
// window of its kind lives in the main window's registry under "InvList"; Close
// hides it, and the next View Items fills and shows it again. Its rows can be
// copied, nothing else.
class frmInvList : public QWidget, public IForm {
  Q_OBJECT

 public:
  static inline const QString kFormName = QStringLiteral("frmInvList");

  explicit frmInvList(frmMainMDI* main, QWidget* parent = nullptr);
  ~frmInvList() override;

  // The registered window (in the main window's area, hidden), made when there is none.
  static frmInvList* GetFormInvList(frmMainMDI& main);

  // Adds the item's row: its profile's name, SKU, title, quantity and folder.
  void AddItem(const std::shared_ptr<CUsrInvItem>& item);
  // Every row goes and the window is hidden.
  void CleanUp();
  // Shows the window in front.
  void ShowList();
  // Close: the window is hidden and stays registered.
  void CloseClicked();

  // ----- IForm: Copy of the selected rows' items
  void GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) override;
  void EditMenuCopy(CTransferData& data) override;
  bool CancelExit(bool) override { return false; }

  // ----- for the tests
  CtlTable* table() const { return CtlTable1; }
  QPushButton* closeButton() const { return cmdClose; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void ResizeLayout();
  void hideWindow();

  InstanceCount mvarCount{"frmInvList"};
  QPointer<frmMainMDI> m_main;
  CtlTable* CtlTable1 = nullptr;
  QPushButton* cmdClose = nullptr;
  bool m_layingOut = false;
};

}  // namespace ky
