/*
 * Turns a template's theme, layout and stored details, together with the values of one listing,
 * into preview HTML. The listing path runs from BodyPreviewed, which gathers fields, pictures and
 * preferences into a dictionary, to GetPreviewString, which reads the details file afresh and lets
 * TemplateBuilder fill the page. The storefront path starts from Body, built once and cached, and
 * fills copies of it by plain text replacement. Both point the service's web addresses at the
 * local templates folder. init must run first: it supplies the paths, id and version that the rest
 * depends on, and drops the cached page and picture.
 */
#include "service/CUsrTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/IPreviewPicture.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/base/Win1252.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldGlintSet.h"
#include "foundation/records/CDatFieldImgSet.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/records/IDatField.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "service/TemplateBuilder.h"
#include "service/TemplateDesign.h"
#include "service/TemplateDetails.h"
#include "service/TemplatesConsts.h"

namespace ky {
namespace {

const QString kCrlf = QStringLiteral("\r\n");
// SaveDetailsIn and ReadDetails open the same storage and stream names; changing either name makes
// the .dtl files already on disk unreadable.
const QString kStorage = QStringLiteral("details");
const QString kStream = QStringLiteral("details.xml");

// Null when the application's preferences object is missing or of another type, so callers test
// the pointer before use.
CUsrPrefs* prefs() { return dynamic_cast<CUsrPrefs*>(KyGlobals::KyApp().UsrPrefs().get()); }
bool resizeImages() {
  CUsrPrefs* p = prefs();
  return p && p->resizeImages()->flag();
}

QString hostAddress() { return QStringLiteral("file://") + TemplatesConsts::templatesFolder(); }

// The three web-site roots of the service that previews point at the local templates
// folder instead: [general] PreviewSiteRoots, separated by blanks.
QStringList previewSiteRoots() {
  // Also used when there is no configuration at all. The order of the roots matters, because Body
  // rewrites just the first two while BodyPreviewed rewrites the whole list.
  static const QString fallback =
      QStringLiteral("http://www.tarsel.com https://www.tarsel.com http://images.tarsel.com");
  const auto cfg = KyGlobals::KyApp().cfg();
  const QString text = cfg ? cfg->CfgValueWithDef(QStringLiteral("general"), QStringLiteral("PreviewSiteRoots"), fallback)
                           : fallback;
  return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A field that was not supplied counts as empty text, so the previews accept null for the title,
// description, price, quantity and counter.
QString fieldText(IDatField* f) { return f ? f->ValueText() : QString(); }

}  // namespace

CUsrTemplate::CUsrTemplate() = default;
CUsrTemplate::~CUsrTemplate() { kyLog(QStringLiteral("CUsrTemplate TERMINATE")); }

// An optional argument that is left out keeps the member's current value instead of clearing it.
// An object never given a version stays at 0, which CheckVersion refuses, so its listing preview
// is empty.
void CUsrTemplate::init(const QString& name, const QString& picturePath, const QString& layoutPath,
                        const QString& themePath, qint32 timestamp, qint32 localId, const std::optional<QString>& layout,
                        const std::optional<QString>& themeGroup, const std::optional<QString>& themeName,
                        std::optional<qint16> version, std::optional<qint16> isSystem) {
  m_name = name;
  m_picturePath = picturePath;
  m_layoutPath = layoutPath;
  m_themePath = themePath;
  m_timestamp = timestamp;
  m_localId = localId;
  // Both caches were derived from the previous paths; keeping them would show the old theme under
  // the new name.
  m_body.reset();
  m_picture.reset();
  if (layout) m_layout = *layout;
  if (themeGroup) m_themeGroup = *themeGroup;
  if (themeName) m_themeName = *themeName;
  if (version) m_version = *version;
  if (isSystem) m_system = *isSystem;
}

QImage CUsrTemplate::image() const {
  // A failed load is cached as a null picture too, so a missing file is tried once and not again
  // until init runs.
  if (!m_picture) {
    QImage picture;
    if (!m_picturePath.isEmpty() && !picture.load(m_picturePath)) picture = QImage();
    m_picture = picture;
  }
  return *m_picture;
}

// Joins the parts with dots: element "a", set 2 and property "b" give "a.2.b". cteValue looks up
// by the same key, so writers of the dictionary must build theirs here.
QString CUsrTemplate::cteKey(const QString& strelement, qint32 strset, const QString& strproperty) {
  return strelement + QLatin1Char('.') + QString::number(strset) + QLatin1Char('.') + strproperty;
}

QString CUsrTemplate::cteValue(const Dictionary& dvalues, const QString& strelement, qint32 strset,
                               const QString& strproperty) {
  return dvalues.item(cteKey(strelement, strset, strproperty)).toString();
}

// ----- the details file

QString CUsrTemplate::detailsPath() const {
  // Without a configuration the folder falls back to templatedetails under the application's root.
  // Local id 42 then gives templatedetails/42.dtl there.
  const auto cfg = KyGlobals::KyApp().cfg();
  const QString folder = cfg ? cfg->DetailsDir(false)
                             : QDir(KyGlobals::KyApp().RootDir()).filePath(QStringLiteral("templatedetails"));
  return folder + QLatin1Char('/') + QString::number(m_localId) + QStringLiteral(".dtl");
}

bool CUsrTemplate::SaveDetails(const QString& details) const {
  return SaveDetailsIn(QFileInfo(detailsPath()).path(), details);
}

bool CUsrTemplate::SaveDetailsIn(const QString& folder, const QString& details) const {
  // Success without touching the disk: a details file from an earlier save stays in place.
  if (details.isEmpty()) return true;
  const QString path = folder + QLatin1Char('/') + QString::number(m_localId) + QStringLiteral(".dtl");
  QDir().mkpath(folder);
  CUtlXMLWriter writer;
  // The text sits in a details element inside the root, and ReadDetails finds it by that name.
  // XPath names are case-sensitive and matched whole, so the root TemplateDetails is not mistaken
  // for it.
  writer.TagPush(QStringLiteral("TemplateDetails"),
                 {{QStringLiteral("name"), QString::number(m_localId)}, {QStringLiteral("timestamp"), QString::number(m_timestamp)}});
  writer.TagPush(QStringLiteral("details"));
  writer.writeData(details);
  writer.TagPop();
  writer.TagPop();
  // Written beside the old file and renamed over it, so a failed write keeps it.
  const QString staged = path + QStringLiteral(".new");
  // A staged file left behind by an interrupted save must not be opened and reused as the new
  // storage.
  QFile::remove(staged);
  bool ok = false;
  {
    // The stream is finalized before its storage, and the block releases both before the rename
    // below moves the file. ok stays false if the storage or the stream cannot be had.
    auto storage = std::make_shared<CSysStorageOLE>();
    if (storage->init(kStorage, staged)) {
      if (SysStreamRef stream = storage->GetOrCreateStream(kStream)) {
        ok = stream->setContents(writer.contents()) && stream->WriteContents();
        stream->Finalize();
      }
      storage->Finalize();
    }
  }
  // QFile::rename refuses an existing target, whereas POSIX rename replaces it in one step, so a
  // reader finds either the old details or the new ones.
  if (ok) ok = std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) == 0;
  if (!ok) {
    QFile::remove(staged);
    kyErr(QStringLiteral("Cannot write the template details ") + path);
  }
  return ok;
}

QString CUsrTemplate::ReadDetails() const {
  const QString path = detailsPath();
  // A template without a details file is an ordinary case and returns empty without an error in
  // the log.
  if (!QFileInfo::exists(path)) return QString();
  auto storage = std::make_shared<CSysStorageOLE>();
  if (!storage->init(kStorage, path)) {
    kyErr(QStringLiteral("Error loading template details: ") + m_name);
    return QString();
  }
  QString result;
  if (SysStreamRef stream = storage->GetStream(kStream)) {
    bool ok = false;
    const QString text = stream->contents(&ok);
    if (!ok) {
      kyErr(QStringLiteral("Error loading template details: ") + m_name);
    } else {
      kyLog(QStringLiteral("Template details:") + kCrlf + text);
      pugi::xml_document doc;
      // The encoding is named explicitly because the bytes were just made as UTF-8, which leaves
      // pugixml nothing to detect. parse_default also expands entities and turns CRLF inside the
      // text into LF.
      const QByteArray bytes = text.toUtf8();
      const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                                            pugi::parse_default, pugi::encoding_utf8);
      if (!parsed) {
        kyErr(QStringLiteral("Folder Parsing error:: ") + QString::fromUtf8(parsed.description()));
      } else if (const pugi::xml_node details = doc.select_node("//details").node()) {
        // child_value takes the first text or CDATA child, and gives an empty string when the
        // element has none.
        result = QString::fromUtf8(details.child_value());
      }
    }
    // Reached after a read or parse error as well, so the stream and then the storage are closed
    // on each path once opened.
    stream->Finalize();
  }
  storage->Finalize();
  return result;
}

// ----- files of the templates

QString CUsrTemplate::ReadTemplateFile(const QString& path) {
  QFile file(path);
  // The caller gets the error as HTML in place of the file's content, so a missing theme or layout
  // shows up inside the preview itself.
  if (!file.open(QIODevice::ReadOnly)) {
    return QStringLiteral("<BODY><B> Error reading file ") + path + QStringLiteral("</B><BR>") +
           QStringLiteral("File has been deleted or you have not yet synchronized this ") + QStringLiteral("QdPro") +
           QStringLiteral(" version</BODY>");
  }
  // Template files are decoded as Windows-1252, not UTF-8; the line splitting below then works on
  // characters.
  const QString text = fromWin1252(file.readAll());
  QString out;
  // Files with bare LF grow by one character per line; the extra 1/32 usually spares a
  // reallocation.
  out.reserve(text.size() + text.size() / 32);
  qsizetype start = 0;
  // Each pass copies one line without its ending and adds CRLF, also after a last line that had
  // none. For "a\nb" the first pass finds end 1 and continues at 2, the second runs to the end of
  // the text, and the result is "a\r\nb\r\n". An empty file stays empty.
  while (start < text.size()) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    const qsizetype next = end < 0 ? text.size() : end + 1;
    if (end < 0) end = text.size();
    qsizetype stop = end;
    if (stop > start && text[stop - 1] == QLatin1Char('\r')) --stop;
    out += QStringView(text).sliced(start, stop - start);
    out += kCrlf;
    start = next;
  }
  return out;
}

// ----- the listing preview

QString CUsrTemplate::GetPreviewString(const Dictionary& listingData) const {
  const TemplateDetails details = TemplateDetails::parse(ReadDetails());
  if (!CheckVersion(m_version)) return QString();
  // A version 2 page is built from the details, so without them there is nothing to show; version
  // 1 carries on with its theme file.
  if (m_version == 2 && details.isEmpty()) return QString();
  const QString layout = ReadTemplateFile(m_layoutPath);
  QString text;
  if (m_version == 1) {
    text = ReadTemplateFile(m_themePath);
  } else {
    const TemplateDesign design(m_name, details);
    text = design.replace_frame(design.GetV2Theme());
  }
  // The layout goes in before do_replacements, so that placeholders inside the layout are filled
  // along with those of the theme.
  text.replace(QStringLiteral("%%KY_Layout%%"), layout);
  TemplateBuilder(*this, details, listingData).do_replacements(text);
  const QString notes = details.value(14, 23, 37);
  // isPreview is set by BodyPreviewed when it is given no image set. The notes are put in front
  // after the replacements, so placeholders written in them are not filled.
  if (listingData.Exists(QStringLiteral("isPreview")) && !notes.trimmed().isEmpty())
    text = kCrlf + QStringLiteral("<p><b>Template Notes</b>: ") + notes + QStringLiteral("<p>") + kCrlf + text;
  const QString host = hostAddress();
  // None of the three marks contains another, since _HOST_ needs an underscore before the H, so
  // their order does not matter.
  text.replace(QStringLiteral("_HOST_"), host);
  text.replace(QStringLiteral("_SECUREHOST_"), host);
  text.replace(QStringLiteral("_IMGHOST_"), host);
  return text;
}

// Null Images asks for a sample preview with stock pictures and the template notes; an empty set
// is a real listing without pictures. If GetPreviewString fails, the result is still a page, with
// an empty body.
QString CUsrTemplate::BodyPreviewed(IDatField* counterNum, CDatFieldImgSet* Images, IDatField* title, IDatField* desc,
                                    const QString& siteName, bool useCheckout, const Dictionary& ItemSpecific1,
                                    const Dictionary& ItemSpecific2, CDatFieldGlintSet* glints, bool autopayEnabled,
                                    const QString& listingType, const std::vector<QStringList>& shipping) {
  CKyApp& app = KyGlobals::KyApp();
  CUsrPrefs* p = prefs();
  const QString counter = fieldText(counterNum);
  const auto sites = std::dynamic_pointer_cast<CGblSiteList>(app.SiteList());
  const auto site = sites ? sites->SiteById(siteName) : nullptr;
  // -1 means no limit and also covers an unknown site. An empty, zero or non-numeric counter earns
  // one more picture where the site allows it: a maximum of 6 becomes 7.
  int limit = site ? site->maxImages() : -1;
  if (limit != -1 && counter.trimmed().toInt() == 0 && site && site->ExtraImageForCounter()) ++limit;
  const bool resize = resizeImages();

  auto pictures = CUtlArray::create();
  Dictionary data;
  if (Images) {
    for (const auto& entry : *Images) {
      // Compares against the pictures already added, so entries skipped below do not use up the
      // limit.
      if (limit != -1 && pictures->count() >= limit) break;
      const auto* picture = dynamic_cast<const IPreviewPicture*>(entry.image.get());
      if (!picture) {
        kyLog(QStringLiteral("The picture ") + entry.name + QStringLiteral(" is not in the library"));
        continue;
      }
      const QString address = (QStringLiteral("file://") + picture->OrigImagePath()).toHtmlEscaped();
      // With the preference on, a picture 251 wide gets the preview size and a link to the
      // original, while one 250 wide is shown as it is.
      const bool large = picture->FullWidth() > 250 && resize;
      const QString size = large ? QStringLiteral(" WIDTH = %1 HEIGHT = %2")
                                       .arg(picture->PreviewSize().width())
                                       .arg(picture->PreviewSize().height())
                                 : QString();
      QString tag = QStringLiteral("<IMG BORDER=1 ") + size + QStringLiteral(" SRC=\"") + address + QStringLiteral("\" >");
      if (large) tag = TemplateBuilder::add_image_link(address, tag);
      pictures->Add(tag);
    }
  } else {
    for (int n = 1; n <= 3; ++n) {
      const QString address = (QStringLiteral("file://") + TemplatesConsts::shortRoot() +
                               QStringLiteral("/customtemplates/img/acp/image") + QString::number(n) + QStringLiteral(".gif"))
                                  .toHtmlEscaped();
      QString tag = QStringLiteral("<IMG BORDER=1 ") + QStringLiteral(" SRC=\"") + address + QStringLiteral("\">");
      if (resize) tag = TemplateBuilder::add_image_link(address, tag);
      pictures->Add(tag);
    }
  }
  const QString misc = p ? p->miscText()->text() : QString();
  // Wraps a dictionary in a shared object, the form in which a Variant can carry it as a value of
  // the outer dictionary.
  auto attrs = [](const Dictionary& d) {
    auto o = std::make_shared<DictionaryObject>();
    o->dict = d;
    return o;
  };
  data.Add(QStringLiteral("SKU"), QString());
  data.Add(QStringLiteral("site"), siteName);
  data.Add(QStringLiteral("counterNum"), counter);
  data.Add(QStringLiteral("misc_text"), misc.isEmpty() ? QStringLiteral("&nbsp;") : QStringLiteral("<p>") + misc);
  data.Add(QStringLiteral("itemImageRest"), Variant(pictures));
  data.Add(QStringLiteral("title"), fieldText(title));
  data.Add(QStringLiteral("description"), fieldText(desc));
  data.Add(QStringLiteral("attrs1"), Variant(attrs(ItemSpecific1)));
  data.Add(QStringLiteral("attrs2"), Variant(attrs(ItemSpecific2)));
  data.Add(QStringLiteral("site_id"), siteName);
  data.Add(QStringLiteral("useCheckout"), useCheckout);
  data.Add(QStringLiteral("glintImages"), glints ? Variant(glints->Copy()) : Variant());
  data.Add(QStringLiteral("autopayEnabled"), autopayEnabled);
  data.Add(QStringLiteral("listingType"), listingType);
  if (!Images) data.Add(QStringLiteral("isPreview"), QStringLiteral("1"));
  if (!shipping.empty() && p && p->dispShipping()->flag()) {
    auto rows = CUtlArray::create();
    // Just the first shipping entry is shown. Its strings are taken in pairs and a leftover odd
    // one is dropped: of 5 strings, the passes at 0 and 2 add 4.
    const QStringList& pairs = shipping.front();
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
      rows->Add(pairs[i]);
      rows->Add(pairs[i + 1]);
    }
    data.Add(QStringLiteral("shipping"), Variant(rows));
  }
  QString text = GetPreviewString(data);
  const QString host = hostAddress();
  // Runs on the filled page, so addresses that came in with the description are redirected as well
  // as those of the template.
  for (const QString& root : previewSiteRoots()) text.replace(root, host);
  return QStringLiteral("<HTML><HEAD></HEAD><BODY bgcolor=white> ") + text + QStringLiteral("</BODY></HTML>");
}

// ----- the storefront previews

QString CUsrTemplate::Body() const {
  // Later changes to the theme or layout file are not seen until init resets the cache.
  if (!m_body) {
    QString body = ReadTemplateFile(m_themePath);
    if (body.contains(QStringLiteral("%%KY_Layout%%")))
      body.replace(QStringLiteral("%%KY_Layout%%"), m_layoutPath.isEmpty() ? QString() : ReadTemplateFile(m_layoutPath));
    body = QStringLiteral("<html><body BGCOLOR=\"white\"><b<table><td>") + body +
           QStringLiteral("</TD></table></body></html>");
    const QStringList roots = previewSiteRoots();
    const QString host = hostAddress();
    // With the fallback list this rewrites the http and https www roots and leaves the images root
    // alone; the minimum covers a configured list of fewer than two.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, roots.size()); ++i) body.replace(roots[i], host);
    m_body = body;
  }
  return *m_body;
}

QString CUsrTemplate::StorefrontBodyReplaced(const QString& titleData, const QString& itemImage, const QString& textData,
                                             const QString& price, const QString& qty) const {
  QString text = Body();
  text.replace(QStringLiteral("%%TitleData%%"), titleData);
  text.replace(QStringLiteral("%%ItemImage%%"), itemImage);
  text.replace(QStringLiteral("%%TextData%%"), textData);
  text.replace(QStringLiteral("%%SF_Price%%"), price);
  text.replace(QStringLiteral("%%SF_Quantity%%"), qty);
  static const QString marks = QStringLiteral("%%");
  // Blanks the placeholders still unfilled, from the end backwards. In "a%%X%%b" last is 4 and
  // before is 1, so "%%X%%" is cut out and the text becomes "a&nbsp;b". The loop ends because each
  // pass removes marks and inserts none.
  for (;;) {
    const qsizetype last = text.lastIndexOf(marks);
    // A mark at position 0 has no partner before it, and searching on from last - 1 would pass -1,
    // which Qt takes as the end of the string.
    if (last <= 0) break;
    const qsizetype before = text.lastIndexOf(marks, last - 1);
    // A single mark without a partner ends the sweep and stays in the text.
    if (before < 0) break;
    // The marks of the last placeholder may overlap ("%%%"): take the earlier pair.
    if (before + 1 >= last) break;
    const QString placeholder = text.mid(before, last + 2 - before);
    text.replace(placeholder, QStringLiteral("&nbsp;"));
  }
  return text;
}

// Shows the first picture of the set at most; with none, or one that is not an IPreviewPicture,
// the image placeholder is replaced by nothing. Unlike the listing preview, the resize preference
// applies here whatever the picture's width.
QString CUsrTemplate::StorefrontBodyPreviewed(IDatField* title, CDatFieldImgSet* Images, IDatField* desc,
                                              IDatField* price, IDatField* qty) {
  QString itemImage;
  if (Images && Images->count() > 0) {
    const auto* picture = dynamic_cast<const IPreviewPicture*>(Images->entries().front().image.get());
    if (picture) {
      const QString size = resizeImages() ? QStringLiteral(" WIDTH = %1 HEIGHT = %2")
                                                .arg(picture->PreviewSize().width())
                                                .arg(picture->PreviewSize().height())
                                          : QString();
      itemImage = QStringLiteral("<IMG BORDER=1 ") + size + QStringLiteral(" SRC=\"") +
                  (QStringLiteral("file:") + picture->OrigImagePath()).toHtmlEscaped() + QStringLiteral("\">");
    }
  }
  return StorefrontBodyReplaced(fieldText(title), itemImage, fieldText(desc), fieldText(price), fieldText(qty));
}

}  // namespace ky
