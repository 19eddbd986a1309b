/*
 * Shows a modal note with an HTML page, a check box and an OK button after a listing was created.
 * ShowUnlessSwitchedOff reads the configuration flag and, while it is off, builds the dialog on
 * the stack and hands it to congrats, which fills the page and blocks until the dialog closes. The
 * check box writes the same flag, so a tick stops the note on later calls.
 */
#include "windows/frmItemCreationMessage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "shell/IHtmlView.h"
#include "windows/MessageWindowTexts.h"

namespace ky {

using T = MessageWindowTexts;

frmItemCreationMessage::frmItemCreationMessage(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmItemCreationMessage"));
  setWindowTitle(T::kCreationCaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_view = IHtmlView::create(this);
  m_view->widget()->setObjectName(QStringLiteral("DHTMLEdit1"));
  layout->addWidget(m_view->widget(), 1);
  auto* row = new QHBoxLayout;
  m_check = new QCheckBox(T::kNotShowAgain, this);
  m_check->setObjectName(QStringLiteral("CheckNotShowAgain"));
  row->addWidget(m_check);
  row->addStretch(1);
  m_ok = new QPushButton(T::kOk, this);
  m_ok->setObjectName(QStringLiteral("cmdOK"));
  m_ok->setDefault(true);
  row->addWidget(m_ok);
  layout->addLayout(row);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  // Every change of the box goes to the configuration at once.
  connect(m_check, &QCheckBox::toggled, this,
          [](bool on) { KyGlobals::KyApp().cfg()->setNotShowCreationMessage(on); });
  resize(420, 260);
}

frmItemCreationMessage::~frmItemCreationMessage() = default;

QString frmItemCreationMessage::CreationNote(const QString& batchName) {
  // One pass: a name that holds "NAME" itself is not replaced again.
  return QString(T::kCreationNote).replace(T::kNameMark, batchName.toHtmlEscaped());
}

void frmItemCreationMessage::ShowUnlessSwitchedOff(QWidget* owner, const QString& batchName) {
  const auto cfg = KyGlobals::KyApp().cfg();
  if (cfg && cfg->NotShowCreationMessage()) return;
  frmItemCreationMessage note(owner);
  note.congrats(batchName);
}

// Does not test the flag itself: called directly, it shows the note even when the flag is on, with
// the box ticked.
void frmItemCreationMessage::congrats(const QString& batchName) {
  const bool notShow = KyGlobals::KyApp().cfg()->NotShowCreationMessage();
  m_check->setChecked(notShow);
  // setChecked emits toggled only on a change. With false a fresh box stays unticked and the
  // handler is silent, so this line alone writes the value back.
  KyGlobals::KyApp().cfg()->setNotShowCreationMessage(notShow);
  m_view->setHtml(CreationNote(batchName));
  m_ok->setFocus();
  exec();
}

}  // namespace ky
