/*
 * Installs a temporary folder as the application host, then a debug sink, and removes them in
 * reverse order, so the host outlives the sink. Quit requests and questions are only recorded.
 */
#include "TestRoot.h"

#include <QFile>
#include <gtest/gtest.h>

#include "foundation/host/CUtlDebugOff.h"
#include "foundation/base/DebugSink.h"

namespace ky::test {

TestRoot::TestRoot() {
  EXPECT_TRUE(m_dir.isValid());
  setAppHost(this);
  setDebugSink(std::make_unique<CUtlDebugOff>());
}

TestRoot::~TestRoot() {
  setDebugSink(nullptr);
  setAppHost(nullptr);
}

QStringList TestRoot::logLines() const {
  QFile f(filePath(QString::fromLatin1(CUtlDebugOff::kLogFileName)));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromLatin1(f.readAll());
  QStringList lines = text.split(QStringLiteral("\r\n"));
  // Text ending in a line end splits into one empty last piece: "a\r\nb\r\n" gives "a", "b" and
  // "".
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void TestRoot::QuitProgram(const QString& message) { quitMessages << message; }

IAppHost::Answer TestRoot::MsgBox(const QString& text, Buttons, Icon) {
  questions << text;
  return answer;
}

}  // namespace ky::test
