#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "foundation/base/Dictionary.h"

class QComboBox;
class QPushButton;

namespace ky {

class CGblEbayDomain;
class CGblEbayDomainList;
class CGblSite;
class CGblSiteCatOrGrp;
class ISiteNotifier;
class frmAttrChooser;
class frmAttrChooser2;
class frmCatChooser;

// The category input of the listing editors: a text with the category number (or
// the first and second numbers joined by ", "), whose drop-down holds the site's
// recent categories, a "Browse" button for the category tree and an "Item
// Specifics" button for the eBay item specifics of the chosen categories. The
// text's tooltip says what is wrong with it (unknown number, another top-level
// category, the same number twice) or shows the category path.
//
// The item-specifics dictionaries are the record's own and change in place. When
// a change of category would empty one that holds the seller's choices, the
// seller is asked first; a No puts the chooser's text back.
class CtlCatChooser : public QWidget {
  Q_OBJECT
 public:
  using Node = std::shared_ptr<CGblSiteCatOrGrp>;

  explicit CtlCatChooser(QWidget* parent = nullptr);
  ~CtlCatChooser() override;

  // Binds the site: the text is emptied, "Item Specifics" disabled, and the
  // drop-down gets the site's recent categories.
  void setSite(std::shared_ptr<CGblSite> site, const QString& categoryType = QString());
  std::shared_ptr<CGblSite> site() const { return m_site; }

  Node Category() const { return m_category; }
  void setCategory(const Node& cat);
  Node SecondCategory() const { return m_secondCategory; }
  void setSecondCategory(const Node& cat);
  QString CategoryText() const;

  std::shared_ptr<Dictionary> ItemSpecific1() const { return m_spec1; }
  void setItemSpecific1(std::shared_ptr<Dictionary> d) { m_spec1 = std::move(d); }
  std::shared_ptr<Dictionary> ItemSpecific2() const { return m_spec2; }
  void setItemSpecific2(std::shared_ptr<Dictionary> d) { m_spec2 = std::move(d); }

  bool SpecEnabled() const { return m_specEnabled; }
  // Shows or hides "Item Specifics", disabled until the next refresh.
  void setSpecEnabled(bool on);
  bool ChooserEnabled() const { return m_enabled; }
  // Enables the text and "Browse"; "Item Specifics" shows only when it is enabled
  // too; then the item-specifics state is refreshed.
  void setChooserEnabled(bool on);
  bool FromInventory() const { return m_fromInventory; }
  // Lifts the top-level rule: an inventory item may take any category of the site.
  void setFromInventory(bool on) { m_fromInventory = on; }

  // The refresh of the item-specifics state: which categories have a domain, the
  // check of their values, the button's colour, tooltip and state.
  void ValidateItemSpecifics();
  // Checks the held item specifics; a failure clears isValid and is reported to
  // the notifier as "Item Specifics".
  void ReadItemSpecifics(bool& isValid, ISiteNotifier* notifier);

  // The categories the dictionaries hold values for, and their domains.
  Node itemSpecificsCategory1() const { return m_isCat1; }
  Node itemSpecificsCategory2() const { return m_isCat2; }
  std::shared_ptr<CGblEbayDomain> domain1() const { return m_domain1; }
  std::shared_ptr<CGblEbayDomain> domain2() const { return m_domain2; }

  // The item-specifics catalogue the chooser reads (the application's unless one is set).
  void setDomainList(std::shared_ptr<CGblEbayDomainList> list) { m_domainList = std::move(list); }

  // The parts and dialogs (made on first use).
  QComboBox* textBox() const { return m_text; }
  QPushButton* browseButton() const { return m_browse; }
  QPushButton* specButton() const { return m_spec; }
  frmCatChooser* browseDialog();
  frmAttrChooser* attrDialog();
  frmAttrChooser2* attrDialog2();

  // The text the chooser wrote from the categories after Browse.
  static QString textOf(const Node& first, const Node& second, bool twoCategories);

 private:
  bool validForType(const Node& cat) const;
  void writeText(const QString& text);
  void onTextChanged();
  QString pathOf(const Node& cat) const;
  std::shared_ptr<CGblEbayDomain> domainOf(const Node& cat);
  // Empties a dictionary that holds values after asking; false when the seller
  // keeps them (the text then goes back).
  bool dropValues(Dictionary& values, const Node& heldFor, bool second);
  void onBrowse();
  void onSpec();

  QComboBox* m_text;
  QPushButton* m_browse;
  QPushButton* m_spec;
  frmCatChooser* m_browseDialog = nullptr;
  frmAttrChooser* m_attrDialog = nullptr;
  frmAttrChooser2* m_attrDialog2 = nullptr;

  std::shared_ptr<CGblSite> m_site;
  QString m_categoryType;
  Node m_category, m_secondCategory;
  Node m_isCat1, m_isCat2;
  std::shared_ptr<CGblEbayDomain> m_domain1, m_domain2;
  std::shared_ptr<Dictionary> m_spec1, m_spec2;
  std::shared_ptr<CGblEbayDomainList> m_domainList;
  bool m_specEnabled = false;
  bool m_enabled = true;
  bool m_fromInventory = false;
  // The text of the last change that was carried through, and whether the text is
  // being put back to it.
  QString m_acceptedText;
  bool m_reverting = false;
  // While a site is bound no category is chosen yet: the dictionaries are left alone.
  bool m_binding = false;
};

}  // namespace ky
