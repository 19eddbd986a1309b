#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "foundation/base/InstanceRegistry.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace ky {

// "Add Images from the Web": imports pictures into the picture library from one
// typed address or from a description file of "name, address" lines. Every entry is
// checked before anything is downloaded; a file import goes on past the entries
// whose download fails and stops before the next entry when the seller cancels.
// The names go to the core's web import, whose path guard alone makes file names.
class frmWebImage : public QDialog {
  Q_OBJECT

 public:
  static inline const QString kTitle = QStringLiteral("Quendal Pro");

  explicit frmWebImage(QWidget* parent = nullptr);
  ~frmWebImage() override;

  // Downloads one address into the library under the name: empty on success, else
  // the error text. By default the core's CWebImageImport.
  using Importer = std::function<QString(const QString& url, const QString& name)>;
  void setImporter(Importer importer) { m_importer = std::move(importer); }
  // The description file the seller picks; by default a file dialog.
  using FilePicker = std::function<QString(const QString& title, const QString& filter)>;
  void setFilePicker(FilePicker picker) { m_picker = std::move(picker); }

  void Import();
  void Done();
  void BrowseFile();
  bool running() const { return m_running; }
  bool cancelRequested() const { return m_cancel; }

  QRadioButton* singleOption() const { return m_optSingle; }
  QRadioButton* fileOption() const { return m_optFile; }
  QLineEdit* urlBox() const { return m_txtURL; }
  QLineEdit* fileBox() const { return m_txtFile; }
  QLabel* urlLabel() const { return m_lblURL; }
  QLabel* fileLabel() const { return m_lblFile; }
  QPushButton* browseButton() const { return m_cmdBrowse; }
  QPushButton* importButton() const { return m_cmdImport; }
  QPushButton* doneButton() const { return m_cmdDone; }
  QProgressBar* progress() const { return m_progress; }

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void modeChanged();
  bool importAddress();
  void importFile();
  QString importOne(const QString& url, const QString& name);
  static void tell(const QString& text);

  Importer m_importer;
  FilePicker m_picker;
  bool m_running = false;
  bool m_cancel = false;
  QRadioButton* m_optSingle = nullptr;
  QRadioButton* m_optFile = nullptr;
  QLabel* m_lblURL = nullptr;
  QLabel* m_lblFile = nullptr;
  QLineEdit* m_txtURL = nullptr;
  QLineEdit* m_txtFile = nullptr;
  QPushButton* m_cmdBrowse = nullptr;
  QPushButton* m_cmdImport = nullptr;
  QPushButton* m_cmdDone = nullptr;
  QProgressBar* m_progress = nullptr;
  InstanceCount mvarCount{"frmWebImage"};
};

}  // namespace ky
