/*
 * Runs a modal dialog in which the seller picks one site for a new listing, with a category group,
 * a listing type and a quantity where these apply. SelectSite prepares the reused window, blocks
 * in exec and hands back the site or null. The two combo boxes follow the chosen site through
 * siteClicked, while SiteChoiceLists does the work on the lists behind both. The flags
 * m_forInvItem, m_categoryOnly and m_accepted carry the state of one run between SelectSite,
 * siteClicked, accept and reject.
 */
#include "windows/frmSiteSelect.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"

namespace ky {

namespace {

// Takes the text first, whereas ShellMessages::ask wants the title first. OK is the one button, so
// the answer is dropped.
void warn(const QString& text, const QString& title) {
  ShellMessages::ask(title, text, ShellMessages::Buttons::Ok, ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
}

}  // namespace

frmSiteSelect::frmSiteSelect(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSiteSelect"));
  setWindowTitle(QStringLiteral("Select Site for Listing"));
  setModal(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Site:"), this), 0, 0, Qt::AlignTop);
  lstSite = new QListWidget(this);
  lstSite->setObjectName(QStringLiteral("lstSite"));
  grid->addWidget(lstSite, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Category:"), this), 1, 0);
  cboCategory = new QComboBox(this);
  cboCategory->setObjectName(QStringLiteral("cboCategory"));
  grid->addWidget(cboCategory, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Listing Type:"), this), 2, 0);
  cboListingType = new QComboBox(this);
  cboListingType->setObjectName(QStringLiteral("cboListingType"));
  grid->addWidget(cboListingType, 2, 1);
  lblQty = new QLabel(QStringLiteral("Quantity to Launch:"), this);
  grid->addWidget(lblQty, 3, 0);
  txtQty = new QLineEdit(this);
  txtQty->setObjectName(QStringLiteral("txtQty"));
  txtQty->installEventFilter(this);
  grid->addWidget(txtQty, 3, 1);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  grid->addWidget(cmdOK, 4, 1, Qt::AlignRight);
  connect(cmdOK, &QPushButton::clicked, this, &frmSiteSelect::accept);
  connect(lstSite, &QListWidget::itemClicked, this, [this] { siteClicked(); });
  connect(lstSite, &QListWidget::currentRowChanged, this, [this] { siteClicked(); });
  connect(lstSite, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  // m_lists has to be set before fill runs: a row change during filling reaches siteClicked
  // through the connections above, which dereferences it.
  m_lists = std::make_unique<SiteChoiceLists>(lstSite, cboCategory, cboListingType);
  m_lists->fill(false);
  KyGlobals::KyincNoInstances(QStringLiteral("frmSiteSelect"));
}

frmSiteSelect::~frmSiteSelect() { KyGlobals::KydecNoInstances(QStringLiteral("frmSiteSelect")); }

// A form of another class under the key fails the cast and counts as none. The owner matters only
// when the window is made; one found in the registry keeps the parent it has.
frmSiteSelect* frmSiteSelect::GetFormSiteSelect(FormRegistry& registry, QWidget* owner) {
  if (auto* w = qobject_cast<frmSiteSelect*>(registry.FormOf(kRegistryKey))) return w;
  auto* w = new frmSiteSelect(owner);
  registry.RegisterForm(kRegistryKey, w);
  return w;
}

// Enables each combo box only for a site that uses it and otherwise puts it back to its first
// entry. In category-only mode the listing type is left alone, because SelectSite has set it from
// the caller's value.
void frmSiteSelect::siteClicked() {
  const auto site = m_lists->selectedSite();
  if (site && site->AllowFixedPrice() && !m_categoryOnly) {
    cboListingType->setEnabled(true);
    m_lists->selectListingType(SiteChoiceLists::cfg(SiteChoiceLists::kLastListingType));
  } else if (!m_categoryOnly) {
    cboListingType->setCurrentIndex(0);
    cboListingType->setEnabled(false);
  }
  if (site && site->num() == KyGlobals::EBAYMOTORS_ID()) {
    cboCategory->setEnabled(true);
    m_lists->selectCategoryType(SiteChoiceLists::cfg(SiteChoiceLists::kLastCategory));
  } else {
    cboCategory->setCurrentIndex(0);
    cboCategory->setEnabled(false);
  }
}

std::shared_ptr<CGblSite> frmSiteSelect::SelectSite(bool withStoreSite, const std::shared_ptr<CGblSite>& previousSite,
                                                    qint32& quantity, bool forInvItem, bool categoryOnly,
                                                    const QString& previousListingType) {
  // Both flags are set before the lists are filled, since a row change during filling or
  // preselection already reads m_categoryOnly in siteClicked.
  m_forInvItem = forInvItem;
  m_categoryOnly = categoryOnly;
  m_lists->fill(withStoreSite);
  cboCategory->setEnabled(false);
  cboListingType->setEnabled(false);
  // Unreadable remembered values select nothing.
  qint32 number = SiteChoiceLists::rememberedSite();
  const QString lastCategory = SiteChoiceLists::cfg(SiteChoiceLists::kLastCategory);
  QString listingTypeCaption = SiteChoiceLists::cfg(SiteChoiceLists::kLastListingType);
  // The caller's site and listing type replace the remembered ones here, but the category still
  // starts from the remembered one. Without a previous site the remembered number stays.
  if (categoryOnly) {
    if (previousSite) number = previousSite->num();
    listingTypeCaption = SiteChoiceLists::listingTypeCaption(previousListingType);
  }
  if (number > 0 && m_lists->selectSiteNumber(number)) {
    const auto site = m_lists->selectedSite();
    if (site && site->num() == KyGlobals::EBAYMOTORS_ID()) {
      cboCategory->setEnabled(true);
      m_lists->selectCategoryType(lastCategory);
    }
    if (site && site->AllowFixedPrice()) {
      cboListingType->setEnabled(true);
      m_lists->selectListingType(listingTypeCaption);
    }
  }
  lblQty->setVisible(forInvItem);
  txtQty->setVisible(forInvItem);
  if (forInvItem) txtQty->setText(QStringLiteral("1"));
  lstSite->setEnabled(!categoryOnly);
  adjustSize();

  // The window is reused, so an earlier confirmation must be cleared before exec.
  m_accepted = false;
  exec();

  const auto site = m_accepted ? m_lists->selectedSite() : nullptr;
  if (!site || !m_lists->complete(*site)) return nullptr;
  // The caller's quantity changes only on success and only with forInvItem; accept has already
  // proved that the text converts.
  if (forInvItem) quantity = txtQty->text().trimmed().toInt();
  m_lists->remember(*site);
  return site;
}

QString frmSiteSelect::GetCategory() const { return m_lists->category(); }

QString frmSiteSelect::GetListingType() const { return m_lists->listingType(); }

void frmSiteSelect::accept() {
  if (!m_lists->confirm()) return;
  if (m_forInvItem) {
    bool ok = false;
    // Only the conversion is tested: " 12 " passes as 12, while an empty box or 3000000000, beyond
    // the range of int, keeps the dialog open.
    txtQty->text().trimmed().toInt(&ok);
    if (!ok) return warn(QStringLiteral("Quantity is not a valid number"), QStringLiteral("Quantity"));
  }
  m_accepted = true;
  QDialog::accept();
}

void frmSiteSelect::reject() {
  // The close box: no site.
  m_accepted = false;
  // This drops the highlight but not the list's current row; m_accepted is what makes SelectSite
  // return null.
  lstSite->clearSelection();
  QDialog::reject();
}

// Lets "7" through, swallows "a" with a beep, and passes keys without text, such as the arrows.
// Focus selects the whole quantity, so the first digit typed replaces it.
bool frmSiteSelect::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtQty && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool digit = text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
    const bool navigation = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
                            key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
                            key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape || text.isEmpty();
    if (!digit && !navigation) {
      QApplication::beep();
      return true;
    }
  }
  if (watched == txtQty && event->type() == QEvent::FocusIn) txtQty->selectAll();
  return QDialog::eventFilter(watched, event);
}

}  // namespace ky
