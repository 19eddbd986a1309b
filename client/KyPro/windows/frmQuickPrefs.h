#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "shell/IForm.h"
#include "windows/CFormNotifier.h"
#include "windows/frmNotifier.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QCloseEvent;
class QToolButton;

namespace ky {

class CDatEditor;
class CUsrPrefs;
class URLLink;
class frmMainMDI;

// "Quendal Pro Preferences": the seller's service account (shown; changed only
// through Change), the proxy, the picture synchronisation options and the batch
// AutoSave, over CKyApp's CUsrPrefs. The one window of its kind lives in the main
// window's registry under "QuickPrefs"; every showing fills it anew from the
// preferences, and only Save (or Change) writes them.
//
// Change of account: after the seller's word the former user's pictures are moved
// into their archive folder (the album asks first), the new login is taken and a
// synchronisation runs. Only when it succeeded is the new account saved; otherwise
// the preferences in memory, the picture library and prefs.dat are as before the
// change, and the seller is told. A change of the password alone is saved at once
// (protected, as every stored password).
class frmQuickPrefs : public QWidget, public IForm {
  Q_OBJECT

 public:
  static inline const QString kFormName = QStringLiteral("frmQuickPrefs");

  explicit frmQuickPrefs(frmMainMDI* main, QWidget* parent = nullptr);
  ~frmQuickPrefs() override;

  // Gives the main window its Preferences command: the window made on first use,
  // in the main window's area, kept (hidden) when closed.
  static void InstallServices(frmMainMDI& main);

  // Takes the preferences, starts the edit and fills the window.
  void Init();

  // ----- IForm: no document commands
  bool CancelExit(bool) override { return false; }

  // ----- the buttons' work
  // False when the window stays open (a refused value, the file not written).
  bool Save();
  void Cancel();
  void Change();

  // The proxy check box's step (also at the end of the fill).
  void UseProxyChanged();

  // ----- for the tests
  QLineEdit* usernameBox() const { return editUsername; }
  QLineEdit* passwordBox() const { return editPassword; }
  QLineEdit* emailBox() const { return editEmail; }
  QLineEdit* hostBox() const { return editHost; }
  QLineEdit* portBox() const { return editPort; }
  QCheckBox* useProxyBox() const { return chkUseProxy; }
  QCheckBox* uploadBatchImagesBox() const { return chkEnableUploadBatchImages; }
  QCheckBox* noImagesDownloadBox() const { return chkDisableImagesDownload; }
  QCheckBox* batchAutoSaveBox() const { return chkBatchAutoSave; }
  QPushButton* saveButton() const { return btnOK; }
  QPushButton* cancelButton() const { return btnCancel; }
  QPushButton* changeButton() const { return btnChange; }
  URLLink* myAccountLink() const { return URLLinkPrefs; }
  URLLink* siteAccountsLink() const { return URLLink1; }
  QToolButton* helpIcon() const { return pictHelp1; }
  const CFormNotifier& notifier() const { return m_notifier; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A picture of the former user taken out of the library: where its file was,
  // its folder, and where its file went.
  struct PictureAside {
    QString name;
    QString file;
    QString folderKey;
    QString archived;
  };
  void build();
  void fill();
  bool ReadForm();
  void closeWindow();
  void setBusy(bool busy);
  void changeAccount();
  void changePasswordOnly(const QString& password);
  // The former user's pictures leave the album for their archive folder; false
  // (nothing changed) when the seller declined or they could not be moved.
  bool setPicturesAside(const QString& user, std::vector<PictureAside>& aside);
  // After a failed change: pictures of the run go to the trash, the former user's
  // come back into their folders. False when some stayed in the archive.
  bool restorePictures(const std::vector<PictureAside>& aside);
  void refillAccount();

  InstanceCount mvarCount{"frmQuickPrefs"};
  QPointer<frmMainMDI> m_main;
  std::shared_ptr<CUsrPrefs> m_prefs;
  std::shared_ptr<CDatEditor> m_editor;
  CFormNotifier m_notifier;
  bool m_proxyLookedUp = false;
  bool m_filling = false;

  QLineEdit* editUsername = nullptr;
  QLineEdit* editPassword = nullptr;
  QLineEdit* editEmail = nullptr;
  QPushButton* btnChange = nullptr;
  URLLink* URLLinkPrefs = nullptr;
  URLLink* URLLink1 = nullptr;
  QCheckBox* chkUseProxy = nullptr;
  QLineEdit* editHost = nullptr;
  QLineEdit* editPort = nullptr;
  QCheckBox* chkEnableUploadBatchImages = nullptr;
  QCheckBox* chkDisableImagesDownload = nullptr;
  QCheckBox* chkBatchAutoSave = nullptr;
  QToolButton* pictHelp1 = nullptr;
  QLabel* pictFrame = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace ky
