#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "foundation/host/IAppHost.h"

namespace ky::test {

// A fresh root folder for one test: installed as the application host's root
// (with a normal-mode log sink) for as long as the object lives. Questions to the
// user are recorded and answered with `answer`.
class TestRoot : public IAppHost {
 public:
  TestRoot();
  ~TestRoot() override;

  QString path() const { return m_dir.path(); }
  QString filePath(const QString& name) const { return m_dir.filePath(name); }
  // The log file's lines (without line ends); empty when there is no log yet.
  QStringList logLines() const;

  QString RootDir() const override { return m_dir.path(); }
  QString AppVersion() const override { return QStringLiteral("1.0.100"); }
  void QuitProgram(const QString& message) override;
  Answer MsgBox(const QString& text, Buttons buttons, Icon icon) override;
  void DoEvents() override {}

  Answer answer = Answer::No;
  QStringList questions;
  QStringList quitMessages;

 private:
  QTemporaryDir m_dir;
};

}  // namespace ky::test
