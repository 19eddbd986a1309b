#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "foundation/base/Dictionary.h"
#include "foundation/base/InstanceRegistry.h"

class QLabel;

namespace ky {

// The link label of many windows: an underlined caption in the highlight colour
// with a hand pointer; a left click opens DEST (a page keyword of the web service or
// a web address) through the core's browser launcher. Its design settings are the
// stored properties "Text", "DEST" and "ShowToolTip".
class URLLink : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kDefaultText = QStringLiteral("Link");
  static inline const QString kDefaultDest = QStringLiteral("https://www.example.com/");

  explicit URLLink(QWidget* parent = nullptr);
  ~URLLink() override;

  QString Text() const { return m_text; }
  void setText(const QString& text);
  QString DEST() const { return m_dest; }
  void setDEST(const QString& dest);
  bool ShowToolTip() const { return m_showToolTip; }
  void setShowToolTip(bool on);
  void setFontSize(double points);
  QColor foreColor() const;
  void setForeColor(const QColor& colour);
  void setBackGroundColor(const QColor& colour);
  bool Enabled() const;
  void setEnabled(bool on);

  // The stored properties: missing ones (or an unreadable set) take the defaults.
  void ReadProperties(const Dictionary& bag);
  void WriteProperties(Dictionary& bag) const;
  // Whether a property changed since the last reading or writing.
  bool propertyChanged() const { return m_changed; }

  QLabel* label() const { return m_label; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void updateToolTip();
  void takeParentBackground();

  QLabel* m_label = nullptr;
  QString m_text;
  QString m_dest;
  bool m_showToolTip = false;
  bool m_changed = false;
  InstanceCount mvarCount{"URLLink"};
};

}  // namespace ky
