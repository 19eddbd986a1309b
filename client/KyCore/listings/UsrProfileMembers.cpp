// The application object's factory of the seller's profiles: made and loaded (on
// the site catalogue's sites) the first time they are asked for.
#include "app/AppMembers.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CStatistics.h"
#include "listings/CUsrProfileList.h"

namespace ky {
namespace {

const AppMembers::Registration usrProfileList{AppMember::UsrProfileList, [](CKyApp& app) -> ObjectRef {
                                                auto list = std::make_shared<CUsrProfileList>(
                                                    app.memberAs<CGblSiteList>(AppMember::SiteList),
                                                    app.memberAs<CStatistics>(AppMember::Statistics));
                                                list->Load();
                                                return list;
                                              }};

}  // namespace
}  // namespace ky
