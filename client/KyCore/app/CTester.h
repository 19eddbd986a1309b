#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "foundation/base/InstanceRegistry.h"

namespace ky {

// Test routines for scripted synchronisation runs: the test command line, the list
// of test servers, and events that the script's runner listens to. Every error
// written to the log while it lives arrives as SyncDebugError.
class CTester : public QObject {
  Q_OBJECT
 public:
  // Subscribes to errWritten of the diagnostic sink installed now (the test-mode
  // sink or the normal one); a sink installed later is not followed.
  explicit CTester(QObject* parent = nullptr);
  ~CTester() override;

  // "-test&<batch>.kyb&<picture>.png": true for a line whose first part is "-test"
  // (any case); the next two parts become the batch name (at least 5 characters,
  // ending in ".kyb") or the picture name (ending in ".jpg", ".jpeg" or ".png").
  bool ParseCmd(const QString& strCmdLine);
  bool hasImage() const { return !m_image.trimmed().isEmpty(); }
  bool hasBatch() const { return !m_batch.trimmed().isEmpty(); }
  QString image() const { return m_image; }
  QString Batch() const { return m_batch; }
  // The i-th server address; empty outside the list.
  QString TestServers(int i) const { return m_servers.value(i); }
  // The highest index of the list (one less than the number of addresses).
  int TestServersCount() const { return static_cast<int>(m_servers.size()) - 1; }
  // One address per number from begin to end: the numbered test client host n of
  // the service (the setting [general] testServerHost, with %1 for the number), path "/my/client".
  void SetServer(int nServersBegin, int nServersEnd);
  void SetServerString(const QString& strServer);
  void RaiseSucces(const QString& strServer) { emit SyncSucceded(strServer); }
  void RaiseError(const QString& strServer, const QString& strErr) { emit SyncError(strServer, strErr); }
  void RaiseBegin(const QString& strServer, const QString& strMsg) { emit SyncBegin(strServer, strMsg); }

  // The host name pattern of the numbered test servers.
  static QString testServerHostPattern();

 signals:
  void SyncSucceded(const QString& strServerName);
  void SyncError(const QString& strServerName, const QString& strError);
  void SyncDebugError(const QString& strError);
  void SyncBegin(const QString& strServerName, const QString& strMessage);

 private:
  void takeName(const QString& part);

  InstanceCount mvarCount{"CTester"};
  QString m_batch;
  QString m_image;
  QStringList m_servers;
};

}  // namespace ky
