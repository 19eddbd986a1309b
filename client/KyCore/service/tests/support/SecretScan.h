#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ky::test {

// Where a secret was found under a folder.
struct SecretHit {
  QString path;
  qsizetype line = 0;  // 1-based line of the first occurrence; 0 inside a stream
  QString where;       // what was found there, when not the plain bytes
};

// Every file below `folder` (hidden ones too) that holds one of the secrets in a
// form a careless write would give it: as written, in lower and upper case,
// percent-encoded, in Base64, in UTF-16, or in the text of a data file's stream.
// filesRead counts the files read.
QList<SecretHit> secretsIn(const QString& folder, const QStringList& secrets, int* filesRead = nullptr);
// One line per hit, for a failure message.
QString describeHits(const QList<SecretHit>& hits);

}  // namespace ky::test
