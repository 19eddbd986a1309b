#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "app/IImage.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

// One hit-counter style a listing can show: its number, name and picture.
class CGblCounter : public KyObject, public IImage {
 public:
  CGblCounter();
  ~CGblCounter() override;

  QString typeName() const override { return QStringLiteral("CGblCounter"); }

  qint16 num() const { return m_num; }
  // The picture's file: the counters folder, "/", the file name of the entry;
  // empty when the entry names none.
  QString ImagePath() const { return m_imagePath; }
  // The picture, loaded on first use and kept until the counter is set again; a
  // null image when the file cannot be loaded.
  QImage image() const;
  QString Name() const { return m_name; }
  qint32 mod() const { return m_mod; }

  // Sets every value from a reading and forgets the loaded picture.
  void set(qint16 num, const QString& name, const QString& imagePath, qint32 mod);

  // ----- IImage
  QString key() const override { return QString::number(m_num); }
  QString caption() const override { return m_name; }
  QString tooltip() const override { return m_name; }
  QImage Picture() const override { return image(); }
  QString PicturePath() const override { return m_imagePath; }
  QString PictureCategory() const override { return QStringLiteral("i"); }

 private:
  qint16 m_num = 0;
  QString m_name;
  QString m_imagePath;
  qint32 m_mod = 0;
  mutable std::optional<QImage> m_image;
  InstanceCount mvarCount{"CGblCounter"};
};

}  // namespace ky
