// Where a test finds the sources, the build and the shared fixtures.
//
// The folders are compiled into one small object of each build (TestPaths.cpp) rather than
// into every test: a test object then names no folder of its checkout, so the compiler cache
// can hand the objects of one checkout to another checkout of the same sources.
#pragma once

#include <QString>

namespace ky::test {

// The top folder of the sources, followed by `relative` as given ("/client/...").
QString sourcePath(const char* relative = "");
// The top folder of this build, followed by `relative`.
QString binaryPath(const char* relative = "");
// The shared fixtures folder beside the checkout, followed by `relative`.
QString fixturesPath(const char* relative = "");

}  // namespace ky::test
