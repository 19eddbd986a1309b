/*
 * Lets the user pick auction states by moving texts between two lists, and turns the picked texts
 * back into numbers. The list rows hold plain text, so m_statuses is the shared key: idOf looks a
 * number up there, both for sorting and for the final choice. SelectStatusForAuctions runs the
 * dialog, Convert fills m_choice and accepts, and the caller's list is then filled from m_choice.
 * Texts are what identify a state here, so states with equal texts act as one once moved.
 */
#include "ui/frmAsk4AuctionStatus.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "app/AppQuestions.h"
#include "ui/Twips.h"

namespace ky {
namespace {
constexpr int kWidth = 450;   // pixels
constexpr int kHeight = 350;  // pixels
constexpr int kButtonW = 75;
constexpr int kButtonH = 22;
}  // namespace

// LayOut has to run before the lists are filled, because it creates them. The override cursor set
// here is taken off again by the destructor; Qt keeps these cursors on a stack, so the two calls
// must stay paired.
frmAsk4AuctionStatus::frmAsk4AuctionStatus(const QList<AuctionStatusEntry>& statuses, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_statuses(statuses) {
  setObjectName(QStringLiteral("frmAsk4AuctionStatus"));
  setWindowTitle(QStringLiteral("Auctions status to import"));
  // The default pointer while the window is open; the caller's comes back after.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  LayOut();
  for (const AuctionStatusEntry& s : m_statuses) m_lstSource->addItem(s.text);
  SortList(m_lstSource);
  SortList(m_lstDestination);
}

frmAsk4AuctionStatus::~frmAsk4AuctionStatus() { QApplication::restoreOverrideCursor(); }

void frmAsk4AuctionStatus::LayOut() {
  setFixedSize(kWidth, kHeight);
  // 120 twips give (120 + 7) / 15 = 8 pixels, which leaves an inner width of 450 - 16 = 434.
  const int margin = twips(120);
  const int inner = kWidth - 2 * margin;
  const int line = fontMetrics().lineSpacing();

  auto* frame = new QGroupBox(this);
  frame->setObjectName(QStringLiteral("grpText"));
  frame->setGeometry(margin, margin, inner, twips(360) + 2 * line);
  auto* icon = new QLabel(frame);
  icon->setObjectName(QStringLiteral("imgInfo"));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
  icon->setGeometry(margin, (frame->height() - 24) / 2, 24, 24);
  m_lblExplain = new QLabel(QStringLiteral("Select the status for auctions to import. You may select all the status "
                                           "values. At least one value is required."),
                            frame);
  m_lblExplain->setObjectName(QStringLiteral("lbText"));
  m_lblExplain->setWordWrap(true);
  m_lblExplain->setGeometry(margin + 24 + margin, twips(180), inner - 24 - 3 * margin, 2 * line);

  // The bottom row: the help icon (hidden) at the left, Convert and Cancel at the right.
  const int by = kHeight - margin - kButtonH;
  m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  m_cmdCancel->setGeometry(kWidth - margin - kButtonW, by, kButtonW, kButtonH);
  m_cmdConvert = new QPushButton(QStringLiteral("Convert"), this);
  m_cmdConvert->setObjectName(QStringLiteral("cmdConvert"));
  m_cmdConvert->setGeometry(m_cmdCancel->x() - margin - kButtonW, by, kButtonW, kButtonH);
  m_iconHelp = new QLabel(this);
  m_iconHelp->setObjectName(QStringLiteral("iconHelp"));
  m_iconHelp->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(16, 16));
  m_iconHelp->setGeometry(margin, by + 3, 16, 16);
  m_iconHelp->hide();
  auto* sep = new QFrame(this);
  sep->setObjectName(QStringLiteral("grpSep"));
  sep->setFrameShape(QFrame::HLine);
  sep->setFrameShadow(QFrame::Sunken);
  sep->setGeometry(margin, by - margin - twips(60), inner, twips(60));

  // The two lists side by side, the move buttons between them.
  const int top = frame->geometry().bottom() + 1 + margin;
  const int bottom = sep->y() - margin;
  // Two lists, the button column and a margin on either side of it share the inner width: (434 -
  // 75 - 16) / 2 = 171. The buttons then span 187 to 262 and the right list starts at 271; the
  // pixel lost in the division widens that last gap to 9.
  const int listW = (inner - kButtonW - 2 * margin) / 2;
  m_lstSource = new QListWidget(this);
  m_lstSource->setObjectName(QStringLiteral("lstSource"));
  m_lstSource->setGeometry(margin, top, listW, bottom - top);
  m_lstDestination = new QListWidget(this);
  m_lstDestination->setObjectName(QStringLiteral("lstDestination"));
  m_lstDestination->setGeometry(kWidth - margin - listW, top, listW, bottom - top);
  for (QListWidget* l : {m_lstSource, m_lstDestination}) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  const int bx = margin + listW + margin;
  const auto button = [this, bx](const char* text, const char* name, int y) {
    auto* b = new QPushButton(QLatin1String(text), this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(bx, y, kButtonW, kButtonH);
    // Push buttons in a dialog are auto-default, so Enter would press whichever has the focus.
    // With this off for all six, Enter goes to Convert, the default button.
    b->setAutoDefault(false);
    return b;
  };
  m_cmdRight = button(">", "cmdRight", top);
  m_cmdLeft = button("<", "cmdLeft", top + kButtonH + margin);
  m_cmdAllLeft = button("<<", "cmdAllLeft", bottom - kButtonH);
  m_cmdAllRight = button(">>", "cmdAllRight", bottom - 2 * kButtonH - margin);
  for (QPushButton* b : {m_cmdCancel, m_cmdConvert}) b->setAutoDefault(false);
  m_cmdConvert->setDefault(true);

  connect(m_cmdRight, &QPushButton::clicked, this, [this] { move(m_lstSource, m_lstDestination, false); });
  connect(m_cmdLeft, &QPushButton::clicked, this, [this] { move(m_lstDestination, m_lstSource, false); });
  connect(m_cmdAllRight, &QPushButton::clicked, this, [this] { move(m_lstSource, m_lstDestination, true); });
  connect(m_cmdAllLeft, &QPushButton::clicked, this, [this] { move(m_lstDestination, m_lstSource, true); });
  connect(m_cmdConvert, &QPushButton::clicked, this, &frmAsk4AuctionStatus::cmdConvertClick);
  connect(m_cmdCancel, &QPushButton::clicked, this, &frmAsk4AuctionStatus::reject);

  if (parentWidget()) {
    const QWidget* owner = parentWidget()->window();
    // Qualified because this class's own move, which shifts list entries, hides QWidget::move.
    QDialog::move(owner->geometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
}

int frmAsk4AuctionStatus::idOf(const QString& text) const {
  for (const AuctionStatusEntry& s : m_statuses) {
    // A state whose id is not a number is passed over, and the search goes on to the next one with
    // the same text.
    bool ok = false;
    const int id = s.id.toInt(&ok);
    if (s.text == text && ok) return id;
  }
  return -1;
}

// Moves the selected rows, or all rows, and re-sorts both lists. The texts are collected first,
// because taking rows out while reading would shift the indexes. Equal texts merge: with "Sold"
// twice in `from` and both selected, the first round adds one "Sold" to `to` and removes both
// rows, and the second round finds none left and skips.
void frmAsk4AuctionStatus::move(QListWidget* from, QListWidget* to, bool all) {
  QStringList texts;
  for (int i = 0; i < from->count(); ++i)
    if (all || from->item(i)->isSelected()) texts << from->item(i)->text();
  for (const QString& t : texts) {
    if (from->findItems(t, Qt::MatchExactly).isEmpty()) continue;  // gone with an equal text before
    to->addItem(t);
    // Counting down keeps the rows still to be checked at their indexes. takeItem hands the item
    // over to the caller, hence the delete.
    for (int i = from->count() - 1; i >= 0; --i)
      if (from->item(i)->text() == t) delete from->takeItem(i);
  }
  SortList(from);
  SortList(to);
}

// Orders the rows by state number through idOf and rebuilds the list, which also drops its
// selection. A text without a number counts as -1 and so comes before those with numbers from 0
// up; the stable sort leaves ties in their present order.
void frmAsk4AuctionStatus::SortList(QListWidget* list) const {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  std::stable_sort(texts.begin(), texts.end(),
                   [this](const QString& a, const QString& b) { return idOf(a) < idOf(b); });
  list->clear();
  list->addItems(texts);
}

void frmAsk4AuctionStatus::cmdConvertClick() {
  if (m_lstDestination->count() == 0) {
    AppQuestions::ask(QStringLiteral("QdPro"), QStringLiteral("At least one status must be selected!"),
                      IAppHost::Buttons::Ok, IAppHost::Icon::None);
    return;
  }
  m_choice.clear();
  // Read from the bottom up, so rows with the numbers 1, 4 and 7 give the choice 7, 4, 1. The
  // number must fit a qint16, so 40000 is left out rather than wrapped, and -1 is left out because
  // idOf uses it for "not found".
  for (int i = m_lstDestination->count() - 1; i >= 0; --i) {
    const int id = idOf(m_lstDestination->item(i)->text());
    if (id >= -32768 && id <= 32767 && id != -1) m_choice << qint16(id);
  }
  accept();
}

// Both the Cancel button and Escape end here, and emptying the choice makes sure that choice()
// offers nothing after a cancel.
void frmAsk4AuctionStatus::reject() {
  m_choice.clear();
  QDialog::reject();
}

// `chosen` must not be null, as it is written on both outcomes. Without an owner the active window
// becomes the parent, over which LayOut centres the dialog.
bool frmAsk4AuctionStatus::SelectStatusForAuctions(const QList<AuctionStatusEntry>& statuses, QList<qint16>* chosen,
                                                   QWidget* owner) {
  frmAsk4AuctionStatus w(statuses, owner ? owner : QApplication::activeWindow());
  // Accepting is not enough: if none of the picked texts had a usable number, m_choice is empty
  // and the result is the same as for a cancel.
  const bool confirmed = w.exec() == QDialog::Accepted && !w.choice().isEmpty();
  *chosen = confirmed ? w.choice() : QList<qint16>{0};
  return confirmed;
}

}  // namespace ky
