#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/base/InstanceRegistry.h"

class QFileDialog;
class QWidget;

namespace ky {

// The program's file dialog: "Open" or "Save" with a filter in the pipe form
// ("Pictures (*.jpg)|*.jpg;*.png|All files (*.*)|*.*"), a start folder and the
// flags of the common dialogs it stands for (2 asks before overwriting, 0x200 lets
// several files be chosen and answers with the folder and the names separated by
// NUL characters). One object is reused; it keeps the filter chosen last.
class frmFileChooser {
 public:
  static constexpr qint32 kOverwritePrompt = 0x2;
  static constexpr qint32 kHideReadOnly = 0x4;
  static constexpr qint32 kAllowMultiSelect = 0x200;

  explicit frmFileChooser(QWidget* parent = nullptr);
  ~frmFileChooser();

  // The chosen path; "" when cancelled; fileName itself for any other action.
  QString GetFileName(const QString& action, const QString& fileName, const QString& title, const QString& filter,
                      const QString& startDir, qint32 flags);
  // The filter chosen last, counted from 1; 0 before any use.
  int GetSelectedFilter() const { return m_selectedFilter; }

  // The pipe form as the dialog's name filters ("*.*" is every file).
  static QStringList NameFilters(const QString& filter);

  // Runs the dialog; by default QDialog::exec. The tests answer it here.
  using Runner = std::function<int(QFileDialog& dialog)>;
  void setRunner(Runner runner) { m_runner = std::move(runner); }

 private:
  QWidget* m_parent;
  int m_selectedFilter = 0;
  Runner m_runner;
  InstanceCount mvarCount{"frmFileChooser"};
};

}  // namespace ky
