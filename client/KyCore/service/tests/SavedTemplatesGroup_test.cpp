// The saved-templates group in a standard run against the fake service: the list
// the service sends replaces the seller's list, its details files are the only ones
// left, and the engine's template lookup finds the new templates.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "CatalogueTestFiles.h"
#include "ServiceTestEnv.h"
#include "SyncRunTest.h"
#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/KyGlobals.h"
#include "service/CSync.h"
#include "service/CSyncGroup.h"
#include "service/CSyncGroupTemplates.h"
#include "service/CUsrTemplate.h"
#include "service/CUsrTemplateList.h"

using namespace ky;
using namespace ky::test;

namespace {

// Wraps the template elements in a complete successful answer. The whole list travels inline as
// one object named "templates", so the map time and the object time are the same value and the
// checksum is empty. The text goes in unescaped and must be well-formed XML.
QByteArray mapAnswer(const QByteArray& templates, const char* timestamp = "1700000000") {
  return QByteArray("<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><GroupMapResp timestamp=\"") + timestamp +
         "\"><Map><SavedTemplates><SaveTemplate name=\"templates\" timestamp=\"" + timestamp +
         "\" checksum=\"\">" + templates + "</SaveTemplate></SavedTemplates></Map></GroupMapResp></KyClientResponse>";
}

class SavedTemplatesRun : public SyncRunTest {
 protected:
  void writeRootFiles() override {
    SyncRunTest::writeRootFiles();
    writeFile(rootFile(QStringLiteral("sites/ebay.xml")),
              "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><categories><cat name=\"C\" value=\"1\"/></categories></site>");
  }
  bool runStandard() {
    return runSync([this] { return sync->SyncPrefs(); }, false);
  }
  // Files only, sorted by name, so the result can be compared with a literal list.
  QStringList detailsFiles() const {
    return QDir(rootFile(QStringLiteral("templatedetails"))).entryList(QDir::Files, QDir::Name);
  }
};

TEST_F(SavedTemplatesRun, TheServicesListReplacesTheLocalOne) {
  // The same list object is held through both runs, so the later checks show that a run changes it
  // in place.
  const auto list = KyGlobals::KyApp().memberAs<CUsrTemplateList>(AppMember::TemplateList);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->count(), 26);  // the built-in list
  // Details of a template the service no longer has.
  writeFile(rootFile(QStringLiteral("templatedetails/30.dtl")), "old");
  // The three elements get positions 0, 1 and 2. "Shiny" and "Noted" carry a details attribute and
  // "Plain" carries none, which decides the details files expected below.
  script(QStringLiteral("rpc/GroupMapReq.SAVEDTEMPLATES.xml"),
         mapAnswer("<Template name=\"Shiny\" layout=\"Wide\" theme_group=\"Saved\" theme_name=\"Sun\" version=\"2\" "
                   "timestamp=\"1699\" localId=\"12\" details=\"1.3.4=1;buttons=0\"/>"
                   "<Template name=\"Plain\" layout=\"Narrow\" theme_group=\"Standard\" theme_name=\"Blue\"/>"
                   "<Template name=\"Noted\" layout=\"Narrow\" theme_group=\"Saved\" theme_name=\"Sun\" version=\"2\" "
                   "details=\"14.23.37=Hello\"/>"));
  ASSERT_TRUE(runStandard());
  EXPECT_EQ(completes, QList<bool>{true}) << errors.join(QLatin1Char('|')).toStdString();
  for (const char* expected : {"Comparing local and online saved templates."})
    EXPECT_TRUE(lines.contains(QString::fromLatin1(expected))) << lines.join(QLatin1Char('\n')).toStdString();

  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->Templates()[0]->Name(), QStringLiteral("Shiny"));
  // The answer said localId 12, yet 0 is expected: the sent id is not taken over, and the first
  // template's details file is 0.dtl as well.
  EXPECT_EQ(list->Templates()[0]->localId(), 0);
  EXPECT_EQ(list->Templates()[0]->timestamp(), 1699);
  EXPECT_FALSE(list->HasTemplate(QStringLiteral("Template 01")));
  // There is no 1.dtl because "Plain" came without details, and 30.dtl, written before the run,
  // has been removed.
  EXPECT_EQ(detailsFiles(), (QStringList{"0.dtl", "2.dtl"}));
  EXPECT_EQ(list->find(QStringLiteral("Noted"))->ReadDetails(), QStringLiteral("14.23.37=Hello"));
  // The list file holds the received list.
  CUsrTemplateList reread;
  // A fresh list starts from the stored file: 3 entries here, where the built-in list would give
  // 26.
  ASSERT_EQ(reread.count(), 3);
  EXPECT_EQ(reread.Templates()[2]->Name(), QStringLiteral("Noted"));
  EXPECT_EQ(reread.Templates()[2]->version(), 2);
  EXPECT_TRUE(QFileInfo::exists(rootFile(QStringLiteral("data/SavedTemplates.map"))));

  // A later map without its map element changes nothing.
  script(QStringLiteral("rpc/GroupMapReq.SAVEDTEMPLATES.xml"),
         "<KyClientResponse><ResponseStatus status=\"SUCCESS\"/><GroupMapResp timestamp=\"1800000000\"/></KyClientResponse>");
  ASSERT_TRUE(runStandard());
  // An answer without its map still counts as a completed run, not as an error.
  EXPECT_EQ(completes, QList<bool>{true});
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(detailsFiles(), (QStringList{"0.dtl", "2.dtl"}));
}

// Calls the group directly, without a run: a delete request ends in a logged error, and uploads
// are refused by the inner group.
TEST_F(SavedTemplatesRun, NothingIsDeletedOrUploaded) {
  auto group = std::make_shared<CSyncGroupTemplates>();
  group->DelObj(QStringLiteral("templates"), QStringLiteral("gone"));
  EXPECT_TRUE(loggedError(logLines(), QStringLiteral("DELETE ATTEMPTED FOR templates")));
  qint64 size = 0;
  // The checksum is empty, as in mapAnswer, so the size cannot come from it; a fixed 50 is
  // expected.
  group->getSize(QStringLiteral("templates"), QString(), size);
  EXPECT_EQ(size, 50);
  ASSERT_TRUE(group->group());
  EXPECT_FALSE(group->group()->UploadAllowed());
  // The name is the one in the scripted file GroupMapReq.SAVEDTEMPLATES.xml, and the tag below is
  // the element that mapAnswer puts around the object.
  EXPECT_EQ(group->group()->groupName(), QStringLiteral("SAVEDTEMPLATES"));
  EXPECT_EQ(group->group()->tag(), QStringLiteral("SavedTemplates"));
  // Comes last, after the checks that still use the inner group.
  group->ObjectCleanup();
}

}  // namespace
