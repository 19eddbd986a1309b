#pragma once

#include "foundation/items/CDatSplitList.h"

namespace ky {

class CUtlXMLWriter;

// The data half of the inventory. Its items live in the inventory file, one stream
// each inside one folder storage per folder; they are written one by one as they
// are saved. The list itself reads and writes only the header stream
// "folders.xml":
//
//   <InvList key="InvList" appVersion="..."><NextKey>40</NextKey>
//     <Folders><value key="Shoes">3</value>...</Folders><FolderNextKey>4</FolderNextKey></InvList>
class CDatInvItemList : public CDatSplitList {
 public:
  CDatInvItemList();
  ~CDatInvItemList() override;
  static std::shared_ptr<CDatInvItemList> create() { return std::make_shared<CDatInvItemList>(); }

  QString typeName() const override { return QStringLiteral("CDatInvItemList"); }

  // node: the header's root element. Without a NextKey element nothing is read.
  // With a "Dictionary" `other`, the typed list's NextKey and FolderNextKey are set
  // (-1 for a missing FolderNextKey) and `other` receives folder name -> number.
  bool ReadXML(const pugi::xml_node& node, bool& isValidIn, KyObject* other = nullptr) override;
  void WriteXML(CUtlXMLWriter& xmlWriter, KyObject* other = nullptr) override;
  // Writes the header; false when it was not written.
  bool SaveHeader(CUtlXMLWriter& xmlWriter);

  void ObjectCleanup() override;

 protected:
  bool isBatch() const override { return false; }

 private:
  InstanceCount m_count{"CDatInvItemList"};
};

}  // namespace ky
