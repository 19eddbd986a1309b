/*
 * Shows a warning modally and returns whether the seller chose to continue. The same window can be
 * shown repeatedly with new text; m_result holds the latest answer, written by the Continue button
 * or by reject().
 */
#include "windows/frmWarning.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "windows/MessageWindowTexts.h"

namespace ky {

frmWarning::frmWarning(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmWarning"));
  setWindowTitle(MessageWindowTexts::kWarningCaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_text = new QLabel(this);
  m_text->setObjectName(QStringLiteral("lblText"));
  m_text->setTextFormat(Qt::PlainText);
  m_text->setWordWrap(true);
  layout->addWidget(m_text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_continue = new QPushButton(MessageWindowTexts::kContinue, this);
  m_continue->setObjectName(QStringLiteral("cmdContinue"));
  // With the focus on Continue, Enter still presses the default button, Cancel; going on takes a
  // click, the shortcut or the space bar.
  m_continue->setAutoDefault(false);
  m_cancel = new QPushButton(MessageWindowTexts::kCancel, this);
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  m_cancel->setDefault(true);
  buttons->addWidget(m_continue);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  connect(m_continue, &QPushButton::clicked, this, [this] {
    m_result = true;
    accept();
  });
  connect(m_cancel, &QPushButton::clicked, this, &frmWarning::reject);
}

frmWarning::~frmWarning() = default;

bool frmWarning::PopUp(const QString& message) {
  m_text->setText(QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // The window is reused, so the focus may still be on Continue from the last time; each showing
  // starts on Cancel.
  m_cancel->setFocus();
  exec();
  return m_result;
}

// Reached by Cancel and by Escape; clearing the result here keeps an earlier Continue from
// answering this warning.
void frmWarning::reject() {
  m_result = false;
  QDialog::reject();
}

}  // namespace ky
