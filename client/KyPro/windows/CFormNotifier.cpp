/*
 * Collects the errors of a validation round and paints the labels concerned red. StartValidate()
 * opens a round, FieldInvalid() and DataInvalid() add to it, and HasErrors() and ShowErrors()
 * report the result. Keys, texts and sections are parallel lists, so an index must mean the same
 * error in all three.
 */
#include "windows/CFormNotifier.h"

#include <QPalette>

#include "foundation/records/IDatItem.h"
#include "windows/NotifierTexts.h"
#include "windows/frmNotifier.h"

namespace ky {
namespace {

const QColor kRed(255, 0, 0);  // colour value 255
const QColor kBlack(0, 0, 0);

}  // namespace

void CFormNotifier::Init(QWidget* form, bool ignore) {
  m_form = form;
  m_section = 0;
  m_ignore = ignore;
}

void CFormNotifier::StartValidate(IDatItem* item) {
  m_keys.clear();
  m_texts.clear();
  m_sections.clear();
  // Without an item the old errors are still dropped, but no label is painted back to black.
  if (!item) return;
  for (const DatFieldRef& field : item->Fields())
    if (field) paintLabel(field->key(), false);
}

void CFormNotifier::FieldInvalid(IDatField* field, const QString& msg) {
  if (m_ignore || !field) return;
  record(field->key(), msg);
  paintLabel(field->key(), true);
}

void CFormNotifier::DataInvalid(const QString& Name, QObject* label, const QString& msg) {
  if (m_ignore) return;
  record(Name, msg);
  paint(label, true);
}

void CFormNotifier::DataClear(QObject* label) { paint(label, false); }

void CFormNotifier::record(const QString& key, const QString& msg) {
  const qsizetype at = m_keys.indexOf(key);
  // A key reported again keeps its place and takes the new text and section, so the first key
  // still decides what HasErrors() returns.
  if (at >= 0) {
    m_texts[at] = msg;
    m_sections[static_cast<size_t>(at)] = m_section;
    return;
  }
  m_keys << key;
  m_texts << msg;
  m_sections.push_back(m_section);
}

bool CFormNotifier::HasErrors(int& section) const {
  // The caller's section is left unchanged when there is no error.
  if (m_sections.empty()) return false;
  section = m_sections.front();
  return true;
}

QString CFormNotifier::MessageText() const {
  const QString crlf = QStringLiteral("\r\n");
  QStringList seen;
  QString list;
  for (const QString& text : m_texts) {
    if (seen.contains(text)) continue;
    seen << text;
    list += crlf + QStringLiteral("    ") + text;
  }
  if (seen.isEmpty()) return QString();
  // Counts distinct texts: two fields with the same message show it once, without heading or
  // indent.
  if (seen.size() == 1) return m_texts.front();
  return NotifierTexts::kHeading + crlf + list;
}

bool CFormNotifier::ShowErrors() {
  if (m_texts.isEmpty()) return true;
  frmNotifier& window = m_window ? *m_window : frmNotifier::shared();
  window.DisplayMessage(MessageText(), true, QString(), false);
  return false;
}

void CFormNotifier::paintLabel(const QString& key, bool red) const {
  if (!m_form || key.isEmpty()) return;
  // The key "title" looks for a child named "titleLabel"; if there is none, paint() gets null and
  // does nothing.
  paint(m_form->findChild<QWidget*>(key + QStringLiteral("Label")), red);
}

void CFormNotifier::paint(QObject* control, bool red) {
  auto* widget = qobject_cast<QWidget*>(control);
  if (!widget) return;
  QPalette palette = widget->palette();
  const QColor& colour = red ? kRed : kBlack;
  // Widgets draw their text from different roles, labels from WindowText and buttons from
  // ButtonText, so all three are set.
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

}  // namespace ky
