#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "shell/IForm.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTabWidget;
class QTextBrowser;

namespace ky {

class CDatEditor;
class CFormNotifier;
class CGblSite;
class CGblSiteCatOrGrp;
class CTooltip;
class CUsrInvItem;
class CUsrProfileItem;
class CtlCatChooser;
class CtlImgSel;
class IDatField;
class IDatItem;
class IHtmlView;
class SpellButton;
class URLLink;
class ctlShipping;
class frmEnlargedPreview;
class frmInvManager;
class frmMainMDI;

// The child window in which the seller edits one article of the inventory: its
// basic data, prices, costs, quantity, pictures and shipping ("Basic Information"),
// the profile whose site settings the article lists with and its own categories
// per site instead of the profile's ("Site Information"), and the article through
// the profile's template of each site ("Preview").
//
// It works on an edit copy (CDatEditor) and writes it back once, on OK; Cancel
// leaves the article as it was and a new article that is cancelled never reaches
// the inventory. Every problem found when the window is read is collected by its
// notifier and shown together; the page of the first one comes to the front.
//
// An override row that the seller did not tick shows the profile's categories and
// leaves the article's item specifics alone: its chooser works on a scratch copy of
// them, so neither the profile nor the article's own choices change through it.
class frmInvItemEdit : public QWidget, public IForm {
  Q_OBJECT
 public:
  static inline const QString kFormName = QStringLiteral("frmInvItemEdit");
  static inline const QString kNewCaption =
      QStringLiteral("Add a new inventory listing - All fields with red titles are required");
  static inline const QString kSpecificsRemoved = QStringLiteral(
      "Previous Item Specifics information for this item has been removed in order to switch to eBay's new "
      "implementation of Item Specifics.");
  static inline const QString kSameCategories = QStringLiteral(" First and Second Category should be different .");
  static inline const QString kCategoryInvalid = QStringLiteral("    Override Category is not valid for ");
  static inline const QString kSecondInvalid = QStringLiteral("    Override Second Category is not valid for ");

  explicit frmInvItemEdit(frmMainMDI* main, QWidget* parent = nullptr);
  ~frmInvItemEdit() override;

  // Gives the inventory manager its editor (New Listing, Edit, a double click).
  static void InstallServices(frmMainMDI& main);
  // A new editor on item in the main window's area, or none when it could not start
  // (the seller was told).
  static frmInvItemEdit* open(frmMainMDI& main, frmInvManager* manager, const std::shared_ptr<CUsrInvItem>& item,
                              bool newItem);

  // Starts the editor on item (an article being made with newItem).
  void Init(frmInvManager* manager, const std::shared_ptr<CUsrInvItem>& item, bool newItem);
  bool IsError() const { return m_isError; }
  frmInvManager* GetManager() const { return m_manager.data(); }
  void ObjectCleanup();

  // ----- IForm
  void GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) override;
  void EditMenuCopy(CTransferData& data) override;
  void EditMenuPaste(CTransferData& data) override;
  void EditMenuDelete() override;
  bool CancelExit(bool askUser) override;

  // OK and Cancel as the buttons run them.
  void FinishClicked();
  void CancelClicked();

  // ----- what the seller sees (for the tests)
  // One row of "Override profile category" per site but the storefront.
  struct OverrideRow {
    std::shared_ptr<CGblSite> site;
    QCheckBox* chkSite = nullptr;
    QLabel* lblSite = nullptr;
    CtlCatChooser* CtlCat = nullptr;
  };
  const std::vector<OverrideRow>& overrideRows() const { return m_rows; }
  // The row of a site id, or none.
  const OverrideRow* rowOf(const QString& siteId) const;
  QString key() const { return m_key; }
  const std::shared_ptr<CUsrInvItem>& editCopy() const { return m_copy; }
  std::shared_ptr<CUsrProfileItem> selectedProfile() const { return m_profile; }
  CFormNotifier* notifier() const { return m_notifier.get(); }
  QTabWidget* tabs() const { return Tabs; }
  QTabBar* siteTabs() const { return SiteTabs; }
  IHtmlView* preview() const { return PreviewHTML.get(); }
  // The enlarged preview opened last, while it is open.
  frmEnlargedPreview* enlargedPreview() const;

  QLineEdit* Title = nullptr;
  QLineEdit* SKU = nullptr;
  QLineEdit* UPC = nullptr;
  QPlainTextEdit* Desc = nullptr;
  SpellButton* SpellButtonX = nullptr;
  QPushButton* cmdHTMLDescription = nullptr;
  CtlImgSel* CtlImgSel1 = nullptr;
  QLineEdit* QtyNow = nullptr;
  QLineEdit* AvgCost = nullptr;
  QLineEdit* StartBid = nullptr;
  QLineEdit* PriceReserve = nullptr;
  QLineEdit* PriceBuy = nullptr;
  ctlShipping* ctlShippingInv = nullptr;
  QLineEdit* editWeight = nullptr;
  QLineEdit* editWeight_lbs = nullptr;
  QLineEdit* editWeight_oz = nullptr;
  QLineEdit* editLength = nullptr;
  QLineEdit* editWidth = nullptr;
  QLineEdit* editHeight = nullptr;
  QComboBox* ProfileCombo = nullptr;
  QPushButton* cmdProfile = nullptr;
  QGroupBox* OverrideCatLabel = nullptr;
  QTextBrowser* dhtmlMessage = nullptr;
  URLLink* URLLink1 = nullptr;
  QPushButton* cmdEnlarge = nullptr;
  QPushButton* Finish_Button = nullptr;
  QPushButton* Cancel_Button = nullptr;
  QLabel* iconHelp[3] = {nullptr, nullptr, nullptr};

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  QWidget* buildBasicPage();
  QWidget* buildSitePage();
  QWidget* buildPreviewPage();
  void buildOverrideRows(QWidget* inner);
  void subscribe();
  // The boxes whose text is their field's text, with their fields, in reading order.
  std::vector<std::pair<QLineEdit*, IDatField*>> textBoxes() const;
  void SetFieldLimits();
  void UpdateCaption();
  void FillFromItem();
  bool ReadIntoItem();
  void FillProfileList();
  void ProfileChosen();
  void FillOverrideRows();
  void setRowTicked(OverrideRow& row, bool ticked);
  void showCategories(OverrideRow& row, const std::shared_ptr<CGblSiteCatOrGrp>& first,
                      const std::shared_ptr<CGblSiteCatOrGrp>& second);
  bool CheckOverrideRows();
  void ShowPreview();
  void ShowSection(int section);
  void tabClicked(int index);
  void ShowEnlargedPreview();
  bool ConfirmClose();
  void Unload();
  void onProfileModified(IDatItem* profile);

  InstanceCount mvarCount{"frmInvItemEdit"};
  QPointer<frmMainMDI> m_main;
  QPointer<frmInvManager> m_manager;
  std::shared_ptr<CUsrInvItem> m_item;
  std::shared_ptr<CDatEditor> m_editor;
  std::shared_ptr<CUsrInvItem> m_copy;
  std::unique_ptr<CFormNotifier> m_notifier;
  std::shared_ptr<CUsrProfileItem> m_profile;
  QString m_key;
  bool m_newItem = false;
  bool m_isError = false;
  bool m_filling = false;
  bool m_weightChanged = false;
  bool m_unloaded = false;
  std::vector<OverrideRow> m_rows;
  QTabWidget* Tabs = nullptr;
  QScrollArea* Picture1 = nullptr;
  QTabBar* SiteTabs = nullptr;
  std::unique_ptr<IHtmlView> PreviewHTML;
  QString m_previewHtml;
  std::unique_ptr<CTooltip> m_tooltip;
  QPointer<frmEnlargedPreview> m_enlarged;
  QList<QMetaObject::Connection> m_listConnections;
};

}  // namespace ky
