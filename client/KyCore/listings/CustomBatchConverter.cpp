#include "listings/CustomBatchConverter.h"

#include <pugixml.hpp>

namespace ky {

std::shared_ptr<pugi::xml_document> CustomBatchConverter::GetXML(const QString& path) {
  const pugi::xml_document* doc = m_converter.GetXML(path);
  if (!doc) return nullptr;
  auto copy = std::make_shared<pugi::xml_document>();
  copy->reset(*doc);
  m_converter.ObjectCleanup();
  return copy;
}

void CustomBatchConverter::install() {
  IForeignBatchConverter::setFactory([] { return std::make_unique<CustomBatchConverter>(); });
}

namespace {

// Every batch list of the process opens other programs' files through it.
const bool installed = [] {
  CustomBatchConverter::install();
  return true;
}();

}  // namespace
}  // namespace ky
