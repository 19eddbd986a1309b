/*
 * Shows the offer of a newer build as a modal dialog and, once it is accepted, hands over to a
 * separate updater process. AskIfUpdate loads the page and runs the dialog; the start button goes
 * through pressStart to StartUpdater, which builds the command, launches it and ends this process.
 * Unsaved work can stop this at one of two points, before the dialog shows or at the button press,
 * and m_unsaved carries the check that is still due from one to the other. Paths, open windows and
 * process control come in through Services.
 */
#include "shell/frmUpdateApp.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <unistd.h>

#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "shell/FormRegistry.h"
#include "shell/IHtmlView.h"
#include "shell/ShellMessages.h"
#include "shell/UpdaterCommand.h"

namespace ky {

frmUpdateApp::frmUpdateApp(Services services, QWidget* parent) : QDialog(parent), m_services(std::move(services)) {
  setObjectName(QStringLiteral("frmUpdateApp"));
  setWindowTitle(QStringLiteral("Update Quendal Pro?"));
  setModal(true);
  m_view = IHtmlView::create(this);
  m_start = new QPushButton(QStringLiteral("Start Update..."), this);
  m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_start);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_view->widget(), 1);
  layout->addLayout(buttons);
  resize(520, 420);
  connect(m_start, &QPushButton::clicked, this, &frmUpdateApp::pressStart);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmUpdateApp::~frmUpdateApp() = default;

frmUpdateApp::Services frmUpdateApp::programServices(FormRegistry* registry) {
  Services s;
  s.registry = registry;
  CKyApp& app = KyGlobals::KyApp();
  s.benefitsFile = app.cfg()->AutoUpBenefitsFile();
  s.installFolder = QCoreApplication::applicationDirPath();
  s.baseUrl = app.cfg()->AutoUpBaseURL();
  // Without a preferences object the proxy stays an empty string.
  if (auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs)) s.proxy = prefs->Proxy();
  s.processId = QCoreApplication::applicationPid();
  s.startDetached = [](const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
  };
  s.endProcess = [] {
    // At once and without saving, as the updater now replaces the program's files.
    std::fflush(nullptr);
    ::_exit(0);
  };
  return s;
}

void frmUpdateApp::AskIfUpdate(bool checkUnsaved, bool askBefore) {
  m_unsaved = checkUnsaved;
  if (checkUnsaved && askBefore) {
    if (RefuseIfUnsaved(true)) return;
    // The check has just passed, so the button press must not repeat it. With checkUnsaved true
    // and askBefore false this block is skipped, m_unsaved stays true and pressStart does the
    // check.
    m_unsaved = false;
  }
  QString html;
  QFile f(m_services.benefitsFile);
  // With no file name, or a file that can't be opened, html stays empty and the offer still
  // appears, with a blank page.
  if (!m_services.benefitsFile.isEmpty() && f.open(QIODevice::ReadOnly)) html = QString::fromUtf8(f.readAll());
  m_view->setHtml(html);
  exec();
}

bool frmUpdateApp::RefuseIfUnsaved(bool shortText) {
  // Without a registry nothing counts as unsaved and the update may go on.
  if (!m_services.registry || !m_services.registry->CancelExit(false)) return false;
  ShellMessages::ask(QString(), shortText ? kShortWarning : kLongWarning, ShellMessages::Buttons::Ok,
                     ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
  return true;
}

void frmUpdateApp::pressStart() {
  if (m_unsaved && RefuseIfUnsaved(false)) return;
  StartUpdater();
}

void frmUpdateApp::StartUpdater() {
  QString error;
  const auto command = UpdaterCommand::build(m_services.installFolder, m_services.baseUrl, m_services.proxy,
                                             m_services.processId, &error);
  // The command is tested first because the call dereferences it. A missing startDetached counts
  // as a failed start and leads to the error message.
  if (command && m_services.startDetached && m_services.startDetached(command->program, command->arguments)) {
    KyGlobals::KyAppLog(QStringLiteral("Updater started: ") + command->program + QLatin1Char(' ') +
                        command->arguments.join(QLatin1Char(' ')));
    // The log entry has to come before this call, since the program's own endProcess does not
    // return. Where a replaced one does, the return below keeps the error part from running.
    if (m_services.endProcess) m_services.endProcess();
    return;
  }
  // Without a command, error keeps the text that build gave; only a failed launch gets this one.
  if (command) error = QStringLiteral("The updater '%1' could not be started.").arg(command->program);
  KyGlobals::KyAppErr(error);
  ShellMessages::ask(QStringLiteral("QdPro error"), error, ShellMessages::Buttons::Ok, ShellMessages::Icon::Critical,
                     ShellMessages::Answer::Ok);
}

}  // namespace ky
