// The guard of object names from the web service: the name rules, and symbolic
// links that would lead out of a group's folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/host/ServiceObjectPath.h"

using namespace ky;

namespace {

// Each row is checked by the name test once per kind of group. The path test reuses the rows whose
// recursive flag is false: a name refused even where sub-folders are allowed must also give an
// empty path.
struct NameCase {
  const char* name;
  bool flat;       // accepted in a group without sub-folders
  bool recursive;  // accepted in a group with sub-folders
};

const NameCase kNames[] = {
    {"sites5.xml", true, true},
    {"ebay.xml", true, true},
    {"sub/file.htm", false, true},
    {"a/b/c.txt", false, true},
    {"..x", true, true},  // a name that merely begins with dots
    {"x..", true, true},
    {"", false, false},
    {"../x", false, false},
    {"..", false, false},
    {".", false, false},
    {"/etc/passwd", false, false},
    {"a/../../b", false, false},
    {"a/./b", false, false},
    {"a//b", false, false},
    {"a/", false, false},
    {"a\\b", false, false},
    {"..\\x", false, false},
};

TEST(ServiceObjectPath, NamesFollowTheRulesOfTheGroup) {
  for (const NameCase& c : kNames) {
    const QString name = QString::fromLatin1(c.name);
    QString why;
    EXPECT_EQ(ServiceObjectPath::checkName(name, false, &why), c.flat) << c.name;
    EXPECT_EQ(ServiceObjectPath::checkName(name, true, &why), c.recursive) << c.name;
    // The reason is looked at only for names refused in both kinds of group. "sub/file.htm" is
    // refused by the first call and accepted by the second, and the two calls share one text.
    if (!c.recursive) {
      EXPECT_FALSE(why.isEmpty()) << c.name;
    }
  }
  // The zero character is inserted afterwards because fromLatin1 stops at the first zero of a C
  // string, so no table row could carry it. The name becomes "a", zero, "b".
  QString nul = QStringLiteral("ab");
  nul.insert(1, QChar(0));
  EXPECT_FALSE(ServiceObjectPath::checkName(nul, true));
}

TEST(ServiceObjectPath, ResolvedPathsLieInsideTheFolder) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString folder = tmp.path() + QStringLiteral("/sites");
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_EQ(ServiceObjectPath::resolve(folder, QStringLiteral("ebay.xml"), false), folder + QStringLiteral("/ebay.xml"));
  // Neither "new" nor "x.htm" exists yet, so resolving must not depend on the target being there.
  // The slash at the end of the folder must not be doubled in the result.
  EXPECT_EQ(ServiceObjectPath::resolve(folder + QStringLiteral("/"), QStringLiteral("new/x.htm"), true),
            folder + QStringLiteral("/new/x.htm"));
  for (const NameCase& c : kNames) {
    if (!c.recursive) {
      EXPECT_TRUE(ServiceObjectPath::resolve(folder, QString::fromLatin1(c.name), true).isEmpty()) << c.name;
    }
  }
  // Without a folder there is nothing to be inside of, so even a well-formed name gives an empty
  // path.
  EXPECT_TRUE(ServiceObjectPath::resolve(QString(), QStringLiteral("x"), true).isEmpty());
}

TEST(ServiceObjectPath, SymbolicLinksOutOfTheFolderAreRefused) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString folder = tmp.path() + QStringLiteral("/group");
  const QString outside = tmp.path() + QStringLiteral("/outside");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
  ASSERT_TRUE(QDir().mkpath(outside));
  QFile f(outside + QStringLiteral("/secret.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The arguments follow symlink(): first what the link points to, then where it is made. The
  // encoded temporaries live until the end of the full expression, so both pointers stay valid
  // during the call.
  auto link = [](const QString& target, const QString& at) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
  };
  ASSERT_TRUE(link(outside, folder + QStringLiteral("/out")));
  ASSERT_TRUE(link(outside + QStringLiteral("/secret.txt"), folder + QStringLiteral("/secret.txt")));
  ASSERT_TRUE(link(folder + QStringLiteral("/inner"), folder + QStringLiteral("/alias")));
  // The target is never created. A plain existence check reports such a link as missing, yet
  // opening it for writing would create a file outside the folder.
  ASSERT_TRUE(link(tmp.path() + QStringLiteral("/nowhere"), folder + QStringLiteral("/dangling")));

  QString why;
  EXPECT_TRUE(ServiceObjectPath::resolve(folder, QStringLiteral("out/secret.txt"), true, &why).isEmpty());
  EXPECT_EQ(why, QStringLiteral("the name leads out of the folder"));
  // Neither "new" nor "deeper.txt" exists behind the link, so the refusal has to come from "out",
  // higher up the path.
  EXPECT_TRUE(ServiceObjectPath::resolve(folder, QStringLiteral("out/new/deeper.txt"), true).isEmpty());
  // "secret.txt" satisfies the name rules of a flat group, so only the look at the link itself can
  // refuse it.
  EXPECT_TRUE(ServiceObjectPath::resolve(folder, QStringLiteral("secret.txt"), false).isEmpty());
  EXPECT_TRUE(ServiceObjectPath::resolve(folder, QStringLiteral("dangling"), false).isEmpty());
  // A link that stays inside is a folder like any other.
  EXPECT_FALSE(ServiceObjectPath::resolve(folder, QStringLiteral("alias/x.txt"), true).isEmpty());
  EXPECT_FALSE(ServiceObjectPath::resolve(folder, QStringLiteral("inner/x.txt"), true).isEmpty());
}

}  // namespace
