#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/base/KyObject.h"

class QWidget;

namespace ky {

class CUtlArray;
class IBatchWindow;

// The windows and programs the main window's commands open that live outside the
// shell. The program fills in those it has; a command whose service is missing is
// disabled in the menus and on the toolbar (the navigation bar, which cannot
// disable an item, says the command is not available).
struct MainWindowServices {
  // A new batch window, shown and registered; none on failure.
  std::function<IBatchWindow*()> newBatchManager;
  // Opens a batch file in a batch window; true when it opened.
  std::function<bool(const QString& path)> openBatchFile;
  // The single windows, created (not yet registered) when the registry has none.
  std::function<QWidget*()> makeQuickPrefs;
  std::function<QWidget*()> makeProfileManager;
  std::function<QWidget*()> makeInvManager;
  // The picture album's Add Images.
  std::function<void()> addImages;
  // "Import Image Files" from web addresses, modal.
  std::function<void(QWidget* parent)> addWebImages;
  // The synchronisation window over the batch lists; its result.
  std::function<bool(const QList<ObjectRef>& batchLists, bool withImages, bool withBatches)> syncBatches;
  // After every synchronisation: the template chooser reloads its list on next use.
  std::function<void()> afterSync;
  std::function<void()> inventoryImporter;
  std::function<void()> batchImporter;
  // The address of the postage dialog; none when cancelled.
  std::function<std::optional<QString>(QWidget* parent)> askPostageAddress;
  // Add Recurring's dialog for a listing title: the launch dates and whether the
  // copies go into a new batch; none when not closed with OK.
  struct Recurrence {
    QList<QDateTime> dates;
    bool separateBatch = false;
  };
  std::function<std::optional<Recurrence>(const QString& title, QWidget* parent)> askRecurrence;
  // The pictures selected in the picture album (glint false) or the Glintline album.
  std::function<std::shared_ptr<CUtlArray>(bool glint)> selectedImages;
};

}  // namespace ky
