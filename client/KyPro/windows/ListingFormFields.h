#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/base/Variant.h"

class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QWidget;

namespace ky {

class CGblSite;
class CUsrBatchItem;
class CUsrImg;
class DatPictureSet;
class CUsrInvItem;
class IDatField;
class IDatItem;
class IHtmlView;
class ctlShipping;
class frmEnlargedPreview;
class frmBatchManager;
class frmHTMLEdit;
class frmMainMDI;

// What the listing editors share between their boxes and a listing's edit copy.
class ListingFormFields {
 public:
  // The twelve fields behind the four rows of the shipping control (row 1, row 2,
  // custom, custom 2): tick, carrier and amount of each.
  struct Shipping {
    IDatField* option[4];
    IDatField* carrier[4];
    IDatField* amount[4];
  };
  static Shipping ShippingOf(const CUsrBatchItem& item);
  static Shipping ShippingOf(const CUsrInvItem& item);

  // Stores value without checks; when the value changed, the record counts as
  // modified and those who follow it (a site's panel) hear of the change.
  static void SetRaw(IDatItem& item, IDatField* field, const Variant& value);
  // The twelve shipping fields into the shipping control; an amount whose carrier
  // is calculated shows "calc'd".
  static void FillShipping(ctlShipping& control, const Shipping& fields);
  static void FillShipping(ctlShipping& control, CUsrBatchItem& item);
  // The control's twelve values back into the record; a "calc'd" amount and an
  // unchanged one leave the field alone.
  static void ReadShipping(const ctlShipping& control, IDatItem& item, const Shipping& fields);
  static void ReadShipping(const ctlShipping& control, CUsrBatchItem& item);
  // A category and second category just saved head the site's recently used list
  // ("first, second" where the site takes two and the second is given).
  static void RememberCategories(CGblSite& site, IDatField* category, IDatField* second);

  // The caption of a value's box, named after the field key followed by "Label": the
  // label the notifier paints.
  static QLabel* Caption(QWidget* parent, const QString& text, const QString& key);
  // A text box of that name.
  static QLineEdit* Box(QWidget* parent, const char* name);
  // A picture deleted from the program's library (plain or Glintline) leaves the set
  // that uses it: setOf gives the edit copy's set of that kind, none while there is no
  // copy. The connections live as long as receiver or until they are broken.
  using PictureSetOf = std::function<DatPictureSet*(bool glint)>;
  static QList<QMetaObject::Connection> FollowDeletedPictures(QObject* receiver, PictureSetOf setOf);
  // The same for an editor's edit copy: copy is the editor's member (it outlives
  // receiver, the editor) and may be empty or change while the editor lives.
  template <class Listing>
  static QList<QMetaObject::Connection> FollowDeletedPictures(QObject* receiver, const std::shared_ptr<Listing>& copy) {
    const std::shared_ptr<Listing>* held = &copy;
    return FollowDeletedPictures(receiver, [held](bool glint) -> DatPictureSet* {
      if (!*held) return nullptr;
      return glint ? static_cast<DatPictureSet*>((*held)->glints()) : (*held)->Images();
    });
  }

  // The "HTML Description" window of the editors' HTML Editor buttons; the
  // program's own unless another maker was installed (an empty one restores it).
  using HtmlEditorFactory = std::function<std::unique_ptr<frmHTMLEdit>(QWidget* owner)>;
  static void setHtmlEditorFactory(HtmlEditorFactory factory);
  // Opens that window modally on the box's text; after OK the box takes the edited HTML.
  static void EditHtml(QWidget* owner, QPlainTextEdit* box);
  // The enlarged window of a preview: a preview still loading gets at most ten
  // seconds, during which the program goes on; after that nothing opens (none).
  static frmEnlargedPreview* ShowEnlargedPreview(IHtmlView& preview, const QString& html, QWidget* owner);
  // A listing pasted into a batch that the seller dropped in its editor leaves the batch
  // again where the batch saves each change at once (else it was never written). The
  // editor of a listing of no batch window yet opens one, as the paste did.
  static void DiscardPastedItem(frmMainMDI* main, QPointer<frmBatchManager>& parent,
                                const std::shared_ptr<CUsrBatchItem>& item);
};

}  // namespace ky
