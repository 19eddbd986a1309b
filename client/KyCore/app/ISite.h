#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "foundation/base/Dictionary.h"
#include "foundation/base/KyObject.h"

namespace ky {

class ISiteNotifier;

// The contract of a site plug-in's control: it shows one site's listing options
// (the site dictionary, text keys and text values whose meaning only the plug-in
// knows), reads them back and checks them. The control is a widget of the plug-in
// that also implements this interface (Q_INTERFACES), so the host reaches it with
// qobject_cast.
class ISite {
 public:
  virtual ~ISite() = default;

  // Binds the plug-in to the dictionary it reads and later fills, the batch item
  // (none in profile mode; an item whose MultiEdit is true edits several at once)
  // and the category type it lays its panels out by.
  virtual void init(std::shared_ptr<Dictionary> siteData, ObjectRef batchItem, const QString& categoryType) = 0;
  // Shows the dictionary's values in the controls.
  virtual void FillForm() = 0;
  // Reads every control back into the dictionary and reports each field to the
  // notifier (DataInvalid or DataClear); isValid becomes false when any field is invalid.
  virtual void ReadForm(bool& isValid, ISiteNotifier* notifier) = 0;
  // The site's default options for a new profile.
  virtual std::shared_ptr<Dictionary> GetSiteDefault() = 0;
  // The selected text of the focused text control (or the focused list's text).
  virtual QString ActiveControlText() const = 0;
  virtual void setActiveControlText(const QString& text) = 0;
  // Whether the host hands its copy and paste of the focused input to the two above
  // while the focus is inside this plug-in (the eBay, Amazon and Yahoo plug-ins do;
  // a plug-in that keeps its inputs to itself leaves it false).
  virtual bool ForwardsActiveControlText() const { return false; }
  // The category type given to init.
  virtual QString categoryType() const = 0;
  // Enables the controls that fit the listing type: 1 auction, 2 fixed price, 3 store.
  virtual void EnableControls(qint16 nParam) = 0;
};

}  // namespace ky

#define KY_ISITE_IID "net.quendal.JdPro.ISite/1"
Q_DECLARE_INTERFACE(ky::ISite, KY_ISITE_IID)
