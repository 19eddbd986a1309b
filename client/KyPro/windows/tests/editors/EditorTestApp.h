/*
 * Starts the application and its main window on a scratch folder and gives the tests a batch to
 * put listings in. A fixture calls startApp from SetUp; it writes the site, counter and partner
 * files, initialises the application on that folder, installs the editor services on the main
 * window and opens a batch manager. Tests then add committed listings with addListing, open an
 * editor through the batch and find it with openEditor. Message boxes and browser calls are
 * recorded instead of shown, and a timer closes dialogs that no test expected. TearDown takes the
 * global hooks back out, because they outlive a single test.
 */
#pragma once

// The application, the main window and a batch window for the tests of the listing
// editors that change several listings at once and of the store listing editor.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "BatchTestSites.h"
#include "CatalogueTestFiles.h"
#include "SitePlugInHostTestAccess.h"
#include "TestRoot.h"
#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/DictionaryObject.h"
#include "foundation/host/IBrowser.h"
#include "foundation/records/CDatFieldDict.h"
#include "foundation/records/CDatFieldSiteInfo.h"
#include "foundation/records/CDatFieldString.h"
#include "listings/CUsrBatchItem.h"
#include "listings/CUsrBatchList.h"
#include "shell/ShellMessages.h"
#include "shell/frmMainMDI.h"
#include "windows/frmBatchItemStorefrontEdit.h"
#include "windows/frmBatchListing.h"
#include "windows/frmBatchManager.h"
#include "TestPaths.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ky::test {

// The message boxes' questions ("title: text"), answered with answer.
struct MessageBoxes {
  // The handler holds a pointer to this object, so the destructor has to remove it. The answer is
  // read at the time of each question, which lets a test change it halfway.
  MessageBoxes() {
    ShellMessages::setHandler([this](const QString& title, const QString& text, ShellMessages::Buttons,
                                     ShellMessages::Icon, ShellMessages::Answer) {
      asked << title + QStringLiteral(": ") + text;
      return answer;
    });
  }
  ~MessageBoxes() { ShellMessages::setHandler({}); }
  QStringList asked;
  ShellMessages::Answer answer = ShellMessages::Answer::Yes;
};

class PagesOpened : public IBrowser {
 public:
  // Reports success without opening anything, so the caller goes on as if a browser had come up.
  bool OpenAddress(const QString& address) override {
    opened << address;
    return true;
  }
  QStringList opened;
};

// The listing as its batch file stores it.
inline QString storedForm(CUsrBatchItem& item) {
  // WriteXML leaves its result in the dictionary under "xml". Comparing two of these strings shows
  // whether a listing changed in what it stores, without going through its fields one by one.
  CUtlXMLWriter w;
  w.init();
  auto d = std::make_shared<DictionaryObject>();
  item.WriteXML(w, d.get());
  return d->dict.item(QStringLiteral("xml")).toString();
}

class EditorTestApp : public ::testing::Test {
 protected:
  // storePlan: the store site has a category tree (the seller has a store plan).
  void startApp(bool storePlan) {
    // The plug-in folder and the XML files are in place before init runs on the same root.
    SitePlugInHostTestAccess::setFolder(QFileInfo(ky::test::binaryPath(EBAY_PLUGIN)).absolutePath());
    writeTextFile(QDir(root.path()).filePath(QStringLiteral("counters/counters.xml")),
                  "<counters><counter num=\"1\" mod=\"0\"><name>No Counter</name><image>c1.gif</image></counter>"
                  "</counters>");
    writeTextFile(QDir(root.path()).filePath(QStringLiteral("partners/partners.xml")), "<partners/>");
    prepareAppTestEnv();
    qunsetenv("KYPRO_ROOT");
    writeBatchTestSites(root.path());
    // Without a plan this replaces the store site's file just written by writeBatchTestSites with
    // one whose category tree is empty.
    if (!storePlan)
      writeTextFile(QDir(root.path()).filePath(QStringLiteral("sites/ky.xml")),
                    "<site num=\"78\" id=\"ky_sf\"><fullName>My Store</fullName>"
                    "<SupportsTemplates>false</SupportsTemplates><categories/></site>");
    QString path = root.path();
    // A failed assertion leaves startApp at once. Googletest then skips the test body but still
    // runs TearDown, where resetting an empty main does no harm.
    ASSERT_TRUE(KyGlobals::KyApp().init(path, QStringLiteral("JdPro"), QStringLiteral("100"), false));
    setBrowser(&pages);
    auto prefs = std::dynamic_pointer_cast<CUsrPrefs>(KyGlobals::KyApp().UsrPrefs());
    for (int site : {1, 3})
      prefs->SiteInfo()->AddSiteInfo(site, QStringLiteral("seller1"), QStringLiteral("secret"),
                                     QStringLiteral("s@example.com"), true);
    KyGlobals::KyApp().cfg()->setConfirmCheckEBayPromo(true);
    KyGlobals::KyApp().cfg()->setNotShowCreationMessage(true);
    main = std::make_unique<frmMainMDI>(KyGlobals::KyApp().cfg());
    frmBatchManager::InstallServices(*main);
    frmBatchListing::InstallServices(*main);
    frmBatchItemStorefrontEdit::InstallServices(*main);
    batch = frmBatchManager::NewBatchManager(*main);
    ASSERT_TRUE(batch);
    list = batch->UsrBatchList();
    list->setAutoSave(false);
    // A window nobody scripted fails the test instead of waiting for ever.
    guard.setInterval(8000);
    // The timer repeats, so a further dialog that opens after the first was closed is caught as
    // well. Closing the dialog ends its modal loop and lets the test run on to its end.
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        QString text;
        for (auto* l : modal->findChildren<QLabel*>()) text += l->text() + QLatin1Char('|');
        ADD_FAILURE() << "unexpected dialog " << modal->windowTitle().toStdString() << ": " << text.toStdString();
        modal->close();
      }
    });
    guard.start();
  }
  // The order matters: the main window goes while the application still exists, and the widgets
  // waiting for deletion are then deleted by hand, since no event loop runs here to do it. The
  // browser is unset because it points at a member of this fixture.
  void TearDown() override {
    frmBatchManager::setEditorOpener({});
    frmBatchManager::setStoreEditorOpener({});
    frmBatchManager::setMultiEditorOpener({});
    frmBatchManager::setStoreMultiEditorOpener({});
    frmBatchManager::setSiteChooser({});
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SitePlugInHostTestAccess::reset();
    setBrowser(nullptr);
    KyGlobals::KyAppCleanup();
  }

  // A listing of the batch that passes its checks on site, changed by tweak.
  std::shared_ptr<CUsrBatchItem> addListing(const QString& site, const QString& title,
                                            const std::function<void(CUsrBatchItem&)>& tweak = {}) {
    // The valid listing is pasted first, so the title and the tweak override its values. The
    // modified flag is cleared after the commit, so a test that later finds it set knows that its
    // own action did it.
    auto item = list->NewItem(nullptr, false, true);
    item->Paste(*validBatchItem(site));
    item->title()->SetRawValue(title);
    if (site == QLatin1String("ebay")) {
      // What the eBay panel needs of a listing.
      Dictionary& options = item->SiteSpecific()->Dict();
      options.setItem(QStringLiteral("shippingInternationally"), QStringLiteral("siteonly"));
      options.setItem(QStringLiteral("location"), QStringLiteral("Springfield, IL"));
      options.setItem(QStringLiteral("zip"), QStringLiteral("10"));
      options.setItem(QStringLiteral("countryid"), QStringLiteral("1"));
    }
    if (tweak) tweak(*item);
    item->CommitAdd();
    item->setIsModified(false);
    return item;
  }

  // The editor of that kind that is open (one that closed waits for its deletion).
  template <class Editor>
  Editor* openEditor() {
    // An editor without an edit copy has finished its work and is skipped. The result is null when
    // none is left, and the last one found when there are several.
    Editor* found = nullptr;
    for (Editor* e : main->findChildren<Editor*>())
      if (e->editCopy()) found = e;
    return found;
  }

  TestRoot root;
  PagesOpened pages;
  FakeValidationHost validation;
  MessageBoxes boxes;
  QTimer guard;
  std::unique_ptr<frmMainMDI> main;
  frmBatchManager* batch = nullptr;
  std::shared_ptr<CUsrBatchList> list;
};

}  // namespace ky::test
