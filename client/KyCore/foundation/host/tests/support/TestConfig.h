#pragma once

#include "foundation/host/IAppConfig.h"

namespace ky::test {

// A configuration with values set by the test, installed for as long as it lives.
class TestConfig : public IAppConfig {
 public:
  TestConfig() { setAppConfig(this); }
  ~TestConfig() override { setAppConfig(nullptr); }
  TestConfig(const TestConfig&) = delete;
  TestConfig& operator=(const TestConfig&) = delete;

  qint64 TimeDiff(bool* ok) const override {
    if (ok) *ok = timeDiffReadable;
    return timeDiffReadable ? timeDiff : 0;
  }
  bool AutoUpNeedToUpdate() const override { return needToUpdate; }
  void setAutoUpNeedToUpdate(bool value) override {
    needToUpdate = value;
    ++needToUpdateWrites;
  }
  QString AutoUpBuildNum() const override { return buildNum; }

  qint64 timeDiff = 0;
  bool timeDiffReadable = true;
  bool needToUpdate = false;
  int needToUpdateWrites = 0;
  QString buildNum;
};

}  // namespace ky::test
