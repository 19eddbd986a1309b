#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "shell/IForm.h"
#include "ui/CTooltip.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace ky {

class CDatEditor;
class CFormNotifier;
class CGblSite;
class CUsrBatchItem;
class CtlCatChooser;
class CtlImgSel;
class IDatField;
class IHtmlView;
class IInvItemSource;
class SpellButton;
class ctlShipping;
class frmBatchManager;
class frmEnlargedPreview;
class frmMainMDI;

// The child window in which the seller makes or changes a listing of the store
// site, or several of them at once. A store listing is always a fixed-price item:
// there is no listing type, schedule, duration, template, counter or site panel.
// Like the batch listing editor it works on an edit copy that OK writes back;
// every problem is collected by its notifier and shown together.
class frmBatchItemStorefrontEdit : public QWidget, public IForm {
  Q_OBJECT
 public:
  static inline const QString kClosedKey = QStringLiteral("-1");

  explicit frmBatchItemStorefrontEdit(frmMainMDI* main, QWidget* parent = nullptr);
  ~frmBatchItemStorefrontEdit() override;

  struct Request {
    bool newItem = false;
    const IInvItemSource* invItem = nullptr;
    std::shared_ptr<CGblSite> site;
    qint32 quantity = 0;
    // item is the blank scratch listing; what is typed goes into every target.
    bool multiItem = false;
    std::vector<std::shared_ptr<CUsrBatchItem>> targets;
    bool pasted = false;
  };
  // Opens the editor on item (hidden until filled); key comes back "-1" when the
  // editor closed at once (a new listing complete already was added unseen).
  void Init(frmBatchManager* parent, const std::shared_ptr<CUsrBatchItem>& item, QString& key, const Request& request);

  // Makes the batch windows open their store listings, single or several at once,
  // in this editor.
  static void InstallServices(frmMainMDI& main);
  // A new editor in the main window's area, registered under its key; false when
  // it could not be made. An editor that closed at once counts as opened.
  static bool open(frmMainMDI& main, frmBatchManager* batch, const std::shared_ptr<CUsrBatchItem>& item,
                   const Request& request);

  frmBatchManager* GetManager() const { return m_parent.data(); }
  int ImagesNumber() const;

  // ----- IForm
  void GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) override;
  void EditMenuCopy(CTransferData& data) override;
  void EditMenuPaste(CTransferData& data) override;
  void EditMenuDelete() override;
  bool CancelExit(bool askUser) override;

  // ----- for the tests
  QString key() const { return m_key; }
  const std::shared_ptr<CUsrBatchItem>& editCopy() const { return m_copy; }
  CFormNotifier* notifier() const { return m_notifier.get(); }
  QTabWidget* tabs() const { return m_tabs; }
  IHtmlView* preview() const { return m_preview.get(); }
  // The enlarged preview opened last, while it is open.
  frmEnlargedPreview* enlargedPreview() const;
  QLineEdit* Title = nullptr;
  QLineEdit* SKU = nullptr;
  QLineEdit* ISBN = nullptr;
  QPlainTextEdit* Desc = nullptr;
  QLineEdit* StartBid = nullptr;
  QLineEdit* QtyAvail = nullptr;
  QLineEdit* Qty = nullptr;
  CtlCatChooser* CategoryChooser = nullptr;
  QGroupBox* CategoryLabel = nullptr;
  QLabel* lblSignUp = nullptr;
  QLabel* lblToSignUp = nullptr;
  QLabel* lnkSignUp = nullptr;
  ctlShipping* ctlShipping1 = nullptr;
  QLineEdit* editWeight = nullptr;
  QLineEdit* editWeight_lbs = nullptr;
  QLineEdit* editWeight_oz = nullptr;
  QLineEdit* editLength = nullptr;
  QLineEdit* editWidth = nullptr;
  QLineEdit* editHeight = nullptr;
  CtlImgSel* CtlImgSel1 = nullptr;
  QFrame* shpImageValid = nullptr;
  SpellButton* SpellButtonX = nullptr;
  QPushButton* cmdHTMLDescription = nullptr;
  QPushButton* cmdEnlargedPreview = nullptr;
  QLabel* iconHelp1 = nullptr;
  QLabel* iconHelp2 = nullptr;
  QPushButton* Finish_Button = nullptr;
  QPushButton* Cancel_Button = nullptr;

  void FinishClicked();
  void CancelClicked();

 signals:
  void closed(const QString& key);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildControls();
  void bindCopy();
  bool InitSiteInfo(const Request& request);
  void setSiteSettings(const std::shared_ptr<CGblSite>& site);
  void SetFieldLimits();
  bool FillForm();
  void FillCategories();
  bool ReadForm();
  bool ReadFormMulti();
  void readCategories(bool& ok);
  void CommitMultiEdit();
  bool ConfirmClose();
  void DiscardPastedItem();
  void Unload();
  void ShowSection(int section);
  void tabClicked(int index);
  void UpdateCaption();
  void EnlargedPreview();
  void readBox(IDatField* field, QLineEdit* box, bool& ok, bool multi);

  InstanceCount mvarCount{"frmBatchItemStorefrontEdit"};
  QPointer<frmMainMDI> m_main;
  QPointer<frmBatchManager> m_parent;
  std::shared_ptr<CUsrBatchItem> m_item;
  std::shared_ptr<CDatEditor> m_editor;
  std::shared_ptr<CUsrBatchItem> m_copy;
  std::unique_ptr<CFormNotifier> m_notifier;
  std::shared_ptr<CGblSite> m_site;
  std::vector<std::shared_ptr<CUsrBatchItem>> m_targets;
  QList<QMetaObject::Connection> m_subscriptions;
  QString m_key;
  bool m_newItem = false;
  bool m_multi = false;
  bool m_pasted = false;
  bool m_filling = false;
  bool m_weightChanged = false;
  bool m_unloaded = false;
  QTabWidget* m_tabs = nullptr;
  std::unique_ptr<IHtmlView> m_preview;
  QString m_previewHtml;  // the page the preview was given last
  QPointer<frmEnlargedPreview> m_enlarged;
  CTooltip m_tooltip;
};

}  // namespace ky
