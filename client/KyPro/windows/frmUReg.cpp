/*
 * Asks about a missing site account and reports whether the seller chose to ignore it. One
 * registered window serves repeated questions: GetFormUReg finds or makes it, and Continue fills
 * in the site's name, shows it modally and returns the answer. Ignore is the accepting button,
 * while Continue runs through reject().
 */
#include "windows/frmUReg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/FormRegistry.h"
#include "windows/MessageWindowTexts.h"

namespace ky {

frmUReg::frmUReg(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmUReg"));
  setWindowTitle(MessageWindowTexts::kURegCaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  m_message = new QLabel(this);
  m_message->setObjectName(QStringLiteral("lblMessage"));
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  m_message->setMinimumWidth(380);
  layout->addWidget(m_message);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_continue = new QPushButton(MessageWindowTexts::kContinue, this);
  m_continue->setObjectName(QStringLiteral("cmdContinue"));
  m_continue->setDefault(true);
  m_ignore = new QPushButton(MessageWindowTexts::kIgnore, this);
  m_ignore->setObjectName(QStringLiteral("cmdIgnore"));
  m_ignore->setAutoDefault(false);
  buttons->addWidget(m_continue);
  buttons->addWidget(m_ignore);
  layout->addLayout(buttons);
  // Wired to reject() so that the button, Enter as the default and Escape give the same answer,
  // false.
  connect(m_continue, &QPushButton::clicked, this, &frmUReg::reject);
  connect(m_ignore, &QPushButton::clicked, this, [this] {
    m_result = true;
    accept();
  });
}

frmUReg::~frmUReg() = default;

frmUReg* frmUReg::GetFormUReg(FormRegistry& registry, QWidget* owner) {
  // The cast gives null both for an empty entry and for a form of another type; either way a new
  // window is made and registered.
  if (auto* w = qobject_cast<frmUReg*>(registry.FormOf(FormRegistry::kUReg))) return w;
  auto* w = new frmUReg(owner);
  registry.RegisterForm(FormRegistry::kUReg, w);
  return w;
}

bool frmUReg::Continue(const QString& siteFullName) {
  m_result = false;
  m_message->setText(MessageWindowTexts::URegMessage(siteFullName).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // Must come before the move, which centres by the window's final size. A 400 x 150 window over a
  // 1000 x 800 owner at (100, 100) goes to (400, 425).
  adjustSize();
  // Centred over the owner.
  if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
  m_continue->setFocus();
  exec();
  return m_result;
}

// Continue is the cancel button: Escape answers it.
void frmUReg::reject() {
  m_result = false;
  QDialog::reject();
}

}  // namespace ky
