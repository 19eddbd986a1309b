#pragma once

namespace ky {

class SecretProtector;

// The protector of the secrets that record fields store (site account passwords,
// the seller's security key in site dictionaries): the current user's unless one
// was installed (tests install their own key).
SecretProtector& datSecretProtector();
// Installs a protector (not owned); nullptr goes back to the current user's.
void setDatSecretProtector(SecretProtector* protector);

}  // namespace ky
