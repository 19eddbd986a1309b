/*
 * Implements ISite as a small form with two fields. init hands over the dictionary, FillForm
 * copies its values into the edits, and ReadForm writes the edits back while checking them and
 * reporting to the notifier. Until init has supplied a dictionary, both do nothing.
 */
#include "FakeSite.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/ISiteNotifier.h"

namespace ky::test {

FakeSite::FakeSite(QWidget* parent) : QWidget(parent) {
  auto* form = new QFormLayout(this);
  m_lblTitle = new QLabel(QStringLiteral("Title"), this);
  m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
  m_txtTitle = new QLineEdit(this);
  m_lblQty = new QLabel(QStringLiteral("Quantity"), this);
  m_lblQty->setObjectName(QStringLiteral("lblQty"));
  m_txtQty = new QLineEdit(this);
  form->addRow(m_lblTitle, m_txtTitle);
  form->addRow(m_lblQty, m_txtQty);
}

// The dictionary is shared, not copied, so what ReadForm stores is seen by whoever else holds it.
// The batch item is ignored.
void FakeSite::init(std::shared_ptr<Dictionary> siteData, ObjectRef, const QString& categoryType) {
  m_data = std::move(siteData);
  m_categoryType = categoryType;
}

void FakeSite::FillForm() {
  if (!m_data) return;
  m_txtTitle->setText(m_data->item(QStringLiteral("fake_title")).toString());
  m_txtQty->setText(m_data->item(QStringLiteral("fake_qty")).toString());
}

// Only ever sets isValid to false, so the caller must start it at true; a good quantity does not
// undo a bad title. Values are stored even when they fail the check.
void FakeSite::ReadForm(bool& isValid, ISiteNotifier* notifier) {
  if (!m_data) return;
  const QString title = m_txtTitle->text().trimmed();
  m_data->setItem(QStringLiteral("fake_title"), title);
  if (title.isEmpty()) {
    isValid = false;
    if (notifier) notifier->DataInvalid(QStringLiteral("fake_title"), m_lblTitle, QStringLiteral("Title is required"));
  } else if (notifier) {
    notifier->DataClear(m_lblTitle);
  }
  const QString qtyText = m_txtQty->text().trimmed();
  m_data->setItem(QStringLiteral("fake_qty"), qtyText);
  bool ok = false;
  const int qty = qtyText.toInt(&ok);
  // toInt clears ok for text such as "2.5" or "abc"; "0" and "100" convert but fall outside the
  // range.
  if (!ok || qty < 1 || qty > 99) {
    isValid = false;
    if (notifier)
      notifier->DataInvalid(QStringLiteral("fake_qty"), m_lblQty,
                            QStringLiteral("Quantity must be a whole number from 1 to 99"));
  } else if (notifier) {
    notifier->DataClear(m_lblQty);
  }
}

std::shared_ptr<Dictionary> FakeSite::GetSiteDefault() {
  auto d = std::make_shared<Dictionary>();
  d->setItem(QStringLiteral("fake_title"), QStringLiteral(""));
  d->setItem(QStringLiteral("fake_qty"), QStringLiteral("1"));
  return d;
}

QString FakeSite::ActiveControlText() const {
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  // The focus widget is application-wide, so an edit outside this control must not be read.
  return edit && isAncestorOf(edit) ? edit->selectedText() : QString();
}

void FakeSite::setActiveControlText(const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  // insert replaces the selected text, or adds at the cursor when nothing is selected.
  if (edit && isAncestorOf(edit)) edit->insert(text);
}

// A property that was never set converts to false, so the default answer is true.
bool FakeSite::ForwardsActiveControlText() const { return !property("keepsFocusedText").toBool(); }

// Only 3 disables the quantity; any other number enables it again.
void FakeSite::EnableControls(qint16 nParam) { m_txtQty->setEnabled(nParam != 3); }

}  // namespace ky::test
