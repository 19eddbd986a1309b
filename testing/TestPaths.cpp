/*
 * Joins a folder fixed at compile time and the UTF-8 text as given; no slash is added between
 * them.
 */
#include "TestPaths.h"

namespace ky::test {

QString sourcePath(const char* relative) {
  return QStringLiteral(JDPRO_SOURCE_DIR) + QString::fromUtf8(relative);
}

QString binaryPath(const char* relative) {
  return QStringLiteral(JDPRO_BINARY_DIR) + QString::fromUtf8(relative);
}

QString fixturesPath(const char* relative) {
  return QStringLiteral(JDPRO_FIXTURES_DIR) + QString::fromUtf8(relative);
}

}  // namespace ky::test
