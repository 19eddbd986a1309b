/*
 * Turns the typed or picked category text into category nodes and keeps the item-specifics state
 * in step with them. The text is the master: the setters and Browse write it through writeText,
 * and onTextChanged parses it back into m_category and m_secondCategory. On a two-category site it
 * then runs ValidateItemSpecifics, which finds the domains, asks before the seller's values are
 * dropped and sets the button's state. A refusal puts m_acceptedText back, which runs the same
 * path again in a nested call. setSite has to come first, as text changes are ignored while there
 * is no site.
 */
#include "controls/CtlCatChooser.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "app/AppMembers.h"
#include "app/CGblEbayDomain.h"
#include "app/CGblEbayDomainList.h"
#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CKyApp.h"
#include "app/ISiteNotifier.h"
#include "app/KyGlobals.h"
#include "controls/frmAttrChooser.h"
#include "controls/frmAttrChooser2.h"
#include "controls/frmCatChooser.h"
#include "shell/ShellMessages.h"
#include "ui/Twips.h"

namespace ky {
namespace {

// This ending and the next start with a blank because they are appended to the text as typed:
// "12x" gives "12x is an invalid category".
const QString kInvalid = QStringLiteral(" is an invalid category");
const QString kOtherTop = QStringLiteral(" belongs to a different top-level category");
const QString kSameTwice = QStringLiteral("First and second category should be different.");
const QColor kWarningColor(255, 192, 192);

}  // namespace

CtlCatChooser::CtlCatChooser(QWidget* parent)
    : QWidget(parent),
      m_text(new QComboBox(this)),
      m_browse(new QPushButton(tr("Browse"), this)),
      m_spec(new QPushButton(tr("Item Specifics"), this)),
      m_spec1(std::make_shared<Dictionary>()),
      m_spec2(std::make_shared<Dictionary>()) {
  setObjectName(QStringLiteral("CtlCatChooser"));
  m_text->setObjectName(QStringLiteral("Cat_Text"));
  m_browse->setObjectName(QStringLiteral("View_Button"));
  m_spec->setObjectName(QStringLiteral("Spec_Button"));
  m_text->setEditable(true);
  // Without NoInsert, pressing Enter would add the typed text to the drop-down, which holds the
  // site's own list.
  m_text->setInsertPolicy(QComboBox::NoInsert);
  m_text->setMinimumWidth(twips(1440));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(m_text, 1);
  row->addWidget(m_browse);
  row->addWidget(m_spec);
  m_spec->setVisible(false);
  m_spec->setEnabled(false);
  connect(m_text, &QComboBox::editTextChanged, this, [this] { onTextChanged(); });
  connect(m_browse, &QPushButton::clicked, this, &CtlCatChooser::onBrowse);
  connect(m_spec, &QPushButton::clicked, this, &CtlCatChooser::onSpec);
}

CtlCatChooser::~CtlCatChooser() = default;

// Made once and then reused; as a child of the chooser it is deleted with it. The two
// item-specifics dialogs below work the same way.
frmCatChooser* CtlCatChooser::browseDialog() {
  if (!m_browseDialog) m_browseDialog = new frmCatChooser(this);
  return m_browseDialog;
}

frmAttrChooser* CtlCatChooser::attrDialog() {
  if (!m_attrDialog) m_attrDialog = new frmAttrChooser(this);
  return m_attrDialog;
}

frmAttrChooser2* CtlCatChooser::attrDialog2() {
  if (!m_attrDialog2) m_attrDialog2 = new frmAttrChooser2(this);
  return m_attrDialog2;
}

void CtlCatChooser::setSite(std::shared_ptr<CGblSite> site, const QString& categoryType) {
  m_site = std::move(site);
  m_categoryType = categoryType;
  m_isCat1.reset();
  m_isCat2.reset();
  // While this is set, dropValues neither asks nor empties anything, so clearing the text for a
  // new site leaves the dictionaries untouched.
  m_binding = true;
  {
    // Keeps the refill from running onTextChanged for passing texts; the blocker ends with this
    // block, so the writeText below does the one refresh.
    const QSignalBlocker block(m_text);
    m_text->clear();
    if (m_site) {
      m_site->GoTopList();
      while (!m_site->IsEOFList()) m_text->addItem(m_site->GetNextListCat());
    }
    // Adding to an empty drop-down selects its first entry, so that selection is taken back here.
    m_text->setCurrentIndex(-1);
  }
  writeText(QString());
  m_binding = false;
  m_spec->setEnabled(false);
}

QString CtlCatChooser::CategoryText() const { return m_text->currentText().trimmed(); }

// A null category is never valid. The type is compared only when the site has FixedTLC() and the
// chooser is not working for an inventory item.
bool CtlCatChooser::validForType(const Node& cat) const {
  return cat && !(m_site && m_site->FixedTLC() && !m_fromInventory && cat->CatType() != m_categoryType);
}

// Makes sure onTextChanged runs in either case: Qt sends no change signal when the text stays the
// same, so it is called directly then.
void CtlCatChooser::writeText(const QString& text) {
  if (m_text->currentText() == text) onTextChanged();
  else m_text->setEditText(text);
}

// Replaces the first number and keeps the second on a two-category site: with "123, 456" in the
// box, category 789 gives "789, 456" and an invalid one gives ",456". m_category itself follows
// when the new text is parsed.
void CtlCatChooser::setCategory(const Node& cat) {
  const QString text = m_text->currentText();
  const bool ok = validForType(cat);
  if (m_site && m_site->TwoCategories()) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (!ok) writeText(parts.size() <= 1 ? QString() : QStringLiteral(",") + parts[1].trimmed());
    else if (parts.size() <= 1) writeText(cat->CatValue());
    else writeText(cat->CatValue().trimmed() + QStringLiteral(", ") + parts[1].trimmed());
  } else {
    writeText(ok ? cat->CatValue() : QStringLiteral(" "));
  }
}

// Keeps the part before the comma: "123, 456" with category 789 becomes "123, 789", and an invalid
// category leaves "123". An empty box gives " , 789", so the comma still marks the number as the
// second one.
void CtlCatChooser::setSecondCategory(const Node& cat) {
  QString text = m_text->currentText();
  if (text.isEmpty()) text = QStringLiteral(" ");
  const QStringList parts = text.split(QLatin1Char(','));
  if (!validForType(cat)) writeText(parts[0].trimmed());
  else writeText(parts[0] + QStringLiteral(", ") + cat->CatValue());
}

// With only a second category the result still starts with the comma, as in ", 456", so that
// onTextChanged reads the number as the second part.
QString CtlCatChooser::textOf(const Node& first, const Node& second, bool twoCategories) {
  const QString tail = twoCategories && second ? QStringLiteral(", ") + second->CatValue() : QString();
  return first ? first->CatValue() + tail : tail;
}

// The names from the top level down to the category, groups marked "->".
QString CtlCatChooser::pathOf(const Node& cat) const {
  if (!cat) return QString();
  const auto path = cat->ParentArray();
  QString text;
  // Walks from the end of the array to its start and leaves out the last entry: with three entries
  // it takes index 1, then 0.
  for (size_t i = path.size() - 1; i-- > 0;) {
    text += path[i]->desc();
    if (path[i]->IsGrp()) text += QStringLiteral("->");
  }
  return text;
}

void CtlCatChooser::onTextChanged() {
  if (!m_site) return;
  const QString text = m_text->currentText();
  // Gives the first problem of a part, or an empty text. The null test comes first because
  // validForType also refuses null and would lead to the wrong message.
  auto checked = [this](const QString& part, const Node& found) -> QString {
    if (!found) return part + kInvalid;
    if (!validForType(found)) return part + kOtherTop;
    return QString();
  };
  if (!m_site->TwoCategories()) {
    // A node that was found is kept even when its top-level category is wrong; only the tooltip
    // says so. Whoever uses Category() has to test the type as well.
    m_category = m_site->Category(text.trimmed());
    m_secondCategory.reset();
    const QString problem = checked(text, m_category);
    m_text->setToolTip(problem.isEmpty() ? pathOf(m_category) : problem);
    m_acceptedText = text;
    return;
  }
  if (text.trimmed().isEmpty()) {
    m_text->setToolTip(QString());
    m_category.reset();
    m_secondCategory.reset();
  } else {
    const QStringList parts = text.split(QLatin1Char(','));
    m_category = m_site->Category(parts[0].trimmed());
    m_secondCategory = parts.size() >= 2 ? m_site->Category(parts[1].trimmed()) : nullptr;
    // The checks run in this order so that both nodes are known to exist when their numbers are
    // compared: "123, 123" passes the first two and fails as the same number twice.
    QString problem = checked(parts[0], m_category);
    if (problem.isEmpty() && parts.size() >= 2) problem = checked(parts[1], m_secondCategory);
    if (problem.isEmpty() && parts.size() >= 2 && m_category->CatValue() == m_secondCategory->CatValue())
      problem = kSameTwice;
    if (problem.isEmpty()) {
      QString tip = pathOf(m_category);
      if (m_secondCategory) tip += QStringLiteral("; ") + pathOf(m_secondCategory);
      m_text->setToolTip(tip);
    } else {
      m_text->setToolTip(problem);
    }
  }
  ValidateItemSpecifics();
  // Reads the box again instead of using the local text: a refused change has put the earlier text
  // back by now, and the local one would record the refused text as accepted.
  m_acceptedText = m_text->currentText();
}

std::shared_ptr<CGblEbayDomain> CtlCatChooser::domainOf(const Node& cat) {
  if (!cat) return nullptr;
  // A list given through setDomainList before the first lookup is used; otherwise the
  // application's list is fetched and kept.
  if (!m_domainList) m_domainList = KyGlobals::KyApp().memberAs<CGblEbayDomainList>(AppMember::EbayDomainList);
  return m_domainList ? m_domainList->ebayDomainByCateg(cat->CatValue()) : nullptr;
}

bool CtlCatChooser::dropValues(Dictionary& values, const Node& heldFor, bool second) {
  // There is nothing to lose, or a site is being bound, so the caller may go on without a
  // question.
  if (m_binding || values.isEmpty()) return true;
  const QString number = heldFor ? QStringLiteral(" ") + heldFor->CatValue() : QString();
  const QString text = (second ? QStringLiteral("The item specifics chosen for the second category")
                               : QStringLiteral("The item specifics chosen for the category")) +
                       number + QStringLiteral(" do not apply to the new category and will be removed.\n") +
                       QStringLiteral("Do you want to change the category?");
  const auto answer = ShellMessages::ask(QStringLiteral("QdPro"), text, IAppHost::Buttons::YesNo,
                                         IAppHost::Icon::Question, IAppHost::Answer::No);
  if (answer == IAppHost::Answer::Yes) {
    values.RemoveAll();
    return true;
  }
  // Writing the text back runs onTextChanged and ValidateItemSpecifics again inside this call;
  // m_reverting keeps that inner run from writing the text in turn.
  if (!m_reverting && m_acceptedText != m_text->currentText()) {
    m_reverting = true;
    writeText(m_acceptedText);
    m_reverting = false;
  }
  return false;
}

void CtlCatChooser::ValidateItemSpecifics() {
  if (!m_specEnabled) return;
  m_spec->setPalette(QPalette());
  m_spec->setToolTip(QString());
  // Switched off first, so an early return below leaves the button disabled unless a nested run
  // has enabled it.
  m_spec->setEnabled(false);
  if (!m_site || !m_site->SupportsItemSpecific()) return;
  if (!m_spec1) m_spec1 = std::make_shared<Dictionary>();
  if (!m_spec2) m_spec2 = std::make_shared<Dictionary>();

  bool ok1 = true, ok2 = true;
  QString msg1, msg2;
  // A dictionary is emptied when its category has no domain of its own, or when its
  // values were chosen for another category; while no category was ever shown for
  // it (an editor still binding its record) it is left alone.
  m_domain1 = domainOf(m_category);
  if (!m_category || !m_domain1) {
    m_domain1.reset();
    if ((m_category || m_isCat1) && !dropValues(*m_spec1, m_isCat1, false)) return;
    m_isCat1.reset();
  } else {
    // A different number means the held values were chosen for m_isCat1. When a No puts the text
    // back, the nested run has already restored categories, domains and button, so this run has to
    // stop instead of overwriting them.
    if (m_isCat1 && m_isCat1->CatValue() != m_category->CatValue() && !dropValues(*m_spec1, m_isCat1, false)) return;
    m_domain1->Validate(m_spec1.get(), m_category->CatValue(), ok1, msg1);
    m_isCat1 = m_category;
  }

  m_domain2 = domainOf(m_secondCategory);
  // Two categories with the same domain id share one set of inputs. The second then counts as
  // having no domain, and values held for it are dropped after asking.
  if (m_domain2 && m_domain1 && m_domain2->domainId() == m_domain1->domainId()) m_domain2.reset();
  if (!m_secondCategory || !m_domain2) {
    m_domain2.reset();
    if ((m_secondCategory || m_isCat2) && !dropValues(*m_spec2, m_isCat2, true)) return;
    m_isCat2.reset();
  } else {
    if (m_isCat2 && m_isCat2->CatValue() != m_secondCategory->CatValue() && !dropValues(*m_spec2, m_isCat2, true))
      return;
    m_domain2->Validate(m_spec2.get(), m_secondCategory->CatValue(), ok2, msg2);
    m_isCat2 = m_secondCategory;
  }

  if (!m_isCat1 && !m_isCat2) return;
  // Failing values only colour the button; it is still enabled below, so the seller can open the
  // form and correct them.
  if (!ok1 || !ok2) {
    QPalette pal = m_spec->palette();
    pal.setColor(QPalette::Button, kWarningColor);
    m_spec->setPalette(pal);
    m_spec->setToolTip(msg1 + QLatin1Char(' ') + msg2);
  }
  m_spec->setEnabled(true);
}

// Both dictionaries are checked before anything is reported, so one notice carries both messages.
// isValid is only ever cleared here, so the caller sets it to true beforehand.
void CtlCatChooser::ReadItemSpecifics(bool& isValid, ISiteNotifier* notifier) {
  if (!m_specEnabled || !m_site || !m_site->SupportsItemSpecific()) return;
  bool ok1 = true, ok2 = true;
  QString msg1, msg2;
  if (m_isCat1 && m_domain1) m_domain1->Validate(m_spec1.get(), m_isCat1->CatValue(), ok1, msg1);
  if (m_isCat2 && m_domain2) m_domain2->Validate(m_spec2.get(), m_isCat2->CatValue(), ok2, msg2);
  if (ok1 && ok2) return;
  isValid = false;
  if (notifier) notifier->DataInvalid(QStringLiteral("Item Specifics"), nullptr, msg1 + QLatin1Char(' ') + msg2);
}

void CtlCatChooser::setSpecEnabled(bool on) {
  m_specEnabled = on;
  m_spec->setVisible(on && m_enabled);
  m_spec->setEnabled(false);
}

void CtlCatChooser::setChooserEnabled(bool on) {
  m_enabled = on;
  m_text->setEnabled(on);
  m_browse->setEnabled(on);
  m_spec->setVisible(m_specEnabled && on);
  ValidateItemSpecifics();
}

// The dialog gets local copies of the nodes; the members change only when writeText has the new
// text parsed.
void CtlCatChooser::onBrowse() {
  if (!m_site) return;
  Node first = m_category, second = m_secondCategory;
  // Cancel keeps what the seller typed, also a number the site's tree does not know.
  if (!browseDialog()->ShowForm(m_site, first, second, m_categoryType, m_fromInventory)) return;
  writeText(textOf(first, second, m_site->TwoCategories()));
}

// Goes by m_isCat1 and m_isCat2, the categories whose values were checked, not by the typed ones.
// Categories that share a domain leave m_isCat2 empty and so open the single form.
void CtlCatChooser::onSpec() {
  if (m_isCat1 && !m_isCat2) {
    attrDialog()->ShowForm(m_domain1, m_isCat1, *m_spec1);
  } else if (m_isCat2 && !m_isCat1) {
    attrDialog()->ShowForm(m_domain2, m_isCat2, *m_spec2);
  } else if (m_isCat1 && m_isCat2) {
    attrDialog2()->ShowForm(m_domain1, m_isCat1, *m_spec1, m_domain2, m_isCat2, *m_spec2);
  }
}

}  // namespace ky
