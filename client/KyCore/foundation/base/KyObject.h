#pragma once

#include <QString>
#include <memory>

namespace ky {

// Base of every object that the core hands around by reference: the objects held
// in variants, collections and dictionaries. Sharing is by std::shared_ptr; cycles
// (an item and its fields, a list and its items) are broken by ObjectCleanup, which
// drops the object's own references and may run more than once.
class KyObject {
 public:
  virtual ~KyObject() = default;

  // The class's type name as the instance counts and the release routine know it.
  virtual QString typeName() const = 0;

  // Drops every member object the object holds; a second call finds nothing left.
  virtual void ObjectCleanup() {}
};

using ObjectRef = std::shared_ptr<KyObject>;

}  // namespace ky
