/*
 * Runs a QFileDialog from a filter in the pipe form and a set of flag bits, and packs the answer
 * into one string. GetFileName has NameFilters translate the filter, sets up and runs the dialog,
 * and notes the filter in use before it looks at the answer.
 */
#include "controls/frmFileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/base/DebugSink.h"

namespace ky {

frmFileChooser::frmFileChooser(QWidget* parent) : m_parent(parent) {}
frmFileChooser::~frmFileChooser() = default;

// Parts are taken two at a time, name then patterns: "Pictures (*.jpg)|*.jpg;*.png" becomes
// "Pictures (*.jpg *.png)". A last name without a patterns part is left out.
QStringList frmFileChooser::NameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    // The patterns the dialog reads are those in the last brackets of the name.
    name.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString t = p.trimmed();
      // As a wildcard "*.*" asks for a dot, so it becomes "*" to take in names without one.
      if (!t.isEmpty()) patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    out << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  if (out.isEmpty()) out << QStringLiteral("All Files (*)");
  return out;
}

QString frmFileChooser::GetFileName(const QString& action, const QString& fileName, const QString& title,
                                    const QString& filter, const QString& startDir, qint32 flags) {
  const bool save = action == QLatin1String("Save");
  if (!save && action != QLatin1String("Open")) return fileName;
  try {
    QFileDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("frmFileChooser"));
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    // Zero stands for the usual set; any other value without 2 turns the overwrite question off.
    if (flags == 0) flags = kOverwritePrompt | kHideReadOnly;
    const QStringList filters = NameFilters(filter.isEmpty() ? QStringLiteral("All Files (*.*)|*.*") : filter);
    dialog.setNameFilters(filters);
    dialog.setDirectory(startDir.isEmpty() ? QDir::currentPath() : startDir);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
      dialog.setFileMode(QFileDialog::AnyFile);
    else
      dialog.setFileMode((flags & kAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags & kOverwritePrompt));
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    const int answer = m_runner ? m_runner(dialog) : dialog.exec();
    // Read before the answer is checked, so a cancelled dialog updates it too; a filter that is
    // not in the list gives -1 + 1 = 0.
    m_selectedFilter = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (answer != QDialog::Accepted) return QString();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return QString();
    // Files a.jpg and b.jpg in C:/pics give C:/pics, NUL, a.jpg, NUL, b.jpg; a single file comes
    // back as its full path even with the flag set.
    if ((flags & kAllowMultiSelect) && chosen.size() > 1) {
      QString out = QFileInfo(chosen.first()).absolutePath();
      for (const QString& c : chosen) out += QChar(0) + QFileInfo(c).fileName();
      return out;
    }
    return chosen.first();
  } catch (...) {
    kyErr(QStringLiteral("frmFileChooser: the file dialog failed"));
    m_selectedFilter = 0;
    return QString();
  }
}

}  // namespace ky
