/*
 * Keeps a factory slot and a name for each application member, both found by the enum's number.
 */
#include "app/AppMembers.h"

#include <array>

namespace ky {
namespace {

// Being a local static, the array exists from the first call on, so registration objects in other
// sources can fill it during start-up in whatever order they run.
std::array<AppMembers::Factory, static_cast<size_t>(AppMember::Count)>& factories() {
  static std::array<AppMembers::Factory, static_cast<size_t>(AppMember::Count)> f;
  return f;
}

// The order must follow AppMember; the assertion below checks only the count, not a swap.
constexpr const char* kNames[] = {
    "CounterList", "GblTemplateList", "TemplateList", "StorefrontHeightTemplate", "StorefrontWidthTemplate",
    "SiteList",    "EbayDomainList",  "ImgList",      "GlintList",                "UsrInvList",
    "UsrProfileList", "UsrPrefs",     "UsrSets",      "PartnerList",              "UsrPartnerList",
    "Statistics",  "sync",         "ItemFactory"};
static_assert(std::size(kNames) == static_cast<size_t>(AppMember::Count), "one name per member");

}  // namespace

void AppMembers::setFactory(AppMember member, Factory factory) {
  factories()[static_cast<size_t>(member)] = std::move(factory);
}

const AppMembers::Factory& AppMembers::factory(AppMember member) { return factories()[static_cast<size_t>(member)]; }

QString AppMembers::name(AppMember member) { return QString::fromLatin1(kNames[static_cast<size_t>(member)]); }

}  // namespace ky
