/*
 * Checks how ShellHooks passes keys to the active MDI child and the events of watched windows to a
 * receiver. The Hooks fixture builds an area with one recording child; the tests turn hooks on,
 * send key events through Qt and look at what reached RunMessageAvi. The ShellHooks instance and
 * the configuration switch are shared between tests, so the fixture puts the switch back before
 * and after each one and takes the hooks off at the end.
 */
#include "shell/ShellHooks.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

#include "StartupTestSupport.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"

using namespace ky;

namespace {

// A child window with the receiving member, recording what it gets.
class Receiver : public QWidget {
  Q_OBJECT
 public:
  struct Call {
    int hWnd, msg, wParam, lParam;
  };
  Receiver() {
    edit = new QLineEdit(this);
  }
  // Q_INVOKABLE makes the method callable by name through the meta-object, which is why the class
  // needs Q_OBJECT and the moc include at the end.
  Q_INVOKABLE int RunMessageAvi(int hWnd, int msg, int wParam, int lParam) {
    calls.push_back({hWnd, msg, wParam, lParam});
    return 0;
  }
  // Counts by message code alone: a release also arrives as kKeyDown, told apart by kKeyUp in
  // lParam, so press, repeat and release together give 2.
  int keyCalls() const {
    int n = 0;
    for (const Call& c : calls) n += c.msg == ShellHooks::kKeyDown ? 1 : 0;
    return n;
  }
  QLineEdit* edit;
  std::vector<Call> calls;
};

// An empty value means on, so passing QString() restores the default.
void setSwitch(const QString& value) {
  ky::test::testRoot();
  KyGlobals::KyApp().cfg()->setCfgValue(QStringLiteral("Debug"), QStringLiteral("Hooks"), value);
}

class Hooks : public ::testing::Test {
 protected:
  Hooks() {
    setSwitch(QString());
    area.resize(400, 300);
    sub = area.addSubWindow(receiver);
    sub->show();
    area.show();
    area.setActiveSubWindow(sub);
    receiver->edit->setFocus();
    QApplication::setActiveWindow(&area);
  }
  // This body runs before the members are destroyed, so the hooks are off while the area and the
  // receiver still exist.
  ~Hooks() override {
    setSwitch(QString());
    ShellHooks::instance().SetKeyboardHook(false, nullptr);
    ShellHooks::instance().SetMenuHook(false);
  }
  // sendEvent delivers at once, so events on the stack are fine and the calls are complete on
  // return. The last argument of the second event marks it as auto-repeat.
  void pressAndRepeat() {
    QWidget* w = receiver->edit;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &repeat);
    QApplication::sendEvent(w, &release);
  }
  QMdiArea area;
  // The subwindow takes ownership in the constructor, so the area deletes it and the fixture must
  // not.
  Receiver* receiver = new Receiver;
  QMdiSubWindow* sub = nullptr;
};

TEST(HooksSwitch, OnlyFalseInAnyCaseTurnsTheHooksOff) {
  struct Case {
    QString value;
    bool enabled;
  };
  // The whole value has to match: " false" with its leading blank leaves the hooks on, as do 0 and
  // no.
  const Case cases[] = {{QString(), true},          {QStringLiteral("false"), false}, {QStringLiteral("False"), false},
                        {QStringLiteral("FALSE"), false}, {QStringLiteral("0"), true},     {QStringLiteral("no"), true},
                        {QStringLiteral("true"), true},   {QStringLiteral(" false"), true}};
  for (const Case& c : cases) EXPECT_EQ(ShellHooks::HooksEnabledValue(c.value), c.enabled) << c.value.toStdString();
}

TEST_F(Hooks, WithTheSwitchOffNoFilterIsInstalledAndNoKeyIsForwarded) {
  setSwitch(QStringLiteral("False"));
  ShellHooks::instance().SetKeyboardHook(true, &area);
  ShellHooks::instance().SetMenuHook(true);
  EXPECT_FALSE(ShellHooks::instance().keyboardHookInstalled());
  EXPECT_FALSE(ShellHooks::instance().menuHookInstalled());
  QWidget grid;
  ShellHooks::instance().SubclassWindow(&grid, true, receiver);
  EXPECT_FALSE(ShellHooks::instance().isSubclassed(&grid));
  pressAndRepeat();
  EXPECT_EQ(receiver->keyCalls(), 0);
  EXPECT_EQ(receiver->edit->text(), QString());
}

TEST_F(Hooks, AutoRepeatAndTheReleaseReachTheActiveChildButASinglePressDoesNot) {
  ShellHooks::instance().SetKeyboardHook(true, &area);
  ASSERT_TRUE(ShellHooks::instance().keyboardHookInstalled());
  pressAndRepeat();
  // Three events go in and two come out: call 0 is the repeat, call 1 the release, which adds
  // kKeyUp.
  ASSERT_EQ(receiver->keyCalls(), 2);
  EXPECT_EQ(receiver->calls[0].wParam, int(Qt::Key_Down));
  EXPECT_EQ(receiver->calls[0].lParam, ShellHooks::kKeyWasDown);
  EXPECT_EQ(receiver->calls[1].lParam, ShellHooks::kKeyWasDown | ShellHooks::kKeyUp);
  // The key still reaches the focused control (it is never swallowed).
  QTest::keyClick(receiver->edit, Qt::Key_A);
  EXPECT_EQ(receiver->edit->text(), QStringLiteral("a"));
  ShellHooks::instance().SetKeyboardHook(false, nullptr);
  // The key click above may have recorded calls of its own, so the list is emptied before
  // expecting 0.
  receiver->calls.clear();
  pressAndRepeat();
  EXPECT_EQ(receiver->keyCalls(), 0);
}

TEST_F(Hooks, WhileAMenuIsOpenNoKeyIsForwarded) {
  ShellHooks::instance().SetKeyboardHook(true, &area);
  ShellHooks::instance().SetMenuHook(true);
  QMenu menu;
  menu.addAction(QStringLiteral("New Batch"));
  // popup returns at once, where exec would block, so keys can be sent while the menu is open.
  menu.popup(QPoint(10, 10));
  ASSERT_TRUE(ShellHooks::instance().menuOpen());
  pressAndRepeat();
  EXPECT_EQ(receiver->keyCalls(), 0);
  menu.hide();
  EXPECT_FALSE(ShellHooks::instance().menuOpen());
  pressAndRepeat();
  EXPECT_EQ(receiver->keyCalls(), 2);
}

TEST_F(Hooks, AWatchedWindowIsRecordedOnceAndForgottenWhenDestroyed) {
  auto* grid = new QLineEdit;
  ShellHooks::instance().SubclassWindow(grid, true, receiver);
  // The repeated call for the same window must not add a second record.
  ShellHooks::instance().SubclassWindow(grid, true, receiver);
  EXPECT_EQ(ShellHooks::instance().subclassedCount(), 1);
  QTest::keyClick(grid, Qt::Key_B);
  // The window handled the key itself, and the form saw it afterwards.
  EXPECT_EQ(grid->text(), QStringLiteral("b"));
  bool sawPress = false;
  // Watched windows report the Qt event type as the message, not kKeyDown as the keyboard hook
  // does.
  for (const auto& c : receiver->calls) sawPress = sawPress || c.msg == int(QEvent::KeyPress);
  EXPECT_TRUE(sawPress);
  // Destroying the window is enough to drop its record; no call with false comes first.
  delete grid;
  EXPECT_EQ(ShellHooks::instance().subclassedCount(), 0);

  QLineEdit other;
  ShellHooks::instance().SubclassWindow(&other, true, receiver);
  ShellHooks::instance().SubclassWindow(&other, false, receiver);
  EXPECT_FALSE(ShellHooks::instance().isSubclassed(&other));
  receiver->calls.clear();
  QTest::keyClick(&other, Qt::Key_C);
  EXPECT_TRUE(receiver->calls.empty());
}

}  // namespace

#include "ShellHooks_test.moc"
