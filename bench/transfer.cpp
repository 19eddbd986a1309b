// Transfers of the web-service client over loopback against the fake service,
// beside curl doing the same in the same run: a 5 MB GET into a file and a remote
// call carrying a 1 MB file in its multipart body. Each figure is the median of
// several runs; curl is timed as a process (as a person would run it) and by its
// own transfer time (-w %{time_total}). Ours keeps the crash-safe write of the
// download (a temporary file flushed to disk before the rename), which curl does not.
//
// Ours runs twice per round: on the connection it keeps between requests, and on a
// new one (as curl, which opens one per run). Qt's HTTP/1 client writes an upload in
// 16 KB pieces without TCP_NODELAY; on a connection kept alive, the receiver's
// delayed acknowledgement (40 ms at least on Linux) then holds back the last piece of
// many uploads. curl sets TCP_NODELAY and so never waits for it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "FakeService.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "service/CSysRemoteRPC.h"

namespace {

constexpr int kRuns = 15;
constexpr qsizetype kDownload = 5 * 1024 * 1024;
constexpr qsizetype kUpload = 1024 * 1024;

// The fake service on a thread of its own, so that neither client waits for the
// other's share of the event loop.
class ServiceThread : public QThread {
 public:
  explicit ServiceThread(QString root) : m_root(std::move(root)) {}
  quint16 port = 0;
  QSemaphore ready;

 protected:
  void run() override {
    ky::fake::FakeService service;
    if (service.start(m_root)) port = service.port();
    ready.release();
    exec();
  }

 private:
  QString m_root;
};

QByteArray randomBytes(qsizetype n) {
  QByteArray b(n, '\0');
  QRandomGenerator gen(20240607);
  gen.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
  return b;
}

bool writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

struct Figures {
  double median = 0, best = 0;
};

Figures figures(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  return {v[v.size() / 2], v.front()};
}

// Runs curl; wall time in ms, and curl's own total time in ms through `own`.
bool runCurl(const QStringList& args, double& wallMs, double& ownMs) {
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start(QStringLiteral("curl"),
          QStringList{QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("%{time_total}")} + args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return false;
  wallMs = double(t.nsecsElapsed()) / 1e6;
  ownMs = p.readAllStandardOutput().trimmed().toDouble() * 1000.0;
  return true;
}

void report(const char* what, const std::vector<double>& oursRuns, const std::vector<double>& freshRuns,
            const std::vector<double>& curlRuns, const std::vector<double>& curlOwnRuns, const char* oursNote) {
  const Figures ours = figures(oursRuns), fresh = figures(freshRuns), curl = figures(curlRuns),
                own = figures(curlOwnRuns);
  std::printf("%s: median of %d runs (best)\n", what, kRuns);
  std::printf("  ours           %8.2f ms (%7.2f)  %s\n", ours.median, ours.best, oursNote);
  std::printf("  ours, new conn %8.2f ms (%7.2f)  the same, the kept connection closed before each request\n",
              fresh.median, fresh.best);
  std::printf("  curl           %8.2f ms (%7.2f)  the curl program, as run from a shell\n", curl.median, curl.best);
  std::printf("  curl transfer  %8.2f ms (%7.2f)  curl's own time_total\n", own.median, own.best);
  std::printf(
      "  ratio ours/curl %.2f, ours/curl transfer %.2f, ours on a new connection/curl transfer %.2f"
      " (goal: within 1.5)\n",
      ours.median / curl.median, ours.median / own.median, fresh.median / own.median);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
    std::printf("transfer: curl is not installed; nothing to compare with\n");
    return 0;
  }
  QTemporaryDir scratch;
  const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/transfer") : scratch.path();
  QDir(base).removeRecursively();
  const QString serviceRoot = base + QStringLiteral("/service");
  const QString clientRoot = base + QStringLiteral("/client");
  QDir().mkpath(clientRoot);
  const QByteArray download = randomBytes(kDownload);
  const QByteArray upload = randomBytes(kUpload);
  if (!writeFile(serviceRoot + QStringLiteral("/get/files/big.bin"), download) ||
      !writeFile(clientRoot + QStringLiteral("/upload.bin"), upload)) {
    std::printf("transfer: cannot write the test files under %s\n", qPrintable(base));
    return 1;
  }

  ServiceThread serviceThread(serviceRoot);
  serviceThread.start();
  serviceThread.ready.acquire();
  if (!serviceThread.port) {
    std::printf("transfer: the fake service cannot listen\n");
    return 1;
  }
  const QString address = QStringLiteral("http://127.0.0.1:%1").arg(serviceThread.port);

  QFile ini(clientRoot + QStringLiteral("/JdPro.ini"));
  if (!ini.open(QIODevice::WriteOnly)) return 1;
  ini.write(
      ("[general]\r\nserverURL=" + address + "/my/client\r\nsecureServerURL=" + address + "/my/client\r\n").toLatin1());
  ini.close();
  QString rootDir = clientRoot;
  if (!ky::KyGlobals::KyApp().init(rootDir, QStringLiteral("JdPro"), QStringLiteral("1200"), false)) return 1;

  {
    ky::CSysRemoteRPC rpc;
    rpc.setUrl(ky::KyGlobals::KyApp().cfg()->ServerRpcURL());
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&rpc, &ky::CSysRemoteRPC::ResponseGetComplete, &loop, [&](const QString&) {
      ok = true;
      loop.quit();
    });
    QObject::connect(&rpc, &ky::CSysRemoteRPC::ResponseRPCComplete, &loop, [&](const ky::RpcDocument&) {
      ok = true;
      loop.quit();
    });
    QObject::connect(&rpc, &ky::CSysRemoteRPC::ResponseGeneralError, &loop, [&](int, const QString& msg) {
      std::printf("transfer: the request failed: %s\n", qPrintable(msg));
      loop.quit();
    });
    QObject::connect(&rpc, &ky::CSysRemoteRPC::ResponseRPCError, &loop, [&](const QString& code, const QString&) {
      std::printf("transfer: the service refused the call: %s\n", qPrintable(code));
      loop.quit();
    });

    const QString url = address + QStringLiteral("/files/big.bin");
    const QString oursTarget = clientRoot + QStringLiteral("/ours.bin");
    const QString curlTarget = clientRoot + QStringLiteral("/curl.bin");
    std::vector<double> ours, fresh, curlWall, curlOwn;
    // Ours on the kept connection, and on a new one (curl opens one per run).
    auto download = [&](std::vector<double>& into, bool newConnection) {
      if (newConnection) rpc.Reset();
      ok = false;
      QElapsedTimer t;
      t.start();
      rpc.startRequestGet(url, kDownload, oursTarget);
      loop.exec();
      into.push_back(double(t.nsecsElapsed()) / 1e6);
      return ok && QFileInfo(oursTarget).size() == kDownload;
    };
    for (int i = 0; i < kRuns; ++i) {
      if (!download(ours, false) || !download(fresh, true)) {
        std::printf("transfer: our download failed\n");
        return 1;
      }
      double wall = 0, own = 0;
      if (!runCurl({QStringLiteral("-o"), curlTarget, url}, wall, own) || QFileInfo(curlTarget).size() != kDownload) {
        std::printf("transfer: curl's download failed\n");
        return 1;
      }
      curlWall.push_back(wall);
      curlOwn.push_back(own);
    }
    report("GET of 5 MB into a file", ours, fresh, curlWall, curlOwn,
           "into a temporary file, flushed to disk, then renamed over the target");

    // The same remote call both ways: the command part and one file part.
    const QString command = QStringLiteral(
        "<KyClientRequest appVersion=\"1200\">\t<GroupActionReq group=\"images\"/>\r\n"
        "</KyClientRequest>\r\n");
    const QString commandFile = clientRoot + QStringLiteral("/command.xml");
    writeFile(commandFile, command.toLatin1());
    const QString uploadFile = clientRoot + QStringLiteral("/upload.bin");
    ours.clear();
    fresh.clear();
    curlWall.clear();
    curlOwn.clear();
    auto call = [&](std::vector<double>& into, bool newConnection) {
      if (newConnection) rpc.Reset();
      auto writer = rpc.GetXMLWriter();
      writer->TagEmpty(u"GroupActionReq", {{u"group", u"images"}});
      auto files = ky::CUtlArray::create();
      files->Add(uploadFile);
      ok = false;
      QElapsedTimer t;
      t.start();
      rpc.startRequestRPC(writer, false, files);
      loop.exec();
      into.push_back(double(t.nsecsElapsed()) / 1e6);
      return ok;
    };
    for (int i = 0; i < kRuns; ++i) {
      if (!call(ours, false) || !call(fresh, true)) {
        std::printf("transfer: our upload failed\n");
        return 1;
      }
      double wall = 0, own = 0;
      // "Expect:" off: curl would otherwise wait a second for a "100 Continue".
      if (!runCurl({QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-F"), QStringLiteral("KyClientCommand=<") + commandFile, QStringLiteral("-F"),
                    QStringLiteral("KyClientFile1=@") + uploadFile + QStringLiteral(";type=application/octet-stream"),
                    address + QStringLiteral("/my/client/client_handler.xml")},
                   wall, own)) {
        std::printf("transfer: curl's upload failed\n");
        return 1;
      }
      curlWall.push_back(wall);
      curlOwn.push_back(own);
    }
    report("Remote call with a 1 MB file (multipart upload)", ours, fresh, curlWall, curlOwn,
           "the file read, the body built and posted, the answer parsed");
  }

  ky::KyGlobals::KyAppCleanup();
  serviceThread.quit();
  serviceThread.wait();
  return 0;
}
