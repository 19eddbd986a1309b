/*
 * Builds an entry form for the attributes of a domain and turns what the seller enters into stored
 * values and back. FillControl() creates a row per attribute, then restores the stored values;
 * ReadControl() and ValidateControl() read the widgets again through valueText(). Visibility,
 * choices and required marks live in m_state: a pick is passed to its ProcessDependencies(), and
 * the signals it raises come back to the onUpdate handlers, which adjust the widgets. An attribute
 * that is not visible is neither read nor validated. The widgets and their Input records last
 * until the next FillControl().
 */
#include "controls/CtlAttributes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/CGblEbayAttribute.h"
#include "app/CGblEbayDomain.h"
#include "app/CGblSiteCatOrGrp.h"
#include "app/CKyAppConst.h"
#include "app/EbayDomainState.h"
#include "app/KyGlobals.h"
#include "controls/CtlDateInput.h"
#include "foundation/host/Utilities.h"
#include "ui/Twips.h"

namespace ky {
namespace {

// Places of the parts, in twips, as the control was laid out.
constexpr int kLabelLeft = 120, kLabelWidth = 2055, kLabelHeight = 255, kLinkWidth = 1935;
constexpr int kInputLeft = 2400, kInputWidth = 2055;
constexpr int kOtherLeft = 4560;
constexpr int kComboHeight = 315, kTextHeight = 285, kCheckHeight = 195, kDateHeight = 315, kMultiHeight = 840;
// The first row starts below the title, which ends at 240 + 900 = 1140.
constexpr int kFirstTop = 1200, kFrameWidth = 6855, kControlWidth = 7095;

// The choice whose text the seller types into the extra box beside the input.
const QString kOtherId = QStringLiteral("-6");
// A combo entry with this id counts as no answer when the control is read.
const QString kNoValueId = QStringLiteral("-10");
// Names of the properties kept on the widgets: the attribute's id, a check box's choice id, its
// text before "&" is doubled, and a link's target. A label that has the target property is what
// eventFilter() takes for a link.
const char* const kDataField = "dataField";
const char* const kTag = "tag";
const char* const kCaption = "caption";
const char* const kDest = "dest";

void place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

// A choice text as a caption: "&" shows as itself, never as a shortcut mark.
QString captionOf(const QString& text) {
  // "Bed & Bath" becomes "Bed && Bath". The unchanged text is kept in the caption property, since
  // that is the one to be stored.
  QString c = text;
  return c.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

// The widgets of one attribute. At most one of combo, multi, text, date and checks is filled,
// depending on kind, and the code tells the kinds apart by which pointer is set. The widgets are
// children of the frame and are deleted by clearInputs(), not by this record.
struct CtlAttributes::Input {
  std::shared_ptr<const CGblEbayAttribute> attr;
  QString kind;
  QLabel* label = nullptr;
  bool link = false;
  QComboBox* combo = nullptr;
  QListWidget* multi = nullptr;
  QLineEdit* text = nullptr;
  CtlDateInput* date = nullptr;
  std::vector<QCheckBox*> checks;
  QLineEdit* other = nullptr;
};

CtlAttributes::CtlAttributes(QWidget* parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_frame(new QFrame), m_title(new QPlainTextEdit(m_frame)) {
  setObjectName(QStringLiteral("CtlAttributes"));
  m_frame->setObjectName(QStringLiteral("AttrFrame"));
  m_title->setObjectName(QStringLiteral("txtTitle"));
  m_title->setReadOnly(true);
  m_title->setFrameShape(QFrame::NoFrame);
  m_title->setFocusPolicy(Qt::NoFocus);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  QPalette pal = m_title->palette();
  // The read-only title takes the button colour as its background, so it looks like a caption and
  // not like a field to type in.
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  m_title->setPalette(pal);
  place(m_title, 120, 240, 6615, 900);
  m_frameHeight = kFirstTop + 300;
  m_frame->resize(twips(kFrameWidth), twips(m_frameHeight));
  // The frame was made without a parent; the scroll area becomes its owner here.
  m_scroll->setWidget(m_frame);
  m_scroll->setWidgetResizable(false);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_scroll);
  // Comes last because sizeHint() needs the frame height set above.
  resize(sizeHint());
}

// Defined here, where Input is a complete type, because destroying m_inputs needs its definition.
CtlAttributes::~CtlAttributes() = default;

int CtlAttributes::contentHeight() const { return twips(m_frameHeight); }

// Leaves room for the vertical scroll bar beside the content. The height follows the content up to
// kMaxShownHeight; beyond that the rows scroll.
QSize CtlAttributes::sizeHint() const {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return {twips(kControlWidth) + bar, std::min(contentHeight(), kMaxShownHeight)};
}

// ----- filling

void CtlAttributes::FillControl(std::shared_ptr<const CGblEbayDomain> domain,
                                std::shared_ptr<const CGblSiteCatOrGrp> category, const Dictionary& values) {
  // While this is set, the handlers for the seller's picks return at once, so restoring values is
  // not taken for input. The old widgets are deleted before the state their handlers use is
  // replaced.
  m_filling = true;
  clearInputs();
  m_domain = std::move(domain);
  m_category = std::move(category);
  m_state.reset();
  if (m_domain) {
    // Connected before build(), so later changes of the state find their handlers. A signal for an
    // attribute that has no row yet is ignored, as inputOf() does not find it.
    m_state = std::make_unique<EbayDomainState>(m_domain);
    connect(m_state.get(), &EbayDomainState::UpdateVisibility, this, &CtlAttributes::onUpdateVisibility);
    connect(m_state.get(), &EbayDomainState::UpdateValues, this, &CtlAttributes::onUpdateValues);
    connect(m_state.get(), &EbayDomainState::CheckRequired, this, &CtlAttributes::onCheckRequired);
    build();
  }
  const QString path = KyGlobals::GetCategoryTooltipText(m_category.get());
  m_title->setPlainText(path + QLatin1Char('\n') + (m_domain ? m_domain->promoTop() : QString()));
  m_title->setToolTip(path);
  showValues(values);
  m_filling = false;
  updateGeometry();
}

// The title is not in m_created and so survives a refill. Pointers got earlier from comboOf() and
// its like are dangling after this.
void CtlAttributes::clearInputs() {
  for (QWidget* w : m_created) delete w;
  m_created.clear();
  m_inputs.clear();
  m_byId.clear();
}

// Works in two passes: the first creates the rows and sets the defaults, the second connects the
// widgets and shows those whose attribute is visible. Each kind of widget has its own counter from
// 0, used both in the object name and as the index kept in the attribute's state.
void CtlAttributes::build() {
  const CKyAppConst c;
  int top = kFirstTop;
  int labels = 0, links = 0, combos = 0, texts = 0, checks = 0, dates = 0, multis = 0, others = 0;
  // Every widget of a row has to pass through here, or clearInputs() would leave it on the frame
  // at the next fill.
  auto made = [this](QWidget* w, const QString& aid) {
    w->setProperty(kDataField, aid);
    m_created.push_back(w);
    return w;
  };
  // Makes the box for a free text if the attribute allows one. It stays hidden until the entry
  // "-6" is chosen.
  auto otherBox = [&](Input& in, int at) {
    if (!in.attr->Other()) return;
    in.other = new QLineEdit(m_frame);
    in.other->setObjectName(QStringLiteral("AttrOther_%1").arg(others));
    made(in.other, in.attr->AId());
    place(in.other, kOtherLeft, at, kInputWidth, kTextHeight);
    in.other->hide();
    m_state->state(*in.attr).setOtherIndex(static_cast<qint16>(others++));
  };

  m_inputs.reserve(m_domain->attributes().size());
  for (const auto& attr : m_domain->attributes()) {
    EbayAttributeState& st = m_state->state(*attr);
    // Has to come first: the choices, the limits and the visibility used below are read from this
    // state.
    st.SetDefaults();
    Input in;
    in.attr = attr;
    in.kind = attr->ControlType();
    const QString aid = attr->AId();
    const QString labelKind = attr->LabelType();
    // An attribute with any other label type gets no label, which is why later code checks the
    // pointer before using it.
    if (labelKind == c.ATTR_TYPE_LABEL() || labelKind == c.ATTR_TYPE_LINK()) {
      in.link = labelKind == c.ATTR_TYPE_LINK();
      in.label = new QLabel(attr->FullName(), m_frame);
      made(in.label, aid);
      in.label->setWordWrap(false);
      if (in.link) {
        in.label->setObjectName(QStringLiteral("AttrLink_%1").arg(links));
        place(in.label, kLabelLeft, top, kLinkWidth, kLabelHeight);
        QFont f = in.label->font();
        f.setUnderline(true);
        in.label->setFont(f);
        in.label->setCursor(Qt::PointingHandCursor);
        // The label becomes clickable through the event filter, which reads its target from this
        // property.
        in.label->setProperty(kDest, attr->HelpText());
        in.label->installEventFilter(this);
        st.setLinkIndex(static_cast<qint16>(links++));
      } else {
        in.label->setObjectName(QStringLiteral("AttrLabel_%1").arg(labels));
        place(in.label, kLabelLeft, top, kLabelWidth, kLabelHeight);
        st.setLabelIndex(static_cast<qint16>(labels++));
      }
    }

    if (in.kind == c.ATTR_TYPE_COMBO()) {
      in.combo = new QComboBox(m_frame);
      in.combo->setObjectName(QStringLiteral("AttrCombo_%1").arg(combos));
      made(in.combo, aid);
      place(in.combo, kInputLeft, top, kInputWidth, kComboHeight);
      st.setControlIndex(static_cast<qint16>(combos++));
      fillEntries(in);
      // With nothing to choose from, the attribute is made invisible, so it is also left out of
      // reading and validation.
      if (in.combo->count() == 0) st.SetVisible(false);
      otherBox(in, top);
      // A combo is 315 high, so a step of 400 leaves 85 twips between rows. The list below keeps
      // the same gap with 840 + 85 = 925.
      top += 400;
    } else if (in.kind == c.ATTR_TYPE_MULTI()) {
      in.multi = new QListWidget(m_frame);
      in.multi->setObjectName(QStringLiteral("AttrMulti_%1").arg(multis));
      in.multi->setSelectionMode(QAbstractItemView::ExtendedSelection);
      made(in.multi, aid);
      place(in.multi, kInputLeft, top, kInputWidth, kMultiHeight);
      st.setControlIndex(static_cast<qint16>(multis++));
      fillEntries(in);
      if (in.multi->count() == 0) st.SetVisible(false);
      otherBox(in, top);
      top += 925;
    } else if (in.kind == c.ATTR_TYPE_TEXT()) {
      in.text = new QLineEdit(m_frame);
      in.text->setObjectName(QStringLiteral("AttrText_%1").arg(texts));
      made(in.text, aid);
      place(in.text, kInputLeft, top, kInputWidth, kTextHeight);
      st.setControlIndex(static_cast<qint16>(texts++));
      top += 400;
    } else if (in.kind == c.ATTR_TYPE_DATE()) {
      in.date = new CtlDateInput(m_frame);
      in.date->setObjectName(QStringLiteral("AttrDate_%1").arg(dates));
      made(in.date, aid);
      place(in.date, kInputLeft, top, kInputWidth, kDateHeight);
      st.setControlIndex(static_cast<qint16>(dates++));
      QString first, last;
      // The limits are years and the range covers them whole: "1990" and "2005" allow 1 January
      // 1990 to 31 December 2005.
      if (st.GetChoicesLimit(first, last))
        in.date->setRange(QDate(first.toInt(), 1, 1), QDate(last.toInt(), 12, 31));
      top += 400;
    } else if (in.kind == c.ATTR_TYPE_CHECK()) {
      // Boxes are numbered across the attributes: after one with two boxes, the next starts at
      // index 2. Each box moves the row down by 300, so three boxes take 900.
      st.setFirstControlIndex(static_cast<qint16>(checks));
      const Dictionary& choices = st.choices();
      for (const auto& [id, text] : choices) {
        auto* box = new QCheckBox(captionOf(text.toString()), m_frame);
        box->setObjectName(QStringLiteral("AttrCheck_%1").arg(checks++));
        made(box, aid);
        box->setProperty(kTag, id);
        box->setProperty(kCaption, text.toString());
        place(box, kInputLeft, top, kInputWidth, kCheckHeight);
        in.checks.push_back(box);
        top += 300;
      }
    }
    // Read before the record is added, so the size is the index it will get: 2 for the third
    // attribute.
    m_byId.insert(aid, static_cast<int>(m_inputs.size()));
    m_inputs.push_back(std::move(in));
  }

  // Wire the seller's choices and show what the defaults show.
  for (size_t i = 0; i < m_inputs.size(); ++i) {
    Input& in = m_inputs[i];
    const bool shown = m_state->state(*in.attr).visible();
    if (in.combo) {
      // activated is sent for the seller's picks and not for setCurrentIndex(). The handlers
      // capture the index i, not an address inside the vector.
      connect(in.combo, &QComboBox::activated, this, [this, i](int index) { onComboPicked(m_inputs[i], index); });
      in.combo->setVisible(shown);
    }
    if (in.multi) {
      // Unlike activated, this signal is also sent when code changes the selection, so such code
      // has to block it or set m_filling.
      connect(in.multi, &QListWidget::itemSelectionChanged, this, [this, i] { onMultiChanged(m_inputs[i]); });
      in.multi->setVisible(shown);
    }
    if (in.text) in.text->setVisible(shown);
    if (in.date) in.date->setVisible(shown);
    for (QCheckBox* box : in.checks) {
      connect(box, &QCheckBox::clicked, this, [this, i, box] { onCheckClicked(m_inputs[i], box); });
      box->setVisible(shown);
    }
    if (in.label) in.label->setVisible(shown);
  }
  // Adds a margin below the last row. The frame must be resized by hand because the scroll area
  // does not resize it.
  m_frameHeight = top + 300;
  m_frame->resize(twips(kFrameWidth), twips(m_frameHeight));
}

void CtlAttributes::fillEntries(Input& in) {
  const Dictionary& choices = m_state->state(*in.attr).choices();
  if (in.combo) {
    const QSignalBlocker block(in.combo);
    in.combo->clear();
    for (const auto& [id, text] : choices) in.combo->addItem(text.toString(), id);
    // Adding to an empty combo selects the first entry by itself; -1 takes that back, so nothing
    // counts as chosen until it is picked.
    in.combo->setCurrentIndex(-1);
  } else if (in.multi) {
    const QSignalBlocker block(in.multi);
    in.multi->clear();
    for (const auto& [id, text] : choices) {
      // Giving the list as parent also appends the item to it.
      auto* item = new QListWidgetItem(text.toString(), in.multi);
      item->setData(Qt::UserRole, id);
    }
  }
}

// Goes through the attributes in the domain's order and applies the dependencies of a choice at
// once. An attribute further down can so have its entries refilled before its own value is looked
// up, while a refill after its turn would drop the value again.
void CtlAttributes::showValues(const Dictionary& values) {
  for (Input& in : m_inputs) {
    const QString stored = values.item(in.attr->HashAId()).toString();
    if (stored.isEmpty()) continue;
    const Dictionary parsed = in.attr->UndoFormat(stored);
    if (parsed.isEmpty()) continue;
    const CGblEbayAttribute& attr = *in.attr;
    if (in.combo) {
      const QString id = parsed.keyAt(0);
      // An id that is no longer among the entries gives -1, which leaves the combo without a
      // choice.
      in.combo->setCurrentIndex(in.combo->findData(id));
      if (id == kOtherId && attr.Other()) setOtherShown(in, true, parsed.valueAt(0).toString());
      m_state->ProcessDependencies(attr, id);
    } else if (in.multi) {
      // The ids are collected first and their dependencies applied after the loop, so no handler
      // runs while the items are being walked.
      QStringList chosen;
      {
        const QSignalBlocker block(in.multi);
        for (int r = 0; r < in.multi->count(); ++r) {
          QListWidgetItem* item = in.multi->item(r);
          const QString id = item->data(Qt::UserRole).toString();
          item->setSelected(parsed.Exists(id));
          if (parsed.Exists(id)) chosen << id;
        }
      }
      if (parsed.Exists(kOtherId) && attr.Other()) setOtherShown(in, true, parsed.item(kOtherId).toString());
      for (const QString& id : chosen) m_state->ProcessDependencies(attr, id);
    } else if (in.text) {
      in.text->setText(parsed.valueAt(0).toString());
    } else if (in.date) {
      const Variant& v = parsed.valueAt(0);
      bool ok = false;
      const DateValue d = v.toDate(&ok);
      QDate date;
      // A stored value that does not give a valid date leaves the input cleared.
      if (ok && !v.isNull() && !v.isEmpty() && splitDate(d, &date, nullptr) && date.isValid()) in.date->setDate(date);
      else in.date->clearDate();
    } else {
      for (QCheckBox* box : in.checks) {
        const QString tag = box->property(kTag).toString();
        box->setChecked(parsed.Exists(tag));
        if (parsed.Exists(tag)) m_state->ProcessDependencies(attr, tag);
      }
    }
  }
  // A second pass, since a value restored late can still change what is required of an attribute
  // checked early.
  for (Input& in : m_inputs) checkRequired(in);
}

// ----- reading

QString CtlAttributes::valueText(const CGblEbayAttribute& attr) const {
  // Collects the chosen ids with their texts from the widgets and lets the attribute format them
  // into one string. For the entry "-6" the typed text replaces the entry's own, so "Teal " in the
  // extra box is stored as "Teal".
  const Input* in = inputOf(attr.AId());
  if (!in) return QString();
  Dictionary d;
  auto add = [&](const QString& id, const QString& text) {
    if (id == kOtherId && attr.Other() && in->other) d.setItem(id, in->other->text().trimmed());
    else d.setItem(id, text);
  };
  if (in->combo) {
    const int i = in->combo->currentIndex();
    const QString id = i >= 0 ? in->combo->itemData(i).toString() : QString();
    // Neither an empty combo nor the entry "-10" adds anything, so the formatter is given an empty
    // dictionary.
    if (i >= 0 && id != kNoValueId) add(id, in->combo->itemText(i));
  } else if (in->multi) {
    for (int r = 0; r < in->multi->count(); ++r) {
      const QListWidgetItem* item = in->multi->item(r);
      if (item->isSelected()) add(item->data(Qt::UserRole).toString(), item->text());
    }
  } else if (in->text) {
    const QString t = in->text->text().trimmed();
    // The id tells how the value was given: "-5" for value type "D", the same id a date input
    // uses, and "-3" for other text.
    if (!t.isEmpty()) d.setItem(attr.ValueType() == QLatin1String("D") ? QStringLiteral("-5") : QStringLiteral("-3"), t);
  } else if (in->date) {
    if (in->date->hasDate()) d.setItem(QStringLiteral("-5"), Variant(makeDate(in->date->date())));
  } else {
    for (const QCheckBox* box : in->checks)
      if (box->isChecked()) d.setItem(box->property(kTag).toString(), box->property(kCaption).toString());
  }
  return attr.DoFormat(d);
}

Dictionary CtlAttributes::ReadControl() const {
  Dictionary out;
  if (!m_state) return out;
  for (const Input& in : m_inputs) {
    if (!m_state->state(*in.attr).visible()) continue;
    const QString v = valueText(*in.attr);
    if (!v.isEmpty()) out.setItem(in.attr->HashAId(), v);
  }
  // The category and the domain are added only beside at least one answer, so an empty dictionary
  // means that nothing was entered.
  if (!out.isEmpty()) {
    const CKyAppConst c;
    out.setItem(c.CATEG_ID(), m_category ? m_category->CatValue() : QString());
    out.setItem(c.CS_ID(), m_domain->domainId());
  }
  return out;
}

bool CtlAttributes::ValidateControl(QString& message) {
  if (!m_state) return true;
  // The visible answers are gathered before the first check, because Validate() gets them all
  // along with the one being checked. They are keyed by AId() here, while ReadControl() uses
  // HashAId().
  Dictionary answers;
  for (const Input& in : m_inputs)
    if (m_state->state(*in.attr).visible()) answers.setItem(in.attr->AId(), valueText(*in.attr));
  bool all = true;
  for (Input& in : m_inputs) {
    if (!m_state->state(*in.attr).visible()) continue;
    QString msg;
    const bool ok = m_state->Validate(*in.attr, answers.item(in.attr->AId()).toString(), answers, msg);
    setLabelOk(in, ok);
    if (!ok) {
      // Appended, one line per failed attribute, so the caller's text is kept. The loop goes on
      // after a failure so that each visible label gets its colour.
      message += msg + QLatin1Char('\n');
      all = false;
    }
  }
  return all;
}

void CtlAttributes::RestoreDefaults() {
  // Touches no widget itself; changes reach the form through the signals connected in
  // FillControl().
  if (m_state) m_state->RestoreDefaults();
}

// ----- the domain's events

void CtlAttributes::onUpdateVisibility(const CGblEbayAttribute* attr) {
  // A notice empties text, date and check boxes even when the attribute stays visible, whereas
  // combos and lists keep their choice.
  Input* in = inputOf(attr);
  if (!in) return;
  const bool shown = m_state->state(*attr).visible();
  if (in->combo) in->combo->setVisible(shown);
  if (in->multi) in->multi->setVisible(shown);
  if (in->text) {
    in->text->clear();
    in->text->setVisible(shown);
  }
  if (in->date) {
    in->date->clearDate();
    in->date->setVisible(shown);
  }
  for (QCheckBox* box : in->checks) {
    box->setChecked(false);
    box->setVisible(shown);
  }
  // A hidden combo or list takes its extra box with it, typed text included. Showing it again does
  // not bring the box back.
  if (!shown && (in->combo || in->multi)) setOtherShown(*in, false);
  if (in->label) in->label->setVisible(shown);
}

void CtlAttributes::onUpdateValues(const CGblEbayAttribute* attr) {
  Input* in = inputOf(attr);
  if (!in) return;
  if (in->combo) {
    // The refill drops the current choice, so the extra box that belonged to it is closed as well.
    fillEntries(*in);
    setOtherShown(*in, false);
    EbayAttributeState& st = m_state->state(*attr);
    // An empty list of choices hides the attribute; a filled one leaves the visibility as the
    // state has it.
    if (in->combo->count() == 0) st.SetVisible(false);
    const bool shown = st.visible();
    in->combo->setVisible(shown);
    if (in->label) in->label->setVisible(shown);
  }
  // Nothing is chosen after the refill, so the attributes that depend on this one are told so with
  // an empty id.
  m_state->ProcessDependencies(*attr, QString());
}

void CtlAttributes::onCheckRequired(const CGblEbayAttribute* attr) {
  if (Input* in = inputOf(attr)) checkRequired(*in);
}

bool CtlAttributes::checkRequired(Input& in) {
  const EbayAttributeState& st = m_state->state(*in.attr);
  // Fails only for an attribute that is visible, required and without an answer. This colours the
  // label and gives no message; the messages come from ValidateControl().
  const bool ok = !(st.visible() && st.required() && valueText(*in.attr).isEmpty());
  setLabelOk(in, ok);
  return ok;
}

// ----- the seller's choices

void CtlAttributes::onComboPicked(Input& in, int index) {
  if (m_filling || index < 0) return;
  const QString id = in.combo->itemData(index).toString();
  // Picking any entry but "-6" hides the extra box and clears what was typed there.
  if (in.attr->Other()) setOtherShown(in, id == kOtherId);
  m_state->ProcessDependencies(*in.attr, id);
  checkRequired(in);
}

void CtlAttributes::onMultiChanged(Input& in) {
  if (m_filling) return;
  bool other = false;
  for (const QListWidgetItem* item : in.multi->selectedItems())
    if (item->data(Qt::UserRole).toString() == kOtherId) other = true;
  if (in.attr->Other()) setOtherShown(in, other);
  const QListWidgetItem* clicked = in.multi->currentItem();
  // One id is passed on, that of the current row, or an empty one if there is none.
  m_state->ProcessDependencies(*in.attr, clicked ? clicked->data(Qt::UserRole).toString() : QString());
  checkRequired(in);
}

// Ticking a box applies its dependencies as picking an entry does; clearing one
// lets the dependants fall back and applies those of the boxes still ticked.
void CtlAttributes::onCheckClicked(Input& in, QCheckBox* box) {
  if (m_filling) return;
  if (box->isChecked()) {
    m_state->ProcessDependencies(*in.attr, box->property(kTag).toString());
  } else {
    // The empty id has to go first, as it would otherwise undo what the remaining boxes set. With
    // A, B and C ticked, clearing B passes on an empty id, then A, then C.
    m_state->ProcessDependencies(*in.attr, QString());
    for (const QCheckBox* b : in.checks)
      if (b->isChecked()) m_state->ProcessDependencies(*in.attr, b->property(kTag).toString());
  }
  checkRequired(in);
}

void CtlAttributes::setOtherShown(Input& in, bool shown, const QString& text) {
  if (!in.other) return;
  if (shown) {
    // An empty text leaves the box as it is, so the calls made for a pick need not pass one.
    if (!text.isEmpty()) in.other->setText(text);
    in.other->show();
  } else {
    in.other->hide();
    in.other->clear();
  }
}

void CtlAttributes::setLabelOk(Input& in, bool ok) {
  if (!in.label) return;
  QPalette pal = in.label->palette();
  // A link returns to the palette's highlight colour and a plain label to black; a failed check
  // turns either one red.
  const QColor good = in.link ? palette().color(QPalette::Highlight) : QColor(0, 0, 0);
  pal.setColor(QPalette::WindowText, ok ? good : QColor(255, 0, 0));
  in.label->setPalette(pal);
}

bool CtlAttributes::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* label = qobject_cast<QLabel*>(watched);
    const auto* press = static_cast<QMouseEvent*>(event);
    if (label && label->property(kDest).isValid()) {
      // The left button opens the target; a press of another button is swallowed as well. The wait
      // cursor is an override, so it must be restored once for each time it is set.
      if (press->button() == Qt::LeftButton) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        KyGlobals::browsego(label->property(kDest).toString());
        QGuiApplication::restoreOverrideCursor();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ----- parts

const CtlAttributes::Input* CtlAttributes::inputOf(const QString& aid) const {
  // The pointer leads into m_inputs and holds until the next fill. An unknown id gives null.
  const auto it = m_byId.constFind(aid);
  return it == m_byId.constEnd() ? nullptr : &m_inputs[static_cast<size_t>(*it)];
}

CtlAttributes::Input* CtlAttributes::inputOf(const CGblEbayAttribute* attr) {
  // Casting the const away is allowed because this overload runs on an object that is not const
  // itself.
  return attr ? const_cast<Input*>(std::as_const(*this).inputOf(attr->AId())) : nullptr;
}

// These lookups return null both for an unknown id and for an attribute that has no such widget.
QLabel* CtlAttributes::labelOf(const QString& aid) const {
  const Input* in = inputOf(aid);
  return in ? in->label : nullptr;
}
QComboBox* CtlAttributes::comboOf(const QString& aid) const {
  const Input* in = inputOf(aid);
  return in ? in->combo : nullptr;
}
QListWidget* CtlAttributes::multiOf(const QString& aid) const {
  const Input* in = inputOf(aid);
  return in ? in->multi : nullptr;
}
QLineEdit* CtlAttributes::textOf(const QString& aid) const {
  const Input* in = inputOf(aid);
  return in ? in->text : nullptr;
}
CtlDateInput* CtlAttributes::dateOf(const QString& aid) const {
  const Input* in = inputOf(aid);
  return in ? in->date : nullptr;
}
// Returns a copy of the vector, but the boxes in it still belong to the frame.
std::vector<QCheckBox*> CtlAttributes::checksOf(const QString& aid) const {
  const Input* in = inputOf(aid);
  return in ? in->checks : std::vector<QCheckBox*>();
}
QLineEdit* CtlAttributes::otherOf(const QString& aid) const {
  const Input* in = inputOf(aid);
  return in ? in->other : nullptr;
}

}  // namespace ky
