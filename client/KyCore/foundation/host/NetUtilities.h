#pragma once

#include <QString>
#include <functional>

namespace ky {

// The routines that reach outside the program's own files: the system's proxy, the
// signed-in address of a page of the web service and its opening in the browser,
// backup copies of list files and the creation of folders with their parents.
// None of them throws; failures answer false or the empty text.

// The HTTP proxy of the system: the http_proxy and https_proxy environment, then
// the desktop's own proxy settings (as Qt reports them for the service's address).
// host is set when a proxy was found; port is 80 unless a valid port (1 to 65535)
// was given. True when a proxy with a usable port was found.
bool GetSystemProxy(QString& host, int& port);

// Reads one proxy setting of the form "[scheme://][user[:password]@]host[:port][/]".
// Same answer rules as GetSystemProxy; credentials in the text are ignored.
bool ParseProxyText(const QString& text, QString& host, int& port);

// The desktop half of GetSystemProxy (the environment is read first). Tests replace
// it so that no desktop proxy service is asked; an empty function restores Qt's.
using SystemProxyQuery = std::function<bool(QString& host, int& port)>;
void setSystemProxyQuery(SystemProxyQuery query);

// The signed-in address of the service's page for a destination keyword:
// server address + "/client_redirect.x?dest=" + keyword + LoginCode(). Every value
// put into the address is percent-encoded. Empty (and an error in the log) when no
// service login is installed.
QString BuildURL(const QString& dest);

// "&prouser=" + user id + "&code=" + login code + "&build=" + application version,
// each value percent-encoded.
QString LoginCode();

// 32 upper-case hexadecimal digits of the MD5 digest of the text's Windows-1252
// bytes (characters outside the code page count as "?").
QString MD5Hex(const QString& text);

// Opens the signed-in address of dest in the default browser; extra, when not
// empty, is appended after "&" as the caller formed it (already encoded
// parameters). The address itself is never logged: it carries the login code.
void browsego(const QString& dest, const QString& extra = QString());

// The backup name of a file: the file name with ".bck" added, or, unless overwrite
// is true, the first free numbered name (name0.bck, name1.bck, ...) when that
// exists. Empty when no free name is left or on error.
QString BackupName(const QString& path, bool overwrite);

// Copies an existing file to its backup name (replacing an existing copy only when
// overwrite is true). Errors are swallowed; always returns the empty text.
QString BackupFile(const QString& path, bool overwrite);

// Creates the folder path with its missing parents. False when path has no parent
// part, already exists or cannot be created.
bool CreatePath(const QString& path);

// Copies a file so that a crash never leaves half a copy: the copy is written to a
// temporary file beside the target and renamed over it at the end. Without
// overwrite an existing target is left alone (false).
bool CopyFileSafely(const QString& from, const QString& to, bool overwrite);

// One value of a web address's query, percent-encoded (UTF-8, RFC 3986).
QString EncodeUrlValue(const QString& value);

}  // namespace ky
