#pragma once

// A picture-like object of the thumbnail tests: a key, a caption and a tooltip, and
// either a file to show or a picture handed over.

#include <QImage>
#include <QString>

#include "app/IImage.h"

namespace ky::test {

class TestPicture : public IImage {
 public:
  TestPicture(QString key, QString path, QImage picture = QImage())
      : m_key(std::move(key)), m_path(std::move(path)), m_picture(std::move(picture)) {}

  QString key() const override { return m_key; }
  QString caption() const override { return QStringLiteral("Caption ") + m_key; }
  QString tooltip() const override { return QStringLiteral("Tip ") + m_key; }
  QImage Picture() const override { return m_picture; }
  QString PicturePath() const override { return m_path; }
  QString PictureCategory() const override { return QStringLiteral("i"); }

 private:
  QString m_key;
  QString m_path;
  QImage m_picture;
};

}  // namespace ky::test
