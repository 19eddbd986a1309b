/*
 * Produces the same tab-separated listing of a compound file in three ways: by walking it with the
 * engine, by running a Python script, and by running gsf. All three are sorted by one comparison,
 * so a test can compare the lists directly. The two external ways go through run, which turns a
 * missing, hanging or failing program into false plus a reason.
 */
#include "CfbListing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include "TestPaths.h"

namespace ky::test {

namespace {

// The script lies in the storage tests folder. (Not found from __FILE__: with a compiler
// cache that name is relative to the build folder, not to where the test runs.)
QString scriptPath() {
  return ky::test::sourcePath("/client/KyCore/foundation/storage/tests/cfb_olefile_dump.py");
}

QString line(bool stream, quint64 size, const QByteArray& data, const QString& path) {
  if (!stream) return QStringLiteral("d\t0\t-\t") + path;
  // The two-string arg fills %2 and %3 in one pass, so a path that itself contains "%2" is left
  // intact.
  return QStringLiteral("f\t%1\t%2\t%3")
      .arg(size)
      .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex()), path);
}

void walk(const CompoundStorage& st, const QString& prefix, QStringList* out) {
  for (const CompoundEntry& e : st.entries()) {
    const QString path = prefix.isEmpty() ? e.name : prefix + QLatin1Char('/') + e.name;
    if (e.kind == CompoundEntryKind::Storage) {
      out->append(line(false, 0, {}, path));
      walk(st.openStorage(e.name), path, out);
    } else {
      // The size comes from the directory entry but the hash from the bytes read, so a
      // disagreement between the two shows in the listing.
      out->append(line(true, e.size, st.openStream(e.name).readAll(), path));
    }
  }
}

void sortByPath(QStringList* l) {
  // Section 3 runs from the fourth field to the end of the line, so a tab inside a path still
  // counts as part of it.
  std::sort(l->begin(), l->end(), [](const QString& a, const QString& b) {
    return a.section(QLatin1Char('\t'), 3).toUtf8() < b.section(QLatin1Char('\t'), 3).toUtf8();
  });
}

bool run(const QString& program, const QStringList& args, QByteArray* out, QString* why) {
  QProcess p;
  p.start(program, args);
  // Also false when the program could not be started, which is how haveGsf learns that gsf is
  // absent. The limit is 60 seconds per call; after a kill the second wait lets the process end
  // before p is destroyed.
  if (!p.waitForFinished(60000)) {
    if (why) *why = program + QStringLiteral(" did not finish");
    p.kill();
    p.waitForFinished();
    return false;
  }
  *out = p.readAllStandardOutput();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    if (why) *why = QString::fromUtf8(p.readAllStandardError());
    return false;
  }
  return true;
}

}  // namespace

QStringList engineListing(const CompoundFile& file) {
  QStringList out;
  walk(file.root(), QString(), &out);
  sortByPath(&out);
  return out;
}

bool haveOlefile() {
  QByteArray out;
  return QFile::exists(QStringLiteral("/usr/bin/python3")) &&
         run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import olefile")}, &out, nullptr);
}

bool haveGsf() {
  QByteArray out;
  return run(QStringLiteral("gsf"), {QStringLiteral("--version")}, &out, nullptr);
}

QStringList olefileListing(const QString& path, bool* ok, QString* why) {
  QByteArray out;
  *ok = run(QStringLiteral("/usr/bin/python3"), {scriptPath(), path}, &out, why);
  // Split even after a failed run, so the list means something only when ok is true.
  QStringList l = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  sortByPath(&l);
  return l;
}

QStringList gsfListing(const QString& path, bool* ok, QString* why) {
  QByteArray out;
  *ok = run(QStringLiteral("gsf"), {QStringLiteral("list"), path}, &out, why);
  QStringList result;
  if (!*ok) return result;
  // "f  2026-12-16 20:52:01       10000 sub/big.bin", "d                                0 sub"
  static const QRegularExpression rx(QStringLiteral(R"(^([df])\s+(?:\S+\s+\S+\s+)?(\d+) (.*)$)"));
  for (const QString& l : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const auto m = rx.match(l);
    if (!m.hasMatch()) continue;
    const QString name = m.captured(3);
    // The engine's walk starts with the root's children and has no line for the root itself.
    if (name == QLatin1String("*root*")) continue;
    if (m.captured(1) == QLatin1String("d")) {
      result.append(line(false, 0, {}, name));
    } else {
      QByteArray data;
      // gsf list gives no contents, so each stream needs a gsf cat of its own to be hashed. One
      // failure discards the whole listing.
      if (!run(QStringLiteral("gsf"), {QStringLiteral("cat"), path, name}, &data, why)) {
        *ok = false;
        return {};
      }
      result.append(line(true, m.captured(2).toULongLong(), data, name));
    }
  }
  sortByPath(&result);
  return result;
}

}  // namespace ky::test
