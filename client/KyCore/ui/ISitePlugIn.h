#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace ky {

// The root object of a site plug-in (a Qt plug-in in the program's plug-in folder).
// Its metadata names the interface below (IID) and, in "ProgIDs", the ProgIDs it
// creates; the host reads both before it loads anything. The control it returns is
// a widget that implements ISite.
class ISitePlugIn {
 public:
  virtual ~ISitePlugIn() = default;

  // A new control for `progId`, a child of `parent`; nullptr for a ProgID it does not make.
  virtual QWidget* createControl(const QString& progId, QWidget* parent) = 0;
};

}  // namespace ky

// The version of the contract: a plug-in built against another version is refused.
#define KY_SITE_PLUGIN_IID "net.quendal.JdPro.ISitePlugIn/1"
Q_DECLARE_INTERFACE(ky::ISitePlugIn, KY_SITE_PLUGIN_IID)
