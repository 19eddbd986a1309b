/*
 * Imports pictures either from one typed address or from a list file, with a dialog that stays
 * responsive enough to be cancelled. Import sets the busy state, runs importAddress or importFile,
 * and undoes the busy state afterwards; both pass their downloads through importOne, which returns
 * an error text or an empty string. Two flags tie the dialog together: m_running turns Done,
 * reject and closeEvent from closing into asking for a stop, and m_cancel carries that request to
 * the loop in importFile, which reads it between entries.
 */
#include "shell/frmWebImage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "listings/CWebImageImport.h"
#include "shell/ShellMessages.h"
#include "shell/WebImageChecks.h"

namespace ky {

frmWebImage::frmWebImage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmWebImage"));
  setWindowTitle(QStringLiteral("Add Images from the Web"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(QStringLiteral(
      "You can import images from the Internet by specifying the URL of a single image, or by creating an import "
      "file (in a Comma Separated format with the image name and its URL) and specifying the name of the file "
      "below."));
  text->setWordWrap(true);
  layout->addWidget(text);

  m_optSingle = new QRadioButton(QStringLiteral("Import a single image"));
  m_optSingle->setObjectName(QStringLiteral("optSingle"));
  layout->addWidget(m_optSingle);
  auto* urlRow = new QHBoxLayout;
  m_lblURL = new QLabel(QStringLiteral("URL:"));
  m_lblURL->setObjectName(QStringLiteral("lblURL"));
  m_txtURL = new QLineEdit(QStringLiteral("http://"));
  m_txtURL->setObjectName(QStringLiteral("txtURL"));
  urlRow->addWidget(m_lblURL);
  urlRow->addWidget(m_txtURL, 1);
  layout->addLayout(urlRow);

  m_optFile = new QRadioButton(QStringLiteral("Import image(s) described in the following .CSV file  ( imageName, URL )"));
  m_optFile->setObjectName(QStringLiteral("optFile"));
  layout->addWidget(m_optFile);
  auto* fileRow = new QHBoxLayout;
  m_lblFile = new QLabel(QStringLiteral("File:"));
  m_lblFile->setObjectName(QStringLiteral("lblFile"));
  m_txtFile = new QLineEdit;
  m_txtFile->setObjectName(QStringLiteral("txtFile"));
  m_cmdBrowse = new QPushButton(QStringLiteral("Browse..."));
  m_cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
  fileRow->addWidget(m_lblFile);
  fileRow->addWidget(m_txtFile, 1);
  fileRow->addWidget(m_cmdBrowse);
  layout->addLayout(fileRow);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_cmdImport = new QPushButton(QStringLiteral("Import"));
  m_cmdImport->setObjectName(QStringLiteral("cmdImport"));
  m_cmdImport->setDefault(true);
  m_cmdDone = new QPushButton(QStringLiteral("Done"));
  m_cmdDone->setObjectName(QStringLiteral("cmdDone"));
  // Without this, Done would become the default button while it has the focus, and Enter would
  // press it instead of Import.
  m_cmdDone->setAutoDefault(false);
  buttons->addWidget(m_cmdImport);
  buttons->addWidget(m_cmdDone);
  layout->addLayout(buttons);

  auto* status = new QHBoxLayout;
  status->addWidget(new QLabel(QStringLiteral("Status:")));
  m_progress = new QProgressBar;
  m_progress->setObjectName(QStringLiteral("ProgressBar1"));
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  status->addWidget(m_progress, 1);
  layout->addLayout(status);

  m_importer = [](const QString& url, const QString& name) {
    CWebImageImport import;
    return import.insertWebImage(url, name);
  };
  // Both options have the dialog as parent and so exclude each other. A change of either one
  // toggles this one too, which makes a single connection enough.
  connect(m_optSingle, &QRadioButton::toggled, this, &frmWebImage::modeChanged);
  connect(m_cmdBrowse, &QPushButton::clicked, this, &frmWebImage::BrowseFile);
  connect(m_cmdImport, &QPushButton::clicked, this, &frmWebImage::Import);
  connect(m_cmdDone, &QPushButton::clicked, this, &frmWebImage::Done);
  m_optSingle->setChecked(true);
  modeChanged();
  resize(520, sizeHint().height());
}

frmWebImage::~frmWebImage() = default;

// Enables the controls of the chosen mode only. The labels are not disabled but recoloured from
// the application's palette, so switching back restores the normal colour.
void frmWebImage::modeChanged() {
  const bool single = m_optSingle->isChecked();
  m_txtURL->setEnabled(single);
  m_txtFile->setEnabled(!single);
  m_cmdBrowse->setEnabled(!single);
  const QPalette base = QApplication::palette();
  auto colour = [&base](QLabel* label, bool active) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, active ? base.color(QPalette::ButtonText) : base.color(QPalette::Dark));
    label->setPalette(p);
  };
  colour(m_lblURL, single);
  colour(m_lblFile, !single);
}

void frmWebImage::BrowseFile() {
  const QString title = QStringLiteral("Select the description file");
  const QString filter = QStringLiteral("CSV files (*.csv);;Text files (*.txt);;All files (*)");
  const QString path = m_picker ? m_picker(title, filter) : QFileDialog::getOpenFileName(this, title, QString(), filter);
  // An empty path means the choice was cancelled; the name already in the box is then kept.
  if (!path.isEmpty()) m_txtFile->setText(path);
}

void frmWebImage::tell(const QString& text) {
  ShellMessages::ask(kTitle, text, ShellMessages::Buttons::Ok, ShellMessages::Icon::Information,
                     ShellMessages::Answer::Ok);
}

// Turns an exception into an error text. Nothing thrown by a download gets past this point, so
// Import still reaches the lines that restore the pointer and the button.
QString frmWebImage::importOne(const QString& url, const QString& name) {
  try {
    return m_importer ? m_importer(url, name) : QString();
  } catch (...) {
    return CWebImageImport::getErrorMessage(0);
  }
}

void frmWebImage::Import() {
  // importFile processes events while it runs, so a second click on Import can arrive here in the
  // middle of an import.
  if (m_running) return;
  m_cmdDone->setText(QStringLiteral("Cancel"));
  m_cmdDone->setEnabled(false);
  m_progress->setValue(0);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_running = true;
  if (m_optSingle->isChecked()) {
    if (importAddress()) m_txtURL->setText(QStringLiteral("http://"));
  } else {
    // Only the list import looks for a cancel request, so the button comes back to life for it and
    // stays disabled during a single address.
    m_cmdDone->setEnabled(true);
    importFile();
  }
  m_running = false;
  // A request made during the last entry is not read by the loop any more. Left set, it would stop
  // the next list import before its first entry.
  m_cancel = false;
  // Qt keeps override pointers on a stack, so the one set above needs exactly one restore.
  QApplication::restoreOverrideCursor();
  m_cmdDone->setEnabled(true);
  m_cmdDone->setText(QStringLiteral("Done"));
}

// Returns true only after a successful download; Import then resets the box. On failure the typed
// address stays there to be corrected.
bool frmWebImage::importAddress() {
  const QString address = m_txtURL->text();
  QString name;
  const QString msg = WebImageChecks::CheckAddress(address, name);
  if (!msg.isEmpty()) {
    tell(msg);
    return false;
  }
  const QString error = importOne(address, name);
  if (!error.isEmpty()) {
    tell(error);
    return false;
  }
  // The maximum is read back because a list import changes the range: after a list of 3 entries it
  // is 3, not 100.
  m_progress->setValue(m_progress->maximum());
  return true;
}

void frmWebImage::importFile() {
  QList<WebImageChecks::Entry> entries;
  const QString msg = WebImageChecks::ReadList(m_txtFile->text(), entries);
  if (!msg.isEmpty()) {
    tell(msg);
    return;
  }
  if (entries.isEmpty()) return;  // the file could not be read
  m_progress->setRange(0, int(entries.size()));
  m_progress->setValue(0);
  for (qsizetype i = 0; i < entries.size(); ++i) {
    // The downloads let events run: a click on Cancel arrives between entries.
    QCoreApplication::processEvents();
    // Events were processed just before, so a click on Cancel is seen before the next download
    // begins, even ahead of the first entry. Pictures already imported stay.
    if (m_cancel) {
      m_cancel = false;
      return;
    }
    // A failed entry is reported and leaves the bar where it is; the next success sets it to its
    // own position. If the second of 3 entries fails, the bar shows 1, 1, 3.
    const QString error = importOne(entries[i].url, entries[i].name);
    if (!error.isEmpty())
      tell(entries[i].url + QStringLiteral(" : ") + error);
    else
      m_progress->setValue(int(i + 1));
  }
}

// The same button cancels and closes. During an import it only records the request, as the import
// is still on the call stack and uses the dialog's widgets.
void frmWebImage::Done() {
  if (m_running) {
    m_cancel = true;
    return;
  }
  accept();
}

// Escape ends up here, so it must follow the same rule as the button.
void frmWebImage::reject() {
  if (m_running) {
    m_cancel = true;
    return;
  }
  QDialog::reject();
}

void frmWebImage::closeEvent(QCloseEvent* event) {
  if (m_running) {
    m_cancel = true;
    // Ignoring the event keeps the window open until the import has returned; the user then closes
    // it with a further click.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace ky
