// The application object's two storefront templates: the page of a store item whose
// first picture is at least as wide as high ("width"), and of one that is higher.
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "service/CUsrTemplate.h"
#include "service/TemplatesConsts.h"

namespace ky {
namespace {

ObjectRef storefrontTemplate(const char* shape) {
  auto t = std::make_shared<CUsrTemplate>();
  const QString name = QString::fromLatin1(shape);
  t->init(QStringLiteral("1"), name, QString(),
          TemplatesConsts::templatesFolder() + QStringLiteral("/sftemplates/") + name + QStringLiteral("_template.html"),
          0, 0);
  return t;
}

const AppMembers::Registration widthTemplate{AppMember::StorefrontWidthTemplate,
                                             [](CKyApp&) { return storefrontTemplate("width"); }};
const AppMembers::Registration heightTemplate{AppMember::StorefrontHeightTemplate,
                                              [](CKyApp&) { return storefrontTemplate("height"); }};

}  // namespace
}  // namespace ky
