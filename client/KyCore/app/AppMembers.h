#pragma once

#include <QString>
#include <functional>

#include "foundation/base/KyObject.h"

namespace ky {

class CKyApp;

// The shared catalogues and user lists that the application object creates the
// first time they are asked for, and keeps until its clean-up.
enum class AppMember : int {
  CounterList,               // hit-counter catalogue
  GblTemplateList,           // standard-template catalogue
  TemplateList,              // the user's saved templates
  StorefrontHeightTemplate,  // storefront template "height"
  StorefrontWidthTemplate,   // storefront template "width"
  SiteList,                  // site catalogue
  EbayDomainList,            // eBay item-specifics catalogue
  ImgList,                   // picture library (an IAppPictureList)
  GlintList,                 // Glintline library (an IAppPictureList)
  UsrInvList,                // inventory
  UsrProfileList,            // profiles
  UsrPrefs,                  // preferences
  UsrSets,                   // settings
  PartnerList,               // payment-partner catalogue
  UsrPartnerList,            // the user's partners
  Statistics,                // usage statistics
  sync,                      // synchronisation engine
  ItemFactory,               // item allocator
  Count
};

// Where the classes of those members come from: each module registers the factory
// of the members it implements (normally from a static registration object in its
// own sources). A factory builds its object and prepares it as the member needs:
//
// - the user lists and settings load their file; the inventory's factory gives no
//   object when loading fails (the next read tries again) and records the item and
//   folder counts in the statistics;
// - the picture libraries only construct: the application object then calls their
//   full or light initialisation (IAppPictureList);
// - the statistics run their init; the allocator takes its limits from the
//   configuration;
// - the storefront templates are set up with key "1", picture path "height" or
//   "width" and the theme file <root>/customtemplates/sftemplates/height_template.html
//   or width_template.html.
//
// A member without a registered factory reads as no object (and the log says so).
class AppMembers {
 public:
  using Factory = std::function<ObjectRef(CKyApp& app)>;

  // Installs (or, with an empty factory, removes) the factory of a member.
  static void setFactory(AppMember member, Factory factory);
  static const Factory& factory(AppMember member);
  static QString name(AppMember member);

  // Registers a factory at start-up: `static AppMembers::Registration r{AppMember::SiteList, ...};`
  struct Registration {
    Registration(AppMember member, Factory factory) { setFactory(member, std::move(factory)); }
  };
};

}  // namespace ky
