#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <memory>
#include <pugixml.hpp>

#include "app/CGblEbayAttribute.h"

namespace ky::test {

// Writes a text file (folders made), for the item-specifics files of a test.
inline bool writeEbayFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(text) == text.size();
}

// An attribute read from the text of one attribute element of a domain file
// (none when it refuses the element; why gets the reason).
inline std::shared_ptr<CGblEbayAttribute> ebayAttributeFrom(const QByteArray& element, QString* why = nullptr,
                                                            const QString& domainId = QStringLiteral("d1")) {
  pugi::xml_document doc;
  if (!doc.load_buffer(element.constData(), static_cast<size_t>(element.size()))) return nullptr;
  auto attr = std::make_shared<CGblEbayAttribute>();
  if (!attr->read(doc.document_element(), domainId, why)) return nullptr;
  return attr;
}

}  // namespace ky::test
