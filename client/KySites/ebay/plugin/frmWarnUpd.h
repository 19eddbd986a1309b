#pragma once

#include <QDialog>
#include <QString>

#include "foundation/base/InstanceRegistry.h"

class QLabel;
class QPushButton;

namespace ky::ebay {

// "eBay Stores Category Update": the notice before the online preferences page
// on which the seller refreshes the eBay Store categories. Only its two buttons end
// it (Esc does nothing).
class frmWarnUpd : public QDialog {
  Q_OBJECT
 public:
  explicit frmWarnUpd(QWidget* parent = nullptr);
  ~frmWarnUpd() override;

  // Shows `message` modally; true when the seller chose "Go to online Preferences".
  bool PopUp(const QString& message);
  bool Continue() const { return m_continue; }

  // The message the eBay panel passes before the categories page.
  static QString storeCategoryMessage();

  QPushButton* cmdContinue() const { return m_continueButton; }
  QPushButton* cmdCancel() const { return m_cancel; }
  QLabel* lblText() const { return m_text; }

 public slots:
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* m_continueButton;
  QPushButton* m_cancel;
  QLabel* m_text;
  bool m_continue = false;
  InstanceCount mvarCount{"frmWarnUpd"};
};

}  // namespace ky::ebay
