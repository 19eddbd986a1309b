#pragma once

#include <QString>
#include <array>

#include "EbayLabel.h"

class QObject;
class QWidget;

namespace ky::ebay {

// The captions of the eBay checkout values: red (colour value 255) marks a value
// that was refused, black (0) one that passed. The panel keeps these captions in
// its hidden checkout frame; the checkout dialog has its own. Controls are found
// by name, so the routines work on any panel or dialog that names them so.
class EbayLabelColour {
 public:
  // Paints `control` red or black when `when` holds; no control, or one that
  // shows no text, is left alone.
  static void MarkLabelColor(QObject* control, bool when = true);
  static void ClearLabelColor(QObject* control, bool when = true);
  static void paint(QObject* control, bool red);
  // Whether `control` shows its text in red.
  static bool isRed(const QObject* control);

  // The name of the caption of a checkout value on the panel and in the dialog
  // (the dialog shows the instructions' state on its "Display ..." box).
  static QString panelName(EbayLabel value);
  static QString dialogName(EbayLabel value);
  // The five checkout values, in the order the colours are copied.
  static const std::array<EbayLabel, 5>& checkoutLabels();

  // Gives each caption of the dialog the colour of its panel caption.
  static void FillColorEBayCheckoutDlg(const QWidget* panel, QWidget* dialog);
  // Turns the panel's five captions black.
  static void ClearColorEBayCheckoutControl(QWidget* panel);
};

}  // namespace ky::ebay
