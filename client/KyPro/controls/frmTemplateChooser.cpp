/*
 * Lets the user pick a saved template by name and shows a sample listing built with it. Reload
 * refills a stale list, selects a row and calls runPreview, as does a click on a row with another
 * name. runPreview numbers the run, and attempt renders the page, coming back through the event
 * loop while the view is busy. m_selection carries the wanted name in, the previewed name while
 * the window is open and the chosen name out. Init comes before Reload if the preview is to show
 * its counter and site.
 */
#include "controls/frmTemplateChooser.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/IListingTemplate.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/CDumbDatItem.h"
#include "service/CUsrTemplate.h"
#include "service/CUsrTemplateList.h"
#include "shell/IHtmlView.h"
#include "shell/Utilities.h"
#include "ui/Twips.h"

namespace ky {
namespace {

const QString kSampleTitle = QStringLiteral("Your Item's Title Appears Here");
const QString kSampleDescription =
    QStringLiteral("Your item's description appears in this area.<p> ") +
    QStringLiteral("To achieve the look that works best for your listing you can control the following:") +
    QStringLiteral("<ul><li> Choose from a variety of different layouts for your images and description text</li>") +
    QStringLiteral("<li> Change the <i>style</i>, <font color=red>color</font> and <tt>font</tt> of your listing "
                   "text.</li>") +
    QStringLiteral("<li> If this is a fully-customizable template, you can also change every color, border, image "
                   "and font characteristic used in this template, without needing to know a single bit of "
                   "HTML!</li></ul>") +
    QStringLiteral("You can also end every description with a closing message such as \"Good Luck!\": set it as "
                   "the \"Default Listing Text\" on the \"Global Preferences\" page.");

std::shared_ptr<CUsrTemplateList> savedTemplates() {
  return KyGlobals::KyApp().memberAs<CUsrTemplateList>(AppMember::TemplateList);
}

// A link label: the text underlined, the page opened through the signed-in address.
QLabel* linkLabel(const QString& text, const QString& keyword, QWidget* parent) {
  // Both values go in with one arg call, so a percent sign in the first is not taken for a place
  // marker. The keyword is the link's target, which linkActivated hands on to browsego.
  auto* l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(keyword, text.toHtmlEscaped()), parent);
  l->setTextFormat(Qt::RichText);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  QObject::connect(l, &QLabel::linkActivated, l, [](const QString& page) { KyGlobals::browsego(page); });
  return l;
}

}  // namespace

frmTemplateChooser::frmTemplateChooser(QWidget* parent)
    : QDialog(parent),
      m_list(new QListWidget(this)),
      m_area(new QWidget(this)),
      m_ok(new QPushButton(tr("OK"), this)),
      m_cancel(new QPushButton(tr("Cancel"), this)),
      m_select(new QLabel(tr("Select the template you prefer from the left, then select OK."), this)),
      m_marked(new QLabel(tr("Templates marked with an asterisk (*) are not fully customizable."), this)),
      m_custom(new QLabel(tr("To create or edit your custom templates, please go to"), this)),
      m_learnMore(linkLabel(tr("Learn More"), QStringLiteral("tmpl_tutorial"), this)),
      m_preferences(linkLabel(tr("Template Preferences"), QStringLiteral("custom_templates"), this)) {
  setObjectName(QStringLiteral("frmTemplateChooser"));
  setWindowTitle(tr("Template Chooser"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  QFont bold(QStringLiteral("MS Sans Serif"));
  bold.setPointSizeF(8.25);
  bold.setBold(true);
  setFont(bold);
  m_list->setObjectName(QStringLiteral("ListTemplateName"));
  m_area->setObjectName(QStringLiteral("TemplateViewerX"));
  m_ok->setObjectName(QStringLiteral("BackToItem_Button"));
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  m_learnMore->setObjectName(QStringLiteral("lnkLearnMore"));
  m_preferences->setObjectName(QStringLiteral("lnkTemplatePreferences"));
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(9);
  m_ok->setFont(arial);
  m_ok->setDefault(true);
  m_ok->setAutoDefault(true);
  m_cancel->setAutoDefault(false);
  m_list->setGeometry(twips(120), twips(120), twips(2175), twips(5535));
  m_area->setGeometry(twips(2400), twips(120), twips(7695), twips(5535));
  // The area stays hidden: it only keeps the rectangle that makeViewReady and layoutParts give to
  // the HTML view.
  m_area->setVisible(false);
  for (QPushButton* b : {m_ok, m_cancel}) b->resize(twips(1215), twips(375));
  resize(twips(10665), twips(6645));
  setMinimumSize(minimumWindowSize());

  connect(m_list, &QListWidget::itemSelectionChanged, this, &frmTemplateChooser::onListClick);
  connect(m_ok, &QPushButton::clicked, this, &frmTemplateChooser::onOk);
  connect(m_cancel, &QPushButton::clicked, this, &frmTemplateChooser::reject);
  // A hidden window gets its resize event only when it is shown, so the parts are placed once
  // here.
  layoutParts();
}

frmTemplateChooser::~frmTemplateChooser() {
  m_view.reset();
  if (m_samples) m_samples->ObjectCleanup();
  if (m_noCounter) ObjectDelete(m_noCounter);
}

QSize frmTemplateChooser::minimumWindowSize() { return {twips(9500), twips(3500)}; }

void frmTemplateChooser::Init(CDatFieldLong* counter, const QString& siteId) {
  m_counter = counter;
  m_siteId = siteId;
}

void frmTemplateChooser::fillList() {
  m_list->clear();
  const std::shared_ptr<CUsrTemplateList> list = savedTemplates();
  if (!list) return;
  for (const std::shared_ptr<CUsrTemplate>& t : list->Templates()) {
    if (!t) continue;
    QString name = t->Name();
    m_list->addItem(Utilities::MarkTemplate(name, t->version()));
  }
}

void frmTemplateChooser::Reload() {
  {
    // Filling the list and setting the row would otherwise raise itemSelectionChanged and run
    // onListClick, with a preview of its own and a change of focus.
    const QSignalBlocker quiet(m_list);
    if (m_reload) fillList();
    int at = 0;
    if (const std::shared_ptr<CUsrTemplateList> list = savedTemplates()) {
      const auto templates = list->Templates();
      // The search runs to the end, so the last of several templates with the same name wins; with
      // no match the row stays 0.
      for (size_t i = 0; i < templates.size(); ++i)
        if (templates[i] && templates[i]->Name() == m_selection) at = static_cast<int>(i);
    }
    if (at < m_list->count()) {
      m_list->setCurrentRow(at);
      m_lastClicked = m_list->item(at)->text();
    }
  }
  // Runs even when the name is the same as before, because Init may have changed the counter or
  // the site since the last preview.
  runPreview();
  m_reload = false;
}

void frmTemplateChooser::onListClick() {
  // Selecting the item and setting the focus below can raise the signal again; the flag stops that
  // second pass.
  if (m_inClick) return;
  m_inClick = true;
  QListWidgetItem* item = m_list->currentItem();
  if (item) {
    m_lastClicked = item->text();
    // The row text may carry the mark while m_selection does not, so the mark comes off before
    // they are compared. The same name again builds no new preview.
    if (Utilities::StripTemplateMark(m_lastClicked) != m_selection) runPreview();
    if (!m_reload) {
      m_list->setCurrentItem(item);
      m_list->setEnabled(true);
      m_list->setFocus();
    }
  }
  m_inClick = false;
}

void frmTemplateChooser::runPreview() {
  // No row has been taken yet, as when the list is empty on first use.
  if (m_lastClicked.isEmpty()) return;
  m_selection = Utilities::StripTemplateMark(m_lastClicked);
  int tries = 100;
  if (const std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg()) tries = cfg->NumberOfTemplateBusyRetries();
  // The new number ends earlier runs: if run 4 still has an attempt queued, m_run is now 5 and
  // that attempt returns at its first check.
  attempt(tries, ++m_run);
}

void frmTemplateChooser::makeViewReady() {
  // An idle view is used again; only a missing or busy one is replaced. The new view may itself be
  // busy, so attempt asks once more afterwards.
  if (m_view && !m_view->Busy()) return;
  // Painting is held back so that the gap between the old view and the new one is not seen.
  setUpdatesEnabled(false);
  m_view.reset();
  m_view = IHtmlView::create(this);
  if (m_view && m_view->widget()) {
    QWidget* w = m_view->widget();
    w->setObjectName(QStringLiteral("mytempl"));
    w->setGeometry(m_area->geometry());
    // A child added to a window that is already showing stays hidden until it is shown itself.
    w->setVisible(true);
  }
  setUpdatesEnabled(true);
}

// One attempt of the preview; a busy view is replaced and the next attempt waits
// until the pending events have run. A later preview ends the attempts of an
// earlier one.
void frmTemplateChooser::attempt(int left, quint64 run) {
  // With 100 tries the attempts run with left at 100 down to 1, and the call with 0 gives up.
  if (run != m_run || left <= 0) return;
  const std::shared_ptr<CUsrTemplateList> list = savedTemplates();
  // Looked up afresh on each attempt, so a template that has left the list meanwhile ends the run
  // without a page.
  const std::shared_ptr<IListingTemplate> templ = list ? list->Template(m_selection) : nullptr;
  if (!templ) return;
  makeViewReady();
  if (!m_view) return;
  if (m_view->Busy()) {
    // The window is the timer's context object, so a queued attempt is dropped if the window is
    // destroyed first.
    QTimer::singleShot(0, this, [this, left, run] { attempt(left - 1, run); });
    return;
  }

  // The sample item is built once and kept. The order of its fields matters: BodyPreviewed below
  // gets the title from place 0 and the description from place 1.
  if (!m_samples) {
    m_samples = CDumbDatItem::create();
    auto title = CDatFieldString::create();
    title->init(m_samples.get(), QStringLiteral("title"), QStringLiteral("Title"), QString(), 0, QString(), true);
    title->SetRawValue(Variant(kSampleTitle));
    auto desc = CDatFieldString::create();
    desc->init(m_samples.get(), QStringLiteral("desc"), QStringLiteral("Description"), QString(), 0, QString(), true);
    desc->SetRawValue(Variant(kSampleDescription));
    m_samples->Fields().push_back(title);
    m_samples->Fields().push_back(desc);
  }
  IDatField* counter = m_counter;
  if (!counter) {
    if (!m_noCounter) {
      m_noCounter = CDatFieldLong::create();
      m_noCounter->init(nullptr, QStringLiteral("CounterStyle"), QStringLiteral("Counter"));
    }
    counter = m_noCounter.get();
  }

  // These values hold when there are no preferences: no checkout and no shipping rows.
  bool checkout = false;
  std::vector<QStringList> shipping;
  if (const std::shared_ptr<CUsrPrefs> prefs = KyGlobals::KyApp().memberAs<CUsrPrefs>(AppMember::UsrPrefs)) {
    checkout = prefs->UseKyCheckout()->flag();
    QStringList pairs;
    const struct {
      CDatFieldBoolean* option;
      IDatField* carrier;
      IDatField* amount;
    } rows[] = {{prefs->ShipOption1(), prefs->ShipCarrier1(), prefs->ShipAmount1()},
                {prefs->ShipOption2(), prefs->ShipCarrier2(), prefs->ShipAmount2()},
                {prefs->ShipOptionCust(), prefs->ShipCarrierCust(), prefs->ShipAmountCust()},
                {prefs->ShipOptionCust1(), prefs->ShipCarrierCust1(), prefs->ShipAmountCust1()}};
    // Each option that is switched on adds two strings, carrier then amount, to one flat list.
    // With the first two options on, shipping holds a single list of four strings; with none on it
    // stays empty.
    for (const auto& r : rows)
      if (r.option->flag()) pairs << r.carrier->ValueText() << r.amount->ValueText();
    if (!pairs.isEmpty()) shipping.push_back(pairs);
  }
  const Dictionary none;
  m_view->setHtml(templ->BodyPreviewed(counter, nullptr, m_samples->Fields()[0].get(), m_samples->Fields()[1].get(),
                                       m_siteId, checkout, none, none, nullptr, false, QString(), shipping));
}

void frmTemplateChooser::layoutParts() {
  const int listWidth = m_list->width();
  QRect area = m_area->geometry();
  // setLeft moves the left edge and leaves the right one, which changes the width, so the width is
  // set after it. In a window 10665 twips wide with a list of 2175, the area starts at 2305 and is
  // 8190 wide.
  area.setLeft(m_list->x() + listWidth + twips(10));
  area.setWidth(std::max(0, width() - twips(300) - listWidth));
  // The 1550 twips taken off leave room under the list for the labels and buttons: a height of
  // 6645 gives a list of 5095. In a window lower than 1170 the heights stay as they were.
  if (height() >= twips(1170)) {
    m_list->resize(listWidth, std::max(0, height() - twips(1550)));
    area.setHeight(m_list->height());
  }
  m_area->setGeometry(area);
  // QRect's bottom is the last row inside the rectangle, so one more is the first row below it.
  const int below = area.bottom() + 1;
  // The labels take their text's size first, because the two links are placed by the width of the
  // label before them.
  m_select->adjustSize();
  m_marked->adjustSize();
  m_custom->adjustSize();
  m_learnMore->adjustSize();
  m_preferences->adjustSize();
  m_select->move(area.left(), below + twips(200));
  m_marked->move(area.left(), m_select->y() + twips(220));
  m_learnMore->move(m_marked->x() + m_marked->width() + twips(60), m_marked->y());
  m_custom->move(area.left(), m_marked->y() + twips(220));
  m_preferences->move(m_custom->x() + m_custom->width() + twips(60), m_custom->y());
  // Cancel ends near the area's right edge and OK stands one button width and 120 twips further
  // left.
  m_ok->move(area.right() - 2 * m_ok->width() - twips(120), below + twips(360));
  m_cancel->move(area.right() - m_cancel->width(), m_ok->y());
  if (m_view && m_view->widget()) m_view->widget()->setGeometry(area);
}

void frmTemplateChooser::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A minimised window's size says nothing about the layout, and the check below would try to
  // enlarge it.
  if (isMinimized()) return;
  const QSize floor = minimumWindowSize();
  if (width() < floor.width() || height() < floor.height()) {
    // The new size brings another resize event, and that one lays out the parts.
    resize(std::max(width(), floor.width()), std::max(height(), floor.height()));
    return;
  }
  layoutParts();
}

void frmTemplateChooser::onOk() {
  QListWidgetItem* item = m_list->currentItem();
  // The name comes from the current row, not from the last preview. With no row it is empty,
  // though the result is still Accepted.
  m_selection = item ? Utilities::StripTemplateMark(item->text()) : QString();
  done(QDialog::Accepted);
}

// Closing from the window's menu chooses, as OK does.
void frmTemplateChooser::closeEvent(QCloseEvent* event) {
  onOk();
  event->accept();
}

void frmTemplateChooser::reject() {
  // Cleared before the dialog ends, so whoever reads GetSelection afterwards finds no name. Escape
  // comes this way too.
  m_selection.clear();
  QDialog::reject();
}

}  // namespace ky
