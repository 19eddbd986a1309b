/*
 * Shows the seller's account, proxy, picture and AutoSave preferences in one window that hides
 * when closed inside the main window's area. Each showing the program causes opens a new edit copy
 * of the preferences and fills the boxes from the live record. Save tries the boxes on the edit
 * copy first and, when they pass, sets the proxy and check box values in the live record and
 * writes it; closing rolls the copy back. A change of account does not wait for Save: it alters
 * the live record at once, puts the pictures aside, synchronises, and puts account, key pair and
 * pictures back when the run fails.
 */
#include "windows/frmQuickPrefs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/ISyncFileGroup.h"
#include "app/KyGlobals.h"
#include "controls/URLLink.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatEditor.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileList.h"
#include "service/CSync.h"
#include "shell/FormRegistry.h"
#include "shell/GlintAlbum.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/ctlAlbum.h"
#include "shell/frmMainMDI.h"
#include "windows/PrefsWindowTexts.h"
#include "windows/frmAuthorize.h"
#include "windows/frmSync.h"

namespace ky {

namespace {

using T = PrefsWindowTexts;

QLabel* header(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// A read-only, borderless account box in the button-face colour.
QLineEdit* accountBox(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setFrame(false);
  QPalette p = e->palette();
  p.setColor(QPalette::Base, p.color(QPalette::Button));
  e->setPalette(p);
  return e;
}

QCheckBox* check(const QString& name, const QString& text, QWidget* parent) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  return c;
}

void setBoxLength(QLineEdit* box, IDatField* field) { Utilities::SetControlLength(box, field, -1); }

}  // namespace

// Makes the controls without values; Init fills them when the window is shown. Until then there is
// no edit copy, and Save returns false.
frmQuickPrefs::frmQuickPrefs(frmMainMDI* main, QWidget* parent) : QWidget(parent), m_main(main) {
  setObjectName(kFormName);
  setWindowTitle(T::kCaption);
  build();
}

// The program can end while the window is open, so the edit copy is rolled back here as well as in
// closeEvent.
frmQuickPrefs::~frmQuickPrefs() {
  if (editPassword) editPassword->clear();
  if (m_editor) m_editor->RollBack();
}

// Changes a copy of the main window's services and hands it back, so the services not named here
// stay as they were. The callbacks keep a plain pointer to the main window and must not be run
// after it is gone.
void frmQuickPrefs::InstallServices(frmMainMDI& main) {
  MainWindowServices s = main.services();
  frmMainMDI* window = &main;
  s.makeQuickPrefs = [window]() -> QWidget* {
    auto* w = new frmQuickPrefs(window);
    QMdiSubWindow* sub = window->mdiArea()->addSubWindow(w, Qt::Dialog | Qt::CustomizeWindowHint |
                                                                Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing hides it: the registry keeps the one window of its kind.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setFixedSize(sub->sizeHint());
    return w;
  };
  // The change of account synchronises through the main window; a program that
  // has not given it the synchronisation window yet gets the standard one.
  if (!s.syncBatches)
    s.syncBatches = [window](const QList<ObjectRef>& lists, bool withImages, bool withBatches) {
      return frmSync::RunUpload(lists, withImages, withBatches, window);
    };
  main.setServices(std::move(s));
}

void frmQuickPrefs::build() {
  auto* top = new QVBoxLayout(this);
  auto* upper = new QHBoxLayout;

  // The account
  auto* account = new QVBoxLayout;
  account->addWidget(header(T::kAccountHeader, this));
  auto* auth = new QGroupBox(T::kAuthentication, this);
  auto* ag = new QGridLayout(auth);
  editUsername = accountBox(QStringLiteral("editUsername"), auth);
  editPassword = accountBox(QStringLiteral("editPassword"), auth);
  editPassword->setEchoMode(QLineEdit::Password);
  editEmail = accountBox(QStringLiteral("editEmail"), auth);
  const std::pair<const QString*, QLineEdit*> rows[] = {
      {&T::kUsername, editUsername}, {&T::kPassword, editPassword}, {&T::kEmail, editEmail}};
  // The row number runs on after the loop: the boxes take rows 0 to 2, and the Change button below
  // them row 3.
  int r = 0;
  for (const auto& [caption, box] : rows) {
    auto* l = new QLabel(*caption, auth);
    // The label is named after its box, as in "editUsernameLabel".
    l->setObjectName(box->objectName() + QStringLiteral("Label"));
    ag->addWidget(l, r, 0);
    ag->addWidget(box, r, 1);
    ++r;
  }
  btnChange = new QPushButton(T::kChange, auth);
  btnChange->setObjectName(QStringLiteral("btnChange"));
  btnChange->setAutoDefault(false);
  ag->addWidget(btnChange, r, 1, Qt::AlignRight);
  account->addWidget(auth);
  upper->addLayout(account, 1);

  // The links
  auto* prefs = new QVBoxLayout;
  prefs->addWidget(header(T::kPrefsHeader, this));
  auto* links = new QHBoxLayout;
  URLLinkPrefs = new URLLink(this);
  URLLinkPrefs->setObjectName(QStringLiteral("URLLinkPrefs"));
  URLLinkPrefs->setText(T::kMyAccount);
  URLLinkPrefs->setDEST(QStringLiteral("seller"));
  URLLink1 = new URLLink(this);
  URLLink1->setObjectName(QStringLiteral("URLLink1"));
  URLLink1->setText(T::kSiteAccounts);
  URLLink1->setDEST(QStringLiteral("ureg"));
  for (URLLink* link : {URLLinkPrefs, URLLink1}) {
    link->setFixedSize(link->label()->size());  // the label is sized to its text
    links->addWidget(link);
  }
  links->addStretch(1);
  prefs->addLayout(links);
  auto* manage = new QLabel(T::kManage, this);
  manage->setWordWrap(true);
  prefs->addWidget(manage);
  auto* noteRow = new QGridLayout;
  auto* noteHead = header(T::kNote, this);
  auto* note = new QLabel(T::NoteText(), this);
  note->setWordWrap(true);
  // The note and its bold heading share cell 0,0, so the heading stands in the top left corner of
  // the wrapped text, which has to leave room for it.
  noteRow->addWidget(note, 0, 0);
  noteRow->addWidget(noteHead, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  prefs->addLayout(noteRow);
  prefs->addStretch(1);
  upper->addLayout(prefs, 1);
  top->addLayout(upper);

  // The connection
  top->addWidget(header(T::kConnectionHeader, this));
  auto* proxy = new QGroupBox(T::kProxyFrame, this);
  auto* pg = new QGridLayout(proxy);
  pg->addWidget(new QLabel(T::kProxyHint, proxy), 0, 0, 1, 4);
  chkUseProxy = check(QStringLiteral("chkUseProxy"), T::kUseProxy, proxy);
  pg->addWidget(chkUseProxy, 1, 0, 1, 4);
  editHost = new QLineEdit(proxy);
  editHost->setObjectName(QStringLiteral("editHost"));
  editPort = new QLineEdit(proxy);
  editPort->setObjectName(QStringLiteral("editPort"));
  editPort->setMaximumWidth(80);
  auto* hostLabel = new QLabel(T::kHost, proxy);
  hostLabel->setObjectName(QStringLiteral("ProxyHostLabel"));
  auto* portLabel = new QLabel(T::kPort, proxy);
  portLabel->setObjectName(QStringLiteral("ProxyPortLabel"));
  pg->addWidget(hostLabel, 2, 0);
  pg->addWidget(editHost, 2, 1);
  pg->addWidget(portLabel, 2, 2);
  pg->addWidget(editPort, 2, 3);
  // The check box starts unticked and sends no toggled signal until it changes, so the boxes are
  // disabled by hand to match it.
  editHost->setEnabled(false);
  editPort->setEnabled(false);
  top->addWidget(proxy);

  // Pictures and AutoSave
  auto* lower = new QHBoxLayout;
  auto* images = new QVBoxLayout;
  images->addWidget(header(T::kImagesHeader, this));
  chkEnableUploadBatchImages = check(QStringLiteral("chkEnableUploadBatchImages"), T::kUploadBatchImages, this);
  chkDisableImagesDownload = check(QStringLiteral("chkDisableImagesDownload"), T::kNoStandardDownload, this);
  images->addWidget(chkEnableUploadBatchImages);
  images->addWidget(chkDisableImagesDownload);
  lower->addLayout(images, 3);
  auto* autosave = new QVBoxLayout;
  autosave->addWidget(header(T::kAutoSaveHeader, this));
  chkBatchAutoSave = check(QStringLiteral("chkBatchAutoSave"), T::kBatchAutoSave, this);
  autosave->addWidget(chkBatchAutoSave);
  autosave->addStretch(1);
  lower->addLayout(autosave, 2);
  top->addLayout(lower);

  // The separator, the help icon pair, Save and Cancel
  auto* sep = new QFrame(this);
  sep->setFrameShape(QFrame::HLine);
  sep->setFrameShadow(QFrame::Sunken);
  top->addWidget(sep);
  auto* buttons = new QHBoxLayout;
  pictFrame = new QLabel(this);
  pictFrame->setObjectName(QStringLiteral("pictFrame"));
  pictFrame->setFrameShape(QFrame::Box);
  pictFrame->setFixedSize(24, 24);
  pictHelp1 = new QToolButton(pictFrame);
  pictHelp1->setObjectName(QStringLiteral("pictHelp1"));
  pictHelp1->setAutoRaise(true);
  pictHelp1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  // Centres the button in the frame: 4 + 16 + 4 pixels make the frame's 24.
  pictHelp1->setGeometry(4, 4, 16, 16);
  pictHelp1->setToolTip(T::HelpText().replace(T::kCrLf, QStringLiteral("\n")));
  buttons->addWidget(pictFrame);
  buttons->addStretch(1);
  btnOK = new QPushButton(T::kSave, this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(T::kCancel, this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  top->addLayout(buttons);

  // The signal toggled also comes when the program sets the box, so fill reaches UseProxyChanged
  // through it, but not when the state stays the same.
  connect(chkUseProxy, &QCheckBox::toggled, this, [this] { UseProxyChanged(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { Save(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(btnChange, &QPushButton::clicked, this, [this] { Change(); });
}

// A spontaneous show event comes from the window system, for instance when a minimised window is
// restored. It must not run Init, which would replace what the seller has typed with the stored
// values.
void frmQuickPrefs::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) Init();
}

void frmQuickPrefs::closeEvent(QCloseEvent* event) {
  // Closing discards what was typed; the next showing fills the window again.
  if (m_editor) m_editor->RollBack();
  // Without an editor Save and ReadForm return false, so nothing can be saved from the hidden
  // window before Init has run again.
  m_editor.reset();
  editPassword->clear();
  // In the main window's area only the frame hides; the window stays its child,
  // ready for the next showing.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    // Refusing the event keeps the frame from completing its own close, so it is hidden by hand.
    event->ignore();
    sub->hide();
    return;
  }
  QWidget::closeEvent(event);
}

// Closes through the frame when there is one, so that the frame and the window go together. Either
// way closeEvent does the clearing up.
void frmQuickPrefs::closeWindow() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
  else close();
}

// Starts a new edit on the application's preferences and fills the window. When there are no
// preferences it returns before touching the editor, and an exception ends it without a message.
void frmQuickPrefs::Init() {
  try {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs);
    QApplication::restoreOverrideCursor();
    if (!m_prefs) return;
    // Init can run again while an edit is still open; the former copy is dropped before its editor
    // is replaced.
    if (m_editor) m_editor->RollBack();
    m_editor = CDatEditor::create();
    m_editor->StartEdit(m_prefs, false);
    m_notifier.Init(this, false);
    if (auto* copy = dynamic_cast<CUsrPrefs*>(m_editor->DataItem().get())) {
      copy->setIsModified(false);
      // A refused value of the working copy reaches the seller through the notifier.
      connect(copy, &CUsrPrefs::FieldInvalid, this,
              [this](IDatField* field, const QString& msg) { m_notifier.FieldInvalid(field, msg); });
    }
    setBoxLength(editUsername, m_prefs->USERID());
    setBoxLength(editPassword, m_prefs->UserPasswd());
    setBoxLength(editEmail, m_prefs->UserEmail());
    setBoxLength(editHost, m_prefs->proxyHost());
    setBoxLength(editPort, m_prefs->proxyPort());
    fill();
  } catch (...) {
    // The exception may have come after the cursor was already restored above, hence the test.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
}

void frmQuickPrefs::fill() {
  m_filling = true;
  refillAccount();
  // The host also serves as the switch: an empty one means that no proxy is used. There is no
  // separate preference for the check box, which is why ReadForm refuses an empty host while the
  // box is ticked.
  if (m_prefs->proxyHost()->text().trimmed().isEmpty()) {
    chkUseProxy->setChecked(false);
    editHost->setText(m_prefs->proxyHost()->text());
    editPort->clear();
  } else {
    chkUseProxy->setChecked(true);
    // Must come before the stored values are set: the first time the proxy is switched on,
    // UseProxyChanged may write the default proxy into both boxes, and the stored host and port
    // have to win. The direct call also covers a box that was ticked already and so sent no
    // signal.
    UseProxyChanged();
    editHost->setText(m_prefs->proxyHost()->text());
    editPort->setText(m_prefs->proxyPort()->ValueText());
  }
  chkEnableUploadBatchImages->setChecked(m_prefs->EnableUploadBatchImages()->flag());
  chkDisableImagesDownload->setChecked(m_prefs->DisableImagesDownload()->flag());
  chkBatchAutoSave->setChecked(m_prefs->EnableBatchAutoSave()->flag());
  m_filling = false;
  // Sets the enabled state and colours even when the check box did not change and sent no signal.
  UseProxyChanged();
}

// Reads the live record, not the edit copy, so it shows the account in force after a change as
// well as after a change that was taken back.
void frmQuickPrefs::refillAccount() {
  editUsername->setText(m_prefs->USERID()->text());
  editPassword->setText(m_prefs->UserPasswd()->text());
  editEmail->setText(m_prefs->UserEmail()->text());
}

void frmQuickPrefs::UseProxyChanged() {
  try {
    const bool on = chkUseProxy->isChecked();
    for (QLineEdit* box : {editHost, editPort}) {
      box->setEnabled(on);
      QPalette p = box->palette();
      p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Window));
      box->setPalette(p);
    }
    // The default proxy is looked up on the first tick only. Later ticks keep what the boxes hold,
    // so switching the proxy off and on does not replace a typed host.
    if (on && !m_proxyLookedUp) {
      m_proxyLookedUp = true;
      QString host;
      int port = 0;
      if (KyGlobals::KyApp().GetDefaultProxyInfo(host, port)) {
        editHost->setText(host);
        editPort->setText(QString::number(port));
      }
    }
  } catch (...) {
  }
}

// Writes the boxes into the edit copy, where a refused value raises FieldInvalid and so reaches
// the notifier. The text each field gives back goes into its box again, so the seller sees it as
// the field took it. Returns false when there is no edit copy or a value was refused; the live
// record is not touched here.
bool frmQuickPrefs::ReadForm() {
  auto* copy = m_editor ? dynamic_cast<CUsrPrefs*>(m_editor->DataItem().get()) : nullptr;
  if (!copy) return false;
  bool ok = true;
  editUsername->setText(Utilities::SetFieldText(copy->USERID(), editUsername->text(), ok));
  editPassword->setText(Utilities::SetFieldText(copy->UserPasswd(), editPassword->text(), ok));
  editEmail->setText(Utilities::SetFieldText(copy->UserEmail(), editEmail->text(), ok));
  // Without a proxy the host is stored empty and the port is only cleared on screen. Save skips an
  // empty port box, so the stored port is still there when the proxy is switched on again.
  if (!chkUseProxy->isChecked()) {
    editHost->setText(Utilities::SetFieldText(copy->proxyHost(), QString(), ok));
    editPort->clear();
    return ok;
  }
  // An empty host is a value the switched-off case stores, so the check is made here: saved with
  // the box ticked, it would show as "no proxy" at the next filling.
  if (editHost->text().trimmed().isEmpty()) {
    m_notifier.FieldInvalid(copy->proxyHost(), T::kProxyHostEmpty);
    copy->setIsModified(true);
    return false;
  }
  editHost->setText(Utilities::SetFieldText(copy->proxyHost(), editHost->text(), ok));
  editPort->setText(Utilities::SetFieldText(copy->proxyPort(), editPort->text(), ok));
  return ok;
}

// Call it in pairs: true puts on one wait cursor and false takes one off. The disabled buttons
// keep a second Save or a Cancel from starting in between.
void frmQuickPrefs::setBusy(bool busy) {
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  btnOK->setEnabled(!busy);
  btnCancel->setEnabled(!busy);
}

// Returns true when the preferences were written and the notifier had nothing to show; the window
// closes just in that case. The edit copy serves to check the values and is never committed. The
// account is not copied to the live record here, since its boxes are read-only and Change has
// already stored what it changed.
bool frmQuickPrefs::Save() {
  if (!m_prefs || !m_editor) return false;
  bool written = false;
  bool saveFailed = false;
  try {
    setBusy(true);
    // Comes before ReadForm, so that the messages raised while reading belong to this run and
    // ShowErrors can show them together.
    m_notifier.StartValidate(m_editor->DataItem().get());
    if (ReadForm()) {
      bool ok = true;
      // The preferences themselves: a port the number check refuses (an empty
      // one when no proxy is used) keeps the stored port.
      Utilities::SetFieldText(m_prefs->proxyHost(), chkUseProxy->isChecked() ? editHost->text() : QString(), ok);
      if (!editPort->text().isEmpty()) Utilities::SetFieldText(m_prefs->proxyPort(), editPort->text(), ok);
      m_prefs->EnableBatchAutoSave()->SetRawValue(Variant(chkBatchAutoSave->isChecked()));
      m_prefs->DisableImagesDownload()->SetRawValue(Variant(chkDisableImagesDownload->isChecked()));
      m_prefs->EnableUploadBatchImages()->SetRawValue(Variant(chkEnableUploadBatchImages->isChecked()));
      written = m_prefs->Save();
      // Tells a failed write from refused input: both leave written false, but the notifier
      // reports refused input itself.
      saveFailed = !written;
    }
  } catch (...) {
  }
  // The wait cursor is taken off before any message box appears.
  setBusy(false);
  const bool clean = m_notifier.ShowErrors();
  if (saveFailed)
    ShellMessages::ask(QStringLiteral("QdPro"), T::kNotSaved, ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::Critical, ShellMessages::Answer::Ok);
  if (written && clean) {
    closeWindow();
    return true;
  }
  return false;
}

void frmQuickPrefs::Cancel() {
  try {
    closeWindow();
  } catch (...) {
  }
}

void frmQuickPrefs::Change() {
  try {
    changeAccount();
  } catch (...) {
    kyErr(QStringLiteral("frmQuickPrefs: the change of account stopped"));
  }
}

// Takes effect at once, so Cancel does not bring the old password back. The edit copy gets the new
// password too and stays level with the live record.
void frmQuickPrefs::changePasswordOnly(const QString& password) {
  // The new password of the same account: kept from now on, stored protected.
  editPassword->setText(password);
  m_prefs->UserChanges(m_prefs->USERID()->text(), password);
  if (auto* copy = m_editor ? dynamic_cast<CUsrPrefs*>(m_editor->DataItem().get()) : nullptr)
    copy->UserPasswd()->SetRawValue(Variant(password));
  // Ends the session that was opened with the old password.
  if (auto sync = KyGlobals::KyApp().memberAs<CSync>(AppMember::sync)) sync->Logoff();
  if (!m_prefs->Save())
    ShellMessages::ask(QStringLiteral("QdPro"), T::kPasswordNotSaved, ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
}

// Runs in three steps: ask, switch and synchronise, then keep or take back. The returns before the
// pictures are set aside leave the preferences as they were. After the switch there are two ends:
// a run that succeeded is saved, and a failed one restores the record, the key pair and the
// pictures.
void frmQuickPrefs::changeAccount() {
  if (!m_prefs) return;
  QString user, password;
  {
    frmAuthorize dialog(this);
    dialog.setUsername(editUsername->text());
    dialog.setPassword(editPassword->text());
    dialog.exec();
    if (dialog.Canceled()) return;
    user = dialog.Username();
    password = dialog.Password();
  }
  // The comparison heeds upper and lower case: "shop1" against "Shop1" counts as another account
  // and goes the long way with the synchronisation.
  if (user == editUsername->text()) {
    changePasswordOnly(password);
    return;
  }
  const auto answer = ShellMessages::ask(T::kChangedTitle, T::SyncQuestion(), ShellMessages::Buttons::YesNoCancel,
                                         ShellMessages::Icon::Information, ShellMessages::Answer::No);
  if (answer == ShellMessages::Answer::Cancel) return;

  CKyApp& app = KyGlobals::KyApp();
  // What a failed change puts back: the whole preferences record and the key pair.
  const DatItemRef before = m_prefs->Copy();
  // Without a copy there would be no way back, so the change stops before anything is altered.
  if (!before) return;
  const QString oldUser = m_prefs->USERID()->text();
  const auto oldKey = app.RSA();

  std::vector<PictureAside> aside;
  // Done while the former user is still in force, since the archive folder goes by that name. A
  // false return means the pictures could not be set aside, and the account stays.
  if (!setPicturesAside(oldUser, aside)) return;

  editUsername->setText(user);
  editPassword->setText(password);
  editEmail->clear();
  // The key pair and the store flag belong to the former account and must not be carried into the
  // new one.
  app.setRSA(nullptr);
  m_prefs->hasStore()->SetRawValue(Variant(false));
  if (auto* copy = m_editor ? dynamic_cast<CUsrPrefs*>(m_editor->DataItem().get()) : nullptr)
    copy->hasStore()->SetRawValue(Variant(false));
  // The order matters: the new name and password are in place and the old session is ended before
  // DoSync runs, so the run cannot go on under the former user.
  m_prefs->UserChanges(user, password);
  auto sync = app.memberAs<CSync>(AppMember::sync);
  if (sync) sync->Logoff();

  // Yes and No both change the account and synchronise; they differ only in the first argument.
  // Without a main window no run is possible, which counts as failed and takes the change back.
  const bool synced = m_main && m_main->DoSync(answer == ShellMessages::Answer::Yes, false);

  if (synced) {
    // The new account is the seller's: its default profile starts blank.
    if (auto profiles = app.memberAs<CUsrProfileList>(AppMember::UsrProfileList)) {
      if (auto def = profiles->GetDefaultProfile()) {
        def->CleanProfile();
        profiles->Save();
      }
    }
    if (m_main && m_main->glintAlbum()) m_main->FillGlintAlbum();
    // The e-mail box was emptied above and now shows what the record holds after the run.
    refillAccount();
    // A failed write is only reported here: the run has succeeded, so the new account stays in
    // force.
    if (!m_prefs->Save())
      ShellMessages::ask(QStringLiteral("QdPro"), T::kNotSaved, ShellMessages::Buttons::Ok,
                         ShellMessages::Icon::Critical, ShellMessages::Answer::Ok);
    return;
  }

  // The run failed: the former account, as prefs.dat still holds it.
  m_prefs->Paste(*before);
  // Has to follow Paste, because the password is read from the record just put back.
  m_prefs->UserChanges(oldUser, m_prefs->UserPasswd()->text());
  before->ObjectCleanup();
  app.setRSA(oldKey);
  // Ends a session the failed run may have opened for the new account.
  if (sync) sync->Logoff();
  const bool restored = restorePictures(aside);
  refillAccount();
  QString text = T::AccountKept(oldUser);
  if (!restored) text += T::kCrLf + T::kCrLf + T::PicturesNotRestored(QDir::toNativeSeparators(ctlAlbum::ArchiveDir(oldUser)));
  ShellMessages::ask(T::kSyncErrorTitle, text, ShellMessages::Buttons::Ok, ShellMessages::Icon::Information,
                     ShellMessages::Answer::Ok);
}

// Moves the former user's pictures out of the library and notes in aside where each one was and
// where its file went, for restorePictures. True means the change of account may go on, also when
// there were no pictures; aside is then empty.
bool frmQuickPrefs::setPicturesAside(const QString& user, std::vector<PictureAside>& aside) {
  auto list = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
  if (!list) return true;
  const auto images = list->Images();
  ctlAlbum* album = m_main ? m_main->pictureAlbum() : nullptr;
  if (images.empty()) {
    // Nothing of the former user to keep: the map goes, so the next run starts afresh.
    if (album) album->DeleteAlbumQuick();
    else list->DeleteMap();
    return true;
  }
  // The pictures can only leave through the album, which asks the seller and
  // moves their files into the former user's archive folder.
  if (!album) return false;
  const QString dir = ctlAlbum::ArchiveDir(user);
  // The archive may hold files from earlier changes. Its listing before the move is taken from the
  // one after it, and what is left are the files moved now.
  const QStringList before = QDir(dir).entryList(QDir::Files);
  // Noted before DeleteAlbum, which takes the pictures out of the list together with their names,
  // paths and folders.
  for (const auto& img : images)
    aside.push_back({img->Name(), img->OrigImagePath(), img->folder() ? img->folder()->key() : QString(), QString()});
  if (!album->DeleteAlbum(user)) return false;
  // Where each file went (a name already in the archive got a number).
  QStringList added = QDir(dir).entryList(QDir::Files);
  for (const QString& n : before) added.removeAll(n);
  for (PictureAside& p : aside) {
    const QFileInfo fi(p.file);
    for (const QString& n : added) {
      const QFileInfo a(n);
      // For cat.jpg this accepts "cat.jpg" itself or a name such as "cat.2.jpg", with the same
      // suffix and the base name followed by a dot. A match is taken off the list, so no two
      // pictures claim one file. A picture without a match keeps an empty archived path.
      if (n == fi.fileName() || (a.suffix() == fi.suffix() && n.startsWith(fi.completeBaseName() + QLatin1Char('.')))) {
        p.archived = dir + QLatin1Char('/') + n;
        added.removeAll(n);
        break;
      }
    }
  }
  // The main window exists here, since the album came from it.
  if (GlintAlbum* glints = m_main->glintAlbum()) glints->DeleteAlbum();
  KyGlobals::ClearNoImage();
  return true;
}

// Empties the library of what the failed run brought, then moves the archived files back and
// enters them again. One picture that fails does not stop the others; the result is true only when
// all of them are in order. With an empty aside the library is still emptied and the result stays
// true unless something throws.
bool frmQuickPrefs::restorePictures(const std::vector<PictureAside>& aside) {
  auto list = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
  if (!list) return aside.empty();
  ISyncFileGroup* group = list->SyncGroup();
  // Nothing of this is the service's business: the former user's pictures are on
  // their service already, and what the failed run brought is not theirs.
  if (group) group->setIgnoreActions(true);
  list->GroupWorkStart();
  bool all = true;
  try {
    for (const auto& img : list->Images()) list->Del(img, true);  // into the trash, never unlinked
    for (const PictureAside& p : aside) {
      if (p.archived.isEmpty() || !QFileInfo::exists(p.archived)) {
        // No archived file to bring back: the picture counts as in order if its file still lies at
        // its old place. It is not entered in the list again here.
        all = all && QFileInfo::exists(p.file);
        continue;
      }
      // A file already at the old place is not overwritten; the archived one then stays in the
      // archive, and the seller is told the folder.
      if (QFileInfo::exists(p.file) || !QFile::rename(p.archived, p.file)) {
        all = false;
        continue;
      }
      bool exists = false;
      auto folder = p.folderKey.isEmpty() ? nullptr : list->FolderGet(p.folderKey);
      // A picture whose folder key is empty or finds no folder goes into the default folder.
      if (!list->AddFile(p.file, false, folder ? folder : list->DefaultFolder(), false, exists)) {
        // Out of the library again: back into the archive, so it is not lost.
        QFile::rename(p.file, p.archived);
        all = false;
      }
    }
  } catch (...) {
    all = false;
  }
  // Stands after the catch, so the group work is closed and the actions are switched on again even
  // when a step above threw.
  list->GroupWorkEnd();
  // The next run of the former user builds the map afresh from their service.
  list->DeleteMap();
  if (group) group->setIgnoreActions(false);
  if (m_main) {
    // The albums are filled again last, when the list has its final content.
    m_main->FillPictureAlbum(true);
    if (m_main->glintAlbum()) m_main->FillGlintAlbum();
  }
  return all;
}

}  // namespace ky
