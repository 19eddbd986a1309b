#include "windows/frmProfileItemEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <stdexcept>

#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppConst.h"
#include "app/ISiteNotifier.h"
#include "app/KyGlobals.h"
#include "controls/CtlSite.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatEditor.h"
#include "foundation/records/CDatFieldDate.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileItemSite.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "ui/CTooltip.h"
#include "ui/HelpTooltips.h"
#include "ui/Twips.h"
#include "windows/CFormNotifier.h"
#include "windows/ListingFormFields.h"
#include "windows/frmNotifier.h"
#include "windows/ProfileWindowParts.h"
#include "windows/ProfileWindowTexts.h"

namespace ky {

namespace {

using T = ProfileWindowTexts;

// The strip holds one site host of its standard size (10380 by 4125 twips) under
// its tabs.
constexpr int kStripLeft = 60;
constexpr int kStripTop = 300;
constexpr int kStripWidth = 10480;
constexpr int kStripHeight = 4900;
constexpr int kRowTop = kStripTop + kStripHeight + 120;
constexpr int kWidth = kStripLeft * 2 + kStripWidth;
constexpr int kHeight = kRowTop + 375 + 120;

std::shared_ptr<CGblSiteList> catalogue() {
  return std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList());
}

void message(const QString& text, ShellMessages::Icon icon) {
  ShellMessages::ask(T::kTitle, text, ShellMessages::Buttons::Ok, icon, ShellMessages::Answer::Ok);
}

// A site's options after its plug-in read the form, against their state when the
// window opened: an option stored with an empty value that the reader left out
// comes back, one the reader added without a value is dropped, and options that
// hold the same values as before are put back exactly as stored (in their order).
// True when they changed (the record is then modified).
void keepEmptyOptions(const Dictionary& before, Dictionary& live) {
  for (const auto& [k, v] : before)
    if (v.toString().isEmpty() && !live.Exists(k)) live.setItem(k, v);
}

bool settingsChanged(CDatFieldDict& field) {
  Dictionary& live = field.Dict();
  const Dictionary& before = field.backup();
  keepEmptyOptions(before, live);
  const bool changed = field.CheckIfChangedFromBackup();
  if (!changed) CDatFieldDict::copyDict(before, live);
  return changed;
}

// Takes the messages of a reading nobody is shown.
class QuietNotifier : public ISiteNotifier {
 public:
  void DataInvalid(const QString&, QObject*, const QString&) override {}
  void DataClear(QObject*) override {}
};

}  // namespace

frmProfileItemEdit::frmProfileItemEdit(frmMainMDI* main, QWidget* parent) : QWidget(parent), m_main(main) {
  setObjectName(kFormName);
  build();
}

// A window that goes away without its close (the program ends) drops its edit.
frmProfileItemEdit::~frmProfileItemEdit() { dropEdit(); }

void frmProfileItemEdit::dropEdit() {
  if (m_copy) {
    m_copy->disconnect(this);
    for (const QString& id : m_copy->siteKeys())
      if (const auto settings = m_copy->ItemSiteById(id)) settings->setOnFieldInvalid({});
  }
  // An existing profile that Save did not commit stays as it was; a new one that
  // never reached the list is dropped.
  if (m_editor) m_editor->RollBack();
  m_editor.reset();
  m_copy.reset();
}

frmProfileItemEdit* frmProfileItemEdit::open(frmMainMDI& main, IForm* opener,
                                             const std::shared_ptr<CUsrProfileItem>& profile, bool newProfile) {
  auto* editor = new frmProfileItemEdit(&main);
  QMdiSubWindow* sub = nullptr;
  if (QMdiArea* area = main.mdiArea()) {
    sub = area->addSubWindow(editor, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  QPointer<frmProfileItemEdit> guard(editor);
  editor->Init(opener, profile, newProfile);
  if (!guard || editor->IsError()) return nullptr;
  main.registry().AddFormProfileItemEdit(editor, profile.get());
  editor->m_registered = true;
  if (sub) {
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    sub->show();
    if (main.mdiArea()) main.mdiArea()->setActiveSubWindow(sub);
  }
  return editor;
}

CtlSite* frmProfileItemEdit::siteControl(int i) const {
  return i >= 0 && i < siteCount() ? m_sites[static_cast<size_t>(i)].control : nullptr;
}

// ===== the window

void frmProfileItemEdit::build() {
  TabStrip1 = new QTabWidget(this);
  TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
  TabStrip1->setGeometry(twips(kStripLeft), twips(kStripTop), twips(kStripWidth), twips(kStripHeight));

  DateCreatedLabel = new QLabel(this);
  DateCreatedLabel->setObjectName(QStringLiteral("DateCreatedLabel"));
  DateCreatedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  DateCreatedLabel->setGeometry(twips(kWidth - 4560), twips(30), twips(4500), twips(255));

  // The help icon pair at the strip's left edge, level with Save.
  ProfileWindowParts::helpIconPair(this, twips(kStripLeft), twips(kRowTop));

  const QString nameKey = KyGlobals::KyAppConst().USR_PROFILEITEM_NAME();
  Name1Label = new QLabel(T::kProfileName, this);
  Name1Label->setObjectName(nameKey + QStringLiteral("Label"));
  Name1Label->setGeometry(twips(kStripLeft + 600), twips(kRowTop + 60), twips(1300), twips(255));
  Name1 = new QLineEdit(this);
  Name1->setObjectName(QStringLiteral("Name1"));
  Name1->setGeometry(twips(kStripLeft + 1950), twips(kRowTop), twips(4800), twips(375));

  cmdFinish = ProfileWindowParts::button(T::kSave, "cmdFinish", this);
  cmdFinish->setGeometry(twips(kWidth - kStripLeft - 2 * 1215 - 120), twips(kRowTop), twips(1215), twips(375));
  cmdCancel = ProfileWindowParts::button(T::kCancel, "cmdCancel", this);
  cmdCancel->setGeometry(twips(kWidth - kStripLeft - 1215), twips(kRowTop), twips(1215), twips(375));
  connect(cmdFinish, &QPushButton::clicked, this, [this] { SaveClicked(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { CancelClicked(); });
  connect(TabStrip1, &QTabWidget::currentChanged, this, [this] {
    if (m_main) m_main->RefreshMenus(false);
  });

  setFixedSize(twips(kWidth), twips(kHeight));
  m_tooltip = std::make_unique<CTooltip>();
  SetHelpTooltips(this, *m_tooltip);
}

// ===== opening

void frmProfileItemEdit::Init(IForm* opener, const std::shared_ptr<CUsrProfileItem>& profile, bool newProfile) {
  m_opener = opener;
  m_profile = profile;
  m_newProfile = newProfile;
  m_editor = CDatEditor::create();
  m_notifier = std::make_unique<CFormNotifier>();
  m_notifier->Init(this, false);
  if (m_profile && m_editor->StartEdit(m_profile, newProfile))
    m_copy = std::dynamic_pointer_cast<CUsrProfileItem>(m_editor->DataItem());
  if (!m_copy || !BuildSiteTabs()) {
    message(KyGlobals::KyAppConst().MSG_NO_SITE(), ShellMessages::Icon::Critical);
    m_isError = true;
    Unload();
    return;
  }
  // What the site hosts and plug-ins make of the stored values on a first reading
  // (the counter list's first entry for a profile without a counter, the plug-in's
  // own form of options never chosen) is the profile as it was, with the options
  // stored under empty values kept. Every site's settings, those of the sites
  // without a tab as well, are compared with that state when the form is read.
  std::vector<std::pair<CDatFieldDict*, Dictionary>> stored;
  for (CDatFieldDict* d : comparedDictionaries()) stored.emplace_back(d, d->DictCopy());
  for (const SiteTab& tab : m_sites) {
    QuietNotifier quiet;
    bool ok = true;
    tab.control->readForm(ok, &quiet);
  }
  for (auto& [d, before] : stored) {
    keepEmptyOptions(before, d->Dict());
    d->MakeBackup();
  }
  connectCopy();
  Utilities::SetControlLength(Name1, m_copy->Name(), -1);
  Name1->setText(Utilities::FieldText(m_copy->Name(), false).trimmed());
  DateCreatedLabel->setText(T::kDateLabel + Utilities::FieldText(m_copy->DateCreated(), false));
  Name1->setEnabled(!m_copy->IsDefault() && m_copy->key() != CUsrProfileItem::kDefaultKey);
  // The labels of values already refused turn red at once.
  m_notifier->StartValidate(m_copy.get());
  m_copy->Validate();
  setWindowTitle(m_newProfile ? T::kNewCaption : T::EditCaption(Utilities::FieldText(m_copy->Name(), false)));
  m_copy->setIsModified(false);
  ShowSection(0);
  show();
}

bool frmProfileItemEdit::BuildSiteTabs() {
  try {
    const auto sites = catalogue();
    if (!sites) return false;
    for (const std::shared_ptr<CGblSite>& site : sites->sites()) {
      if (!site || site->Id().isEmpty()) continue;
      if (site->num() == KyGlobals::STOREFRONT_ID() || site->num() == KyGlobals::EBAYMOTORS_ID()) continue;
      const std::shared_ptr<CUsrProfileItemSite> settings = m_copy->ItemSiteById(site->Id());
      if (!settings) throw std::runtime_error("the profile holds no settings for a site of the catalogue");
      auto* page = new QWidget(TabStrip1);
      page->setObjectName(QStringLiteral("SitePage_") + site->Id());
      TabStrip1->addTab(page, site->FullName() + T::kSiteInformation);
      auto* control = new CtlSite(page);
      control->setObjectName(QStringLiteral("SiteControl") + QString::number(m_sites.size() + 1));
      control->move(0, 0);
      m_sites.push_back({site, control});
      control->Init(site, settings->SiteSpecific()->sharedDict(), settings->Duration(), settings->TemplateName(),
                    settings->CounterStyle(), settings->Category(), settings->SecondCategory(), nullptr, QString(),
                    settings->ItemSpecific1()->sharedDict(), settings->ItemSpecific2()->sharedDict());
      control->fillForm();
    }
    return true;
  } catch (const std::exception& e) {
    kyErr(QStringLiteral("frmProfileItemEdit: the site tabs could not be built: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

void frmProfileItemEdit::connectCopy() {
  // The profile's own fields (the name) are on no tab.
  connect(m_copy.get(), &CUsrProfileItem::FieldInvalid, this, [this](IDatField* field, const QString& msg) {
    if (!m_notifier) return;
    m_notifier->MarkSection(0);
    m_notifier->FieldInvalid(field, msg);
  });
  for (const QString& id : m_copy->siteKeys()) {
    const auto settings = m_copy->ItemSiteById(id);
    if (!settings) continue;
    // A site's messages belong to its tab (the sites without one to the first).
    int section = 0;
    for (size_t i = 0; i < m_sites.size(); ++i)
      if (m_sites[i].site->Id() == id) section = static_cast<int>(i);
    settings->setOnFieldInvalid([this, section](IDatField* field, const QString& msg) {
      if (!m_notifier) return;
      m_notifier->MarkSection(section);
      m_notifier->FieldInvalid(field, msg);
    });
  }
}

std::vector<CDatFieldDict*> frmProfileItemEdit::comparedDictionaries() const {
  std::vector<CDatFieldDict*> out;
  if (!m_copy) return out;
  for (const QString& id : m_copy->siteKeys()) {
    if (const auto settings = m_copy->ItemSiteById(id)) {
      out.push_back(settings->SiteSpecific());
      out.push_back(settings->ItemSpecific1());
      out.push_back(settings->ItemSpecific2());
    }
  }
  return out;
}

void frmProfileItemEdit::ShowSection(int section) {
  if (section >= 0 && section < TabStrip1->count()) TabStrip1->setCurrentIndex(section);
}

// ===== reading, Save, Cancel

bool frmProfileItemEdit::ReadForm() {
  bool result = true;
  // The name is stored trimmed; a name that reads the same is left as stored.
  const QString typed = Name1->text().trimmed();
  if (typed != Utilities::FieldText(m_copy->Name(), false).trimmed()) {
    bool ok = true;
    m_notifier->MarkSection(0);
    const QString shown = Utilities::SetFieldText(m_copy->Name(), typed, ok);
    if (!ok) result = false;
    Name1->setText(shown.trimmed());
  }
  // From the last tab down, so that the tab shown at the end is the first in the
  // catalogue that has a problem.
  for (int i = siteCount() - 1; i >= 0; --i) {
    bool ok = true;
    m_notifier->MarkSection(i);
    m_sites[static_cast<size_t>(i)].control->readForm(ok, m_notifier.get());
    if (!ok) {
      result = false;
      ShowSection(i);
    }
  }
  for (CDatFieldDict* d : comparedDictionaries()) settingsChanged(*d);
  return result;
}

void frmProfileItemEdit::SaveClicked() {
  if (!m_copy || m_unloaded) return;
  m_notifier->StartValidate(m_copy.get());
  const bool read = ReadForm();
  bool valid = read;
  if (read) {
    m_notifier->MarkSection(0);
    valid = m_copy->Validate();
    int section = 0;
    if (!valid && m_notifier->HasErrors(section)) ShowSection(section);
  }
  if (!m_notifier->ShowErrors() || !valid) return;

  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A profile that was only looked at is not written back at all.
  const bool committed = (!m_newProfile && !m_copy->IsModified()) || m_editor->Commit(false, false);
  if (committed) {
    for (const SiteTab& tab : m_sites) {
      const auto settings = m_copy->ItemSiteById(tab.site->Id());
      if (!settings) continue;
      ListingFormFields::RememberCategories(*tab.site, settings->Category(), settings->SecondCategory());
    }
  }
  QApplication::restoreOverrideCursor();
  if (!committed) {
    // The profile file was not written: the window stays with the seller's values.
    message(T::kProfileNotSaved, ShellMessages::Icon::Critical);
    return;
  }
  m_newProfile = false;
  Unload();
}

bool frmProfileItemEdit::ConfirmClose() {
  ReadForm();
  return Utilities::ConfirmExitIfModified(m_copy.get());
}

void frmProfileItemEdit::CancelClicked() {
  if (!m_copy || m_unloaded) return Unload();
  if (!ConfirmClose()) return;
  Unload();
}

void frmProfileItemEdit::closeEvent(QCloseEvent* event) {
  if (m_unloaded || !m_copy) return event->accept();
  if (!ConfirmClose()) return event->ignore();
  event->accept();
  Unload();
}

void frmProfileItemEdit::Unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  dropEdit();
  if (m_main) {
    m_main->registry().CloseFormProfileItemEdit(this, m_profile.get());
  } else {
    hide();
    deleteLater();
  }
  m_notifier.reset();
  m_opener = nullptr;
}

// ===== IForm

void frmProfileItemEdit::GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) {
  Utilities::EditorMenuInfo(this, data, objectName, availOpt);
}
void frmProfileItemEdit::EditMenuCopy(CTransferData& data) { Utilities::CopyFromActiveControl(this, data); }
void frmProfileItemEdit::EditMenuPaste(CTransferData& data) { Utilities::PasteToActiveControl(this, data); }
void frmProfileItemEdit::EditMenuDelete() { Utilities::DeleteInActiveControl(this); }

bool frmProfileItemEdit::CancelExit(bool askUser) {
  // What is typed but not yet read counts too.
  if (m_copy && !m_unloaded) ReadForm();
  return Utilities::EditorCancelExit(this, m_copy.get(), askUser);
}

}  // namespace ky
