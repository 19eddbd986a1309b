/*
 * Support code for tests that puts text files in place, captures the messages the application
 * would show, and searches log lines. Recorder and handler share one entry list, filled as
 * questions arrive and read by the test afterwards.
 */
#include "CatalogueTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace ky::test {

void writeTextFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(text), text.size());
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readTextFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

RecordedQuestions::RecordedQuestions() : m_entries(std::make_shared<std::vector<Entry>>()) {
  // The handler captures the shared list, not this, so the list lives as long as either holder.
  AppQuestions::setHandler([e = m_entries](const QString& title, const QString& text, IAppHost::Buttons,
                                           IAppHost::Icon icon) {
    e->push_back({title, text, icon});
    return IAppHost::Answer::Ok;
  });
}

// Sets an empty handler and does not restore an earlier one, so recorders should not overlap.
RecordedQuestions::~RecordedQuestions() { AppQuestions::setHandler({}); }

QStringList RecordedQuestions::texts() const {
  QStringList out;
  for (const Entry& e : *m_entries) out << e.text;
  return out;
}

bool loggedError(const QStringList& lines, const QString& text) {
  for (const QString& l : lines)
    if (l.endsWith(QStringLiteral(" ERR ") + text)) return true;
  return false;
}

bool loggedInfo(const QStringList& lines, const QString& text) {
  for (const QString& l : lines)
    if (l.endsWith(QStringLiteral(" LOG ") + text)) return true;
  return false;
}

bool errorMentions(const QStringList& lines, const QString& part) {
  for (const QString& l : lines)
    if (l.contains(QStringLiteral(" ERR ")) && l.contains(part)) return true;
  return false;
}

}  // namespace ky::test
