#pragma once

#include <QDialog>
#include <memory>

#include "foundation/base/Dictionary.h"

class QPushButton;

namespace ky {

class CGblEbayDomain;
class CGblSiteCatOrGrp;
class CtlAttributes;

// The "Item Specifics" dialog of one category: the inputs of its domain, OK and
// Cancel. OK closes only when every shown input passes its checks; otherwise the
// collected messages go to the message window and the dialog stays open.
class frmAttrChooser : public QDialog {
  Q_OBJECT
 public:
  explicit frmAttrChooser(QWidget* parent = nullptr);

  // Shows the dialog modally. On OK values is emptied and refilled from the
  // inputs (true); on Cancel it is left as it was (false).
  bool ShowForm(std::shared_ptr<const CGblEbayDomain> domain, std::shared_ptr<const CGblSiteCatOrGrp> category,
                Dictionary& values);

  CtlAttributes* control() const { return m_ctl; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }

 private:
  void onOk();

  CtlAttributes* m_ctl;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};

}  // namespace ky
