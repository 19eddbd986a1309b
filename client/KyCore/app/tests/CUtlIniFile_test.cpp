/*
 * Checks reading and writing of ini files through CUtlIniFile against exact file contents. Two
 * tables of cases drive the parameterised tests: one writes given bytes and reads a value back,
 * the other writes a value and compares the whole file byte for byte. Both make a new TestRoot per
 * case, so no case sees another's file. The single tests after them cover a missing file, the
 * length limit, a failed write and leftover files.
 */
#include "app/CUtlIniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestRoot.h"

using ky::CUtlIniFile;

namespace {

// A file that cannot be opened gives a marker text, so a failed comparison tells it apart from an
// empty file.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed ASSERT leaves this helper but not the calling test, which then goes on and fails on its
// own checks. The file is closed on return, so its bytes are on disk before the code under test
// opens it.
void writeAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

struct ReadCase {
  const char* name;
  QByteArray file;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: the default comes back
  // Makes googletest print the case's name and not the bytes of the structure.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, GivesTheValueLikeTheProfileRoutines) {
  ky::test::TestRoot root;
  const ReadCase& c = GetParam();
  const QString path = root.filePath(QStringLiteral("a.ini"));
  writeAll(path, c.file);
  const QString got = CUtlIniFile(path).readString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                                   QStringLiteral("<def>"));
  // A null expectation means the default, while an empty one means that the key exists without a
  // value. The emptyValue case fails if the two are mixed up.
  EXPECT_EQ(got, c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("<def>"));
}

// File bytes are single-byte text and expectations are UTF-8: \xe9 must come back as the two bytes
// of e with an acute accent, and \x80 as the three of the euro sign. In firstOfTwoSections the key
// stands under the second [S], and the search must end with the first section of that name, so the
// default comes back.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"plain", "[general]\r\nkey=value\r\n", "general", "key", "value"},
        ReadCase{"sectionCase", "[General]\r\nkey=value\r\n", "GENERAL", "key", "value"},
        ReadCase{"keyCase", "[general]\r\nServerURL=v\r\n", "general", "serverurl", "v"},
        ReadCase{"blanksAroundNameAndValue", "[ general ]\r\n  key \t=  some value \t\r\n", "general", "key",
                 "some value"},
        ReadCase{"quotesRemoved", "[s]\r\nk=\"  quoted  \"\r\n", "s", "k", "  quoted  "},
        ReadCase{"singleQuotesRemoved", "[s]\r\nk='x'\r\n", "s", "k", "x"},
        ReadCase{"unmatchedQuoteKept", "[s]\r\nk=\"x\r\n", "s", "k", "\"x"},
        ReadCase{"equalsInValue", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
        ReadCase{"emptyValue", "[s]\r\nk=\r\n", "s", "k", ""},
        ReadCase{"missingSection", "[other]\r\nk=v\r\n", "s", "k", nullptr},
        ReadCase{"missingKey", "[s]\r\nj=v\r\n", "s", "k", nullptr},
        ReadCase{"keyOfAnotherSection", "[a]\r\nk=1\r\n[b]\r\nj=2\r\n", "b", "k", nullptr},
        ReadCase{"commentIsNoKey", "[s]\r\n;k=v\r\n", "s", "k", nullptr},
        ReadCase{"lineWithoutEquals", "[s]\r\nk\r\n", "s", "k", nullptr},
        ReadCase{"firstOfTwoKeys", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
        ReadCase{"firstOfTwoSections", "[s]\r\nj=1\r\n[S]\r\nk=2\r\n", "s", "k", nullptr},
        ReadCase{"bareLineEnds", "[s]\nk=v\n", "s", "k", "v"},
        ReadCase{"noFinalLineEnd", "[s]\r\nk=v", "s", "k", "v"},
        ReadCase{"singleByteText", "[s]\r\nk=caf\xe9 \x80\r\n", "s", "k", "caf\xc3\xa9 \xe2\x82\xac"},
        ReadCase{"keyBeforeAnySection", "k=v\r\n[s]\r\n", "s", "k", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, MissingFileGivesTheDefault) {
  ky::test::TestRoot root;
  EXPECT_EQ(CUtlIniFile(root.filePath(QStringLiteral("none.ini"))).readString("s", "k", "d"), QStringLiteral("d"));
}

TEST(IniFile, ValuesAreCutToTheBufferSize) {
  ky::test::TestRoot root;
  const QString path = root.filePath(QStringLiteral("a.ini"));
  writeAll(path, "[s]\r\nk=" + QByteArray(3000, 'v') + "\r\n");
  CUtlIniFile ini(path);
  // The size counts one place more than the text can fill: 10 gives nine characters, and without a
  // size 2047 of the 3000 remain.
  EXPECT_EQ(ini.readString("s", "k", {}).size(), 2047);
  EXPECT_EQ(ini.readString("s", "k", {}, 10), QStringLiteral("vvvvvvvvv"));
  // The default is cut by the same rule, so size 5 leaves four characters.
  EXPECT_EQ(ini.readString("s", "missing", QStringLiteral("0123456789abc"), 5), QStringLiteral("0123"));
}

struct WriteCase {
  const char* name;
  QByteArray before;  // "<none>": no file
  const char* section;
  const char* key;
  const char* value;
  QByteArray after;
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyItsOwnLine) {
  ky::test::TestRoot root;
  const WriteCase& c = GetParam();
  const QString path = root.filePath(QStringLiteral("a.ini"));
  // Without a file the write has to create one. An empty "before" is different: it puts an empty
  // file in place first.
  if (c.before != "<none>") writeAll(path, c.before);
  CUtlIniFile ini(path);
  ASSERT_TRUE(ini.writeString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromUtf8(c.value)));
  EXPECT_EQ(readAll(path), c.after);
}

// A replaced line is written anew as key=value in the caller's spelling, so "k = old " becomes
// "k=new" and KEY becomes key, while the section header stays. A new key goes before the blank
// line that ends its section. In lineBreaksBecomeBlanks each CR and LF turns into one blank, hence
// two between the parts; otherwise the value would open a section of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"newFile", "<none>", "general", "k", "v", "[general]\r\nk=v\r\n"},
        WriteCase{"replaceKeepingForeignLines", "; note\r\n[general]\r\n; about k\r\nk = old \r\nj=1\r\n[x]\r\nk=2\r\n",
                  "general", "k", "new", "; note\r\n[general]\r\n; about k\r\nk=new\r\nj=1\r\n[x]\r\nk=2\r\n"},
        WriteCase{"namesWithoutLetterCase", "[General]\r\nKEY=1\r\n", "general", "key", "2", "[General]\r\nkey=2\r\n"},
        WriteCase{"newKeyAfterTheSectionsLastLine", "[a]\r\nk=1\r\n\r\n[b]\r\nj=2\r\n", "a", "n", "3",
                  "[a]\r\nk=1\r\nn=3\r\n\r\n[b]\r\nj=2\r\n"},
        WriteCase{"newSectionAtTheEnd", "[a]\r\nk=1\r\n", "b", "k", "2", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n"},
        WriteCase{"bareLineEndsStay", "[a]\nk=1\n", "a", "j", "2", "[a]\nk=1\nj=2\n"},
        WriteCase{"noFinalLineEnd", "[a]\r\nk=1", "a", "j", "2", "[a]\r\nk=1\r\nj=2\r\n"},
        WriteCase{"emptyValueStaysAKey", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
        WriteCase{"lineBreaksBecomeBlanks", "", "a", "k", "1\r\n[evil]\r\nx=2", "[a]\r\nk=1  [evil]  x=2\r\n"},
        WriteCase{"singleByteText", "[a]\r\nold=\x81\xff\r\n", "a", "k", "caf\xc3\xa9",
                  "[a]\r\nold=\x81\xff\r\nk=caf\xe9\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, WriteIntoAMissingFolderFailsAndCreatesNothing) {
  ky::test::TestRoot root;
  const QString path = root.filePath(QStringLiteral("nofolder/a.ini"));
  EXPECT_FALSE(CUtlIniFile(path).writeString("s", "k", "v"));
  EXPECT_FALSE(QFile::exists(path));
  // The failure must also leave a trace in the log, besides the false result.
  EXPECT_FALSE(root.logLines().isEmpty());
}

TEST(IniFile, WriteLeavesNoTemporaryFileBehind) {
  ky::test::TestRoot root;
  const QString path = root.filePath(QStringLiteral("a.ini"));
  CUtlIniFile ini(path);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(ini.writeString("s", QStringLiteral("k%1").arg(i), "v"));
  // Hidden files are listed too, so that a leftover with a leading dot would show.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.ini")});
  // Keys come back in file order, and the section is found although it was written as "s".
  EXPECT_EQ(ini.keys("S"), (QStringList{"k0", "k1", "k2", "k3", "k4"}));
}

}  // namespace
