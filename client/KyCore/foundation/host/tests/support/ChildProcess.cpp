/*
 * Reruns the current test executable as a child process whose environment names a role, with a
 * gtest filter that admits only the suites of that role. In the child, registerChildTest compares
 * its role with that variable and hands the test body to gtest only on a match. An environment
 * variable carries the role because KY_CHILD_TEST registers during static initialisation, before
 * main could parse an argument.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace ky::test {

namespace {

constexpr const char* kRoleVariable = "JDPRO_TEST_CHILD_ROLE";

class ChildTest : public ::testing::Test {
 public:
  explicit ChildTest(void (*body)()) : m_body(body) {}
  void TestBody() override { m_body(); }

 private:
  void (*m_body)();
};

}  // namespace

QString childRole() { return qEnvironmentVariable(kRoleVariable); }

ChildResult runChild(const QString& role, const QStringList& environment) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kRoleVariable), role);
  for (const QString& entry : environment) {
    // Splits at the first '=', so a value may itself contain one: "A=b=c" sets A to "b=c". Every
    // entry needs an '='.
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    env.insert(entry.left(eq), entry.mid(eq + 1));
  }
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=Child_") + role + QStringLiteral(".*")});
  ChildResult result;
  if (!child.waitForStarted(10000)) {
    result.output = QStringLiteral("the child process did not start: ") + child.errorString();
    return result;
  }
  child.waitForFinished(60000);
  result.output = QString::fromLocal8Bit(child.readAll());
  // A crashed child gives -1, the same code as one that never started; the output tells them
  // apart.
  result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  // A child that ran no test proves nothing.
  if (result.exitCode == 0 && !result.output.contains(QLatin1String("[  PASSED  ]"))) result.exitCode = -2;
  if (result.exitCode == 0 && result.output.contains(QLatin1String("[  PASSED  ] 0 tests"))) result.exitCode = -2;
  return result;
}

bool registerChildTest(const char* role, const char* suite, const char* name, const char* file, int line,
                       void (*body)()) {
  if (childRole() != QLatin1String(role)) return false;
  ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line,
                          [body]() -> ChildTest* { return new ChildTest(body); });
  return true;
}

}  // namespace ky::test
