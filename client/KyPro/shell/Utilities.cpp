/*
 * Supplies the shell's forms with static helpers: editing in the focused control, exit questions,
 * sort keys, number and weight texts, picture file checks, list selection by mouse and drag
 * payloads. Texts that should be numbers pass through numericValue, and the selection code goes
 * through the row helpers, which look at the rows under the view's root. A mouse press goes to a
 * Down function and the release to the matching Up function; the caller keeps the pending value
 * between the two. State that outlives a call sits in function-local statics, such as the private
 * text, the drag token and the running flag of CheckWeightFields.
 */
#include "shell/Utilities.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSet>
#include <QTextEdit>
#include <QTimeZone>
#include <QUrl>
#include <cmath>
#include <limits>

#include "app/CKyApp.h"
#include "app/ClipboardFormats.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/IDatField.h"
#include "shell/CTransferData.h"
#include "shell/ShellMessages.h"

namespace ky {
namespace {

const QString kWeightPair = QStringLiteral("weight_lbs_oz");

// A trimmed text read as a number in the fixed form; none when it is not one.
std::optional<double> numericValue(const QString& value) {
  const QString t = value.trimmed();
  if (t.isEmpty()) return std::nullopt;
  // The C locale keeps the decimal point whatever the user's regional settings are. With group
  // separators rejected, "1,234" is not a number, while "1e3" is one and gives 1000.
  static const QLocale fixed = [] {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    return c;
  }();
  bool ok = false;
  const double v = fixed.toDouble(t, &ok);
  // The conversion also accepts "inf" and "nan", which no caller could round or compare sensibly.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The value rounded half to even as a whole number of 32 bits; none outside.
std::optional<qint32> wholeValue(double v) {
  // nearbyint follows the current rounding mode, by default to the nearest even number: 2.5 gives
  // 2 and 3.5 gives 4. The range is tested before the cast, since casting a double that does not
  // fit is undefined.
  const double r = std::nearbyint(v);
  if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max()) return std::nullopt;
  return static_cast<qint32>(r);
}

// QChar::isDigit would also accept the digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Fifteen significant digits hide the noise of binary fractions but keep sixteenths exact, such as
// 3.3125.
QString weightText(double v) { return QString::number(v, 'g', 15); }

// ----- list views
QItemSelectionModel* selectionOf(QAbstractItemView* view) { return view ? view->selectionModel() : nullptr; }

int rowCount(QAbstractItemView* view) {
  return view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
}

QModelIndex rowIndex(QAbstractItemView* view, int row) { return view->model()->index(row, 0, view->rootIndex()); }

// Gives the rows in ascending order, which DownShift relies on when it takes the first and last
// entry as top and bottom. The view must have passed usableView, because the selection model is
// used without a test.
std::vector<int> selectedRows(QAbstractItemView* view) {
  std::vector<int> rows;
  const int n = rowCount(view);
  QItemSelectionModel* sel = selectionOf(view);
  for (int r = 0; r < n; ++r) {
    if (sel->isRowSelected(r, view->rootIndex())) rows.push_back(r);
  }
  return rows;
}

// Changes this one row across all its columns; without a Clear flag the other rows keep their
// state.
void setRowSelected(QAbstractItemView* view, int row, bool on) {
  selectionOf(view)->select(rowIndex(view, row), (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                    QItemSelectionModel::Rows);
}

// Selects exactly the rows from a to b, both included.
void selectExactly(QAbstractItemView* view, int a, int b) {
  // The ends may come in either order: 5 and 2 select rows 2 to 5. Rows outside the range are
  // deselected one by one.
  const int lo = std::min(a, b);
  const int hi = std::max(a, b);
  const int n = rowCount(view);
  for (int r = 0; r < n; ++r) setRowSelected(view, r, r >= lo && r <= hi);
}

// An invalid index passes, as it stands for a click on empty space. An index of another model does
// not, because its row number would name a different row in this view.
bool usableView(QAbstractItemView* view, const QModelIndex& item) {
  return view && view->model() && view->selectionModel() && (!item.isValid() || item.model() == view->model());
}

// The static is created at first use, so it does not depend on the order in which globals are
// initialized.
QString& privateText() {
  static QString text;
  return text;
}

}  // namespace

// ----- editors

void Utilities::SelectAllText(QWidget* control) {
  // QPlainTextEdit and QTextEdit share no editing base class, so each editor type is tried in
  // turn. Other widgets, and null, fall through without effect.
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->selectAll();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->selectAll();
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    rich->selectAll();
  }
}

void Utilities::CaretToEnd(QWidget* control) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->setCursorPosition(static_cast<int>(line->text().size()));
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->moveCursor(QTextCursor::End);
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    rich->moveCursor(QTextCursor::End);
  }
}

// On success the field's own form of the text comes back, which may differ from what was typed; on
// failure the typed text is returned. `ok` is only ever lowered, so a caller starts it at true and
// can pass it through several fields to learn whether one of them failed.
QString Utilities::SetFieldText(IDatField* field, const QString& text, bool& ok) {
  if (!field) {
    ok = false;
    return text;
  }
  if (field->ValidateAndSet(Variant(text))) return field->ValueText();
  ok = false;
  return text;
}

// Stripping exists only for string fields; for other fields `strip` is ignored and the normal text
// is returned.
QString Utilities::FieldText(IDatField* field, bool strip) {
  if (!field) return QString();
  if (strip) {
    if (auto* s = dynamic_cast<CDatFieldString*>(field)) return s->ValueTextStrip();
  }
  return field->ValueText();
}

void Utilities::SetControlLength(QWidget* control, IDatField* field, int maxLen) {
  auto* line = qobject_cast<QLineEdit*>(control);
  if (!line) return;
  // -1 asks for the field's own limit, while another value wins over the field. A result of zero
  // or less leaves the box as it is, and a limit shorter than the present text cuts that text.
  const int len = maxLen == -1 ? (field ? field->MaxLength() : -1) : maxLen;
  if (len > 0) line->setMaxLength(len);
}

void Utilities::EditorMenuInfo(QWidget* form, CTransferData& transfer, QString& objectName, qint32& availOpt) {
  (void)form, (void)objectName;
  availOpt = 11;
  // The bit of value 4 is clear in 11, so the addition sets it without a carry and gives 15.
  if (transfer.DataType() == CTransferData::kText) availOpt += 4;
}

void Utilities::CopyFromActiveControl(QWidget* form, CTransferData& transfer) {
  // focusWidget names the child that last had the focus inside the form, so it still finds the
  // editor while a menu or another window holds the keyboard focus.
  if (form) transfer.SetFromControl(form->focusWidget());
}

void Utilities::PasteToActiveControl(QWidget* form, CTransferData& transfer) {
  if (form) transfer.PasteToControl(form->focusWidget());
}

void Utilities::DeleteInActiveControl(QWidget* form) {
  QWidget* control = form ? form->focusWidget() : nullptr;
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    // del removes the selection or, without one, the character right of the caret; deleteChar does
    // the same in the branches below.
    if (!line->isReadOnly()) line->del();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    if (!plain->isReadOnly()) {
      // An edit through a cursor ignores the editor's read-only state, hence the test above.
      // textCursor gives a copy, so it is set back after the deletion.
      QTextCursor c = plain->textCursor();
      c.deleteChar();
      plain->setTextCursor(c);
    }
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    if (!rich->isReadOnly()) {
      QTextCursor c = rich->textCursor();
      c.deleteChar();
      rich->setTextCursor(c);
    }
  }
}

QString Utilities::ExitQuestionTitle() { return QStringLiteral("Continue?"); }

QString Utilities::ExitQuestionText() {
  return QStringLiteral("You have unsaved changes.\nDo you want to continue with exit?");
}

// Anything but an explicit Yes means staying, including an answer that is neither Yes nor No.
static bool askExit() {
  return ShellMessages::ask(Utilities::ExitQuestionTitle(), Utilities::ExitQuestionText(), IAppHost::Buttons::YesNo,
                            IAppHost::Icon::Information, IAppHost::Answer::No) == IAppHost::Answer::Yes;
}

// True means that the form must stay open, the opposite sense of ConfirmExitIfModified. Without
// askUser a modified item cancels the exit with no question; a null or unmodified item never does.
bool Utilities::EditorCancelExit(QWidget* form, const IDatItem* item, bool askUser) {
  if (!item) return false;
  if (!item->IsModified()) return false;
  if (!askUser) return true;
  // The form is raised first so that the user sees which changes the question is about.
  BringFormUp(form);
  return !askExit();
}

// Asks one question for all items together and skips null entries. True means that the exit may go
// on.
bool Utilities::ConfirmExitIfModified(const IDatItem* item, const std::vector<const IDatItem*>& items) {
  bool modified = item && item->IsModified();
  for (const IDatItem* other : items) modified = modified || (other && other->IsModified());
  if (!modified) return true;
  return askExit();
}

void Utilities::BringFormUp(QWidget* form) {
  if (!form) return;
  // Inside an MDI area the form is wrapped in a sub-window, and minimizing, stacking and
  // activation belong to that frame rather than to the form.
  auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
  QWidget* window = sub ? static_cast<QWidget*>(sub) : form;
  if (window->isMinimized()) window->showNormal();
  window->show();
  if (sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
  window->raise();
  window->activateWindow();
  form->setFocus();
}

QString Utilities::FormTypeName(const QObject* form) {
  if (!form) return QString();
  // The meta-object gives the name with its namespace, so "ky::Form" becomes "Form". A class
  // without its own Q_OBJECT macro reports the name of its nearest base that has one.
  const QString name = QString::fromLatin1(form->metaObject()->className());
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

bool Utilities::IsItemEditor(const QWidget* form) {
  // The names are stored in lower case because the class name is lower-cased before the lookup; a
  // new entry must follow this.
  static const QSet<QString> editors{QStringLiteral("frmbatchitemedit"), QStringLiteral("frmprofileitemedit"),
                                     QStringLiteral("frminvitemedit"), QStringLiteral("frmbatchitemstorefrontedit")};
  return form && editors.contains(FormTypeName(form).toLower());
}

// ----- sort keys

QString Utilities::LongSortKey(qint32 value) {
  // Keys compare as text in code order, where "-" comes before "0" and "0" before "1", so
  // negatives, zero and positives form three groups. The complement reverses the digits of
  // negatives: -5 gives "-9999999995" and -20 gives "-9999999980", which sorts first. 7 gives
  // "10000000007", and every key has 11 characters.
  if (value < 0) {
    const qint64 complement = 10000000000LL + value;
    return QStringLiteral("-") + QStringLiteral("%1").arg(complement, 10, 10, QLatin1Char('0'));
  }
  const QString digits = QStringLiteral("0000000000") + QString::number(value);
  return (value == 0 ? QStringLiteral("0") : QStringLiteral("1")) + digits.right(10);
}

QString Utilities::MoneySortKey(Money value) {
  // Whole cents, halves to the even neighbour, as the tables show the amount.
  const qint64 scaled = value.scaled;
  // Division truncates toward zero, so the rest carries the sign of the amount. 12350 gives 123
  // cents and rest 50, and as 123 is odd it becomes 124; 12450 stays at 124.
  qint64 cents = scaled / 100;
  const qint64 rest = scaled % 100;
  if (rest > 50 || (rest == 50 && (cents % 2) != 0)) ++cents;
  if (rest < -50 || (rest == -50 && (cents % 2) != 0)) --cents;
  const auto amountText = [](qint64 c, int wholeWidth) {
    return QStringLiteral("%1.%2")
        .arg(c / 100, wholeWidth, 10, QLatin1Char('0'))
        .arg(c % 100, 2, 10, QLatin1Char('0'));
  };
  if (cents >= 0) {
    // The cut leaves 15 whole digits, the point and 2 cents, which is enough for the largest
    // 64-bit amount. Equal width makes text order match number order.
    const QString text = QStringLiteral("000000000000000") + amountText(cents, 1);
    return text.right(18);
  }
  // A negative amount: the complement to 10^16 whole units, so that larger debts come first.
  const qint64 complement = 1000000000000000000LL + cents;
  // -5.00 gives "-9999999999999995.00" and -20.00 gives "-9999999999999980.00", so the larger debt
  // sorts first. The minus sign puts both before every positive key.
  return QStringLiteral("-") + amountText(complement, 16);
}

QString Utilities::DateSortKey(DateValue date) {
  QDate d;
  QTime t;
  if (!splitDate(date, &d, &t)) return QString();
  // The parts run from year to minute at fixed width, so text order is time order. Seconds are
  // dropped, so times within one minute share a key; a date that cannot be split gives an empty
  // key.
  return d.toString(QStringLiteral("yyyyMMdd")) + t.toString(QStringLiteral("HHmm"));
}

qint32 Utilities::TrailingNumber(const QString& text) {
  // A text that is a number as a whole is rounded, so "2.5" gives 2 and "-7" gives -7. Only other
  // texts are searched for digits at their end: "Pack 012" gives 12.
  if (const std::optional<double> v = numericValue(text)) return wholeValue(*v).value_or(-1);
  qsizetype start = text.size();
  while (start > 0 && isAsciiDigit(text[start - 1])) --start;
  if (start == text.size()) return -1;
  bool ok = false;
  const qlonglong v = text.mid(start).toLongLong(&ok);
  // A run of digits too long for 64 bits fails the conversion, and one beyond 32 bits is caught by
  // the comparison; both count as no number.
  if (!ok || v > std::numeric_limits<qint32>::max()) return -1;
  return static_cast<qint32>(v);
}

QString Utilities::MarkTemplate(QString& name, qint32 version) {
  // The caller's string is changed as well as returned. A second call adds a second mark, while
  // StripTemplateMark takes off only one.
  if (version == 1) name = QStringLiteral("* ") + name;
  return name;
}

QString Utilities::StripTemplateMark(const QString& name) {
  return name.startsWith(QLatin1String("* ")) ? name.mid(2) : name;
}

namespace {
struct StatusWord {
  const char* word;
  const char* caption;
};
// Read in both directions, so words and captions must each stay unique. Comparison is
// case-sensitive.
constexpr StatusWord kStatusWords[] = {{"synched", "Sent"},
                                       {"waiting", "Waiting"},
                                       {"uploading", "Processing"},
                                       {"unknown", "Unknown"},
                                       {"error", "Error"}};
}  // namespace

QString Utilities::SyncStatusCaption(const QString& word) {
  for (const StatusWord& s : kStatusWords) {
    if (word == QLatin1String(s.word)) return QLatin1String(s.caption);
  }
  return QStringLiteral("Unknown");
}

QString Utilities::SyncStatusKey(const QString& caption) {
  for (const StatusWord& s : kStatusWords) {
    if (caption == QLatin1String(s.caption)) return QLatin1String(s.word);
  }
  // The fallbacks differ: an unlisted word shows as "Unknown", but an unlisted caption turns into
  // "waiting".
  return QStringLiteral("waiting");
}

// ----- items

ObjectRef Utilities::ReleaseItem(const ObjectRef& obj) {
  // The core's release routine decides by class name: batch and inventory items go
  // back to the allocator unless it is freeing items itself; errors are caught there.
  return ObjectDelete(obj);
}

ObjectRef Utilities::ReplaceObject(const ObjectRef& oldObj, ObjectRef newObj) {
  ReleaseItem(oldObj);
  return newObj;
}

DatItemRef Utilities::ProxyToItem(const QString& proxy, qint32 kind, qint32 lockType) {
  // An item factory that does not offer the allocator interface yields null here, and so no item.
  auto allocator = std::dynamic_pointer_cast<IAllocItem>(KyGlobals::KyApp().ItemFactory());
  if (!allocator) return nullptr;
  return ProxyToItem(*allocator, proxy, kind, lockType);
}

DatItemRef Utilities::ProxyToItem(IAllocItem& allocator, const QString& proxy, qint32 kind, qint32 lockType) {
  if (proxy.isEmpty()) return nullptr;
  const bool inventory = kind == 7;
  // The first letter must agree with the kind: "i" for 7 and "b" for 8. Every other kind is
  // refused.
  if (inventory ? !proxy.startsWith(QLatin1Char('i')) : (kind != 8 || !proxy.startsWith(QLatin1Char('b')))) {
    return nullptr;
  }
  // At least four comma-separated parts are needed: the third is passed as the key and the fourth
  // is translated into a file name by the allocator. The second part is used only for inventory
  // items.
  const QStringList parts = proxy.split(QLatin1Char(','));
  if (parts.size() < 4) return nullptr;
  const QString file = allocator.ifilename(parts[3]);
  if (file.isEmpty()) return nullptr;
  qint32 domain = inventory ? IAllocItem::kTINVENTORY : IAllocItem::kTBATCH;
  return allocator.igetk(parts[2], file, inventory ? parts[1] : QString(), domain, lockType);
}

// ----- values

bool Utilities::IsBlank(const QString& value) { return value.trimmed().isEmpty(); }

bool Utilities::IsWholeNumber(const QString& value) {
  const std::optional<double> v = numericValue(value);
  // Judges the value, not the spelling: "3.0", "1e3" and "-4" are whole, a blank text is not. The
  // result is not limited to 32 bits.
  return v && std::floor(*v) == *v;
}

qint32 Utilities::FloorDiv(qint32 a, qint32 b) {
  if (b == 0) return 0;
  // Floors where integer division would truncate: -7 by 2 gives -4, not -3. A double holds every
  // 32-bit number exactly; the one quotient that does not fit, the smallest number divided by -1,
  // gives 0.
  const double q = std::floor(static_cast<double>(a) / static_cast<double>(b));
  return wholeValue(q).value_or(0);
}

// ----- weights

bool Utilities::IsWeightText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  // The lengths count characters, so "999.1234" passes and "1234" does not. Both sides of a point
  // need at least one character, which rules out ".5" and "12.".
  const auto wholeOf = [](const QString& s, int minLen, int maxLen) {
    return s.size() >= minLen && s.size() <= maxLen && IsWholeNumber(s);
  };
  if (t.contains(QLatin1Char('.'))) {
    const QStringList parts = t.split(QLatin1Char('.'));
    return wholeOf(parts[0], 1, 3) && wholeOf(parts[1], 1, 4);
  }
  return wholeOf(t, 1, 3);
}

// Returns true when the input is invalid, and then changes none of the texts. The field name picks
// the direction: for kWeightPair pounds and ounces are combined into the weight, for any other
// name the weight is split into them.
bool Utilities::ConvertWeight(const QString& fieldName, QString& weight, QString& pounds, QString& ounces) {
  if (fieldName != kWeightPair) {
    if (IsWeightText(weight)) {
      const std::optional<double> w = numericValue(weight);
      // The split works in whole ounces: 2.53 is 40.48 ounces, rounded to 40, hence 2 pounds and 8
      // ounces. The weight text itself keeps what was typed.
      const std::optional<qint32> total = w ? wholeValue(*w * 16.0) : std::nullopt;
      if (!total) return true;
      pounds = QString::number(*total / 16);
      ounces = QString::number(*total % 16);
      return false;
    }
    if (!IsBlank(weight)) return true;
    weight.clear();
    pounds.clear();
    ounces.clear();
    return false;
  }
  const bool poundsBlank = IsBlank(pounds);
  const bool ouncesBlank = IsBlank(ounces);
  if ((!poundsBlank && !IsWholeNumber(pounds)) || (!ouncesBlank && !IsWholeNumber(ounces))) return true;
  if (poundsBlank && ouncesBlank) {
    weight.clear();
    return false;
  }
  const double lbs = poundsBlank ? 0.0 : numericValue(pounds).value_or(0.0);
  const double oz = ouncesBlank ? 0.0 : std::floor(numericValue(ounces).value_or(0.0));
  // 3 pounds and 5 ounces give 3.3125. Ounces of 16 or more are accepted, so 20 ounces alone give
  // 1.25, and the two input texts are not normalized.
  weight = weightText(lbs + oz / 16.0);
  return false;
}

bool Utilities::CheckWeightFields(const QString& fieldName, QLineEdit* weightBox, QLineEdit* poundsBox,
                                  QLineEdit* ouncesBox) {
  static bool running = false;
  // Setting the boxes' texts and showing the message can both trigger signals that lead back here;
  // a nested call returns at once without checking. The flag must therefore be cleared on every
  // way out below.
  if (running || !weightBox || !poundsBox || !ouncesBox) return false;
  running = true;
  QString weight = weightBox->text();
  QString pounds = poundsBox->text();
  QString ounces = ouncesBox->text();
  QString message;
  if (fieldName != kWeightPair) {
    if (ConvertWeight(fieldName, weight, pounds, ounces)) {
      message = QStringLiteral(
          "Left Weight lbs. field is invalid. Please check if you have typed a number with max 3 digits as integer "
          "part and max 4 digits as fractional part. ");
    }
  } else if (!IsBlank(pounds) && !IsWholeNumber(pounds)) {
    message = QStringLiteral("Right Weight lbs. field is invalid.");
  } else if (!IsBlank(ounces) && !IsWholeNumber(ounces)) {
    message = QStringLiteral("Weight oz. field is invalid.");
  } else {
    // Cannot fail, because the two branches above test the same conditions that ConvertWeight
    // would refuse.
    ConvertWeight(fieldName, weight, pounds, ounces);
  }
  if (!message.isEmpty()) {
    ShellMessages::ask(QStringLiteral("QdPro"), message, IAppHost::Buttons::Ok, IAppHost::Icon::None,
                       IAppHost::Answer::Ok);
    running = false;
    // The boxes keep the rejected input, so the user can correct it.
    return true;
  }
  weightBox->setText(weight);
  poundsBox->setText(pounds);
  ouncesBox->setText(ounces);
  running = false;
  return false;
}

void Utilities::SplitWeight(const QString& fieldName, QLineEdit* weightBox, QLineEdit* poundsBox,
                            QLineEdit* ouncesBox) {
  if (!weightBox || !poundsBox || !ouncesBox) return;
  QString weight = weightBox->text();
  QString pounds = poundsBox->text();
  QString ounces = ouncesBox->text();
  // Unlike CheckWeightFields this shows no message and never writes the weight box; invalid input
  // leaves all boxes alone.
  if (ConvertWeight(fieldName, weight, pounds, ounces)) return;
  poundsBox->setText(pounds);
  ouncesBox->setText(ounces);
}

bool Utilities::IsSummerTime(DateValue date) {
  QDate day;
  if (!splitDate(date, &day, nullptr)) return false;
  const QTimeZone zone(kServerTimeZone);
  // Without time-zone data the US daylight saving rule decides instead, and the error is logged
  // once per run rather than for each date.
  if (!zone.isValid()) {
    static bool warned = false;
    if (!warned) {
      warned = true;
      kyErr(QStringLiteral("Time zone %1 is missing from the system's time-zone database")
                .arg(QLatin1String(kServerTimeZone)));
    }
    return IsUSDaylightSaving(date);
  }
  // The clocks change in the small hours: at noon the day has its season.
  return zone.isDaylightTime(QDateTime(day, QTime(12, 0), zone));
}

// ----- files

bool Utilities::FileExists(const QString& path) {
  const QFileInfo info(path);
  return !path.isEmpty() && info.exists() && info.isFile();
}

namespace {
bool isPictureExtension(const QString& path) {
  // suffix takes the text after the last dot, so "a.b.JPG" counts as jpg. Only the name is judged;
  // IsDecodableImageFile looks at the content.
  const QString ext = QFileInfo(path).suffix().toLower();
  return ext == QLatin1String("jpeg") || ext == QLatin1String("jpg") || ext == QLatin1String("png");
}

QStringList droppedFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // Web addresses in the drop are skipped, so a drop can have URLs and still give an empty list.
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}
}  // namespace

bool Utilities::IsImageFileName(const QString& path) { return FileExists(path) && isPictureExtension(path); }

bool Utilities::IsValidImageFile(const QString& path) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  QString text;
  QString title;
  if (!FileExists(path)) {
    text = QStringLiteral("File '%1' not found").arg(name);
    title = QStringLiteral("File not found...");
  } else if (!isPictureExtension(path)) {
    text = QStringLiteral(
               "You have attempted to import a file in a graphic format which \nQuendal Pro and Tarsel do not "
               "support.\n\nGraphic files must be in one of the following formats: \n.JPG, .JPEG and .PNG. The "
               "current file is ") +
           name;
    title = QStringLiteral("Invalid file type...");
  } else if (info.size() > kMaxImageBytes) {
    text = QStringLiteral(
               "File '%1' is greater than 350 KBytes\nImages sent to Tarsel must be less than 350 KBytes.\n(your "
               "image is %2 bytes in size)")
               .arg(name)
               .arg(info.size());
    title = QStringLiteral("Image too big...");
  } else {
    return true;
  }
  ShellMessages::ask(title, text, IAppHost::Buttons::Ok, IAppHost::Icon::Warning, IAppHost::Answer::Ok);
  return false;
}

bool Utilities::AllImageFilesValid(const QMimeData* data) {
  // Stops at the first bad file, so the user sees one message per drop. A drop without local files
  // counts as valid; HasImageFile tells, without a message, whether there is a picture at all.
  for (const QString& file : droppedFiles(data)) {
    if (!IsValidImageFile(file)) return false;
  }
  return true;
}

bool Utilities::HasImageFile(const QMimeData* data) {
  for (const QString& file : droppedFiles(data)) {
    if (IsImageFileName(file)) return true;
  }
  return false;
}

bool Utilities::IsDecodableImageFile(const QString& path) {
  QImageReader reader(path);
  // The format is taken from the bytes and not from the extension, so a GIF renamed to .jpg is
  // refused.
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format();
  // Recognizing the format needs only the start of the file, so the picture is decoded as well to
  // prove that it can be read.
  if ((format == "jpeg" || format == "png") && !reader.read().isNull()) return true;
  ShellMessages::ask(QStringLiteral("Invalid image file..."),
                     QStringLiteral("File '%1' is not a JPG or PNG picture that can be read.\nIt is not imported.")
                         .arg(QFileInfo(path).fileName()),
                     IAppHost::Buttons::Ok, IAppHost::Icon::Warning, IAppHost::Answer::Ok);
  return false;
}

bool Utilities::AllImageFilesDecode(const QMimeData* data) {
  for (const QString& file : droppedFiles(data)) {
    if (!IsDecodableImageFile(file)) return false;
  }
  return true;
}

std::optional<QStringList> Utilities::SplitFileList(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  // Text without a null character is one complete path. Otherwise the first part is the folder and
  // the rest are names: "/pics", "a.jpg" and "b.jpg" give "/pics/a.jpg" and "/pics/b.jpg".
  if (!text.contains(QChar(0))) return QStringList{text};
  const QStringList parts = text.split(QChar(0));
  QString folder = parts[0];
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  QStringList paths;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    // Closing null characters leave empty parts, which would otherwise add the bare folder as a
    // file.
    if (!parts[i].isEmpty()) paths << folder + parts[i];
  }
  return paths;
}

// ----- multi-selection

int Utilities::DownNormal(const QModelIndex& item, QAbstractItemView* view, qint32& pending) {
  if (!usableView(view, item)) {
    kyLog(QStringLiteral("CtlTable.DownNormal error: no list view to select in"));
    return 2;
  }
  if (!item.isValid()) {
    pending = 0;
    view->selectionModel()->clearSelection();
    return 2;
  }
  const int row = item.row();
  if (view->selectionModel()->isRowSelected(row, view->rootIndex())) {
    setRowSelected(view, row, true);
    if (selectedRows(view).size() > 1) pending = 1;
    return 1;
  }
  selectExactly(view, row, row);
  return 0;
}

int Utilities::DownControl(const QModelIndex& item, QAbstractItemView* view, qint32& pending) {
  if (!usableView(view, item)) {
    kyLog(QStringLiteral("DownControl error: no list view to select in"));
    return 2;
  }
  // A press on empty space keeps the selection here, whereas DownNormal clears it.
  if (!item.isValid()) {
    pending = 0;
    return 2;
  }
  const int row = item.row();
  if (view->selectionModel()->isRowSelected(row, view->rootIndex())) {
    // Unselecting waits for UpControl, so a drag can still start with the row included. A sole
    // selected row does not request it.
    if (selectedRows(view).size() > 1) pending = 1;
    return 1;
  }
  pending = 0;
  setRowSelected(view, row, true);
  return 0;
}

int Utilities::DownShift(const QModelIndex& item, QAbstractItemView* view, qint32& anchor) {
  if (!usableView(view, item)) {
    kyLog(QStringLiteral("DownShift error: no list view to select in"));
    return 0;
  }
  if (!item.isValid()) return 1;
  const int row = item.row();
  const std::vector<int> selected = selectedRows(view);
  if (selected.empty()) {
    setRowSelected(view, row, true);
    return 1;
  }
  // With a single selected row, that row serves as the fixed end of the new range, and the anchor
  // is not consulted.
  if (selected.size() == 1) {
    selectExactly(view, selected.front(), row);
    return 1;
  }
  const int rows = rowCount(view);
  if (anchor > rows) anchor = rows;
  const int top = selected.front();
  const int bottom = selected.back();
  // A block without gaps has as many rows as its span: rows 2, 3 and 4 give 3 = 4 - 2 + 1. With a
  // gap, as in 2 and 4, the range runs from the anchor.
  const bool allBetween = static_cast<int>(selected.size()) == bottom - top + 1;
  int other;
  if (!allBetween) {
    other = anchor;
  } else if (top != anchor) {
    other = bottom == anchor ? top : 0;
  } else {
    other = (row > top && row < bottom) ? top : bottom;
  }
  // The clamp above still allows an anchor equal to the row count, so it is lowered to the last
  // row: with 10 rows, 10 becomes 9.
  selectExactly(view, row, std::min(other, rows - 1));
  return 0;
}

void Utilities::UpNormal(const QModelIndex& item, QAbstractItemView* view, qint32 pending, int downIndex,
                         bool& same) {
  if (!usableView(view, item)) {
    kyLog(QStringLiteral("UpNormal error: no list view to select in"));
    return;
  }
  if (selectedRows(view).size() <= 1 || pending <= 0) return;
  // `same` goes in and out: a release on a row sets it by comparing with the pressed row, a
  // release on empty space keeps the caller's value.
  if (item.isValid()) same = item.row() == downIndex;
  if (!same) return;
  // The loop runs over a list made beforehand, so deselecting rows does not disturb it. On empty
  // space no row is spared.
  for (int row : selectedRows(view)) {
    if (!item.isValid() || row != item.row()) setRowSelected(view, row, false);
  }
}

void Utilities::UpControl(const QModelIndex& item, QAbstractItemView* view, qint32 pending, bool toggle) {
  if (!usableView(view, item)) {
    kyLog(QStringLiteral("UpControl error: no list view to select in"));
    return;
  }
  // `pending` comes from DownControl; `toggle` lets the caller keep the row selected after all.
  if (selectedRows(view).empty() || pending <= 0 || !item.isValid() || !toggle) return;
  setRowSelected(view, item.row(), false);
}

// ----- private text buffer

void Utilities::SetPrivateText(const QString& text) { privateText() = text; }
void Utilities::ClearPrivateText() { privateText().clear(); }
QString Utilities::GetPrivateText() { return privateText(); }

// ----- drag payload

QByteArray Utilities::MakeDragPayload(const QString& text, quint32 handle) {
  // The length is stored in one byte, hence the limit of 255 UTF-16 units. The single zero byte
  // returned on failure reads back as an empty text with handle 0.
  if (text.size() > 255) {
    kyLog(QStringLiteral("EncodeOleData failed"));
    return QByteArray(1, '\0');
  }
  const int n = static_cast<int>(text.size());
  // Byte 0 is the length, then the text follows with the low byte of each unit first. The handle's
  // bytes stand at every second offset from 2n+4 to 2n+10, highest first. For "A" and handle
  // 0x01020304 that makes 17 bytes, with 1, 2, 3 and 4 at offsets 6, 8, 10 and 12.
  QByteArray bytes(2 * n + 15, '\0');
  bytes[0] = static_cast<char>(n);
  for (int i = 0; i < n; ++i) {
    const char16_t unit = text[i].unicode();
    bytes[1 + 2 * i] = static_cast<char>(unit & 0xFF);
    bytes[2 + 2 * i] = static_cast<char>(unit >> 8);
  }
  bytes[2 * n + 10] = static_cast<char>(handle & 0xFF);
  bytes[2 * n + 8] = static_cast<char>((handle >> 8) & 0xFF);
  bytes[2 * n + 6] = static_cast<char>((handle >> 16) & 0xFF);
  bytes[2 * n + 4] = static_cast<char>((handle >> 24) & 0xFF);
  return bytes;
}

void Utilities::ReadDragPayload(const QByteArray& bytes, QString& text, quint32& handle) {
  text.clear();
  handle = 0;
  if (bytes.isEmpty()) {
    kyLog(QStringLiteral("DecodeOleData failed"));
    return;
  }
  const auto byteAt = [&](int i) { return static_cast<quint8>(bytes[i]); };
  const int n = byteAt(0);
  // The length byte comes from outside, so it is checked against the real size before the text is
  // read.
  if (bytes.size() < 1 + 2 * n) {
    kyLog(QStringLiteral("DecodeOleData failed"));
    return;
  }
  QString t;
  t.reserve(n);
  for (int i = 0; i < n; ++i) t += QChar(static_cast<char16_t>(byteAt(1 + 2 * i) | (byteAt(2 + 2 * i) << 8)));
  text = t;
  for (int offset = 2 * n + 4; offset <= 2 * n + 10; offset += 2) {
    // Data that ends early keeps the text and leaves the handle at what was read so far.
    if (offset >= bytes.size()) return;
    handle = handle * 256 + byteAt(offset);
  }
}

quint32 Utilities::DragToken() {
  // Drawn once per run and never 0, because 0 is what a payload without a handle decodes to.
  static const quint32 token = [] {
    quint32 t = 0;
    while (t == 0) t = QRandomGenerator::system()->generate();
    return t;
  }();
  return token;
}

namespace {
bool isProgramFormat(const QString& formatName) { return CKyApp::clipboardFormatNames().contains(formatName); }
}  // namespace

QMimeData* Utilities::MakeInternalDragData(const QString& formatName, const QString& text) {
  if (!isProgramFormat(formatName)) {
    kyErr(QStringLiteral("EncodeOleData failed: %1 is not a clipboard format of the program").arg(formatName));
    return nullptr;
  }
  // The new object has no owner yet; the caller must hand it to a drag or delete it.
  auto* data = new QMimeData;
  data->setData(ClipboardFormats::mimeTypeForName(formatName), MakeDragPayload(text, DragToken()));
  return data;
}

bool Utilities::ReadInternalDragData(const QMimeData* data, const QString& formatName, bool fromThisProgram,
                                     QString& text) {
  text.clear();
  if (!data || !fromThisProgram || !isProgramFormat(formatName)) return false;
  const QString mime = ClipboardFormats::mimeTypeForName(formatName);
  if (!data->hasFormat(mime)) return false;
  QString payloadText;
  quint32 handle = 0;
  ReadDragPayload(data->data(mime), payloadText, handle);
  // A payload made by another running instance carries a different token and is refused even if
  // its format matches. `text` is filled only after this test and stays empty on every failure.
  if (handle != DragToken()) return false;
  text = payloadText;
  return true;
}

bool Utilities::ReadInternalDrop(const QObject* dragSource, const QMimeData* data, const QString& formatName,
                                 QString& text) {
  // Qt reports a null source for a drag that began in another application.
  return ReadInternalDragData(data, formatName, dragSource != nullptr, text);
}

}  // namespace ky
