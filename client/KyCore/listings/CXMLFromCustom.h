#pragma once

#include <QString>
#include <memory>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"
#include "foundation/records/RecordXmlTypes.h"

namespace ky {

class ICustomBatchSource;
struct CustomBatchRecord;

// Turns another listing program's batch file into the batch-list XML document that
// the batch list reads: a `BatchList` root with a `NextKey` child and one `BatchItem`
// per listing, keyed "0", "1", ... Mister Lister files (".mrl"), VudozEzedoz
// databases ("aa2.mdb") and VudozEzedoz Pro databases ("aap.mdb") are read by their
// readers; a path ending in "xml" is loaded as it is. The pictures the listings name
// are imported into the picture library ("Import Image Files") and the listings then
// name them by their short names.
//
// A file is converted whole or not at all: a damaged file gives no document, with an
// error naming the file (LastError, and shown as "External data error"), never the
// listings read before the damage.
//
// Made for one file: GetXML, then the flags, then the document is read.
class CXMLFromCustom : public KyObject {
 public:
  CXMLFromCustom();
  ~CXMLFromCustom() override;
  CXMLFromCustom(const CXMLFromCustom&) = delete;
  CXMLFromCustom& operator=(const CXMLFromCustom&) = delete;
  QString typeName() const override { return QStringLiteral("CXMLFromCustom"); }

  // The batch-list document of the file, or nullptr when there is none (no reader for
  // the ending, a file that cannot be read, a cancelled state choice). The document
  // belongs to this object and lives until ObjectCleanup, the next GetXML or the end
  // of the object.
  const pugi::xml_document* GetXML(const QString& sFileName);

  // The same conversion through a reader of the caller's (GetXML picks its reader by
  // the file's ending).
  const pugi::xml_document* GetXMLFrom(ICustomBatchSource& source, const QString& sFileName);

  // Whether the reader changed values ("aa2.mdb" files).
  bool ValidationChangedValues() const { return m_changedValues; }
  // The user cancelled (the VudozEzedoz Pro state choice).
  bool BCancelPressed() const { return m_cancelPressed; }
  // The picture import reported errors or could not be shown.
  bool CopyImageFilesWithErrors() const { return m_pictureErrors; }
  // Why the last GetXML gave no document; empty after a success or a cancel.
  const QString& LastError() const { return m_lastError; }

  // Drops the document.
  void ObjectCleanup() override;

  // The settings file with the VudozEzedoz defaults (CustomSourceDefaults); the
  // data folder's "otherprograms.ini" unless set.
  void setDefaultsPath(const QString& path) { m_defaultsPath = path; }

  // The picture of a foreign file as it may be used: an http(s) or ftp address as
  // it stands, a local path as an absolute path (a relative one inside the file's
  // folder). Empty, with the reason, for one that is refused: another kind of
  // address, NUL, a ".." part, a relative path leading out of the file's folder,
  // or a name that leaves no usable short name.
  static QString checkedPicture(const QString& picture, const QString& batchFile, QString* reason);

 private:
  bool convert(ICustomBatchSource& source, const QString& sFileName);
  void appendItem(const CustomBatchRecord& r);
  void fail(const QString& error);

  InstanceCount mvarCount{"CXMLFromCustom"};
  std::unique_ptr<pugi::xml_document> m_doc;
  QString m_defaultsPath;
  QString m_lastError;
  bool m_changedValues = false;
  bool m_cancelPressed = false;
  bool m_pictureErrors = false;
  int m_nextKey = 0;
};

}  // namespace ky
