/*
 * Checks which answer the message box gives for Enter and Escape under different button sets, and
 * that title and text reach it unchanged. A Press is made before each question, because ask does
 * not return until the box closes; its timer then fires inside the box's event loop and sends the
 * key.
 */
#include "ui/MessageBoxQuestions.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/AppQuestions.h"
#include "ui/CoreWindows.h"

using namespace ky;

namespace {

// Presses a key in the message box once it is up, and notes its title and text.
struct Press {
  explicit Press(Qt::Key key) {
    // A delay of 0 queues the press for the next event loop run, which is the one the modal box
    // starts.
    QTimer::singleShot(0, [this, key] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      QTest::keyClick(box, key);
    });
  }
  QString title, text;
};

}  // namespace

TEST(MessageBoxQuestions, EnterTakesTheFirstButtonAndEscapeCancels) {
  CoreWindows windows;
  struct Case {
    IAppHost::Buttons buttons;
    Qt::Key key;
    IAppHost::Answer answer;
  };
  // Escape on a lone Ok button still answers Ok, and with YesNo it counts as No, as there is no
  // Cancel to take.
  const Case cases[] = {
      {IAppHost::Buttons::Ok, Qt::Key_Return, IAppHost::Answer::Ok},
      {IAppHost::Buttons::Ok, Qt::Key_Escape, IAppHost::Answer::Ok},
      {IAppHost::Buttons::OkCancel, Qt::Key_Return, IAppHost::Answer::Ok},
      {IAppHost::Buttons::OkCancel, Qt::Key_Escape, IAppHost::Answer::Cancel},
      {IAppHost::Buttons::YesNo, Qt::Key_Return, IAppHost::Answer::Yes},
      {IAppHost::Buttons::YesNo, Qt::Key_Escape, IAppHost::Answer::No},
      {IAppHost::Buttons::YesNoCancel, Qt::Key_Escape, IAppHost::Answer::Cancel},
  };
  for (const Case& c : cases) {
    Press press(c.key);
    EXPECT_EQ(AppQuestions::ask(QStringLiteral("QdPro"), QStringLiteral("Go on?"), c.buttons,
                                IAppHost::Icon::Question),
              c.answer)
        << static_cast<int>(c.buttons) << " " << c.key;
    EXPECT_EQ(press.title, QStringLiteral("QdPro"));
    EXPECT_EQ(press.text, QStringLiteral("Go on?"));
  }
}
