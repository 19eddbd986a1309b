/*
 * Checks the settings object that sits on an ini file: how the file is named, what each getter
 * gives for missing, readable and unreadable text, which values are remembered, what the setters
 * write, and which folders are created on request. Each fixture test has its own root, where the
 * ini file is absent until the test writes it directly or through a setter. A second object on the
 * same file shows what reached the disk, apart from what the first one holds in memory. The tables
 * compare results as text, through the shown overloads and the GET macro.
 */
#include "app/CKyAppCfg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include "TestRoot.h"

using ky::CKyAppCfg;

namespace {

class Cfg : public ::testing::Test {
 protected:
  // Only sets the path; a test that needs stored values calls write first.
  void SetUp() override { cfg.init(root.filePath(QStringLiteral("JdPro"))); }
  // Replaces the whole file, so sections not named in text are gone. The ASSERT leaves only this
  // helper: after a failed open the calling test goes on.
  void write(const QByteArray& text) {
    QFile f(root.filePath(QStringLiteral("JdPro.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Read without text mode, so the \r\n line ends stay visible to the checks. A missing file gives
  // an empty array.
  QByteArray fileText() const {
    QFile f(root.filePath(QStringLiteral("JdPro.ini")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A second configuration object on the same file, as another component has it.
  CKyAppCfg other() const {
    // A new object has read nothing yet, so it cannot answer from values remembered by cfg. The
    // .exe name leads to the same JdPro.ini.
    CKyAppCfg c;
    c.init(root.filePath(QStringLiteral("JdPro.exe")));
    return c;
  }

  ky::test::TestRoot root;
  CKyAppCfg cfg;
};

// For getters that return an optional: an empty one, meaning the stored text could not be
// converted, becomes "<error>", the word used in the tables.
template <class T>
QString shown(const std::optional<T>& v) {
  return v ? QVariant::fromValue(*v).toString() : QStringLiteral("<error>");
}
// Without this overload a bool would go to the int one and read "1" or "0".
QString shown(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString shown(int v) { return QString::number(v); }
QString shown(const QString& v) { return v; }

using Getter = std::function<QString(const CKyAppCfg&)>;
// Pastes a whole member call after the object, so getters with arguments fit in the same table
// column, as in GET(AllowFixedPrice("ebay")).
#define GET(expr) [](const CKyAppCfg& c) { return shown(c.expr); }

TEST(CfgName, FollowsTheProgramName) {
  // An .exe ending in either case is replaced, an .ini ending is kept as written, and another
  // ending such as .txt stays with .ini added after it.
  const struct {
    const char* given;
    const char* expected;
  } cases[] = {{"/r/JdPro", "/r/JdPro.ini"},   {"/r/JdPro.exe", "/r/JdPro.ini"}, {"/r/JdPro.EXE", "/r/JdPro.ini"},
               {"/r/JdPro.ini", "/r/JdPro.ini"}, {"/r/JdPro.INI", "/r/JdPro.INI"}, {"/r/a.txt", "/r/a.txt.ini"}};
  for (const auto& c : cases) {
    CKyAppCfg cfg;
    cfg.init(QString::fromLatin1(c.given));
    EXPECT_EQ(cfg.IniFileName(), QString::fromLatin1(c.expected)) << c.given;
  }
}

TEST_F(Cfg, WithoutAFileEverySettingHasItsDefault) {
  // The expected addresses below are built from this value, so the table does not depend on the
  // default host, only on its scheme and ending.
  const QString server = cfg.ServerURL();
  EXPECT_TRUE(server.startsWith(QLatin1String("https://"))) << server.toStdString();
  EXPECT_TRUE(server.endsWith(QLatin1String("/my/client")));
  EXPECT_TRUE(cfg.SecureServerURL().startsWith(QLatin1String("https://")));
  // These are the values for a missing key. They may differ from those for a key with unreadable
  // text, which the next test covers.
  const struct {
    const char* what;
    Getter get;
    QString expected;
  } cases[] = {
      {"ServerRpcURL", GET(ServerRpcURL()), server + "/client_handler.xml"},
      {"AutoUpInfoURL", GET(AutoUpInfoURL()), server + "/Version.xml"},
      {"AutoUpBaseURL", GET(AutoUpBaseURL()), server + "/"},
      {"AutoUpBenefitsFile", GET(AutoUpBenefitsFile()), root.filePath("data/Benefits.html")},
      {"XferSpeed", GET(XferSpeed()), "3072"},
      {"TimeDiff", GET(TimeDiff()), "0"},
      {"MaxGridCount", GET(MaxGridCount()), "10"},
      {"UseProLock", GET(UseProLock()), "true"},
      {"IsRunningSoWhat", GET(IsRunningSoWhat()), "false"},
      {"KyStoreFrontName", GET(KyStoreFrontName()), "ky_sf"},
      {"inTestMode", GET(inTestMode()), "false"},
      {"ShowSyncMessage", GET(ShowSyncMessage()), "true"},
      {"FirstTime", GET(FirstTime()), "true"},
      {"RemoveDescTab", GET(RemoveDescTab()), "false"},
      {"ImageFolderSel", GET(ImageFolderSel()), "folder0"},
      {"InvFolderSel", GET(InvFolderSel()), "f0"},
      {"ImageSrcDir", GET(ImageSrcDir()), QDir::homePath()},
      {"DownloadHost", GET(DownloadHost()), ""},
      {"LatestSync", GET(LatestSync()), ""},
      {"DelExplicit", GET(DelExplicit()), "true"},
      {"UspsApiCertified", GET(UspsApiCertified()), "-1"},
      {"SendGZipInf", GET(SendGZipInf()), "512"},
      {"SendGzip", GET(SendGzip()), "false"},
      {"ModeGzip", GET(ModeGzip()), "false"},
      {"LogEventComm", GET(LogEventComm()), "-1"},
      {"NumberOfTemplateBusyRetries", GET(NumberOfTemplateBusyRetries()), "100"},
      {"MAX_UNLOCKED_INV", GET(MAX_UNLOCKED_INV()), "50"},
      {"NoCreateThumbThreshold", GET(NoCreateThumbThreshold()), "512"},
      {"ReSortInventory", GET(ReSortInventory()), "true"},
      {"AllowSyncGlints", GET(AllowSyncGlints()), "true"},
      {"AllowFixedPrice", GET(AllowFixedPrice("ebay")), "false"},
      {"GetSvdFilesMax", GET(GetSvdFilesMax()), "4"},
      {"WindowState", GET(WindowState("frmMain", "Width")), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.get(cfg), c.expected) << c.what;
  EXPECT_FALSE(QFile::exists(cfg.IniFileName())) << "reading never creates the file";
}

TEST_F(Cfg, StoredTextIsConvertedOrGivesTheUnreadableValue) {
  // What unreadable text gives depends on the setting and need not be the default: ReSortInventory
  // is true without the key but false for "x", and xferSpeed is 3072 without it but an error for
  // "fast". MaxGridCount raises 2 to 5, keeps 25 and falls back to 10 for "x". 99999999999 does
  // not fit a 32-bit int, so timeDiff reports an error.
  const struct {
    const char* key;
    const char* stored;
    Getter get;
    // The result after shown; "<error>" means that the getter returned an empty optional.
    const char* expected;
  } cases[] = {
      {"testmode", "TRUE", GET(inTestMode()), "true"},
      {"testmode", "tRuE", GET(inTestMode()), "true"},
      {"testmode", "1", GET(inTestMode()), "true"},
      {"testmode", "-1", GET(inTestMode()), "true"},
      {"testmode", "0", GET(inTestMode()), "false"},
      {"testmode", "yes", GET(inTestMode()), "false"},
      {"ShowSyncMessage", "false", GET(ShowSyncMessage()), "false"},
      {"ShowSyncMessage", "maybe", GET(ShowSyncMessage()), "true"},
      {"ShowSyncMessage", "", GET(ShowSyncMessage()), "true"},
      {"ShowSyncMessage", "#####", GET(ShowSyncMessage()), "true"},
      {"autoUpForce", "x", GET(AutoUpForce()), "true"},
      {"autoUpNeedToUpdate", "no", GET(AutoUpNeedToUpdate()), "true"},
      {"ReSortInventory", "x", GET(ReSortInventory()), "false"},
      {"AllowSyncGlints", "x", GET(AllowSyncGlints()), "false"},
      {"delexplicit", "False", GET(DelExplicit()), "false"},
      {"delexplicit", "x", GET(DelExplicit()), "<error>"},
      {"xferSpeed", " 4000 ", GET(XferSpeed()), "4000"},
      {"xferSpeed", "fast", GET(XferSpeed()), "<error>"},
      {"xferSpeed", "12.5", GET(XferSpeed()), "<error>"},
      {"timeDiff", "-3600", GET(TimeDiff()), "-3600"},
      {"timeDiff", "99999999999", GET(TimeDiff()), "<error>"},
      {"MAX_UNLOCKED_BATCH", "abc", GET(MAX_UNLOCKED_BATCH()), "-1"},
      {"MAX_REUSABLE_INV", "7", GET(MAX_REUSABLE_INV()), "7"},
      {"MaxGridCount", "2", GET(MaxGridCount()), "5"},
      {"MaxGridCount", "x", GET(MaxGridCount()), "10"},
      {"MaxGridCount", "25", GET(MaxGridCount()), "25"},
      {"SendGZipInf", "-3", GET(SendGZipInf()), "512"},
      {"SendGZipInf", "x", GET(SendGZipInf()), "512"},
      {"SendGZipInf", "100", GET(SendGZipInf()), "100"},
      {"uspsapicertifiedky", "x", GET(UspsApiCertified()), "0"},
      {"ResetHttpThreshold", "x", GET(ResetHttpThreshold()), "0"},
      {"SendGZip", "True", GET(SendGzip()), "true"},
      {"serverURL", "http://127.0.0.1:8080/my/client", GET(ServerRpcURL()),
       "http://127.0.0.1:8080/my/client/client_handler.xml"},
      {"serverRpcURL", "http://127.0.0.1/rpc", GET(ServerRpcURL()), "http://127.0.0.1/rpc"},
      {"fakeVersion", "9999", GET(FakeVersion()), "9999"},
      {"latestSync", "Jan 5 2024", GET(LatestSync()), "     (last synchronization Jan 5 2024)"},
      {"autoUpBaseURL", "http://127.0.0.1/up", GET(AutoUpBaseURL()), "http://127.0.0.1/up"},
  };
  for (const auto& c : cases) {
    // A fresh object per case: some of these settings are read once per run.
    write(QByteArray("[General]\r\n") + c.key + "=" + c.stored + "\r\n");
    CKyAppCfg fresh;
    fresh.init(root.filePath(QStringLiteral("JdPro")));
    EXPECT_EQ(c.get(fresh), QString::fromLatin1(c.expected)) << c.key << "=" << c.stored;
  }
}

TEST_F(Cfg, CachedSettingsKeepTheirFirstReadForTheRun) {
  // MaxGridCount and UseProLock are remembered after their first read, xferSpeed is not. The
  // unreadable UseProLock shows that a fallback is remembered just like a stored value.
  write("[general]\r\nMaxGridCount=20\r\nUseProLock=nonsense\r\nxferSpeed=100\r\n");
  EXPECT_EQ(cfg.MaxGridCount(), 20);
  EXPECT_TRUE(cfg.UseProLock());  // unreadable: True, and that stays
  EXPECT_EQ(cfg.XferSpeed(), 100);
  // Changes the file behind the object's back, as another component might.
  write("[general]\r\nMaxGridCount=30\r\nUseProLock=False\r\nxferSpeed=200\r\n");
  EXPECT_EQ(cfg.MaxGridCount(), 20);
  EXPECT_TRUE(cfg.UseProLock());
  EXPECT_EQ(cfg.XferSpeed(), 200) << "not cached: read from the file each time";
  // The memory belongs to the object and not to the process: a new one sees 30.
  EXPECT_EQ(other().MaxGridCount(), 30);
}

TEST_F(Cfg, AllowFixedPriceIsKeptPerSiteOnceReadable) {
  // One readable and one unreadable value, so that the second round shows which of the two was
  // remembered.
  write("[ebay]\r\nallowfixedprice=True\r\n[amazon]\r\nallowfixedprice=x\r\n");
  EXPECT_TRUE(cfg.AllowFixedPrice("ebay"));
  EXPECT_FALSE(cfg.AllowFixedPrice("amazon"));
  // Both stored values now say the opposite of the first answers. ebay keeps its remembered True,
  // while amazon, which had no readable value, picks up the 1.
  write("[ebay]\r\nallowfixedprice=False\r\n[amazon]\r\nallowfixedprice=1\r\n");
  EXPECT_TRUE(cfg.AllowFixedPrice("ebay"));
  EXPECT_TRUE(cfg.AllowFixedPrice("amazon")) << "an unreadable value is read again";
}

TEST_F(Cfg, AValueWrittenIsReadBackByASecondObject) {
  // The comment line and the existing key must both survive the writes that follow.
  write("; the user's own notes\r\n[general]\r\nLastSelectedSite=ebay\r\n");
  cfg.setXferSpeed(5000);
  cfg.setFirstTime(false);
  cfg.setShowSyncMessage(true);
  cfg.setImageSrcDir(QStringLiteral("/pictures/new"));
  cfg.setWindowState("frmMain", "Left", "120");
  // A key with an empty value: it is written to the file, yet CfgValueWithDef treats it as missing
  // and gives "pa".
  cfg.setCfgValue("general", "LastCategoryType", "");
  const CKyAppCfg second = other();
  EXPECT_EQ(second.XferSpeed(), 5000);
  EXPECT_FALSE(second.FirstTime());
  EXPECT_EQ(second.ImageSrcDir(), QStringLiteral("/pictures/new"));
  EXPECT_EQ(second.WindowState("frmMain", "Left"), QStringLiteral("120"));
  // AlbumSize finds the entry that setWindowState wrote, so the two share their place in the file.
  EXPECT_EQ(second.AlbumSize("frmMain", "Left"), QStringLiteral("120"));
  // Section and key are found in either case.
  EXPECT_EQ(second.CfgValue("GENERAL", "lastselectedsite"), QStringLiteral("ebay"));
  EXPECT_EQ(second.CfgValueWithDef("general", "LastCategoryType", "pa"), QStringLiteral("pa"));
  const QByteArray text = fileText();
  // The old lines keep their bytes and their place at the start; new keys come after them.
  EXPECT_TRUE(text.startsWith("; the user's own notes\r\n[general]\r\nLastSelectedSite=ebay\r\n"));
  EXPECT_TRUE(text.contains("\r\nfirstTime=False\r\n"));
  // True is also what the getter gives without the key, but the setter still writes it.
  EXPECT_TRUE(text.contains("\r\nShowSyncMessage=True\r\n"));
  EXPECT_TRUE(text.contains("\r\nLastCategoryType=\r\n"));
  // Form and property are joined with an underscore to make one key: "frmMain" and "Left" give
  // frmMain_Left.
  EXPECT_TRUE(text.contains("[Window State]\r\nfrmMain_Left=120\r\n"));
}

TEST_F(Cfg, LatestSyncIsStoredAsPacificTimeText) {
  // The text carries the same clock time that was passed in, on a 12-hour clock and without
  // leading zeros for day or hour: 15:07 becomes 3:07 PM.
  cfg.setLatestSync(QDateTime(QDate(2024, 1, 5), QTime(15, 7)));
  EXPECT_EQ(cfg.CfgValue("general", "latestSync"), QStringLiteral("Jan 5 2024 @ 3:07 PM Pacific Time"));
  // The getter adds five spaces and the words in brackets; the file holds just the date text.
  EXPECT_EQ(cfg.LatestSync(), QStringLiteral("     (last synchronization Jan 5 2024 @ 3:07 PM Pacific Time)"));
  // The hour after midnight is 12 AM, not 0 AM.
  cfg.setLatestSync(QDateTime(QDate(2023, 11, 30), QTime(0, 45)));
  EXPECT_EQ(cfg.CfgValue("general", "latestSync"), QStringLiteral("Nov 30 2023 @ 12:45 AM Pacific Time"));
}

TEST_F(Cfg, FullAddresses) {
  const QString server = cfg.ServerURL();
  EXPECT_EQ(cfg.getFullURL("Version.xml"), server + "/Version.xml");
  // The colon decides: "http" is an ordinary relative name and goes after the server address,
  // while "http:" counts as complete and comes back unchanged. The scheme is recognised in
  // capitals too.
  EXPECT_EQ(cfg.getFullURL("http"), server + "/http");
  EXPECT_EQ(cfg.getFullURL("http:"), QStringLiteral("http:"));
  EXPECT_EQ(cfg.getFullURL("http://127.0.0.1/a"), QStringLiteral("http://127.0.0.1/a"));
  EXPECT_EQ(cfg.getFullURL("https://127.0.0.1/a"), QStringLiteral("https://127.0.0.1/a"));
  EXPECT_EQ(cfg.getFullURL("HTTPS://127.0.0.1/a"), QStringLiteral("HTTPS://127.0.0.1/a"));
  // With a build number stored, the base address ends in that number; without one it is the server
  // address and a slash.
  cfg.setAutoUpBuildNum("1234");
  EXPECT_EQ(cfg.AutoUpBaseURL(), server + "/1234");
}

QStringList texts(const ky::CUtlArray& a) {
  QStringList out;
  for (const ky::Variant& v : a.items()) out << v.toString();
  return out;
}

std::shared_ptr<ky::CUtlArray> array(const QStringList& entries) {
  auto a = ky::CUtlArray::create();
  for (const QString& e : entries) a->Add(e);
  return a;
}

TEST_F(Cfg, RecentFilesAndCategories) {
  // The temporary array lives until the end of this statement, so the setter must not hold on to
  // it.
  cfg.SetPreviousFiles(*array({"/b/one.kyb", "/b/two.kyb"}));
  // The list has four fixed places, and unused ones come back as empty texts.
  EXPECT_EQ(texts(*other().GetPreviousFiles()), (QStringList{"/b/one.kyb", "/b/two.kyb", "", ""}));
  // Unused places are written as empty keys, which also wipes entries left over from a longer
  // list.
  EXPECT_TRUE(fileText().contains("[files]\r\nfile1=/b/one.kyb\r\nfile2=/b/two.kyb\r\nfile3=\r\nfile4=\r\n"));

  cfg.SetPreviousCats("ebay", *array({"12", "345"}));
  // Six places here: the first goes to MRU and the rest to a to e, in a section named after the
  // site with "category" added.
  EXPECT_TRUE(fileText().contains("[ebaycategory]\r\nMRU=12\r\na=345\r\nb=\r\nc=\r\nd=\r\ne=\r\n"));
  EXPECT_EQ(texts(*cfg.GetPreviousCats("ebay")), (QStringList{"12", "345", "", "", "", ""}));
  // An empty list blanks the six keys. Reading back as "EBAY" shows again that the section name
  // ignores case.
  cfg.SetPreviousCats("ebay", *array({}));
  EXPECT_EQ(texts(*cfg.GetPreviousCats("EBAY")), QStringList(6, QString()));
}

TEST_F(Cfg, FolderGettersOnAFreshRoot) {
  // Starts as false, so DataDir has to report the success itself.
  bool ok = false;
  EXPECT_EQ(cfg.DataDir(&ok), root.filePath("data"));
  EXPECT_TRUE(ok);
  EXPECT_EQ(cfg.ImageDstDir(), root.filePath("images"));
  EXPECT_EQ(cfg.ThumbDstDir(), root.filePath("thumbs"));
  EXPECT_EQ(cfg.GlintDstDir(), root.filePath("glints"));
  // Glints and their thumbnails share one folder.
  EXPECT_EQ(cfg.GlintThumbDstDir(), root.filePath("glints"));
  EXPECT_EQ(cfg.IconsDir(), root.filePath("icons"));
  EXPECT_EQ(cfg.tempDir(false), root.filePath("temp"));
  EXPECT_EQ(cfg.DetailsDir(false), root.filePath("templatedetails"));
  EXPECT_EQ(cfg.BatchDir(), root.filePath("batches"));
  // Asking for the path is what creates these folders; nothing else in the test makes them. The
  // icons folder is the exception: its getter only names it.
  for (const char* made : {"data", "images", "thumbs", "glints", "temp", "templatedetails", "batches"})
    EXPECT_TRUE(QFileInfo(root.filePath(made)).isDir()) << made;
  EXPECT_FALSE(QFileInfo::exists(root.filePath("icons")));
}

TEST_F(Cfg, GlintFolderOnlyWhenGlintsAreSynchronised) {
  write("[general]\r\nAllowSyncGlints=False\r\n");
  // The path is returned as usual, but with the setting off the folder is not created.
  EXPECT_EQ(cfg.GlintDstDir(), root.filePath("glints"));
  EXPECT_FALSE(QFileInfo::exists(root.filePath("glints")));
}

TEST_F(Cfg, CleaningRemovesTheFolderUntilTheNextCall) {
  // The unary + turns each lambda into a plain function pointer. Without it the two would have
  // different types and could not share one braced list.
  for (auto get : {+[](const CKyAppCfg& c, bool clean) { return c.tempDir(clean); },
                   +[](const CKyAppCfg& c, bool clean) { return c.DetailsDir(clean); }}) {
    const QString dir = get(cfg, false);
    // A file inside a subfolder, so that removing only the top level or only empty folders is not
    // enough.
    ASSERT_TRUE(QDir().mkpath(dir + "/sub"));
    QFile f(dir + "/sub/file.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A call with clean set returns the path of a folder that is no longer there. A caller that
    // wants to write into it has to ask again without clean, which makes it anew and empty.
    EXPECT_EQ(get(cfg, true), dir);
    EXPECT_FALSE(QFileInfo::exists(dir));
    get(cfg, false);
    EXPECT_TRUE(QDir(dir).isEmpty());
  }
}

TEST_F(Cfg, BatchFolderFromTheSetting) {
  const QString mine = root.filePath("mybatches");
  // Must exist beforehand, since a stored folder that is missing makes BatchDir fall back to
  // "batches" under the root.
  ASSERT_TRUE(QDir().mkdir(mine));
  const struct {
    QString stored;
    // A slash or backslash at the end is cut off, so callers can add their own separator.
    QString expected;
  } cases[] = {{mine + "/", mine}, {mine + "\\", mine}, {mine, mine}, {root.filePath("missing"), root.filePath("batches")}};
  for (const auto& c : cases) {
    cfg.setBatchDir(c.stored);
    EXPECT_EQ(cfg.BatchDir(), c.expected) << c.stored.toStdString();
    EXPECT_EQ(cfg.CfgValue("general", "batchDir"), c.stored) << "the setting is not rewritten";
  }
}

TEST(CfgFolders, CreationFailureIsReported) {
  ky::test::TestRoot root;
  CKyAppCfg cfg;
  // The parent folder "gone" does not exist, and the getter is not expected to create it, so
  // making "data" below it has to fail.
  cfg.init(root.filePath("gone/JdPro"));
  // Starts as true, so the failure has to be written by the call.
  bool ok = true;
  // The path comes back even on failure, so ok is what tells a caller that the folder is unusable.
  EXPECT_EQ(cfg.DataDir(&ok), root.filePath("gone/data"));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(QFileInfo::exists(root.filePath("gone")));
  // The failure must also leave a line in the log, for callers that pass no ok.
  EXPECT_FALSE(root.logLines().isEmpty());
}

}  // namespace
