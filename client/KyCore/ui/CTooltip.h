#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "foundation/base/InstanceRegistry.h"

namespace ky {

// One form's tool tips: a tip text per control, shown as Qt tool tips with the
// form's colours, margins, maximum width and display time. Every member but
// create and hWnd does nothing and answers 0, false or an empty text until create.
class CTooltip : public QObject {
  Q_OBJECT
 public:
  enum ttDelayTimeConstants { ttDelayDefault = 0, ttDelayInitial = 3, ttDelayShow = 2, ttDelayReshow = 1, ttDelayMask = 3 };
  enum ttMarginConstants { ttMarginLeft = 0, ttMarginTop = 1, ttMarginRight = 2, ttMarginBottom = 3 };

  CTooltip();
  ~CTooltip() override;

  // Makes the tooltip of oForm once (a second call keeps the first form); true
  // when one exists.
  bool create(QWidget* oForm);
  // Adds a control of the form as a tool; an empty text becomes "Tool" and the
  // new count. False when the control is already a tool or has no container.
  bool AddTool(QWidget* oCtrl, const QString& sText);
  bool RemoveTool(QWidget* oCtrl);
  QColor BackColor() const;
  void setBackColor(const QColor& c);
  QColor ForeColor() const;
  void setForeColor(const QColor& c);
  // Milliseconds of the delay kind dwType & 3.
  qint32 DelayTime(qint32 dwType) const;
  void setDelayTime(qint32 dwType, qint32 ms);
  // Tips stay up for 32767 milliseconds; initial and reshow delays of 200.
  void DisableDisappear();
  // An identifier of the tooltip: 0 until create.
  quintptr hWnd() const;
  qint32 Margin(qint32 dwType) const;
  void setMargin(qint32 dwType, qint32 pixels);
  // Tips wider than this wrap; 0 or less means no limit (-1).
  qint16 MaxTipWidth() const;
  void setMaxTipWidth(qint16 width);
  qint16 ToolCount() const;
  // The control's tip text, cut at its first zero character; empty for a non-tool.
  QString ToolText(QWidget* oCtrl) const;
  void setToolText(QWidget* oCtrl, const QString& text);

  // The rich text a tip is shown as: the text's lines, wrapped at MaxTipWidth.
  QString shownText(QWidget* oCtrl) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tool {
    QPointer<QWidget> control;
    QString text;
  };
  int find(const QWidget* oCtrl) const;
  void prune();

  InstanceCount mvarCount{"CTooltip"};
  QPointer<QWidget> m_form;
  bool m_created = false;
  std::vector<Tool> m_tools;
  QColor m_back, m_fore;
  std::array<qint32, 4> m_delays{0, 0, 0, 0};  // by kind: automatic, reshow, shown, initial
  std::array<qint32, 4> m_margins{0, 0, 0, 0};
  qint16 m_maxWidth = -1;
};

}  // namespace ky
