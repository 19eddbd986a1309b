#pragma once

#include <QByteArray>
#include <QString>

namespace ky {

// The single-byte ("ANSI") text of the system's files is Windows-1252.
// Characters that the code page cannot hold become "?"; `lost` tells the caller.
QByteArray toWin1252(const QString& text, bool* lost = nullptr);
QString fromWin1252(const QByteArray& bytes);
QString fromWin1252(const char* data, qsizetype size);
// True when every character of text has a Windows-1252 byte.
bool fitsWin1252(const QString& text);

}  // namespace ky
