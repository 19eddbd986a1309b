/*
 * Asks a yes or no question before a synchronisation and keeps the answer in m_doSync for the
 * caller to read once the window has closed. Yes sets it and accepts; No and Escape both end in
 * reject(), which clears it. The check box works apart from the answer: a click is written to the
 * configuration at once, even if the seller then says No.
 */
#include "windows/frmSyncMessage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CKyAppCfg.h"
#include "windows/SyncWindowTexts.h"

namespace ky {

frmSyncMessage::frmSyncMessage(std::shared_ptr<CKyAppCfg> cfg, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_cfg(std::move(cfg)) {
  setObjectName(QStringLiteral("frmSyncMessage"));
  setWindowTitle(SyncWindowTexts::kMainCaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(SyncWindowTexts::kSyncMessageText, this);
  text->setObjectName(QStringLiteral("lblMessage"));
  text->setWordWrap(true);
  layout->addWidget(text);
  m_notShow = new QCheckBox(SyncWindowTexts::kNotShowAgain, this);
  m_notShow->setObjectName(QStringLiteral("chkNotShow"));
  // The box is the inverse of the setting: ticked means the message is not shown. Without a
  // configuration it starts unticked and clicks store nothing.
  m_notShow->setChecked(m_cfg && !m_cfg->ShowSyncMessage());
  layout->addWidget(m_notShow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_yes = new QPushButton(SyncWindowTexts::kYes, this);
  m_yes->setObjectName(QStringLiteral("cmdYes"));
  m_yes->setDefault(true);
  m_no = new QPushButton(SyncWindowTexts::kNo, this);
  m_no->setObjectName(QStringLiteral("cmdNo"));
  // Keeps Enter on Yes even while No has the focus.
  m_no->setAutoDefault(false);
  buttons->addWidget(m_yes);
  buttons->addWidget(m_no);
  layout->addLayout(buttons);
  // Connected after the preset, so loading writes nothing.
  connect(m_notShow, &QCheckBox::clicked, this, [this] {
    if (!m_cfg) return;
    if (m_notShow->checkState() == Qt::Checked)
      m_cfg->setShowSyncMessage(false);
    else if (m_notShow->checkState() == Qt::Unchecked)
      m_cfg->setShowSyncMessage(true);
  });
  connect(m_yes, &QPushButton::clicked, this, [this] {
    m_doSync = true;
    accept();
  });
  connect(m_no, &QPushButton::clicked, this, &frmSyncMessage::reject);
}

frmSyncMessage::~frmSyncMessage() = default;

void frmSyncMessage::reject() {
  m_doSync = false;
  QDialog::reject();
}

}  // namespace ky
