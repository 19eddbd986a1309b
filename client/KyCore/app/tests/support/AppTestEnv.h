#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ky::test {

// Makes the process's secret key live in a temporary folder (never in the user's
// home) and keeps the desktop's proxy settings out of the tests. Call before the
// first object that may protect a secret or ask for the system proxy.
void prepareAppTestEnv();

// The text of one stream of a compound data file, unscrambled; *found false when
// the file or stream is missing.
QString readDataStream(const QString& path, const QString& storageKey, const QString& stream, bool* found = nullptr);
// Writes the text of one stream of a compound data file (file and stream made when missing).
bool writeDataStream(const QString& path, const QString& storageKey, const QString& stream, const QString& text);

QByteArray fileBytes(const QString& path);
void putFileBytes(const QString& path, const QByteArray& bytes);
// Every regular file below folder, recursively.
QStringList filesBelow(const QString& folder);

}  // namespace ky::test
