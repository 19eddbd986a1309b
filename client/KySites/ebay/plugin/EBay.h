#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>

#include "EbayCheckoutDialogState.h"
#include "EbayCoreServices.h"
#include "EbayFormState.h"
#include "EbaySiteLogic.h"
#include "IEbayDialogs.h"
#include "app/ISite.h"
#include "foundation/base/InstanceRegistry.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace ky {
class CUsrBatchItem;
class IDatField;
}  // namespace ky

namespace ky::ebay {

class URLLink;

// The eBay site control: eBay's listing options of one batch item, one multi-edit
// item or one profile. Everything it decides is EbaySiteLogic's; this widget shows
// the logic's form state and hands it each click and change of the seller, then
// shows the state again. The dictionary given to init is the caller's own and is
// changed in place.
//
// A paid option the seller ticks is kept only after the seller confirms it
// (frmConfirm), unless the setting ConfirmCheckEBayPromo says not to ask; the
// fill sets stored options without asking.
class EBay : public QWidget, public ISite {
  Q_OBJECT
  Q_INTERFACES(ky::ISite)
 public:
  explicit EBay(QWidget* parent = nullptr);
  ~EBay() override;

  // ----- ISite
  void init(std::shared_ptr<Dictionary> siteData, ObjectRef batchItem, const QString& categoryType) override;
  void FillForm() override;
  void ReadForm(bool& isValid, ISiteNotifier* notifier) override;
  std::shared_ptr<Dictionary> GetSiteDefault() override { return EbaySiteLogic::GetSiteDefault(); }
  QString ActiveControlText() const override;
  void setActiveControlText(const QString& text) override;
  bool ForwardsActiveControlText() const override { return true; }
  QString categoryType() const override { return m_logic.categoryType(); }
  void EnableControls(qint16 nParam) override;

  // ----- the checkout readers (the checkout dialog calls the external ones on OK)
  void BatchReadEBayCheckout(bool& isValid, ISiteNotifier* notifier);
  void ProfileReadEBayCheckout(bool& isValid, ISiteNotifier* notifier);
  void BatchReadEBayCheckoutExternal(bool& isValid, ISiteNotifier* notifier, EbayCheckoutDialogState& dialog);
  void ProfileReadEBayCheckoutExternal(bool& isValid, ISiteNotifier* notifier, EbayCheckoutDialogState& dialog);
  void ClearColorEBayCheckoutControl();

  // The item location and checkout dialogs of every new control, and of this one.
  static void setDefaultDialogs(std::shared_ptr<IEbayDialogs> dialogs);
  void setDialogs(std::shared_ptr<IEbayDialogs> dialogs);

  const EbaySiteLogic& logic() const { return m_logic; }
  // The widget of a control of the form state (nullptr for none).
  QWidget* control(EbayControl c) const;
  URLLink* link(int number) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void fillFixedListWidgets();
  void showForm();
  void showList(QComboBox* box, const EbayChoiceList& list);
  void bindItem(const ObjectRef& batchItem);
  void unbindItem();
  void bindCore();
  void onItemFieldModified(IDatField* field);
  void onCheckClicked(EbayControl c, bool checked);
  void onAdd();
  void onCheckout();
  void onItemLocation();
  void onStoreUpdate();
  void openPage(const QString& dest);
  bool askPaidOption();
  QObject* labelOf(EbayLabel l) const;

  EbayCoreServices m_services;
  EbaySiteLogic m_logic;
  std::shared_ptr<IEbayDialogs> m_dialogs;
  std::shared_ptr<CUsrBatchItem> m_batchItem;
  int m_itemListener = 0;
  bool m_coreBound = false;
  bool m_showing = false;
  bool m_listsShown = false;

  std::map<EbayControl, QWidget*> m_controls;
  std::map<int, URLLink*> m_links;
  QGroupBox* m_shipOptionsFrame = nullptr;
  QGroupBox* m_shipDestFrame = nullptr;
  QGroupBox* m_detailsFrame = nullptr;
  QGroupBox* m_paymentFrame = nullptr;
  QGroupBox* m_itemLocFrame = nullptr;
  QGroupBox* m_relistFrame = nullptr;
  QGroupBox* m_storeFrame = nullptr;
  QGroupBox* m_itemLocationFrame = nullptr;
  QGroupBox* m_checkoutFrame = nullptr;
  QComboBox* m_shipment = nullptr;
  QComboBox* m_gallery = nullptr;
  QComboBox* m_zip = nullptr;
  QComboBox* m_country = nullptr;
  QComboBox* m_relistCount = nullptr;
  QComboBox* m_duration = nullptr;
  QComboBox* m_category = nullptr;
  QLineEdit* m_subtitle = nullptr;
  QLabel* m_subtitleLabel = nullptr;
  QLineEdit* m_paymentText = nullptr;
  QLineEdit* m_cityState = nullptr;
  QPlainTextEdit* m_itemLocationText = nullptr;
  QLabel* m_itemLocationLabel = nullptr;
  QLabel* m_relistLabel = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_checkoutButton = nullptr;
  QLabel* m_instructionsLabel = nullptr;
  QLabel* m_checkoutLabels[4] = {};
  InstanceCount mvarCount{"EBay"};
};

}  // namespace ky::ebay
