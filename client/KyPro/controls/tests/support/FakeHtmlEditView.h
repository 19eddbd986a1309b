#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "controls/IHtmlEditView.h"

namespace ky::test {

// A stand-in for the editing surface: keeps the document as a text, records the
// commands it gets, answers states the test sets, and answers at once, later (when
// the test says so) or never.
class FakeHtmlEditView : public QWidget, public IHtmlEditView {
  Q_OBJECT
 public:
  enum class Answers { AtOnce, Later, Never };
  struct Command {
    QString command;
    QString value;
  };

  explicit FakeHtmlEditView(QWidget* parent = nullptr) : QWidget(parent) {}

  // What the test controls.
  Answers answers = Answers::AtOnce;
  QString document;
  std::vector<QString> documentsSet;
  std::vector<Command> commands;
  States states;
  QStringList formatNames{QStringLiteral("Normal"),    QStringLiteral("Formatted"), QStringLiteral("Heading 1"),
                          QStringLiteral("Heading 6"), QStringLiteral("Definition"), QStringLiteral("Bulleted List"),
                          QStringLiteral("Address"),   QStringLiteral("Definition Term")};
  int cuts = 0;
  int copies = 0;
  int pastes = 0;
  int stateQueries = 0;
  // What a paste puts into the document.
  QString pasted = QStringLiteral("<p>pasted</p>");

  // Runs the answers held back so far.
  void answerHeld();
  // The surface finished loading / the selection moved.
  void complete();
  void moveSelection();
  int held() const { return static_cast<int>(held_.size()); }

  QWidget* widget() override { return this; }
  void setDocumentHtml(const QString& html, Done done) override;
  void documentHtml(TextReply reply) override;
  void execCommand(const QString& command, const QString& value, Done done) override;
  void queryStates(const QStringList& commands, StatesReply reply) override;
  void insertHtml(const QString& html, Done done) override;
  void cut() override { ++cuts; }
  void copy() override { ++copies; }
  void paste(Done done) override;
  QStringList blockFormatNames() const override { return formatNames; }
  void focusDocument() override {}
  void setContextActions(const QList<QAction*>&) override {}
  void setNotifications(std::function<void()> documentComplete, std::function<void()> displayChanged) override;

 private:
  void answer(std::function<void()> reply);

  std::vector<std::function<void()>> held_;
  std::function<void()> documentComplete_;
  std::function<void()> displayChanged_;
};

}  // namespace ky::test
