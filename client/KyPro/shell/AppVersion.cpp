#include "shell/AppVersion.h"

#ifndef JDPRO_BUILD_STAMP
#define JDPRO_BUILD_STAMP "NIGHTLY_BUILDNUM"
#endif

namespace ky {
namespace {

QString& stored() {
  static QString build = AppVersion::BuildNumberOfStamp(QStringLiteral(JDPRO_BUILD_STAMP));
  return build;
}

}  // namespace

QString AppVersion::BuildNumberOfStamp(const QString& stamp) {
  // The placeholder is written in two halves so that the stamping step, which
  // replaces the whole word, never replaces this comparison.
  const QString placeholder = QStringLiteral("NIGHTLY_") + QStringLiteral("BUILDNUM");
  return stamp == placeholder ? QStringLiteral("XXXX") : stamp;
}

QString AppVersion::BuildNumber() { return stored(); }

void AppVersion::SetBuildNumber(const QString& build) { stored() = build; }

QString AppVersion::VersionText() {
  return QStringLiteral("Version ") + kVersionNumber + QStringLiteral(" (build ") + BuildNumber() +
         QLatin1Char(')');
}

}  // namespace ky
