/*
 * Runs a modal dialog that picks one site for several inventory items and a launch quantity for
 * each. InitWithInvItem comes first: it fills the grid, takes hold of the items and works out a
 * preset category, which SelectSite then uses when it preselects and shows the lists. Quantities
 * are typed into Text1, a single line edit laid over the current cell; eventFilter and startEdit
 * open it, and endEdit checks the value and writes it back. After SelectSite returns a site,
 * GetQuantities reads the rows, which stay in place until the next InitWithInvItem.
 */
#include "windows/frmSiteSelect2.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "foundation/base/Dictionary.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldDict.h"
#include "listings/CUsrInvItem.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"

namespace ky {

namespace {

// Column widths in twips, shown in pixels.
constexpr int kTitleTwips = 5000;
constexpr int kQuantityTwips = 930;
// A twip is 1/1440 inch, so at 96 pixels per inch 15 twips make one pixel. The division truncates:
// 5000 gives 333 and 930 gives 62.
int pixels(int twips) { return twips / 15; }

}  // namespace

frmSiteSelect2::frmSiteSelect2(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSiteSelect2"));
  setWindowTitle(QStringLiteral("Select Site and Quantities for Listings"));
  setModal(true);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Site:"), this), 0, 0, Qt::AlignTop);
  lstSite = new QListWidget(this);
  lstSite->setObjectName(QStringLiteral("lstSite"));
  lstSite->setMaximumHeight(110);
  layout->addWidget(lstSite, 0, 1, 1, 2);
  layout->addWidget(new QLabel(QStringLiteral("Category:"), this), 1, 0);
  cboCategory = new QComboBox(this);
  cboCategory->setObjectName(QStringLiteral("cboCategory"));
  layout->addWidget(cboCategory, 1, 1, 1, 2);
  layout->addWidget(new QLabel(QStringLiteral("Listing Type:"), this), 2, 0);
  cboListingType = new QComboBox(this);
  cboListingType->setObjectName(QStringLiteral("cboListingType"));
  layout->addWidget(cboListingType, 2, 1, 1, 2);
  m_grid = new QTableWidget(0, 3, this);
  m_grid->setObjectName(QStringLiteral("grid"));
  m_grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Title"), QStringLiteral("Quantity")});
  m_grid->verticalHeader()->hide();
  // The table's own cell editor is off, because Text1 does the editing and endEdit must check each
  // value before it reaches a cell.
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // The hidden column carries the item's key, so that GetQuantities can pair it with the quantity
  // of the same row.
  m_grid->setColumnHidden(kKeyColumn, true);
  m_grid->setColumnWidth(kTitleColumn, pixels(kTitleTwips));
  m_grid->setColumnWidth(kQuantityColumn, pixels(kQuantityTwips));
  m_grid->installEventFilter(this);
  layout->addWidget(m_grid, 3, 0, 1, 3);
  // As a child of the viewport, Text1 shares the coordinates that visualItemRect returns in
  // startEdit; with another parent it would sit beside the cell.
  Text1 = new QLineEdit(m_grid->viewport());
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->hide();
  Text1->installEventFilter(this);
  cmdNext = new QPushButton(QStringLiteral("Next"), this);
  cmdNext->setObjectName(QStringLiteral("cmdNext"));
  cmdNext->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  layout->addWidget(cmdNext, 4, 1, Qt::AlignRight);
  layout->addWidget(cmdCancel, 4, 2);
  // A click on the buttons leaves the focus where it is: a quantity being typed is
  // read once, by the button.
  cmdNext->setFocusPolicy(Qt::TabFocus);
  cmdCancel->setFocusPolicy(Qt::TabFocus);
  connect(cmdNext, &QPushButton::clicked, this, &frmSiteSelect2::accept);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSiteSelect2::reject);
  connect(lstSite, &QListWidget::itemClicked, this, [this] { siteClicked(); });
  connect(lstSite, &QListWidget::currentRowChanged, this, [this] { siteClicked(); });
  connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { startEdit(QString()); });
  // m_lists must exist before fill, because a row change during filling calls siteClicked, which
  // uses it.
  m_lists = std::make_unique<SiteChoiceLists>(lstSite, cboCategory, cboListingType);
  m_lists->fill(true);
  cboCategory->setEnabled(false);
  cboListingType->setEnabled(false);
  // The width comes to 5930 / 15 = 395 pixels for both columns, plus 60, so 455.
  resize(pixels(kTitleTwips + kQuantityTwips) + 60, 420);
  KyGlobals::KyincNoInstances(QStringLiteral("frmSiteSelect2"));
}

frmSiteSelect2::~frmSiteSelect2() {
  releaseItems();
  KyGlobals::KydecNoInstances(QStringLiteral("frmSiteSelect2"));
}

frmSiteSelect2* frmSiteSelect2::GetFormSiteSelect2(FormRegistry& registry, QWidget* owner) {
  if (auto* w = qobject_cast<frmSiteSelect2*>(registry.FormOf(kRegistryKey))) return w;
  auto* w = new frmSiteSelect2(owner);
  registry.RegisterForm(kRegistryKey, w);
  return w;
}

// Clearing the list after the release keeps an item from being released twice when the destructor
// follows a later call.
void frmSiteSelect2::releaseItems() {
  for (auto& entry : m_items) Utilities::ReleaseItem(entry.second);
  m_items.clear();
}

// Starts a new batch: the rows and held items of the last one go first. An entry with neither an
// item nor a proxy that resolves is skipped, so the grid can have fewer rows than there were
// entries. An item given twice gets two rows and two entries in m_items.
void frmSiteSelect2::InitWithInvItem(const std::vector<InvEntry>& entries) {
  Text1->hide();
  m_grid->setRowCount(0);
  releaseItems();
  auto* alloc = dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get());
  const auto sites = std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList());
  const auto motors = sites ? sites->SiteById(KyGlobals::EBAYMOTORS()) : nullptr;
  QSet<QString> types;
  for (const InvEntry& entry : entries) {
    std::shared_ptr<CUsrInvItem> item = entry.item;
    if (!item && !entry.proxy.isEmpty())
      item = std::dynamic_pointer_cast<CUsrInvItem>(Utilities::ProxyToItem(entry.proxy, 7, IAllocItem::kTLOCKED));
    if (!item) continue;
    // The dialog holds its own lease of the item until the next paste.
    if (alloc) {
      // When no CUsrInvItem comes back, the item already at hand is kept and still gets its row.
      if (auto held = std::dynamic_pointer_cast<CUsrInvItem>(alloc->igett(item->token(), true))) item = held;
    }
    const QString key = item->key();
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    m_grid->setItem(row, kKeyColumn, new QTableWidgetItem(key));
    m_grid->setItem(row, kTitleColumn, new QTableWidgetItem(Utilities::FieldText(item->title(), false)));
    m_grid->setItem(row, kQuantityColumn, new QTableWidgetItem(QStringLiteral("1")));
    m_items.emplace_back(key, item);
    // Only a category that the eBay Motors site knows and that has a type counts towards the
    // preset; other items are listed without influencing it.
    const CDatFieldDict* overrides = item->OverrideCategories();
    const QString motorsCategory =
        overrides ? overrides->Dict().item(KyGlobals::EBAYMOTORS()).toString() : QString();
    if (motors && !motorsCategory.isEmpty()) {
      if (const auto category = motors->Category(motorsCategory); category && !category->CatType().isEmpty())
        types.insert(category->CatType());
    }
  }
  // A preset needs exactly one distinct type. Two items of the same type and a third without one
  // still give a preset; two different types, or none, give no preset.
  m_hasPreset = types.size() == 1;
  m_presetCategory = m_hasPreset ? *types.begin() : QString();
}

// Enables each combo box only for a site that uses it and resets it otherwise. For eBay Motors
// without a preset the category box is enabled with its current entry unchanged.
void frmSiteSelect2::siteClicked() {
  const auto site = m_lists->selectedSite();
  if (site && site->AllowFixedPrice()) {
    cboListingType->setEnabled(true);
    m_lists->selectListingType(SiteChoiceLists::cfg(SiteChoiceLists::kLastListingType));
  } else {
    cboListingType->setCurrentIndex(0);
    cboListingType->setEnabled(false);
  }
  if (site && site->num() == KyGlobals::EBAYMOTORS_ID()) {
    cboCategory->setEnabled(true);
    if (m_hasPreset) m_lists->selectCategoryType(m_presetCategory);
  } else {
    cboCategory->setCurrentIndex(0);
    cboCategory->setEnabled(false);
  }
}

std::shared_ptr<CGblSite> frmSiteSelect2::SelectSite() {
  m_lists->fill(true);
  cboCategory->setEnabled(false);
  cboListingType->setEnabled(false);
  const qint32 number = SiteChoiceLists::rememberedSite();
  if (number > 0 && m_lists->selectSiteNumber(number)) {
    const auto site = m_lists->selectedSite();
    if (site && site->num() == KyGlobals::EBAYMOTORS_ID()) {
      cboCategory->setEnabled(true);
      // The type shared by the pasted items wins over the category remembered from the last run.
      m_lists->selectCategoryType(m_hasPreset ? m_presetCategory
                                              : SiteChoiceLists::cfg(SiteChoiceLists::kLastCategory));
    }
    if (site && site->AllowFixedPrice()) {
      cboListingType->setEnabled(true);
      m_lists->selectListingType(SiteChoiceLists::cfg(SiteChoiceLists::kLastListingType));
    }
  }
  // Only the accept of this run may count, as the window is reused. A confirmed site is still
  // checked with complete, and remember is reached only when that passes.
  m_accepted = false;
  exec();
  const auto site = m_accepted ? m_lists->selectedSite() : nullptr;
  if (!site || !m_lists->complete(*site)) return nullptr;
  m_lists->remember(*site);
  return site;
}

QString frmSiteSelect2::GetCategory() const { return m_lists->category(); }
QString frmSiteSelect2::GetListingType() const { return m_lists->listingType(); }

// Gives one pair per row in grid order, duplicates included. Cells start at "1" and endEdit writes
// only values above zero, so a row keeps a positive quantity.
frmSiteSelect2::Quantities frmSiteSelect2::GetQuantities() const {
  Quantities out;
  for (int row = 0; row < m_grid->rowCount(); ++row) {
    const QTableWidgetItem* key = m_grid->item(row, kKeyColumn);
    const QTableWidgetItem* qty = m_grid->item(row, kQuantityColumn);
    out.emplace_back(key ? key->text() : QString(), qty ? qty->text().trimmed().toInt() : 0);
  }
  return out;
}

void frmSiteSelect2::accept() {
  // "Next" while a quantity is typed only ends the typing.
  if (Text1->isVisible()) {
    // A refused value leaves Text1 visible and focused, so the focus goes back to the grid only
    // when the edit has really ended.
    endEdit();
    if (!Text1->isVisible()) m_grid->setFocus();
    return;
  }
  if (!m_lists->confirm()) return;
  m_accepted = true;
  QDialog::accept();
}

void frmSiteSelect2::reject() {
  // Cancel and the close box: no site.
  m_accepted = false;
  Text1->hide();
  lstSite->clearSelection();
  QDialog::reject();
}

// Opens Text1 over the current cell, and does nothing outside the quantity column. An empty
// argument, as from a double click, keeps the old value selected; with "5" typed on a cell holding
// "1" the box shows "5", not "15".
void frmSiteSelect2::startEdit(const QString& typed) {
  const int row = m_grid->currentRow();
  if (row < 0 || m_grid->currentColumn() != kQuantityColumn) return;
  QTableWidgetItem* cell = m_grid->item(row, kQuantityColumn);
  // The cell is remembered here, so endEdit writes to where the typing began even if the current
  // cell has moved since.
  m_editRow = row;
  m_editColumn = kQuantityColumn;
  m_escape = false;
  Text1->setGeometry(m_grid->visualItemRect(cell));
  Text1->setText(cell ? cell->text() : QString());
  Text1->selectAll();
  // A typed digit takes the place of the selected text, as in any text box.
  if (!typed.isEmpty()) Text1->insert(typed);
  Text1->show();
  Text1->raise();
  Text1->setFocus();
}

// Ends the typing in one of three ways: Escape hides the box and leaves the cell as it was, a
// whole number above zero is stored, and anything else brings a warning and keeps the box open.
// Callers tell the outcome by whether Text1 is still visible.
void frmSiteSelect2::endEdit() {
  // The warning box can take the focus from the still visible Text1, and hiding Text1 moves the
  // focus too; without this guard the resulting focus loss could start a second endEdit inside the
  // first.
  if (m_ending) return;
  m_ending = true;
  if (m_escape) {
    Text1->hide();
  } else {
    bool ok = false;
    const int value = Text1->text().trimmed().toInt(&ok);
    if (ok && value > 0) {
      // The number is written back in plain form, so " 007 " is stored as "7".
      if (QTableWidgetItem* cell = m_grid->item(m_editRow, m_editColumn)) cell->setText(QString::number(value));
      Text1->hide();
    } else {
      ShellMessages::ask(QStringLiteral("QdPro"), QStringLiteral("Please enter a valid number for the quantity !"),
                         ShellMessages::Buttons::Ok, ShellMessages::Icon::Warning, ShellMessages::Answer::Ok);
      Text1->setFocus();
      Text1->selectAll();
    }
  }
  m_ending = false;
}

bool frmSiteSelect2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_grid && event->type() == QEvent::KeyPress && !Text1->isVisible()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Any printable character opens the editor, letters too; endEdit is where they are refused.
    if (!text.isEmpty() && text.at(0).isPrint() && m_grid->currentColumn() == kQuantityColumn) {
      startEdit(text);
      return true;
    }
  }
  if (watched == Text1) {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape) {
        // The flag has to be set before the focus moves, because losing the focus already runs
        // endEdit, which would otherwise store or refuse the text.
        m_escape = true;
        m_grid->setFocus();
        if (Text1->isVisible()) endEdit();
        // Swallowing the key keeps Escape from reaching the dialog, which would close it.
        return true;
      }
      // Return is swallowed as well; passed on, it would press the default button, Next.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        m_grid->setFocus();
        if (Text1->isVisible()) endEdit();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut && Text1->isVisible() && !m_ending) {
      // Leaving the box, for instance by clicking another cell, takes the value over just as
      // Return does.
      endEdit();
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ky
