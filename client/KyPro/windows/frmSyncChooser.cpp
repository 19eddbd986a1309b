/*
 * Lets the seller tick batches for upload, checks the ticked ones and turns them into sync
 * containers. pickBatches drives it: it adds a ticked box for each list that has items, sizes the
 * scrolled frame and runs the window modally. It then takes the ticked batches in order through
 * the re-upload question and, when configured, the validation; the first refusal or invalid batch
 * ends the choice with false. m_boxes and m_listed run in parallel, so box i stands for list i.
 * Positions are computed in twips and become pixels only when handed to Qt.
 */
#include "windows/frmSyncChooser.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"
#include "foundation/storage/CSplitWriter.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "service/CSyncContainer.h"
#include "shell/ShellMessages.h"
#include "windows/SyncWindowTexts.h"
#include "windows/frmWarning.h"

namespace ky {
namespace {

// Integer division drops any remainder: a box step of 300 twips gives 20 pixels, the scroll bar's
// 255 gives 17.
int px(int twips) { return twips / frmSyncChooser::kTwipsPerPixel; }

}  // namespace

frmSyncChooser::frmSyncChooser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmSyncChooser"));
  setWindowTitle(SyncWindowTexts::kChooserCaption);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(SyncWindowTexts::kChooserHeading, this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);

  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  m_panel = new QWidget(this);
  m_panel->setObjectName(QStringLiteral("picPanel"));
  // A plain child widget does not fill its own background unless told to; without this the white
  // palette below would not show.
  m_panel->setAutoFillBackground(true);
  QPalette white = m_panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  m_panel->setPalette(white);
  m_panel->setFixedSize(px(kPanelWidth), px(kPanelHeight));
  // As a child of the panel the frame is clipped to the panel's area, so scrolling only has to
  // shift it upwards behind that opening.
  m_frame = new QWidget(m_panel);
  m_frame->setObjectName(QStringLiteral("fraBatches"));
  m_scroll = new QScrollBar(Qt::Vertical, this);
  m_scroll->setObjectName(QStringLiteral("VScroll"));
  m_scroll->setFixedSize(px(kScrollWidth), px(kPanelHeight));
  middle->addWidget(m_panel);
  middle->addWidget(m_scroll);
  middle->addStretch(1);
  layout->addLayout(middle);
  // Moving or dragging the bar moves the frame (the bar's values are twips).
  connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) { m_frame->move(0, -px(v)); });

  auto* buttons = new QHBoxLayout;
  m_moreInfo = new QPushButton(SyncWindowTexts::kMoreInfo, this);
  m_moreInfo->setObjectName(QStringLiteral("cmdMoreInfo"));
  m_upload = new QPushButton(SyncWindowTexts::kUpload, this);
  m_upload->setObjectName(QStringLiteral("cmdUpload"));
  m_upload->setDefault(true);
  m_cancel = new QPushButton(SyncWindowTexts::kCancel, this);
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  buttons->addWidget(m_moreInfo);
  buttons->addStretch(1);
  buttons->addWidget(m_upload);
  buttons->addStretch(1);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  connect(m_upload, &QPushButton::clicked, this, [this] {
    // pickBatches reads this flag and not the return value of exec(). It starts out true, so
    // leaving by any way but Upload counts as a cancel.
    m_cancelled = false;
    accept();
  });
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    KyGlobals::KyApp().setForceFullImagesSync(false);
    reject();
  });
  connect(m_moreInfo, &QPushButton::clicked, this, [] {
    ShellMessages::ask(SyncWindowTexts::kMoreInfoTitle, SyncWindowTexts::MoreInfoText(), ShellMessages::Buttons::Ok,
                       ShellMessages::Icon::Information, ShellMessages::Answer::Ok);
  });
  m_warning = new frmWarning(this);
}

frmSyncChooser::~frmSyncChooser() = default;

void frmSyncChooser::reject() {
  m_cancelled = true;  // Cancel and the close box alike
  QDialog::reject();
}

// The number in the object name counts from 1, the position from 0: the first box sits at 90 twips
// (6 pixels), the second at 390 (26 pixels).
void frmSyncChooser::addBox(const QString& title) {
  const int k = int(m_boxes.size()) + 1;
  auto* box = new QCheckBox(title, m_frame);
  box->setObjectName(QStringLiteral("Chk_Batch%1").arg(k));
  box->setChecked(true);
  box->setGeometry(px(kBoxLeft), px((k - 1) * kBoxStep + kBoxLeft), px(kPanelWidth - 2 * kBoxLeft), px(kBoxStep));
  box->show();
  m_boxes.push_back(box);
}

// Run after the last addBox, since the height follows from the number of boxes: n boxes need n *
// 300 + 180 twips. Eight need 2580 and fit the panel's 2700, so the panel widens to 5055 twips
// (337 pixels). Nine need 2880, so the bar runs up to 180 twips and moves the frame by at most 12
// pixels.
void frmSyncChooser::layoutFrame() {
  const int lastTop = (int(m_boxes.size()) - 1) * kBoxStep + kBoxLeft;
  m_frameHeight = lastTop + kBoxStep + kBoxLeft;
  if (m_frameHeight > kPanelHeight) {
    m_scroll->setMaximum(m_frameHeight - kPanelHeight);
    m_scroll->setPageStep(kBoxStep);
    m_scroll->setSingleStep(int(std::lround(kBoxStep / 10.0)));
    m_scroll->show();
  } else {
    // No bar: the panel and the frame take its room.
    m_scroll->hide();
    m_panelWidth = kPanelWidth + kScrollWidth;
    m_panel->setFixedWidth(px(m_panelWidth));
  }
  m_frame->setGeometry(0, 0, px(m_panelWidth), px(m_frameHeight));
}

// Items with a status other than these three are not counted, and with a total of 0 nothing is
// asked. The caller may use resend only after a true result: it is set when the seller was asked
// and chose Continue.
bool frmSyncChooser::confirmResend(CUsrBatchList& list, bool& resend) {
  int sent = 0, unknown = 0, failed = 0;
  const Dictionary all = list.GetSyncStatusAll();
  for (const Variant& v : all.Items()) {
    const QString s = v.toString();
    if (s == CUsrBatchItem::kStatusSent)
      ++sent;
    else if (s == CUsrBatchItem::kStatusUnknown)
      ++unknown;
    else if (s == CUsrBatchItem::kStatusError)
      ++failed;
  }
  resend = false;
  if (sent + unknown + failed == 0) return true;
  // Every batch with listings uploaded before is asked about on its own, also one
  // whose listings were all sent: a second upload places them on the site again.
  if (!m_warning->PopUp(SyncWindowTexts::ResendWarning(list.title(), sent, unknown, failed))) return false;
  resend = true;
  return true;
}

bool frmSyncChooser::pickBatches(const QList<ObjectRef>& batchLists, const std::shared_ptr<CUtlArray>& containers) {
  CKyApp& app = KyGlobals::KyApp();
  bool result = false;
  try {
    for (const ObjectRef& ref : batchLists) {
      auto list = std::dynamic_pointer_cast<CUsrBatchList>(ref);
      if (!list) continue;
      // Done before the count is looked at, so the writer of an empty batch is closed too.
      if (const auto writer = list->GetSplitWriter(); writer && writer->IsOpened()) writer->CloseStorage();
      if (list->count() <= 0) continue;  // an empty batch is never uploaded
      addBox(list->title());
      m_listed.push_back(list);
    }
    // Nothing to choose from is no cancel: the window is not shown and the upload may go on
    // without containers.
    if (m_boxes.empty()) return true;
    layoutFrame();

    exec();
    if (m_cancelled) return false;
    result = true;

    const std::shared_ptr<CKyAppCfg> cfg = app.cfg();
    for (size_t i = 0; i < m_boxes.size(); ++i) {
      if (!m_boxes[i]->isChecked()) continue;
      CUsrBatchList& list = *m_listed[i];
      bool resend = false;
      // Stops at the first refusal. Containers of batches ticked earlier in the list have been
      // added by then and stay there, so a false result says nothing about the array being empty.
      if (!confirmResend(list, resend)) return result = false;
      if (cfg && cfg->ValidateBeforeSync()) {
        // The flag is on only while Validate runs. The handlers below clear it as well, because an
        // exception would skip the line that turns it off.
        app.setValidatorProgressBar(true);
        const bool valid = list.Validate();
        app.setValidatorProgressBar(false);
        if (!valid) {
          ShellMessages::ask(SyncWindowTexts::kCannotSyncTitle, SyncWindowTexts::InvalidBatch(list.title()),
                             ShellMessages::Buttons::Ok, ShellMessages::Icon::Critical, ShellMessages::Answer::Ok);
          return result = false;
        }
      }
      auto container = std::make_shared<CSyncContainer>();
      container->init(m_listed[i], false);
      container->setResendConfirmed(resend);
      if (containers) containers->Add(Variant(container));
    }
  } catch (const std::exception& e) {
    app.setValidatorProgressBar(false);
    kyErr(QStringLiteral("frmSyncChooser pickBatches error: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    app.setValidatorProgressBar(false);
  }
  return result;
}

}  // namespace ky
