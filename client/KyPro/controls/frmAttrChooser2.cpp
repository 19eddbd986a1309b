/*
 * Edits the item specifics of two categories in one modal dialog, with one CtlAttributes control
 * per tab. ShowForm titles the tabs, fills both controls, waits in exec and, after OK, reads each
 * control back into its own dictionary; both controls then get their defaults back. onOk lets the
 * dialog close only when both controls validate, so the two dictionaries change together or not at
 * all.
 */
#include "controls/frmAttrChooser2.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/CGblEbayDomain.h"
#include "controls/CtlAttributes.h"
#include "controls/MessageWindow.h"
#include "ui/Twips.h"

namespace ky {

frmAttrChooser2::frmAttrChooser2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_tabs(new QTabWidget(this)),
      m_ctl1(new CtlAttributes),
      m_ctl2(new CtlAttributes),
      m_ok(new QPushButton(tr("OK"), this)),
      m_cancel(new QPushButton(tr("Cancel"), this)) {
  setObjectName(QStringLiteral("frmAttrChooser2"));
  setWindowTitle(QStringLiteral("Item Specifics"));
  setModal(true);
  m_tabs->setObjectName(QStringLiteral("attrTab"));
  m_ctl1->setObjectName(QStringLiteral("ctlAttr1"));
  m_ctl2->setObjectName(QStringLiteral("CtlAttr2"));
  // Both controls were created without a parent; addTab gives them to the tab widget, which then
  // owns them. ShowForm sets the titles.
  m_tabs->addTab(m_ctl1, QString());
  m_tabs->addTab(m_ctl2, QString());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(twips(120), twips(120), twips(120), twips(120));
  layout->addWidget(m_tabs);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  buttons->setContentsMargins(0, twips(300) - layout->spacing(), 0, 0);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, &frmAttrChooser2::onOk);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmAttrChooser2::ShowForm(std::shared_ptr<const CGblEbayDomain> domain1,
                               std::shared_ptr<const CGblSiteCatOrGrp> category1, Dictionary& values1,
                               std::shared_ptr<const CGblEbayDomain> domain2,
                               std::shared_ptr<const CGblSiteCatOrGrp> category2, Dictionary& values2) {
  // The titles are taken first, since the std::move calls below may leave domain1 and domain2
  // empty.
  m_tabs->setTabText(0, domain1 ? domain1->domainName() : QString());
  m_tabs->setTabText(1, domain2 ? domain2->domainName() : QString());
  m_ctl1->FillControl(std::move(domain1), std::move(category1), values1);
  m_ctl2->FillControl(std::move(domain2), std::move(category2), values2);
  m_tabs->setCurrentIndex(0);
  adjustSize();
  const bool accepted = exec() == QDialog::Accepted;
  if (accepted) {
    values1 = m_ctl1->ReadControl();
    values2 = m_ctl2->ReadControl();
  }
  m_ctl1->RestoreDefaults();
  m_ctl2->RestoreDefaults();
  return accepted;
}

void frmAttrChooser2::onOk() {
  QString message1, message2;
  // Both sides are validated before either result is tested; a combined && call would skip the
  // second control and lose its messages when the first one fails.
  const bool ok1 = m_ctl1->ValidateControl(message1);
  const bool ok2 = m_ctl2->ValidateControl(message2);
  if (ok1 && ok2) {
    accept();
    return;
  }
  QString text;
  if (!message1.isEmpty()) text = QStringLiteral("Item 1:\n") + message1;
  if (!message2.isEmpty()) {
    // The line break is needed only between two blocks: messages "a" and "b" give the four lines
    // Item 1:, a, Item 2:, b.
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QStringLiteral("Item 2:\n") + message2;
  }
  MessageWindow::DisplayMessage(text, this);
}

}  // namespace ky
