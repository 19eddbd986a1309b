// fakeservice: the fake web service, started by hand.
//   fakeservice --root DIR [--port N] [--user NAME --password TEXT]
//               [--compress] [--tls-cert PEM --tls-key PEM]
// It listens on 127.0.0.1, answers from the scripted answers under DIR (see
// FakeService.h) and prints one line per request. The lines it prints at the start
// go into JdPro.ini's [general] section to point the program at it.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "FakeService.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser args;
  args.setApplicationDescription(QStringLiteral("A fake web service on 127.0.0.1 for trying JdPro."));
  args.addHelpOption();
  const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("Folder of the scripted answers."),
                                QStringLiteral("DIR"));
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: a free one)."), QStringLiteral("N"),
                                QStringLiteral("0"));
  const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Service user id."), QStringLiteral("NAME"));
  const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("The user's password."),
                                    QStringLiteral("TEXT"));
  const QCommandLineOption compress(QStringLiteral("compress"), QStringLiteral("Compress answers when asked."));
  const QCommandLineOption cert(QStringLiteral("tls-cert"), QStringLiteral("Serve https with this certificate."),
                                QStringLiteral("PEM"));
  const QCommandLineOption key(QStringLiteral("tls-key"), QStringLiteral("The certificate's private key."),
                               QStringLiteral("PEM"));
  args.addOptions({root, port, user, password, compress, cert, key});
  args.process(app);
  if (!args.isSet(root)) {
    std::fprintf(stderr, "fakeservice: --root DIR is needed\n");
    return 2;
  }

  ky::fake::FakeService service;
  service.setEcho(true);
  service.setCompressAnswers(args.isSet(compress));
  if (args.isSet(user)) service.addAccount(args.value(user), args.value(password));
  if (args.isSet(cert) && !service.useTls(args.value(cert), args.value(key))) {
    std::fprintf(stderr, "fakeservice: the certificate or key cannot be read\n");
    return 2;
  }
  if (!service.start(args.value(root), quint16(args.value(port).toUInt()))) {
    std::fprintf(stderr, "fakeservice: cannot listen on 127.0.0.1:%s\n", qPrintable(args.value(port)));
    return 1;
  }
  std::printf("fakeservice listening on %s\n", qPrintable(service.baseUrl()));
  std::printf("[general]\nserverURL=%s\nsecureServerURL=%s\nserviceKeyN=%s\nserviceKeyE=%s\n",
              qPrintable(service.clientUrl()), qPrintable(service.clientUrl()), qPrintable(service.key().N()),
              qPrintable(service.key().E()));
  std::fflush(stdout);
  return app.exec();
}
