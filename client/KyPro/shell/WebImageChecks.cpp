/*
 * Vets picture addresses and description files before a download, answering each problem as a text
 * to show and success as an empty text. ReadList turns a file into lines, CheckLines walks them
 * and keeps one entry per name, and CheckLine splits and tests a single line. Typed addresses and
 * file lines share the same two predicates, which look at the text's form and not at whether the
 * picture exists.
 */
#include "shell/WebImageChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTextStream>

namespace ky {

bool WebImageChecks::IsWebAddress(const QString& text) {
  const QString lower = text.toLower();
  return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"));
}

bool WebImageChecks::HasPictureName(const QString& text) {
  const QString lower = text.toLower();
  return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".png")) ||
         lower.endsWith(QLatin1String(".jpeg"));
}

QString WebImageChecks::CheckAddress(const QString& address, QString& name) {
  name.clear();
  QString msg;
  if (address.size() < 14 || !IsWebAddress(address)) msg = address + QStringLiteral(" - Invalid image URL !");
  // The format test runs last and overwrites the address message, so an address wrong in both ways
  // reports the format.
  if (!HasPictureName(address)) msg = kFormatMessage;
  if (!msg.isEmpty()) return msg;
  name = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
  // An address ending in "/.jpg" leaves ".jpg", four characters and no real name, and is refused;
  // "a.jpg" passes.
  if (name.size() <= 4) return QStringLiteral("Invalid image name");
  return QString();
}

QString WebImageChecks::CheckLine(const QString& line, Entry& entry) {
  // Splitting at the first comma lets the address hold further commas, but not the name.
  const qsizetype comma = line.indexOf(QLatin1Char(','));
  if (comma < 0) return QStringLiteral("Invalid line format.");
  entry.name = line.left(comma).trimmed();
  entry.url = line.mid(comma + 1).trimmed();
  if (entry.name.size() <= 4 || entry.url.size() <= 6) return QStringLiteral("Invalid image name: ") + entry.name;
  QString msg;
  if (!HasPictureName(entry.name)) msg = kFormatMessage;
  if (!IsWebAddress(entry.url))
    msg = QStringLiteral("Invalid URL format: ") + entry.url + QStringLiteral(".\r\nShuld start with 'http://'");
  return msg;
}

QString WebImageChecks::CheckLines(const QStringList& lines, QList<Entry>& entries) {
  entries.clear();
  QHash<QString, qsizetype> at;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    Entry e;
    const QString msg = CheckLine(line, e);
    if (!msg.isEmpty()) {
      // A bad line drops the entries gathered before it, so the caller gets no partial list.
      entries.clear();
      return QStringLiteral("Line ") + QString::number(i + 1) + QStringLiteral(":") + msg;
    }
    // The hash gives a name's position in entries, compared case-sensitively: "A.jpg" and "a.jpg"
    // stay two pictures.
    if (const auto it = at.constFind(e.name); it != at.constEnd()) {
      entries[*it].url = e.url;
    } else {
      at.insert(e.name, entries.size());
      entries << e;
    }
  }
  return QString();
}

QString WebImageChecks::ReadList(const QString& path, QList<Entry>& entries) {
  entries.clear();
  if (path.isEmpty()) return QStringLiteral("Please specify a description file.");
  if (!QFileInfo(path).isFile()) return QStringLiteral("File: ") + path + QStringLiteral("does not exists.");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  QStringList lines;
  QTextStream in(&file);
  while (!in.atEnd()) lines << in.readLine();
  const QString msg = CheckLines(lines, entries);
  if (!msg.isEmpty()) return msg;
  if (entries.isEmpty())
    return QStringLiteral("The file '") + path + QStringLiteral("' is empty. Please specify a valid file.");
  return QString();
}

}  // namespace ky
