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

const QString kSelectCategory = QStringLiteral("Select category");
const QString kSelectListingType = QStringLiteral("Select listing type");
const QString kAuction = QStringLiteral("Auction");
const QString kFixedPrice = QStringLiteral("Fixed Price");

std::shared_ptr<CGblSiteList> catalogue() {
  return std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList());
}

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
  cboCategory->addItem(kSelectCategory, 0);
  cboListingType->addItem(kSelectListingType, 0);
  fillLists(false);
  KyGlobals::KyincNoInstances(QStringLiteral("frmSiteSelect"));
}

frmSiteSelect::~frmSiteSelect() { KyGlobals::KydecNoInstances(QStringLiteral("frmSiteSelect")); }

frmSiteSelect* frmSiteSelect::GetFormSiteSelect(FormRegistry& registry, QWidget* owner) {
  if (auto* w = qobject_cast<frmSiteSelect*>(registry.FormOf(kRegistryKey))) return w;
  auto* w = new frmSiteSelect(owner);
  registry.RegisterForm(kRegistryKey, w);
  return w;
}

QString frmSiteSelect::cfg(const QString& key) {
  const auto c = KyGlobals::KyApp().cfg();
  return c ? c->CfgValue(kSection, key) : QString();
}

void frmSiteSelect::setCfg(const QString& key, const QString& value) {
  // A value that cannot be written only means no preselection next time.
  if (const auto c = KyGlobals::KyApp().cfg()) c->setCfgValue(kSection, key, value);
}

void frmSiteSelect::fillLists(bool withStoreSite) {
  const QSignalBlocker block(lstSite);
  lstSite->clear();
  while (cboCategory->count() > 1) cboCategory->removeItem(1);
  while (cboListingType->count() > 1) cboListingType->removeItem(1);
  m_categoryTypes.clear();
  const auto sites = catalogue();
  if (!sites) return;
  for (const auto& site : sites->sites()) {
    if (!site) continue;
    if (site->num() == KyGlobals::STOREFRONT_ID() && !withStoreSite) continue;
    auto* entry = new QListWidgetItem(site->FullName(), lstSite);
    entry->setData(Qt::UserRole, int(site->num()));
    if (site->num() == KyGlobals::EBAYMOTORS_ID()) {
      if (const auto top = site->Categories()) {
        int j = 1;
        for (const auto& grp : top->GrpChildren()) {
          if (!grp) continue;
          cboCategory->addItem(grp->desc(), j++);
          m_categoryTypes.insert(grp->desc(), grp->CatType());
        }
      }
      cboCategory->setCurrentIndex(0);
    }
    if (site->AllowFixedPrice() && cboListingType->count() == 1) {
      cboListingType->addItem(kAuction, 1);
      cboListingType->addItem(kFixedPrice, 2);
      cboListingType->addItem(KyGlobals::EBAY_STORE_LABEL(), 3);
      cboListingType->setCurrentIndex(0);
    }
  }
}

std::shared_ptr<CGblSite> frmSiteSelect::selectedSite() const {
  const QListWidgetItem* entry = lstSite->currentItem();
  if (!entry || !entry->isSelected()) return nullptr;
  const auto sites = catalogue();
  return sites ? sites->SiteByNum(qint16(entry->data(Qt::UserRole).toInt())) : nullptr;
}

void frmSiteSelect::selectListingType(const QString& caption) {
  const int i = cboListingType->findText(caption);
  cboListingType->setCurrentIndex(i > 0 ? i : 0);
}

void frmSiteSelect::selectCategoryType(const QString& type) {
  int found = 0;
  for (int i = 1; i < cboCategory->count(); ++i)
    if (!type.isEmpty() && m_categoryTypes.value(cboCategory->itemText(i)) == type) {
      found = i;
      break;
    }
  cboCategory->setCurrentIndex(found);
}

void frmSiteSelect::siteClicked() {
  const auto site = selectedSite();
  if (site && site->AllowFixedPrice() && !m_categoryOnly) {
    cboListingType->setEnabled(true);
    selectListingType(cfg(kLastListingType));
  } else if (!m_categoryOnly) {
    cboListingType->setCurrentIndex(0);
    cboListingType->setEnabled(false);
  }
  if (site && site->num() == KyGlobals::EBAYMOTORS_ID()) {
    cboCategory->setEnabled(true);
    selectCategoryType(cfg(kLastCategory));
  } else {
    cboCategory->setCurrentIndex(0);
    cboCategory->setEnabled(false);
  }
}

std::shared_ptr<CGblSite> frmSiteSelect::SelectSite(bool withStoreSite, const std::shared_ptr<CGblSite>& previousSite,
                                                    qint32& quantity, bool forInvItem, bool categoryOnly,
                                                    const QString& previousListingType) {
  m_forInvItem = forInvItem;
  m_categoryOnly = categoryOnly;
  fillLists(withStoreSite);
  cboCategory->setEnabled(false);
  cboListingType->setEnabled(false);
  {
    const QSignalBlocker block(lstSite);
    lstSite->clearSelection();
    lstSite->setCurrentRow(-1);
  }
  // Unreadable remembered values select nothing.
  bool ok = false;
  qint32 number = cfg(kLastSite).trimmed().toInt(&ok);
  if (!ok) number = 0;
  const QString lastCategory = cfg(kLastCategory);
  QString listingTypeCaption = cfg(kLastListingType);
  if (categoryOnly) {
    if (previousSite) number = previousSite->num();
    listingTypeCaption = previousListingType == QLatin1String("true")    ? kFixedPrice
                         : previousListingType == QLatin1String("store") ? KyGlobals::EBAY_STORE_LABEL()
                                                                         : kAuction;
  }
  const auto sites = catalogue();
  if (number > 0 && sites && sites->SiteByNum(qint16(number))) {
    const auto site = sites->SiteByNum(qint16(number));
    const QSignalBlocker block(lstSite);
    for (int i = 0; i < lstSite->count(); ++i)
      if (lstSite->item(i)->data(Qt::UserRole).toInt() == number) {
        lstSite->setCurrentRow(i);
        lstSite->item(i)->setSelected(true);
      }
    if (site->num() == KyGlobals::EBAYMOTORS_ID()) {
      cboCategory->setEnabled(true);
      selectCategoryType(lastCategory);
    }
    if (site->AllowFixedPrice()) {
      cboListingType->setEnabled(true);
      selectListingType(listingTypeCaption);
    }
  }
  lblQty->setVisible(forInvItem);
  txtQty->setVisible(forInvItem);
  if (forInvItem) txtQty->setText(QStringLiteral("1"));
  lstSite->setEnabled(!categoryOnly);
  adjustSize();

  m_accepted = false;
  exec();

  const auto site = m_accepted ? selectedSite() : nullptr;
  if (!site) return nullptr;
  if (site->num() == KyGlobals::EBAYMOTORS_ID() && cboCategory->currentIndex() < 1) return nullptr;
  if (site->AllowFixedPrice() && cboListingType->currentIndex() < 1) return nullptr;
  if (forInvItem) quantity = txtQty->text().trimmed().toInt();
  setCfg(kLastSite, QString::number(site->num()));
  if (site->num() == KyGlobals::EBAYMOTORS_ID()) setCfg(kLastCategory, GetCategory());
  if (site->AllowFixedPrice()) setCfg(kLastListingType, cboListingType->currentText());
  return site;
}

QString frmSiteSelect::GetCategory() const { return m_categoryTypes.value(cboCategory->currentText()); }

QString frmSiteSelect::GetListingType() const {
  const QString t = cboListingType->currentText();
  if (t == kFixedPrice) return QStringLiteral("true");
  if (t == KyGlobals::EBAY_STORE_LABEL()) return QStringLiteral("store");
  return QStringLiteral("false");
}

void frmSiteSelect::accept() {
  const auto site = selectedSite();
  if (!site) return warn(QStringLiteral("Please select a site !"), QStringLiteral("Site ?"));
  if (site->num() == KyGlobals::EBAYMOTORS_ID() && cboCategory->currentIndex() < 1)
    return warn(QStringLiteral("Please select a category !"), QStringLiteral("Category ?"));
  if (site->AllowFixedPrice() && cboListingType->currentIndex() < 1)
    return warn(QStringLiteral("Please select a listing type !"), QStringLiteral("Listing type ?"));
  if (m_forInvItem) {
    bool ok = false;
    txtQty->text().trimmed().toInt(&ok);
    if (!ok) return warn(QStringLiteral("Quantity is not a valid number"), QStringLiteral("Quantity"));
  }
  m_accepted = true;
  QDialog::accept();
}

void frmSiteSelect::reject() {
  // The close box: no site.
  m_accepted = false;
  lstSite->clearSelection();
  QDialog::reject();
}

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
