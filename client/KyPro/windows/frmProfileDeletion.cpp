/*
 * Asks whether a profile may be deleted and lists the inventory items that use it. A caller can
 * gather the items of several profiles with collect, then for each profile calls Init, runs the
 * dialog modally and reads the return value. The answer buttons only hide the dialog, so it can be
 * set up again, while closing it from the title bar gives no answer and closes it in the registry.
 * Init has to come before each showing, as it resets the answer and picks one of two layouts.
 */
#include "windows/frmProfileDeletion.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "controls/CtlTable.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvItemFolder.h"
#include "listings/CUsrInvList.h"
#include "listings/CUsrProfileItem.h"
#include "shell/FormRegistry.h"
#include "shell/Utilities.h"
#include "ui/Twips.h"
#include "windows/ProfileInventoryWalk.h"
#include "windows/ProfileWindowParts.h"
#include "windows/ProfileWindowTexts.h"

namespace ky {

namespace {

using T = ProfileWindowTexts;

constexpr int kWidth = 7455;
constexpr int kMargin = 120;
constexpr int kTableTop = 1080;
constexpr int kTableHeight = 2520;
constexpr int kButtonWidth = 1335;
constexpr int kButtonHeight = 375;
constexpr int kButtonGap = 120;
constexpr int kFrame = ProfileWindowParts::kWindowFrame;

QLabel* label(const QString& text, const char* name, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->setWordWrap(true);
  return l;
}


}  // namespace

frmProfileDeletion::frmProfileDeletion(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(kFormName);
  setWindowTitle(T::kDeletionCaption);
  setModal(true);
  build();
}

frmProfileDeletion::~frmProfileDeletion() = default;

// Gives back the dialog the registry holds or has one made by the factory; a form of another type
// gives null. The registry is kept as a bare pointer for closeEvent, so it must outlive the
// dialog.
frmProfileDeletion* frmProfileDeletion::GetFormProfileDeletion(FormRegistry& registry, QWidget* owner) {
  QWidget* form = registry.GetSingleForm(FormRegistry::kProfileDeletion, true, [owner]() -> QWidget* {
    return new frmProfileDeletion(owner);
  });
  auto* dialog = qobject_cast<frmProfileDeletion*>(form);
  if (dialog) dialog->m_registry = &registry;
  return dialog;
}

void frmProfileDeletion::build() {
  Label1 = label(T::kAffected, "Label1", this);
  Label2 = label(QString(), "Label2", this);
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  Label3 = label(T::kDefaultApplies, "Label3", this);
  Label4 = label(QString(), "Label4", this);
  CtlTable1 = new CtlTable(this);
  CtlTable1->setObjectName(QStringLiteral("CtlTable1"));
  using P = ProfileWindowParts;
  cmdYes = P::button(T::kYes, "cmdYes", this);
  cmdYesToAll = P::button(T::kYesToAll, "cmdYesToAll", this);
  cmdNo = P::button(T::kNo, "cmdNo", this);
  cmdNoToAll = P::button(T::kNoToAll, "cmdNoToAll", this);
  connect(cmdYes, &QPushButton::clicked, this, [this] { answer(kYes); });
  connect(cmdYesToAll, &QPushButton::clicked, this, [this] { answer(kYesToAll); });
  connect(cmdNo, &QPushButton::clicked, this, [this] { answer(kNo); });
  connect(cmdNoToAll, &QPushButton::clicked, this, [this] { answer(kNoToAll); });

  const int inner = kWidth - 2 * kMargin;
  Label1->setGeometry(twips(kMargin), twips(90), twips(inner), twips(255));
  Label2->setGeometry(twips(kMargin), twips(360), twips(inner), twips(255));
  Label3->setGeometry(twips(kMargin), twips(630), twips(inner), twips(420));
  CtlTable1->setGeometry(twips(kMargin), twips(kTableTop), twips(inner), twips(kTableHeight));
  const int w = CtlTable1->width();
  for (const QString& caption : {T::kSKU, T::kItemTitle, T::kQtyInStock, T::kFolder}) CtlTable1->AddCol(caption);
  // Ties the quantity column to the fifth cell of a row, its sort key, as plain number text would
  // put 10 before 9.
  CtlTable1->AddColSort(2);
  CtlTable1->setColWidth(0, w / 5);
  CtlTable1->setColWidth(1, 2 * w / 5);
  CtlTable1->setColWidth(2, w / 5);
  CtlTable1->setColWidth(3, w / 5 - twips(50));
  layOut(false);
}

void frmProfileDeletion::layOut(bool withItems) {
  for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                     static_cast<QWidget*>(CtlTable1)})
    w->setVisible(withItems);
  // Without items the question, the buttons and the window's lower edge all move up by the same
  // 3600 twips.
  const int height = withItems ? 5190 : 1590;
  const int questionTop = withItems ? 3720 : 120;
  const int buttonsTop = withItems ? 4260 : 660;
  Label4->setGeometry(twips(kMargin), twips(questionTop), twips(kWidth - 2 * kMargin), twips(420));
  // Tested with isHidden, not isVisible: children of a dialog not yet shown count as not visible,
  // and no button would be placed. Buttons must therefore be hidden or brought back before this
  // call.
  QList<QPushButton*> shown;
  for (QPushButton* b : {cmdYes, cmdYesToAll, cmdNo, cmdNoToAll})
    if (!b->isHidden()) shown << b;
  // The buttons shown are centred in one row.
  const int row = static_cast<int>(shown.size()) * kButtonWidth + (static_cast<int>(shown.size()) - 1) * kButtonGap;
  // Four buttons take 4 * 1335 + 3 * 120 = 5700 twips and start at (7455 - 5700) / 2 = 877; two
  // take 2790 and start at 2332.
  int left = (kWidth - row) / 2;
  for (QPushButton* b : shown) {
    b->setGeometry(twips(left), twips(buttonsTop), twips(kButtonWidth), twips(kButtonHeight));
    left += kButtonWidth + kButtonGap;
  }
  setFixedSize(twips(kWidth), twips(height - kFrame));
}

frmProfileDeletion::ItemRows frmProfileDeletion::collect(const QSet<QString>& profileKeys, CUsrInvList* inventory) {
  ItemRows out;
  // Keeps a fetched inventory alive until the walk is over; a caller's inventory is only borrowed.
  // With neither, the result is empty.
  std::shared_ptr<CUsrInvList> own;
  if (!inventory) {
    own = ProfileInventoryWalk::inventory();
    inventory = own.get();
  }
  if (!inventory) return out;
  ProfileInventoryWalk::forEachItemOf(*inventory, profileKeys, [&out](const std::shared_ptr<CUsrInvItem>& item) {
    QString profileKey = item->ProfileKey()->text();
    // An item that names no profile is filed under the default profile's key.
    if (profileKey.isEmpty()) profileKey = CUsrProfileItem::kDefaultKey;
    const std::shared_ptr<CUsrInvItemFolder> folder = item->folder();
    const qint32 qty = static_cast<qint32>(item->QtyNow()->number());
    out[profileKey].push_back(
        {item->key(),
         {Utilities::FieldText(item->SKU(), false), Utilities::FieldText(item->title(), false),
          Utilities::FieldText(item->QtyNow(), false), folder ? folder->Name() : QString(), Utilities::LongSortKey(qty)}});
    return true;
  });
  return out;
}

void frmProfileDeletion::Init(const std::shared_ptr<CUsrProfileItem>& profile, bool lastQuestion,
                              const ItemRows* collected, CUsrInvList* inventory) {
  // The dialog is reused, so the previous answer is cleared before anything else.
  m_returnValue = kNone;
  CtlTable1->DeleteAll();
  if (!profile) return;
  const QString key = profile->key();
  // Declared outside the block because collected may point to it until the rows are added.
  ItemRows walked;
  if (!collected) {
    walked = collect({key}, inventory);
    collected = &walked;
  }
  int rows = 0;
  const auto found = collected->constFind(key);
  if (found != collected->cend()) {
    CtlTable1->BeginUpdate();
    for (const ItemRow& row : *found) {
      CtlTable1->AddRow(row.key, nullptr, row.cells);
      ++rows;
      QCoreApplication::processEvents();
    }
    CtlTable1->EndUpdate();
  }
  const QString name = Utilities::FieldText(profile->Name(), true);
  Label2->setText(name);
  // Also brings back buttons that an earlier last question hid. It has to precede layOut, which
  // places only the buttons not hidden.
  cmdYesToAll->setHidden(lastQuestion);
  cmdNoToAll->setHidden(lastQuestion);
  // Without items the label with the name is hidden, so the question itself carries the name.
  Label4->setText(rows == 0 ? T::DeleteNamed(name) : T::kDeleteThis);
  layOut(rows > 0);
}

void frmProfileDeletion::answer(int value) {
  m_returnValue = value;
  // Hiding ends the modal showing; the dialog stays for the next profile.
  m_answering = true;
  // A close event that arrives during done belongs to an answer; the flag keeps closeEvent from
  // clearing the value and closing the form in the registry.
  done(QDialog::Accepted);
  m_answering = false;
}

// Reached by Escape and, through QDialog::closeEvent, from the title bar. By itself it only hides
// the dialog, which stays registered.
void frmProfileDeletion::reject() {
  m_returnValue = kNone;
  QDialog::reject();
}

void frmProfileDeletion::closeEvent(QCloseEvent* event) {
  if (m_answering) return QDialog::closeEvent(event);
  // Closed from its title bar: no answer, and the dialog goes.
  m_returnValue = kNone;
  event->accept();
  QDialog::closeEvent(event);
  // Comes last, since the dialog may not outlive it; the base handler has already ended the modal
  // showing.
  if (m_registry) m_registry->CloseSingleForm(this, FormRegistry::kProfileDeletion);
}

}  // namespace ky
