#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "foundation/base/InstanceRegistry.h"
#include "windows/SiteChoiceLists.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ky {

class CGblSite;
class FormRegistry;

// "Select Site for Listing": the site of one new listing, and for the sites that
// need them its listing type and (eBay Motors) its category group, optionally with
// the quantity to launch. In category-only mode the site is fixed and only the
// group is asked. The last choices are kept in section "general" of the
// configuration file and preselected next time. The main window keeps one under
// "SiteSelect"; closing only hides it.
class frmSiteSelect : public QDialog {
  Q_OBJECT
 public:
  static inline const QString kRegistryKey = QStringLiteral("SiteSelect");

  explicit frmSiteSelect(QWidget* owner = nullptr);
  ~frmSiteSelect() override;

  // The window under "SiteSelect" of the registry, made over owner when there is none.
  static frmSiteSelect* GetFormSiteSelect(FormRegistry& registry, QWidget* owner);

  // Shows the dialog modally; the chosen site, or none (cancelled, or a choice the
  // site needs is missing). With forInvItem the quantity is asked too.
  std::shared_ptr<CGblSite> SelectSite(bool withStoreSite, const std::shared_ptr<CGblSite>& previousSite,
                                       qint32& quantity, bool forInvItem, bool categoryOnly,
                                       const QString& previousListingType);
  // The category type of the chosen group, "" without one.
  QString GetCategory() const;
  // "false", "true" or "store" for the chosen listing type; "false" without one.
  QString GetListingType() const;

  // The parts, for the tests.
  QListWidget* siteList() const { return lstSite; }
  QComboBox* categoryList() const { return cboCategory; }
  QComboBox* listingTypeList() const { return cboListingType; }
  QLineEdit* quantityBox() const { return txtQty; }
  QPushButton* okButton() const { return cmdOK; }

  void accept() override;
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void siteClicked();

  InstanceCount mvarCount{"frmSiteSelect"};
  QListWidget* lstSite = nullptr;
  QComboBox* cboCategory = nullptr;
  QComboBox* cboListingType = nullptr;
  QLabel* lblQty = nullptr;
  QLineEdit* txtQty = nullptr;
  QPushButton* cmdOK = nullptr;
  std::unique_ptr<SiteChoiceLists> m_lists;
  bool m_forInvItem = false;
  bool m_categoryOnly = false;
  bool m_accepted = false;
};

}  // namespace ky
