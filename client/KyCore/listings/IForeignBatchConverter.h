#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace pugi {
class xml_document;
}  // namespace pugi

namespace ky {

// Turns a batch file of another listing program into the XML of a batch list, for
// CUsrBatchList::Load of a path whose extension is not ".kyb". The document's root
// is a "BatchList" element holding one "NextKey" element (the next free item key
// as text) and one "BatchItem" element per listing, each with its "key" attribute
// and one child per field, as a batch file stores them.
//
// A list uses the converter set on it (CUsrBatchList::setForeignConverter), else
// one made by the process's factory (setFactory); with neither, such a file is not
// opened.
class IForeignBatchConverter {
 public:
  virtual ~IForeignBatchConverter() = default;

  // The batch-list document of the file at path, or none when the file could not be
  // converted or the user cancelled (the converter tells the user why itself).
  virtual std::shared_ptr<pugi::xml_document> GetXML(const QString& path) = 0;
  // True when the user cancelled the last conversion.
  virtual bool BCancelPressed() const = 0;
  // True when the last conversion had to change values to make them fit (the
  // listings it changed carry a "!" in their title).
  virtual bool ValidationChangedValues() const = 0;

  // The converter of the process; none while no module installed a factory.
  static std::unique_ptr<IForeignBatchConverter> make();
  using Factory = std::function<std::unique_ptr<IForeignBatchConverter>()>;
  // Installs the factory (an empty one removes it).
  static void setFactory(Factory factory);
};

}  // namespace ky
