/*
 * Shows and reads the part of a listing that depends on its site: duration, template, counter,
 * category and the site's own plug-in. Init binds the site through setSite, which replaces the
 * plug-in and refills the lists, and then keeps pointers to the record's fields; fillForm shows
 * those fields, and readForm or readFormMulti writes the choices back and reports problems to the
 * notifier. The counter and template are also stored as soon as their drop-down loses the focus.
 * Category text and item specifics are left to the CtlCatChooser, which has to hold the site
 * before a category is set.
 */
#include "controls/CtlSite.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/AppMembers.h"
#include "app/CGblCounter.h"
#include "app/CGblCounterList.h"
#include "app/CGblSite.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CKyApp.h"
#include "app/ISite.h"
#include "app/ISiteNotifier.h"
#include "app/KyGlobals.h"
#include "controls/CtlCatChooser.h"
#include "controls/IBatchItemEditor.h"
#include "controls/frmTemplateChooser.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "service/CUsrTemplate.h"
#include "service/CUsrTemplateList.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "ui/SitePlugInHost.h"
#include "ui/Twips.h"

namespace ky {
namespace {

// The measures are in twips and pass through twips() before they reach Qt; kMaxText is a number of
// characters.
constexpr int kFrameHeight = 680;
constexpr int kInputTop = 240;
constexpr int kInputHeight = 330;
constexpr int kDurationWidth = 1155;
constexpr int kTemplateWidth = 2535;
constexpr int kCounterWidth = 2175;
constexpr int kCategoryWidth = 3975;
constexpr int kViewWidth = 690;
constexpr int kMaxText = 32768;
const QString kTitle = QStringLiteral("QdPro");

// One chooser serves all CtlSite controls. It is empty until setCounterChooser is called, and
// onShowCounters then shows nothing.
CtlSite::CounterChooser& counterChooser() {
  static CtlSite::CounterChooser chooser;
  return chooser;
}

QGroupBox* frame(const QString& caption, const char* name, int width, QWidget* parent) {
  auto* f = new QGroupBox(caption, parent);
  f->setObjectName(QLatin1String(name));
  f->resize(twips(width), twips(kFrameHeight));
  return f;
}

QComboBox* dropDown(const char* name, QWidget* parent, int left, int width) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->setGeometry(twips(left), twips(kInputTop), twips(width), twips(kInputHeight));
  return c;
}

QPushButton* viewButton(const char* name, QWidget* parent, int left) {
  auto* b = new QPushButton(QObject::tr("View"), parent);
  b->setObjectName(QLatin1String(name));
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSizeF(9.75);
  b->setFont(arial);
  b->setGeometry(twips(left), twips(kInputTop), twips(kViewWidth), twips(kInputHeight));
  return b;
}

// A null field is skipped, so a caller may bind only some of the fields. A refused value is logged
// and nothing more: the caller is not told and isValid does not change.
void setText(CDatFieldString* field, const QString& value) {
  if (field && !field->letValue(Variant(value)))
    kyErr(QStringLiteral("CtlSite: the value '") + value + QStringLiteral("' of ") + field->key() +
          QStringLiteral(" was refused"));
}

void setNumber(CDatFieldLong* field, int value) {
  if (field && !field->letValue(Variant(value)))
    kyErr(QStringLiteral("CtlSite: the value ") + QString::number(value) + QStringLiteral(" of ") + field->key() +
          QStringLiteral(" was refused"));
}

}  // namespace

// The drop-downs and buttons take the frames as parents, so the class has to declare the frames
// before them. The widths leave room for both: in the template frame the list runs from 90 to 1695
// (2535 - 240 - 690 = 1605 wide), and the button from 1755 to 2445, 90 short of the frame's edge.
CtlSite::CtlSite(QWidget* parent)
    : QWidget(parent),
      m_durationFrame(frame(tr("Duration"), "DurationFrame", kDurationWidth, this)),
      m_templateFrame(frame(tr("Template"), "TemplateFrame", kTemplateWidth, this)),
      m_counterFrame(frame(tr("Counter"), "CounterFrame", kCounterWidth, this)),
      m_categoryFrame(frame(tr("Category"), "CategoryFrame", kCategoryWidth, this)),
      m_duration(dropDown("DurationCombo", m_durationFrame, 90, kDurationWidth - 180)),
      m_template(dropDown("TemplateCombo", m_templateFrame, 90, kTemplateWidth - 240 - kViewWidth)),
      m_counter(dropDown("CounterCombo", m_counterFrame, 90, kCounterWidth - 240 - kViewWidth)),
      m_showTemplates(viewButton("ShowTemplates_Button", m_templateFrame, kTemplateWidth - 90 - kViewWidth)),
      m_showCounters(viewButton("ShowCounters_Button", m_counterFrame, kCounterWidth - 90 - kViewWidth)),
      m_chooser(new CtlCatChooser(m_categoryFrame)) {
  setObjectName(QStringLiteral("CtlSite"));
  resize(twips(10380), twips(4125));
  m_chooser->setObjectName(QStringLiteral("CategoryChooser"));
  m_chooser->setGeometry(twips(90), twips(kInputTop - 30), twips(kCategoryWidth - 180), twips(kInputHeight + 60));
  // The filter lets eventFilter see these two drop-downs lose the focus, which is when their
  // choice is stored.
  m_counter->installEventFilter(this);
  m_template->installEventFilter(this);
  // The activated signal comes only from the user's own choice, so selecting an entry in code, as
  // fillForm does, never brings up the image message.
  connect(m_counter, &QComboBox::activated, this, &CtlSite::onCounterClick);
  connect(m_template, &QComboBox::activated, this, [this] { m_template->setToolTip(m_template->currentText()); });
  connect(m_showCounters, &QPushButton::clicked, this, &CtlSite::onShowCounters);
  connect(m_showTemplates, &QPushButton::clicked, this, &CtlSite::onShowTemplates);
}

CtlSite::~CtlSite() = default;

void CtlSite::setCounterChooser(CounterChooser chooser) { counterChooser() = std::move(chooser); }

frmTemplateChooser* CtlSite::templateChooser() {
  if (!m_templateChooser) m_templateChooser = new frmTemplateChooser(this);
  return m_templateChooser;
}

QString CtlSite::durationText(int days) {
  return days == 1 ? QStringLiteral("1 day") : QString::number(days) + QStringLiteral(" days");
}

// ----- the site

void CtlSite::Init(std::shared_ptr<CGblSite> site, std::shared_ptr<Dictionary> siteData, CDatFieldLong* duration,
                   CDatFieldString* templ, CDatFieldLong* counter, CDatFieldString* category,
                   CDatFieldString* category1, ObjectRef batchItem, const QString& categoryType,
                   std::shared_ptr<Dictionary> itemSpecific1, std::shared_ptr<Dictionary> itemSpecific2,
                   QWidget* parent) {
  // Without a site nothing is touched, and an earlier binding stays as it was.
  if (!site) {
    kyErr(QStringLiteral("CtlSite.Init: no site"));
    return;
  }
  // The site goes first because it replaces the plug-in; siteControl() at the end of this method
  // must be the new one. The field pointers stored next are not owned and have to stay valid as
  // long as this control reads or writes them.
  setSite(std::move(site), categoryType);
  m_siteData = std::move(siteData);
  m_fDuration = duration;
  m_fTemplate = templ;
  m_fCounter = counter;
  m_fCategory = category;
  m_fCategory1 = category1;
  m_spec1 = std::move(itemSpecific1);
  m_spec2 = std::move(itemSpecific2);
  m_hasBatchItem = batchItem != nullptr;
  // A parent that is not a batch item editor leaves both members null, and onCounterClick then
  // skips its image check.
  m_editor = dynamic_cast<IBatchItemEditor*>(parent);
  m_editorWidget = m_editor ? parent : nullptr;
  m_categoryType = categoryType;
  if (siteControl()) siteControl()->init(m_siteData, batchItem, categoryType);
}

void CtlSite::setSite(std::shared_ptr<CGblSite> site, const QString& categoryType) {
  // The counters do not depend on the site, so they are loaded once; later sites only go back to
  // the first entry.
  if (!m_countersFilled) {
    fillCounters();
    m_countersFilled = true;
  } else {
    if (m_counter->count() > 0) m_counter->setCurrentIndex(0);
  }
  if (m_site) {
    // The earlier plug-in goes, found by its name (the earlier site's id).
    while (QWidget* old = findChild<QWidget*>(m_site->Id(), Qt::FindDirectChildrenOnly)) delete old;
  }
  // m_plugIn has to read null once the loop above has deleted its widget, otherwise the same
  // widget would be deleted twice here.
  delete m_plugIn.data();  // a plug-in that renamed itself goes as well
  m_plugIn = nullptr;
  m_isite = nullptr;

  // The site must not be null from here on; Init checks that before it calls.
  m_site = std::move(site);
  QString error;
  if (m_site->GUIClassName().trimmed().isEmpty()) {
    // A site without a plug-in of its own (the storefront): the frames alone.
    kyLog(QStringLiteral("CtlSite: the site ") + m_site->Id() + QStringLiteral(" has no plug-in"));
  } else if ((m_plugIn = SitePlugInHost::createControl(m_site->GUIClassName(), m_site->Id(), this, &error))) {
    m_isite = SitePlugInHost::siteOf(m_plugIn);
  } else {
    // A plug-in that cannot be made is reported, and the control goes on with its frames alone.
    ShellMessages::ask(kTitle, error, ShellMessages::Buttons::Ok, ShellMessages::Icon::Critical,
                       ShellMessages::Answer::Ok);
  }
  layoutParts();
  fillDurations(m_site->DurationOptions());
  fillTemplates();
  m_chooser->setSite(m_site, categoryType);
}

// The plug-in centred on top; the plug-in, the row of frames and the edges keep
// equal spaces between them; the frames share the width in equal gaps.
void CtlSite::layoutParts() {
  const int W = width();
  const int H = height();
  int w = 0, h = 0;
  if (m_plugIn) {
    // A plug-in that was given an explicit size keeps it; another one gets its size hint, since no
    // layout does that for it here.
    if (!m_plugIn->testAttribute(Qt::WA_Resized)) m_plugIn->resize(m_plugIn->sizeHint());
    w = m_plugIn->width();
    h = m_plugIn->height();
  }
  const int F = m_durationFrame->height();
  // Three equal spaces: above the plug-in, below it and under the frames. With a height of 275, a
  // plug-in of 100 and frames of 45, each is 130 / 3 = 43, and the frames start at 100 + 86 = 186.
  const int space = (H - h - F) / 3;
  if (m_plugIn) {
    m_plugIn->move((W - w) / 2, space);
    // A child made after its parent was shown stays hidden until it is shown itself.
    m_plugIn->setVisible(true);
  }
  const int top = h + 2 * space;
  QGroupBox* frames[] = {m_durationFrame, m_templateFrame, m_counterFrame, m_categoryFrame};
  int widths = 0;
  for (QGroupBox* f : frames) widths += f->width();
  // Four frames have five gaps. At the size set in the constructor, in twips, the frames take 9840
  // of 10380, which leaves 540, or 108 for each gap.
  const int g = (W - widths) / 5;
  int left = g;
  for (QGroupBox* f : frames) {
    f->move(left, top);
    left += f->width() + g;
  }
}

// The counter's number goes along as item data; selecting and storing go by that number and not by
// the name.
void CtlSite::fillCounters() {
  const QSignalBlocker quiet(m_counter);
  m_counter->clear();
  if (const auto list = KyGlobals::KyApp().memberAs<CGblCounterList>(AppMember::CounterList)) {
    for (const std::shared_ptr<CGblCounter>& c : list->Counters())
      if (c) m_counter->addItem(c->Name(), QVariant(static_cast<int>(c->num())));
  }
  if (m_counter->count() > 0) m_counter->setCurrentIndex(0);
}

void CtlSite::fillDurations(const std::vector<qint16>& days) {
  const QSignalBlocker quiet(m_duration);
  m_duration->clear();
  for (qint16 d : days) m_duration->addItem(durationText(d), QVariant(static_cast<int>(d)));
  // Qt selects the first entry added to an empty list. Taking that back keeps "no duration chosen"
  // apart from a real choice, which readForm relies on.
  m_duration->setCurrentIndex(-1);
}

// A site without template support offers only the "Blank Template" entry, if the list has one. The
// entries carry the mark that MarkTemplate adds for the version, so their text has to go through
// StripTemplateMark before it is compared or stored.
void CtlSite::fillTemplates() {
  const QSignalBlocker quiet(m_template);
  m_template->clear();
  const auto list = KyGlobals::KyApp().memberAs<CUsrTemplateList>(AppMember::TemplateList);
  if (list && m_site->supportsTemplates()) {
    for (const std::shared_ptr<CUsrTemplate>& t : list->Templates()) {
      if (!t) continue;
      QString name = t->Name();
      m_template->addItem(Utilities::MarkTemplate(name, t->version()));
    }
  } else if (list) {
    if (const std::shared_ptr<CUsrTemplate> blank = list->find(QStringLiteral("Blank Template"))) {
      QString name = blank->Name();
      m_template->addItem(Utilities::MarkTemplate(name, blank->version()));
    }
  }
  m_template->setCurrentIndex(m_template->count() > 0 ? 0 : -1);
}

// ----- showing

void CtlSite::selectCounterOf(CDatFieldLong* field) {
  if (!field) return;
  // A number that is not in the list leaves the current selection as it is.
  const int at = m_counter->findData(QVariant(field->number()));
  if (at >= 0) m_counter->setCurrentIndex(at);
}

// Compares names without their mark and takes the first match. When there is none, the selection
// stays, so a caller that wants "nothing chosen" has to clear it beforehand.
void CtlSite::selectTemplate(const QString& name) {
  for (int i = 0; i < m_template->count(); ++i) {
    if (Utilities::StripTemplateMark(m_template->itemText(i)) == name) {
      m_template->setCurrentIndex(i);
      m_template->setToolTip(m_template->itemText(i));
      return;
    }
  }
}

void CtlSite::fillForm() {
  if (!m_site) return;
  if (m_fDuration) {
    for (int i = 0; i < m_duration->count(); ++i)
      if (m_duration->itemData(i).toInt() == m_fDuration->number()) m_duration->setCurrentIndex(i);
  }
  if (m_fTemplate && m_site->supportsTemplates()) {
    const QString value = m_fTemplate->ValueText();
    // setSite has selected the first template. Clearing that for a batch item lets a stored
    // template that is no longer listed show as unset, so readForm reports it instead of silently
    // storing the first one.
    if (m_hasBatchItem && !Utilities::IsBlank(value)) m_template->setCurrentIndex(-1);
    selectTemplate(value);
  }
  if (m_fCounter) selectCounterOf(m_fCounter);
  if (m_fCategory) m_chooser->setCategory(m_site->Category(m_fCategory->ValueText()));
  // Has to follow setCategory, because setSecondCategory appends its number to the text that is
  // already in the box.
  if (m_site->TwoCategories() && m_fCategory1) m_chooser->setSecondCategory(m_site->Category(m_fCategory1->ValueText()));
  if (m_hasBatchItem && m_site->SupportsItemSpecific()) {
    if (m_spec1) m_chooser->setItemSpecific1(m_spec1);
    if (m_spec2) m_chooser->setItemSpecific2(m_spec2);
    // The order matters: the record's dictionaries are in place first, then the button is switched
    // on, because ValidateItemSpecifics returns at once while it is off.
    m_chooser->setSpecEnabled(true);
    m_chooser->ValidateItemSpecifics();
  } else {
    m_chooser->setSpecEnabled(false);
  }
  if (siteControl()) siteControl()->FillForm();
}

// ----- reading

void CtlSite::readCategories(bool& isValid, ISiteNotifier* notifier, bool multi) {
  const QString text = m_chooser->CategoryText();
  // When several items are edited, a blank category means "leave it alone", so neither field is
  // written.
  if (multi && Utilities::IsBlank(text)) return;
  const QString name = m_site->FullName() + QStringLiteral("Category");
  // The plug-in's category type takes precedence over the one given to Init.
  const QString type = siteControl() ? siteControl()->categoryType() : m_categoryType;
  auto invalid = [&](const QString& reason) {
    if (notifier) notifier->DataInvalid(name, m_categoryFrame, reason);
  };
  const CtlCatChooser::Node cat = m_chooser->Category();
  QString reason;
  if (!cat)
    reason = QStringLiteral("Category not valid");
  else if (m_site->FixedTLC() && type != cat->CatType())
    reason = QStringLiteral("Category belongs to a different top-level category");
  if (!reason.isEmpty()) {
    // Outside a batch item the category may be left out: blank text empties both fields and counts
    // as valid. Any other problem is reported there with the general reason, while a batch item
    // keeps the specific one.
    if (!m_hasBatchItem) {
      if (Utilities::IsBlank(text)) {
        if (notifier) notifier->DataClear(m_categoryFrame);
        setText(m_fCategory, QString());
        setText(m_fCategory1, QString());
        return;
      }
      reason = QStringLiteral("Category not valid");
    }
    isValid = false;
    invalid(reason);
    return;
  }
  const QStringList parts = text.split(QLatin1Char(','));
  setText(m_fCategory, parts[0].trimmed());
  if (notifier) notifier->DataClear(m_categoryFrame);
  // A second number is taken only from exactly two parts: "123" and "1, 2, 3" both empty the
  // second field.
  if (parts.size() != 2) {
    setText(m_fCategory1, QString());
    return;
  }
  const QString first = parts[0].trimmed();
  const QString second = parts[1].trimmed();
  setText(m_fCategory1, second);
  const CtlCatChooser::Node cat1 = m_chooser->SecondCategory();
  // The comparison uses the trimmed texts, so "123, 123" is found. "123," stores an empty second
  // number and reports nothing. The type is compared last, when the tests before it have made sure
  // that cat1 exists.
  if (first == second)
    invalid(QStringLiteral("First and second category should be different"));
  else if (!second.isEmpty() && !cat1)
    invalid(QStringLiteral("Second category not valid"));
  else if (!second.isEmpty() && m_site->FixedTLC() && type != cat1->CatType())
    invalid(QStringLiteral("Second category belongs to a different top-level category"));
}

// Reads on after a failure so that the notifier hears of each problem in one pass. The steps in
// this method only ever clear isValid, so the caller starts with it set to true.
void CtlSite::readForm(bool& isValid, ISiteNotifier* notifier) {
  if (!m_site) return;
  readCategories(isValid, notifier, false);
  m_chooser->ReadItemSpecifics(isValid, notifier);

  if (m_template->currentIndex() >= 0) {
    setText(m_fTemplate, Utilities::StripTemplateMark(m_template->currentText()));
    // Takes away the mark that an earlier failed read may have left on the frame.
    if (notifier) notifier->DataClear(m_templateFrame);
  } else if (m_hasBatchItem) {
    isValid = false;
    if (notifier) notifier->DataInvalid(QStringLiteral("Template"), m_templateFrame, QStringLiteral("Template not set"));
  }

  if (m_counter->currentIndex() >= 0) setNumber(m_fCounter, m_counter->currentData().toInt());

  if (m_duration->currentIndex() >= 0) {
    setNumber(m_fDuration, m_duration->currentData().toInt());
    if (notifier) notifier->DataClear(m_durationFrame);
  } else if (m_hasBatchItem) {
    // A missing duration is an error only while the seller could choose one. Asking relative to
    // this control leaves out whether the control itself or a window around it is disabled.
    if (m_duration->isEnabledTo(this) && m_durationFrame->isEnabledTo(this)) {
      isValid = false;
      if (notifier) notifier->DataInvalid(QStringLiteral("Duration"), m_durationFrame, QStringLiteral("Duration not set"));
    } else if (m_duration->count() > 0) {
      // A store listing without a choice takes the list's first duration.
      setNumber(m_fDuration, m_duration->itemData(0).toInt());
    }
  }

  if (siteControl()) siteControl()->ReadForm(isValid, notifier);
}

// The variant for several items: a drop-down without a choice leaves its field unchanged and is
// not reported, where readForm would reject it for a batch item.
void CtlSite::readFormMulti(bool& isValid, ISiteNotifier* notifier) {
  if (!m_site) return;
  readCategories(isValid, notifier, true);
  m_chooser->ReadItemSpecifics(isValid, notifier);
  if (m_template->currentIndex() >= 0) setText(m_fTemplate, Utilities::StripTemplateMark(m_template->currentText()));
  if (m_counter->currentIndex() >= 0) setNumber(m_fCounter, m_counter->currentData().toInt());
  if (m_duration->currentIndex() >= 0) setNumber(m_fDuration, m_duration->currentData().toInt());
  if (siteControl()) siteControl()->ReadForm(isValid, notifier);
}

// ----- listing kinds

void CtlSite::EnableSiteControls(qint16 n) {
  if (!siteControl() || !m_site) return;
  siteControl()->EnableControls(n);
  // Only kinds 1 and 2 have a duration list of their own here; for other values the list stays as
  // it is.
  if (n != 1 && n != 2) return;
  // The choice is remembered in days because refilling clears it and the same duration may sit at
  // another index in the new list.
  const bool chosen = m_duration->currentIndex() >= 0;
  const int days = chosen ? m_duration->currentData().toInt() : 0;
  fillDurations(n == 1 ? m_site->DurationOptions() : m_site->FPDurationOptions());
  // findData gives -1 when the new list lacks the duration, which leaves nothing chosen: 7 days
  // stays chosen only if the new list also has 7.
  if (chosen) m_duration->setCurrentIndex(m_duration->findData(QVariant(days)));
}

void CtlSite::EnableDuration(bool enabled) {
  m_durationFrame->setEnabled(enabled);
  m_duration->setEnabled(enabled);
}

// The first entry counts as no counter, just as an empty selection does; onCounterClick makes the
// same exception for index 0.
bool CtlSite::IsCounterSet() const { return m_counter->currentIndex() > 0; }

// ----- the counter and template lists

bool CtlSite::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and then passed on, so the drop-downs still handle the loss of
  // focus themselves.
  if (event->type() == QEvent::FocusOut) {
    if (watched == m_counter) storeCounter();
    if (watched == m_template) storeTemplate();
  }
  return QWidget::eventFilter(watched, event);
}

void CtlSite::onCounterClick() {
  if (!m_fCounter || !m_site) return;
  const int index = m_counter->currentIndex();
  if (m_counter->currentData().toInt() == m_fCounter->number()) return;
  if (!m_editor || !m_editorWidget) return;
  // On such a site a counter takes the place of one image. With a maximum of 4 images, an item
  // that has 5 can only keep the first entry; another choice is refused and the recorded counter
  // is selected again. An accepted choice is not stored here but when the focus leaves or the form
  // is read.
  if (m_site->ExtraImageForCounter() && m_editor->ImagesNumber() == m_site->maxImages() + 1 && index != 0) {
    ShellMessages::ask(kTitle, QStringLiteral("For this site, counter can be set only if you delete one image !"),
                       ShellMessages::Buttons::Ok, ShellMessages::Icon::Information, ShellMessages::Answer::Ok);
    selectCounterOf(m_fCounter);
  }
}

void CtlSite::storeCounter() {
  if (m_fCounter && m_counter->currentIndex() >= 0) setNumber(m_fCounter, m_counter->currentData().toInt());
}

// Unlike storeCounter, an empty selection is written too and empties the field.
void CtlSite::storeTemplate() {
  if (!m_fTemplate) return;
  setText(m_fTemplate,
          m_template->currentIndex() >= 0 ? Utilities::StripTemplateMark(m_template->currentText()) : QString());
}

void CtlSite::onShowCounters() {
  if (const CounterChooser& choose = counterChooser()) {
    const int chosen = choose(m_counter->currentIndex());
    // The chooser takes and returns an index of this drop-down; a result outside the list, such as
    // -1, keeps the current choice.
    if (chosen >= 0 && chosen < m_counter->count()) m_counter->setCurrentIndex(chosen);
  }
  // Stored directly, since selecting an entry in code does not send the activated signal.
  storeCounter();
}

void CtlSite::onShowTemplates() {
  if (!m_site) return;
  if (m_site->supportsTemplates()) {
    frmTemplateChooser* chooser = templateChooser();
    chooser->Init(m_fCounter, m_site->Id());
    // The dialog works with template names without their mark, the form in which the field stores
    // them.
    chooser->setGetSelection(m_template->currentIndex() >= 0 ? Utilities::StripTemplateMark(m_template->currentText())
                                                             : QString());
    chooser->Reload();
    chooser->exec();
    const QString chosen = chooser->GetSelection();
    // An empty result keeps the present template, which is then stored again below.
    if (!chosen.isEmpty()) selectTemplate(chosen);
  } else {
    ShellMessages::ask(kTitle,
                       QStringLiteral("QdPro provides a white template for ") + m_site->FullName() +
                           QStringLiteral(" Auctions due to file size limitations."),
                       ShellMessages::Buttons::Ok, ShellMessages::Icon::Information, ShellMessages::Answer::Ok);
  }
  storeTemplate();
}

// ----- the focused input

QWidget* CtlSite::activeChild() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !isAncestorOf(focus)) return nullptr;
  return focus;
}

QString CtlSite::ActiveControlText() const {
  QWidget* focus = activeChild();
  if (!focus) return QString();
  // Inside the plug-in, the plug-in decides: unless it forwards its text, the result is empty and
  // its inner widgets are not examined.
  if (m_plugIn && (focus == m_plugIn || m_plugIn->isAncestorOf(focus)))
    return siteControl() && siteControl()->ForwardsActiveControlText() ? siteControl()->ActiveControlText() : QString();
  if (auto* combo = qobject_cast<QComboBox*>(focus)) return combo->currentText();
  if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
    // The line edit of an editable drop-down gives the whole text of the drop-down, while a plain
    // line edit gives just its selection.
    if (auto* combo = qobject_cast<QComboBox*>(edit->parentWidget())) return combo->currentText();
    return edit->selectedText();
  }
  return QString();
}

void CtlSite::setActiveControlText(const QString& value) {
  QWidget* focus = activeChild();
  if (!focus) return;
  if (m_plugIn && (focus == m_plugIn || m_plugIn->isAncestorOf(focus))) {
    if (siteControl() && siteControl()->ForwardsActiveControlText()) siteControl()->setActiveControlText(value);
    return;
  }
  auto* edit = qobject_cast<QLineEdit*>(focus);
  // Drop-downs are not written to, although ActiveControlText reads them.
  if (!edit || qobject_cast<QComboBox*>(edit->parentWidget())) return;
  // Inserting replaces the selection, so the selected characters are subtracted. With 32760
  // characters, 10 of them selected, a value of 18 just fits (32768); one of 19 is dropped whole,
  // not cut.
  if (value.size() + edit->text().size() - edit->selectedText().size() <= kMaxText) edit->insert(value);
}

}  // namespace ky
