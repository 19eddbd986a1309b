// The application object's factory of the seller's partner list: made and loaded
// (following the partner catalogue) the first time it is asked for.
#include "app/AppMembers.h"
#include "app/CGblPartnerList.h"
#include "app/CKyApp.h"
#include "listings/CUsrPartnerList.h"

namespace ky {
namespace {

const AppMembers::Registration usrPartnerList{AppMember::UsrPartnerList, [](CKyApp& app) -> ObjectRef {
                                                auto list = std::make_shared<CUsrPartnerList>(
                                                    app.memberAs<CGblPartnerList>(AppMember::PartnerList));
                                                list->Load();
                                                return list;
                                              }};

}  // namespace
}  // namespace ky
