#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace ky {

class CKyInetImg;
class CTooltip;

// "Import Image Files": imports the pictures that a batch read from another listing
// program's file names into the picture library. Local files are copied first, then
// "http" and "https" addresses are downloaded through the temporary folder; "ftp"
// addresses are skipped. Each entry gets one line in the result list, and
// CopyImageFilesWithErrors tells the caller whether any picture failed.
//
// The caller sets the entries, calls StartCopyFiles (modal) and then reads
// CopyImageFilesWithErrors.
class frmGetPictures : public QDialog {
  Q_OBJECT
 public:
  explicit frmGetPictures(QWidget* parent = nullptr);
  ~frmGetPictures() override;

  // The entries are the keys (picture paths or addresses); the values are not used.
  void setDictionaryImages(const Dictionary& dicImages);
  void StartCopyFiles();
  bool CopyImageFilesWithErrors() const { return m_withErrors; }

  // ----- the controls, for the tests
  QPushButton* btnDownload() const { return m_btnDownload; }
  QPushButton* cmdMainButton() const { return m_cmdMainButton; }
  QPushButton* cmdDetails() const { return m_cmdDetails; }
  QListWidget* lstFiles() const { return m_lstFiles; }
  QLabel* lblTotalMessageCounter() const { return m_lblCounter; }
  QLabel* lblCurrentFileName() const { return m_lblCurrentFileName; }
  QProgressBar* prgTotalFiles() const { return m_prgTotalFiles; }
  QProgressBar* prgCurrentFile() const { return m_prgCurrentFile; }
  // The result list's lines.
  QStringList results() const;

  // The cleaned name of a picture's file name: the library's rule, but every "."
  // is kept, also a leading one.
  static QString CleanName(const QString& name);

 public slots:
  // Escape and closing by the window system act as the main button.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOut();
  void ShowDetails();
  void SortImageFiles();
  void CopyImageFiles();
  void btnDownloadClick();
  void cmdDetailsClick();
  void cmdMainButtonClick();
  void addResult(const QString& line);
  bool IsInLibrary(const QString& file) const;
  bool IsUsablePicture(const QString& file) const;
  bool CopyIntoLibrary(const QString& file) const;
  QString TempFileFor(const QString& address) const;
  int downloadImage(const QString& address, const QString& file);
  QString pictureFolder() const;

  InstanceCount mvarCount{"frmGetPictures"};
  QStringList m_entries;
  bool m_cancel = false;
  bool m_withErrors = false;
  bool m_activated = false;
  std::unique_ptr<CKyInetImg> m_download;
  std::unique_ptr<CTooltip> m_tooltip;
  int m_fullHeight = 0;
  int m_shortHeight = 0;

  QGroupBox* m_grpText = nullptr;
  QLabel* m_imgUpBound = nullptr;
  QLabel* m_lbText = nullptr;
  QLabel* m_lblNote = nullptr;
  QProgressBar* m_prgCurrentFile = nullptr;
  QLabel* m_lblCurrentFileName = nullptr;
  QProgressBar* m_prgTotalFiles = nullptr;
  QLabel* m_lblTotalMessage = nullptr;
  QLabel* m_lblCounter = nullptr;
  QFrame* m_grpSep = nullptr;
  QLabel* m_imgDownBound = nullptr;
  QLabel* m_iconHelp = nullptr;
  QPushButton* m_cmdDetails = nullptr;
  QPushButton* m_cmdMainButton = nullptr;
  QPushButton* m_btnDownload = nullptr;
  QListWidget* m_lstFiles = nullptr;
};

}  // namespace ky
