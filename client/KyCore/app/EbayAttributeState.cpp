/*
 * Keeps the changeable side of a shared, constant attribute. The setters report whether a redraw
 * or other follow-up is due, and SetDefaults copies the attribute's own settings back in.
 */
#include "app/EbayAttributeState.h"

#include "app/CGblEbayAttribute.h"
#include "foundation/host/Utilities.h"

namespace ky {

EbayAttributeState::EbayAttributeState(std::shared_ptr<const CGblEbayAttribute> attr) : m_attr(std::move(attr)) {
  SetDefaults();
}

bool EbayAttributeState::SetVisible(bool def) {
  m_visible = def;
  return true;
}

bool EbayAttributeState::SetRequired(bool def) {
  const bool changed = m_required != def;
  m_required = def;
  return changed;
}

bool EbayAttributeState::SetChoices(std::shared_ptr<const Dictionary> def) {
  if (!def) def = std::make_shared<const Dictionary>();
  // The pointer test spares comparing contents; equal contents in another dictionary also count as
  // no change, and the old one is kept.
  if (def == m_choices || DictEquals(m_choices.get(), def.get())) return false;
  m_choices = std::move(def);
  return true;
}

bool EbayAttributeState::GetChoicesLimit(QString& minDate, QString& maxDate) const {
  if (m_choices->isEmpty()) return false;
  QString low = QStringLiteral("9999"), high = QStringLiteral("0");
  for (const auto& entry : *m_choices) {
    const QString text = entry.second.toString();
    // Choices that are not numbers are skipped: "1998", "Other" and "2004" give the limits 1998
    // and 2004.
    if (!CGblEbayAttribute::readNumber(text, nullptr)) continue;
    if (text < low) low = text;
    if (text > high) high = text;
  }
  minDate = low;
  maxDate = high;
  return low != QLatin1String("9999") && high != QLatin1String("0");
}

void EbayAttributeState::SetDefaults() {
  m_visible = m_attr->DefaultVisible();
  m_required = m_attr->DefaultRequired();
  m_choices = m_attr->defaultChoicesRef();
  m_useDefaults = true;
}

}  // namespace ky
