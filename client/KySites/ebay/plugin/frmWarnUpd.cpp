/*
 * Shows a message over two buttons and reports which one ended the window. PopUp runs the modal
 * loop and then reads m_continue, so each way out sets that field before it calls done.
 */
#include "frmWarnUpd.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "ui/Twips.h"

namespace ky::ebay {

frmWarnUpd::frmWarnUpd(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_continueButton(new QPushButton(tr("Go to online Preferences"), this)),
      m_cancel(new QPushButton(tr("Cancel"), this)),
      m_text(new QLabel(QStringLiteral("lblText"), this)) {
  setObjectName(QStringLiteral("frmWarnUpd"));
  setWindowTitle(QStringLiteral("eBay Stores Category Update"));
  resize(twips(5955), twips(2580));
  m_continueButton->setObjectName(QStringLiteral("cmdContinue"));
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  m_text->setObjectName(QStringLiteral("lblText"));
  // The message arrives with plain line breaks, which rich text would fold into spaces.
  m_text->setTextFormat(Qt::PlainText);
  m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_text->setGeometry(twips(150), twips(120), twips(5655), twips(1575));
  m_continueButton->setGeometry(twips(1200), twips(1920), twips(2175), twips(420));
  m_cancel->setGeometry(twips(3600), twips(1920), twips(1215), twips(420));
  setTabOrder(m_continueButton, m_cancel);
  m_continueButton->setDefault(true);
  m_continueButton->setAutoDefault(true);
  m_cancel->setAutoDefault(false);
  connect(m_continueButton, &QPushButton::clicked, this, [this] {
    m_continue = true;
    done(QDialog::Accepted);
  });
  // Goes to done directly, because reject is overridden to do nothing and would leave the window
  // open.
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    m_continue = false;
    done(QDialog::Rejected);
  });
}

frmWarnUpd::~frmWarnUpd() = default;

bool frmWarnUpd::PopUp(const QString& message) {
  m_text->setText(message);
  exec();
  // The result comes from the field and not from exec. The field also outlives the call, for
  // Continue.
  return m_continue;
}

// The window has no close box; a close from outside (the desktop ending) answers
// as Cancel.
void frmWarnUpd::closeEvent(QCloseEvent* event) {
  m_continue = false;
  // QDialog's own close handling calls reject, which is empty here, so the window would stay open;
  // done ends the modal loop.
  QDialog::done(QDialog::Rejected);
  event->accept();
}

// The seven entries are joined by six line breaks, and the empty third one makes the blank line
// before the steps. The first entry ends in a space, which stays in the text before its break.
QString frmWarnUpd::storeCategoryMessage() {
  return QStringList{
      QStringLiteral("If you have recently changed your Store Categories at eBay, then you "),
      QStringLiteral("update your categories in Quendal Pro by:"),
      QString(),
      QStringLiteral("1. Go to online Preferences and click on the \"update categories\" button"),
      QStringLiteral("next to the eBay Stores Category field"),
      QStringLiteral("2. Perform a Synchronization in Quendal Pro"),
      QStringLiteral("3. Close and re-open any open batch or inventory items"),
  }
      .join(QStringLiteral("\r\n"));
}

}  // namespace ky::ebay
