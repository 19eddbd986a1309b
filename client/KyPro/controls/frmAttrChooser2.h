#pragma once

#include <QDialog>
#include <memory>

#include "foundation/base/Dictionary.h"

class QPushButton;
class QTabWidget;

namespace ky {

class CGblEbayDomain;
class CGblSiteCatOrGrp;
class CtlAttributes;

// The "Item Specifics" dialog of a listing in two categories: the inputs of each
// category's domain on a tab of its own. OK closes only when both pass; otherwise
// the message window shows each failing side's messages under "Item 1:" or
// "Item 2:".
class frmAttrChooser2 : public QDialog {
  Q_OBJECT
 public:
  explicit frmAttrChooser2(QWidget* parent = nullptr);

  // Shows the dialog modally; on OK both dictionaries are refilled from their
  // inputs (true), on Cancel both are left as they were (false).
  bool ShowForm(std::shared_ptr<const CGblEbayDomain> domain1, std::shared_ptr<const CGblSiteCatOrGrp> category1,
                Dictionary& values1, std::shared_ptr<const CGblEbayDomain> domain2,
                std::shared_ptr<const CGblSiteCatOrGrp> category2, Dictionary& values2);

  QTabWidget* tabs() const { return m_tabs; }
  CtlAttributes* control1() const { return m_ctl1; }
  CtlAttributes* control2() const { return m_ctl2; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }

 private:
  void onOk();

  QTabWidget* m_tabs;
  CtlAttributes* m_ctl1;
  CtlAttributes* m_ctl2;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};

}  // namespace ky
