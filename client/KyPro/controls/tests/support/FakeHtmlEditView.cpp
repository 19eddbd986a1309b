/*
 * Every request that has a reply goes through answer, which runs it at once, keeps it for
 * answerHeld or drops it. The change to the document or the command list is part of the held
 * action, so a late answer also means a late effect. The two notifications are fired by the test
 * alone.
 */
#include "FakeHtmlEditView.h"

namespace ky::test {

void FakeHtmlEditView::answer(std::function<void()> reply) {
  switch (answers) {
    case Answers::AtOnce:
      reply();
      break;
    case Answers::Later:
      held_.push_back(std::move(reply));
      break;
    case Answers::Never:
      break;
  }
}

void FakeHtmlEditView::answerHeld() {
  std::vector<std::function<void()>> held;
  // The list is emptied before the replies run, because a reply may make a new request. That one
  // is held for the next call and doesn't disturb this loop.
  held.swap(held_);
  for (auto& r : held) r();
}

void FakeHtmlEditView::complete() {
  if (documentComplete_) documentComplete_();
}

void FakeHtmlEditView::moveSelection() {
  if (displayChanged_) displayChanged_();
}

void FakeHtmlEditView::setDocumentHtml(const QString& html, Done done) {
  // Text and callback are captured by value, as the action may run long after the call.
  answer([this, html, done] {
    document = html;
    documentsSet.push_back(html);
    done(true);
  });
}

void FakeHtmlEditView::documentHtml(TextReply reply) {
  answer([this, reply] { reply(true, document); });
}

void FakeHtmlEditView::execCommand(const QString& command, const QString& value, Done done) {
  answer([this, command, value, done] {
    commands.push_back({command, value});
    done(true);
  });
}

void FakeHtmlEditView::queryStates(const QStringList&, StatesReply reply) {
  // Counted outside the answer, so a query that is never answered still shows.
  ++stateQueries;
  answer([this, reply] { reply(states); });
}

void FakeHtmlEditView::insertHtml(const QString& html, Done done) {
  answer([this, html, done] {
    commands.push_back({QStringLiteral("insertHTML"), html});
    document += html;
    done(true);
  });
}

void FakeHtmlEditView::paste(Done done) {
  answer([this, done] {
    ++pastes;
    document += pasted;
    done(true);
  });
}

void FakeHtmlEditView::setNotifications(std::function<void()> documentComplete, std::function<void()> displayChanged) {
  documentComplete_ = std::move(documentComplete);
  displayChanged_ = std::move(displayChanged);
}

}  // namespace ky::test
