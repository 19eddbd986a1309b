#pragma once

#include "foundation/base/Dictionary.h"
#include "foundation/base/KyObject.h"

namespace ky {

// A dictionary handed on as an object (a record's WriteXML `Other`): its type name
// is "Dictionary", which the receivers test for.
class DictionaryObject : public KyObject {
 public:
  QString typeName() const override { return QStringLiteral("Dictionary"); }
  void ObjectCleanup() override { dict.RemoveAll(); }

  Dictionary dict;
};

}  // namespace ky
