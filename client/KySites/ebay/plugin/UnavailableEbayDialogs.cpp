/*
 * Answers a dialog request with a notice and then false, the same answer as Cancel, and leaves the
 * arguments untouched.
 */
#include "UnavailableEbayDialogs.h"

#include "app/AppQuestions.h"

namespace ky::ebay {

namespace {

// OK is the one button offered, so the answer has nothing to tell and is dropped.
void tell(const QString& text) {
  AppQuestions::ask(QStringLiteral("QdPro"), text, IAppHost::Buttons::Ok, IAppHost::Icon::Information);
}

}  // namespace

// Static, so the text can be compared without making an object.
QString UnavailableEbayDialogs::itemLocationMessage() {
  return QStringLiteral("The item location dialog is not available in this version.");
}

QString UnavailableEbayDialogs::checkoutMessage() {
  return QStringLiteral("The payment instructions and details dialog is not available in this version.");
}

bool UnavailableEbayDialogs::editItemLocation(QString&, int&, int&) {
  tell(itemLocationMessage());
  return false;
}

bool UnavailableEbayDialogs::editCheckout(EbayCheckoutDialogState&, bool,
                                          const std::function<bool(EbayCheckoutDialogState&, ISiteNotifier*)>&) {
  tell(checkoutMessage());
  return false;
}

}  // namespace ky::ebay
