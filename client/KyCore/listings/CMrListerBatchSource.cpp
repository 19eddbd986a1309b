/*
 * Turns the bytes of a Mister Lister batch file into CustomBatchRecord values, one per successful
 * call of Fetch. OpenFile loads the file and passes its bytes to openData, where GoTop checks the
 * header and sets the position of the first record. Fetch then walks one record with a Cursor, in
 * the exact order of the bytes, and stores the new position once the record is complete. A read
 * that lacks its bytes throws Damaged; Fetch catches it, keeps an error text and ends the reading.
 */
#include "listings/CMrListerBatchSource.h"

#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include "foundation/base/Win1252.h"
#include "foundation/storage/CFile.h"
#include "listings/CustomBatchFormat.h"

namespace ky {
namespace {

// A damaged record: what was wrong, at which offset.
struct Damaged {
  QString what;
  // Counted from the start of the file, as the cursor runs over the whole data.
  qsizetype offset;
};

// Reads the little-endian values of one record; every read first checks that its
// bytes are there.
class Cursor {
 public:
  Cursor(const QByteArray& data, qsizetype pos) : m_data(data), m_pos(pos) {}
  qsizetype pos() const { return m_pos; }
  void seek(qsizetype pos) { m_pos = pos; }

  // The negative test comes first because a negative count would pass the second one. Comparing
  // with the bytes left, instead of adding to the position, cannot overflow: at position 90 of
  // 100, a count of 10 passes and 11 throws.
  void need(qint64 count, const char* what) const {
    if (count < 0) throw Damaged{QStringLiteral("a negative length of %1").arg(QLatin1String(what)), m_pos};
    if (count > m_data.size() - m_pos)
      throw Damaged{QStringLiteral("%1 runs past the end of the file").arg(QLatin1String(what)), m_pos};
  }
  void skip(qint64 count, const char* what) {
    need(count, what);
    m_pos += qsizetype(count);
  }
  // The value is signed: the bytes FF FF give -1, which Fetch tests for in the gift value.
  qint32 int16(const char* what) {
    need(2, what);
    const qint16 v = qFromLittleEndian<qint16>(m_data.constData() + m_pos);
    m_pos += 2;
    return v;
  }
  qint32 int32(const char* what) {
    need(4, what);
    const qint32 v = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
    m_pos += 4;
    return v;
  }
  quint64 uint64(const char* what) {
    need(8, what);
    const quint64 v = qFromLittleEndian<quint64>(m_data.constData() + m_pos);
    m_pos += 8;
    return v;
  }
  QString text(qint64 length, const char* what) {
    need(length, what);
    const QString t = fromWin1252(m_data.constData() + m_pos, qsizetype(length));
    m_pos += qsizetype(length);
    return t;
  }
  // A 32-bit length and that many bytes of text.
  QString longText(const char* what) {
    const qint32 length = int32(what);
    return text(length, what);
  }
  // Looks ahead without moving, so the caller still has to skip the bytes. Fewer than count bytes
  // left is damage, not a false.
  bool zeros(qsizetype count) const {
    need(count, "the record's end");
    for (qsizetype i = 0; i < count; ++i)
      if (m_data[m_pos + i] != '\0') return false;
    return true;
  }

 private:
  // A reference, not a copy: the bytes must outlive the cursor and stay unchanged while it reads.
  const QByteArray& m_data;
  qsizetype m_pos;
};

void setOn(CustomBatchRecord& r, const char* key) { r.setOption(QLatin1String(key), QStringLiteral("on")); }

void readPaymentCodes(CustomBatchRecord& r, const QByteArray& codes) {
  static const struct {
    const char* code;
    const char* key;
  } kCodes[] = {{"1", "moneyOrderAccepted"}, {"2", "personalChecksAccepted"}, {"3", "visaMasterCardAccepted"},
                {"4", "paymentCOD"},         {"6", "amExAccepted"},           {"7", "paymentSeeDescription"},
                {"8", "discoverAccepted"},   {"9", "otherAccepted"},          {"10", "billpointAccepted"},
                {"13", "onLineEscrow"},      {"14", "onLineEscrow"}};
  // Codes are compared whole, so "1, 13" sets moneyOrderAccepted and onLineEscrow, and the 1
  // inside 13 matches nothing. Codes missing from the table are passed over.
  for (const QByteArray& part : codes.split(',')) {
    const QByteArray code = part.trimmed();
    for (const auto& c : kCodes)
      if (code == c.code) setOn(r, c.key);
  }
}

// One text mixes regions and shipping payers, a letter for each and case-sensitive: "AFP" sets
// africa, europe and sellerPaysShipping. Other letters are ignored.
void readCodeLetters(CustomBatchRecord& r, const QByteArray& letters) {
  static const struct {
    char letter;
    const char* key;
  } kLetters[] = {{'A', "africa"},
                  {'B', "asia"},
                  {'C', "oceania"},
                  {'D', "northamerica"},
                  {'E', "caribbean"},
                  {'F', "europe"},
                  {'G', "latinamerica"},
                  {'H', "middleeast"},
                  {'I', "southamerica"},
                  {'P', "sellerPaysShipping"},
                  {'Q', "buyerPaysShippingFixed"},
                  {'R', "buyerPaysShippingActual"},
                  {'S', "shippingSeeDescription"}};
  for (char ch : letters)
    for (const auto& l : kLetters)
      if (ch == l.letter) setOn(r, l.key);
}

}  // namespace

bool CMrListerBatchSource::OpenFile(const QString& sFileName) {
  CloseFile();
  // Another program's file is only read: a missing file is an error, never created.
  CFile file;
  if (!file.OpenFile(sFileName, CFile::Mode::ReadOnly)) {
    keepError(QStringLiteral("The file '%1' cannot be opened.").arg(sFileName));
    return false;
  }
  const qint64 size = QFileInfo(sFileName).size();
  // Tested before the read; the limit also keeps the size within the qint32 that ReadBytes is
  // given.
  if (size > kLargestFile) {
    keepError(QStringLiteral("The file '%1' is too large for a Mister Lister batch file.").arg(sFileName));
    return false;
  }
  QByteArray data;
  // An empty file skips the read and is refused by GoTop for its short header.
  if (size > 0) {
    data = file.ReadBytes(qint32(size));
    if (data.size() != size) {
      keepError(QStringLiteral("The file '%1' could not be read.").arg(sFileName));
      return false;
    }
  }
  file.CloseFile();
  return openData(data, sFileName);
}

bool CMrListerBatchSource::openData(const QByteArray& data, const QString& name) {
  CloseFile();
  m_data = data;
  m_fileName = name;
  // Set before GoTop, which refuses to work on a closed source, and taken back by CloseFile when
  // the header is bad.
  m_open = true;
  if (!GoTop()) {
    CloseFile();
    return false;
  }
  return true;
}

// Also rewinds: a later call reads the header again and Fetch starts over at the first record.
bool CMrListerBatchSource::GoTop() {
  if (!m_open) return false;
  // The count takes bytes 35 to 38 and the version bytes 39 and 40, so the first record begins at
  // 41.
  if (m_data.size() < kFirstRecord) {
    keepError(QStringLiteral("The file '%1' is no Mister Lister batch file: its header is cut short (%2 bytes).")
                  .arg(m_fileName)
                  .arg(m_data.size()));
    return false;
  }
  m_announced = qFromLittleEndian<qint32>(m_data.constData() + 35);
  m_version = qFromLittleEndian<qint16>(m_data.constData() + 39);
  if (m_announced < 0) {
    keepError(QStringLiteral("The file '%1' is damaged: it announces %2 records.").arg(m_fileName).arg(m_announced));
    return false;
  }
  m_toRead = std::min(m_announced, kMostRecords);
  m_pos = kFirstRecord;
  m_counter = 0;
  return true;
}

// Both the end of the records and a damaged record give an empty optional; the damaged one also
// keeps an error.
std::optional<CustomBatchRecord> CMrListerBatchSource::Fetch() {
  if (!m_open) return std::nullopt;
  ++m_counter;
  if (m_counter > m_toRead) return std::nullopt;
  // Version 3 puts four more bytes between the length and the text of the title, the location and
  // the postal code.
  const bool v3 = m_version == 3;
  Cursor in(m_data, m_pos);
  CustomBatchRecord r;
  try {
    in.skip(8, "the record's start");
    const qint32 shipping = in.int16("the shipping mode");
    const qint32 gift = in.int16("the gift value");
    const qint32 galleryMode = in.int16("the gallery mode");
    const QString galleryUrl = in.longText("the gallery address");
    const qint32 category = in.int16("the category");
    const qint32 descLength = in.int16("the description's length");
    in.skip(6, "the description");
    const QString desc = in.text(descLength, "the description");
    const qint32 titleLength = in.int32("the title's length");
    if (v3) in.skip(4, "the title");
    const QString title = in.text(titleLength, "the title");
    const QString picture = in.longText("the picture address");
    const quint64 startBid = in.uint64("the start price");
    const qint32 qty = in.int16("the quantity");
    const qint32 paymentLength = in.int32("the payment codes");
    // Needed before mid(), which would quietly return a shorter piece when the bytes run out.
    in.need(paymentLength, "the payment codes");
    const QByteArray payment = m_data.mid(in.pos(), paymentLength);
    in.skip(paymentLength, "the payment codes");
    const qint32 lettersLength = in.int32("the shipping codes");
    in.need(lettersLength, "the shipping codes");
    const QByteArray letters = m_data.mid(in.pos(), lettersLength);
    in.skip(lettersLength, "the shipping codes");
    const qint32 duration = in.int16("the duration");
    const quint64 reserve = in.uint64("the reserve price");
    qint32 flags[4];
    for (qint32& f : flags) f = in.int16("the listing flags");
    const qint32 locationLength = in.int32("the location");
    if (v3) in.skip(4, "the location");
    const QString location = in.text(locationLength, "the location");
    const qint32 zipLength = in.int32("the postal code");
    if (v3) in.skip(4, "the postal code");
    const QString zip = in.text(zipLength, "the postal code");
    const QString country = in.longText("the country");

    r.setText(QStringLiteral("Title"), title);
    r.setText(QStringLiteral("Desc"), desc);
    r.setText(QStringLiteral("StartBid"), custombatch::formatUnsignedPrice(startBid));
    r.setText(QStringLiteral("Reserve"), custombatch::formatUnsignedPrice(reserve));
    r.setText(QStringLiteral("Qty"), custombatch::formatNumber(qty));
    r.setText(QStringLiteral("Duration"), custombatch::formatNumber(duration));
    r.setText(QStringLiteral("Category"), custombatch::formatNumber(category));

    if (shipping == 0) r.setOption(QStringLiteral("shippingInternationally"), QStringLiteral("siteonly"));
    if (shipping == 1) r.setOption(QStringLiteral("shippingInternationally"), QStringLiteral("worldwide"));
    if (shipping == 2) r.setOption(QStringLiteral("shippingInternationally"), QStringLiteral("siteplusregions"));
    if (galleryMode == 1) r.setOption(QStringLiteral("gallery"), QStringLiteral("2"));
    if (galleryMode == 2) r.setOption(QStringLiteral("gallery"), QStringLiteral("1"));
    if (galleryMode == 3) r.setOption(QStringLiteral("gallery"), QStringLiteral("0"));
    // Depends on the gallery mapping above; with a mode other than 3 the address is stored.
    if (r.option(QStringLiteral("gallery")) != QLatin1String("0"))
      r.setOption(QStringLiteral("galleryurl"), galleryUrl);
    readPaymentCodes(r, payment);
    readCodeLetters(r, letters);
    static const char* const kFlags[] = {"private", "bold", "featured", "superfeatured"};
    for (int i = 0; i < 4; ++i)
      if (flags[i] != 0) setOn(r, kFlags[i]);
    r.setOption(QStringLiteral("location"), location);
    r.setOption(QStringLiteral("zip"), zip);
    r.setOption(QStringLiteral("countryid"), country);

    // The extended part holds ten 32-bit lengths when its texts and its block are empty, which
    // makes exactly these 40 zero bytes. The gift value is used differently in the two cases: as
    // the icon number here, unless it is -1, and as the highlight switch below.
    if (in.zeros(40)) {
      in.skip(40, "the record's end");
      if (gift != -1) r.setOption(QStringLiteral("giftIcon"), QString::number(gift));
    } else {
      if (gift != 0) setOn(r, "hilite");
      for (int i = 0; i < 6; ++i) {
        const qint32 length = in.int32("an extended text");
        if (length != 0) in.skip(length, "an extended text");
      }
      r.setText(QStringLiteral("SecondCategory"), in.longText("the second category"));
      (void)in.longText("an extended text");
      r.setOption(QStringLiteral("binprice"), in.longText("the buy-it-now price"));
      const qint32 j = in.int32("the extended block");
      if (j != 0) {
        // j is the length of a first piece; 14 fixed bytes, a text and four more pieces follow.
        // The lengths of those four do not include the four bytes that stand between length and
        // content.
        in.skip(j, "the extended block");
        in.skip(4, "the extended block");
        in.skip(8, "the extended block");
        in.skip(2, "the extended block");
        (void)in.longText("the extended block");
        for (int i = 0; i < 4; ++i) {
          const qint32 length = in.int32("the extended block");
          in.skip(4, "the extended block");
          in.skip(length, "the extended block");
        }
      }
    }
    // The key order of a batch item.
    CustomBatchRecord ordered;
    ordered.siteSpecific = r.siteSpecific;
    // SecondCategory is set on the extended path alone, so it is copied when present instead of
    // appearing as an empty text.
    for (const char* key : {"Title", "Desc", "StartBid", "Reserve", "Qty", "Duration", "Category", "SecondCategory"})
      if (r.texts.Exists(QLatin1String(key))) ordered.setText(QLatin1String(key), r.text(QLatin1String(key)));
    ordered.setText(QStringLiteral("Launch"), QStringLiteral("now"));
    ordered.setText(QStringLiteral("Site"), QStringLiteral("ebay"));
    ordered.setText(QStringLiteral("LUID"), QString());
    ordered.setText(QStringLiteral("AcceptXcom"), QStringLiteral("false"));
    ordered.setText(QStringLiteral("CounterStyle"), QStringLiteral("0"));
    ordered.setText(QStringLiteral("Template"), QStringLiteral("0"));
    if (picture.compare(QLatin1String("http://"), Qt::CaseInsensitive) != 0) {
      ordered.hasImages = true;
      ordered.images << picture;
    }
    // Moved on at the very end, so the position stays at the record's start when a read fails.
    m_pos = in.pos();
    return ordered;
  } catch (const Damaged& d) {
    keepError(QStringLiteral("The file '%1' is damaged: in record %2 of %3, %4 (at byte %5).")
                  .arg(m_fileName)
                  .arg(m_counter)
                  .arg(m_toRead)
                  .arg(d.what)
                  .arg(d.offset));
    // If record 3 of 10 is damaged, the counter becomes 10; the next Fetch raises it to 11 and
    // stops. GoTop starts afresh.
    m_counter = m_toRead;  // nothing after a damaged record is read
    return std::nullopt;
  }
}

// The file name and the header values stay readable after closing.
bool CMrListerBatchSource::CloseFile() {
  m_open = false;
  m_data.clear();
  m_toRead = 0;
  m_counter = 0;
  return true;
}

}  // namespace ky
