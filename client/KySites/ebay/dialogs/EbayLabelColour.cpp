/*
 * Keeps the refused or passed state of each checkout value in the palette of its caption: painting
 * writes the state and isRed reads it back. The copy from panel to dialog goes value by value
 * through the two name tables, so these names must match the object names given to the widgets.
 */
#include "EbayLabelColour.h"

#include <QPalette>
#include <QWidget>

namespace ky::ebay {

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

QWidget* child(const QWidget* parent, const QString& name) {
  return parent ? parent->findChild<QWidget*>(name) : nullptr;
}

}  // namespace

void EbayLabelColour::paint(QObject* control, bool red) {
  auto* widget = qobject_cast<QWidget*>(control);
  if (!widget) return;
  QPalette palette = widget->palette();
  // Widgets differ in the palette role they draw their text with, so all three are set together.
  // isRed looks at WindowText alone, which is enough while the three stay equal.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, red ? kRed : kBlack);
  widget->setPalette(palette);
}

void EbayLabelColour::MarkLabelColor(QObject* control, bool when) {
  if (when) paint(control, true);
}

void EbayLabelColour::ClearLabelColor(QObject* control, bool when) {
  if (when) paint(control, false);
}

// Anything that is not a widget, null included, counts as not red.
bool EbayLabelColour::isRed(const QObject* control) {
  const auto* widget = qobject_cast<const QWidget*>(control);
  return widget && widget->palette().color(QPalette::WindowText) == kRed;
}

QString EbayLabelColour::panelName(EbayLabel value) {
  switch (value) {
    case EbayLabel::ShippingFee: return QStringLiteral("ipShippingFeeLabel");
    case EbayLabel::ShippingXFee: return QStringLiteral("ipShippingXFeeLabel");
    case EbayLabel::Insurance: return QStringLiteral("insuranceLabel");
    case EbayLabel::SalesTax: return QStringLiteral("salesTaxFee");
    case EbayLabel::Instructions: return QStringLiteral("instructionsLabel");
    default: return QString();
  }
}

QString EbayLabelColour::dialogName(EbayLabel value) {
  return value == EbayLabel::Instructions ? QStringLiteral("chkDisplay") : panelName(value);
}

const std::array<EbayLabel, 5>& EbayLabelColour::checkoutLabels() {
  static const std::array<EbayLabel, 5> labels{EbayLabel::Instructions, EbayLabel::Insurance, EbayLabel::ShippingFee,
                                               EbayLabel::ShippingXFee, EbayLabel::SalesTax};
  return labels;
}

void EbayLabelColour::FillColorEBayCheckoutDlg(const QWidget* panel, QWidget* dialog) {
  for (EbayLabel value : checkoutLabels()) {
    QWidget* from = child(panel, panelName(value));
    QWidget* to = child(dialog, dialogName(value));
    // A caption missing on either side is passed over, so the dialog's caption then keeps the
    // colour it has.
    if (from && to) paint(to, isRed(from));
  }
}

void EbayLabelColour::ClearColorEBayCheckoutControl(QWidget* panel) {
  for (EbayLabel value : checkoutLabels()) paint(child(panel, panelName(value)), false);
}

}  // namespace ky::ebay
