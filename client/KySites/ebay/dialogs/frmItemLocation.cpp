/*
 * Builds a small modal dialog with one text box and two drop-down lists, and passes its contents
 * in and out by reference. The constructor creates the controls and then fills both lists, so the
 * selection made later always has entries to choose from. ShowForm copies the caller's values into
 * the controls, blocks in exec, and copies them back only when the OK button's handler has set
 * m_ok. The static Show does one such round on a temporary dialog.
 */
#include "frmItemLocation.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "EbayCountryTable.h"
#include "EbayDialogParts.h"
#include "EbayRegionTable.h"

namespace ky::ebay {

namespace {

constexpr int kInputWidth = 184;  // 2760 twips
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

frmItemLocation::frmItemLocation(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmItemLocation"));
  setWindowTitle(QStringLiteral("Item Location"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  m_CityState_Text = named(new QLineEdit, "CityState_Text");
  m_Zip_Combo = named(new QComboBox, "Zip_Combo");
  m_Country_Combo = named(new QComboBox, "Country_Combo");
  for (QWidget* input : {static_cast<QWidget*>(m_CityState_Text), static_cast<QWidget*>(m_Zip_Combo),
                         static_cast<QWidget*>(m_Country_Combo)})
    input->setFixedWidth(kInputWidth);
  m_cmdOK = named(new QPushButton(QStringLiteral("&OK")), "cmdOK");
  m_cmdOK->setDefault(true);
  m_cmdCancel = named(new QPushButton(QStringLiteral("&Cancel")), "cmdCancel");
  m_cmdCancel->setAutoDefault(false);
  connect(m_cmdOK, &QPushButton::clicked, this, [this] {
    // Set before accept(), because ShowForm decides by this flag and not by the result of exec().
    m_ok = true;
    accept();
  });
  connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->addWidget(makeCaption("CityState_Label", "City, State:", kRight), 0, 0);
  grid->addWidget(m_CityState_Text, 0, 1);
  grid->addWidget(makeCaption("Zip_Label", "Regions:", kRight), 1, 0);
  grid->addWidget(m_Zip_Combo, 1, 1);
  grid->addWidget(makeCaption("Country_Label", "Country:", kRight), 2, 0);
  grid->addWidget(m_Country_Combo, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_cmdOK);
  buttons->addWidget(m_cmdCancel);
  grid->addLayout(buttons, 3, 1);

  setTabOrder(m_CityState_Text, m_Zip_Combo);
  setTabOrder(m_Zip_Combo, m_Country_Combo);
  setTabOrder(m_Country_Combo, m_cmdOK);
  setTabOrder(m_cmdOK, m_cmdCancel);

  FillRegionList();
  FillCountryList();
}

frmItemLocation::~frmItemLocation() = default;

void frmItemLocation::FillRegionList() {
  m_Zip_Combo->clear();
  for (int i = 0; i < EbayRegionTable::count(); ++i) {
    const EbayRegionTable::Entry& e = EbayRegionTable::at(i);
    // The region's number travels as item data, but ShowForm hands back list positions, so the
    // order of the table matters to callers.
    m_Zip_Combo->addItem(QString::fromLatin1(e.text), e.number);
  }
  m_Zip_Combo->setCurrentIndex(0);
}

void frmItemLocation::FillCountryList() {
  m_Country_Combo->clear();
  for (int i = 0; i < EbayCountryTable::count(); ++i)
    m_Country_Combo->addItem(QString::fromLatin1(EbayCountryTable::nameAt(i)));
  // Qt selects the first entry added to an empty list; -1 undoes that, so no country appears
  // chosen by default.
  m_Country_Combo->setCurrentIndex(-1);
}

bool frmItemLocation::ShowForm(QString& sCityState, int& nZipIndex, int& nCountryIndex) {
  m_ok = false;
  m_CityState_Text->setText(sCityState);
  auto select = [](QComboBox* list, int position) {
    // A position outside the list becomes -1: with 62 entries, 61 is selected, while 62 and -5
    // both select nothing.
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
  };
  select(m_Zip_Combo, nZipIndex);
  select(m_Country_Combo, nCountryIndex);
  m_CityState_Text->setFocus();
  exec();
  // Leaving here, before the first assignment, is what keeps the caller's three arguments
  // untouched on Cancel.
  if (!m_ok) return false;
  sCityState = m_CityState_Text->text();
  nZipIndex = m_Zip_Combo->currentIndex();
  nCountryIndex = m_Country_Combo->currentIndex();
  return true;
}

bool frmItemLocation::Show(QString& sCityState, int& nZipIndex, int& nCountryIndex) {
  frmItemLocation dialog;
  return dialog.ShowForm(sCityState, nZipIndex, nCountryIndex);
}

}  // namespace ky::ebay
