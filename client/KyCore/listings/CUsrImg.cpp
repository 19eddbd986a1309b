/*
 * Holds the data of one library picture and works out the size at which previews show it. The list
 * calls init, which joins the picture to a folder; the folder then keeps, moves or creates the
 * picture's XML element and hands the node back through setMapNode. The node handle is not owned
 * and is valid only while the list's document stands, so ObjectCleanup must run before that
 * document is reset.
 */
#include "listings/CUsrImg.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <cmath>
#include <pugixml.hpp>

#include "foundation/base/DebugSink.h"
#include "listings/CUsrImgFolder.h"

namespace ky {
namespace {

int roundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

CUsrImg::~CUsrImg() { kyLog(QStringLiteral("CUsrImg TERMINATE")); }

void CUsrImg::ObjectCleanup() {
  m_node = nullptr;
  m_folder.reset();
}

pugi::xml_node CUsrImg::MapNode() const { return pugi::xml_node(m_node); }

void CUsrImg::setMapNode(pugi::xml_node node) { m_node = node.internal_object(); }

QString CUsrImg::key() const {
  return m_category == QLatin1String("i") ? m_name : QStringLiteral("z:") + m_name;
}

QString CUsrImg::attribute(const char* name) const {
  const pugi::xml_node node(m_node);
  return node ? QString::fromUtf8(node.attribute(name).value()) : QString();
}

void CUsrImg::init(const QString& name, const QString& path, const QString& thumbPath,
                   const std::shared_ptr<CUsrImgFolder>& fold, pugi::xml_node element, int width, int height,
                   const QString& category) {
  m_name = name;
  m_path = path;
  m_thumbPath = thumbPath;
  m_node = element.internal_object();
  m_width = width;
  m_height = height;
  m_category = category;
  m_folder = fold;
  // Name, size and node must be set by now: AddImage builds the Image element from them when there
  // is no node.
  if (fold) fold->AddImage(*this);
  m_fullSize = QFileInfo(path).size();
}

void CUsrImg::MoveToFolder(const std::shared_ptr<CUsrImgFolder>& fold) {
  // RemoveImage deletes the element, so AddImage then builds a new one from name, width and
  // height.
  if (auto old = m_folder.lock()) old->RemoveImage(*this);
  m_folder = fold;
  if (fold) fold->AddImage(*this);
}

void CUsrImg::previewSize(int w, int h, double twipsX, double twipsY, int& pw, int& ph) {
  pw = roundHalfEven(w * twipsX / 26.458);
  ph = roundHalfEven(h * twipsY / 26.458);
  // An 800 x 600 picture at 15 twips per pixel gives 454 x 340, which becomes 250 x 187.
  if (pw > 250 && ph > 0) {
    ph = roundHalfEven(250.0 / (static_cast<double>(pw) / ph));
    pw = 250;
  }
}

void CUsrImg::measurePreview() const {
  QImageReader reader(m_path);
  reader.setAutoTransform(true);
  QSize s = reader.size();
  if (!s.isValid()) {
    kyErr(QStringLiteral("Error reading Standard image '") + m_path + QStringLiteral("': ") +
          QString::number(static_cast<int>(reader.error())));
    // Zero, unlike -1, counts as measured, so an unreadable file is not opened again.
    m_previewW = m_previewH = 0;
    return;
  }
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) s.transpose();
  // 1440 twips make an inch; the screen's logical dots per inch give the pixels.
  double dpiX = 96.0, dpiY = 96.0;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* screen = app->primaryScreen()) {
      dpiX = screen->logicalDotsPerInchX();
      dpiY = screen->logicalDotsPerInchY();
    }
  }
  previewSize(s.width(), s.height(), 1440.0 / dpiX, 1440.0 / dpiY, m_previewW, m_previewH);
}

int CUsrImg::PreviewWidth() {
  if (m_previewW < 0) measurePreview();
  return m_previewW;
}

int CUsrImg::PreviewHeight() {
  if (m_previewH < 0) measurePreview();
  return m_previewH;
}

QSize CUsrImg::PreviewSize() const {
  if (m_previewW < 0 || m_previewH < 0) measurePreview();
  return QSize(m_previewW, m_previewH);
}

}  // namespace ky
