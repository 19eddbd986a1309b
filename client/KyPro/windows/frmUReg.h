#pragma once

#include <QDialog>
#include <QString>

#include "foundation/base/InstanceRegistry.h"

class QLabel;
class QPushButton;

namespace ky {

class FormRegistry;

// The question when the seller's account for a site is missing from the
// preferences: "&Continue" (to the page of the site accounts; also Escape and
// Enter) or "&Ignore". No close box; centred over its owner. The main window
// keeps one under "UReg".
class frmUReg : public QDialog {
  Q_OBJECT
 public:
  explicit frmUReg(QWidget* owner = nullptr);
  ~frmUReg() override;

  // The window under "UReg" of the registry, made over owner when there is none.
  static frmUReg* GetFormUReg(FormRegistry& registry, QWidget* owner);

  // Shows the question for the site's full name modally; true for Ignore, false for Continue.
  bool Continue(const QString& siteFullName);
  bool result() const { return m_result; }

  QLabel* messageLabel() const { return m_message; }
  QPushButton* continueButton() const { return m_continue; }
  QPushButton* ignoreButton() const { return m_ignore; }

  void reject() override;

 private:
  InstanceCount mvarCount{"frmUReg"};
  QLabel* m_message = nullptr;
  QPushButton* m_continue = nullptr;
  QPushButton* m_ignore = nullptr;
  bool m_result = false;
};

}  // namespace ky
