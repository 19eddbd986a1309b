// Test entry point for the tests of windows: a QApplication, then GoogleTest. The
// tests run on the offscreen platform unless the environment names another.
#include <QApplication>
#include <gtest/gtest.h>

#include "SanitizerDefaults.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
