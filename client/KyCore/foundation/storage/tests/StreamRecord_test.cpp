/*
 * Checks the stream record layout from both sides: build puts a four-byte header before a
 * scrambled body, and read turns the record back into text. Several cases use headers written out
 * by hand, so that a mistake shared by writer and reader can't cancel itself out. The header's
 * length counts the closing "=" as well as the text. The scrambling key is shared state, so the
 * test that changes it sets the default again at its end.
 */
#include <gtest/gtest.h>

#include "TestRoot.h"
#include "foundation/storage/StorageScrambleKey.h"
#include "foundation/storage/SysStreamRecord.h"
#include "foundation/base/Win1252.h"

using namespace ky;

namespace {

// Takes ints because a braced constant such as 0xF8 would be a narrowing error where char is
// signed.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

// The record as the reader sees it: header bytes, then a body of `bodyLength` bytes
// (the scrambled text of that many minus one letters and "=").
QByteArray recordWith(const QByteArray& header, const QString& text) {
  return header + SysStreamRecord::scramble(text);
}

}  // namespace

TEST(StreamRecord, HeaderCarriesTheBodyLengthHighLowMiddle) {
  // textBytes is one less than the length L in the header, because L counts the "=": 300 letters
  // give L = 301 = 0x012D, stored as 00 2D 01.
  struct Case {
    qsizetype textBytes;
    QByteArray header;
  } cases[] = {
      {0, bytes({0x08, 0x00, 0x01, 0x00})},       // the empty text: body "=" only
      {300, bytes({0x08, 0x00, 0x2D, 0x01})},     // L = 301
      {69999, bytes({0x08, 0x01, 0x70, 0x11})},   // L = 70000: byte 1 is no longer 0
      {255, bytes({0x08, 0x00, 0x00, 0x01})},     // L = 256: only the middle byte
      {65535, bytes({0x08, 0x01, 0x00, 0x00})},   // L = 65536
  };
  for (const auto& c : cases) {
    const QString text(c.textBytes, QLatin1Char('x'));
    QByteArray record;
    QString error;
    ASSERT_TRUE(SysStreamRecord::build(text, &record, &error)) << error.toStdString();
    EXPECT_EQ(record.left(4).toHex(' '), c.header.toHex(' ')) << c.textBytes;
    EXPECT_EQ(record.size(), 4 + c.textBytes + 1);
    EXPECT_EQ(record.back(), '=');
    EXPECT_EQ(SysStreamRecord::headerLength(c.header), c.textBytes + 1);
    QString back;
    ASSERT_TRUE(SysStreamRecord::read(record, &back));
    EXPECT_EQ(back, text);
  }
}

TEST(StreamRecord, EmptyTextIsFiveBytes) {
  QByteArray record;
  ASSERT_TRUE(SysStreamRecord::build(QString(), &record, nullptr));
  EXPECT_EQ(record, bytes({0x08, 0x00, 0x01, 0x00, '='}));
  // Starts non-empty to catch a read that succeeds but leaves the old text in place.
  QString text = QStringLiteral("not cleared");
  ASSERT_TRUE(SysStreamRecord::read(record, &text));
  EXPECT_TRUE(text.isEmpty());
}

TEST(StreamRecord, ReaderDecodesTheHighPartFromByteZero) {
  struct Case {
    int byte0;
    qint64 high;
  } cases[] = {
      {0x08, 0}, {0x00, 0}, {0x07, 7}, {0x09, 1}, {0x0F, 7}, {0x10, 8}, {0x18, 8}, {0x1A, 10}, {0xF8, 120},
  };
  for (const auto& c : cases) {
    const QByteArray header = bytes({c.byte0, 0x01, 0x70, 0x11});
    // Bit 3 of byte 0 adds nothing; bits 0 to 2 count 1, 2 and 4, and the bits above bit 3 go on
    // with 8, in units of 2^23. So 0x1A gives 2 + 8 = 10 and a length of 10 * 8388608 + 70000 =
    // 83956080.
    EXPECT_EQ(SysStreamRecord::headerLength(header), c.high * (qint64{1} << 23) + 70000) << c.byte0;
  }
  // 0x08 and 0x00 in byte 0 both read the same record.
  const QString text = QStringLiteral("same text");
  for (int byte0 : {0x08, 0x00}) {
    QString back;
    // The length 10 is nine letters plus the "=".
    ASSERT_TRUE(SysStreamRecord::read(recordWith(bytes({byte0, 0, 10, 0}), text), &back));
    EXPECT_EQ(back, text);
  }
}

TEST(StreamRecord, ReaderDropsTheLastBodyByteWhateverItIs) {
  const QString text = QStringLiteral("abc");
  QByteArray body = SysStreamRecord::scramble(text);
  body.back() = 'Z';
  QString back;
  ASSERT_TRUE(SysStreamRecord::read(SysStreamRecord::header(body.size()) + body, &back));
  EXPECT_EQ(back, text);
}

TEST(StreamRecord, ReaderGoesByTheHeaderLength) {
  const QString text = QStringLiteral("hello world");
  const QByteArray body = SysStreamRecord::scramble(text);
  // The body has 12 bytes, 11 letters and the "=". A header length of 6 therefore takes six
  // scrambled letters and drops the last, which leaves "hello".
  struct Case {
    const char* what;
    QByteArray bytes;
    bool ok;
    QString text;
  } cases[] = {
      // An older, longer record left behind the new one is never read.
      {"trailing bytes", SysStreamRecord::header(body.size()) + body + QByteArray("left over"), true, text},
      // A length past the end yields the rest of the stream (its last byte dropped as the "=").
      {"length past the end", SysStreamRecord::header(1000) + body, true, text},
      {"shorter length", SysStreamRecord::header(6) + body, true, text.left(5)},
      {"header only", SysStreamRecord::header(10), false, QString()},
      {"cut header", QByteArray("\x08\x00", 2), false, QString()},
      {"no bytes", QByteArray(), false, QString()},
  };
  for (const auto& c : cases) {
    QString back;
    EXPECT_EQ(SysStreamRecord::read(c.bytes, &back), c.ok) << c.what;
    EXPECT_EQ(back, c.text) << c.what;
  }
}

TEST(StreamRecord, BodyIsTheWin1252TextXoredWithTheKeyRepeated) {
  const QByteArray key = StorageScrambleKey::value();
  ASSERT_EQ(key.size(), 12);
  // 38 characters, each one byte in Windows-1252, so the 12-byte key is used three times in full
  // and starts a fourth round.
  const QString text = QStringLiteral("Caf\u00e9 \u20ac 30 items, 0123456789 ABCDEFGHIJ");
  const QByteArray plain = toWin1252(text);
  const QByteArray body = SysStreamRecord::scramble(text);
  ASSERT_EQ(body.size(), plain.size() + 1);
  for (qsizetype i = 0; i < plain.size(); ++i)
    ASSERT_EQ(static_cast<char>(body[i] ^ key[i % 12]), plain[i]) << i;
  // A character outside the code page comes back as "?".
  QString back;
  ASSERT_TRUE(SysStreamRecord::unscramble(SysStreamRecord::scramble(QStringLiteral("a\u4e2db")), &back));
  EXPECT_EQ(back, QStringLiteral("a?b"));
  // An empty body lacks even the "=" and is refused, unlike the one-byte body of the empty text.
  EXPECT_FALSE(SysStreamRecord::unscramble(QByteArray(), &back));
}

TEST(StreamRecord, BodiesOfTwoToTheTwentyThirdBytesAreRefused) {
  test::TestRoot root;
  QByteArray record;
  QString error;
  // kMaxBody is 2^23 - 1 and includes the "=", so the longest text is one letter shorter than
  // that.
  const QString largest(SysStreamRecord::kMaxBody - 1, QLatin1Char('a'));
  ASSERT_TRUE(SysStreamRecord::build(largest, &record, &error));
  EXPECT_EQ(SysStreamRecord::headerLength(record.left(4)), SysStreamRecord::kMaxBody);
  EXPECT_EQ(record.left(4), bytes({0x08, 0x7F, 0xFF, 0xFF}));

  const QString tooLong(SysStreamRecord::kMaxBody, QLatin1Char('a'));
  // A marker value: a refused build must leave the caller's record as it was.
  record = "untouched";
  EXPECT_FALSE(SysStreamRecord::build(tooLong, &record, &error));
  EXPECT_EQ(record, QByteArray("untouched"));
  EXPECT_TRUE(error.contains(QStringLiteral("too long"))) << error.toStdString();
}

TEST(StorageScrambleKey, OnlyTwelveLettersAreTakenAndTheyChangeTheBody) {
  test::TestRoot root;
  const QByteArray before = StorageScrambleKey::value();
  // Too short, 12 characters with a digit, 13 letters, and 12 characters with a space. All but the
  // first contain ABCDEF, which the log check at the end searches for.
  for (const char* bad : {"short", "ABCDEFGHIJK1", "ABCDEFGHIJKLM", "ABCDEF GHIJK"}) {
    EXPECT_FALSE(StorageScrambleKey::setValue(bad)) << bad;
    EXPECT_EQ(StorageScrambleKey::value(), before);
  }
  const QString text = QStringLiteral("the same text");
  const QByteArray withDefault = SysStreamRecord::scramble(text);
  ASSERT_TRUE(StorageScrambleKey::setValue("QwertyAsdfgh"));
  const QByteArray withOther = SysStreamRecord::scramble(text);
  EXPECT_NE(withDefault, withOther);
  QString back;
  ASSERT_TRUE(SysStreamRecord::unscramble(withOther, &back));
  EXPECT_EQ(back, text);
  // An empty value is accepted and selects kDefault again; without this, later tests in the same
  // process would scramble with the other key.
  EXPECT_TRUE(StorageScrambleKey::setValue(QByteArray()));
  EXPECT_EQ(StorageScrambleKey::value(), QByteArray(StorageScrambleKey::kDefault));
  // The refused values never reach the log.
  for (const QString& line : root.logLines()) EXPECT_FALSE(line.contains(QStringLiteral("ABCDEF"))) << line.toStdString();
}
