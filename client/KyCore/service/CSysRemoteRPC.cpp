/*
 * Sends XML commands to the web service through the transport it owns and turns the answers into
 * parsed documents or error signals. A command that needs a login is parked first: login() asks
 * for user and password through FetchUser and sends a LoginReq, and the parked command follows
 * once that is accepted. While a command is parked, onRPCComplete() reads the next answer as the
 * login's, so the parked pointer must be dropped before an ordinary command goes out. Answers
 * arrive later through the transport's signals.
 */
#include "service/CSysRemoteRPC.h"

#include <pugixml.hpp>

#include "app/CKyApp.h"
#include "app/CRSA.h"
#include "app/CUsrSettings.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "service/CSysRemote.h"

namespace ky {
namespace {

QString text(const char* s) { return QString::fromUtf8(s); }

std::shared_ptr<CUsrSettings> userSettings() { return KyGlobals::KyApp().memberAs<CUsrSettings>(AppMember::UsrSets); }

// A KyStatus flag text: "0" or a non-zero number.
bool numberIsNonZero(const QString& t, bool* ok) {
  // A text that is no number gives false with *ok false, so the caller can tell it from a real
  // zero: "2" gives true, " 0 " gives false with *ok true, "on" gives false with *ok false.
  const qint64 n = t.trimmed().toLongLong(ok);
  return *ok && n != 0;
}

}  // namespace

// Errors, finished GETs and re-sends are passed on as they come; only the answer of a remote call
// goes through a method here, to be parsed first.
CSysRemoteRPC::CSysRemoteRPC() : m_remote(std::make_unique<CSysRemote>()) {
  CSysRemote* r = m_remote.get();
  connect(r, &CSysRemote::ResponseError, this, &CSysRemoteRPC::ResponseGeneralError);
  connect(r, &CSysRemote::ResponseGetComplete, this, &CSysRemoteRPC::ResponseGetComplete);
  connect(r, &CSysRemote::ResendRequest, this, &CSysRemoteRPC::ResendRequest);
  connect(r, &CSysRemote::ResponseRPCComplete, this, &CSysRemoteRPC::onRPCComplete);
  connect(r, &CSysRemote::Activity, this, [this](qint64 currXfer, qint64 total) {
    // The login's own transfer shows no progress.
    if (!m_parked) emit Activity(currXfer, total);
  });
}

CSysRemoteRPC::~CSysRemoteRPC() {
  kyLog(QStringLiteral("CSysRemoteRPC TERMINATE"));
  if (m_remote) {
    m_remote->CancelRequest();
    m_remote.reset();
  }
}

// Afterwards m_remote is null, which is why the methods that forward to it test it and fall back
// to 0, -1, false or an empty text.
void CSysRemoteRPC::ObjectCleanup() {
  if (m_remote) {
    m_remote->CancelRequest();
    m_remote->ObjectCleanup();
    m_remote.reset();
  }
  dropParked();
}

void CSysRemoteRPC::setRetry(bool on) {
  if (m_remote) m_remote->setRetry(on);
}
bool CSysRemoteRPC::Retry() const { return m_remote && m_remote->Retry(); }
void CSysRemoteRPC::setNumRetry(int n) {
  if (m_remote) m_remote->setNumRetry(n);
}
int CSysRemoteRPC::NumRetry() const { return m_remote ? m_remote->NumRetry() : 0; }
QString CSysRemoteRPC::BaseURL() const { return m_remote ? m_remote->BaseURL() : QString(); }
void CSysRemoteRPC::setProxy(const QString& proxy) {
  if (m_remote) m_remote->setProxy(proxy);
}
QString CSysRemoteRPC::Proxy() const { return m_remote ? m_remote->Proxy() : QString(); }
// During the login prompt the transport can still be idle, so the parked request counts as pending
// too.
bool CSysRemoteRPC::RequestPending() const {
  return m_parked != nullptr || (m_remote && m_remote->kind() != CSysRemote::Kind::Idle);
}

qint64 CSysRemoteRPC::ContentLength() const { return m_remote ? m_remote->ContentLength() : -1; }
qint64 CSysRemoteRPC::ArrivedSize() const { return m_remote ? m_remote->ArrivedSize() : -1; }

void CSysRemoteRPC::Reset() {
  if (m_remote) m_remote->Reset();
}

QString CSysRemoteRPC::masked(const QString& t) const { return m_remote ? m_remote->logMask().mask(t) : t; }

// The writer comes back with its KyClientRequest element still open. The caller adds the command
// inside and leaves the element open, because sendWriter() closes it.
std::shared_ptr<CUtlXMLWriter> CSysRemoteRPC::GetXMLWriter() const {
  auto w = CUtlXMLWriter::create();
  w->setPretty(true);
  const QString version = KyGlobals::KyApp().AppVersion();
  w->TagPush(u"KyClientRequest", {{u"appVersion", version}});
  return w;
}

void CSysRemoteRPC::startRequestRPC(const std::shared_ptr<CUtlXMLWriter>& req, bool needLogin,
                                    const std::shared_ptr<CUtlArray>& filelist) {
  if (!req) {
    kyErr(QStringLiteral("CSysRemoteRPC.startRequestRPC: no request"));
    return;
  }
  if (m_loggedIn || !needLogin) {
    // A request left parked would make the answer to this one look like a login's.
    dropParked();
    sendWriter(req, filelist);
    return;
  }
  // Only one request is kept, so a later one replaces it. It must be set before login(), which
  // clears it again on a cancel and may return at once when a prompt is already open.
  m_parked = req;
  m_parkedFiles = filelist;
  login();
}

void CSysRemoteRPC::startRequestGet(const QString& strURL, qint64 expectedSize, const QString& FileName,
                                    qint64 maxBytes) {
  if (m_remote) m_remote->startRequestGet(strURL, expectedSize, FileName, false, maxBytes);
}

void CSysRemoteRPC::CancelRequest() {
  if (m_remote) m_remote->CancelRequest();
  dropParked();
}

void CSysRemoteRPC::dropParked() {
  m_parked.reset();
  m_parkedFiles.reset();
}

// readKyStatus() only adds to these texts and flags. If m_noSync stayed set from an earlier login,
// the next login would hold back its parked request as well.
void CSysRemoteRPC::InitKyStatus() {
  m_noSyncText.clear();
  m_noLaunchText.clear();
  m_warningText.clear();
  m_newMailText.clear();
  m_noSync = m_noLaunch = m_warning = m_newMail = false;
}

void CSysRemoteRPC::sendWriter(const std::shared_ptr<CUtlXMLWriter>& req, const std::shared_ptr<CUtlArray>& files) {
  // Closes the root element opened by GetXMLWriter(), so a writer can be sent only once.
  req->TagPop();
  const QString command = req->contents();
  kyLog(QStringLiteral("SENDING RPC: ") + masked(command));
  if (m_remote) m_remote->startRequestRPC(m_url, command, files, false);
}

void CSysRemoteRPC::login() {
  if (m_loginStep == 1) return;  // a login prompt is open already; it sends what is parked
  // After an accepted login the step still stands at 2; 0 makes the next prompt a first one. After
  // a rejected login the 2 stays and reaches the FetchUser handler as iTried.
  if (m_lastLoginAccepted) m_loginStep = 0;
  int iTried = m_loginStep;
  QString user, password;
  for (;;) {
    bool cancel = false;
    user.clear();
    password.clear();
    // The prompt counts as open from here: a request started inside it is parked.
    m_loginStep = 1;
    // The handler has to fill in the arguments before it returns, as they are read right below.
    emit FetchUser(cancel, user, password, iTried);
    if (cancel) {
      CancelRequest();
      m_loginStep = 0;
      return;
    }
    // A 3 in iTried marks an answer. With user and password both filled the loop ends; with either
    // one empty the prompt comes again, starting from 0.
    if (iTried == 3 && !user.isEmpty() && !password.isEmpty()) break;
    if (iTried == 3) {
      m_loginStep = 0;
      iTried = 0;
      continue;
    }
    // Nobody gave an answer: the prompt cannot be answered later, so the login
    // ends as though the user had cancelled it.
    kyErr(QStringLiteral("The login was not answered; it ends as cancelled"));
    CancelRequest();
    m_loginStep = 0;
    return;
  }

  // This has to come before sendWriter(), which logs the whole command including the password
  // attribute.
  if (m_remote) m_remote->logMask().addSecret(password);
  const std::shared_ptr<CRSA> rsa = KyGlobals::KyApp().RSA();
  const QString n = rsa ? rsa->RSAConvertBinary2hexa(rsa->SecretKeyN()) : QString();
  const QString e = rsa ? rsa->RSAConvertBinary2hexa(rsa->SecretKeyE()) : QString();
  auto writer = GetXMLWriter();
  writer->TagEmpty(u"LoginReq", {{u"userId", user}, {u"password", password}, {u"N", n}, {u"E", e}});
  // The login and its answer travel uncompressed.
  if (const auto settings = userSettings()) {
    // The login's answer can set both again through its GZ and SGZ entries, see readKyStatus().
    settings->setModeGzip(false);
    settings->setSendGzip(false);
  }
  sendWriter(writer, nullptr);
  m_loginStep = 2;
}

void CSysRemoteRPC::onRPCComplete(const QString& resp) {
  kyLog(QStringLiteral("RPC RESPONSE=\r\n") + masked(resp) + QStringLiteral("\r\n"));
  auto doc = std::make_shared<pugi::xml_document>();
  const QByteArray utf8 = resp.toUtf8();
  // The text was already decoded into a QString, so these bytes are UTF-8 whatever encoding the
  // XML declaration names.
  const pugi::xml_parse_result parsed =
      doc->load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    badAnswer(QStringLiteral("XML Parsing error: ") + text(parsed.description()), resp);
    return;
  }
  const pugi::xml_node root = doc->document_element();
  if (QLatin1String(root.name()) != QLatin1String("KyClientResponse")) {
    badAnswer(QStringLiteral("Response error: Invalid xml root node name (") + text(root.name()) + QLatin1Char(')'),
              resp);
    return;
  }
  const pugi::xml_node status = root.child("ResponseStatus");
  if (!status) {
    badAnswer(QStringLiteral("Response error: no ResponseStatus element"), resp);
    return;
  }
  const bool loginAnswer = m_parked != nullptr;
  if (QLatin1String(status.attribute("status").value()) != QLatin1String("SUCCESS")) {
    const QString failCode = text(status.attribute("failCode").value());
    const QString message = text(status.text().get());
    // The parked request stays in place, so it still goes out if the next try is accepted.
    if (loginAnswer && failCode == QLatin1String("LOGIN_FAILED")) {
      m_lastLoginAccepted = false;
      login();
      return;
    }
    kyErr(QStringLiteral("RPC failed: code=") + failCode + QStringLiteral(" msg=") + masked(message));
    // The receiver gets a fixed text for this code; the service's own message appears only in the
    // log.
    if (failCode == QLatin1String("NEED_UPDATE"))
      emit ResponseGeneralError(5, QStringLiteral("You must upgrade your application"));
    else
      emit ResponseRPCError(failCode, message);
    return;
  }
  if (loginAnswer) {
    readKyStatus(root);
    // Copies are taken because dropParked() clears the members, and that must happen before
    // sending so that the next answer is read as the request's own.
    const std::shared_ptr<CUtlXMLWriter> request = m_parked;
    const std::shared_ptr<CUtlArray> files = m_parkedFiles;
    dropParked();
    m_loggedIn = true;
    m_lastLoginAccepted = true;
    // With NOSYNC the parked request is never sent, and the login's answer is reported in its
    // place as the completed call.
    if (!m_noSync) {
      sendWriter(request, files);
      return;
    }
  }
  dropParked();
  emit ResponseRPCComplete(doc);
}

void CSysRemoteRPC::readKyStatus(const pugi::xml_node& root) {
  for (const pugi::xml_node& s : root.children("KyStatus")) {
    const QString kind = text(s.attribute("status").value());
    const QString value = text(s.text().get());
    // Each entry starts with a line break, so two warnings "A" and "B" give "\r\nA\r\nB".
    auto append = [&value](QString& t, bool& flag) {
      t += QStringLiteral("\r\n") + value;
      flag = true;
    };
    if (kind == QLatin1String("NOSYNC"))
      append(m_noSyncText, m_noSync);
    else if (kind == QLatin1String("NOLAUNCH"))
      append(m_noLaunchText, m_noLaunch);
    else if (kind == QLatin1String("WARNING"))
      append(m_warningText, m_warning);
    else if (kind == QLatin1String("NEWMAIL"))
      append(m_newMailText, m_newMail);
    else if (kind == QLatin1String("GZ") || kind == QLatin1String("SGZ")) {
      bool ok = false;
      const bool on = numberIsNonZero(value, &ok);
      if (!ok) {
        kyErr(QStringLiteral("KyStatus ") + kind + QStringLiteral(" is not a number: '") + value +
              QStringLiteral("'; the setting stays as it is"));
        continue;
      }
      if (const auto settings = userSettings()) {
        if (kind == QLatin1String("GZ"))
          settings->setModeGzip(on);
        else
          settings->setSendGzip(on);
      }
    }
  }
}

// Receivers get only the general text; the reason and the answer go to the log, masked.
void CSysRemoteRPC::badAnswer(const QString& reason, const QString& resp) {
  kyErr(QStringLiteral("Error reading response from server:\r\n") + masked(reason));
  kyErr(QStringLiteral("Response was:\r\n") + masked(resp));
  emit ResponseGeneralError(5, QStringLiteral("Bad response from server"));
}

}  // namespace ky
