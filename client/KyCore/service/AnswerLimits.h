#pragma once

#include <QString>
#include <QtGlobal>

namespace ky {

// How much an answer of the web service may bring, by its kind, and how long one
// transfer may take in all. An answer past its cap is given up as soon as it passes
// it (or as soon as its header announces more), and a transfer past its deadline is
// given up however steadily its data moves: nothing of either reaches its caller.
class AnswerLimits {
 public:
  AnswerLimits() = delete;

  // The answer of a remote call or of a GET into memory (as much as a compressed
  // answer may inflate to).
  static constexpr qint64 kRemoteCall = qint64(64) * 1024 * 1024;
  // A picture of the seller's libraries, a logo or a graphic.
  static constexpr qint64 kPicture = qint64(16) * 1024 * 1024;
  // A file of a catalogue: site descriptions with their category trees, item
  // specifics, templates, counters, partners, the version news.
  static constexpr qint64 kCatalogueFile = qint64(128) * 1024 * 1024;

  // The time one transfer may take ([general] HttpDeadline of the configuration, in
  // seconds, else this), and on top of it one second for every this many bytes the
  // transfer is expected to move, so that a large upload or download on a slow line
  // still ends in time.
  static constexpr int kDefaultDeadlineSeconds = 15 * 60;
  static constexpr qint64 kBytesPerExtraSecond = 8 * 1024;

  // The cap of a download of a synchronisation group's object: its announced size
  // when the map gives one (never more than its kind allows), else its kind's cap.
  static qint64 forGroupObject(const QString& groupName, qint64 announcedSize);
  // Whether the group's objects are pictures.
  static bool isPictureGroup(const QString& groupName);
};

}  // namespace ky
