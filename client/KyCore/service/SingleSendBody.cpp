#include "service/SingleSendBody.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ky {

SingleSendBody::SingleSendBody(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes)) {
  // Unbuffered: the position is the one the network layer asked for.
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool SingleSendBody::seek(qint64 pos) {
  // Going back over bytes already read would send them a second time.
  if (m_started && pos < QIODevice::pos()) return false;
  if (pos < 0 || pos > m_bytes.size()) return false;
  return QIODevice::seek(pos);
}

qint64 SingleSendBody::readData(char* data, qint64 maxSize) {
  const qint64 from = pos();
  const qint64 n = std::min(maxSize, qint64(m_bytes.size()) - from);
  if (n <= 0) return 0;
  std::memcpy(data, m_bytes.constData() + from, size_t(n));
  m_started = true;
  return n;
}

}  // namespace ky
