#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "app/EbayAttributeState.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CGblEbayAttribute;
class CGblEbayDomain;

// The attribute states of one item-specifics editor (or one check) of a domain:
// each editor, and each Validate, has its own, so choosing a value in one never
// changes what another shows or checks. Starts with every attribute on its
// defaults; ProcessDependencies moves the targets of a chosen value off them and
// back, and raises the events the editor redraws its inputs on.
class EbayDomainState : public QObject {
  Q_OBJECT
 public:
  explicit EbayDomainState(std::shared_ptr<const CGblEbayDomain> domain);
  ~EbayDomainState() override;

  const CGblEbayDomain& domain() const { return *m_domain; }
  // The state of an attribute of this domain (attr must be one of its attributes),
  // or by attribute id (none for an id that the domain does not have).
  EbayAttributeState& state(const CGblEbayAttribute& attr);
  const EbayAttributeState& state(const CGblEbayAttribute& attr) const;
  EbayAttributeState* state(const QString& attrId);
  // The states in the attributes' order.
  const std::vector<EbayAttributeState>& states() const { return m_states; }

  // Every attribute back on its defaults (no events).
  void RestoreDefaults();
  // Whether an attribute is now both shown and required.
  bool AttributesRequired() const;
  // Applies what the value id `val` of `attr` does to each of attr's targets, in
  // the file's order: a target without a dependency for the value goes back to its
  // defaults (unless it is on them already, then nothing happens); a target with
  // one takes the dependency's visibility, required state and choices where the
  // dependency sets them and its defaults elsewhere. Each target handled raises
  // UpdateVisibility, UpdateValues when its choices changed, then CheckRequired.
  void ProcessDependencies(const CGblEbayAttribute& attr, const QString& val);
  // attr's Validate with this state's required state and choices.
  bool Validate(const CGblEbayAttribute& attr, const QString& val, const Dictionary& all, QString& msg) const;

 signals:
  void UpdateVisibility(const ky::CGblEbayAttribute* attr);
  void UpdateValues(const ky::CGblEbayAttribute* attr);
  void CheckRequired(const ky::CGblEbayAttribute* attr);

 private:
  std::shared_ptr<const CGblEbayDomain> m_domain;
  std::vector<EbayAttributeState> m_states;
  InstanceCount mvarCount{"EbayDomainState"};
};

}  // namespace ky
