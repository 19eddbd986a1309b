/*
 * Runs the window that lists the seller's profiles and carries out the commands on them. The
 * constructor builds the controls, then Init fills the table from the shared profile list and
 * connects to its signals; from there rows are added, rewritten and removed in answer to those
 * signals, not by the commands themselves. Buttons, double clicks and the menu work on the
 * selected rows and reach a profile through the object its row holds. Unload lets go of the list
 * before the window is closed through the registry.
 */
#include "windows/frmPreferences3.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTreeView>
#include <stdexcept>

#include "app/CKyApp.h"
#include "app/CKyAppConst.h"
#include "app/KyGlobals.h"
#include "controls/CtlTable.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/Utilities.h"
#include "foundation/records/CDatFieldDate.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrProfileItem.h"
#include "listings/CUsrProfileList.h"
#include "shell/CTransferData.h"
#include "shell/FormRegistry.h"
#include "shell/MainWindowServices.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "ui/CTooltip.h"
#include "ui/HelpTooltips.h"
#include "ui/Twips.h"
#include "windows/ProfileInventoryWalk.h"
#include "windows/ProfileWindowParts.h"
#include "windows/ProfileWindowTexts.h"
#include "windows/frmInvList.h"
#include "windows/frmProfileDeletion.h"
#include "windows/frmProfileItemEdit.h"

namespace ky {

namespace {

using T = ProfileWindowTexts;

// Sizes are in twips and pass through twips() on their way to Qt. kHeight includes the window
// frame, which is why kFrame is taken off where the size is fixed.
constexpr int kWidth = 8055;
constexpr int kHeight = 5700;
constexpr int kFrame = ProfileWindowParts::kWindowFrame;
constexpr int kHeaderHeight = 375;
constexpr int kTableTop = 480;
constexpr int kTableHeight = 3900;
constexpr int kMargin = 120;
constexpr int kButtonWidth = 1095;
constexpr int kButtonHeight = 375;
constexpr int kButtonGap = 120;

// The creation date's sort text, "yyyyMMddhhmmss".
QString dateSortText(DateValue date) {
  QDate d;
  QTime t;
  // A date that cannot be split gives an empty text. Otherwise the digits run from year to second
  // at fixed widths, so text order is time order: 2 March 2024, 09:05:00 becomes 20240302090500.
  if (!splitDate(date, &d, &t)) return QString();
  return QDateTime(d, t).toString(QStringLiteral("yyyyMMddhhmmss"));
}

void message(const QString& title, const QString& text, ShellMessages::Icon icon) {
  ShellMessages::ask(title, text, ShellMessages::Buttons::Ok, icon, ShellMessages::Answer::Ok);
}

}  // namespace

frmPreferences3::frmPreferences3(frmMainMDI* main, QWidget* parent) : QWidget(parent), m_main(main) {
  setObjectName(kFormName);
  setWindowTitle(T::kManagerCaption);
  build();
  Init();
}

frmPreferences3::~frmPreferences3() {
  // Still set only when the window goes without Unload. The list is shared and can outlive the
  // window, so its signals are cut before the members their handlers use are destroyed.
  if (m_profiles) m_profiles->disconnect(this);
  kyLog(QStringLiteral("frmPreferences3 TERMINATED"));
}

void frmPreferences3::InstallServices(frmMainMDI& main) {
  MainWindowServices s = main.services();
  frmMainMDI* window = &main;
  s.makeProfileManager = [window]() -> QWidget* {
    auto* w = new frmPreferences3(window);
    // With an MDI area the sub-window becomes the parent of the new window; without one the window
    // is handed back with no parent.
    if (QMdiArea* area = window->mdiArea()) {
      QMdiSubWindow* sub = area->addSubWindow(w, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowCloseButtonHint);
      sub->adjustSize();
      sub->setFixedSize(sub->size());
    }
    return w;
  };
  main.setServices(std::move(s));
}

// ===== names

QString frmPreferences3::NewProfileName(const QStringList& names) {
  const QSet<QString> taken(names.begin(), names.end());
  // Gaps are filled first: with "Profile 1" and "Profile 3" taken, n = 1 is refused and n = 2 is
  // returned. The names are finite, so the loop ends.
  for (qsizetype n = 1;; ++n) {
    const QString candidate = T::kNewName + QString::number(n);
    if (!taken.contains(candidate)) return candidate;
  }
}

QString frmPreferences3::PastedProfileName(const QString& name, const QStringList& names, int maxLength) {
  const QSet<QString> taken(names.begin(), names.end());
  // A maxLength of zero or less means no limit.
  auto cut = [maxLength](const QString& s) { return maxLength > 0 ? s.left(maxLength) : s; };
  QString candidate = cut(name);
  if (!taken.contains(candidate)) return candidate;
  // Pasting "A" where "A" and "Copy of A" exist fails on both and gives "Copy (2) of A". The cut
  // takes the end of the text, so it can make candidates equal: at a length of 5 the prefixed ones
  // all read "Copy ". The bound on n ends the loop even then.
  candidate = cut(T::kCopyOf + name);
  // One of as many numbered names as there are profiles, and one more, is free.
  for (qsizetype n = 2; taken.contains(candidate) && n <= names.size() + 2; ++n)
    candidate = cut(T::CopyNOf(static_cast<int>(n)) + name);
  return candidate;
}

QStringList frmPreferences3::profileNames() const {
  QStringList names;
  if (m_profiles)
    for (const auto& p : m_profiles->Profiles()) names << p->Name()->text();
  return names;
}

// ===== the window

void frmPreferences3::build() {
  auto* header = new QLabel(T::kManagerHeader, this);
  header->setObjectName(QStringLiteral("lblHeader"));
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  header->setAutoFillBackground(true);
  header->setStyleSheet(QStringLiteral("QLabel { background-color: #404a60; color: white; }"));
  header->setGeometry(0, 0, twips(kWidth), twips(kHeaderHeight));

  CtlTable1 = new CtlTable(this);
  CtlTable1->setObjectName(QStringLiteral("CtlTable1"));
  CtlTable1->setGeometry(twips(kMargin), twips(kTableTop), twips(kWidth - 2 * kMargin), twips(kTableHeight));

  auto* line = new QFrame(this);
  line->setObjectName(QStringLiteral("Line1"));
  line->setFrameShape(QFrame::HLine);
  line->setGeometry(twips(kMargin), twips(kTableTop + kTableHeight + 90), twips(kWidth - 2 * kMargin), 2);

  const int row = kTableTop + kTableHeight + 240;
  using P = ProfileWindowParts;
  cmdEdit = P::button(T::kEdit, "cmdEdit", this);
  cmdDelete = P::button(T::kDelete, "cmdDelete", this);
  cmdItems = P::button(T::kViewItems, "cmdItems", this);
  cmdNew = P::button(T::kNew, "cmdNew", this);
  cmdCancel = P::button(T::kCancel, "cmdCancel", this);
  // The left group grows from the margin: buttons at 120, 1335 and 2550 leave left at 3765, and
  // the help icons start one gap further, at 3885. The right group is measured back from the
  // window's edge, with Cancel at 6840 and New at 5625.
  int left = kMargin;
  for (QPushButton* b : {cmdEdit, cmdDelete, cmdItems}) {
    b->setGeometry(twips(left), twips(row), twips(kButtonWidth), twips(kButtonHeight));
    left += kButtonWidth + kButtonGap;
  }
  // The help icon pair after the left buttons, level with Cancel.
  P::helpIconPair(this, twips(left + kButtonGap), twips(row));
  cmdCancel->setGeometry(twips(kWidth - kMargin - kButtonWidth), twips(row), twips(kButtonWidth),
                         twips(kButtonHeight));
  cmdNew->setGeometry(twips(kWidth - kMargin - 2 * kButtonWidth - kButtonGap), twips(row), twips(kButtonWidth),
                      twips(kButtonHeight));
  setFixedSize(twips(kWidth), twips(kHeight - kFrame));

  connect(cmdNew, &QPushButton::clicked, this, [this] {
    // AddItem handles standard exceptions itself. Whatever gets past it is stopped here, as an
    // exception must not leave a slot into Qt's event loop.
    try {
      AddItem();
    } catch (...) {
      unexpectedError();
    }
  });
  connect(cmdEdit, &QPushButton::clicked, this, [this] { EditClicked(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { DeleteClicked(); });
  connect(cmdItems, &QPushButton::clicked, this, [this] { ViewItemsClicked(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { CancelClicked(); });
  connect(CtlTable1, &CtlTable::SelectionChanged, this, [this] { SelectionChanged(); });
  connect(CtlTable1, &CtlTable::DblClick, this, [this](int r) { DoubleClicked(r); });
  // The Tables pop-up on a right click; nothing may be dropped on the profiles.
  P::tableRules(CtlTable1, m_main);
  setAcceptDrops(false);

  m_tooltip = std::make_unique<CTooltip>();
  SetHelpTooltips(this, *m_tooltip);
}

void frmPreferences3::Init() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // No list, or one of another type, leaves m_profiles null; the window then opens with an empty
  // table, and adding, deleting and pasting do nothing.
  m_profiles = std::dynamic_pointer_cast<CUsrProfileList>(KyGlobals::KyApp().UsrProfileList());
  QApplication::restoreOverrideCursor();
  CtlTable1->DeleteAll();
  // Rows are cleared at each call, but the columns are added once, as a second round would double
  // them.
  if (CtlTable1->NumCols() == 0) {
    const int w = CtlTable1->width();
    CtlTable1->AddCol(T::kName);
    CtlTable1->AddCol(T::kDateCreated);
    // Ties the date column to the third cell of RowCells, the sort text, because the displayed
    // date need not sort by time.
    CtlTable1->AddColSort(1);
    CtlTable1->setColWidth(0, w / 2 - twips(70));
    CtlTable1->setColWidth(1, w / 2);
  }
  if (m_profiles) {
    for (const auto& p : m_profiles->Profiles()) CtlTable1->AddRow(p->key(), p, RowCells(*p));
    connect(m_profiles.get(), &CUsrProfileList::ChildAdded, this, &frmPreferences3::childAdded);
    connect(m_profiles.get(), &CUsrProfileList::ChildModified, this, &frmPreferences3::childModified);
    connect(m_profiles.get(), &CUsrProfileList::ChildToBeDeleted, this, &frmPreferences3::childToBeDeleted);
  }
  CtlTable1->SortColumn(2, 0);
  FitColumns();
  UpdateButtons();
}

QStringList frmPreferences3::RowCells(const CUsrProfileItem& profile) const {
  return {Utilities::FieldText(profile.Name(), false), Utilities::FieldText(profile.DateCreated(), false),
          dateSortText(profile.DateCreated()->date())};
}

std::shared_ptr<CUsrProfileItem> frmPreferences3::rowProfile(int row) const {
  return std::dynamic_pointer_cast<CUsrProfileItem>(CtlTable1->RowObject(row));
}

void frmPreferences3::FitColumns() {
  const int w = CtlTable1->width();
  QTreeView* view = CtlTable1->list();
  const int rowHeight = CtlTable1->NumRows() > 0 ? view->sizeHintForRow(0) : 0;
  // One row more than the table holds is counted. With 20-pixel rows in a table 260 pixels high,
  // 12 rows need 13 * 20 = 260 and still fit; 13 rows need 280, and the date column gives up 250
  // twips.
  const bool overflow = rowHeight > 0 && (CtlTable1->NumRows() + 1) * rowHeight > CtlTable1->height();
  CtlTable1->setColWidth(1, overflow ? w / 2 - twips(250) : w / 2);
}

void frmPreferences3::UpdateButtons() {
  const std::vector<int> rows = CtlTable1->selectedRowList();
  const bool one = rows.size() == 1;
  const auto first = one ? rowProfile(rows.front()) : nullptr;
  cmdEdit->setEnabled(one);
  cmdItems->setEnabled(!rows.empty());
  // The default profile alone cannot be deleted. With several rows selected the button stays on
  // even if the default is among them, because DeleteClicked passes over it with a warning and
  // goes on with the rest.
  cmdDelete->setEnabled(rows.size() > 1 || (one && first && !first->IsDefault()));
}

void frmPreferences3::SelectionChanged() {
  UpdateButtons();
  if (m_main) m_main->RefreshMenus(false);
}

void frmPreferences3::DoubleClicked(int row) {
  try {
    if (row < 0) {
      AddItem();
    } else if (const auto p = rowProfile(row)) {
      EditItem(p);
    }
  } catch (...) {
    unexpectedError();
  }
}

void frmPreferences3::unexpectedError() {
  message(T::kTitle, KyGlobals::KyAppConst().MSG_NO_SITE(), ShellMessages::Icon::Critical);
}

// ===== the profile list's events

void frmPreferences3::childAdded(IDatItem* child) {
  auto* p = dynamic_cast<CUsrProfileItem*>(child);
  if (!p) return;
  CtlTable1->AddRow(p->key(), p->shared_from_this(), RowCells(*p));
  FitColumns();
  UpdateButtons();
}

void frmPreferences3::childModified(IDatItem* child) {
  auto* p = dynamic_cast<CUsrProfileItem*>(child);
  if (!p) return;
  const int row = CtlTable1->RowIndex(p->key());
  if (row >= 0) CtlTable1->SetRowData(row, RowCells(*p));
}

// Works by key alone, so no cast is needed. The selection may have changed with the row, so the
// buttons and menus are brought up to date as well.
void frmPreferences3::childToBeDeleted(IDatItem* child) {
  if (!child) return;
  const int row = CtlTable1->RowIndex(child->key());
  if (row >= 0) CtlTable1->DeleteRow(row);
  FitColumns();
  UpdateButtons();
  if (m_main) m_main->RefreshMenus(false);
}

// ===== the commands

void frmPreferences3::AddItem() {
  try {
    if (!m_profiles || !m_main) return;
    const std::shared_ptr<CUsrProfileItem> p = m_profiles->NewItem(true, false);
    if (!p) return;
    p->Name()->setValue(NewProfileName(profileNames()));
    p->DateCreated()->setValue(Variant(Now()));
    frmProfileItemEdit::open(*m_main, this, p, true);
  } catch (const std::exception& e) {
    kyErr(QStringLiteral("frmPreferences3.AddItem: ") + QString::fromUtf8(e.what()));
  }
}

void frmPreferences3::EditItem(const std::shared_ptr<CUsrProfileItem>& profile) {
  try {
    if (!profile || !m_main) return;
    // An editor already open for this profile is used again; a second one would let two windows
    // edit the same object.
    if (m_main->registry().GetFormProfileItemEdit(profile.get(), true)) return;
    frmProfileItemEdit::open(*m_main, this, profile, false);
  } catch (const std::exception& e) {
    kyErr(QStringLiteral("frmPreferences3.EditItem: ") + QString::fromUtf8(e.what()));
  }
}

bool frmPreferences3::DeleteItem(const std::shared_ptr<CUsrProfileItem>& profile) {
  // A null profile counts as not deleted. The table row is not touched here; childToBeDeleted
  // removes it.
  return profile && profile->CommitDelete();
}

void frmPreferences3::EditClicked() {
  try {
    const std::vector<int> rows = CtlTable1->selectedRowList();
    if (rows.empty()) return;
    if (const auto p = rowProfile(rows.front())) EditItem(p);
  } catch (...) {
    unexpectedError();
  }
}

// Works in three steps: refuse if a selected profile is open in an editor, gather the profiles and
// their items, then ask and delete. The deletions fall inside one StartGroupWork/EndGroupWork
// pair, which has to be closed on each way out once it is opened.
void frmPreferences3::DeleteClicked() {
  bool grouped = false;
  try {
    if (!m_profiles || !m_main) return;
    const std::vector<int> rows = CtlTable1->selectedRowList();
    if (rows.empty()) return;
    // A profile open in its editor is not deleted; nor is anything else then.
    int open = 0;
    for (int row : rows)
      if (const auto p = rowProfile(row); p && m_main->registry().GetFormProfileItemEdit(p.get(), true)) ++open;
    if (open > 0) {
      Utilities::BringFormUp(this);
      m_main->NotifyError(open == 1 ? T::kOpenOne : T::kOpenMany);
      return;
    }
    // The rows still to be asked about keep their numbers while the later ones go.
    std::vector<std::shared_ptr<CUsrProfileItem>> selected;
    QSet<QString> keys;
    for (int row : rows) {
      // Holding the profiles themselves frees the loop below from row numbers, which shift as rows
      // go. The default profile's key is left out of the walk, since that profile is refused
      // without a question.
      selected.push_back(rowProfile(row));
      if (selected.back() && !selected.back()->IsDefault()) keys.insert(selected.back()->key());
    }
    // One walk over the inventory gives the items of every profile asked about.
    const frmProfileDeletion::ItemRows items = frmProfileDeletion::collect(keys);
    m_profiles->StartGroupWork();
    grouped = true;
    // Kept from one profile to the next: once it is kYesToAll, the remaining profiles are deleted
    // without a dialog.
    int answer = frmProfileDeletion::kNone;
    // With three profiles i runs 2, 1, 0. The index is unsigned, so it is tested before it is
    // lowered. At i == 0 no question can follow, and Init is told so.
    for (size_t i = selected.size(); i-- > 0;) {
      const std::shared_ptr<CUsrProfileItem>& p = selected[i];
      if (!p) continue;
      if (p->IsDefault()) {
        message(T::kCannotDeleteTitle, T::kCannotDeleteDefault, ShellMessages::Icon::Warning);
        continue;
      }
      if (answer != frmProfileDeletion::kYesToAll) {
        // Fetched again for each question, because closing the dialog from its title bar also
        // closes it in the registry. The QPointer turns null if the dialog is destroyed during
        // exec(); the answer is then kNone, which spares this profile and goes on to the next.
        QPointer<frmProfileDeletion> dialog = frmProfileDeletion::GetFormProfileDeletion(m_main->registry(), m_main);
        if (!dialog) break;
        dialog->Init(p, i == 0, &items);
        dialog->exec();
        answer = dialog ? dialog->returnValue() : frmProfileDeletion::kNone;
      }
      if (answer == frmProfileDeletion::kYes || answer == frmProfileDeletion::kYesToAll) {
        DeleteItem(p);
      } else if (answer == frmProfileDeletion::kNoToAll) {
        break;
      }
    }
    // Cleared before the call: if EndGroupWork throws, the handler below must not end the group a
    // second time.
    grouped = false;
    m_profiles->EndGroupWork();
  } catch (...) {
    // What was deleted before the failure is written all the same.
    if (grouped && m_profiles) m_profiles->EndGroupWork();
    unexpectedError();
  }
}

void frmPreferences3::ViewItemsClicked() {
  try {
    if (!m_main) return;
    QSet<QString> keys;
    for (int row : CtlTable1->selectedRowList())
      if (const auto p = rowProfile(row)) keys.insert(p->key());
    frmInvList* list = frmInvList::GetFormInvList(*m_main);
    if (!list) return;
    list->CleanUp();
    // Returning true keeps the walk going. Its count decides what follows, so the list window is
    // not shown when no item was found.
    const int added = ProfileInventoryWalk::forEachItemOf(keys, [list](const std::shared_ptr<CUsrInvItem>& item) {
      list->AddItem(item);
      return true;
    });
    if (added == 0)
      message(T::kTitle, T::kNoItems, ShellMessages::Icon::Information);
    else
      list->ShowList();
  } catch (...) {
    unexpectedError();
  }
}

void frmPreferences3::CancelClicked() { Unload(); }

void frmPreferences3::closeEvent(QCloseEvent* event) {
  event->accept();
  Unload();
}

void frmPreferences3::Unload() {
  // Cancel and the title bar both end here, and closing through the registry may send another
  // close event; the flag makes later calls do nothing.
  if (m_unloaded) return;
  m_unloaded = true;
  if (m_profiles) m_profiles->disconnect(this);
  m_profiles.reset();
  // Without a main window there is no registry to close through. deleteLater then waits for the
  // event loop, since this can run inside the window's own event handler.
  if (m_main)
    m_main->registry().CloseSingleForm(this, FormRegistry::kPreferences3);
  else
    deleteLater();
}

// ===== IForm

void frmPreferences3::GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt) {
  objectName = T::kObjectName;
  // Copy and Delete follow the selection: the default profile alone gives Copy, another profile or
  // several rows give both. Paste depends only on what data carries, so it can be offered with
  // nothing selected.
  availOpt = 0;
  const std::vector<int> rows = CtlTable1->selectedRowList();
  if (rows.size() == 1) {
    availOpt = kMenuCopy;
    const auto p = rowProfile(rows.front());
    if (p && !p->IsDefault()) availOpt |= kMenuDelete;
  } else if (rows.size() > 1) {
    availOpt = kMenuCopy | kMenuDelete;
  }
  if (data.DataType() == CTransferData::kProfileItems) availOpt |= kMenuPaste;
  UpdateButtons();
}

void frmPreferences3::EditMenuCopy(CTransferData& data) {
  for (int row : CtlTable1->selectedRowList())
    if (const auto p = rowProfile(row))
      if (DatItemRef copy = p->Copy()) data.DataArr()->Add(Variant(ObjectRef(copy)));
}

void frmPreferences3::EditMenuPaste(CTransferData& data) {
  if (m_profiles && data.DataType() == CTransferData::kProfileItems) {
    m_profiles->StartGroupWork();
    const std::shared_ptr<CUtlArray>& pasted = data.DataArr();
    const int n = pasted ? pasted->count() : 0;
    for (int i = 0; i < n; ++i) {
      const auto source = pasted->item(i).objectAs<CUsrProfileItem>();
      if (!source) continue;
      const std::shared_ptr<CUsrProfileItem> p = m_profiles->NewItem(true, false);
      if (!p) continue;
      // Paste comes before the name and date are set; the other way round it could put the
      // source's values back over them.
      p->Paste(*source);
      // The names are read again for each profile. Pasting two profiles named "A" beside an
      // existing "A" therefore gives "Copy of A" and, once that is added, "Copy (2) of A".
      p->Name()->setValue(PastedProfileName(source->Name()->text(), profileNames(),
                                            static_cast<int>(p->Name()->MaxLength())));
      p->DateCreated()->setValue(Variant(Now()));
      // A failed add is logged and the loop goes on with the next profile.
      if (!p->CommitAdd()) kyErr(QStringLiteral("frmPreferences3: the pasted profile was not added"));
    }
    m_profiles->EndGroupWork();
  }
  CtlTable1->RefreshList();
}

void frmPreferences3::EditMenuDelete() { DeleteClicked(); }

}  // namespace ky
