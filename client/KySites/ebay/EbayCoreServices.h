#pragma once

#include <functional>

#include "EbaySiteServices.h"

namespace ky {

// The eBay panel's services from the application object: the preferences and
// payment partners, the picture library, the site catalogue's eBay record and the
// configuration. The question about paid options is the plug-in's window; until
// one is given, a paid option is kept.
class EbayCoreServices : public EbaySiteServices {
 public:
  QString paymentText(bool autopay, const QString& listingType) const override;
  bool libraryHasPicture(const QString& name) const override;
  std::shared_ptr<const Dictionary> storeDurations() const override;
  int maxSubtitleLength() const override;
  QString storeCategoriesText() const override;
  bool confirmPaidOptions() const override;
  bool askPaidOption() override { return m_ask ? m_ask() : true; }

  void setPaidOptionQuestion(std::function<bool()> ask) { m_ask = std::move(ask); }

 private:
  std::function<bool()> m_ask;
};

}  // namespace ky
