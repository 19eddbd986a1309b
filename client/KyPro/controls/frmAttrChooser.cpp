/*
 * Runs a modal dialog around one CtlAttributes control, which does the work on the inputs.
 * ShowForm fills the control, waits in exec, reads the values back after OK and then restores the
 * control's defaults, so one dialog object can serve several calls. While exec runs, onOk asks the
 * control to validate and calls accept only on success; Cancel goes straight to reject.
 */
#include "controls/frmAttrChooser.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CGblEbayDomain.h"
#include "controls/CtlAttributes.h"
#include "controls/MessageWindow.h"
#include "ui/Twips.h"

namespace ky {

frmAttrChooser::frmAttrChooser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_ctl(new CtlAttributes(this)),
      m_ok(new QPushButton(tr("OK"), this)),
      m_cancel(new QPushButton(tr("Cancel"), this)) {
  setObjectName(QStringLiteral("frmAttrChooser"));
  setWindowTitle(QStringLiteral("Item Specifics"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, twips(120), 0, twips(120));
  layout->addWidget(m_ctl);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  // The outer layout adds its own spacing between the control and this row, so it is taken off to
  // leave 300 twips in all.
  buttons->setContentsMargins(twips(120), twips(300) - layout->spacing(), twips(120), 0);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, &frmAttrChooser::onOk);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmAttrChooser::ShowForm(std::shared_ptr<const CGblEbayDomain> domain,
                              std::shared_ptr<const CGblSiteCatOrGrp> category, Dictionary& values) {
  // Read before the call below, because std::move may leave domain empty.
  const QString name = domain ? domain->domainName() : QString();
  m_ctl->FillControl(std::move(domain), std::move(category), values);
  setWindowTitle(QStringLiteral("Item Specifics (") + name + QLatin1Char(')'));
  m_ctl->updateGeometry();
  adjustSize();
  const bool accepted = exec() == QDialog::Accepted;
  if (accepted) values = m_ctl->ReadControl();
  m_ctl->RestoreDefaults();
  return accepted;
}

void frmAttrChooser::onOk() {
  QString message;
  if (m_ctl->ValidateControl(message)) {
    accept();
    return;
  }
  MessageWindow::DisplayMessage(message, this);
}

}  // namespace ky
