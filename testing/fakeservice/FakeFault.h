#pragma once

#include <QByteArray>
#include <QString>

namespace ky::fake {

// A way for the fake service to misbehave on the requests it matches.
struct FakeFault {
  enum class Kind {
    Status500,           // "500 Internal Server Error"
    Stall,               // reads the request and never answers
    Slow,                // the answer trickles: `chunk` bytes, then a pause of delayMs, ...
    Late,                // nothing for delayMs, then the whole answer
    CutBody,             // the header promises the whole body, half comes, the connection closes
    WrongContentLength,  // Content-Length 1000 bytes more than the body, then the connection closes
    BadGzip,             // Content-Encoding: gzip over bytes that are no gzip data
    GzipBadCheck,        // a gzip member whose CRC-32 is wrong
    Redirect,            // 302 to `location` (absolute or relative)
    RedirectOtherHost,   // 302 to the same path on the host "elsewhere.example"
    RedirectToHttp,      // 302 to the same address with http instead of https
    StallMidBody,        // the header and the first `chunk` bytes of the body, then silence
    Drop,                // reads the request and closes the connection without a word
  };

  Kind kind = Kind::Status500;
  // The request name (e.g. "TimeSynchReq") of a remote call, or the beginning of a
  // GET's path ("/files/"); empty: every request.
  QString match;
  // How many matching requests it hits; -1 for all of them.
  int times = -1;
  int delayMs = 0;
  int chunk = 16;
  QString location;
  // Slow: the answer goes without Content-Length, its end marked by closing.
  bool withoutLength = false;

  static FakeFault of(Kind kind, const QString& match = QString(), int times = -1) {
    FakeFault f;
    f.kind = kind;
    f.match = match;
    f.times = times;
    return f;
  }
};

}  // namespace ky::fake
