#include "SecretScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrl>
#include <algorithm>

#include "foundation/storage/CompoundFile.h"
#include "foundation/storage/CompoundStorage.h"
#include "foundation/storage/CompoundStream.h"
#include "foundation/storage/SysStreamRecord.h"

namespace ky::test {

namespace {

// The byte forms of one secret that the scan looks for: as written, in lower and
// upper case (the login code is hexadecimal), percent-encoded, in Base64 and in
// UTF-16 (a QString dumped as it is held).
QList<QByteArray> formsOf(const QString& secret) {
  QList<QByteArray> forms;
  for (const QString& s : {secret, secret.toLower(), secret.toUpper()}) {
    const QByteArray latin = s.toLatin1();
    for (const QByteArray& f : {latin, QUrl::toPercentEncoding(s), latin.toBase64(),
                                QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2)}) {
      if (!forms.contains(f)) forms << f;
    }
  }
  return forms;
}

// The data files are compound files whose streams hold scrambled texts: a secret
// written into one would not show in its bytes. Each stream's text is searched
// too (with the built-in storage key, the one the tests run with).
void streamTextsOf(const ky::CompoundStorage& storage, QStringList& texts) {
  for (const ky::CompoundEntry& e : storage.entries()) {
    if (e.kind == ky::CompoundEntryKind::Storage) {
      streamTextsOf(storage.openStorage(e.name), texts);
    } else if (e.kind == ky::CompoundEntryKind::Stream) {
      const QByteArray bytes = storage.openStream(e.name).readAll();
      QString text;
      if (ky::SysStreamRecord::read(bytes, &text)) texts << text;
      texts << QString::fromLatin1(bytes);
    }
  }
}

QStringList compoundTexts(const QByteArray& bytes) {
  static const QByteArray kSignature = QByteArray::fromHex("d0cf11e0a1b11ae1");
  QStringList texts;
  if (!bytes.startsWith(kSignature)) return texts;
  ky::CompoundFile file;
  if (!file.openFromMemory(bytes)) return {QStringLiteral("(unreadable compound file)")};
  streamTextsOf(file.root(), texts);
  return texts;
}

}  // namespace

QList<SecretHit> secretsIn(const QString& folder, const QStringList& secrets, int* filesRead) {
  QList<QByteArray> forms;
  for (const QString& s : secrets) forms += formsOf(s);
  QList<SecretHit> hits;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      hits.append({path, 0, QStringLiteral("the file cannot be read")});
      continue;
    }
    const QByteArray bytes = f.readAll();
    if (filesRead) ++*filesRead;
    bool hit = false;
    for (const QByteArray& form : forms) {
      const qsizetype at = bytes.indexOf(form);
      if (at < 0) continue;
      hits.append({path, bytes.left(at).count('\n') + 1, QString()});
      hit = true;
      break;
    }
    if (hit) continue;
    for (const QString& text : compoundTexts(bytes)) {
      if (text == QLatin1String("(unreadable compound file)")) {
        hits.append({path, 0, QStringLiteral("a compound file the scan cannot read")});
        break;
      }
      const bool found = std::any_of(secrets.begin(), secrets.end(),
                                     [&](const QString& s) { return text.contains(s, Qt::CaseInsensitive); });
      if (found) {
        hits.append({path, 0, QStringLiteral("in the text of a stream")});
        break;
      }
    }
  }
  return hits;
}

QString describeHits(const QList<SecretHit>& hits) {
  QStringList l;
  for (const SecretHit& h : hits) l << QStringLiteral("%1:%2 %3").arg(h.path).arg(h.line).arg(h.where);
  return l.join(QLatin1Char('\n'));
}

}  // namespace ky::test
