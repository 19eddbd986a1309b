#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include "foundation/base/InstanceRegistry.h"

namespace ky::ebay {

// The eBay panel's link label: an underlined caption that opens nothing itself. A
// press of the left mouse button raises Click to the panel, whose handler decides
// what the link does and reads DEST when it needs a destination.
class URLLink : public QLabel {
  Q_OBJECT
 public:
  explicit URLLink(QWidget* parent = nullptr);
  ~URLLink() override;

  // The caption; the label is sized to it.
  QString Text() const { return m_text; }
  void setText(const QString& text);
  // The destination keyword (or address); also the tool tip while ShowToolTip is set.
  QString DEST() const { return m_dest; }
  void setDEST(const QString& dest);
  bool ShowToolTip() const { return m_showToolTip; }
  void setShowToolTip(bool show);
  QColor BackGroundColor() const { return m_back; }
  void setBackGroundColor(const QColor& colour);
  qreal FontSize() const { return font().pointSizeF(); }
  void setFontSize(qreal points);

 signals:
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void updateToolTip();

  QString m_text;
  QString m_dest;
  bool m_showToolTip = false;
  QColor m_back;
  InstanceCount mvarCount{"URLLink"};
};

}  // namespace ky::ebay
