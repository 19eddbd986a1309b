// The template-details parser.
#include <gtest/gtest.h>

#include "TestRoot.h"
#include "foundation/host/SSPManipulation.h"

namespace ky {
namespace {

TEST(SSPParse, PairsWithEscapes) {
  test::TestRoot root;
  struct Case {
    const char* text;
    std::vector<std::pair<const char*, const char*>> entries;
    bool logged;  // "err spliting template details" written
  } cases[] = {
      {"k1=v\\;1;k\\=2=x\\\\", {{"k1", "v;1"}, {"k=2", "x\\"}}, false},
      {"a=1;", {{"a", "1"}, {"", ""}}, false},  // the empty last pair is an entry
      {"", {}, false},
      {"   ", {}, false},
      {"title=Summer sale;color=#ff0000", {{"title", "Summer sale"}, {"color", "#ff0000"}}, false},
      {"a=;=b", {{"a", ""}, {"", "b"}}, false},
      {"path=C:\\\\dir\\\\;n=2", {{"path", "C:\\dir\\"}, {"n", "2"}}, false},  // an escaped backslash ends the value
      {"a=b=c", {{"a", "b"}}, true},                                           // a third part is logged and dropped
      {"a=1;b=2\\;", {{"a", "1"}, {"b", "2;"}}, false},
      {"a=1;b\\", {{"a", "1"}}, false},  // a pair ending in a lone escape is dropped
  };
  for (const Case& c : cases) {
    const qsizetype logBefore = root.logLines().size();
    const std::optional<Dictionary> dict = SSPManipulation::SSPParse(QString::fromLatin1(c.text));
    ASSERT_TRUE(dict.has_value()) << c.text;
    ASSERT_EQ(dict->Count(), static_cast<int>(c.entries.size())) << c.text;
    for (int i = 0; i < dict->Count(); ++i) {
      EXPECT_EQ(dict->keyAt(i), QLatin1String(c.entries[i].first)) << c.text;
      EXPECT_EQ(dict->valueAt(i).type(), Variant::Type::String) << c.text;
      EXPECT_EQ(dict->valueAt(i).toString(), QLatin1String(c.entries[i].second)) << c.text;
    }
    const QStringList log = root.logLines().mid(logBefore);
    EXPECT_EQ(!log.isEmpty() && log.first().contains(QLatin1String("err spliting template details")), c.logged)
        << c.text;
  }
}

TEST(SSPParse, BadPairsAreErrorsForTheCaller) {
  test::TestRoot root;
  const char* texts[] = {
      "a=1;a=2",  // repeated key
      "a=1;b",    // pair without "="
      "k\\=v",    // the only "=" is escaped
  };
  for (const char* text : texts) {
    EXPECT_FALSE(SSPManipulation::SSPParse(QString::fromLatin1(text)).has_value()) << text;
  }
  EXPECT_FALSE(root.logLines().isEmpty());
}

TEST(SSPParse, SplitKeepsEscapesAndCountsThemAtPieceEnds) {
  struct Case {
    const char* text;
    std::vector<const char*> parts;
  } cases[] = {
      {"a;b", {"a", "b"}},
      {"a\\;b;c", {"a\\;b", "c"}},
      {"a\\\\;b", {"a\\\\", "b"}},   // two escapes: the delimiter stands
      {"a\\\\\\;b", {"a\\\\\\;b"}},  // three: escaped
      {" ", {"", ""}},
      {"x\\;", {"x\\;"}},
      {"x;y\\", {"x"}},  // the carry still pending at the end is dropped
      {";", {"", ""}},
  };
  for (const Case& c : cases) {
    const QStringList parts =
        SSPManipulation::SplitEscaped(QString::fromLatin1(c.text), QStringLiteral(";"), QStringLiteral("\\"));
    ASSERT_EQ(parts.size(), static_cast<qsizetype>(c.parts.size()))
        << c.text << ": " << parts.join(QLatin1Char('|')).toStdString();
    for (qsizetype i = 0; i < parts.size(); ++i)
      EXPECT_EQ(parts[i], QLatin1String(c.parts[static_cast<size_t>(i)])) << c.text;
  }
  EXPECT_EQ(SSPManipulation::Unescape(QStringLiteral("\\\\\\=\\;\\x")), QLatin1String("\\=;\\x"));
}

}  // namespace
}  // namespace ky
