#pragma once

#include <QString>
#include <functional>

#include "foundation/base/InstanceRegistry.h"

namespace ky {

class CUsrBatchItem;
class CUtlXMLWriter;

// The listing submission request of one batch item: the element SubmitReq with
// one Auction element holding every listing value in the service's order, written
// into the writer of the run's call object (indenting off). The site options go
// exactly as stored on the item, one Var each; only a Yahoo item's
// "yahoo_security_key" goes encrypted under the service's public key, never in the
// clear. The request carries no files.
class SubmitReq {
 public:
  // Encrypts a text under the service's key; the cipher text as lower-case
  // hexadecimal, empty on failure.
  using Encryptor = std::function<QString(const QString& text)>;

  explicit SubmitReq(const CUsrBatchItem& item);

  // askHasStore: the run's flag that the store question was put; set here when
  // this request puts it (check_has_shop). False, with the reason, when the item
  // cannot be written: its site is not in the catalogue, or its security key could
  // not be encrypted. The writer then holds a partial request that must not be sent.
  bool write(CUtlXMLWriter& writer, bool& askHasStore, QString& error) const;

  // The encryption of the security key; empty: the core's RSA encryption under
  // CKyApp.RSA's public key. Tests fix the random padding here.
  static void setEncryptor(Encryptor e);

 private:
  const CUsrBatchItem& m_item;
  InstanceCount mvarCount{"SubmitReq"};
};

}  // namespace ky
