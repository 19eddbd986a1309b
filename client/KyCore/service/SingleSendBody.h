#pragma once

#include <QByteArray>
#include <QIODevice>

namespace ky {

// The body of a remote call as the network layer reads it. The network layer sends
// a request again by itself when its connection closes before the answer (it
// rewinds the body and writes it on a new connection, and tells nobody). A call
// may have been carried out by then: a listing placed twice is a second listing
// and a second fee. So the body can be rewound only while none of it was read;
// once its bytes may have reached the service, the network layer's own re-send
// fails (QNetworkReply::ContentReSendError) and the transport's retry rule alone
// decides whether the call goes again.
class SingleSendBody : public QIODevice {
 public:
  explicit SingleSendBody(QByteArray bytes, QObject* parent = nullptr);

  bool isSequential() const override { return false; }
  qint64 size() const override { return m_bytes.size(); }
  bool seek(qint64 pos) override;
  bool reset() override { return seek(0); }
  // Whether any of the body was read.
  bool started() const { return m_started; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  const QByteArray m_bytes;
  bool m_started = false;
};

}  // namespace ky
