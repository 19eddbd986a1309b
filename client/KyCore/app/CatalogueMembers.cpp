// The application object's factories of the downloaded catalogues: sites, hit
// counters, payment partners and standard templates. Each reads its files (or
// prepares its folder) when it is made, the first time it is asked for.
#include "app/AppMembers.h"
#include "app/CGblCounterList.h"
#include "app/CGblPartnerList.h"
#include "app/CGblSiteList.h"
#include "app/CGblTemplateList.h"
#include "app/CKyApp.h"

namespace ky {
namespace {

const AppMembers::Registration siteList{AppMember::SiteList, [](CKyApp& app) -> ObjectRef {
                                          return std::make_shared<CGblSiteList>(
                                              app.RootDir(), app.cfg(),
                                              [&app](const QString& msg) { app.TellProgress(msg); });
                                        }};

const AppMembers::Registration counterList{AppMember::CounterList, [](CKyApp& app) -> ObjectRef {
                                             return std::make_shared<CGblCounterList>(app.RootDir());
                                           }};

const AppMembers::Registration partnerList{AppMember::PartnerList, [](CKyApp& app) -> ObjectRef {
                                             return std::make_shared<CGblPartnerList>(app.RootDir());
                                           }};

const AppMembers::Registration templateList{AppMember::GblTemplateList, [](CKyApp& app) -> ObjectRef {
                                              return std::make_shared<CGblTemplateList>(app.RootDir());
                                            }};

}  // namespace
}  // namespace ky
