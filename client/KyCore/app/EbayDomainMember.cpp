// The application object's factory of the eBay item-specifics catalogue: made, and
// its map read, the first time it is asked for.
#include "app/AppMembers.h"
#include "app/CGblEbayDomainList.h"
#include "app/CKyApp.h"

namespace ky {
namespace {

const AppMembers::Registration ebayDomainList{AppMember::EbayDomainList, [](CKyApp& app) -> ObjectRef {
                                                return std::make_shared<CGblEbayDomainList>(app.RootDir());
                                              }};

}  // namespace
}  // namespace ky
