/*
 * Builds a batch-list document from another program's batch file. GetXML picks a reader by the
 * file's ending, GetXMLFrom takes the caller's, and both start a fresh document and hand over to
 * convert. That fetches one record at a time, passes its pictures through checkedPicture and has
 * appendItem write it. The pictures gathered on the way are imported together after the last
 * record. A reader's error ends in fail, which drops the document, so that no partly filled one is
 * handed out.
 */
#include "listings/CXMLFromCustom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <pugixml.hpp>

#include "app/AppQuestions.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/ServiceObjectPath.h"
#include "listings/CMrListerBatchSource.h"
#include "listings/CVudozEzedozBatchSource.h"
#include "listings/CVudozEzedozProBatchSource.h"
#include "listings/CustomBatchFormat.h"
#include "listings/CustomSourceDefaults.h"
#include "listings/ICustomBatchViews.h"

namespace ky {
namespace {

// Only the path is lowered, so `ending` must be given in lower case.
bool endsWithLower(const QString& path, const char* ending) { return path.toLower().endsWith(QLatin1String(ending)); }

void setText(pugi::xml_node node, const QString& text) { node.text().set(text.toUtf8().constData()); }

}  // namespace

CXMLFromCustom::CXMLFromCustom() : m_defaultsPath(CustomSourceDefaults::defaultPath()) {}

// Defined here because deleting through the unique_ptr needs the complete xml_document type from
// pugixml.hpp.
CXMLFromCustom::~CXMLFromCustom() = default;

// The pointer that GetXML returned dangles after this, so a caller copies the document first, as
// CustomBatchConverter does.
void CXMLFromCustom::ObjectCleanup() { m_doc.reset(); }

// Records the error, drops the document and tells the user in a message box. A cancel and an
// ending without a reader do not come through here, so they show no box from this class.
void CXMLFromCustom::fail(const QString& error) {
  m_lastError = error;
  m_doc.reset();
  kyLog(QStringLiteral("External data error: ") + error);
  AppQuestions::ask(QStringLiteral("External data error"), error, IAppHost::Buttons::Ok, IAppHost::Icon::Critical);
}

// The checks run from general to special: NUL and short name for every picture, then web
// addresses, other addresses, absolute paths and at last relative ones. An empty result always
// means refused.
QString CXMLFromCustom::checkedPicture(const QString& picture, const QString& batchFile, QString* reason) {
  if (picture.contains(QChar(u'\0'))) {
    *reason = QStringLiteral("it holds a NUL character");
    return QString();
  }
  // The filtered library name is judged, not the raw one: "pics/my cat.jpg" is checked as
  // "mycat.jpg".
  const QString shortName = custombatch::shortPictureName(picture);
  if (!ServiceObjectPath::checkName(shortName, false, reason)) {
    *reason = QStringLiteral("it leaves no usable picture name");
    return QString();
  }
  if (custombatch::startsWithNoCase(picture, "http") || custombatch::startsWithNoCase(picture, "ftp")) {
    const QUrl url(picture, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp"))) {
      *reason = QStringLiteral("it is no http, https or ftp address");
      return QString();
    }
    return picture;
  }
  // Without this test, "file:" and other schemes would go on to be handled as local paths.
  if (picture.contains(QLatin1String("://")) || custombatch::startsWithNoCase(picture, "file:")) {
    *reason = QStringLiteral("it is no http, https or ftp address");
    return QString();
  }
  QString local = picture;
  local.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // "C:\pics\a.jpg" is "C:/pics/a.jpg" by now, so a letter followed by ":" marks a drive path on
  // any system.
  const bool drive = local.size() >= 2 && local[1] == QLatin1Char(':') && local[0].isLetter();
  if (local.startsWith(QLatin1Char('/')) || drive) {
    // Whole parts are compared, so "a..b.jpg" passes. This has to come before cleanPath, which
    // would fold the ".." parts away unseen.
    for (const QString& part : local.split(QLatin1Char('/'))) {
      if (part == QLatin1String("..")) {
        *reason = QStringLiteral("it has a \"..\" part");
        return QString();
      }
    }
    // A path of the other program's system stays as written: the import reports
    // it when it is not there.
    return drive ? picture : QDir::cleanPath(local);
  }
  // A relative picture counts from the batch file's own folder, not from the current directory of
  // the process.
  const QString folder = QFileInfo(batchFile).absolutePath();
  const QString inside = ServiceObjectPath::resolve(folder, local, true, reason);
  if (inside.isEmpty()) return QString();
  return inside;
}

const pugi::xml_document* CXMLFromCustom::GetXML(const QString& sFileName) {
  m_cancelPressed = false;
  m_lastError.clear();
  m_doc = std::make_unique<pugi::xml_document>();
  try {
    // Such a file is taken as a finished batch list: no reader, no picture check and no picture
    // import.
    if (endsWithLower(sFileName, "xml")) {
      QFile f(sFileName);
      if (!f.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("The file '%1' cannot be opened.").arg(sFileName));
        return nullptr;
      }
      const QByteArray bytes = f.readAll();
      // A file that does not parse gives a document without content, which the batch
      // list refuses.
      if (!m_doc->load_buffer(bytes.constData(), size_t(bytes.size()))) m_doc->reset();
      return m_doc.get();
    }
    m_changedValues = false;
    m_pictureErrors = false;
    std::unique_ptr<ICustomBatchSource> source;
    if (endsWithLower(sFileName, "mrl"))
      source = std::make_unique<CMrListerBatchSource>();
    else if (endsWithLower(sFileName, "aa2.mdb"))
      source = std::make_unique<CVudozEzedozBatchSource>(m_defaultsPath);
    else if (endsWithLower(sFileName, "aap.mdb"))
      source = std::make_unique<CVudozEzedozProBatchSource>(m_defaultsPath);
    // The reason is only kept in m_lastError here, without the message box that fail would show.
    if (!source) {
      m_lastError = QStringLiteral("The file '%1' is of no kind that can be converted.").arg(sFileName);
      m_doc.reset();
      return nullptr;
    }
    // convert has already dropped the document when it returns false.
    if (!convert(*source, sFileName)) return nullptr;
    return m_doc.get();
  } catch (const std::exception& e) {
    fail(QStringLiteral("The file '%1' could not be converted: %2").arg(sFileName, QString::fromUtf8(e.what())));
    return nullptr;
  }
}

// The reader stays the caller's. The file name still matters beyond opening: relative pictures are
// resolved against its folder, and its ending decides whether the reader is asked about changed
// values.
const pugi::xml_document* CXMLFromCustom::GetXMLFrom(ICustomBatchSource& source, const QString& sFileName) {
  m_cancelPressed = false;
  m_lastError.clear();
  m_changedValues = false;
  m_pictureErrors = false;
  m_doc = std::make_unique<pugi::xml_document>();
  try {
    if (!convert(source, sFileName)) return nullptr;
    return m_doc.get();
  } catch (const std::exception& e) {
    fail(QStringLiteral("The file '%1' could not be converted: %2").arg(sFileName, QString::fromUtf8(e.what())));
    return nullptr;
  }
}

// Fills the empty m_doc from the reader. On false the document is gone, and either m_cancelPressed
// is set or fail has reported the error.
bool CXMLFromCustom::convert(ICustomBatchSource& source, const QString& sFileName) {
  pugi::xml_node root = m_doc->append_child("BatchList");
  root.append_attribute("key") = "";
  m_nextKey = 0;
  // Made before any item, since appendItem looks this element up to update it.
  setText(root.append_child("NextKey"), QStringLiteral("0"));

  if (!source.OpenFile(sFileName)) {
    // Reading the error also clears it in the reader, so it is fetched once and kept.
    const QString error = source.GetLastError();
    m_doc.reset();
    // A reader that fails to open without any description is taken as cancelled by the user, not
    // as broken.
    if (error.trimmed().isEmpty()) {
      m_cancelPressed = true;
      return false;
    }
    fail(error);
    return false;
  }

  Dictionary toImport;  // path as found -> its short name
  while (true) {
    std::optional<CustomBatchRecord> r = source.Fetch();
    if (!r) break;
    if (r->hasImages) {
      QStringList names;
      for (const QString& picture : r->images) {
        if (picture.isEmpty()) {
          names << QString();  // a picture field left empty: a picture without a name
          continue;
        }
        QString reason;
        const QString usable = checkedPicture(picture, sFileName, &reason);
        if (usable.isEmpty()) {
          kyLog(QStringLiteral("The picture '%1' of '%2' is not used: %3").arg(picture, sFileName, reason));
          // Only this picture is left out and logged; the listing itself is still imported.
          continue;
        }
        // A picture that several listings share is imported once, yet each of them names it.
        if (!toImport.Exists(usable)) toImport.Add(usable, custombatch::shortPictureName(usable));
        names << custombatch::shortPictureName(usable);
      }
      r->images = names;
    }
    appendItem(*r);
  }
  // Fetch returns nothing both at the end and on an error, so only this text tells a complete file
  // from a damaged one.
  const QString error = source.GetLastError();
  source.CloseFile();
  if (!error.trimmed().isEmpty()) {
    // Never the listings before the damage as if they were the whole file.
    fail(error);
    return false;
  }
  // Other readers are not asked, so the flag stays false for their files.
  if (endsWithLower(sFileName, "aa2.mdb")) m_changedValues = source.ValidationChangedValues();

  if (!toImport.isEmpty()) {
    bool withErrors = false;
    ICustomBatchViews* views = customBatchViews();
    // A failed or unavailable import only sets the flag; the document is still returned, with its
    // picture names in place.
    if (views && views->CopyImageFiles(toImport, &withErrors)) {
      m_pictureErrors = withErrors;
    } else {
      kyLog(QStringLiteral("CopyImageFiles failed"));
      m_pictureErrors = true;
    }
  }
  return true;
}

// Numbers the item and moves NextKey on, so that it holds the next free key after every record:
// after three listings the keys are 0, 1 and 2 and NextKey is 3.
void CXMLFromCustom::appendItem(const CustomBatchRecord& r) {
  pugi::xml_node root = m_doc->child("BatchList");
  pugi::xml_node item = root.append_child("BatchItem");
  item.append_attribute("key") = QByteArray::number(m_nextKey).constData();
  ++m_nextKey;
  setText(root.child("NextKey"), QString::number(m_nextKey));
  for (const auto& [key, value] : r.texts) setText(item.append_child(key.toUtf8().constData()), value.toString());
  if (!r.siteSpecific.isEmpty()) {
    pugi::xml_node site = item.append_child("SiteSpecific");
    for (const auto& [key, value] : r.siteSpecific) {
      pugi::xml_node v = site.append_child("value");
      v.append_attribute("key") = key.toUtf8().constData();
      setText(v, value.toString());
    }
  }
  // The element is written even when every picture was refused and the list is empty.
  if (r.hasImages) {
    pugi::xml_node images = item.append_child("Images");
    for (const QString& name : r.images) setText(images.append_child("image"), name);
  }
}

}  // namespace ky
