#pragma once

#include <QDialog>
#include <QList>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

class QCheckBox;
class QPushButton;
class QScrollBar;
class QWidget;

namespace ky {

class CUsrBatchList;
class CUtlArray;
class frmWarning;

// "Select Batches ...": the seller ticks the batches of the open batch windows to
// upload. Every listed batch is checked before it goes: a batch that holds listings
// uploaded before (synched, without an answer, or failed) is warned about on its
// own, with the counts, and goes again only on Continue; with [general]
// ValidateBeforeSync an invalid batch stops the choice. Each ticked batch becomes
// one CSyncContainer. Positions are kept in twips, as the window was laid out.
class frmSyncChooser : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kBoxLeft = 90;      // twips
  static constexpr int kBoxStep = 300;     // twips, also a box's height
  static constexpr int kPanelHeight = 2700;  // twips
  static constexpr int kPanelWidth = 4800;   // twips
  static constexpr int kScrollWidth = 255;   // twips
  static constexpr int kTwipsPerPixel = 15;

  explicit frmSyncChooser(QWidget* parent = nullptr);
  ~frmSyncChooser() override;

  // Fills `containers` with one container per ticked batch of `batchLists` (the
  // batch windows' lists, in their order). True when the upload may go on (also
  // with no container: no batch has items, or none was ticked); false when the
  // seller cancelled or a check stopped it.
  bool pickBatches(const QList<ObjectRef>& batchLists, const std::shared_ptr<CUtlArray>& containers);

  bool Cancelled() const { return m_cancelled; }
  // The check boxes of the listed batches, in order.
  const std::vector<QCheckBox*>& boxes() const { return m_boxes; }
  QScrollBar* scrollBar() const { return m_scroll; }
  QWidget* frame() const { return m_frame; }
  // The frame's height in twips.
  int frameHeight() const { return m_frameHeight; }
  QPushButton* uploadButton() const { return m_upload; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* moreInfoButton() const { return m_moreInfo; }
  // The warning window of the re-upload check (the tests answer it).
  frmWarning* warning() const { return m_warning; }

  void reject() override;

 private:
  void addBox(const QString& title);
  void layoutFrame();
  // The re-upload check of one ticked batch; false when the seller stopped the upload.
  bool confirmResend(CUsrBatchList& list, bool& resend);

  InstanceCount mvarCount{"frmSyncChooser"};
  bool m_cancelled = true;
  std::vector<std::shared_ptr<CUsrBatchList>> m_listed;
  std::vector<QCheckBox*> m_boxes;
  QWidget* m_panel = nullptr;
  QWidget* m_frame = nullptr;
  QScrollBar* m_scroll = nullptr;
  QPushButton* m_moreInfo = nullptr;
  QPushButton* m_upload = nullptr;
  QPushButton* m_cancel = nullptr;
  frmWarning* m_warning = nullptr;
  int m_frameHeight = 0;
  int m_panelWidth = kPanelWidth;
};

}  // namespace ky
