/*
 * Shows inventory items in a five-column table inside one reusable window. GetFormInvList makes
 * the window hidden, AddItem then adds one row per item, and ShowList brings it up. Closing hides
 * it and CleanUp also empties it, so a caller that wants a fresh list has to clean up before
 * adding rows. The layout is worked out by hand in twips from the window's size.
 */
#include "windows/frmInvList.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>

#include "controls/CtlTable.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvItemFolder.h"
#include "listings/CUsrProfileItem.h"
#include "shell/CTransferData.h"
#include "shell/FormRegistry.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "ui/Twips.h"
#include "windows/ProfileWindowParts.h"
#include "windows/ProfileWindowTexts.h"

namespace ky {

namespace {

using T = ProfileWindowTexts;

constexpr int kWidth = 12000;
constexpr int kHeight = 5400;
constexpr int kMinWidth = 8000;
constexpr int kMinHeight = 2000;
constexpr int kTableLeft = 200;
constexpr int kTableTop = 120;
// The frame's share of the window height: the layout adds it to the widget's own height and takes
// it off the minimum height, so the measures below count from the whole window.
constexpr int kFrame = ProfileWindowParts::kWindowFrame;

int px(int t) { return twips(t); }

}  // namespace

frmInvList::frmInvList(frmMainMDI* main, QWidget* parent) : QWidget(parent), m_main(main) {
  setObjectName(kFormName);
  setWindowTitle(T::kRelatedCaption);
  build();
}

frmInvList::~frmInvList() = default;

frmInvList* frmInvList::GetFormInvList(frmMainMDI& main) {
  frmMainMDI* window = &main;
  QWidget* form = main.registry().GetSingleForm(FormRegistry::kInvList, true, [window]() -> QWidget* {
    auto* w = new frmInvList(window);
    if (QMdiArea* area = window->mdiArea()) {
      QMdiSubWindow* sub = area->addSubWindow(w);
      // Closed, it is hidden: the registry keeps the one window of its kind.
      sub->setAttribute(Qt::WA_DeleteOnClose, false);
      // It stays hidden until ShowList, so rows can be added before the window appears.
      sub->hide();
    }
    return w;
  });
  return qobject_cast<frmInvList*>(form);
}

void frmInvList::build() {
  CtlTable1 = new CtlTable(this);
  CtlTable1->setObjectName(QStringLiteral("CtlTable1"));
  cmdClose = ProfileWindowParts::button(T::kClose, "cmdClose", this);
  cmdClose->resize(px(1215), px(375));
  connect(cmdClose, &QPushButton::clicked, this, [this] { CloseClicked(); });

  for (const QString& caption : {T::kProfile, T::kSKU, T::kItemTitle, T::kQtyInStock, T::kFolder})
    CtlTable1->AddCol(caption);
  // This adds a sixth column that holds the sort key for column 3, the quantity; AddItem must give
  // that key as its sixth cell.
  CtlTable1->AddColSort(3);

  connect(CtlTable1, &CtlTable::SelectionChanged, this, [this] {
    if (m_main) m_main->RefreshMenus(false);
  });
  // The Tables pop-up routes its commands through IForm (only Copy acts); a drop
  // on the list does nothing.
  ProfileWindowParts::tableRules(CtlTable1, m_main);

  // The first layout: the table and the columns from the window's width.
  resize(px(kWidth), px(kHeight));
  CtlTable1->setGeometry(px(kTableLeft), px(kTableTop), width() - px(400),
                         height() + px(kFrame) - px(kTableTop) - px(1100));
  const int W = width() - px(400);
  const int each = (W - px(100)) / 6;
  // Six shares for five columns, because the title takes two. In twips, 12000 - 400 - 100 = 11500
  // gives about 1916 a share and 3833 for the title.
  for (int c = 0; c < 5; ++c) CtlTable1->setColWidth(c, c == 2 ? 2 * each : each);
  ResizeLayout();
}

void frmInvList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizeLayout();
}

void frmInvList::ResizeLayout() {
  // setMinimumSize below can resize the window and come back here through resizeEvent; the flag
  // stops that second round.
  if (m_layingOut || isMinimized() || !CtlTable1) return;
  m_layingOut = true;
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Inside the main window's area the sub-window carries the maximised state, not this widget.
  const bool maximised = sub ? sub->isMaximized() : isMaximized();
  if (!maximised) setMinimumSize(px(kMinWidth), px(kMinHeight - kFrame));
  const int w = width() - px(400);
  const int windowHeight = height() + px(kFrame);
  const int h = windowHeight - px(kTableTop) - px(1100);
  if (w >= 0 && h >= 0) {
    CtlTable1->setGeometry(px(kTableLeft), px(kTableTop), w, h);
    // The button's lower edge lies 600 twips above the window's and the table ends 1100 above it.
    // With a button 375 high, 125 twips stay free between them.
    cmdClose->move(width() - cmdClose->width() - px(400),
                   windowHeight - px(300) - px(200) - cmdClose->height() - px(100));
  }
  m_layingOut = false;
}

void frmInvList::AddItem(const std::shared_ptr<CUsrInvItem>& item) {
  if (!item) return;
  const std::shared_ptr<CUsrProfileItem> profile = item->ProfileItem();
  const std::shared_ptr<CUsrInvItemFolder> folder = item->folder();
  const qint32 qty = static_cast<qint32>(item->QtyNow()->number());
  // The cells must follow the column order of build. An item without a profile or folder gets an
  // empty cell there.
  CtlTable1->AddRow(item->key(), item,
                    {profile ? Utilities::FieldText(profile->Name(), false) : QString(),
                     Utilities::FieldText(item->SKU(), false), Utilities::FieldText(item->title(), false),
                     Utilities::FieldText(item->QtyNow(), false), folder ? folder->Name() : QString(),
                     Utilities::LongSortKey(qty)});
}

void frmInvList::CleanUp() {
  CtlTable1->DeleteAll();
  hideWindow();
}

void frmInvList::ShowList() { Utilities::BringFormUp(this); }

void frmInvList::CloseClicked() { hideWindow(); }

void frmInvList::hideWindow() {
  // The sub-window is hidden rather than the widget inside it, or an empty frame would stay in the
  // area.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (sub) sub->hide();
  else hide();
  if (m_main) m_main->RefreshMenus(false);
}

void frmInvList::GetMenuInfo(CTransferData&, QString& objectName, qint32& availOpt) {
  objectName = T::kInventoryItem;
  availOpt = CtlTable1->selectedRowList().empty() ? 0 : kMenuCopy;
}

void frmInvList::EditMenuCopy(CTransferData& data) {
  for (int row : CtlTable1->selectedRowList()) {
    const auto item = std::dynamic_pointer_cast<IDatItem>(CtlTable1->RowObject(row, 2));
    if (!item) continue;
    // The transfer data gets copies, not the listed items themselves; an item that gives no copy
    // is left out.
    if (DatItemRef copy = item->Copy()) data.DataArr()->Add(Variant(ObjectRef(copy)));
  }
}

}  // namespace ky
