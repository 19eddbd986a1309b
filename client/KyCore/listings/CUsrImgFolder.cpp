#include "listings/CUsrImgFolder.h"

#include "listings/CUsrImg.h"

namespace ky {

void CUsrImgFolder::init(int number, const QString& name, bool isDefault, pugi::xml_node element) {
  m_key = QStringLiteral("folder") + QString::number(number);
  m_name = name;
  m_isDefault = isDefault;
  m_node = element;
}

void CUsrImgFolder::SetName(const QString& name) {
  m_name = name;
  if (m_node) {
    pugi::xml_attribute a = m_node.attribute("name");
    if (!a) a = m_node.append_attribute("name");
    a.set_value(name.toUtf8().constData());
  }
}

void CUsrImgFolder::AddImage(CUsrImg& img) {
  ++m_numImages;
  pugi::xml_node node = img.MapNode();
  if (!m_node) return;
  if (node && node.parent() == m_node) return;
  if (node) {
    img.setMapNode(m_node.append_move(node));
  } else {
    pugi::xml_node made = m_node.append_child("Image");
    made.append_attribute("name").set_value(img.Name().toUtf8().constData());
    made.append_attribute("width").set_value(img.FullWidth());
    made.append_attribute("height").set_value(img.FullHeight());
    img.setMapNode(made);
  }
}

void CUsrImgFolder::RemoveImage(CUsrImg& img) {
  if (m_numImages > 0) --m_numImages;
  pugi::xml_node node = img.MapNode();
  if (node && node.parent() == m_node) m_node.remove_child(node);
  img.setMapNode(pugi::xml_node());
}

}  // namespace ky
