#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "controls/IBatchItemEditor.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/Variant.h"
#include "shell/IForm.h"
#include "shell/IImgSelHost.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace ky {

class CDatEditor;
class CFormNotifier;
class CGblSite;
class CUsrBatchItem;
class CtlImgSel;
class CtlSite;
class IDatField;
class IHtmlView;
class CTooltip;
class IInvItemSource;
class SpellButton;
class URLLink;
class frmEnlargedPreview;
class ctlShipping;
class frmBatchManager;
class frmMainMDI;

// The child window in which the seller makes or changes one listing of a batch on
// any site. It works on an edit copy (CDatEditor) and writes it back once, on OK;
// Cancel leaves the listing as it was. The first page holds the listing's own
// values, the second the site host (CtlSite) with the site's plug-in, the third the
// preview through the listing template. Every problem found when the window is
// read is collected by its notifier and shown together.
class frmBatchListing : public QWidget, public IForm, public IImgSelHost, public IBatchItemEditor {
  Q_OBJECT
 public:
  static inline const QString kClosedKey = QStringLiteral("-1");

  explicit frmBatchListing(frmMainMDI* main, QWidget* parent = nullptr);
  ~frmBatchListing() override;

  // Opens the editor on item (hidden until it is filled). The registry key comes
  // back as "-1" when the editor closed at once: no site, no account, or a new
  // listing that was complete and was added without being shown.
  struct Request {
    bool newItem = false;
    const IInvItemSource* invItem = nullptr;
    std::shared_ptr<CGblSite> site;
    qint32 quantity = 0;
    bool launchInFuture = false;
    QString categoryType;
    QString listingType = QStringLiteral("false");
    bool pasted = false;
    // The edit of several listings at once: item is the blank scratch listing, and
    // what the seller types goes into every target on OK.
    bool multiItem = false;
    std::vector<std::shared_ptr<CUsrBatchItem>> targets;
  };
  void Init(frmBatchManager* parent, const std::shared_ptr<CUsrBatchItem>& item, QString& key, const Request& request);

  // Makes the batch windows open their listings in this editor (Edit, Add, the main
  // window's New Batch Listing), with the site dialog for a new listing, and gives
  // the site host the program's counter chooser.
  static void InstallServices(frmMainMDI& main);
  // A new editor on item in the main window's area, registered under its key; false
  // when it could not be made. An editor that closed at once counts as opened;
  // `shown` tells whether it stays open for the seller.
  static bool open(frmMainMDI& main, frmBatchManager* batch, const std::shared_ptr<CUsrBatchItem>& item,
                   const Request& request, bool* shown = nullptr);

  // When the seller's account for site (eBay's for eBay Motors) lacks a user id or
  // a password, the missing-account question: Continue opens the page where the
  // seller stores it, Ignore does not. The listing goes on either way.
  static void CheckSiteAccount(frmMainMDI& main, const CGblSite& site);

  // ----- the launch lists
  // The day list's 21 entries from the server's day: "Thu, Dec 17".
  static QStringList dayEntries(DateValue serverNow);
  // The time list's entry of index (5-minute steps from midnight): "10:05 am".
  static QString timeEntry(int index);
  // The time list's index of the moment; -1 between two steps.
  static int timeIndexOf(DateValue moment);

  // ----- the host interfaces
  bool IsCounterSet() const override;
  int ImagesNumber() const override;
  frmBatchManager* GetManager() const { return m_parent.data(); }
  Q_INVOKABLE void PerformChangeSite();

  // ----- IForm
  void GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) override;
  void EditMenuCopy(CTransferData& data) override;
  void EditMenuPaste(CTransferData& data) override;
  void EditMenuDelete() override;
  bool CancelExit(bool askUser) override;

  // ----- for the tests and the main window
  QString key() const { return m_key; }
  const std::shared_ptr<CUsrBatchItem>& editCopy() const { return m_copy; }
  std::shared_ptr<CGblSite> site() const { return m_site; }
  QString listingType() const { return m_listingType; }
  bool multiItem() const { return m_multi; }
  CFormNotifier* notifier() const { return m_notifier.get(); }
  QTabWidget* tabs() const { return m_tabs; }
  QLineEdit* Title = nullptr;
  QPlainTextEdit* Desc = nullptr;
  QLineEdit* SKU = nullptr;
  QLineEdit* ISBN = nullptr;
  QLineEdit* StartBid = nullptr;
  QLineEdit* Reserve = nullptr;
  QLineEdit* editBuyNowPrice = nullptr;
  QLabel* BuyNowPriceLabel = nullptr;
  QLineEdit* Qty = nullptr;
  QGroupBox* listingTypeFrame = nullptr;
  QRadioButton* rbAuction = nullptr;
  QRadioButton* rbFixed = nullptr;
  QRadioButton* rbStore = nullptr;
  QRadioButton* LaunchNow = nullptr;
  QRadioButton* LaunchFuture = nullptr;
  QComboBox* DayCombo = nullptr;
  QComboBox* HourCombo = nullptr;
  QCheckBox* chkWinningBidderNotification = nullptr;
  QCheckBox* chkUseKyCheckout = nullptr;
  QCheckBox* autopayAccepted = nullptr;
  ctlShipping* ctlShipping1 = nullptr;
  QLineEdit* editWeight = nullptr;
  QLineEdit* editWeight_lbs = nullptr;
  QLineEdit* editWeight_oz = nullptr;
  QLineEdit* editLength = nullptr;
  QLineEdit* editWidth = nullptr;
  QLineEdit* editHeight = nullptr;
  CtlImgSel* CtlImgSel1 = nullptr;
  QFrame* shpImageValid = nullptr;
  QComboBox* ProfileCombo = nullptr;
  QLabel* ProfileLabel = nullptr;
  QPushButton* cmdApply = nullptr;
  CtlSite* CtlSite1 = nullptr;
  IHtmlView* preview() const { return m_preview.get(); }
  QPushButton* Finish_Button = nullptr;
  QPushButton* Cancel_Button = nullptr;

  // OK and Cancel as the buttons run them.
  void FinishClicked();
  void CancelClicked();

  // ----- the description's tools, the help icons, the preview and the lists followed
  // (the HTML Editor button's window: ListingFormFields::setHtmlEditorFactory)
  QPushButton* cmdHTMLEdit = nullptr;
  SpellButton* cmdSpell = nullptr;
  QPushButton* cmdProfile = nullptr;
  QPushButton* cmdEnlargedPreview = nullptr;
  URLLink* lnkTemplatePrefs = nullptr;
  URLLink* lnkShippingHelp = nullptr;
  // The help icon of each tab (iconHelp1..3) in its bordered frame, and the store tip's icon.
  QLabel* iconHelp[3] = {nullptr, nullptr, nullptr};
  QFrame* iconFrame[3] = {nullptr, nullptr, nullptr};
  QLabel* iconHelp4 = nullptr;
  CTooltip* tooltip() const { return m_tooltip.get(); }
  // The enlarged preview opened last, while it is open.
  frmEnlargedPreview* enlargedPreview() const;
  void EditDescriptionHtml();
  void ShowEnlargedPreview();

 signals:
  // The editor closed (after OK or Cancel, or at once in Init).
  void closed(const QString& key);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void bindCopy();
  bool InitSiteInfo(const Request& request, QString& categoryType);
  std::shared_ptr<CGblSite> AskSite(QString& categoryType, qint32& quantity, bool forInvItem);
  void setSiteSettings(const std::shared_ptr<CGblSite>& site, const QString& categoryType);
  void SetSite(const std::shared_ptr<CGblSite>& site, const QString& categoryType);
  void HostSiteControl(const std::shared_ptr<CGblSite>& site, QString categoryType);
  void SetFieldLimits();
  void FillLaunchLists();
  bool ReadLaunchTime(QString& msg);
  void FillProfiles(const QString& profileKey);
  bool FillForm();
  bool ReadForm();
  bool ReadFormMulti();
  // What both reads share: the shipping rows' check, the two checkout flags, the site
  // panel (its multi-item reader in a multi-item edit) and the changed-from-backup marks.
  bool readShippingFlagsAndSite(bool multi);
  static void setFlag(IDatField* field, bool on);
  void CommitMultiEdit();
  void FillShipping();
  void ReadShipping();
  void ListingTypeChanged();
  void RevalidateLabels();
  void ShowSection(int section);
  void tabClicked(int index);
  void UpdateCaption();
  void applyProfile();
  bool ConfirmClose();
  void DiscardPastedItem();
  void Unload();
  void showBuyNowCaption(const QString& type, bool fromForm);
  void buildHelpIcons(QWidget* parent);
  void ShowTabHelp();
  void setPreviewHtml(const QString& html);
  void AskCategoryType(const std::shared_ptr<CGblSite>& site, QString& categoryType);
  void followLists();
  // SetRawValue on the copy, which then counts as modified when the value changed.
  void setRaw(IDatField* field, const Variant& value);
  void readBox(IDatField* field, QLineEdit* box, bool& ok);

  InstanceCount mvarCount{"frmBatchListing"};
  QPointer<frmMainMDI> m_main;
  QPointer<frmBatchManager> m_parent;
  std::shared_ptr<CUsrBatchItem> m_item;
  std::shared_ptr<CDatEditor> m_editor;
  std::shared_ptr<CUsrBatchItem> m_copy;
  std::unique_ptr<CFormNotifier> m_notifier;
  std::shared_ptr<CGblSite> m_site;
  QString m_key;
  QString m_listingType = QStringLiteral("false");
  bool m_newItem = false;
  bool m_launchInFuture = false;
  bool m_pasted = false;
  bool m_filling = false;
  bool m_weightChanged = false;
  bool m_unloaded = false;
  bool m_closing = false;
  bool m_multi = false;
  bool m_reserveZero = false;
  bool m_buyNowZero = false;
  std::vector<std::shared_ptr<CUsrBatchItem>> m_targets;
  QTabWidget* m_tabs = nullptr;
  std::unique_ptr<IHtmlView> m_preview;
  QString m_previewHtml;
  std::unique_ptr<CTooltip> m_tooltip;
  QPointer<frmEnlargedPreview> m_enlarged;
  QList<QMetaObject::Connection> m_listConnections;
};

}  // namespace ky
