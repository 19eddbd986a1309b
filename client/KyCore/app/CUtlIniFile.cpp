/*
 * Each call reads the whole file into a list of raw lines, works on line indexes and, for a
 * change, writes the whole list back; only the path is kept between calls. A lookup finds the
 * section's header first and then searches from there to the next header. Names and values are
 * decoded from Windows-1252 just for comparing and returning, so a write puts back the original
 * bytes of the other lines.
 */
#include "app/CUtlIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "foundation/base/DebugSink.h"
#include "foundation/base/Win1252.h"

namespace ky {
namespace {

// The name of a section header line ("[name]", blanks around the name ignored),
// or nothing for any other line.
std::optional<QString> headerName(const QByteArray& raw) {
  // The last bracket closes the name, so text after it is dropped: "[Main] ; x" gives "Main". "[]"
  // is a header with an empty name.
  const QString line = fromWin1252(raw).trimmed();
  if (!line.startsWith(QLatin1Char('['))) return std::nullopt;
  const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
  if (close < 1) return std::nullopt;
  return line.mid(1, close - 1).trimmed();
}

struct KeyLine {
  QString key;
  QString value;  // as stored, untrimmed
};

// The key and value of a "key=value" line; nothing for comments, headers and lines
// without "=".
std::optional<KeyLine> keyLine(const QByteArray& raw) {
  const QString line = fromWin1252(raw);
  const QString lead = line.trimmed();
  if (lead.isEmpty() || lead.startsWith(QLatin1Char(';')) || lead.startsWith(QLatin1Char('['))) return std::nullopt;
  // The first "=" separates, so "a=b=c" has the key "a" and the value "b=c".
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return std::nullopt;
  return KeyLine{line.left(eq).trimmed(), line.mid(eq + 1)};
}

QString cleanValue(const QString& stored) {
  QString v = stored.trimmed();
  // The size check keeps a lone quote from counting as both ends of a pair. Blanks inside the
  // quotes survive because trimming comes first: a stored value of " x " in quotes comes back with
  // its two blanks.
  if (v.size() >= 2) {
    const QChar first = v.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && v.back() == first) v = v.mid(1, v.size() - 2);
  }
  return v;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString oneLine(QString text) {
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// Makes a rename in `dir` durable; a failure only costs durability, not atomicity.
void syncFolder(const QString& dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

CUtlIniFile::CUtlIniFile(QString path) : m_path(std::move(path)) {}

bool CUtlIniFile::load(Lines& out) const {
  // A missing or empty file leaves these defaults in place: no lines, CR LF, and a line end after
  // the last line.
  out = Lines{};
  QFile f(m_path);
  if (!f.exists()) return true;  // a missing file is an empty one
  if (!f.open(QIODevice::ReadOnly)) {
    kyErr(QStringLiteral("Cannot read the configuration file '%1': %2").arg(m_path, f.errorString()));
    return false;
  }
  const QByteArray data = f.readAll();
  if (data.isEmpty()) return true;
  // One CR LF anywhere selects CR LF; bare LF needs a file that has LF and no CR LF.
  if (data.contains('\n') && !data.contains("\r\n")) out.eol = "\n";
  out.endsWithEol = data.endsWith('\n');
  out.lines = data.split('\n');
  // "a\nb\n" splits into "a", "b" and an empty piece. Keeping that piece would add a blank line at
  // the end with each write.
  if (out.endsWithEol) out.lines.removeLast();
  for (QByteArray& l : out.lines)
    if (l.endsWith('\r')) l.chop(1);
  return true;
}

bool CUtlIniFile::store(const Lines& in) const {
  QByteArray data;
  for (qsizetype i = 0; i < in.lines.size(); ++i) {
    data += in.lines[i];
    // The last line gets a line end only if the file had one or the write asked for it.
    if (i + 1 < in.lines.size() || in.endsWithEol) data += in.eol;
  }
  QSaveFile f(m_path);
  if (!f.open(QIODevice::WriteOnly)) {
    kyErr(QStringLiteral("Cannot write the configuration file '%1': %2").arg(m_path, f.errorString()));
    return false;
  }
  // Returning without a successful commit makes QSaveFile drop its temporary file, so the old file
  // stays.
  if (f.write(data) != data.size() || !f.commit()) {
    kyErr(QStringLiteral("Cannot write the configuration file '%1': %2").arg(m_path, f.errorString()));
    return false;
  }
  syncFolder(QFileInfo(m_path).absolutePath());
  return true;
}

qsizetype CUtlIniFile::findSection(const Lines& f, const QString& section) {
  for (qsizetype i = 0; i < f.lines.size(); ++i) {
    const auto name = headerName(f.lines[i]);
    if (name && sameName(*name, section)) return i;
  }
  return -1;
}

qsizetype CUtlIniFile::findKey(const Lines& f, qsizetype header, const QString& key, qsizetype* sectionEnd) {
  qsizetype found = -1;
  // The end starts right below the header, so the first key of an empty section goes there. With
  // the header at 0, "a=1" at 1, a blank line at 2 and the next header at 3, the end is 2 and a
  // new key lands before the blank line.
  qsizetype end = header + 1;
  for (qsizetype i = header + 1; i < f.lines.size(); ++i) {
    if (headerName(f.lines[i])) break;
    if (!f.lines[i].trimmed().isEmpty()) end = i + 1;
    // The loop goes on after a match because the section's end is still needed; the check keeps
    // the first match.
    if (found < 0) {
      const auto kl = keyLine(f.lines[i]);
      if (kl && sameName(kl->key, key)) found = i;
    }
  }
  if (sectionEnd) *sectionEnd = end;
  return found;
}

QString CUtlIniFile::readString(const QString& section, const QString& key, const QString& def, int bufferSize) const {
  if (bufferSize < 1) return QString();
  Lines f;
  QString value = def;
  if (load(f)) {
    const qsizetype header = findSection(f, section);
    if (header >= 0) {
      const qsizetype at = findKey(f, header, key, nullptr);
      // The dereference relies on findKey returning only lines that keyLine accepts.
      if (at >= 0) value = cleanValue(keyLine(f.lines[at])->value);
    }
  }
  // The limit applies to the default too, though the default is neither trimmed nor unquoted.
  if (value.size() > bufferSize - 1) value.truncate(bufferSize - 1);
  return value;
}

bool CUtlIniFile::writeString(const QString& section, const QString& key, const QString& value) {
  Lines f;
  // Going on after a failed read would replace the file with one that holds just this key.
  if (!load(f)) return false;
  const QString sec = oneLine(section);
  const QString k = oneLine(key);
  // The whole line is rebuilt, so blanks around "=", quotes and the old spelling of the key are
  // not carried over.
  const QByteArray line = toWin1252(k + QLatin1Char('=') + oneLine(value));
  const qsizetype header = findSection(f, sec);
  if (header < 0) {
    f.endsWithEol = true;
    f.lines.append(toWin1252(QLatin1Char('[') + sec + QLatin1Char(']')));
    f.lines.append(line);
  } else {
    qsizetype end = 0;
    const qsizetype at = findKey(f, header, k, &end);
    if (at >= 0) {
      if (f.lines[at] == line) return true;  // nothing changes
      f.lines[at] = line;
    } else {
      if (end == f.lines.size()) f.endsWithEol = true;
      f.lines.insert(end, line);
    }
  }
  return store(f);
}

QStringList CUtlIniFile::keys(const QString& section) const {
  Lines f;
  QStringList out;
  if (!load(f)) return out;
  const qsizetype header = findSection(f, section);
  if (header < 0) return out;
  for (qsizetype i = header + 1; i < f.lines.size(); ++i) {
    if (headerName(f.lines[i])) break;
    // Later duplicates are listed as well, although readString gives only the first one's value.
    if (const auto kl = keyLine(f.lines[i])) out << kl->key;
  }
  return out;
}

}  // namespace ky
