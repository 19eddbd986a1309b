/*
 * Holds the values of one counter and loads its picture on demand; set drops the picture, so that
 * the next image call reads the new path.
 */
#include "app/CGblCounter.h"

#include <QImageReader>

#include "foundation/base/DebugSink.h"

namespace ky {

CGblCounter::CGblCounter() = default;

CGblCounter::~CGblCounter() { kyLog(QStringLiteral("CGblCounter TERMINATE")); }

void CGblCounter::set(qint16 num, const QString& name, const QString& imagePath, qint32 mod) {
  m_num = num;
  m_name = name;
  m_imagePath = imagePath;
  m_mod = mod;
  m_image.reset();
}

QImage CGblCounter::image() const {
  if (!m_image) {
    QImage img;
    if (!m_imagePath.isEmpty()) {
      QImageReader reader(m_imagePath);
      if (!reader.read(&img)) {
        kyErr(QStringLiteral("Counter ") + QString::number(m_num) + QStringLiteral(": the picture ") + m_imagePath +
              QStringLiteral(" cannot be loaded: ") + reader.errorString());
        img = QImage();
      }
    }
    // A failed load is kept as a null image, so a bad file is tried and logged once per set, not
    // on each call.
    m_image = img;
  }
  return *m_image;
}

}  // namespace ky
