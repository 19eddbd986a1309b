/*
 * Picks the download cap from the group's name, compared with exact case, and lets an announced
 * size lower it but not raise it.
 */
#include "service/AnswerLimits.h"

#include <algorithm>

namespace ky {

bool AnswerLimits::isPictureGroup(const QString& groupName) {
  static const QString pictures[] = {QStringLiteral("IMAGES"), QStringLiteral("GLINTS"), QStringLiteral("LOGOS"),
                                     QStringLiteral("GRAPHICS")};
  return std::find(std::begin(pictures), std::end(pictures), groupName) != std::end(pictures);
}

qint64 AnswerLimits::forGroupObject(const QString& groupName, qint64 announcedSize) {
  const qint64 cap = isPictureGroup(groupName) ? kPicture : kCatalogueFile;
  // An IMAGES object announced at 20 MiB gets 16 MiB; zero or less gives the full cap.
  return announcedSize > 0 ? std::min(announcedSize, cap) : cap;
}

}  // namespace ky
