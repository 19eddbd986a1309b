/*
 * Asks a yes or no question and keeps the answer in m_doCheck, which stays readable after the
 * window has closed. The tick box works apart from the answer: it writes the setting itself on
 * each click, so No or Esc does not take it back.
 */
#include "frmConfirm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "ui/Twips.h"

namespace ky::ebay {

frmConfirm::frmConfirm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_yes(new QPushButton(tr("Yes"), this)),
      m_no(new QPushButton(tr("No"), this)),
      m_notAgain(new QCheckBox(tr("Do not show this again"), this)),
      m_label(new QLabel(tr("You have checked one of eBay Promotional Options. Are you sure ?"), this)) {
  setObjectName(QStringLiteral("frmConfirm"));
  setWindowTitle(QStringLiteral("Quendal Pro"));
  resize(twips(5295), twips(1485));
  m_yes->setObjectName(QStringLiteral("cmdYes"));
  m_no->setObjectName(QStringLiteral("cmdNo"));
  m_notAgain->setObjectName(QStringLiteral("CheckNotShowAgain"));
  m_label->setObjectName(QStringLiteral("Label1"));
  m_label->setWordWrap(true);
  m_label->setGeometry(twips(120), twips(120), twips(5055), twips(495));
  m_yes->setGeometry(twips(1320), twips(660), twips(1215), twips(375));
  m_no->setGeometry(twips(2760), twips(660), twips(1215), twips(375));
  m_notAgain->setGeometry(twips(120), twips(1110), twips(5055), twips(300));
  setTabOrder(m_yes, m_no);
  setTabOrder(m_no, m_notAgain);
  m_yes->setDefault(true);
  m_yes->setAutoDefault(true);
  // Without autoDefault, focus on No does not make it the default button, so Enter still means
  // Yes.
  m_no->setAutoDefault(false);

  const auto cfg = KyGlobals::KyApp().cfg();
  const bool asking = cfg ? cfg->ConfirmCheckEBayPromo() : true;
  // The box is the inverse of the setting. The clicked signal reports user clicks and not
  // setChecked, so this line writes nothing back.
  m_notAgain->setChecked(!asking);
  connect(m_notAgain, &QCheckBox::clicked, this, &frmConfirm::onNotShowAgain);
  connect(m_yes, &QPushButton::clicked, this, [this] {
    // Set before done, which ends the modal loop and lets the caller read DoCheck.
    m_doCheck = true;
    hide();
    done(QDialog::Accepted);
  });
  // QDialog sends Esc to reject as well, so both ways out clear the answer.
  connect(m_no, &QPushButton::clicked, this, &frmConfirm::reject);
}

frmConfirm::~frmConfirm() = default;

void frmConfirm::reject() {
  m_doCheck = false;
  QDialog::reject();
}

void frmConfirm::onNotShowAgain() {
  const auto cfg = KyGlobals::KyApp().cfg();
  if (!cfg) return;
  const Qt::CheckState state = m_notAgain->checkState();
  if (state == Qt::Checked) cfg->setConfirmCheckEBayPromo(false);
  else if (state == Qt::Unchecked) cfg->setConfirmCheckEBayPromo(true);
}

}  // namespace ky::ebay
