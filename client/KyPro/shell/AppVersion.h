#pragma once

#include <QString>

namespace ky {

// The program's build number and version text, kept for the life of the process.
// Until something sets it, the build number is the one stamped in at build time; a
// build whose stamp still holds the placeholder reports "XXXX", which the core
// takes as no build number. Start-up replaces it with the version the core runs
// with (the configuration may override the stamp).
class AppVersion {
 public:
  AppVersion() = delete;

  static QString BuildNumber();
  static void SetBuildNumber(const QString& build);
  // "Version 6.0.2 (build <build number>)".
  static QString VersionText();
  // The build number a stamp stands for: the stamp, or "XXXX" for the placeholder.
  static QString BuildNumberOfStamp(const QString& stamp);

  static inline const QString kVersionNumber = QStringLiteral("6.0.2");
};

}  // namespace ky
