// The batch window and its import preview, driven as a seller sees them on the
// offscreen platform: the rows of the grid, the modes of a preview and its Finish,
// deleting, saving, automatic saving and closing.
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "AppTestEnv.h"
#include "BatchTestSites.h"
#include "CatalogueTestFiles.h"
#include "TestRoot.h"
#include "app/CGblSite.h"
#include "app/CGblSiteList.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CKyAppConst.h"
#include "app/CStatistics.h"
#include "app/ClipboardFormats.h"
#include "app/KyGlobals.h"
#include "controls/CtlTableNEW.h"
#include "controls/TableEvents.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/host/Utilities.h"
#include "foundation/items/IAllocItem.h"
#include "foundation/records/CDatFieldCurrency.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "foundation/storage/CSplitWriter.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "listings/CUsrInvItem.h"
#include "listings/CUsrInvList.h"
#include "listings/IForeignBatchConverter.h"
#include "shell/CTransferData.h"
#include "shell/FormRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/Utilities.h"
#include "shell/frmMainMDI.h"
#include "windows/BatchRowData.h"
#include "windows/BatchWindowTexts.h"
#include "windows/frmBatchManager.h"
#include "ShellAnswers.h"
#include "TestPaths.h"

using namespace ky;

namespace {

// The factory is asked for again on each call, so the pointer belongs to the application that the
// current test started. It is null if the factory does not implement IAllocItem, and the callers
// here use it unchecked.
IAllocItem* alloc() { return dynamic_cast<IAllocItem*>(KyGlobals::KyApp().ItemFactory().get()); }

// Another program's batch file as the converter hands it over: the given records.
class FakeConverter : public IForeignBatchConverter {
 public:
  // The records are held as text and parsed when GetXML is called, so a test can hand over text of
  // its own making without a real foreign file.
  explicit FakeConverter(QString xml) : m_xml(std::move(xml)) {}
  // The path is ignored: what the window shows comes from the text given to the constructor. Text
  // that pugixml cannot parse gives null, the same result a converter gives for a file it cannot
  // read.
  std::shared_ptr<pugi::xml_document> GetXML(const QString&) override {
    auto doc = std::make_shared<pugi::xml_document>();
    // The UTF-8 bytes need a name of their own so that they outlive the load_buffer call. pugixml
    // copies the buffer there, so the document stays usable after the bytes are gone.
    const QByteArray b = m_xml.toUtf8();
    if (!doc->load_buffer(b.constData(), size_t(b.size()))) return nullptr;
    return doc;
  }
  // Says that the seller did not break the import off. The test of files that do not load
  // overrides this to tell a cancelled import from a failed one.
  bool BCancelPressed() const override { return false; }
  bool ValidationChangedValues() const override { return false; }

 private:
  QString m_xml;
};

using Answers = ky::test::ShellAnswers;

// Starts the application and the main window afresh for each test and replaces what would need a
// person: the file dialog returns chosenPath, and the questions of the shell are recorded in
// answers.asked and answered with answers.answer. The helpers make batch files and foreign records
// by title, with an empty title standing for a record that fails its checks.
class BatchWindow : public ::testing::Test {
 protected:
  // The order counts: the main window is built from the configuration of the running application,
  // and the batch services are installed on that main window before a test opens a batch.
  void SetUp() override {
    ASSERT_TRUE(test::startBatchTestApp(root.path()));
    main = std::make_unique<frmMainMDI>(KyGlobals::KyApp().cfg());
    frmBatchManager::InstallServices(*main);
    // The chooser stands in for the Save As dialog. It notes the proposed name on every call, so
    // the length of proposedNames tells how often the seller would have been asked. The lambda
    // holds the fixture's address, which is why TearDown replaces it.
    frmBatchManager::setFileChooser([this](QWidget*, const QString& proposed, const QString&, int& filter) {
      proposedNames << proposed;
      filter = chosenFilter;
      return chosenPath;
    });
  }
  // The hooks are static and their lambdas refer to the fixture or to a test's locals, so they are
  // emptied first. The main window goes next, then the objects that Qt was told to delete later,
  // and the application last, since the windows use it until their end.
  void TearDown() override {
    frmBatchManager::setFileChooser({});
    frmBatchManager::setEditorOpener({});
    frmBatchManager::setInventoryPasteChooser({});
    frmBatchManager::setInventoryEditorOpener({});
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KyGlobals::KyAppCleanup();
  }

  QString path(const QString& name) const { return root.filePath(name); }

  // A valid eBay listing with the given title ("" makes it invalid), one dollar.
  std::shared_ptr<CUsrBatchItem> listing(CUsrBatchList& list, const QString& title) {
    // The valid listing is built once for a test and then serves as the pattern for every further
    // listing, so two listings differ in their title and in whatever the test sets afterwards.
    if (!model) {
      model = test::validBatchItem(QStringLiteral("ebay"));
      model->StartBid()->SetRawValue(QStringLiteral("1.00"));
      model->shipping_1_amount()->SetRawValue(QStringLiteral("5.00"));
    }
    // The new item is not part of the batch yet. The caller may still change fields, then calls
    // CommitAdd and releases the item with iunlocko, in that order.
    std::shared_ptr<CUsrBatchItem> item = list.NewItem(nullptr, false, true);
    if (!item) return nullptr;
    item->Paste(*model);
    // Set after Paste, because Paste brings the pattern's own values with it and the title asked
    // for has to be the last one written.
    item->title()->SetRawValue(title);
    return item;
  }
  // A batch file of the given titles ("" an invalid record).
  QString batchFile(const QString& name, const QStringList& titles) {
    // The file is made by a list without a window, so nothing of it is registered with the main
    // window when the test opens it. The tests with an empty title rely on this Save writing such
    // a record too.
    auto list = std::make_shared<CUsrBatchList>();
    list->LoadNew();
    for (const QString& t : titles) {
      auto item = listing(*list, t);
      item->CommitAdd();
      alloc()->iunlocko(item, false);
    }
    const QString file = path(name);
    EXPECT_TRUE(list->Save(file, true));
    // The allocator is cleaned up by the list's file name, so the name is read while the list
    // still has it, before ObjectCleanup.
    alloc()->icleanup(list->FileName());
    list->ObjectCleanup();
    return file;
  }
  // Another program's file of the given titles: its records as the converter gives them.
  std::shared_ptr<FakeConverter> foreignRecords(const QStringList& titles) {
    // This list is never saved. It serves to turn listings into the XML of records, so the fake
    // import carries the same fields as a real batch.
    auto list = std::make_shared<CUsrBatchList>();
    list->LoadNew();
    // The keys of a new list count from 0, so the next free key equals the number of titles: five
    // titles take 0 to 4 and NextKey is 5. With no titles the result is still a well-formed
    // document, holding no records.
    QString xml = QStringLiteral("<BatchList><NextKey>%1</NextKey>").arg(titles.size());
    for (const QString& t : titles) {
      auto item = listing(*list, t);
      item->CommitAdd();
      alloc()->iunlocko(item, false);
    }
    // The records in the list's order, as the readers of other programs write them.
    CUtlXMLWriter w;
    for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE)) {
      auto d = std::make_shared<DictionaryObject>();
      // One writer serves the whole loop. It is started anew for each record, so the text taken
      // from the dictionary holds that one record and not the ones before it as well.
      w.init();
      i->WriteXML(w, d.get());
      xml += d->dict.item(QStringLiteral("xml")).toString();
    }
    alloc()->icleanup(list->FileName());
    list->ObjectCleanup();
    return std::make_shared<FakeConverter>(xml + QStringLiteral("</BatchList>"));
  }
  // Reads the titles as the grid shows them, in the shown order, so it reflects a sort or a
  // deletion in the window and not just the state of the list behind it.
  static QStringList gridTitles(frmBatchManager& w) {
    QStringList out;
    // Grid rows count from 1 and model rows from 0, hence the r - 1 below. Column 2 of the model
    // holds the title.
    for (int r = 1; r <= w.grid()->NumRows(); ++r)
      out << w.grid()->model()->index(r - 1, 2).data().toString();
    return out;
  }
  // Counters grow over the life of the application, so callers compare the values before and after
  // a step. A counter that was not written yet reads as 0, and -1 says that the statistics object
  // is of another kind.
  static qint64 counter(STATISTICS_CATEGORY c) {
    auto stats = std::dynamic_pointer_cast<CStatistics>(KyGlobals::KyApp().Statistics());
    return stats ? stats->counters().item(CStatistics::CounterName(c), Variant(0)).toLong() : -1;
  }
  // A stream of the batch file, read through the list that has the file.
  static QString stream(CUsrBatchList& list, const QString& name) {
    // The marker text tells a list without a file apart from a stream that is there but empty, and
    // it shows up readably in a failed comparison.
    const std::shared_ptr<CSplitWriter> w = list.GetSplitWriter();
    return w ? w->DoRead(name) : QStringLiteral("<no file>");
  }
  // The titles of a batch file, read by a list of its own.
  static QStringList fileTitles(const QString& file) {
    // A list separate from the window's own reads what really reached the disk, not what the
    // window still holds in memory. A file that does not load gives an empty list of titles.
    auto list = std::make_shared<CUsrBatchList>();
    QStringList out;
    if (list->Load(file))
      for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE))
        out << std::dynamic_pointer_cast<CUsrBatchItem>(i)->title()->text();
    alloc()->icleanup(list->FileName());
    list->ObjectCleanup();
    // Sorted, so that callers compare the contents of the file without depending on the order in
    // which the records are read.
    out.sort();
    return out;
  }
  // Finds a widget at any depth below w by its object name. The result is null if the name is
  // unknown or belongs to a widget of another type, so renaming a control in the window breaks
  // these tests at the point of use.
  template <class T>
  static T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
  }

  // Declared first and therefore destroyed last, after the window and the items that work with
  // files below it.
  test::TestRoot root;
  test::RecordedQuestions coreQuestions;
  test::FakeValidationHost host;
  // Records each question put to the seller in asked and replies with answer. Tests clear asked
  // before a step so that earlier questions do not count for it.
  Answers answers;
  std::unique_ptr<frmMainMDI> main;
  std::shared_ptr<CUsrBatchItem> model;
  // What the chooser returns as the seller's choice. An empty path plays the seller who cancels
  // the dialog.
  QString chosenPath;
  // The file type picked in the dialog: 1 for the usual batch file, 2 in the test that saves in
  // the old layout.
  int chosenFilter = 1;
  QStringList proposedNames;
};

// ----- the rows

TEST_F(BatchWindow, RowRecordsShowWhatTheListingSays) {
  // A fixed time takes the place of the clock, so "a minute ago" (11:59) and "to come" (2030) fall
  // on the same side of it whenever the test runs.
  bool ok = false;
  const DateValue now = KyGlobals::ServerToVbDate(QStringLiteral("2026-06-01 12:00:00"), &ok);
  ASSERT_TRUE(ok);
  // Each case changes one valid eBay listing through set and names just the cells that the change
  // should show in, as pairs of cell number and text.
  struct Case {
    const char* name;
    std::function<void(CUsrBatchItem&)> set;
    std::vector<std::pair<int, QString>> cells;
  };
  // Some cells come in pairs, one for the eye and one to sort by. A launch of 2030-01-02 15:04
  // shows "Jan 2 2030 @ 3:04 PM Pacific Time" in cell 7 and 203001021504 in cell 14: year, month,
  // day, hour and minute, so that text order is time order. A launch that is due has an empty sort
  // cell. Durations work the same way with cells 5 and 13.
  const std::vector<Case> cases = {
      {"a launch of now", [](CUsrBatchItem& i) { i.launch()->SetRawValue(QStringLiteral("now")); },
       {{7, QStringLiteral("Next Upload")}, {14, QString()}}},
      {"no launch", [](CUsrBatchItem& i) { i.launch()->SetRawValue(QString()); }, {{7, QStringLiteral("Not set")}}},
      {"a launch a minute ago", [](CUsrBatchItem& i) { i.launch()->SetRawValue(QStringLiteral("2026-06-01 11:59:00")); },
       {{7, QStringLiteral("Next Upload")}, {14, QString()}}},
      {"a launch to come", [](CUsrBatchItem& i) { i.launch()->SetRawValue(QStringLiteral("2030-01-02 15:04:00")); },
       {{7, QStringLiteral("Jan 2 2030 @ 3:04 PM Pacific Time")}, {14, QStringLiteral("203001021504")}}},
      {"one day", [](CUsrBatchItem& i) { i.Duration()->SetRawValue(Variant(1)); },
       {{5, QStringLiteral("1 day")}, {13, Utilities::LongSortKey(1)}}},
      {"seven days", [](CUsrBatchItem& i) { i.Duration()->SetRawValue(Variant(7)); }, {{5, QStringLiteral("7 days")}}},
      {"an eBay Store listing for good",
       [](CUsrBatchItem& i) {
         // With the "store" price type the duration cell is taken from ebay_st_duration in the
         // site's dictionary, not from the Duration field. "GTC" is shown as it stands.
         i.FixedPrice()->SetRawValue(QStringLiteral("store"));
         i.SiteSpecific()->Dict().setItem(QStringLiteral("ebay_st_duration"), QStringLiteral("GTC"));
       },
       {{5, QStringLiteral("GTC")}, {6, QStringLiteral("eBay Store")}}},
      {"an eBay Store listing for 30 days",
       [](CUsrBatchItem& i) {
         // The same dictionary entry with a number is shown with its unit: "30" becomes "30 days".
         i.FixedPrice()->SetRawValue(QStringLiteral("store"));
         i.SiteSpecific()->Dict().setItem(QStringLiteral("ebay_st_duration"), QStringLiteral("30"));
       },
       {{5, QStringLiteral("30 days")}}},
      {"an eBay Store listing without its duration",
       [](CUsrBatchItem& i) {
         i.FixedPrice()->SetRawValue(QStringLiteral("store"));
         // Without the entry the duration cell is empty. It does not fall back on the Duration
         // field that the valid listing carries.
         i.SiteSpecific()->Dict().RemoveAll();
       },
       {{5, QString()}}},
      {"a site the catalogue lacks", [](CUsrBatchItem& i) { i.site()->SetRawValue(QStringLiteral("nosuchsite")); },
       {{6, QStringLiteral("Unknown")}}},
      {"a store row",
       [](CUsrBatchItem& i) {
         // The site decides before the other fields do: although a launch in 2030 is set, cell 7
         // shows "-" like the other cells that do not apply to a store row.
         i.site()->SetRawValue(QStringLiteral("ky_sf"));
         i.launch()->SetRawValue(QStringLiteral("2030-01-02 15:04:00"));
       },
       {{2, QStringLiteral("-")}, {4, QStringLiteral("-")}, {5, QStringLiteral("-")}, {7, QStringLiteral("-")},
        {10, QStringLiteral("-")}, {12, QStringLiteral("-")}}},
      {"an upload status", [](CUsrBatchItem& i) { i.status()->SetRawValue(QStringLiteral("Sent")); },
       {{8, Utilities::SyncStatusKey(QStringLiteral("Sent"))}}},
  };
  // Every case starts from a fresh valid listing, so a change made by one case cannot reach the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = test::validBatchItem(QStringLiteral("ebay"));
    c.set(*item);
    const QStringList cells = BatchRowData::Build(*item, now);
    // Checked with ASSERT because the cells are indexed below, and a short row would otherwise be
    // read past its end.
    ASSERT_EQ(cells.size(), BatchRowData::kCells);
    for (const auto& [cell, text] : c.cells) EXPECT_EQ(cells[cell], text) << "cell " << cell;
  }

  // Two close prices: the starting prices sort apart, the buy-it-now prices together.
  auto a = test::validBatchItem(QStringLiteral("ebay"));
  auto b = test::validBatchItem(QStringLiteral("ebay"));
  for (auto& [item, amount] : {std::pair{a, QStringLiteral("9.50")}, std::pair{b, QStringLiteral("9.60")}}) {
    item->StartBid()->SetRawValue(amount);
    item->BuyNowPrice()->SetRawValue(amount);
  }
  const QStringList ra = BatchRowData::Build(*a, now), rb = BatchRowData::Build(*b, now);
  // The cells are compared as text, as a sort by the companion column does. Cell 9 must tell 9.50
  // from 9.60, while cell 12 gives one and the same key for both amounts.
  EXPECT_LT(ra[9], rb[9]);
  EXPECT_EQ(ra[12], rb[12]);
}

// The prices are chosen so that text order and number order differ: as text "12.00" comes before
// "9.50", while the seller expects 9.50, 9.60, 12.00. The second half uses a bare table without a
// batch, because what it checks is the width of the numbering column.
TEST_F(BatchWindow, SortingByPriceAndTheNumberingOfALargeBatch) {
  auto* w = frmBatchManager::NewBatchManager(*main);
  ASSERT_NE(w, nullptr);
  auto list = w->UsrBatchList();
  for (const QString& amount : {QStringLiteral("9.60"), QStringLiteral("12.00"), QStringLiteral("9.50")}) {
    auto item = listing(*list, QStringLiteral("Lamp ") + amount);
    // Replaces the one dollar that listing() gives every item. It has to happen before CommitAdd,
    // which is when the row enters the grid.
    item->StartBid()->SetRawValue(amount);
    item->CommitAdd();
    alloc()->iunlocko(item, false);
  }
  // The rows arrive through CommitAdd alone, with no refresh in between. Without three of them the
  // order checked below would mean nothing.
  ASSERT_EQ(w->grid()->NumRows(), 3);
  // "Starting Price" (grid column 3) sorts by its companion, not by its text.
  w->grid()->model()->headerClick(3);
  EXPECT_EQ(gridTitles(*w), (QStringList{QStringLiteral("Lamp 9.50"), QStringLiteral("Lamp 9.60"),
                                         QStringLiteral("Lamp 12.00")}));

  // 40,000 rows: every number of the numbering column shows whole.
  CtlTableNEW grid;
  grid.AddCol(QStringLiteral("Title"));
  // The width without rows, kept to show that the column grows with the rows and shrinks back
  // after DeleteAll.
  const int narrow = grid.grid()->columnWidth(1);
  for (int i = 0; i < 40000; ++i) grid.AddRow(QStringLiteral("BatchItem%1").arg(i), nullptr, {QStringLiteral("x")});
  // Measured a little beyond the last row: 40,000 rows give "40049", which leaves room for some
  // rows more. The 4 added below is space in pixels around the digits.
  const QString widest = QString::number(grid.NumRows() + 49);
  const int needed = QFontMetrics(grid.grid()->font()).horizontalAdvance(widest);
  EXPECT_GE(grid.grid()->columnWidth(1), needed + 4) << widest.toStdString();
  EXPECT_GT(grid.grid()->columnWidth(1), narrow);
  grid.DeleteAll();
  EXPECT_EQ(grid.grid()->columnWidth(1), narrow);
}

// ----- the import preview

TEST_F(BatchWindow, PreviewModesStartRowAndLeaveOut) {
  // One import from opening to closing. loaded is the mode right after opening: 0 an ordinary
  // batch window, 1 a preview with invalid records, 2 a preview whose records are all valid and
  // which asks for the start row.
  struct Case {
    const char* name;
    bool native;
    QStringList titles;  // "" an invalid record
    QString startRow;
    bool leaveOut;
    qint32 loaded;
    // One entry for each click on Finish, so an empty list means that Finish is not pressed. {2,
    // 0} reads: the first click leaves the invalid records out and moves on to the start row, the
    // second ends the preview.
    std::vector<qint32> afterFinish;  // the mode after each Finish
    QStringList left;                 // the listings in the end
    QString fileName;
    STATISTICS_CATEGORY batches, items;
    // The number that the item counter should grow by, with the batch counter growing by one. With
    // -1 neither counter may move.
    qint64 countedItems;  // -1: no statistics
  };
  const QStringList five = {"Lamp", "Vase", "Clock", "Rug", "Mirror"};
  // Take "left out from the second": the first Finish drops the record without a title and goes to
  // mode 2, the second ends the preview. Lamp lies before the start row, so Clock and Rug stay and
  // two items are counted. The file's ending picks the counters: .mrl has its own pair and .mdb
  // uses the other, while the program's own .kyb files count nothing.
  const std::vector<Case> cases = {
      {"five valid records", false, five, "1", false, 2, {0}, five, "auctions.mrl", STAT_MRL_BATCH_COUNT,
       STAT_MRL_ITEM_COUNT, 5},
      {"five valid records from the third", false, five, "3", false, 2, {0}, {"Clock", "Rug", "Mirror"},
       "other.mdb", STAT_BLACK_BATCH_COUNT, STAT_BLACK_ITEM_COUNT, 3},
      {"two invalid records, kept", false, {"Lamp", "", "Clock", ""}, "1", false, 1, {1}, {"Lamp", "", "Clock", ""},
       "other.mdb", STAT_BLACK_BATCH_COUNT, STAT_BLACK_ITEM_COUNT, -1},
      {"two invalid records, left out", false, {"Lamp", "", "Clock", ""}, "1", true, 1, {2, 0}, {"Lamp", "Clock"},
       "other.mdb", STAT_BLACK_BATCH_COUNT, STAT_BLACK_ITEM_COUNT, 2},
      {"left out from the second", false, {"Lamp", "", "Clock", "Rug"}, "2", true, 1, {2, 0}, {"Clock", "Rug"},
       "other.mdb", STAT_BLACK_BATCH_COUNT, STAT_BLACK_ITEM_COUNT, 2},
      {"an empty file", false, {}, "1", false, 0, {}, {}, "empty.mdb", STAT_BLACK_BATCH_COUNT,
       STAT_BLACK_ITEM_COUNT, -1},
      {"a valid batch file", true, {"Lamp", "Vase"}, "1", false, 0, {}, {"Lamp", "Vase"}, "own.kyb",
       STAT_BLACK_BATCH_COUNT, STAT_BLACK_ITEM_COUNT, -1},
      {"a batch file with an invalid record", true, {"Lamp", "", "Vase"}, "1", true, 1, {2, 0}, {"Lamp", "Vase"},
       "own.kyb", STAT_BLACK_BATCH_COUNT, STAT_BLACK_ITEM_COUNT, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the file is opened, since the cases share one application and the counters
    // carry over from case to case.
    const qint64 batchesBefore = counter(c.batches), itemsBefore = counter(c.items);
    frmBatchManager* w = nullptr;
    if (c.native) {
      w = frmBatchManager::OpenBatch(*main, batchFile(c.fileName, c.titles));
    } else {
      // The file has to be there, but its bytes are of no account: the records come from the
      // converter passed along with it.
      test::putFileBytes(path(c.fileName), "records of another program");
      w = frmBatchManager::OpenBatch(*main, path(c.fileName), foreignRecords(c.titles));
    }
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Behavior(), c.loaded);
    // Both preview modes count as validating. Code that must tell them apart has to ask Behavior
    // instead.
    EXPECT_EQ(w->IsValidator(), c.loaded != 0);
    EXPECT_EQ(w->windowTitle(), c.loaded != 0 ? QStringLiteral("Convert Batch") : w->BatchTitle());
    if (c.loaded != 0) {
      // The main window is not shown in this test, so isVisible() would be false for everything.
      // isVisibleTo asks whether the button would appear if its window did.
      EXPECT_TRUE(child<QPushButton>(*w, "btnFinish")->isVisibleTo(w));
      EXPECT_FALSE(child<QPushButton>(*w, "cmdNew")->isVisibleTo(w));
      // The choice to leave invalid records out is offered in mode 1, where there are some. In
      // mode 2 every record is valid and the box is hidden.
      EXPECT_EQ(child<QCheckBox>(*w, "chkDoNot")->isVisibleTo(w), c.loaded == 1);
      EXPECT_EQ(child<QLabel>(*w, "lbText")->text(),
                c.loaded == 1 ? BatchWindowTexts::Mode1() : BatchWindowTexts::Mode2());
      // Sorting is off in a preview, so the rows stay in the order of the file. The start row
      // counts rows in that order, and the check below matches each row to its title by position.
      EXPECT_FALSE(w->grid()->AllowSort());
      // Invalid records are black on yellow.
      for (int r = 1; r <= w->grid()->NumRows(); ++r)
        EXPECT_EQ(w->grid()->RowColorBack(r) == QColor(255, 255, 0), c.titles.value(r - 1).isEmpty()) << r;
    }
    // Set in every case, also where the box is hidden, to show that it has no effect on a file
    // without invalid records.
    child<QCheckBox>(*w, "chkDoNot")->setChecked(c.leaveOut);
    auto* start = child<QLineEdit>(*w, "startRowEdit");
    for (size_t i = 0; i < c.afterFinish.size(); ++i) {
      // Typed once, before the first click. In the cases with two clicks the window itself has to
      // keep the number until the second one uses it.
      if (i == 0) start->setText(c.startRow);
      QTest::mouseClick(child<QPushButton>(*w, "btnFinish"), Qt::LeftButton);
      EXPECT_EQ(w->Behavior(), c.afterFinish[i]) << "after Finish " << i + 1;
    }
    QStringList left = gridTitles(*w);
    EXPECT_EQ(left, c.left);
    if (w->Behavior() == 0) {
      EXPECT_TRUE(child<QPushButton>(*w, "cmdNew")->isVisibleTo(w));
      EXPECT_TRUE(w->grid()->AllowSort());
      EXPECT_EQ(w->windowTitle(), w->BatchTitle());
    }
    // A finished import counts as one batch. Where invalid records were kept the preview is not
    // over, so nothing is counted.
    EXPECT_EQ(counter(c.batches) - batchesBefore, c.countedItems >= 0 ? 1 : 0);
    EXPECT_EQ(counter(c.items) - itemsBefore, std::max<qint64>(c.countedItems, 0));
    // A preview closes without a question; an opened batch asks only when it holds
    // changes (a converted batch has no file yet).
    const bool changed = w->HasUnsavedChanges();
    if (c.native && c.afterFinish.empty()) {
      EXPECT_FALSE(changed);
    }
    if (!c.native && w->Behavior() == 0 && !c.left.isEmpty()) {
      EXPECT_TRUE(changed);
    }
    answers.asked.clear();
    // Yes lets a close go through if it asks, so the window is gone at the end of the case
    // whichever way it went.
    answers.answer = ShellMessages::Answer::Yes;
    w->FileClose();
    // A question needs both an ordinary batch window and changes. The case with kept invalid
    // records ends in mode 1 and therefore closes silently even if its list has changes.
    EXPECT_EQ(!answers.asked.isEmpty(), w->Behavior() == 0 && changed);
    // The window is deleted later by the event loop, which does not run here by itself. Sending
    // the pending deletions makes it happen now, before the registry is checked and the next case
    // opens its file.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->registry().batches().isEmpty());
  }
}

TEST_F(BatchWindow, TheStartRowIsPutBackIntoRangeAndCancelDiscards) {
  test::putFileBytes(path("five.mdb"), "records of another program");
  frmBatchManager* w =
      frmBatchManager::OpenBatch(*main, path("five.mdb"), foreignRecords({"Lamp", "Vase", "Clock", "Rug", "Mirror"}));
  ASSERT_NE(w, nullptr);
  auto* start = child<QLineEdit>(*w, "startRowEdit");
  // Below the range and text that is no number both give 1, and above it the number of records,
  // here 5. A fraction is rounded and not cut off: 2.6 becomes 3.
  for (const auto& [typed, shown] : std::vector<std::pair<QString, QString>>{
           {"0", "1"}, {"abc", "1"}, {"99", "5"}, {"3", "3"}, {"2.6", "3"}}) {
    start->setText(typed);
    w->NormalizeStartRow();
    EXPECT_EQ(start->text(), shown) << typed.toStdString();
  }
  // Finish with a start row beyond the records is refused until it is put back.
  start->setText(QStringLiteral("9"));
  // Called directly, so the entry is not put back into range beforehand. All five records must
  // survive the refusal.
  w->Finish();
  EXPECT_EQ(w->Behavior(), 2);
  EXPECT_EQ(w->grid()->NumRows(), 5);
  answers.asked.clear();
  // Cancel throws the preview away without asking, as there is no work of the seller's in it yet.
  QTest::mouseClick(child<QPushButton>(*w, "btnCancel"), Qt::LeftButton);
  EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join('|').toStdString();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main->registry().batches().isEmpty());
}

// A batch file that does not load is named to the seller, whether it came through
// File > Open or the command line (both the main window's OpenBatchFile) or straight
// to the batch window; no window appears and the file stays as it was. A cancelled
// import of another program's file is no error.
TEST_F(BatchWindow, ABatchFileThatDoesNotLoadIsNamedAndOpensNoWindow) {
  // Starts as a sound batch file, so that the damage made below is the one reason for it not to
  // load.
  const QString file = batchFile("damaged.kyb", {"Lamp", "Vase"});
  {
    // The writer has a block of its own and is closed in it, so the damage is on the disk before
    // the bytes are read for comparison.
    CSplitWriter w;
    w.init(file, QStringLiteral("batch"));
    ASSERT_TRUE(w.OpenStorage(QStringLiteral("batch")));
    // The header is cut off in the middle of its XML while the storage around it stays whole. The
    // file therefore opens as a container and fails at its contents, whereas notes.kyb below fails
    // at the container already.
    ASSERT_TRUE(w.DoWrite(CUsrBatchList::kHeaderStream, QStringLiteral("<BatchList><NextKey>")));
    w.CloseStorage();
  }
  test::putFileBytes(path("notes.kyb"), "no compound file at all");
  // Read after the damage was done. The comparison at the end shows that a failed opening writes
  // nothing into the file.
  const QByteArray before = test::fileBytes(file);
  // Two broken files by two ways in, which makes four openings that must all end alike.
  for (const QString& broken : {file, path("notes.kyb")}) {
    for (const bool throughMain : {true, false}) {
      SCOPED_TRACE((broken + (throughMain ? QStringLiteral(" through the main window") : QString())).toStdString());
      answers.asked.clear();
      if (throughMain)
        EXPECT_FALSE(main->OpenBatchFile(broken));
      else
        EXPECT_EQ(frmBatchManager::OpenBatch(*main, broken), nullptr);
      // The whole list is compared, not just searched, so the message has to come exactly once. On
      // the way through the main window two layers see the failure, and a second report from
      // either would fail here.
      EXPECT_EQ(answers.asked, QStringList{QStringLiteral("QdPro: Error loading ") + broken});
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(main->registry().batches().isEmpty());
    }
  }
  EXPECT_EQ(test::fileBytes(file), before);

  // No window opens here either. What differs from a failure is BCancelPressed, which lets
  // OpenBatch stay silent instead of naming the file as broken.
  struct Cancelling : FakeConverter {
    Cancelling() : FakeConverter(QString()) {}
    bool BCancelPressed() const override { return true; }
  };
  test::putFileBytes(path("other.mdb"), "records of another program");
  answers.asked.clear();
  EXPECT_EQ(frmBatchManager::OpenBatch(*main, path("other.mdb"), std::make_shared<Cancelling>()), nullptr);
  EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join('|').toStdString();
}

// ----- deleting

TEST_F(BatchWindow, DeleteWithAnEditorOpenDeletesNothingAndOtherwiseAsksFirst) {
  // One batch serves for three refusals and one real deletion, so the counts checked after each
  // step also show that the step before left the batch whole.
  frmBatchManager* w = frmBatchManager::OpenBatch(*main, batchFile("three.kyb", {"Lamp", "Vase", "Clock"}));
  ASSERT_NE(w, nullptr);
  auto list = w->UsrBatchList();
  w->grid()->SetSelectedRows({1, 2, 3});
  // The size is asserted before open[1] is used for the editor below.
  auto open = w->SelectedItems();
  ASSERT_EQ(open.size(), 3u);
  // Any widget will do as an editor, because the registry goes by what is registered for an item.
  // The key it returns is needed to take the entry out again.
  QWidget editor;
  const QString key = main->registry().AddFormBatchItemEdit(&editor, open[1].get(), list.get(), false);
  QTest::mouseClick(child<QPushButton>(*w, "cmdDelete"), Qt::LeftButton);
  EXPECT_TRUE(answers.askedAbout(QStringLiteral("Item is open for editing.  Cannot delete.")));
  // One open listing among three stops the whole deletion: the two others are kept as well. Grid
  // and list are both checked, since each could lose a row without the other.
  EXPECT_EQ(w->grid()->NumRows(), 3);
  EXPECT_EQ(list->count(), 3);
  // Closing the batch is refused while the editor is open.
  answers.asked.clear();
  w->FileClose();
  EXPECT_TRUE(answers.askedAbout(BatchWindowTexts::EditorsOpen()));
  EXPECT_EQ(main->registry().batches().size(), 1);
  // The editor is taken out of the registry by hand, which clears the way for the deletions that
  // follow.
  main->registry().RemoveKey(key);

  // Without an editor the seller is asked; No keeps the listings.
  answers.asked.clear();
  answers.answer = ShellMessages::Answer::No;
  // The menu command, where the first attempt used the button. It asks about 3 listings, so the
  // selection has outlasted both refusals.
  w->EditMenuDelete();
  EXPECT_TRUE(answers.askedAbout(BatchWindowTexts::DeleteMany(3)));
  EXPECT_EQ(w->grid()->NumRows(), 3);
  answers.answer = ShellMessages::Answer::Yes;
  // Selects around the middle row, so a deletion that lost its place after removing row 1 would
  // take the wrong listing and not leave Vase.
  w->grid()->SetSelectedRows({1, 3});
  w->EditMenuDelete();
  EXPECT_EQ(gridTitles(*w), QStringList{QStringLiteral("Vase")});
  // The list is walked as well, because the grid could show the right row while the list still
  // held a deleted listing.
  QStringList kept;
  for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE))
    kept << std::dynamic_pointer_cast<CUsrBatchItem>(i)->title()->text();
  EXPECT_EQ(kept, QStringList{QStringLiteral("Vase")});
}

// More listings selected than the allocator's pool of walked listings holds (fifty
// by default): each selected listing is held as itself while the rest of the batch
// is read, copied once, and deleted; the listings not selected all stay.
TEST_F(BatchWindow, ACommandOnTheSelectionTakesEverySelectedListingWhateverThePoolHolds) {
  // The numbers are picked against the pool of fifty: the 60 selected listings alone exceed it,
  // and walking all 120 turns it over more than once.
  QStringList made;
  for (int n = 1; n <= 120; ++n) made << QStringLiteral("Item %1").arg(n);
  frmBatchManager* w = frmBatchManager::OpenBatch(*main, batchFile("many.kyb", made));
  ASSERT_NE(w, nullptr);
  auto list = w->UsrBatchList();
  // What the grid shows is the reference for selected and unselected listings, not the order in
  // which the titles were made.
  const QStringList shown = gridTitles(*w);
  ASSERT_EQ(shown.size(), 120);
  std::vector<int> rows;
  for (int r = 1; r <= 60; ++r) rows.push_back(r);
  w->grid()->SetSelectedRows(rows);
  const QStringList selected = shown.mid(0, 60), rest = shown.mid(60);
  // Takes pointers of either kind, the listings from SelectedItems as well as the plain objects of
  // a copy. A null one appears as an empty entry, so a lost listing shows in the failure text at
  // its place.
  auto titlesOf = [](const auto& items) {
    QStringList out;
    for (const auto& i : items) out << (i ? std::dynamic_pointer_cast<CUsrBatchItem>(i)->title()->text() : QString());
    return out.join(QLatin1Char('|')).toStdString();
  };
  auto text = [](const QStringList& l) { return l.join(QLatin1Char('|')).toStdString(); };
  {
    // What an edit of several listings holds while the seller types.
    const std::vector<std::shared_ptr<CUsrBatchItem>> held = w->SelectedItems();
    int walked = 0;
    for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE))
      ++walked;
    EXPECT_EQ(walked, 120);
    EXPECT_EQ(titlesOf(held), text(selected));
  }

  CTransferData& transfer = main->editTransfer();
  // The transfer object belongs to the main window and outlasts a command. It is emptied before
  // the copy so that the entries counted are from this copy, and again afterwards so that nothing
  // is held during the deletion.
  transfer.HardClear();
  w->EditMenuCopy(transfer);
  std::vector<ObjectRef> copies;
  for (const Variant& entry : *transfer.DataArr()) copies.push_back(entry.toObject());
  EXPECT_EQ(titlesOf(copies), text(selected));
  transfer.HardClear();

  answers.asked.clear();
  answers.answer = ShellMessages::Answer::Yes;
  QTest::mouseClick(child<QPushButton>(*w, "cmdDelete"), Qt::LeftButton);
  // The question names the full 60, which shows that the count comes from the selection and not
  // from what the pool holds.
  EXPECT_TRUE(answers.askedAbout(BatchWindowTexts::DeleteMany(60)));
  EXPECT_EQ(text(gridTitles(*w)), text(rest));
  QStringList kept;
  for (DatItemRef i = list->GetFirst(IAllocItem::kTNOPRESERVE); i; i = list->GetNext(IAllocItem::kTNOPRESERVE))
    kept << std::dynamic_pointer_cast<CUsrBatchItem>(i)->title()->text();
  // Both sides are sorted because the list may be walked in another order than the grid shows.
  // What matters is which listings are left.
  kept.sort();
  QStringList expected = rest;
  expected.sort();
  EXPECT_EQ(text(kept), text(expected));
}

// ----- saving

TEST_F(BatchWindow, ASavedBatchReopenedAndSavedAgainKeepsItsFileByteForByte) {
  frmBatchManager* w = frmBatchManager::NewBatchManager(*main);
  ASSERT_NE(w, nullptr);
  auto list = w->UsrBatchList();
  // Otherwise each CommitAdd would save by itself, and there would be no unsaved changes for the
  // steps below to work with.
  list->setAutoSave(false);
  for (const QString& t : {QStringLiteral("Lamp"), QStringLiteral("Vase"), QStringLiteral("Clock")}) {
    auto item = listing(*list, t);
    item->CommitAdd();
    alloc()->iunlocko(item, false);
  }
  EXPECT_TRUE(w->HasUnsavedChanges());
  // Read before the save, because the batch gets its name from the file afterwards, and what the
  // dialog should propose is the title of the new batch.
  const QString newTitle = list->title();
  chosenPath = path("three.kyb");
  w->FileSave();  // a new batch goes to Save As
  ASSERT_TRUE(QFileInfo::exists(chosenPath));
  EXPECT_EQ(proposedNames.value(0), newTitle);
  EXPECT_FALSE(w->HasUnsavedChanges());
  EXPECT_EQ(main->recentFiles().value(0), chosenPath);
  // The file is kept as a header stream and one stream for each listing, named by the number of
  // its key: 0.xml, 1.xml and 2.xml. Their texts are remembered here for comparison after the
  // second save.
  const QString header = stream(*list, CUsrBatchList::kHeaderStream);
  EXPECT_TRUE(header.contains(QStringLiteral("<NextKey>"))) << header.toStdString();
  QStringList items;
  for (int k = 0; k < 3; ++k) {
    items << stream(*list, QStringLiteral("%1.xml").arg(k));
    EXPECT_TRUE(items.last().contains(QStringLiteral("<BatchItem"))) << items.last().left(200).toStdString();
  }
  w->FileClose();
  // The closed window must really be gone. A file that is still open in a window is brought to the
  // front rather than read again, and the test needs it read from the disk.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Opened from the recent files, as the start-up opens the command line's batch.
  ASSERT_TRUE(main->OpenBatchFile(chosenPath));
  // OpenBatchFile tells just whether it worked, so the window is fetched from the registry, where
  // it is the one batch.
  auto* again = qobject_cast<frmBatchManager*>(main->registry().batches().value(0));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Behavior(), 0);
  EXPECT_EQ(gridTitles(*again).size(), 3);
  // Opening it a second time brings the same window up.
  EXPECT_TRUE(main->OpenBatchFile(chosenPath));
  EXPECT_EQ(main->registry().batches().size(), 1);
  auto reopened = again->UsrBatchList();
  reopened->setAutoSave(false);
  // Saved again as a whole (every listing rewritten), the file's texts stay as they were.
  for (DatItemRef i = reopened->GetFirst(IAllocItem::kTNOPRESERVE); i; i = reopened->GetNext(IAllocItem::kTNOPRESERVE))
    i->setIsModified(true);
  again->FileSave();
  EXPECT_EQ(stream(*reopened, CUsrBatchList::kHeaderStream), header);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(stream(*reopened, QStringLiteral("%1.xml").arg(k)), items[k]) << k;

  // Save As onto a file another batch window has open is refused.
  frmBatchManager* other = frmBatchManager::NewBatchManager(*main);
  ASSERT_NE(other, nullptr);
  // The second window gets a listing so that it has something to save, and the refusal can be put
  // down to the file name.
  auto item = listing(*other->UsrBatchList(), QStringLiteral("Rug"));
  item->CommitAdd();
  alloc()->iunlocko(item, false);
  answers.asked.clear();
  // chosenPath still names three.kyb, which the window "again" has open. Two windows on one file
  // would overwrite each other's listings, so the batch stays new and the header of the file is
  // compared to show it was not touched.
  other->FileSaveAs(true);
  EXPECT_TRUE(answers.askedAbout(BatchWindowTexts::FileIsOpen()));
  EXPECT_TRUE(other->BatchIsNew());
  EXPECT_EQ(stream(*reopened, CUsrBatchList::kHeaderStream), header);
}

TEST_F(BatchWindow, AnOldLayoutSaveIsAnExportAndTheWindowStaysOnItsFile) {
  frmBatchManager* w = frmBatchManager::OpenBatch(*main, batchFile("native.kyb", {"Lamp", "Vase"}));
  ASSERT_NE(w, nullptr);
  // File name and recent files are noted before the export, as both must be the same after it.
  const QString native = w->BatchFileName();
  const QStringList recent = main->recentFiles();
  chosenPath = path("export.kyb");
  // Picks the old layout in the dialog. The choice of file type is what makes this Save As an
  // export instead of a move to another file.
  chosenFilter = 2;
  w->FileSaveAs(true);
  ASSERT_TRUE(QFileInfo::exists(chosenPath));
  EXPECT_EQ(w->BatchFileName(), native);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("native.kyb"));
  EXPECT_EQ(main->recentFiles(), recent);
  // A later change is saved into the batch's own file, not into the export.
  auto list = w->UsrBatchList();
  list->setAutoSave(false);
  auto item = listing(*list, QStringLiteral("Clock"));
  item->CommitAdd();
  alloc()->iunlocko(item, false);
  w->FileSave();
  // The two listings of the file have the keys 0 and 1, so the one added now is written to 2.xml
  // of the batch's own file.
  EXPECT_TRUE(stream(*list, QStringLiteral("2.xml")).contains(QStringLiteral("Clock")));
  // The export holds the batch as it was, in the old layout.
  EXPECT_EQ(fileTitles(chosenPath), (QStringList{QStringLiteral("Lamp"), QStringLiteral("Vase")}));
}

TEST_F(BatchWindow, TheRecordedStatusesAreClearedOnlyByASaveThatSucceeded) {
  frmBatchManager* w = frmBatchManager::OpenBatch(*main, batchFile("status.kyb", {"Lamp", "Vase"}));
  ASSERT_NE(w, nullptr);
  auto list = w->UsrBatchList();
  list->setAutoSave(false);
  // The upload marks the first listing sent; the grid records the change.
  const int row = w->grid()->RowIndex(w->grid()->RowKey(1));
  // The listing is reached through its grid row, so the item changed and the row updated below are
  // sure to belong together.
  auto first = std::dynamic_pointer_cast<CUsrBatchItem>(w->grid()->RowObject(row, IAllocItem::kTNOPRESERVE));
  ASSERT_TRUE(first);
  first->status()->SetRawValue(QStringLiteral("Sent"));
  first->setIsModified(true);
  QStringList cells = BatchRowData::Build(*first, KyGlobals::NowAtServer());
  // The grid notes a changed status when it is handed new row data. Changing the field of the
  // listing alone would leave the record at zero.
  w->grid()->SetRowData(row, cells);
  ASSERT_EQ(w->grid()->GetSynchedStatus().Count(), 1);
  // A save the list refuses (an invalid listing) keeps the record for the next save.
  auto second = std::dynamic_pointer_cast<CUsrBatchItem>(w->grid()->RowObject(2, IAllocItem::kTNOPRESERVE));
  ASSERT_TRUE(second);
  // A listing without a title fails its checks, and that makes the list refuse the save. If the
  // record were cleared before the outcome is known, the "Sent" of the first listing would be lost
  // to the next save.
  second->title()->SetRawValue(QString());
  second->setIsModified(true);
  w->FileSave();
  EXPECT_EQ(w->grid()->GetSynchedStatus().Count(), 1);
  second->title()->SetRawValue(QStringLiteral("Vase"));
  w->FileSave();
  EXPECT_EQ(w->grid()->GetSynchedStatus().Count(), 0);
  // The stream is named by the number at the end of the listing's key: a key that ends in 0 is
  // found in 0.xml.
  const QString written = stream(*list, QStringLiteral("%1.xml").arg(Utilities::TrailingNumber(first->key())));
  EXPECT_TRUE(written.contains(QRegularExpression(QStringLiteral("<Status>\\s*Sent\\s*</Status>")))) << written.toStdString();
}

TEST_F(BatchWindow, AnAutomaticSaveThatCannotSaveSaysSoAndTheCloseAsks) {
  frmBatchManager* w = frmBatchManager::NewBatchManager(*main);
  ASSERT_NE(w, nullptr);
  auto list = w->UsrBatchList();
  list->setAutoSave(true);
  chosenPath.clear();  // the seller cancels the first save
  auto item = listing(*list, QStringLiteral("Lamp"));
  // The commit sets off the automatic save, and since the batch has no file yet, that save asks
  // for a name.
  item->CommitAdd();
  alloc()->iunlocko(item, false);
  EXPECT_EQ(proposedNames.size(), 1);
  // Two things change when the save fails: the list stops saving by itself, and the window
  // remembers that this was not the seller's own setting. The second one drives the notice.
  EXPECT_FALSE(list->AutoSave());
  EXPECT_TRUE(w->AutoSaveSuspended());
  auto* notice = child<QLabel>(*w, "lblAutoSaveOff");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisibleTo(w));
  EXPECT_EQ(notice->text(), BatchWindowTexts::AutoSaveOff());
  // Later changes do not ask again; the close asks, and No keeps the window.
  auto more = listing(*list, QStringLiteral("Vase"));
  more->CommitAdd();
  alloc()->iunlocko(more, false);
  EXPECT_EQ(proposedNames.size(), 1);
  // CancelExit tells whether leaving the program must be held back. It is true while this batch is
  // unsaved and false further down, once it has been saved by hand.
  EXPECT_TRUE(main->registry().CancelExit(false));
  answers.answer = ShellMessages::Answer::No;
  w->FileClose();
  EXPECT_TRUE(answers.askedAbout(QStringLiteral("Do you want to continue with exit?")));
  EXPECT_EQ(main->registry().batches().size(), 1);
  // Saving by hand ends the notice and switches nothing else on.
  chosenPath = path("kept.kyb");
  w->FileSave();
  EXPECT_FALSE(w->AutoSaveSuspended());
  EXPECT_FALSE(notice->isVisibleTo(w));
  EXPECT_FALSE(main->registry().CancelExit(false));
  // With a file the first automatic save is a Save As that keeps the item.
  frmBatchManager* auto2 = frmBatchManager::NewBatchManager(*main);
  auto2->UsrBatchList()->setAutoSave(true);
  chosenPath = path("auto.kyb");
  auto third = listing(*auto2->UsrBatchList(), QStringLiteral("Clock"));
  third->CommitAdd();
  alloc()->iunlocko(third, false);
  EXPECT_TRUE(QFileInfo::exists(chosenPath));
  // The counterpart of the cancelled dialog: when the first save finds a file, automatic saving
  // stays on and no notice is due.
  EXPECT_TRUE(auto2->UsrBatchList()->AutoSave());
  EXPECT_FALSE(auto2->AutoSaveSuspended());
}

// ----- copy, paste and drag

namespace {

// Gives the MIME type under which a clipboard format of this program travels, so the tests name
// formats just as the window does.
QString mimeOf(const QString& format) { return ClipboardFormats::mimeTypeForName(format); }

// The drag data another program would carry: the format's payload with its own token.
std::unique_ptr<QMimeData> foreignDrag(const QString& format, const QString& text) {
  auto data = std::make_unique<QMimeData>();
  // The token marks which running program a drag comes from. Adding 1 gives a payload that is well
  // formed in every respect but can never match this program's token.
  data->setData(mimeOf(format), Utilities::MakeDragPayload(text, Utilities::DragToken() + 1));
  return data;
}

// Drops data on a batch window's grid as Qt delivers a drop: the drag enters the
// grid, then is dropped there.
void dropOn(frmBatchManager& w, const QMimeData* data) {
  // Qt delivers drag events to the viewport of a table, not to the table itself. sendEvent works
  // at once, so the effect of the drop can be checked as soon as this function returns.
  QWidget* viewport = w.grid()->grid()->viewport();
  QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  QDropEvent drop(QPointF(30, 40), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
}

}  // namespace

TEST_F(BatchWindow, CopiesPastedIntoAnAutoSavingBatchAreSavedOnceEachWithNewKeys) {
  frmBatchManager* source = frmBatchManager::OpenBatch(*main, batchFile("source.kyb", {"Lamp", "Vase", "Clock"}));
  frmBatchManager* target = frmBatchManager::OpenBatch(*main, batchFile("target.kyb", {"Chair"}));
  ASSERT_TRUE(source && target);
  const auto list = target->UsrBatchList();
  list->setAutoSave(true);
  const QStringList sourceTitles = gridTitles(*source);
  // Takes Lamp and Clock and passes over Vase, so the test also shows that the copy follows the
  // selection.
  source->grid()->SetSelectedRows({1, 3});
  CTransferData& transfer = main->editTransfer();
  transfer.HardClear();
  source->EditMenuCopy(transfer);
  ASSERT_EQ(transfer.dataTypeHeld(), CTransferData::kBatchItems);
  ASSERT_EQ(transfer.DataArr()->count(), 2);
  // The copies carry an upload identity and status, which the pasted listings lose.
  for (const Variant& entry : *transfer.DataArr()) {
    // Changes the copies in the transfer object, not the listings of the source batch, which is
    // checked to be unmodified at the end.
    auto copy = std::dynamic_pointer_cast<CUsrBatchItem>(entry.toObject());
    ASSERT_TRUE(copy);
    copy->luid()->SetRawValue(QStringLiteral("110042"));
    copy->status()->SetRawValue(QStringLiteral("Sent"));
  }
  // Each listing is in the file as soon as it is added: read its stream there and then.
  QStringList keys, savedOnAdd;
  // The lambda writes to keys and savedOnAdd by reference, so both have to live as long as the
  // list can still add listings. Reading the stream inside the signal proves that the save came
  // with that very addition and not in one go at the end.
  QObject::connect(list.get(), &CUsrBatchList::ChildAdded, [&](CUsrBatchItem* item) {
    keys << item->key();
    savedOnAdd << stream(*list, QStringLiteral("%1.xml").arg(Utilities::TrailingNumber(item->key())));
  });
  const QString chairKey = list->GetFirst(IAllocItem::kTNOPRESERVE)->key();
  answers.asked.clear();
  frmBatchManager::PasteResult result = target->PasteTransfer(transfer);
  EXPECT_EQ(result.added, 2);
  EXPECT_FALSE(result.failed);
  EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(keys.size(), 2);
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_FALSE(keys.contains(chairKey));
  QStringList titles = gridTitles(*target);
  titles.sort();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Chair"), QStringLiteral("Clock"), QStringLiteral("Lamp")}));
  for (const QString& written : savedOnAdd) {
    SCOPED_TRACE(written.toStdString());
    EXPECT_TRUE(written.contains(QStringLiteral("Lamp")) || written.contains(QStringLiteral("Clock")));
    EXPECT_FALSE(written.contains(QStringLiteral("110042"))) << "a pasted listing has no upload identity";
    // The copies said "Sent", the saved listings say "Valid": the paste has dropped the old
    // status. The pattern allows for white space that the writer may put around the text.
    EXPECT_TRUE(written.contains(QRegularExpression(QStringLiteral("<Status>\\s*Valid\\s*</Status>"))));
  }
  EXPECT_FALSE(list->IsModified()) << "nothing is left to save";
  EXPECT_FALSE(target->HasUnsavedChanges());
  // The copies stay in the transfer object: a second paste adds two more, again new.
  result = target->PasteTransfer(transfer);
  EXPECT_EQ(result.added, 2);
  ASSERT_EQ(keys.size(), 4);
  // A set drops duplicates, so a size of 4 proves that no key was given out twice across both
  // pastes.
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 4);
  EXPECT_EQ(target->grid()->NumRows(), 5);
  // The source batch is as it was.
  EXPECT_EQ(gridTitles(*source), sourceTitles);
  EXPECT_FALSE(source->UsrBatchList()->IsModified());
  transfer.HardClear();
  // The batch file holds the five listings when read again.
  const QString file = list->FileName();
  target->FileClose();
  EXPECT_EQ(fileTitles(file), (QStringList{QStringLiteral("Chair"), QStringLiteral("Clock"), QStringLiteral("Clock"),
                                           QStringLiteral("Lamp"), QStringLiteral("Lamp")}));
}

TEST_F(BatchWindow, DropsAreTakenFromThisProgramOnlyAndNeverOntoTheirOwnBatch) {
  // The folder must be there before batchFile can save into it.
  QDir(root.path()).mkpath(QStringLiteral("other"));
  frmBatchManager* source = frmBatchManager::OpenBatch(*main, batchFile("stock.kyb", {"Lamp", "Vase"}));
  // Another batch of the same title, from another folder.
  frmBatchManager* twin = frmBatchManager::OpenBatch(*main, batchFile("other/stock.kyb", {"Chair"}));
  // The record without a title makes this one open as a preview, which is needed as a target that
  // refuses drops.
  frmBatchManager* preview = frmBatchManager::OpenBatch(*main, batchFile("preview.kyb", {"Desk", ""}));
  ASSERT_TRUE(source && twin && preview);
  ASSERT_EQ(twin->BatchTitle(), source->BatchTitle());
  ASSERT_EQ(preview->Behavior(), frmBatchManager::kInvalidRecords);
  // Without automatic saving the dropped listings stay unsaved, and that is how the test sees them
  // as changes in the target.
  source->UsrBatchList()->setAutoSave(false);
  twin->UsrBatchList()->setAutoSave(false);
  const qint32 copy = TableEvents::kEffectCopy, none = TableEvents::kEffectNone;

  source->grid()->SetSelectedRows({1, 2});
  qint32 completed = -1;
  QObject::connect(source->grid(), &CtlTableNEW::OLECompleteDrag, [&](qint32 effect) { completed = effect; });
  bool dragged = false;
  // Takes the place of Qt's own drag loop, which would wait for a mouse. Everything in the lambda
  // runs while the drag is under way, and the action it returns is what OLECompleteDrag reports at
  // the end.
  source->grid()->setDragRunner([&](QDrag& drag, Qt::DropActions allowed) {
    dragged = true;
    const QMimeData* data = drag.mimeData();
    EXPECT_EQ(allowed, Qt::DropActions(Qt::CopyAction));
    EXPECT_TRUE(data->hasFormat(mimeOf(frmBatchManager::kFormatBatchItemProxy)));
    // The dragged rows are kept as row texts in the main window's dragData, while the MIME data
    // just announces the format. That is why a drop works within this program alone.
    EXPECT_EQ(main->dragData().DataArr()->count(), 2);
    EXPECT_EQ(main->dragData().dataTypeHeld(), CTransferData::kBatchItemProxies);
    EXPECT_EQ(main->dragData().DataArr()->item(0).toString(), source->BatchRowText(1));
    EXPECT_EQ(source->DropEffect(data, 1), none) << "a batch does not take its own rows";
    EXPECT_EQ(preview->DropEffect(data, 1), none) << "nothing is dropped on a preview";
    EXPECT_EQ(twin->DropEffect(data, 2), none) << "only with the left button";
    EXPECT_EQ(twin->DropEffect(data, 1), copy) << "the same title is another batch";
    // The drop on the source comes first because it must be refused and leave the drag as it is.
    // The drop on the twin is accepted and empties dragData, so nothing could be tested after it.
    dropOn(*source, data);
    EXPECT_EQ(source->grid()->NumRows(), 2);
    dropOn(*twin, data);
    return Qt::CopyAction;
  });
  source->grid()->OLEDrag();
  ASSERT_TRUE(dragged);
  EXPECT_EQ(completed, copy);
  QStringList titles = gridTitles(*twin);
  titles.sort();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Chair"), QStringLiteral("Lamp"), QStringLiteral("Vase")}));
  EXPECT_EQ(gridTitles(*source), (QStringList{QStringLiteral("Lamp"), QStringLiteral("Vase")}));
  EXPECT_EQ(main->dragData().DataArr()->count(), 0) << "the drop ended the drag";
  EXPECT_TRUE(twin->HasUnsavedChanges());

  // Another running program has another token; the drop of its data adds nothing.
  for (const QString& format : {frmBatchManager::kFormatBatchItemProxy, frmBatchManager::kFormatInvItemProxy,
                                frmBatchManager::kFormatBatchItem, frmBatchManager::kFormatInvItem}) {
    SCOPED_TRACE(format.toStdString());
    const auto foreign = foreignDrag(format, QStringLiteral("stock"));
    // A row that could well be added is put into dragData on purpose. If the token were not
    // compared, the drop would find this row and the twin would have a fourth listing.
    main->dragData().Clear();
    main->dragData().DataArr()->Add(Variant(source->BatchRowText(1)));
    EXPECT_EQ(twin->DropEffect(foreign.get(), 1), none);
    dropOn(*twin, foreign.get());
    EXPECT_EQ(twin->grid()->NumRows(), 3);
  }
  main->dragData().Clear();
  // Plain text carries none of the program's formats, so there is not even a token to look at.
  QMimeData text;
  text.setText(QStringLiteral("Lamp"));
  EXPECT_EQ(twin->DropEffect(&text, 1), none);
}

TEST_F(BatchWindow, APasteThatStopsPartWaySaysHowManyListingsWereAdded) {
  frmBatchManager* source = frmBatchManager::OpenBatch(*main, batchFile("source.kyb", {"Lamp", "Vase"}));
  frmBatchManager* target = frmBatchManager::OpenBatch(*main, batchFile("target.kyb", {"Chair"}));
  ASSERT_TRUE(source && target);
  target->UsrBatchList()->setAutoSave(true);
  // The second row named is gone by the time of the paste.
  QStringList gone = source->BatchRowText(1).split(QLatin1Char(','));
  ASSERT_EQ(gone.size(), 4);
  gone[2] = QStringLiteral("999");
  CTransferData transfer;
  // The bad row stands between two good ones. Lamp is added, the second row stops the paste, and
  // Vase is not reached although it could have been added: added is 1, not 2.
  for (const QString& row : {source->BatchRowText(1), gone.join(QLatin1Char(',')), source->BatchRowText(2)})
    transfer.DataArr()->Add(Variant(row));
  ASSERT_EQ(transfer.dataTypeHeld(), CTransferData::kBatchItemProxies);
  const frmBatchManager::PasteResult result = target->PasteTransfer(transfer);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.added, 1);
  EXPECT_TRUE(answers.askedAbout(BatchWindowTexts::PasteStopped(1)));
  // The seller gets two messages: the reason why the row could not be pasted, and how many
  // listings were added before it.
  EXPECT_TRUE(answers.askedAbout(KyGlobals::KyAppConst().MSG_NO_SITE()));
  QStringList titles = gridTitles(*target);
  titles.sort();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Chair"), QStringLiteral("Lamp")})) << "the listing added stays";
  EXPECT_FALSE(target->UsrBatchList()->IsModified()) << "and was saved";
  // While an upload runs, nothing is pasted.
  KyGlobals::KyApp().setInSync(true);
  EXPECT_EQ(target->PasteTransfer(transfer).added, 0);
  KyGlobals::KyApp().setInSync(false);
  EXPECT_EQ(target->grid()->NumRows(), 2);
}

TEST_F(BatchWindow, InventoryItemsBecomeListingsThroughTheSiteAndQuantitiesChoice) {
  frmBatchManager* target = frmBatchManager::OpenBatch(*main, batchFile("target.kyb", {"Chair"}));
  ASSERT_NE(target, nullptr);
  target->UsrBatchList()->setAutoSave(false);
  auto inv = KyGlobals::KyApp().memberAs<CUsrInvList>(AppMember::UsrInvList);
  ASSERT_TRUE(inv);
  CTransferData transfer;
  // The stock items are put into the transfer as objects and not as row texts, and dataTypeHeld
  // recognises them as inventory items by that.
  for (const char* title : {"Copper kettle", "Tin jug", "Oak box"}) {
    auto stock = inv->NewItem(nullptr);
    ASSERT_TRUE(stock);
    stock->title()->SetRawValue(QString::fromLatin1(title));
    transfer.DataArr()->Add(Variant(ObjectRef(stock)));
  }
  ASSERT_EQ(transfer.dataTypeHeld(), CTransferData::kInvItems);
  const auto ebay = std::dynamic_pointer_cast<CGblSiteList>(KyGlobals::KyApp().SiteList())->SiteById(QStringLiteral("ebay"));
  ASSERT_TRUE(ebay);
  auto invTitle = [](const ObjectRef& o) { return std::dynamic_pointer_cast<CUsrInvItem>(o)->title()->text(); };

  // The seller's choice: eBay, fixed price, and the items in reverse order with their quantities.
  bool cancel = false;
  QStringList offered;
  // Plays the dialog for site and quantities. It notes what it was offered before it looks at
  // cancel, so the offer can be checked in both cases, and an empty optional means the seller
  // cancelled.
  frmBatchManager::setInventoryPasteChooser([&](frmBatchManager&, const std::vector<ObjectRef>& items)
                                                -> std::optional<frmBatchManager::InventoryPaste> {
    offered.clear();
    for (const ObjectRef& o : items) offered << invTitle(o);
    if (cancel) return std::nullopt;
    frmBatchManager::InventoryPaste paste{ebay, QString(), QStringLiteral("true"), {}};
    // Runs backwards with a signed index, which lets the loop end below zero. The quantity is the
    // index plus 2: Oak box (2) gets 4, Tin jug (1) gets 3 and Copper kettle (0) gets 2.
    for (qint32 i = qint32(items.size()) - 1; i >= 0; --i) paste.items.emplace_back(items[size_t(i)], i + 2);
    return paste;
  });
  // The editor adds a complete listing at once and keeps the others open; it fails on "Oak box" when asked to.
  bool failOnOak = false;
  QStringList opened;
  frmBatchManager::setInventoryEditorOpener([&](frmBatchManager&, const std::shared_ptr<CUsrBatchItem>& item,
                                                const frmBatchManager::InventoryListing& l) {
    const QString title = invTitle(l.invItem);
    // Notes what the editor was given, for example "Oak box x4 on ebay true pasted". This happens
    // before any of the returns below, so an editor that fails is noted too.
    opened << QStringLiteral("%1 x%2 on %3 %4%5")
                  .arg(title)
                  .arg(l.quantity)
                  .arg(l.site ? l.site->Id() : QString(), l.listingType, l.pasting ? QStringLiteral(" pasted") : QString());
    if (failOnOak && title == QLatin1String("Oak box")) return false;
    // True without a CommitAdd means that the editor is open and the listing still to come. The
    // paste reports it as pending, not as added.
    if (title == QLatin1String("Tin jug")) return true;  // stays open for the seller
    // Title and quantity follow Paste, which would otherwise put the values of the valid listing
    // over them. The result of CommitAdd is passed on, so a refused listing counts as a failure of
    // the editor.
    item->Paste(*test::validBatchItem(QStringLiteral("ebay")));
    item->title()->SetRawValue(title);
    item->qty()->SetRawValue(Variant(l.quantity));
    return item->CommitAdd();
  });

  cancel = true;
  // The choice comes before anything is made: cancelling it leaves the batch with its one listing,
  // and the paste is not reported as failed work.
  EXPECT_EQ(target->PasteTransfer(transfer).added, 0);
  EXPECT_EQ(offered, (QStringList{QStringLiteral("Copper kettle"), QStringLiteral("Tin jug"), QStringLiteral("Oak box")}));
  EXPECT_TRUE(opened.isEmpty()) << "a cancelled choice opens no editor";
  EXPECT_EQ(target->grid()->NumRows(), 1);

  cancel = false;
  frmBatchManager::PasteResult result = target->PasteTransfer(transfer);
  // Oak box and Copper kettle were committed, Tin jug is left open. The three add up to the three
  // items of the transfer.
  EXPECT_EQ(result.added, 2);
  EXPECT_EQ(result.pending, 1);
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(opened, (QStringList{QStringLiteral("Oak box x4 on ebay true pasted"),
                                 QStringLiteral("Tin jug x3 on ebay true pasted"),
                                 QStringLiteral("Copper kettle x2 on ebay true pasted")}));
  QStringList titles = gridTitles(*target);
  titles.sort();
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Chair"), QStringLiteral("Copper kettle"), QStringLiteral("Oak box")}));

  // An editor that fails ends the paste, and the seller learns how many were added.
  failOnOak = true;
  opened.clear();
  answers.asked.clear();
  result = target->PasteTransfer(transfer);
  // The items are taken in reverse, so Oak box comes first and its failure ends the paste at once:
  // nothing added and one editor noted.
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.added, 0);
  EXPECT_EQ(opened.size(), 1) << "nothing after the failed item";
  EXPECT_TRUE(answers.askedAbout(BatchWindowTexts::PasteStopped(0)));
  EXPECT_EQ(target->grid()->NumRows(), 3);
  // Both lambdas refer to locals of this test by reference, so they are taken out before those go
  // out of scope.
  frmBatchManager::setInventoryPasteChooser({});
  frmBatchManager::setInventoryEditorOpener({});
}

// ----- what a person sees

TEST_F(BatchWindow, Screenshot) {
  // The offscreen platform draws no window that would be worth looking at, so the pictures are
  // taken where there is a display.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) GTEST_SKIP() << "taken under Xvfb";
  main->resize(1100, 720);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  const QString folder = ky::test::binaryPath("/screenshots");
  QDir().mkpath(folder);
  // Takes a picture of the window with its frame, saves it and returns how many of the sampled
  // points are pure yellow, the colour of an invalid row. A window outside the main window's area
  // gives 0 and a failure.
  auto take = [&](frmBatchManager* w, const QString& name) {
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (!sub) {
      ADD_FAILURE() << "the window is not in the main window's area";
      return 0;
    }
    sub->resize(1040, 600);
    // Gives the window time to lay itself out and paint at the new size before it is grabbed.
    QTest::qWait(200);
    const QImage shot = sub->grab().toImage();
    // Every seventh point in both directions is looked at, which is enough to find a coloured row.
    // Points that differ from the top left corner show that the picture is not one blank area.
    int differing = 0, yellow = 0;
    for (int y = 0; y < shot.height(); y += 7)
      for (int x = 0; x < shot.width(); x += 7) {
        differing += shot.pixel(x, y) != shot.pixel(0, 0);
        yellow += QColor(shot.pixel(x, y)) == QColor(255, 255, 0);
      }
    EXPECT_GT(differing, 50);
    EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name));
    return yellow;
  };
  // A batch of 20 listings, one of them selected.
  QStringList titles;
  for (int i = 1; i <= 20; ++i) titles << QStringLiteral("Brass lamp no. %1").arg(i);
  frmBatchManager* w = frmBatchManager::OpenBatch(*main, batchFile("twenty.kyb", titles));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Behavior(), 0);
  w->grid()->SetSelectedRows({4});
  take(w, QStringLiteral("frmBatchManager-20-listings.png"));
  w->FileClose();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The preview of a batch file with a record that fails its checks: its row is yellow.
  titles[4].clear();
  frmBatchManager* preview = frmBatchManager::OpenBatch(*main, batchFile("preview.kyb", titles));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->Behavior(), 1);
  // The fifth title was emptied, so one of the twenty rows is yellow. More than five sampled
  // points in that colour rule out a chance hit.
  EXPECT_GT(take(preview, QStringLiteral("frmBatchManager-preview.png")), 5);
}

}  // namespace
