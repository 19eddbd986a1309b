#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "foundation/base/InstanceRegistry.h"

class QCheckBox;
class QPushButton;

namespace ky {

class IHtmlView;

// The note after a new listing was created: where it went and what to do next,
// with "Do not show this again", which the configuration keeps
// (NotShowCreationMessage). The editors show it only while that is off.
class frmItemCreationMessage : public QDialog {
  Q_OBJECT
 public:
  explicit frmItemCreationMessage(QWidget* owner = nullptr);
  ~frmItemCreationMessage() override;

  // Presets the check box from the configuration, shows the note for the batch
  // (its name escaped) and waits for OK.
  void congrats(const QString& batchName);
  // The note after a new listing went into the batch of that caption, unless the
  // seller switched it off.
  static void ShowUnlessSwitchedOff(QWidget* owner, const QString& batchName);
  // The note's page for a batch name.
  static QString CreationNote(const QString& batchName);

  IHtmlView* view() const { return m_view.get(); }
  QCheckBox* checkBox() const { return m_check; }
  QPushButton* okButton() const { return m_ok; }

 private:
  InstanceCount mvarCount{"frmItemCreationMessage"};
  std::unique_ptr<IHtmlView> m_view;
  QCheckBox* m_check = nullptr;
  QPushButton* m_ok = nullptr;
};

}  // namespace ky
