/*
 * Keeps a folder's picture count and its Folder element in step with the pictures put in and taken
 * out. The element handle belongs to the library's document, and changes here reach the disk only
 * when the library saves.
 */
#include "listings/CUsrImgFolder.h"

#include <pugixml.hpp>

#include "listings/CUsrImg.h"

namespace ky {

void CUsrImgFolder::init(int number, const QString& name, bool isDefault, pugi::xml_node element) {
  m_key = QStringLiteral("folder") + QString::number(number);
  m_name = name;
  m_isDefault = isDefault;
  m_node = element.internal_object();
}

pugi::xml_node CUsrImgFolder::MapNode() const { return pugi::xml_node(m_node); }

void CUsrImgFolder::SetName(const QString& name) {
  m_name = name;
  if (pugi::xml_node el{m_node}) {
    pugi::xml_attribute a = el.attribute("name");
    if (!a) a = el.append_attribute("name");
    a.set_value(name.toUtf8().constData());
  }
}

void CUsrImgFolder::AddImage(CUsrImg& img) {
  ++m_numImages;
  pugi::xml_node node = img.MapNode();
  pugi::xml_node el(m_node);
  if (!el) return;
  // Loading passes an element that is already in place, which must keep its attributes and
  // position.
  if (node && node.parent() == el) return;
  if (node) {
    img.setMapNode(el.append_move(node));
  } else {
    pugi::xml_node made = el.append_child("Image");
    made.append_attribute("name").set_value(img.Name().toUtf8().constData());
    made.append_attribute("width").set_value(img.FullWidth());
    made.append_attribute("height").set_value(img.FullHeight());
    img.setMapNode(made);
  }
}

void CUsrImgFolder::RemoveImage(CUsrImg& img) {
  if (m_numImages > 0) --m_numImages;
  pugi::xml_node node = img.MapNode();
  pugi::xml_node el(m_node);
  if (node && node.parent() == el) el.remove_child(node);
  // An element removed above is destroyed, so the picture must not keep its handle.
  img.setMapNode(pugi::xml_node());
}

}  // namespace ky
