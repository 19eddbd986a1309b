#pragma once

#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/RecordXmlTypes.h"

namespace ky {

class CUsrImg;

// One named folder of the picture library. Folders exist only in folders.dat: the
// pictures of a folder are the Image elements of its Folder element.
class CUsrImgFolder : public KyObject {
 public:
  CUsrImgFolder() = default;
  ~CUsrImgFolder() override = default;

  QString typeName() const override { return QStringLiteral("CUsrImgFolder"); }
  void ObjectCleanup() override { m_node = nullptr; }

  QString Name() const { return m_name; }
  QString key() const { return m_key; }
  int numImages() const { return m_numImages; }
  bool IsDefault() const { return m_isDefault; }

  // ----- for the library
  // key becomes "folder" + number.
  void init(int number, const QString& name, bool isDefault, pugi::xml_node element);
  pugi::xml_node MapNode() const;
  void SetName(const QString& name);
  // The picture's Image element moves under this folder's element (appended).
  void AddImage(CUsrImg& img);
  void RemoveImage(CUsrImg& img);

 private:
  QString m_name;
  QString m_key;
  bool m_isDefault = false;
  int m_numImages = 0;
  // The Folder element in the library's document (the document owns it).
  pugi::xml_node_struct* m_node = nullptr;
  InstanceCount mvarCount{"CUsrImgFolder"};
};

}  // namespace ky
