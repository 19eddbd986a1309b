#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace ky {

class CSysRemote;
class CUtlArray;
class CUtlXMLWriter;

// A parsed answer of the web service, handed to the owner of the call object; its
// readers include <pugixml.hpp> and link pugixml themselves.
using RpcDocument = std::shared_ptr<pugi::xml_document>;

// The web-service call object: wraps every request in the envelope
// `KyClientRequest`, sends it through its own transport (CSysRemote), logs in on
// demand before the first request that needs it (the request waits, parked, while
// the owner is asked for the user's id and password through FetchUser), checks the
// envelope `KyClientResponse` of every answer, reads the status flags of the
// login's answer and hands the parsed answer or an error to its owner through its
// signals. Plain GETs go through to the transport. The synchronisation engine owns
// one for its whole life and every participant sends through it; the answer of
// each request arrives through exactly one of ResponseRPCComplete,
// ResponseGetComplete, ResponseRPCError and ResponseGeneralError (a login the user
// cancels ends without any).
class CSysRemoteRPC : public QObject, public KyObject {
  Q_OBJECT
 public:
  CSysRemoteRPC();
  ~CSysRemoteRPC() override;

  QString typeName() const override { return QStringLiteral("CSysRemoteRPC"); }

  void setRetry(bool on);
  bool Retry() const;
  void setNumRetry(int n);
  int NumRetry() const;
  QString BaseURL() const;
  void setUrl(const QString& url) { m_url = url; }
  QString Url() const { return m_url; }
  void setProxy(const QString& proxy);
  QString Proxy() const;

  // A new pretty-printing writer holding the open KyClientRequest element; the
  // caller writes one request element into it.
  std::shared_ptr<CUtlXMLWriter> GetXMLWriter() const;
  // Sends the request written into req (with the attached files; null for none).
  void startRequestRPC(const std::shared_ptr<CUtlXMLWriter>& req, bool needLogin,
                       const std::shared_ptr<CUtlArray>& filelist = nullptr);
  // A GET through the transport (first send), without login. maxBytes caps the
  // answer (0: the cap of its kind, CSysRemote::startRequestGet).
  void startRequestGet(const QString& strURL, qint64 expectedSize, const QString& FileName, qint64 maxBytes = 0);
  void CancelRequest();
  void InitKyStatus();
  void ObjectCleanup() override;
  void Reset();
  qint64 ContentLength() const;
  // The bytes of the last GET into a file before its line ends were rewritten.
  qint64 ArrivedSize() const;
  void Logoff() { m_loggedIn = false; }

  // ----- the status flags of the last login's answer
  bool IsNoSync() const { return m_noSync; }
  bool IsNoLaunch() const { return m_noLaunch; }
  bool IsWarning() const { return m_warning; }
  bool IsNewMail() const { return m_newMail; }
  QString NoSyncText() const { return m_noSyncText; }
  QString NoLaunchText() const { return m_noLaunchText; }
  QString WarningText() const { return m_warningText; }
  QString NewMailText() const { return m_newMailText; }

  // ----- state, for the owner's checks and the tests
  bool loggedIn() const { return m_loggedIn; }
  int loginStep() const { return m_loginStep; }
  bool hasParkedRequest() const { return m_parked != nullptr; }
  // A request is on its way (or parked behind the login): an answer or an error will come.
  bool RequestPending() const;
  CSysRemote* transport() const { return m_remote.get(); }

 signals:
  // A transport failure or an unusable answer.
  void ResponseGeneralError(int errcode, const QString& errMsg);
  // The service answered with a failure status: its failCode and message.
  void ResponseRPCError(const QString& errcode, const QString& errMsg);
  void ResponseRPCComplete(const ky::RpcDocument& resp);
  void ResponseGetComplete(const QString& resp);
  // The user's service id and password are needed. The subscriber answers inside
  // the call: iTried 3 with both texts set, or Cancel. iTried comes as 0 for a first
  // login and 2 after a refused one.
  void FetchUser(bool& Cancel, QString& USERID, QString& PASSWD, int& iTried);
  void Activity(qint64 currXfer, qint64 total);
  void ResendRequest(const QString& errcode, const QString& errMsg);

 private:
  void sendWriter(const std::shared_ptr<CUtlXMLWriter>& req, const std::shared_ptr<CUtlArray>& files);
  void login();
  void dropParked();
  void onRPCComplete(const QString& resp);
  void badAnswer(const QString& reason, const QString& resp);
  void readKyStatus(const pugi::xml_node& root);
  QString masked(const QString& text) const;

  InstanceCount mvarCount{"CSysRemoteRPC"};
  std::unique_ptr<CSysRemote> m_remote;
  QString m_url;
  bool m_loggedIn = false;
  bool m_lastLoginAccepted = false;
  int m_loginStep = 0;
  std::shared_ptr<CUtlXMLWriter> m_parked;
  std::shared_ptr<CUtlArray> m_parkedFiles;
  QString m_noSyncText, m_noLaunchText, m_warningText, m_newMailText;
  bool m_noSync = false, m_noLaunch = false, m_warning = false, m_newMail = false;
};

}  // namespace ky
