/*
 * Asks a yes or no question about a list of names. Init fills the window and blocks in exec until
 * it is closed; the caller then reads the answer from YesPressed.
 */
#include "shell/frmListConfirmation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ky {

frmListConfirmation::frmListConfirmation(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmListConfirmation"));
  setWindowTitle(QStringLiteral("Delete image(s) confirmation"));
  setModal(true);
  m_message = new QLabel(this);
  m_message->setWordWrap(true);
  m_list = new QListWidget(this);
  m_yes = new QPushButton(QStringLiteral("&Yes"), this);
  m_no = new QPushButton(QStringLiteral("&No"), this);
  // Without this, the Yes button would become the default as soon as it gets the focus, and Enter
  // would confirm the deletion.
  m_yes->setAutoDefault(false);
  m_no->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_yes);
  buttons->addWidget(m_no);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_message);
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
  connect(m_yes, &QPushButton::clicked, this, [this] {
    // The answer is stored before done ends the modal loop, so it is in place when Init returns.
    m_yesPressed = true;
    hide();
    done(QDialog::Accepted);
  });
  connect(m_no, &QPushButton::clicked, this, [this] {
    m_yesPressed = false;
    hide();
    done(QDialog::Rejected);
  });
}

void frmListConfirmation::Init(const QString& msg, const QStringList& list) {
  m_message->setText(msg);
  // Clearing first lets one window be used for several questions without mixing their lists.
  m_list->clear();
  m_list->addItems(list);
  m_no->setFocus();
  exec();
}

}  // namespace ky
