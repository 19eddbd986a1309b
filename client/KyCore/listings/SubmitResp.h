#pragma once

#include <QString>

namespace pugi {
class xml_document;
}  // namespace pugi

namespace ky {

// The service's answer to a listing submission: the first SubmitResp element
// anywhere below the answer's document element.
struct SubmitResp {
  bool found = false;    // the element is there and carries luid
  QString luid;          // the listing id
  bool hasShopGiven = false;
  bool hasShop = false;  // "true" only
  bool completed = false;

  static SubmitResp read(const pugi::xml_document* doc);
};

}  // namespace ky
