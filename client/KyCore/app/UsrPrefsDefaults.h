#pragma once

#include <QString>

namespace ky {

// What the preferences take their defaults from outside the record: the weight
// mode constant and the configuration's USPS setting ([general] uspsapicertifiedky,
// -1 when absent).
QString usrPrefsDefaultWeightMode();
int usrPrefsUspsSetting();

}  // namespace ky
