// Test entry point for the core's tests: a QCoreApplication (no display), then GoogleTest.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "SanitizerDefaults.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
