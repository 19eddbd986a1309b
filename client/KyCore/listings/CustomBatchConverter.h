#pragma once

#include <memory>

#include "listings/CXMLFromCustom.h"
#include "listings/IForeignBatchConverter.h"

namespace ky {

// The batch list's converter of other programs' batch files: CXMLFromCustom behind
// the batch list's hand-over interface. The core installs it as the process's
// factory when it is loaded, so that every batch list opens such files.
class CustomBatchConverter final : public IForeignBatchConverter {
 public:
  // A copy of the converter's document, which the batch list keeps while it reads.
  std::shared_ptr<pugi::xml_document> GetXML(const QString& path) override;
  bool BCancelPressed() const override { return m_converter.BCancelPressed(); }
  bool ValidationChangedValues() const override { return m_converter.ValidationChangedValues(); }

  CXMLFromCustom& converter() { return m_converter; }

  // Makes it the process's converter (done once when the core is loaded).
  static void install();

 private:
  CXMLFromCustom m_converter;
};

}  // namespace ky
