#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/AppQuestions.h"

namespace ky::test {

// Writes a file (its folders made when missing); the test fails when that fails.
void writeTextFile(const QString& path, const QByteArray& text);
QByteArray readTextFile(const QString& path);

// Records every message and question put to the user (title, then text) while it
// lives, answering OK.
class RecordedQuestions {
 public:
  RecordedQuestions();
  ~RecordedQuestions();
  struct Entry {
    QString title;
    QString text;
    IAppHost::Icon icon;
  };
  const std::vector<Entry>& entries() const { return *m_entries; }
  QStringList texts() const;

 private:
  std::shared_ptr<std::vector<Entry>> m_entries;
};

// Whether some log line ends with " ERR " + text (or " LOG " + text).
bool loggedError(const QStringList& lines, const QString& text);
bool loggedInfo(const QStringList& lines, const QString& text);
// Whether some error line holds the text.
bool errorMentions(const QStringList& lines, const QString& part);

}  // namespace ky::test
