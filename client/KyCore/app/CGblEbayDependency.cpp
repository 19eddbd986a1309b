/*
 * Reads from a source-value element what that value does to one target attribute, and holds the
 * result for whoever applies it. Each property has a change flag beside its value, so one the file
 * leaves alone can be told from one it switches off.
 */
#include "app/CGblEbayDependency.h"

#include <string_view>

#include "app/EbayXml.h"
#include "foundation/base/DebugSink.h"

namespace ky {

CGblEbayDependency::CGblEbayDependency() : m_choices(std::make_shared<const Dictionary>()) {}

CGblEbayDependency::~CGblEbayDependency() { kyLog(QStringLiteral("CGblEbayDependency TERMINATE")); }

bool CGblEbayDependency::read(const pugi::xml_node& element, const QString& domainId, const QString& sourceAId,
                              const QString& sourceVal, const QString& targetAId, QString* why) {
  m_domainId = domainId;
  m_sourceAId = sourceAId;
  m_sourceVal = sourceVal;
  m_targetAId = targetAId;
  for (pugi::xml_node action = element.first_child(); action; action = action.next_sibling()) {
    if (action.type() != pugi::node_element) continue;
    const QString type = ebayxml::attribute(action, "type");
    if (type == QLatin1String("SV")) {
      auto choices = std::make_shared<Dictionary>();
      if (!ebayxml::readChoices(action, *choices, why)) return false;
      // A later SV action replaces the list of an earlier one. The flag is set even for an empty
      // list, which keeps "no choices" apart from "choices unchanged".
      m_choices = std::move(choices);
      m_changeChoices = true;
    } else if (type == QLatin1String("SM")) {
      for (pugi::xml_node mode = action.first_child(); mode; mode = mode.next_sibling()) {
        if (mode.type() != pugi::node_element) continue;
        // Any text but 1 counts as off, yet the change flag is still set.
        const bool on = ebayxml::text(mode) == QLatin1String("1");
        if (std::string_view(mode.name()) == "Required") {
          m_changeRequired = true;
          m_required = on;
        } else if (std::string_view(mode.name()) == "Visible") {
          m_changeVisible = true;
          m_visible = on;
        }
      }
    }
  }
  return true;
}

void CGblEbayDependency::ObjectCleanup() { m_choices = std::make_shared<const Dictionary>(); }

}  // namespace ky
