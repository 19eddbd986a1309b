// The application object's factories of the preferences, the settings and the
// usage statistics: each is made and loaded the first time it is asked for.
#include "app/AppMembers.h"
#include "app/CStatistics.h"
#include "app/CUsrPrefs.h"
#include "app/CUsrSettings.h"

namespace ky {
namespace {

const AppMembers::Registration prefsMember{AppMember::UsrPrefs, [](CKyApp&) -> ObjectRef {
                                             auto prefs = std::make_shared<CUsrPrefs>();
                                             prefs->Load();
                                             return prefs;
                                           }};

const AppMembers::Registration settingsMember{AppMember::UsrSets, [](CKyApp&) -> ObjectRef {
                                                auto sets = std::make_shared<CUsrSettings>();
                                                sets->Load();
                                                return sets;
                                              }};

const AppMembers::Registration statisticsMember{AppMember::Statistics, [](CKyApp&) -> ObjectRef {
                                                  auto stats = std::make_shared<CStatistics>();
                                                  stats->init();
                                                  return stats;
                                                }};

}  // namespace
}  // namespace ky
