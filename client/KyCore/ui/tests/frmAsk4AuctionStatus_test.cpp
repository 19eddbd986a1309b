// "Auctions status to import": the user moves states between the two lists and
// confirms or cancels, as the VudozEzedoz Pro reader asks.
#include "ui/frmAsk4AuctionStatus.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/AppQuestions.h"
#include "listings/ICustomBatchViews.h"
#include "ui/CoreWindows.h"
#include "TestPaths.h"

using namespace ky;

namespace {

// Creates the folder first, because saving a picture does not make missing directories.
QString shotPath(const QString& name) {
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

// Gives the texts in row order, duplicates included, so one comparison checks content and sorting.
QStringList texts(const QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// Replaces the current selection. Rows are matched by text, so "Sold" selects both rows that carry
// it.
void select(QListWidget* l, const QStringList& which) {
  l->clearSelection();
  for (int i = 0; i < l->count(); ++i)
    if (which.contains(l->item(i)->text())) l->item(i)->setSelected(true);
}

class AuctionStatusChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records the message and answers Ok at once, so no test waits for somebody to close a message
    // box.
    AppQuestions::setHandler([this](const QString&, const QString& text, IAppHost::Buttons, IAppHost::Icon) {
      messages << text;
      return IAppHost::Answer::Ok;
    });
  }
  // The handler captured this fixture, so it must be removed before the fixture is destroyed.
  void TearDown() override { AppQuestions::setHandler({}); }
  // In the order of their numbers, as the reader hands them over.
  const QList<AuctionStatusEntry> statuses{
      {"1", "New"}, {"2", "Scheduled"}, {"3", "Sold"}, {"7", "Unsold"}, {"9", "Sold"}};
  QStringList messages;
};

TEST_F(AuctionStatusChoice, TheWindowShowsTheStatesOnTheLeft) {
  frmAsk4AuctionStatus w(statuses);
  w.show();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Auctions status to import"));
  EXPECT_EQ(w.size(), QSize(450, 350));
  EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // Sorted by number; a text's number is its first one, so both "Sold" stand at 3.
  EXPECT_EQ(texts(w.lstSource()), (QStringList{"New", "Scheduled", "Sold", "Sold", "Unsold"}));
  EXPECT_TRUE(texts(w.lstDestination()).isEmpty());
  EXPECT_TRUE(w.cmdConvert()->isDefault());
  EXPECT_EQ(w.lstSource()->selectionMode(), QAbstractItemView::ExtendedSelection);
  // The lists sit side by side with the move buttons between them.
  EXPECT_LT(w.lstSource()->geometry().right(), w.cmdMoveRight()->x());
  EXPECT_LT(w.cmdMoveRight()->geometry().right(), w.lstDestination()->x());
  EXPECT_LT(w.cmdConvert()->geometry().right(), w.cmdCancel()->x());
  // QRect::right() is the last pixel inside, so a gap of 8 in a width of 450 puts it at 441.
  EXPECT_EQ(w.cmdCancel()->geometry().right(), 450 - 8 - 1);
}

TEST_F(AuctionStatusChoice, MovingKeepsBothListsInTheOrderOfTheNumbers) {
  frmAsk4AuctionStatus w(statuses);
  w.show();
  // "Unsold" is named first but ends up second on the right: the numbers 1 and 7 decide the order,
  // not the selection.
  select(w.lstSource(), {"Unsold", "New"});
  QTest::mouseClick(w.cmdMoveRight(), Qt::LeftButton);
  EXPECT_EQ(texts(w.lstSource()), (QStringList{"Scheduled", "Sold", "Sold"}));
  EXPECT_EQ(texts(w.lstDestination()), (QStringList{"New", "Unsold"}));
  EXPECT_TRUE(w.grab().save(shotPath(QStringLiteral("frmAsk4AuctionStatus.png")), "PNG"));

  // Moving a text takes every entry of that text along.
  select(w.lstSource(), {"Sold"});
  // The left list is now "Scheduled", "Sold", "Sold". Clearing row 1 leaves only the second "Sold"
  // selected, yet both rows leave, and the right list shows the text once.
  w.lstSource()->item(1)->setSelected(false);
  QTest::mouseClick(w.cmdMoveRight(), Qt::LeftButton);
  EXPECT_EQ(texts(w.lstSource()), (QStringList{"Scheduled"}));
  EXPECT_EQ(texts(w.lstDestination()), (QStringList{"New", "Sold", "Unsold"}));

  select(w.lstDestination(), {"New"});
  QTest::mouseClick(w.cmdMoveLeft(), Qt::LeftButton);
  // "New" returns to the top because its number 1 comes before the 2 of "Scheduled".
  EXPECT_EQ(texts(w.lstSource()), (QStringList{"New", "Scheduled"}));

  QTest::mouseClick(w.cmdMoveAllRight(), Qt::LeftButton);
  EXPECT_TRUE(texts(w.lstSource()).isEmpty());
  EXPECT_EQ(texts(w.lstDestination()), (QStringList{"New", "Scheduled", "Sold", "Unsold"}));
  // "Sold" comes back as a single row: the two entries merged by the earlier move are not split
  // again.
  QTest::mouseClick(w.cmdMoveAllLeft(), Qt::LeftButton);
  EXPECT_EQ(texts(w.lstSource()), (QStringList{"New", "Scheduled", "Sold", "Unsold"}));
  EXPECT_TRUE(texts(w.lstDestination()).isEmpty());
}

TEST_F(AuctionStatusChoice, ConvertNeedsOneStateAndGivesTheNumbersFromTheLast) {
  frmAsk4AuctionStatus w(statuses);
  w.show();
  // With nothing on the right, Convert shows its message and leaves the window open, so the same
  // window can be used for the second attempt.
  QTest::mouseClick(w.cmdConvert(), Qt::LeftButton);
  EXPECT_EQ(messages, (QStringList{"At least one status must be selected!"}));
  EXPECT_TRUE(w.isVisible());

  select(w.lstSource(), {"New", "Sold", "Unsold"});
  QTest::mouseClick(w.cmdMoveRight(), Qt::LeftButton);
  QTest::mouseClick(w.cmdConvert(), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // A text's number is its first one: "Sold" is 3, not 9.
  EXPECT_EQ(w.choice(), (QList<qint16>{7, 3, 1}));
}

TEST_F(AuctionStatusChoice, TheViewsOfTheCoreAskThroughTheWindow) {
  CoreWindows windows;
  ICustomBatchViews* views = customBatchViews();
  // Stops the test here, since every later step calls through this pointer.
  ASSERT_NE(views, nullptr);

  // The user picks "Scheduled" and confirms.
  QTimer::singleShot(0, [] {
    // SelectStatusForAuctions does not return until the window closes. The zero timer is queued
    // beforehand and fires inside the window's own event loop, where the window is the active
    // modal widget. A failed ASSERT_NE leaves only this lambda, not the test.
    auto* w = qobject_cast<frmAsk4AuctionStatus*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    select(w->lstSource(), {"Scheduled"});
    QTest::mouseClick(w->cmdMoveRight(), Qt::LeftButton);
    QTest::mouseClick(w->cmdConvert(), Qt::LeftButton);
  });
  QList<qint16> chosen;
  EXPECT_TRUE(views->SelectStatusForAuctions(statuses, &chosen));
  EXPECT_EQ(chosen, (QList<qint16>{2}));

  // Then cancels: nothing chosen, one number 0.
  QTimer::singleShot(0, [] {
    auto* w = qobject_cast<frmAsk4AuctionStatus*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    // Everything is moved to the right first, so the test shows that Cancel discards a filled
    // list.
    QTest::mouseClick(w->cmdMoveAllRight(), Qt::LeftButton);
    QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
  });
  EXPECT_FALSE(views->SelectStatusForAuctions(statuses, &chosen));
  // The list still held 2 from the first call, so this also shows that cancelling overwrites it.
  EXPECT_EQ(chosen, (QList<qint16>{0}));

  // Escape is Cancel too.
  QTimer::singleShot(0, [] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    // The key goes to the dialog itself, and QDialog treats Escape as a rejection.
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(views->SelectStatusForAuctions(statuses, &chosen));
}

}  // namespace
