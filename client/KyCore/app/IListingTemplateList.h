#pragma once

#include <QString>
#include <memory>

namespace ky {

class IListingTemplate;

// The user's saved listing templates as the listing preview looks them up
// (CKyApp.TemplateList implements it once the template engine is there).
class IListingTemplateList {
 public:
  virtual ~IListingTemplateList() = default;
  // The template of that name, or none.
  virtual std::shared_ptr<IListingTemplate> Template(const QString& templ) = 0;
  // Whether a template of that name exists (without building it).
  virtual bool HasTemplate(const QString& name) const = 0;
};

}  // namespace ky
