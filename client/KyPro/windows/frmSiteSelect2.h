#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "windows/SiteChoiceLists.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace ky {

class CGblSite;
class CUsrInvItem;
class FormRegistry;

// "Select Site and Quantities for Listings": one site, listing type and (eBay
// Motors) category group for several inventory items pasted into a batch, and a
// quantity per item in a small grid. The choices are remembered as in the site
// dialog of one listing. The main window keeps one under "SiteSelect2"; closing
// only hides it, and it holds the items of the last paste until the next one.
class frmSiteSelect2 : public QDialog {
  Q_OBJECT
 public:
  static inline const QString kRegistryKey = QStringLiteral("SiteSelect2");
  static constexpr int kKeyColumn = 0;
  static constexpr int kTitleColumn = 1;
  static constexpr int kQuantityColumn = 2;

  // An inventory item, or the row reference of one ("i,<folder>,<key>,<file key>").
  struct InvEntry {
    std::shared_ptr<CUsrInvItem> item;
    QString proxy;
  };
  using Items = std::vector<std::pair<QString, std::shared_ptr<CUsrInvItem>>>;
  using Quantities = std::vector<std::pair<QString, qint32>>;

  explicit frmSiteSelect2(QWidget* owner = nullptr);
  ~frmSiteSelect2() override;

  // The window under "SiteSelect2" of the registry, made over owner when there is none.
  static frmSiteSelect2* GetFormSiteSelect2(FormRegistry& registry, QWidget* owner);

  // Hands back the items of the last paste and shows these, each with quantity 1.
  // When the eBay Motors categories of the items all fall in one group, that group
  // is preset.
  void InitWithInvItem(const std::vector<InvEntry>& entries);
  // Shows the dialog modally; the chosen site, or none (cancelled, or a choice the
  // site needs is missing).
  std::shared_ptr<CGblSite> SelectSite();
  QString GetCategory() const;
  QString GetListingType() const;
  // The items shown, by key, in the order added.
  const Items& GetItems() const { return m_items; }
  // Each row's key and quantity, in the grid's order.
  Quantities GetQuantities() const;
  // The preset category type, "" without one.
  QString presetCategory() const { return m_presetCategory; }

  // The parts, for the tests.
  QListWidget* siteList() const { return lstSite; }
  QComboBox* categoryList() const { return cboCategory; }
  QComboBox* listingTypeList() const { return cboListingType; }
  QTableWidget* grid() const { return m_grid; }
  QLineEdit* quantityEdit() const { return Text1; }
  QPushButton* nextButton() const { return cmdNext; }
  QPushButton* cancelButton() const { return cmdCancel; }

  void accept() override;
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void siteClicked();
  void releaseItems();
  void startEdit(const QString& typed);
  void endEdit();

  InstanceCount mvarCount{"frmSiteSelect2"};
  QListWidget* lstSite = nullptr;
  QComboBox* cboCategory = nullptr;
  QComboBox* cboListingType = nullptr;
  QTableWidget* m_grid = nullptr;
  QLineEdit* Text1 = nullptr;
  QPushButton* cmdNext = nullptr;
  QPushButton* cmdCancel = nullptr;
  std::unique_ptr<SiteChoiceLists> m_lists;
  Items m_items;
  QString m_presetCategory;
  bool m_hasPreset = false;
  int m_editRow = -1;
  int m_editColumn = -1;
  bool m_escape = false;
  bool m_ending = false;
  bool m_accepted = false;
};

}  // namespace ky
