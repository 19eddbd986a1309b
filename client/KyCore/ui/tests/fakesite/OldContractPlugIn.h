#pragma once

#include <QObject>

#include "ui/ISitePlugIn.h"

namespace ky::test {

// A plug-in built against an earlier contract: its metadata names another interface id.
class OldContractPlugIn : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "net.quendal.JdPro.ISitePlugIn/0" FILE "FakeSite.json")
};

}  // namespace ky::test
