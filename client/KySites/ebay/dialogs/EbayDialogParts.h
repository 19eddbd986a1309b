#pragma once

#include <QLabel>
#include <QString>

namespace ky::ebay {

// The pieces the eBay dialogs are built of: each control carries the name the
// plug-ins and the colour routines find it by.
template <typename W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A caption shown as written ("&" is no shortcut in a caption).
inline QLabel* makeCaption(const char* name, const char* text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = named(new QLabel(QString::fromUtf8(text)), name);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  return label;
}

}  // namespace ky::ebay
