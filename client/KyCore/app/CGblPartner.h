#pragma once

#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// One payment partner of the web service: its name and the texts shown for it.
class CGblPartner : public KyObject {
 public:
  CGblPartner(QString name, QString text, QString htmlText);
  ~CGblPartner() override;

  QString typeName() const override { return QStringLiteral("CGblPartner"); }

  QString Name() const { return m_name; }
  QString Text() const { return m_text; }
  QString HTMLText() const { return m_htmlText; }
  void ObjectCleanup() override {}

 private:
  QString m_name;
  QString m_text;
  QString m_htmlText;
  InstanceCount mvarCount{"CGblPartner"};
};

}  // namespace ky
