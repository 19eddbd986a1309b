#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "app/IListingTemplateList.h"
#include "app/UserDataFile.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/RecordXmlTypes.h"
#include "service/ISyncTemplateLookup.h"

namespace ky {

class CUsrTemplate;

// The seller's saved listing templates, kept in custemps.dat of the data folder
// (storage "custemps", stream "custemps.dat": a UserTemplate element with one
// Template element per template). The web service is the master of the list: the
// saved-templates group replaces it with the list it downloads. Without the file
// the list is the built-in one of 26 standard templates (not written by loading).
class CUsrTemplateList : public KyObject, public IListingTemplateList, public ISyncTemplateLookup {
 public:
  CUsrTemplateList();
  ~CUsrTemplateList() override;

  QString typeName() const override { return QStringLiteral("CUsrTemplateList"); }
  void ObjectCleanup() override {}

  // Reads custemps.dat (the built-in list without it). A list file that cannot be
  // read leaves the list as it was.
  void Load();
  // Writes the list to custemps.dat; false when nothing was written.
  bool Save();
  // Rebuilds the list from a received UserTemplate element: local ids are the
  // positions, each template's details text is written to its details file.
  // False when a details file could not be written.
  bool Reload(const pugi::xml_node& element);
  // Applies a list received from the service: the new details files are written
  // into a folder beside the details folder, which then takes its place (so no
  // details of removed templates survive), the list is rebuilt and saved. When any
  // of it fails, the list and the details folder stay as they were (false).
  bool applyReceived(const pugi::xml_node& element);

  // The first template of exactly that name, up to the first empty slot.
  std::shared_ptr<CUsrTemplate> find(const QString& name) const;
  std::shared_ptr<IListingTemplate> Template(const QString& templ) override;
  bool HasTemplate(const QString& name) const override { return find(name) != nullptr; }
  // A copy of the slots (an empty slot is a null pointer).
  std::vector<std::shared_ptr<CUsrTemplate>> Templates() const { return m_templates; }
  qint32 count() const { return static_cast<qint32>(m_templates.size()); }

  QString templatesFolder() const { return m_folder; }
  QString filePath() const { return m_file.path(); }

  // The XML of the built-in list.
  static QString builtInList();

 private:
  // The templates of a list element; details texts (from the service) are written
  // into detailsFolder when it is given. False when one could not be written.
  bool build(const pugi::xml_node& root, bool fromService, const QString& detailsFolder,
             std::vector<std::shared_ptr<CUsrTemplate>>& templates) const;

  QString m_folder;
  UserDataFile m_file;
  std::vector<std::shared_ptr<CUsrTemplate>> m_templates;
  InstanceCount mvarCount{"CUsrTemplateList"};
};

}  // namespace ky
