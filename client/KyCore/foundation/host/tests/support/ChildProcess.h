#pragma once

#include <QString>
#include <QStringList>

namespace ky::test {

// Runs parts of a test program again in a child process with a different
// environment (a time zone or locale that the process reads once at start-up).
//
// A child test is registered only in a child started for its role, so that the
// normal run and test discovery never see it:
//
//   KY_CHILD_TEST(zone, ZoneTables) { ... }   // runs where childRole() == "zone"
//   auto r = runChild("zone", {"TZ=UTC"});
//   EXPECT_EQ(r.exitCode, 0) << r.output;

struct ChildResult {
  int exitCode = -1;
  QString output;  // standard output and error together
};

// The role this process was started for by runChild; empty in a normal run.
QString childRole();

// Runs this program's child tests of `role` with the extra environment entries
// ("NAME=value") and waits for it.
ChildResult runChild(const QString& role, const QStringList& environment);

// Registers a test to run only in a child started for role.
bool registerChildTest(const char* role, const char* suite, const char* name, const char* file, int line,
                       void (*body)());

}  // namespace ky::test

#define KY_CHILD_TEST(role, name)                                                                               \
  static void kyChildTestBody_##name();                                                                         \
  [[maybe_unused]] static const bool kyChildTestRegistered_##name =                                             \
      ::ky::test::registerChildTest(#role, "Child_" #role, #name, __FILE__, __LINE__, &kyChildTestBody_##name); \
  static void kyChildTestBody_##name()
