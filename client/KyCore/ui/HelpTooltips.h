#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace ky {

class CTooltip;

// The help tips of the program's windows: each known window (by its class name, or
// by its object name when its class is named otherwise)
// has help picture controls (by object name) whose tip is a title, an empty line
// and paragraphs separated by empty lines.
struct HelpTip {
  QString form;
  QString control;
  QString title;
  QStringList paragraphs;
};

// The known windows' tips, in order; the store tip names the web site (`webSite`).
std::vector<HelpTip> helpTips(const QString& webSite);
// The web site named in the store tip: [general] webSiteURL, else the scheme and
// host of the service's address.
QString helpWebSite();
// The tip text: title, CR LF CR LF, the paragraphs joined by CR LF CR LF.
QString helpTipText(const HelpTip& tip);

// Makes oForm's tooltip (at most 350 pixels wide, tips that stay up) and adds the
// tips of its class. A form not in the table gets no tips. False (and the log says
// which) when the form lacks one of its controls; the tips before it are set.
bool SetHelpTooltips(QWidget* oForm, CTooltip& oTooltip);
// The same, for the other programs.
bool KyAppSetHelpTooltips(QWidget* oForm, CTooltip& oTooltip);

}  // namespace ky
