/*
 * Lets the seller choose one or two categories by walking a tree through drop-down lists or by
 * giving a number. Within a cascade, nodes[i] is the node whose children list i shows, and nodes[i
 * + 1] is what was picked there. The two ways of input meet in the number box: picking a category
 * writes its number, which raises onNumberChanged, and that shows the category's path in the lists
 * and sets the OK button. prepare must run before the modal part, as it loads the site and builds
 * the lists; finish then turns the cascades into the result.
 */
#include "controls/frmCatChooser.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "shell/ShellMessages.h"
#include "ui/Twips.h"

namespace ky {
namespace {

// Tells a group from a category of the same name in a list; entryText appends it and onPick cuts
// it off again.
const QString kGroupMark = QStringLiteral("->");
constexpr int kListWidth = 4215;  // twips

void tell(const QString& text, IAppHost::Icon icon) {
  ShellMessages::ask(QStringLiteral("QdPro"), text, IAppHost::Buttons::Ok, icon, IAppHost::Answer::Ok);
}

}  // namespace

frmCatChooser::frmCatChooser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_ok(new QPushButton(tr("OK"), this)),
      m_cancel(new QPushButton(tr("Cancel"), this)) {
  setObjectName(QStringLiteral("frmCatChooser"));
  setWindowTitle(QStringLiteral("Browse Categories"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  makeCascade(m_cascades[0], QStringLiteral("Category"), QString());
  makeCascade(m_cascades[1], QStringLiteral("Second Category"), QStringLiteral("1"));
  layout->addWidget(m_cascades[0].frame);
  layout->addSpacing(twips(200));
  layout->addWidget(m_cascades[1].frame);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, &frmCatChooser::onOk);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmCatChooser::~frmCatChooser() = default;

void frmCatChooser::makeCascade(Cascade& c, const QString& caption, const QString& suffix) {
  // The index is found by address and captured by value in the signal handler, so c must be an
  // element of m_cascades.
  const int which = &c == &m_cascades[0] ? 0 : 1;
  c.frame = new QGroupBox(caption, this);
  c.grid = new QGridLayout(c.frame);
  c.orLabel = new QLabel(QStringLiteral("-OR-"), c.frame);
  c.numberLabel = new QLabel(QStringLiteral("Category #:"), c.frame);
  c.number = new QComboBox(c.frame);
  c.number->setObjectName(QStringLiteral("Category") + suffix);
  c.number->setEditable(true);
  c.number->setInsertPolicy(QComboBox::NoInsert);
  connect(c.number, &QComboBox::editTextChanged, this, [this, which] { onNumberChanged(which); });
}

// The lists of this use: list 0 and count - 1 more below it, then the number row.
void frmCatChooser::layoutCascade(Cascade& c) {
  const int which = &c == &m_cascades[0] ? 0 : 1;
  // The dialog can be reused for sites of differing depth, so surplus lists are deleted from the
  // end and missing ones appended; deleting a widget also takes it out of the grid.
  while (static_cast<int>(c.lists.size()) > m_count) {
    delete c.lists.back();
    delete c.labels.back();
    c.lists.pop_back();
    c.labels.pop_back();
  }
  while (static_cast<int>(c.lists.size()) < m_count) {
    const int level = static_cast<int>(c.lists.size());
    auto* label = new QLabel(level == 0 ? QStringLiteral("Main:") : QStringLiteral("Sub:"), c.frame);
    auto* list = new QComboBox(c.frame);
    list->setObjectName(QStringLiteral("CatCombo%1_%2").arg(which ? QStringLiteral("1") : QString()).arg(level));
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(28);
    list->setMinimumWidth(twips(kListWidth));
    // activated comes only from the user's choice, so setCurrentIndex elsewhere does not run
    // onPick.
    connect(list, &QComboBox::activated, this,
            [this, which, level, list](int index) { onPick(which, level, list->itemText(index)); });
    c.grid->addWidget(label, level, 0);
    c.grid->addWidget(list, level, 1);
    c.lists.push_back(list);
    c.labels.push_back(label);
  }
  for (int i = 0; i < m_count; ++i) {
    c.lists[static_cast<size_t>(i)]->clear();
    c.lists[static_cast<size_t>(i)]->setEnabled(i == 0);
  }
  // Adding a widget the grid already holds moves it, which puts the number row below the last list
  // after m_count has changed.
  c.grid->addWidget(c.orLabel, m_count, 1, Qt::AlignHCenter);
  c.grid->addWidget(c.numberLabel, m_count + 1, 0);
  c.grid->addWidget(c.number, m_count + 1, 1, Qt::AlignLeft);
  // One slot for the root, one for the pick in each list and one that stays null and ends the walk
  // in finish: two lists need four slots.
  c.nodes.assign(static_cast<size_t>(m_count) + 2, nullptr);
  c.nodes[0] = m_site->Categories();
}

QString frmCatChooser::entryText(const CGblSiteCatOrGrp& node) {
  return node.IsGrp() ? node.desc() + kGroupMark : node.desc();
}

bool frmCatChooser::validForType(const CGblSiteCatOrGrp& cat) const {
  return !(m_site->FixedTLC() && !m_fromInventory && cat.CatType() != m_categoryType);
}

bool frmCatChooser::ShowForm(std::shared_ptr<CGblSite> site, Node& cat, Node& cat1, const QString& categoryType,
                             bool fromInventory) {
  if (!site) return false;
  prepare(std::move(site), cat, cat1, categoryType, fromInventory);
  exec();
  finish(cat, cat1);
  return m_okPressed;
}

void frmCatChooser::prepare(std::shared_ptr<CGblSite> site, const Node& cat, const Node& cat1,
                            const QString& categoryType, bool fromInventory) {
  m_okPressed = false;
  m_site = std::move(site);
  m_categoryType = categoryType;
  m_fromInventory = fromInventory;

  // The recent categories, each number once, in both number boxes.
  QStringList recent;
  m_site->GoTopList();
  while (!m_site->IsEOFList()) {
    QString entry = m_site->GetNextListCat();
    if (entry.isEmpty()) entry = QStringLiteral(" ");
    const QStringList parts = entry.split(QLatin1Char(','));
    QStringList take{parts[0].trimmed()};
    // An entry holds one number or a pair: "12,34" adds both 12 and 34, while an entry with more
    // than one comma adds only its first part.
    if (parts.size() == 2) take << parts[1].trimmed();
    for (const QString& p : take)
      if (!p.isEmpty() && !recent.contains(p)) recent << p;
  }
  for (Cascade& c : m_cascades) {
    // Signals are blocked because onNumberChanged would use lists that layoutCascade has not yet
    // built for this site.
    const QSignalBlocker block(c.number);
    c.number->clear();
    c.number->addItems(recent);
    c.number->setCurrentIndex(-1);
    c.number->setEditText(QString());
  }

  m_top.reset();
  // The first child whose type matches the listing becomes the fixed top level; m_top stays null
  // if there is none.
  if (m_site->FixedTLC() && !m_fromInventory) {
    const auto children = m_site->Categories()->GrpChildren();
    for (size_t i = 1; i < children.size(); ++i)
      if (children[i] && children[i]->CatType() == m_categoryType) {
        m_top = children[i];
        break;
      }
  }
  m_leafTop = m_top && !m_top->IsGrp();
  m_count = std::max<int>(1, m_site->CategoryDepth());
  const bool two = m_site->TwoCategories() && !m_leafTop;
  for (Cascade& c : m_cascades) layoutCascade(c);
  m_cascades[0].frame->setTitle(two ? QStringLiteral("First Category") : QStringLiteral("Category"));
  m_cascades[1].frame->setVisible(two);

  m_silent = true;
  for (Cascade& c : m_cascades) showLevel(c, 0);
  m_silent = false;
  // Enabled first, because showCategory and resetCascade below may switch it off.
  m_ok->setEnabled(true);
  showCategory(m_cascades[0], cat);
  if (two) showCategory(m_cascades[1], cat1);
  else resetCascade(1);

  const bool numbers = m_site->CategoryDepth() >= 2;
  for (Cascade& c : m_cascades) {
    c.orLabel->setVisible(numbers);
    c.numberLabel->setVisible(numbers);
    c.number->setVisible(numbers);
  }
  adjustSize();
}

void frmCatChooser::finish(Node& cat, Node& cat1) const {
  if (!m_okPressed) return;
  auto chosen = [this](const Cascade& c, Node& out) {
    // The number box decides first: an empty or unknown number clears the result, which is also
    // what happens to cat1 when the second cascade is hidden.
    const QString number = c.number->currentText().trimmed();
    if (number.isEmpty() || !m_site->Category(number)) {
      out.reset();
      return;
    }
    for (int level = 1; level < static_cast<int>(c.nodes.size()); ++level) {
      const Node& n = c.nodes[static_cast<size_t>(level)];
      if (!n) return;  // an empty level first: unchanged
      if (!n->IsGrp()) {
        out = n;
        return;
      }
    }
  };
  chosen(m_cascades[0], cat);
  chosen(m_cascades[1], cat1);
}

// The list of a level shows the children of the level's node; a category ends the
// cascade there and names its number.
void frmCatChooser::showLevel(Cascade& c, int level) {
  const Node& node = c.nodes[static_cast<size_t>(level)];
  if (!node) return;
  QString number;
  if (node->IsGrp()) {
    if (level < m_count) {
      QComboBox* list = c.lists[static_cast<size_t>(level)];
      const QSignalBlocker block(list);
      list->setEnabled(true);
      list->clear();
      const auto children = node->GrpChildren();
      QStringList names;
      names.reserve(static_cast<qsizetype>(children.size()));
      // Index 0 is skipped, and null children too, so a list row does not match a child index;
      // onPick therefore looks the child up by its text.
      for (size_t i = 1; i < children.size(); ++i)
        if (children[i]) names << entryText(*children[i]);
      list->addItems(names);
      list->setCurrentIndex(-1);
    }
  } else {
    for (int i = level; i < m_count; ++i) {
      QComboBox* list = c.lists[static_cast<size_t>(i)];
      const QSignalBlocker block(list);
      list->clear();
      list->setEnabled(false);
    }
    number = node->CatValue();
  }
  // Passed as a copied string, since setEditText can run onNumberChanged and showCategory, which
  // replace the nodes that node refers to. m_silent holds this back while code rather than the
  // seller fills the lists.
  if (!m_silent && !number.isEmpty()) c.number->setEditText(number);
}

void frmCatChooser::showCategory(Cascade& c, const Node& cat) {
  const int which = &c == &m_cascades[0] ? 0 : 1;
  if (!cat || !validForType(*cat)) {
    {
      const QSignalBlocker block(c.number);
      c.number->setEditText(QString());
    }
    resetCascade(which);
    return;
  }
  // The path runs from the category up to the root. For {leaf, sub, main, root} levels is 3: pass
  // 0 shows the children of root and selects main, pass 1 shows those of main and selects sub,
  // pass 2 shows those of sub and selects leaf; the leaf then goes into nodes[3].
  const auto path = cat->ParentArray();
  const int levels = static_cast<int>(path.size()) - 1;
  if (levels > m_count) {
    tell(QStringLiteral("Category depth > number of ComboBoxes!"), IAppHost::Icon::Information);
    return;
  }
  const bool silent = m_silent;
  m_silent = true;
  for (int i = 0; i < levels; ++i) {
    const Node& element = path[static_cast<size_t>(levels - 1 - i)];
    c.nodes[static_cast<size_t>(i)] = path[static_cast<size_t>(levels - i)];
    showLevel(c, i);
    QComboBox* list = c.lists[static_cast<size_t>(i)];
    const QSignalBlocker block(list);
    list->setCurrentIndex(list->findText(entryText(*element)));
  }
  for (size_t i = static_cast<size_t>(levels); i < c.nodes.size(); ++i) c.nodes[i].reset();
  c.nodes[static_cast<size_t>(levels)] = cat;
  m_silent = silent;
  if (m_site->FixedTLC() && !m_fromInventory) c.lists[0]->setEnabled(false);
  c.number->setEditText(cat->CatValue());
}

// Takes a cascade back to its unpicked state but leaves the number text alone, so a number still
// being typed survives the keystrokes that match no category.
void frmCatChooser::resetCascade(int which) {
  Cascade& c = m_cascades[static_cast<size_t>(which)];
  {
    const QSignalBlocker block(c.lists[0]);
    c.lists[0]->setCurrentIndex(-1);
  }
  for (int i = 1; i < m_count; ++i) {
    QComboBox* list = c.lists[static_cast<size_t>(i)];
    const QSignalBlocker block(list);
    list->clear();
    list->setEnabled(false);
  }
  for (size_t i = 1; i < c.nodes.size(); ++i) c.nodes[i].reset();
  if (m_site->FixedTLC() && !m_fromInventory) {
    QComboBox* list = c.lists[0];
    {
      const QSignalBlocker block(list);
      list->clear();
      if (m_top) {
        list->addItem(entryText(*m_top));
        list->setCurrentIndex(0);
      }
      list->setEnabled(false);
    }
    // The fixed top level counts as already picked in list 0, so its children go into list 1 right
    // away, if there is one.
    if (m_top && m_top->IsGrp() && m_count > 1) {
      c.nodes[1] = m_top;
      const bool silent = m_silent;
      m_silent = true;
      showLevel(c, 1);
      m_silent = silent;
    }
  }
  if (which == 0) {
    m_ok->setEnabled(m_leafTop);
  } else {
    const Cascade& first = m_cascades[0];
    // The last enabled list of the first cascade tells whether its choice is complete: after a
    // group is picked the next list is enabled and empty, so OK goes off.
    QString shown;
    for (QComboBox* list : first.lists)
      if (list->isEnabled()) shown = list->currentText();
    m_ok->setEnabled(!shown.isEmpty());
  }
}

void frmCatChooser::onPick(int which, int level, const QString& picked) {
  Cascade& c = m_cascades[static_cast<size_t>(which)];
  // What lies below the changed list belongs to the former choice and goes first; showLevel fills
  // the next list again if a group was picked.
  for (int i = level + 1; i < m_count; ++i) {
    QComboBox* list = c.lists[static_cast<size_t>(i)];
    const QSignalBlocker block(list);
    list->clear();
    list->setEnabled(false);
  }
  for (size_t i = static_cast<size_t>(level) + 1; i < c.nodes.size(); ++i) c.nodes[i].reset();
  QString name = picked;
  if (name.endsWith(kGroupMark)) {
    m_ok->setEnabled(false);
    name.chop(kGroupMark.size());
  }
  const Node& parent = c.nodes[static_cast<size_t>(level)];
  if (!parent) return;
  Node child;
  // Name and kind both have to match, so a group and a category called "Books" are told apart;
  // among equals the first wins.
  for (const Node& n : parent->GrpChildren())
    if (n && n->desc() == name && n->IsGrp() == picked.endsWith(kGroupMark)) {
      child = n;
      break;
    }
  if (!child) return;
  c.nodes[static_cast<size_t>(level) + 1] = child;
  showLevel(c, level + 1);
}

void frmCatChooser::disableFixedTop() {
  if (!(m_site->FixedTLC() && !m_fromInventory)) return;
  for (Cascade& c : m_cascades) c.lists[0]->setEnabled(false);
}

void frmCatChooser::onNumberChanged(int which) {
  // The counter stops re-entry: showCategory writes the number box itself, which raises this
  // signal again.
  if (!m_site || m_numberDepth > 0) return;
  ++m_numberDepth;
  const QString n1 = m_cascades[0].number->currentText().trimmed();
  const QString n2 = m_cascades[1].number->currentText().trimmed();
  const Node f1 = n1.isEmpty() ? nullptr : m_site->Category(n1);
  const Node f2 = n2.isEmpty() ? nullptr : m_site->Category(n2);
  if (which == 0) {
    if (n1.isEmpty()) {
      resetCascade(0);
    } else if (f1 && validForType(*f1)) {
      showCategory(m_cascades[0], f1);
      m_ok->setEnabled(n2.isEmpty() || f2);
    } else {
      resetCascade(0);
    }
  } else {
    if (n2.isEmpty()) {
      resetCascade(1);
    } else if (f2 && validForType(*f2)) {
      showCategory(m_cascades[1], f2);
      m_ok->setEnabled(static_cast<bool>(f1));
    } else {
      resetCascade(1);
      // n2 is not empty in this branch, so OK is switched off whatever resetCascade decided.
      m_ok->setEnabled(n2.isEmpty());
    }
  }
  disableFixedTop();
  --m_numberDepth;
}

void frmCatChooser::onOk() {
  const QString first = m_cascades[0].number->currentText();
  const QString second = m_cascades[1].number->currentText();
  // Equal numbers are refused, but an empty second box passes even when the first is empty too.
  if (second != first || second.isEmpty()) {
    m_okPressed = true;
    accept();
    return;
  }
  tell(QStringLiteral("First and second category should be different."), IAppHost::Icon::None);
}

// Returns null for a level outside the lists; cascade is not checked and must be 0 or 1, here and
// in the accessors below.
QComboBox* frmCatChooser::list(int cascade, int level) const {
  const Cascade& c = m_cascades[static_cast<size_t>(cascade)];
  return level >= 0 && level < static_cast<int>(c.lists.size()) ? c.lists[static_cast<size_t>(level)] : nullptr;
}
QComboBox* frmCatChooser::numberBox(int cascade) const { return m_cascades[static_cast<size_t>(cascade)].number; }
QGroupBox* frmCatChooser::frame(int cascade) const { return m_cascades[static_cast<size_t>(cascade)].frame; }
QLabel* frmCatChooser::orLabel(int cascade) const { return m_cascades[static_cast<size_t>(cascade)].orLabel; }
QLabel* frmCatChooser::numberLabel(int cascade) const { return m_cascades[static_cast<size_t>(cascade)].numberLabel; }

}  // namespace ky
