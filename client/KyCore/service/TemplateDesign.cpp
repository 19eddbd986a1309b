/*
 * Builds the HTML of a template by swapping %%NAME%% marks in a text for layout snippets, CSS
 * lines and picture addresses chosen by the template's details. GetV2Theme produces the skeleton;
 * replace_frame, replace_styles, replace_theme_images and replace_accent_images then take a text
 * and fill the marks they know. A step only affects marks already in the text when it runs, so
 * whatever brings a mark in has to run before the step that fills it. Snippets and lookup tables
 * come from TemplatesConsts, which is shared state: replace_frame also writes two snippets there.
 */
#include "service/TemplateDesign.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"
#include "foundation/base/DictionaryObject.h"
#include "service/CUsrTemplate.h"
#include "service/TemplatePathGuard.h"
#include "service/TemplatesConsts.h"

namespace ky {
namespace {

const QString kCrlf = QStringLiteral("\r\n");

// Gives the form a name has inside a text: "CTE_TITLE" becomes "%%CTE_TITLE%%". Table keys and
// snippet names are kept without the percent signs.
QString mark(const QString& name) { return QStringLiteral("%%") + name + QStringLiteral("%%"); }

// A details value put into the style sheet: it may not close the style element.
QString styleValue(QString value) {
  value.remove(QLatin1Char('<'));
  value.remove(QLatin1Char('>'));
  return value;
}

// Fallback picture for a graphic without an address, so that the tag or style using it still has a
// source.
QString spacerAddress() {
  return QStringLiteral("file://") + TemplatesConsts::templatesFolder() + QStringLiteral("/img/spacers/pixel.gif");
}

// Cuts at the last dot only: "oak.v2.jpg" gives "oak.v2". A name without a dot comes back whole,
// and ".gif" gives an empty string.
QString withoutExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

// Not "", not "0", not "none" once trimmed.
bool accentChosen(const QString& value) {
  const QString t = value.trimmed();
  return !t.isEmpty() && t != QLatin1String("0") && t != QLatin1String("none");
}

}  // namespace

TemplateDesign::TemplateDesign(QString templateName, const TemplateDetails& details)
    : m_name(std::move(templateName)), m_details(details) {}

// Works through names in order, one full pass over the text for each. A snippet may itself contain
// marks, but they are expanded only if their name comes later in this list or in a later call, so
// parents must be listed before children. With shown false the mark is removed and nothing takes
// its place. The edit button marker is cut from the snippet before it goes in.
void TemplateDesign::ReplaceV2Placeholder(QString& text, bool shown, const QStringList& names) {
  static const QString editButton = QStringLiteral("<!-- TW_EDIT_SECTION_BUTTON -->");
  for (const QString& name : names) {
    if (shown) {
      QString snippet = TemplatesConsts::snippet(name);
      snippet.remove(editButton);
      text.replace(mark(name), snippet);
    } else {
      text.remove(mark(name));
    }
  }
}

// Tells whether the "buttons" value is usable, not what it is. Empty, "3" and " 3 " pass; "3a" or
// a number too large for an int fails. GetV2Theme and replace_frame give up when this returns
// false.
bool TemplateDesign::readButtons() const {
  const QString buttons = m_details.value(QStringLiteral("buttons")).trimmed();
  if (buttons.isEmpty()) return true;
  bool ok = false;
  buttons.toInt(&ok);
  return ok;
}

// Starts from one mark and grows the page by expanding it, deciding for each optional part whether
// its snippet goes in or its mark is dropped. Returns an empty string when the buttons value
// cannot be read.
QString TemplateDesign::GetV2Theme() const {
  if (!readButtons()) {
    const QString line = QStringLiteral("Failed GetV2Theme Template:") + m_name;
    kyLog(line);
    kyErr(line);
    return QString();
  }
  QString text = QStringLiteral("%%CTE_OVERALL%%");
  // These parts are always present. CTE_OVERALL has to be first, because the text holds no other
  // mark until its snippet is in.
  ReplaceV2Placeholder(text, true,
                       {"CTE_OVERALL", "CTE_STYLES", "CTE_FRAME", "CTE_MAIN", "CTE_DESCRIPTIONBOX", "CTE_DESCRIPTIONTEXT"});
  ReplaceV2Placeholder(text, TemplateDetails::isSet(v(3, 3, 4)), {"CTE_NAVLINKS", "CTE_NAVLINKS_ACCENT"});
  ReplaceV2Placeholder(text, TemplateDetails::isSet(v(6, 3, 4)), {"CTE_TITLE"});
  // The top graphics go either inside or outside: 1 keeps the IN snippet and removes the OUT mark,
  // any other number does the reverse.
  const int top = TemplateDetails::asNumber(v(13, 10, 10));
  ReplaceV2Placeholder(text, top == 1, {"CTE_ACCENTGRAPHICS_TOP_IN"});
  ReplaceV2Placeholder(text, top != 1, {"CTE_ACCENTGRAPHICS_TOP_OUT"});
  // Only the outside place is settled here. The inside one uses the same value but is left to
  // replace_accent_images, which also needs to know whether the custom box is shown.
  ReplaceV2Placeholder(text, TemplateDetails::asNumber(v(13, 10, 11)) != 1, {"CTE_ACCENTGRAPHICS_BOTTOM_OUT"});
  bool topAccent = false;
  // One slot in use among 4, 5 and 6 is enough to keep the top block.
  for (int s = 4; s <= 6; ++s) {
    const QString type = v(13, s, 5);
    if (!type.isEmpty() && type != QLatin1String("0")) topAccent = true;
  }
  // Runs after the IN and OUT snippets, so a CTE_ACCENTGRAPHICS_TOP mark that either of them
  // brings in is still handled.
  ReplaceV2Placeholder(text, topAccent, {"CTE_ACCENTGRAPHICS_TOP"});
  return text;
}

// Reads the frame's HTML from its samples folder: folder "Wood" and name "oak.jpg" lead to
// Frames/Wood/.samples/oak/frame.html. An empty result means failure to replace_frame.
QString TemplateDesign::GetFrameFile() const {
  QString path = v(1, 18, 26);
  const QString name = v(1, 18, 27);
  // With no frame chosen, the bare mark acts as a frame with nothing around the template, so
  // replace_frame gets an empty head and tail instead of an error.
  if (path.isEmpty() || name.isEmpty()) return QStringLiteral("%%TEMPLATE%%");
  // Dropping both kinds of slash makes the value a single folder name directly under Frames.
  path.remove(QLatin1Char('/'));
  path.remove(QLatin1Char('\\'));
  const QString frames = TemplatesConsts::templatesFolder() + QStringLiteral("/Frames");
  const QString folder = TemplatePathGuard::resolve(frames, path + QStringLiteral("/.samples/") + withoutExtension(name),
                                                    true, "frame");
  if (folder.isEmpty()) {
    kyErr(QStringLiteral("error getting template frame file:") + name);
    return QString();
  }
  return CUsrTemplate::ReadTemplateFile(folder + QStringLiteral("/frame.html"));
}

// Works in two stages: the general start and end marks are first renamed to the pair for the
// chosen frame type, then that pair is expanded or removed. The result has three forms: the
// finished text, the given text unchanged when the buttons value is unreadable, and an empty
// string when a theme frame cannot be read or lacks its %%TEMPLATE%% mark.
QString TemplateDesign::replace_frame(const QString& given) const {
  QString text = given;
  QString startName = QStringLiteral("CTE_NOFRAME_START");
  QString endName = QStringLiteral("CTE_NOFRAME_END");
  QString shown = v(1, 3, 4);
  if (TemplateDetails::isSet(shown)) {
    const QString type = v(1, 17, 25);
    if (type == QLatin1String("1")) {
      const QString frame = GetFrameFile();
      static const QString templ = QStringLiteral("%%TEMPLATE%%");
      const qsizetype p = frame.indexOf(templ);
      if (frame.isEmpty() || p < 0) return QString();
      // A mark at the very start gives an empty head and an empty tail.
      const QString head = p > 0 ? frame.left(p) : QString();
      // The tail starts behind the 12 characters of the mark. For "<t>%%TEMPLATE%%</t>" p is 3,
      // the head is "<t>" and the tail starts at 15, giving "</t>".
      const QString tail = p > 0 ? frame.mid(p + templ.size()) : QString();
      // The halves are stored as shared snippets because ReplaceV2Placeholder looks its text up by
      // name. This must happen before the call at the end, and each theme frame overwrites the
      // halves of the one before.
      TemplatesConsts::setSnippet(QStringLiteral("CTE_THEMEFRAME_START"), head);
      TemplatesConsts::setSnippet(QStringLiteral("CTE_THEMEFRAME_END"), tail);
      startName = QStringLiteral("CTE_THEMEFRAME_START");
      endName = QStringLiteral("CTE_THEMEFRAME_END");
    } else if (type == QLatin1String("2")) {
      startName = QStringLiteral("CTE_PATTERNFRAME_START");
      endName = QStringLiteral("CTE_PATTERNFRAME_END");
    } else if (type == QLatin1String("3")) {
      startName = QStringLiteral("CTE_STENCILFRAME_START");
      endName = QStringLiteral("CTE_STENCILFRAME_END");
    } else {
      shown = QStringLiteral("0");
    }
  }
  text.replace(QStringLiteral("%%CTE_FRAME_START%%"), mark(startName));
  text.replace(QStringLiteral("%%CTE_FRAME_END%%"), mark(endName));
  if (!readButtons()) {
    const QString line = QStringLiteral("Error replace frame: ") + m_name;
    kyLog(line);
    kyErr(line);
    return given;
  }
  ReplaceV2Placeholder(text, TemplateDetails::isSet(shown), {startName, endName});
  return text;
}

// Fills the single-value style marks from a table of index triples, then runs the four block
// steps. Without the table only the first part is skipped. An entry that is not a triple ends the
// whole method: marks already replaced stay so, and the block steps do not run.
void TemplateDesign::replace_styles(QString& text) const {
  if (const auto table = TemplatesConsts::table(QStringLiteral("CTE_STYLE_PLACEHOLDERS"))) {
    for (const auto& [name, value] : table->dict) {
      const auto triple = value.objectAs<CUtlArray>();
      if (!triple || triple->count() != 3) {
        kyErr(QStringLiteral("error replacing styleshets: ") + m_name);
        return;
      }
      text.replace(mark(name), styleValue(v(static_cast<int>(triple->item(0).toLong()),
                                             static_cast<int>(triple->item(1).toLong()),
                                             static_cast<int>(triple->item(2).toLong()))));
    }
  }
  replace_font_blocks(text);
  replace_box_borders(text);
  replace_backgrounds(text);
  replace_dropshadows(text);
}

// Each table entry maps a mark to an element number, and the mark becomes a group of CSS lines for
// that element. If either table is missing, the marks stay in the text.
void TemplateDesign::replace_font_blocks(QString& text) const {
  const auto blocks = TemplatesConsts::table(QStringLiteral("CTE_STYLE_FONTBLOCKS"));
  const auto families = TemplatesConsts::table(QStringLiteral("CTE_FONT_FAMILIES"));
  if (!blocks || !families) {
    kyErr(QStringLiteral("error replacing font blocks: ") + m_name);
    return;
  }
  for (const auto& [name, value] : blocks->dict) {
    const int e = static_cast<int>(value.toLong());
    const QString style = v(e, 15, 22).toLower();
    QString block = QStringLiteral("font-family: ") + families->dict.item(v(e, 15, 20)).toString() +
                    QStringLiteral(";") + kCrlf;
    block += QStringLiteral("color: ") + styleValue(v(e, 15, 23)) + QStringLiteral(";") + kCrlf;
    if (style == QLatin1String("italic")) block += QStringLiteral("font-style: italic;") + kCrlf;
    // Style holds one choice, so bold and italic exclude each other. "Italic" is lowercased above
    // and yields "font-style: italic;" followed by "font-weight: normal;".
    block += (style == QLatin1String("bold") ? QStringLiteral("font-weight: bold;") : QStringLiteral("font-weight: normal;")) +
             kCrlf;
    block += QStringLiteral("font-size: ") + styleValue(v(e, 15, 21)) + QStringLiteral("pt;") + kCrlf;
    text.replace(mark(name), block);
  }
}

// Turns width and colour into a border line: "2" and "#ccc" give "border: 2px solid #ccc;". A box
// without a border gets an empty string, so its mark still disappears.
void TemplateDesign::replace_box_borders(QString& text) const {
  const auto boxes = TemplatesConsts::table(QStringLiteral("CTE_STYLE_BOXES"));
  if (!boxes) {
    kyErr(QStringLiteral("error replace_box_borders: ") + m_name);
    return;
  }
  for (const auto& [name, value] : boxes->dict) {
    const int e = static_cast<int>(value.toLong());
    const QString w = styleValue(v(e, 12, 14));
    const QString c = styleValue(v(e, 12, 15));
    const QString line = w + QStringLiteral("px solid ") + c + QStringLiteral(";") + kCrlf;
    QString result;
    // Elements 7 and 11 choose their sides by a separate value: 1 draws all four, 2 only the
    // bottom, anything else none. Their width is not tested, so a width of 0 is written out as
    // "0px".
    if (e == 7 || e == 11) {
      const int s = TemplateDetails::asNumber(v(e, 12, 16));
      if (s == 1) {
        for (const char* side : {"border-top: ", "border-left: ", "border-right: ", "border-bottom: "})
          result += QLatin1String(side) + line;
      } else if (s == 2) {
        result = QStringLiteral("border-bottom: ") + line;
      }
    } else if (TemplateDetails::asNumber(w) != 0) {
      result = QStringLiteral("border: ") + line;
    }
    text.replace(mark(name), result);
  }
}

// Two passes over two tables: the first knows only a plain colour, the second a colour or a
// picture. Both tables must be present before either pass starts.
void TemplateDesign::replace_backgrounds(QString& text) const {
  const auto backgrounds = TemplatesConsts::table(QStringLiteral("CTE_STYLE_BACKGROUNDS"));
  const auto patterns = TemplatesConsts::table(QStringLiteral("CTE_STYLE_PATTERNS"));
  if (!backgrounds || !patterns) {
    kyErr(QStringLiteral("error : replace_backgrounds") + m_name);
    return;
  }
  for (const auto& [name, value] : backgrounds->dict) {
    const int e = static_cast<int>(value.toLong());
    QString result;
    if (TemplateDetails::asNumber(v(e, 11, 12)) == 1)
      result = QStringLiteral("background: ") + styleValue(v(e, 11, 13)) + QStringLiteral(";") + kCrlf;
    text.replace(mark(name), result);
  }
  for (const auto& [name, value] : patterns->dict) {
    const int e = static_cast<int>(value.toLong());
    QString result;
    // 1 is a colour and 2 a picture, looked up as graphics type 3. Any other number leaves the
    // result empty and the mark is simply removed.
    switch (TemplateDetails::asNumber(v(e, 21, 31))) {
      case 1:
        result = QStringLiteral("background: ") + styleValue(v(e, 21, 32)) + QStringLiteral(";") + kCrlf;
        break;
      case 2:
        result = QStringLiteral("background: url(") +
                 styleValue(ati_get_image_url(3, v(e, 21, 35), v(e, 21, 33), v(e, 21, 34))) + QStringLiteral(");") +
                 kCrlf;
        break;
      default:
        break;
    }
    text.replace(mark(name), result);
  }
}

void TemplateDesign::replace_dropshadows(QString& text) const {
  const auto shadows = TemplatesConsts::table(QStringLiteral("CTE_STYLE_DROPSHADOWS"));
  if (!shadows) {
    kyErr(QStringLiteral("error replacing replace_dropshadows ") + m_name);
    return;
  }
  for (const auto& [name, value] : shadows->dict) {
    const int e = static_cast<int>(value.toLong());
    QString result;
    if (TemplateDetails::isSet(v(e, 14, 18)))
      result = QStringLiteral("filter: dropshadow(color=") + styleValue(v(e, 14, 19)) +
               QStringLiteral(", offx=2, offy=3);") + kCrlf;
    text.replace(mark(name), result);
  }
}

// Builds the address of a supplied graphic from the settings of its type. For "Wood" and "oak.jpg"
// the relative path is Wood/oak.jpg when the type has no thumbnails, otherwise
// Wood/.thumbs/oak.jpg with thumb set or Wood/.samples/oak without it. Returns an empty string for
// an unknown type, an empty part or a path that does not resolve, so callers need a fallback.
QString TemplateDesign::ati_get_system_graphics_url(int type, const QString& relativePath, const QString& imageName,
                                                    bool thumb) const {
  const auto graphics = TemplatesConsts::table(QStringLiteral("ATI_GRAPHICS_PROPS"));
  const auto props = graphics ? graphics->dict.item(QString::number(type)).objectAs<DictionaryObject>() : nullptr;
  if (!props || relativePath.isEmpty() || imageName.isEmpty()) return QString();
  QString dir = props->dict.item(QStringLiteral("dir")).toString();
  if (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  QString relative;
  if (props->dict.item(QStringLiteral("has_thumb")).toString() != QLatin1String("1"))
    relative = relativePath + QLatin1Char('/') + imageName;
  else if (thumb)
    relative = relativePath + QStringLiteral("/.thumbs/") + imageName;
  else
    relative = relativePath + QStringLiteral("/.samples/") + withoutExtension(imageName);
  QString path = TemplatePathGuard::resolve(dir, relative, true, "graphic");
  if (path.isEmpty()) {
    kyErr(QStringLiteral("error: ati_get_system_graphics_url") + m_name);
    return QString();
  }
  // A folder's address ends in a slash so that a file name can be appended directly to it.
  const QFileInfo info(path);
  if (info.isDir()) path += QLatin1Char('/');
  // Without thumb a stencil's or frame's address is its samples folder.
  else if (!info.exists() && props->dict.item(QStringLiteral("has_thumb")).toString() == QLatin1String("1") && !thumb)
    path += QLatin1Char('/');
  return QStringLiteral("file://") + path;
}

// Origin 2 means a supplied graphic and may give an empty string. Any other origin looks under the
// graphics folder of the short root, ignores path, and falls back to the folder's own address when
// the name is empty or does not resolve; that result is never empty.
QString TemplateDesign::ati_get_image_url(int type, const QString& origin, const QString& name,
                                          const QString& path) const {
  if (TemplateDetails::asNumber(origin) == 2) return ati_get_system_graphics_url(type, path, name, false);
  const auto graphics = TemplatesConsts::table(QStringLiteral("ATI_GRAPHICS_PROPS"));
  const auto props = graphics ? graphics->dict.item(QString::number(type)).objectAs<DictionaryObject>() : nullptr;
  const QString folder = TemplatesConsts::shortRoot() + QStringLiteral("/graphics/.templates/") +
                         (props ? props->dict.item(QStringLiteral("c_dir")).toString() : QString());
  const QString file = name.isEmpty() ? QString() : TemplatePathGuard::resolve(folder, name, false, "graphic");
  return QStringLiteral("file://") + (file.isEmpty() ? folder + QLatin1Char('/') : file);
}

QString TemplateDesign::logo_url(const QString& number) {
  const QString folder = TemplatesConsts::shortRoot() + QStringLiteral("/graphics/.logos");
  QString first;
  bool ok = false;
  // Parsing to a number first means that only digits or a minus sign reach the file pattern; "07"
  // looks for logo7.
  const int n = number.trimmed().toInt(&ok);
  if (ok) {
    // The dot in the pattern keeps logo7 from matching logo70.gif. Sorting by name makes the
    // choice repeatable: logo7.gif wins over logo7.jpg. With no match the address is that of the
    // folder.
    QStringList found = QDir(folder).entryList({QStringLiteral("logo%1.*").arg(n)}, QDir::Files, QDir::Name);
    if (!found.isEmpty()) first = found.front();
  }
  return QStringLiteral("file://") + folder + QLatin1Char('/') + first;
}

// The theme folder mark is filled only for version 1, while the stencil and frame marks are filled
// for every version. Addresses are HTML-escaped because they are put into markup.
void TemplateDesign::replace_theme_images(int version, const QString& themeGroup, const QString& themeName,
                                          QString& text) const {
  if (version == 1) {
    const auto groups = TemplatesConsts::table(QStringLiteral("CT_GROUPS_CONSTS"));
    const auto group = groups ? groups->dict.item(themeGroup).objectAs<DictionaryObject>() : nullptr;
    QString address = QStringLiteral("file://");
    if (group && group->dict.Exists(QStringLiteral("dir"))) {
      const QString dir = group->dict.item(QStringLiteral("dir")).toString();
      const QString theme = TemplatePathGuard::resolve(dir, themeName, false, "theme");
      if (!theme.isEmpty()) address += (theme + QLatin1Char('/')).toHtmlEscaped();
    }
    text.replace(QStringLiteral("%%KY_Theme_Dir%%"), address);
  }
  QString stencil = ati_get_system_graphics_url(1, v(1, 19, 28), v(1, 19, 29), false);
  if (stencil.isEmpty()) stencil = spacerAddress();
  text.replace(QStringLiteral("%%KY_Stencil_Dir%%"), stencil.toHtmlEscaped());
  text.replace(QStringLiteral("%%KY_Frame_Dir%%"), ati_get_system_graphics_url(2, v(1, 18, 26), v(1, 18, 27), false).toHtmlEscaped());
}

// Settles the bottom graphics first, then fills the six picture marks. The order matters, since a
// snippet put in by the first part can bring in marks that the loop has to replace.
void TemplateDesign::replace_accent_images(QString& text, bool customBoxShown) const {
  if (customBoxShown) {
    text.remove(QStringLiteral("%%CTE_ACCENTGRAPHICS_BOTTOM_IN_DESCRIPTIONBOX%%"));
  } else {
    // The counterpart of the outside place in GetV2Theme: the same value equal to 1 puts the
    // graphics inside the description box.
    ReplaceV2Placeholder(text, TemplateDetails::asNumber(v(13, 10, 11)) == 1,
                         {QStringLiteral("CTE_ACCENTGRAPHICS_BOTTOM_IN_DESCRIPTIONBOX")});
    ReplaceV2Placeholder(text, accentChosen(v(13, 7, 5)) || accentChosen(v(13, 8, 5)) || accentChosen(v(13, 9, 5)),
                         {QStringLiteral("CTE_ACCENTGRAPHICS_BOTTOM")});
  }
  auto tag = [](const QString& source, const QString& attributes) {
    return QStringLiteral("<img src=\"") + source.toHtmlEscaped() + QStringLiteral("\" ") +
           QStringLiteral(" ALT=\"Image Hosting by Tarsel\" ") + QStringLiteral(" ") + attributes + QStringLiteral(">");
  };
  for (const char* position : {"TL", "TC", "TR", "BL", "BC", "BR"}) {
    // The slot number both selects the details values and names the image: slot 4 gives
    // name="imagee13s4".
    const int s = TemplatesConsts::plConst(QStringLiteral("CTS_ACCENTGRAPHIC_") + QLatin1String(position));
    const QString attributes = QStringLiteral("name=\"imagee13s") + QString::number(s) + QStringLiteral("\" border=0");
    const QString type = v(13, s, 5);
    QString source;
    if (type == QLatin1String("3"))
      source = logo_url(v(13, s, 6));
    else if (type == QLatin1String("2"))
      source = ati_get_image_url(4, v(13, s, 9), v(13, s, 7), v(13, s, 8));
    // Reached for slots that are neither a logo nor a picture, and for supplied graphics that do
    // not resolve. Logos and other pictures always have at least a folder address.
    if (source.isEmpty()) source = spacerAddress();
    text.replace(QStringLiteral("%%ACCENT_") + QLatin1String(position) + QStringLiteral("%%"), tag(source, attributes));
  }
}

}  // namespace ky
