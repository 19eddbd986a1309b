#pragma once

#include <QDialog>
#include <memory>

#include "foundation/base/InstanceRegistry.h"

class QCheckBox;
class QPushButton;

namespace ky {

class CKyAppCfg;

// The start-up question whether to download pictures and preferences now. "Do not
// show this again" writes [general] ShowSyncMessage at once; the caller reads DoSync.
class frmSyncMessage : public QDialog {
  Q_OBJECT
 public:
  explicit frmSyncMessage(std::shared_ptr<CKyAppCfg> cfg, QWidget* owner = nullptr);
  ~frmSyncMessage() override;

  bool DoSync() const { return m_doSync; }

  QCheckBox* notShowBox() const { return m_notShow; }
  QPushButton* yesButton() const { return m_yes; }
  QPushButton* noButton() const { return m_no; }

  void reject() override;

 private:
  InstanceCount mvarCount{"frmSyncMessage"};
  std::shared_ptr<CKyAppCfg> m_cfg;
  QCheckBox* m_notShow = nullptr;
  QPushButton* m_yes = nullptr;
  QPushButton* m_no = nullptr;
  bool m_doSync = false;
};

}  // namespace ky
