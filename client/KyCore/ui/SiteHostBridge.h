#pragma once

#include <memory>

#include "app/ISiteHost.h"

namespace ky {

class frmSiteSpecificValidation;

// The core's ISiteHost over the hidden forms: a profile-defaults form per call, and
// the one validation form, made by initValidation and kept until this goes.
class SiteHostBridge : public ISiteHost {
 public:
  SiteHostBridge();
  ~SiteHostBridge() override;

  bool setupProfileItemSiteDefault(const std::vector<SitePlugInName>& sites, IProfileSiteDefaults& item,
                                   QString& error) override;
  void initValidation(const std::vector<SitePlugInName>& sites) override;
  void Validate(const QString& sSite, std::shared_ptr<Dictionary> dicSiteData, bool& isValid, ISiteNotifier* notifier,
                ObjectRef batchItem, const QString& categoryType) override;

  frmSiteSpecificValidation* validationForm() const { return m_validation.get(); }

 private:
  std::unique_ptr<frmSiteSpecificValidation> m_validation;
};

}  // namespace ky
