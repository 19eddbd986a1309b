/*
 * Pins down the exact text CUtlXMLWriter produces, the calls it refuses, how its buffers are
 * walked and how their capacity grows. Most tests drive a fresh writer through a few calls and
 * compare contents() character by character, so a changed tab or line end shows up here. One test
 * instead hands the text to two XML readers, Qt's and pugixml, and compares what comes back.
 * Tables of cases hold either plain values or small lambdas that run the calls on the writer they
 * are given.
 */
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <functional>
#include <pugixml.hpp>

#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/base/InstanceRegistry.h"

using namespace ky;

namespace {

QString escapedText(const QString& value) {
  CUtlXMLWriter w;
  w.writeData(value);
  return w.contents();
}

// The result is the whole element, so callers compare against the surrounding tag and its CR LF as
// well.
QString escapedAttribute(const QString& value) {
  CUtlXMLWriter w;
  w.TagEmpty(u"e", {{u"a", value}});
  return w.contents();
}

// A document that Qt's strict reader takes without an error.
bool wellFormed(const QString& xml, QString* error = nullptr) {
  QXmlStreamReader r(xml);
  while (!r.atEnd()) r.readNext();
  // Read after the loop, because the reader also reports atEnd once it has hit an error.
  if (r.hasError() && error) *error = r.errorString();
  return !r.hasError();
}

}  // namespace

TEST(CUtlXMLWriter, EscapesValuesAndText) {
  // One character outside the 16-bit range, held by QString as the two units D83D DE00. Both must
  // survive together, while either one alone is dropped.
  const QString pair = QString::fromUtf16(u"\U0001F600");
  struct Case {
    QString in;
    QString out;
  } cases[] = {
      {QStringLiteral("a\"b&c<d"), QStringLiteral("a&quot;b&amp;c&lt;d")},
      {QStringLiteral("x > y"), QStringLiteral("x &gt; y")},
      {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
      {QStringLiteral("it's"), QStringLiteral("it's")},
      {QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac 5"), QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac 5")},
      {QStringLiteral("tab\tline\ncr\r"), QStringLiteral("tab\tline\ncr\r")},
      // Characters XML 1.0 cannot hold at all are dropped.
      {QStringLiteral("a") + QChar(0x01) + QChar(0x0B) + QChar(0x1F) + QStringLiteral("b"), QStringLiteral("ab")},
      {QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), QStringLiteral("nulx")},
      {QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xFFFD), QStringLiteral("a") + QChar(0xFFFD)},
      {QStringLiteral("pair ") + pair, QStringLiteral("pair ") + pair},
      {QStringLiteral("lone ") + QChar(0xD83D) + QStringLiteral("x") + QChar(0xDE00), QStringLiteral("lone x")},
      {QStringLiteral("end ") + QChar(0xD83D), QStringLiteral("end ")},
      {QString(), QString()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapedText(c.in), c.out) << c.in.toStdString();
    // Text and attributes share one set of expectations: the double quote is escaped in both,
    // while apostrophe, tab, CR and LF stay as they are. The null string still yields the
    // attribute, as a="".
    EXPECT_EQ(escapedAttribute(c.in), QStringLiteral("<e a=\"") + c.out + QStringLiteral("\"/>\r\n"))
        << c.in.toStdString();
  }
}

TEST(CUtlXMLWriter, EscapesAtEveryPositionOfALongValue) {
  // Long values are copied in blocks; a special character may fall anywhere in one.
  for (const char16_t special : {u'&', u'"', u'<', u'\x02', u'\xFFFF'}) {
    // 41 is prime, so any block size from 2 to 40 leaves a shorter rest at the end, and the
    // special character also lands in that rest.
    for (int at = 0; at < 41; ++at) {
      QString in(41, QLatin1Char('x'));
      in[at] = QChar(special);
      QString expected = in;
      // For U+0002 and U+FFFF the entity is empty, so the replace below removes the character and
      // the expected text is 40 long.
      const QString entity = special == u'&'   ? QStringLiteral("&amp;")
                             : special == u'"' ? QStringLiteral("&quot;")
                             : special == u'<' ? QStringLiteral("&lt;")
                                               : QString();
      expected.replace(at, 1, entity);
      // Stops at the first mismatch; otherwise one broken rule could report up to 205 failures, 5
      // characters at 41 positions.
      ASSERT_EQ(escapedText(in), expected) << "character " << int(special) << " at " << at;
    }
  }
}

// The layout follows the depth. Indented, an opening tag and a text get one tab per open element,
// and a closing tag gets the tabs of the depth after it closes. Only closing and empty tags end in
// CR LF, so an opening tag is followed directly by its content. For the nested case: A at depth 0,
// B after one tab, x after two, then one tab before the end of B and none before the end of A.
TEST(CUtlXMLWriter, LaysOutTagsWithAndWithoutIndentation) {
  using Steps = std::function<void(CUtlXMLWriter&)>;
  const Steps nested = [](CUtlXMLWriter& w) {
    w.TagPush(QStringLiteral("A"));
    w.TagPush(QStringLiteral("B"));
    w.writeData(u"x");
    w.TagPop();
    w.TagPop();
  };
  const Steps record = [](CUtlXMLWriter& w) {
    w.TagPush(QStringLiteral("Rec"), {{u"key", u"1"}, {u"appVersion", u"1.0.100"}});
    w.TagPush(QStringLiteral("Title"));
    w.writeData(u"Lamp & shade");
    w.TagPop();
    // An empty tag leaves the depth alone: Site is indented by one tab like Title, and the end of
    // Rec by none.
    w.TagEmpty(u"Site", {{u"site", u"0"}, {u"seller", u"true"}});
    w.TagPop();
  };
  struct Case {
    const char* what;
    bool pretty;
    Steps steps;
    QString text;
  } cases[] = {
      {"nested, indented", true, nested, QStringLiteral("<A>\t<B>\t\tx\t</B>\r\n</A>\r\n")},
      {"nested, flat", false, nested, QStringLiteral("<A><B>x</B>\r\n</A>\r\n")},
      {"record, flat", false, record,
       QStringLiteral("<Rec key=\"1\" appVersion=\"1.0.100\"><Title>Lamp &amp; shade</Title>\r\n"
                      "<Site site=\"0\" seller=\"true\"/>\r\n</Rec>\r\n")},
      {"record, indented", true, record,
       QStringLiteral("<Rec key=\"1\" appVersion=\"1.0.100\">\t<Title>\t\tLamp &amp; shade\t</Title>\r\n"
                      "\t<Site site=\"0\" seller=\"true\"/>\r\n</Rec>\r\n")},
      {"empty element", true, [](CUtlXMLWriter& w) { w.TagEmpty(u"E"); }, QStringLiteral("<E/>\r\n")},
      {"empty text still indents", true,
       [](CUtlXMLWriter& w) {
         w.TagPush(QStringLiteral("A"));
         // At depth 1 the indented form writes its tab even though no text follows. In the flat
         // form an empty text writes nothing at all.
         w.writeData(u"");
         w.TagPop();
       },
       QStringLiteral("<A>\t</A>\r\n")},
      {"attribute list of name, value texts", false,
       [](CUtlXMLWriter& w) {
         // The list alternates names and values, and the values are escaped as usual.
         w.TagPush(QStringLiteral("R"), QStringList{"key", "a<b"});
       },
       QStringLiteral("<R key=\"a&lt;b\">")},
      {"attribute list of variants", false,
       [](CUtlXMLWriter& w) {
         // Each value is written as its Variant text. The expectation asks Variant for the text of
         // true, so this case does not depend on its spelling.
         w.TagEmpty(u"R", std::vector<Variant>{Variant("n"), Variant(5), Variant("ok"), Variant(true)});
       },
       QStringLiteral("<R n=\"5\" ok=\"") + Variant(true).toString() + QStringLiteral("\"/>\r\n")},
      {"a single element is no attribute", false,
       [](CUtlXMLWriter& w) { w.TagEmpty(u"R", std::vector<Variant>{Variant("lonely")}); }, QStringLiteral("<R/>\r\n")},
      {"by table", false,
       [](CUtlXMLWriter& w) {
         w.TagEmptyByTable(u"entry", QStringList{"site", "1", "userid", "me"});
       },
       QStringLiteral("<entry site=\"1\" userid=\"me\"/>\r\n")},
      {"names are written as given", false,
       [](CUtlXMLWriter& w) {
         // Only values are escaped. Element and attribute names go out unchanged, so the caller
         // answers for them.
         w.TagEmpty(u"a&b", {{u"c\"", u"d"}});
       },
       QStringLiteral("<a&b c\"=\"d\"/>\r\n")},
  };
  for (const auto& c : cases) {
    CUtlXMLWriter w;
    w.setPretty(c.pretty);
    c.steps(w);
    EXPECT_EQ(w.contents(), c.text) << c.what;
  }
}

TEST(CUtlXMLWriter, RefusesCallsThatCannotBeWritten) {
  CUtlXMLWriter w;
  EXPECT_FALSE(w.TagPop());
  // Three entries leave b without a value, so the call fails before anything is written: text and
  // depth stay as they were. A list of just one variant differs and writes the bare element.
  EXPECT_FALSE(w.TagPush(QStringLiteral("R"), QStringList{"a", "1", "b"}));
  EXPECT_FALSE(w.TagEmpty(u"R", std::vector<Variant>{Variant("a"), Variant(1), Variant("b")}));
  EXPECT_EQ(w.contents(), QString());
  EXPECT_EQ(w.depth(), 0);

  EXPECT_TRUE(w.TagPush(QStringLiteral("R")));
  EXPECT_TRUE(w.TagPop());
  EXPECT_FALSE(w.TagPop());
  EXPECT_EQ(w.contents(), QStringLiteral("<R></R>\r\n"));

  // Beyond the last buffer nothing is written.
  EXPECT_FALSE(w.cntNext());
  EXPECT_FALSE(w.writeData(u"lost"));
  EXPECT_FALSE(w.TagEmpty(u"lost"));
  // Going back to the first buffer makes the writer usable again, and the refused writes have left
  // no trace in it.
  EXPECT_TRUE(w.cntFirst());
  EXPECT_EQ(w.contents(), QStringLiteral("<R></R>\r\n"));
}

TEST(CUtlXMLWriter, BuffersAreWalkedAddedAndRemoved) {
  CUtlXMLWriter w;
  // The argument is the highest index, not the count: 2 gives buffers 0 to 2, and 0 further down
  // gives one.
  w.init(2);
  EXPECT_EQ(w.CCount(), 3);
  int n = 0;
  for (bool more = w.cntFirst(); more; more = w.cntNext()) {
    w.TagPush(QStringLiteral("B"));
    w.writeData(QString::number(n++));
  }
  EXPECT_EQ(n, 3);
  // The step that ends the loop still moves the position, to one past the last buffer. There both
  // text getters return an empty string.
  EXPECT_EQ(w.currentIndex(), 3);
  EXPECT_EQ(w.cntGetCurrent(), QString());
  EXPECT_EQ(w.contents(), QString());

  // Each buffer keeps its own open elements.
  QStringList closed;
  for (bool more = w.cntFirst(); more; more = w.cntNext()) {
    EXPECT_EQ(w.depth(), 1);
    EXPECT_TRUE(w.TagPop());
    EXPECT_FALSE(w.TagPop());
    closed << w.contents();
  }
  EXPECT_EQ(closed, (QStringList{"<B>0</B>\r\n", "<B>1</B>\r\n", "<B>2</B>\r\n"}));

  // The added buffer becomes the current one. It starts without capacity, unlike the 5000 of a
  // buffer made by init.
  w.Add();
  EXPECT_EQ(w.CCount(), 4);
  EXPECT_EQ(w.currentIndex(), 3);
  EXPECT_EQ(w.contents(), QString());
  EXPECT_EQ(w.capacity(), 0);

  // Removing buffer 1 moves the later ones down but not the position, which stays at 3 and so is
  // past the end again. An index beyond the last buffer removes nothing and still returns true; a
  // negative one is refused.
  EXPECT_TRUE(w.Delete(1));
  EXPECT_EQ(w.CCount(), 3);
  EXPECT_EQ(w.currentIndex(), 3);
  EXPECT_TRUE(w.Delete(7));
  EXPECT_EQ(w.CCount(), 3);
  w.cntFirst();
  w.cntNext();
  EXPECT_EQ(w.contents(), QStringLiteral("<B>2</B>\r\n"));

  EXPECT_FALSE(w.Delete(-1));
  w.init(0);
  EXPECT_EQ(w.CCount(), 1);
  // The last remaining buffer cannot be deleted, so a writer keeps at least one.
  EXPECT_FALSE(w.Delete(0));
  EXPECT_EQ(w.CCount(), 1);
  EXPECT_EQ(w.capacity(), 5000);
}

// A write that fits leaves the capacity alone. One that does not sets it to the length then needed
// plus 5000: with 3000 characters used, another 3000 need 6000, which gives 11000. The length
// counts after escaping, so 2000 ampersands need 10000 and give 15000.
TEST(CUtlXMLWriter, CapacityGrowsByAtLeastFiveThousand) {
  using Steps = std::function<void(CUtlXMLWriter&)>;
  struct Case {
    const char* what;
    Steps steps;
    qsizetype used;
    qsizetype capacity;
  } cases[] = {
      {"fresh", [](CUtlXMLWriter&) {}, 0, 5000},
      {"4999", [](CUtlXMLWriter& w) { w.writeData(QString(4999, u'a')); }, 4999, 5000},
      {"5000", [](CUtlXMLWriter& w) { w.writeData(QString(5000, u'a')); }, 5000, 5000},
      {"5001", [](CUtlXMLWriter& w) { w.writeData(QString(5001, u'a')); }, 5001, 10001},
      {"12000", [](CUtlXMLWriter& w) { w.writeData(QString(12000, u'a')); }, 12000, 17000},
      {"3000 twice", [](CUtlXMLWriter& w) { w.writeData(QString(3000, u'a')), w.writeData(QString(3000, u'a')); }, 6000,
       11000},
      {"escaped length counts", [](CUtlXMLWriter& w) { w.writeData(QString(2000, u'&')); }, 10000, 15000},
      // The end of an empty tag is a write of its own: here it is the one that crosses 5000.
      {"1000 small tags",
       [](CUtlXMLWriter& w) {
         // Each tag takes 9 characters. 555 of them fill 4995, the next "<abcd" reaches 5000 and
         // still fits, and its "/>" with CR LF needs 5004, so the capacity becomes 10004.
         for (int i = 0; i < 1000; ++i) w.TagEmpty(u"abcd");
       },
       9000, 10004},
      {"added buffer starts at 0", [](CUtlXMLWriter& w) { w.Add(), w.writeData(u"ab"); }, 2, 5002},
      {"contents set", [](CUtlXMLWriter& w) { w.setContents(QStringLiteral("abc")); }, 3, 3},
      {"contents set, then written", [](CUtlXMLWriter& w) { w.setContents(QStringLiteral("abc")), w.writeData(u"d"); },
       4, 5004},
      {"init after a long document",
       [](CUtlXMLWriter& w) {
         w.TagPush(QStringLiteral("open"));
         w.writeData(QString(12000, u'a'));
         // Drops the long text together with its grown capacity, so the next write starts from 0
         // of 5000.
         w.init(0);
         w.writeData(u"x");
       },
       1, 5000},
      {"empty text writes nothing", [](CUtlXMLWriter& w) { w.Add(), w.writeData(u""); }, 0, 0},
  };
  for (const auto& c : cases) {
    CUtlXMLWriter w;
    c.steps(w);
    EXPECT_EQ(w.usedLength(), c.used) << c.what;
    EXPECT_EQ(w.capacity(), c.capacity) << c.what;
    // Unlike contents(), this returns the buffer at its full capacity, with zero characters after
    // the used part.
    const QString whole = w.cntGetCurrent();
    EXPECT_EQ(whole.size(), c.capacity) << c.what;
    EXPECT_EQ(whole.left(c.used), w.contents()) << c.what;
    EXPECT_EQ(whole.mid(c.used).count(QChar(0)), c.capacity - c.used) << c.what << ": padding";
  }
}

TEST(CUtlXMLWriter, TwelveThousandCharactersComeBackExactly) {
  QString text;
  // A cycling alphabet lets a lost or misplaced piece show up, which a run of one letter would
  // hide.
  for (int i = 0; i < 12000; ++i) text += QChar(u'a' + i % 26);
  CUtlXMLWriter w;
  w.writeData(text);
  EXPECT_EQ(w.capacity(), 17000);
  EXPECT_EQ(w.contents(), text);
  // The text handed out stays as it was while the writer goes on.
  const QString first = w.contents();
  // 12004 characters fit in the 17000 already there, so this write needs no growth, and the text
  // handed out before must still not change.
  w.writeData(u"more");
  EXPECT_EQ(first, text);
  EXPECT_EQ(w.contents(), text + QStringLiteral("more"));
}

TEST(CUtlXMLWriter, ControlCharactersNeverMakeTheDocumentIllFormed) {
  QString all;
  for (char16_t c = 0; c < 0x80; ++c) all += QChar(c);
  all += QChar(0xFFFE);
  all += QChar(0xFFFF);
  // A lone low surrogate directly before a real pair: dropping it must not take the pair along.
  all += QChar(0xDC00);
  all += QString::fromUtf16(u"\U0001F600 end");

  CUtlXMLWriter w;
  w.setPretty(true);
  w.TagPush(QStringLiteral("Doc"), {{u"value", all}});
  w.TagPush(QStringLiteral("Field"));
  w.writeData(all);
  w.TagPop();
  w.TagEmpty(u"Empty", {{u"v", all}});
  w.TagPop();
  const QString xml = w.contents();

  QString error;
  EXPECT_TRUE(wellFormed(xml, &error)) << error.toStdString();
  // The check itself sees a raw control character.
  EXPECT_FALSE(wellFormed(QStringLiteral("<a>") + QChar(0x01) + QStringLiteral("</a>")));

  const QByteArray utf8 = xml.toUtf8();
  pugi::xml_document doc;
  // By default pugixml turns CR LF and CR into LF, and line breaks and tabs in attributes into
  // spaces. Both are switched off so that the value can be compared exactly.
  const unsigned flags = pugi::parse_default & ~pugi::parse_eol & ~pugi::parse_wconv_attribute;
  const pugi::xml_parse_result result = doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), flags);
  ASSERT_TRUE(result) << result.description();

  // What must survive: of the characters below 0x20 only tab, LF and CR, then everything up to and
  // including 0x7F, and the surrogate pair.
  QString kept;
  for (char16_t c = 0; c < 0x80; ++c)
    if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') kept += QChar(c);
  kept += QString::fromUtf16(u"\U0001F600 end");
  const pugi::xml_node root = doc.child("Doc");
  EXPECT_EQ(QString::fromUtf8(root.attribute("value").value()), kept);
  EXPECT_EQ(QString::fromUtf8(root.child("Empty").attribute("v").value()), kept);
  // The field's text is the indentation, the value and the indentation before the closing tag.
  EXPECT_EQ(QString::fromUtf8(root.child("Field").text().get()), QStringLiteral("\t\t") + kept + QStringLiteral("\t"));

  // Readers learn from storableText what a value will be after a save.
  EXPECT_EQ(CUtlXMLWriter::storableText(all), kept);
  EXPECT_EQ(CUtlXMLWriter::storableText(QStringLiteral("lone ") + QChar(0xD83D) + QStringLiteral("x") + QChar(0xD83D)),
            QStringLiteral("lone x"));
  EXPECT_EQ(CUtlXMLWriter::storableText(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(CUtlXMLWriter, CarriesOneObjectAndCountsItself) {
  struct Splitter : KyObject {
    QString typeName() const override { return QStringLiteral("WriterTestSplitter"); }
  };
  // The counts are shared by the whole program, so the test compares with the value at the start
  // and not with 0.
  const qint64 before = getNoOfAliveInstances(QStringLiteral("CUtlXMLWriter"));
  // Watches the object without keeping it alive. After s.reset() below, the writer is its only
  // owner, so expired() tells whether the writer still holds it.
  std::weak_ptr<KyObject> held;
  {
    auto w = CUtlXMLWriter::create();
    EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUtlXMLWriter")), before + 1);
    EXPECT_FALSE(w->writerObj());
    auto s = std::make_shared<Splitter>();
    held = s;
    w->setwriterObj(s);
    s.reset();
    EXPECT_FALSE(held.expired());
    w->init(0);
    EXPECT_FALSE(held.expired()) << "init keeps the carried object";
    // This, and not the end of the writer, is what lets go of the object: the writer is still
    // alive when the next line finds it gone.
    w->ObjectCleanup();
    EXPECT_TRUE(held.expired());
  }
  EXPECT_EQ(getNoOfAliveInstances(QStringLiteral("CUtlXMLWriter")), before);
}
