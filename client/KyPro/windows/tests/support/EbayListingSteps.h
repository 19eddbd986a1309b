#pragma once

// The steps of a seller making an eBay listing, shared by the window tests and the
// program driver: a picture for the library, the site dialog's answer and what is
// typed into the new listing's editor.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <memory>

#include "ChooseSite.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "controls/CtlCatChooser.h"
#include "controls/CtlSite.h"
#include "controls/ctlShipping.h"
#include "foundation/base/Dictionary.h"
#include "foundation/records/CDatFieldDict.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrImg.h"
#include "listings/CUsrImgFolder.h"
#include "listings/CUsrImgList.h"
#include "shell/CtlImgSel.h"
#include "windows/frmBatchListing.h"
#include "windows/frmSiteSelect.h"

namespace ky::test {

// A JPEG written at path and added to the seller's picture library; none on failure.
inline std::shared_ptr<CUsrImg> addLibraryPicture(const QString& path, const QColor& colour) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  if (!image.save(path, "JPG")) return nullptr;
  auto pictures = KyGlobals::KyApp().memberAs<CUsrImgList>(AppMember::ImgList);
  if (!pictures) return nullptr;
  bool existed = false;
  return std::dynamic_pointer_cast<CUsrImg>(
      pictures->AddFile(path, false, std::shared_ptr<CUsrImgFolder>(), false, existed));
}

// The site dialog answered with eBay, as an auction.
inline void chooseEbayAuction(frmSiteSelect& dialog) {
  chooseSite(dialog, QStringLiteral("eBay"));
  dialog.listingTypeList()->setCurrentIndex(dialog.listingTypeList()->findText(QStringLiteral("Auction")));
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
}

inline bool shipByHand(frmBatchListing& editor, const QString& carrier, const QString& amount);

// A brass lamp at 9.95 with UPS shipping (typed by hand into the shown rows with
// byHand), the picture, 7 days in category 99 and the item location as its dialog
// leaves it in the site options. False when the picture or the shipping was refused.
inline bool typeBrassLamp(frmBatchListing& editor, const std::shared_ptr<CUsrImg>& picture, bool byHand = false) {
  QTest::keyClicks(editor.Title, QStringLiteral("Brass desk lamp"));
  editor.Desc->setPlainText(QStringLiteral("<b>A brass lamp</b>"));
  QTest::keyClicks(editor.StartBid, QStringLiteral("9.95"));
  bool shipped = true;
  if (byHand) {
    shipped = shipByHand(editor, QStringLiteral("UPS Ground"), QStringLiteral("5.00"));
  } else {
    editor.ctlShipping1->setShipOption1(true);
    editor.ctlShipping1->setShippingCarrier1(QStringLiteral("UPS Ground"));
    editor.ctlShipping1->setShipAmount1(QStringLiteral("5.00"));
  }
  const bool added = picture && editor.CtlImgSel1->AddImages({picture}, false);
  editor.tabs()->setCurrentIndex(1);
  QComboBox* duration = editor.CtlSite1->durationCombo();
  duration->setCurrentIndex(duration->findText(CtlSite::durationText(7)));
  Dictionary* panel = editor.editCopy()->SiteSpecific()->sharedDict().get();
  panel->setItem(QStringLiteral("shippingInternationally"), QStringLiteral("siteonly"));
  panel->setItem(QStringLiteral("location"), QStringLiteral("Springfield, IL"));
  panel->setItem(QStringLiteral("zip"), QStringLiteral("10"));
  panel->setItem(QStringLiteral("countryid"), QStringLiteral("1"));
  editor.CtlSite1->fillForm();
  editor.CtlSite1->categoryChooser()->textBox()->setCurrentText(QStringLiteral("99"));
  return added && shipped;
}

// The first shipping row filled in by hand, as the seller sees the rows: a click on
// its box, the carrier chosen in its list with the keyboard and the amount typed
// into its box. False when the row is not shown or the carrier is not offered.
inline bool shipByHand(frmBatchListing& editor, const QString& carrier, const QString& amount) {
  ctlShipping* rows = editor.ctlShipping1;
  auto* tick = rows->findChild<QCheckBox*>(QStringLiteral("chkShipping1"));
  auto* list = rows->findChild<QComboBox*>(QStringLiteral("cmbShipping1"));
  auto* box = rows->findChild<QLineEdit*>(QStringLiteral("editDollShipping1"));
  if (!tick || !list || !box || tick->visibleRegion().isEmpty() || box->visibleRegion().isEmpty()) return false;
  if (!tick->isChecked()) QTest::mouseClick(tick, Qt::LeftButton);
  // Down through the carriers until the one wanted shows (a blank would open the list).
  list->setFocus();
  for (int n = 0; n <= list->count() && list->currentText() != carrier; ++n) QTest::keyClick(list, Qt::Key_Down);
  box->selectAll();
  QTest::keyClicks(box, amount);
  return tick->isChecked() && list->currentText() == carrier;
}

}  // namespace ky::test
