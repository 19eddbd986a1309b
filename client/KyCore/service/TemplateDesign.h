#pragma once

#include <QString>
#include <QStringList>

#include "service/TemplateDetails.h"

namespace ky {

// The design of a version-2 template from its details: the theme skeleton from the
// engine's snippets, its frame, the style sheet's values, the addresses of the
// library's and the seller's own graphics and the six accent pictures. Version-1
// templates go through the style and graphic steps too. Each step keeps the text it
// was given when it fails, with a log line naming it and the template.
class TemplateDesign {
 public:
  TemplateDesign(QString templateName, const TemplateDetails& details);

  // For each name in order: shown, every "%%name%%" gets the snippet of that name
  // (without its edit-button marks; "" for a name without a snippet); else every
  // "%%name%%" is removed.
  static void ReplaceV2Placeholder(QString& text, bool shown, const QStringList& names);

  // The theme skeleton; "" when it cannot be built.
  QString GetV2Theme() const;
  // The text with its frame; "" when a theme frame has no "%%TEMPLATE%%" mark.
  QString replace_frame(const QString& text) const;
  // Every style placeholder of the style sheet filled.
  void replace_styles(QString& text) const;
  // The theme, stencil and frame folder placeholders filled.
  void replace_theme_images(int version, const QString& themeGroup, const QString& themeName, QString& text) const;
  // The accent positions filled; the bottom accent row placed by the custom box.
  void replace_accent_images(QString& text, bool customBoxShown) const;

  // The address of a library graphic (types 1 stencil, 2 frame, 3 pattern, 4
  // accent); "" when the type is unknown, a part is empty or the name would lead
  // out of the type's folder.
  QString ati_get_system_graphics_url(int type, const QString& relativePath, const QString& imageName, bool thumb) const;
  // Origin 2: the library's graphic; any other origin: the seller's own.
  QString ati_get_image_url(int type, const QString& origin, const QString& name, const QString& path) const;
  // "file://<root>/graphics/.logos/" and the first file logo<n>.* there.
  static QString logo_url(const QString& number);

  // The frame file of a theme frame (1.18.26, 1.18.27), or "%%TEMPLATE%%" without one.
  QString GetFrameFile() const;

 private:
  bool readButtons() const;
  void replace_font_blocks(QString& text) const;
  void replace_box_borders(QString& text) const;
  void replace_backgrounds(QString& text) const;
  void replace_dropshadows(QString& text) const;
  QString v(int element, int set, int property) const { return m_details.value(element, set, property); }

  QString m_name;
  const TemplateDetails& m_details;
};

}  // namespace ky
