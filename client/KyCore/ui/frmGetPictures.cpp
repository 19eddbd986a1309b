/*
 * Brings a batch's pictures into the picture library, local files first and web addresses second,
 * with a result line for each entry handled. setDictionaryImages must come before StartCopyFiles,
 * which runs the dialog modally; Import then sorts the entries and works through them on the same
 * thread. Events are let in between entries so that Cancel can set m_cancel, which the loop
 * checks. Button states double as program state: a visible Import button means not started, and
 * the caption "Finish" means done. results() reads the outcome from the list widget, and
 * m_withErrors records failures.
 */
#include "ui/frmGetPictures.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <stdexcept>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/NetUtilities.h"
#include "listings/CKyInetImg.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "listings/CWebImageImport.h"
#include "ui/CTooltip.h"
#include "ui/HelpTooltips.h"
#include "ui/Twips.h"

namespace ky {
namespace {

constexpr int kWidth = 450;   // pixels
constexpr int kHeight = 550;  // pixels
constexpr int kButtonW = 75;
constexpr int kButtonH = 22;
// Local pictures above this size are refused, as downloads are.
constexpr qint64 kLargestPicture = CWebImageImport::kMaxPictureSize;

const QString kDots = QStringLiteral(" ....... ");

bool startsWith(const QString& entry, const char* prefix) {
  return entry.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// The entry's own file name: the text after its last "\" or "/".
QString lastSegment(const QString& entry) {
  // "C:\pics\a.jpg" gives "a.jpg". With no separator both searches return -1 and the whole text is
  // kept; a text that ends in a separator gives an empty name.
  const qsizetype cut = std::max(entry.lastIndexOf(QLatin1Char('/')), entry.lastIndexOf(QLatin1Char('\\')));
  return entry.mid(cut + 1);
}

// Can be null, and callers test for that.
std::shared_ptr<CUsrImgList> library() {
  return KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
}

QLabel* iconLabel(QWidget* parent, QStyle::StandardPixmap which, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setPixmap(parent->style()->standardIcon(which).pixmap(16, 16));
  l->setGeometry(4, 4, 16, 16);
  return l;
}

}  // namespace

// The tooltips are set after LayOut, once the controls they may belong to exist.
frmGetPictures::frmGetPictures(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmGetPictures"));
  setWindowTitle(QStringLiteral("Import Image Files"));
  // The default pointer while the window is open; the caller's comes back after.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  LayOut();
  m_tooltip = std::make_unique<CTooltip>();
  SetHelpTooltips(this, *m_tooltip);
}

frmGetPictures::~frmGetPictures() { QApplication::restoreOverrideCursor(); }

// Places the controls from top to bottom, with `y` as the next free row, so a new row has to
// advance `y` to push down what follows. The margin is 8 pixels, the gap 16 and the inner width
// 434. The result list comes last because showEvent takes its top as the height of the shortened
// window.
void frmGetPictures::LayOut() {
  setFixedSize(kWidth, kHeight);
  const int margin = twips(120);
  const int gap = twips(240);
  const int inner = kWidth - 2 * margin;
  const int line = fontMetrics().lineSpacing();

  auto* group = new QGroupBox(QStringLiteral("Import Images"), this);
  m_grpText = group;
  group->setObjectName(QStringLiteral("grpText"));
  group->setGeometry(margin, margin, inner, twips(360) + 3 * line);
  m_imgUpBound = new QLabel(group);
  m_imgUpBound->setObjectName(QStringLiteral("imgUpBound"));
  m_imgUpBound->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_imgUpBound->setGeometry(margin, twips(300), 24, 24);
  iconLabel(m_imgUpBound, QStyle::SP_MessageBoxCritical, "imgError");
  iconLabel(m_imgUpBound, QStyle::SP_DialogApplyButton, "imgSuccess")->hide();
  m_lbText = new QLabel(
      QStringLiteral("This batch contains images that must be imported into Quendal Pro. Press Import to transfer "
                     "images or press Cancel to import the batch without the images."),
      group);
  m_lbText->setObjectName(QStringLiteral("lbText"));
  m_lbText->setWordWrap(true);
  m_lbText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_lbText->setGeometry(margin + 24 + margin, twips(300), inner - 24 - 3 * margin, 3 * line);

  int y = group->geometry().bottom() + 1 + margin;
  m_lblNote = new QLabel(QStringLiteral("Note: This may take awhile if you have a lot of images in the batch."), this);
  m_lblNote->setObjectName(QStringLiteral("lblNote"));
  m_lblNote->setGeometry(margin, y, inner, line);
  y += line + margin;

  m_prgCurrentFile = new QProgressBar(this);
  m_prgCurrentFile->setObjectName(QStringLiteral("prgCurrentFile"));
  m_prgCurrentFile->setGeometry(margin, y, inner, 18);
  m_prgCurrentFile->setTextVisible(false);
  m_prgCurrentFile->setRange(0, 2);
  m_prgCurrentFile->setValue(0);
  y += 18 + 2;
  m_lblCurrentFileName = new QLabel(QStringLiteral("Current Image Progress"), this);
  m_lblCurrentFileName->setObjectName(QStringLiteral("lblCurrentFileName"));
  m_lblCurrentFileName->setGeometry(margin, y, inner, line);
  y += line + margin;

  m_prgTotalFiles = new QProgressBar(this);
  m_prgTotalFiles->setObjectName(QStringLiteral("prgTotalFiles"));
  m_prgTotalFiles->setGeometry(margin, y, inner, 18);
  m_prgTotalFiles->setTextVisible(false);
  m_prgTotalFiles->setValue(0);
  y += 18 + 2;
  m_lblTotalMessage = new QLabel(QStringLiteral("Total import Progress: "), this);
  m_lblTotalMessage->setObjectName(QStringLiteral("lblTotalMessage"));
  m_lblTotalMessage->setGeometry(margin, y, inner / 2, line);
  m_lblCounter = new QLabel(QStringLiteral("0 of 0"), this);
  m_lblCounter->setObjectName(QStringLiteral("lblTotalMessageCounter"));
  m_lblCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_lblCounter->setGeometry(margin + inner / 2, y, inner - inner / 2, line);
  y += line + margin;

  m_grpSep = new QFrame(this);
  m_grpSep->setObjectName(QStringLiteral("grpSep"));
  m_grpSep->setFrameShape(QFrame::HLine);
  m_grpSep->setFrameShadow(QFrame::Sunken);
  m_grpSep->setGeometry(margin, y, inner, 2);
  y += 2 + margin;

  m_imgDownBound = new QLabel(this);
  m_imgDownBound->setObjectName(QStringLiteral("imgDownBound"));
  m_imgDownBound->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_imgDownBound->setGeometry(margin, y, 24, 24);
  m_imgDownBound->setCursor(Qt::PointingHandCursor);
  m_iconHelp = iconLabel(m_imgDownBound, QStyle::SP_MessageBoxQuestion, "iconHelp");
  m_iconHelp->setCursor(Qt::PointingHandCursor);
  // A label has no clicked signal, so eventFilter catches the mouse release. Both need the filter:
  // the 16-pixel icon covers the middle of the 24-pixel frame and gets the clicks there.
  m_imgDownBound->installEventFilter(this);
  m_iconHelp->installEventFilter(this);

  const int by = y + 1;
  m_cmdDetails = new QPushButton(QStringLiteral("<< Details"), this);
  m_cmdDetails->setObjectName(QStringLiteral("cmdDetails"));
  // The row is built from the right: Details at 450 - 8 - 75 = 367, the main button at 367 - 16 -
  // 75 = 276 and Import at 185.
  m_cmdDetails->setGeometry(kWidth - margin - kButtonW, by, kButtonW, kButtonH);
  m_cmdMainButton = new QPushButton(QStringLiteral("Cancel"), this);
  m_cmdMainButton->setObjectName(QStringLiteral("cmdMainButton"));
  m_cmdMainButton->setGeometry(m_cmdDetails->x() - gap - kButtonW, by, kButtonW, kButtonH);
  m_btnDownload = new QPushButton(QStringLiteral("Import"), this);
  m_btnDownload->setObjectName(QStringLiteral("btnDownload"));
  m_btnDownload->setGeometry(m_cmdMainButton->x() - gap - kButtonW, by, kButtonW, kButtonH);
  m_btnDownload->setDefault(true);
  // Without auto-default, Enter goes to Import, the default button, and not to whichever button
  // has the focus.
  for (QPushButton* b : {m_cmdDetails, m_cmdMainButton, m_btnDownload}) b->setAutoDefault(false);
  m_btnDownload->setDefault(true);
  y += 24;

  m_lstFiles = new QListWidget(this);
  m_lstFiles->setObjectName(QStringLiteral("lstFiles"));
  m_lstFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_lstFiles->setGeometry(margin, y + margin, inner, kHeight - gap - (y + margin));

  connect(m_btnDownload, &QPushButton::clicked, this, &frmGetPictures::btnDownloadClick);
  connect(m_cmdDetails, &QPushButton::clicked, this, &frmGetPictures::cmdDetailsClick);
  connect(m_cmdMainButton, &QPushButton::clicked, this, &frmGetPictures::cmdMainButtonClick);

  if (parent()) {
    const QWidget* owner = parentWidget()->window();
    move(owner->geometry().center() - QPoint(kWidth / 2, kHeight / 2));
  }
}

// The dictionary's keys are the file paths and addresses; its values are not used.
void frmGetPictures::setDictionaryImages(const Dictionary& dicImages) { m_entries = dicImages.Keys(); }

void frmGetPictures::StartCopyFiles() { exec(); }

QStringList frmGetPictures::results() const {
  QStringList out;
  for (int i = 0; i < m_lstFiles->count(); ++i) out << m_lstFiles->item(i)->text();
  return out;
}

// Sets up the short form of the window on the first show, and a later show leaves it as the user
// has it. The caption is changed before ShowDetails runs, because ShowDetails reads it to decide
// which form to take. The Details button stays hidden until an import starts.
void frmGetPictures::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_activated) return;
  m_activated = true;
  m_fullHeight = kHeight;
  m_shortHeight = m_lstFiles->y();
  m_cmdDetails->setText(QStringLiteral("Details >>"));
  m_cmdDetails->hide();
  ShowDetails();
  m_cancel = false;
  m_btnDownload->setFocus();
  m_lblCounter->setText(QStringLiteral("0 of ") + QString::number(m_entries.size()));
}

bool frmGetPictures::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == m_iconHelp || watched == m_imgDownBound) && event->type() == QEvent::MouseButtonRelease) {
    browsego(QStringLiteral("help"));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The caption is the state: "<< Details" means the list is open. Changing either caption means
// changing the comparisons here and in cmdDetailsClick too.
void frmGetPictures::ShowDetails() {
  const bool shown = m_cmdDetails->text() == QLatin1String("<< Details");
  m_lstFiles->setVisible(shown);
  setFixedSize(kWidth, shown ? m_fullHeight : m_shortHeight);
}

void frmGetPictures::cmdDetailsClick() {
  m_cmdDetails->setText(m_cmdDetails->text() == QLatin1String("Details >>") ? QStringLiteral("<< Details")
                                                                            : QStringLiteral("Details >>"));
  ShowDetails();
}

// One button with two roles. Before the start and after the end it closes the dialog as accepted,
// so cancelling before the import still lets the caller go on without pictures. During the import
// it asks the loop to stop and leaves the window open; the button turns to "Finish" when the loop
// has ended.
void frmGetPictures::cmdMainButtonClick() {
  if (m_cmdMainButton->text() == QLatin1String("Finish") || m_btnDownload->isVisible()) {
    accept();
    return;
  }
  m_cancel = true;
  // m_download is set while downloadImage is at work, so a transfer under way is told to stop as
  // well.
  if (m_download) m_download->setHasCanceled(true);
}

// Escape takes the same path as the button, so it cannot close the dialog while CopyImageFiles is
// still using it.
void frmGetPictures::reject() { cmdMainButtonClick(); }

void frmGetPictures::btnDownloadClick() {
  try {
    m_cmdDetails->show();
    // Hiding Import also tells cmdMainButtonClick that an import is running, and keeps a second
    // one from being started.
    m_btnDownload->hide();
    const int n = int(m_entries.size());
    // Qt shows a progress bar with the range 0 to 0 as busy, so an empty batch gets a full bar of
    // one step instead.
    if (n == 0) {
      m_prgTotalFiles->setRange(0, 1);
      m_prgTotalFiles->setValue(1);
    } else {
      m_prgTotalFiles->setRange(0, n);
      m_prgTotalFiles->setValue(0);
    }
    addResult(QStringLiteral("Sorting files by name..."));
    SortImageFiles();
    // Removes the sorting notice, so that results() holds lines of the import itself.
    m_lstFiles->clear();
    CopyImageFiles();
  } catch (...) {
  }
  // Reached after an exception as well; without this caption the main button would go on asking
  // for a stop and the dialog could not be closed.
  m_cmdMainButton->setText(QStringLiteral("Finish"));
}

void frmGetPictures::SortImageFiles() {
  // Exact character order.
  std::sort(m_entries.begin(), m_entries.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
}

void frmGetPictures::addResult(const QString& line) { m_lstFiles->addItem(line); }

// Keeps ASCII letters, digits, "_" and ".", and shortens the result to 32 characters while saving
// the extension. "My Photo (1).jpg" becomes "MyPhoto1.jpg". Forty letters with ".jpeg" leave a
// stem of 31 - 4 = 27, and 27 + 1 + 4 = 32. With no dot, or an extension of 31 characters or more,
// the first 32 characters are taken as they are.
QString frmGetPictures::CleanName(const QString& name) {
  QString kept;
  for (QChar c : name) {
    const ushort u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.') kept += c;
  }
  if (kept.size() <= 32) return kept;
  const qsizetype dot = kept.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    const QString ext = kept.mid(dot + 1);
    const qsizetype stem = 31 - ext.size();
    if (stem > 0) return kept.left(stem) + QLatin1Char('.') + ext;
  }
  return kept.left(32);
}

// Without a library object the configured image folder stands in, so the lookups by name still
// work; CopyIntoLibrary needs the object itself to add a file.
QString frmGetPictures::pictureFolder() const {
  if (auto lib = library()) return lib->ImageDirPath();
  return KyGlobals::KyApp().cfg()->ImageDstDir();
}

// Goes by the cleaned name and not by content, so a different picture with the same name counts as
// present. "." and ".." get through CleanName and exist in any folder, so they are ruled out
// first.
bool frmGetPictures::IsInLibrary(const QString& file) const {
  const QString name = CleanName(lastSegment(file));
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  return QFileInfo::exists(pictureFolder() + QLatin1Char('/') + name);
}

// Judges by suffix, in either letter case, and by size, without opening the file. A file of
// exactly kLargestPicture bytes still passes.
bool frmGetPictures::IsUsablePicture(const QString& file) const {
  try {
    const QFileInfo fi(file);
    if (!fi.isFile()) return false;
    const QString ext = fi.suffix().toLower();
    if (ext != QLatin1String("jpeg") && ext != QLatin1String("jpg") && ext != QLatin1String("png")) return false;
    return fi.size() < kLargestPicture + 1;
  } catch (...) {
    kyErr(QStringLiteral("kycore checkimage failed"));
    return false;
  }
}

bool frmGetPictures::CopyIntoLibrary(const QString& file) const {
  try {
    const QString own = lastSegment(file);
    // IsInLibrary looked for the cleaned name; this looks for the name as it stands. If that file
    // is there, the job counts as done and AddFile is not called.
    if (!own.isEmpty() && QFileInfo(pictureFolder() + QLatin1Char('/') + own).isFile()) return true;
    auto lib = library();
    // Thrown to reach the handler below, which logs the file and returns false, just as for an
    // exception from AddFile.
    if (!lib) throw std::runtime_error("no picture library");
    bool exists = false;
    lib->AddFile(file, false, std::shared_ptr<CUsrImgFolder>(), false, exists);
    return true;
  } catch (...) {
    kyErr(QStringLiteral("kycore to image directory failed at file ") + file);
    return false;
  }
}

// Gives a path with nothing left on it from an earlier download, or an empty string when the old
// file cannot be removed.
QString frmGetPictures::TempFileFor(const QString& address) const {
  const QString temp = KyGlobals::KyApp().cfg()->tempDir(false);
  const QString path = CWebImageImport::SafeTempPath(temp, lastSegment(address));
  const QFileInfo fi(path);
  // exists() follows links and is false for one whose target is gone, so isSymLink is asked too.
  // remove deletes the link, not its target.
  if ((fi.exists() || fi.isSymLink()) && !QFile::remove(path)) return QString();
  return path;
}

int frmGetPictures::downloadImage(const QString& address, const QString& file) {
  // Held in a member so that cmdMainButtonClick can reach the transfer. The error code has to be
  // read before the reset destroys the object.
  m_download = std::make_unique<CKyInetImg>();
  m_download->setTimeout(CWebImageImport::kIdleSeconds);
  m_download->RetrieveUrlBinaryFile(address, CWebImageImport::kMaxPictureSize, 0, 0, file);
  const int code = m_download->ErrorCode();
  m_download.reset();
  return code;
}

void frmGetPictures::CopyImageFiles() {
  try {
    const int n = int(m_entries.size());
    // Two passes over the same sorted list put local files ahead of downloads. For "a.jpg",
    // "http...", "z.png" the first pass handles the first and third entries and the second pass
    // the address.
    for (int pass = 1; pass <= 2; ++pass) {
      // A cancel takes effect here, before the next entry; the one in hand is finished and gets
      // its result line.
      for (int i = 0; i < n && !m_cancel; ++i) {
        // Refers into m_entries, so the list must not be replaced while processEvents lets other
        // code run.
        const QString& entry = m_entries[i];
        const bool address = startsWith(entry, "http") || startsWith(entry, "ftp");
        // Skips the other pass's entries: in pass 1 an address gives true == true, in pass 2 a
        // local file gives false == false.
        if ((pass == 1) == address) continue;
        m_prgCurrentFile->setValue(1);
        m_prgTotalFiles->setValue(std::min(m_prgTotalFiles->value() + 1, m_prgTotalFiles->maximum()));
        m_lblCurrentFileName->setText(entry);
        m_lblCounter->setText(QString::number(i + 1) + QStringLiteral(" of ") + QString::number(n));
        // The loop holds the user-interface thread, so without this the labels would not repaint
        // and a click on Cancel would not be noticed between entries.
        QCoreApplication::processEvents();
        if (pass == 1) {
          // Asked before the file itself is looked at, so an entry whose source is gone still
          // counts as present if the library has its name.
          if (IsInLibrary(entry)) {
            addResult(entry + kDots + QStringLiteral("already exists."));
          } else if (IsUsablePicture(entry)) {
            if (CopyIntoLibrary(entry)) {
              addResult(entry + kDots + QStringLiteral("copied."));
            } else {
              addResult(entry + kDots + QStringLiteral("not copied."));
              m_withErrors = true;
            }
          } else {
            addResult(entry + kDots + QStringLiteral("image with wrong format."));
            m_withErrors = true;
          }
        } else if (startsWith(entry, "ftp")) {
          addResult(entry + kDots + QStringLiteral("skiped."));
        } else {
          const QString temp = TempFileFor(entry);
          if (temp.isEmpty()) {
            addResult(entry + kDots + QStringLiteral("cannot be imported because the temporary file cannot be created."));
          } else {
            const int code = downloadImage(entry, temp);
            if (code == 0) {
              // The same three checks as for a local file, made on the temporary copy; the result
              // lines still name the address.
              if (IsInLibrary(temp)) {
                addResult(entry + kDots + QStringLiteral("already exists."));
              } else if (!IsUsablePicture(temp)) {
                addResult(entry + kDots + QStringLiteral("image with wrong format."));
                m_withErrors = true;
              } else if (CopyIntoLibrary(temp)) {
                addResult(entry + kDots + QStringLiteral("copied."));
              } else {
                addResult(entry + kDots + QStringLiteral("not copied."));
                m_withErrors = true;
              }
              // Runs whatever the checks decided, as the temporary file is not needed after them.
              // A failed removal is reported in the list but not counted as an error.
              if (QFileInfo::exists(temp) && !QFile::remove(temp))
                addResult(QStringLiteral("Error deleting temporary file. Please delete the file ") + temp);
            } else {
              const QString why = code == CKyInetImg::ErrTooLarge ? CWebImageImport::getErrorMessage(code) : QString();
              addResult(entry + kDots + QStringLiteral("cannot be imported (") + why + QStringLiteral(")."));
            }
          }
        }
        m_prgCurrentFile->setValue(2);
      }
    }
    m_prgCurrentFile->setValue(m_prgCurrentFile->maximum());
    // Hands the keyboard to the button that closes the dialog, since Import is hidden by now.
    m_cmdMainButton->setFocus();
  } catch (...) {
    kyErr(QStringLiteral("CopyImageFiles failed"));
    m_withErrors = true;
  }
}

}  // namespace ky
