/*
 * Keeps one state per attribute of a domain and lets a chosen value change the states of the
 * attributes that depend on it. States are found by the attribute's position, so the vector is
 * filled once, in the domain's order, and never resized afterwards.
 */
#include "app/EbayDomainState.h"

#include "app/CGblEbayAttribute.h"
#include "app/CGblEbayDependency.h"
#include "app/CGblEbayDomain.h"
#include "app/CGblEbayTarget.h"

namespace ky {

EbayDomainState::EbayDomainState(std::shared_ptr<const CGblEbayDomain> domain) : m_domain(std::move(domain)) {
  const auto& attrs = m_domain->attributes();
  m_states.reserve(attrs.size());
  // The position in this vector must equal the attribute's Order(), which state() uses as an
  // unchecked index.
  for (const auto& a : attrs) m_states.emplace_back(a);
}

EbayDomainState::~EbayDomainState() = default;

EbayAttributeState& EbayDomainState::state(const CGblEbayAttribute& attr) {
  return m_states[static_cast<size_t>(attr.Order())];
}

const EbayAttributeState& EbayDomainState::state(const CGblEbayAttribute& attr) const {
  return m_states[static_cast<size_t>(attr.Order())];
}

EbayAttributeState* EbayDomainState::state(const QString& attrId) {
  const CGblEbayAttribute* a = m_domain->ebayAttribute(attrId).get();
  return a ? &state(*a) : nullptr;
}

void EbayDomainState::RestoreDefaults() {
  for (EbayAttributeState& s : m_states) s.SetDefaults();
}

bool EbayDomainState::AttributesRequired() const {
  for (const EbayAttributeState& s : m_states)
    if (s.visible() && s.required()) return true;
  return false;
}

void EbayDomainState::ProcessDependencies(const CGblEbayAttribute& attr, const QString& val) {
  for (const auto& target : attr.targets()) {
    const int index = target->targetIndex();
    if (index < 0) continue;  // the domain has no attribute of that id
    EbayAttributeState& s = m_states[static_cast<size_t>(index)];
    const CGblEbayAttribute* t = &s.attribute();
    const CGblEbayDependency* dep = target->EbayDependency(val);
    if (!dep) {
      // Already on its defaults, so there is nothing to undo and no event is raised.
      if (s.UseDefaults()) continue;
      s.SetVisible(t->DefaultVisible());
      emit UpdateVisibility(t);
      s.SetRequired(t->DefaultRequired());
      if (s.SetChoices(t->defaultChoicesRef())) emit UpdateValues(t);
    } else {
      s.SetVisible(dep->changeVisible() ? dep->visible() : t->DefaultVisible());
      emit UpdateVisibility(t);
      s.SetRequired(dep->changeRequired() ? dep->required() : t->DefaultRequired());
      // SetChoices is false for equal choices, so the editor does not rebuild an input whose list
      // stayed the same.
      if (s.SetChoices(dep->changeChoices() ? dep->choicesRef() : t->defaultChoicesRef())) emit UpdateValues(t);
    }
    emit CheckRequired(t);
    // Records whether a dependency is in force. The next value without one then resets the target
    // once, and further such values skip it above.
    s.setUseDefaults(!dep);
  }
}

bool EbayDomainState::Validate(const CGblEbayAttribute& attr, const QString& val, const Dictionary& all,
                               QString& msg) const {
  return attr.Validate(val, all, msg, state(attr));
}

}  // namespace ky
