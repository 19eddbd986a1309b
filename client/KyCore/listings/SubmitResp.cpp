/*
 * Copies the attributes of the answer's result element into a plain value, leaving the defaults in
 * place when there is no document or no such element.
 */
#include "listings/SubmitResp.h"

#include <pugixml.hpp>
#include <string_view>

namespace ky {

SubmitResp SubmitResp::read(const pugi::xml_document* doc) {
  SubmitResp r;
  if (!doc) return r;
  const pugi::xml_node root = doc->document_element();
  const pugi::xml_node el = root.find_node([](const pugi::xml_node& n) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == "SubmitResp";
  });
  if (!el) return r;
  const pugi::xml_attribute luid = el.attribute("luid");
  // A luid attribute that is present but blank still counts as found.
  r.found = !luid.empty();
  r.luid = QString::fromUtf8(luid.value());
  const pugi::xml_attribute shop = el.attribute("hasShop");
  r.hasShopGiven = !shop.empty();
  r.hasShop = std::string_view(shop.value()) == "true";
  r.completed = std::string_view(el.attribute("completed").value()) == "true";
  return r;
}

}  // namespace ky
