#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "shell/IForm.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace ky {

class CDatEditor;
class CDatFieldDict;
class CFormNotifier;
class CGblSite;
class CTooltip;
class CUsrProfileItem;
class CtlSite;
class frmMainMDI;

// The child window in which the seller makes or changes one profile: its name and,
// on one tab per site (the store site and eBay Motors have none), the site host
// with the site's plug-in over the profile's settings for that site. It works on an
// edit copy (CDatEditor) that Save writes back once; Cancel leaves the profile as it
// was. Every problem of one Save is collected by the notifier and shown together,
// with the tab of the first site in the catalogue that has one in front.
//
// The settings of every site, with or without a tab, are compared with what they
// were when the window opened: a site's options that hold the same values again
// after the plug-in read its form are left exactly as stored (an option kept with an
// empty value stays), so a profile that was only looked at closes without a question.
class frmProfileItemEdit : public QWidget, public IForm {
  Q_OBJECT

 public:
  static inline const QString kFormName = QStringLiteral("frmProfileItemEdit");

  explicit frmProfileItemEdit(frmMainMDI* main, QWidget* parent = nullptr);
  ~frmProfileItemEdit() override;

  // A new editor in the main window's area on profile (newProfile: a profile not
  // yet in the list), registered under its key; none when it could not open (the
  // seller was told).
  static frmProfileItemEdit* open(frmMainMDI& main, IForm* opener, const std::shared_ptr<CUsrProfileItem>& profile,
                                  bool newProfile);

  // Opens the editor; IsError tells that it failed and closed itself.
  void Init(IForm* opener, const std::shared_ptr<CUsrProfileItem>& profile, bool newProfile);
  bool IsError() const { return m_isError; }

  // Save and Cancel as the buttons run them.
  void SaveClicked();
  void CancelClicked();

  // ----- IForm
  void GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) override;
  void EditMenuCopy(CTransferData& data) override;
  void EditMenuPaste(CTransferData& data) override;
  void EditMenuDelete() override;
  bool CancelExit(bool askUser) override;

  // ----- for the tests and the profile manager
  const std::shared_ptr<CUsrProfileItem>& profile() const { return m_profile; }
  const std::shared_ptr<CUsrProfileItem>& editCopy() const { return m_copy; }
  CFormNotifier* notifier() const { return m_notifier.get(); }
  QTabWidget* tabs() const { return TabStrip1; }
  // The site host of tab i (from 0), or none.
  CtlSite* siteControl(int i) const;
  int siteCount() const { return static_cast<int>(m_sites.size()); }
  QLineEdit* nameBox() const { return Name1; }
  QLabel* dateLabel() const { return DateCreatedLabel; }
  QPushButton* saveButton() const { return cmdFinish; }
  QPushButton* cancelButton() const { return cmdCancel; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct SiteTab {
    std::shared_ptr<CGblSite> site;
    CtlSite* control = nullptr;
  };
  void build();
  bool BuildSiteTabs();
  bool ReadForm();
  bool ConfirmClose();
  void ShowSection(int section);
  void Unload();
  void dropEdit();
  void connectCopy();
  // The dictionaries compared with their state at opening.
  std::vector<CDatFieldDict*> comparedDictionaries() const;

  InstanceCount mvarCount{"frmProfileItemEdit"};
  QPointer<frmMainMDI> m_main;
  IForm* m_opener = nullptr;
  std::shared_ptr<CUsrProfileItem> m_profile;
  std::shared_ptr<CDatEditor> m_editor;
  std::shared_ptr<CUsrProfileItem> m_copy;
  std::unique_ptr<CFormNotifier> m_notifier;
  std::unique_ptr<CTooltip> m_tooltip;
  std::vector<SiteTab> m_sites;
  bool m_newProfile = false;
  bool m_isError = false;
  bool m_unloaded = false;
  bool m_registered = false;

  QTabWidget* TabStrip1 = nullptr;
  QLineEdit* Name1 = nullptr;
  QLabel* Name1Label = nullptr;
  QLabel* DateCreatedLabel = nullptr;
  QPushButton* cmdFinish = nullptr;
  QPushButton* cmdCancel = nullptr;
};

}  // namespace ky
