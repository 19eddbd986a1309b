/*
 * Checks the conversions between bit strings and hexadecimal, the service key taken from a source,
 * and the client key pair that init makes. Big numbers are handled as text in binary digits, with
 * a leading plus in the form the library uses. The key pair is tested by encrypting and decrypting
 * a message, and the last test repeats the exponent arithmetic step by step.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "app/CRSA.h"
#include "app/IServiceKeySource.h"
#include "app/secretModule.h"
#include "foundation/base/DebugSink.h"
#include "winkycli.h"

using namespace ky;

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

class FixedKeys : public IServiceKeySource {
 public:
  FixedKeys(QString n, QString e) : m_n(std::move(n)), m_e(std::move(e)) {}
  QString ServiceKeyN() const override { return m_n; }
  QString ServiceKeyE() const override { return m_e; }

 private:
  QString m_n, m_e;
};

class RecordingSink : public IDebug {
 public:
  // The list is only borrowed, so it must outlive the sink.
  explicit RecordingSink(QStringList* lines) : m_lines(lines) {}
  void log(const QString& msg) override { m_lines->append(msg); }
  void err(const QString& msg) override { m_lines->append(msg); }

 private:
  QStringList* m_lines;
};

std::string encrypt(const std::string& m, const QString& e, const QString& n) {
  // The library writes zero-terminated text here, so the buffer must be large enough for the whole
  // result.
  std::vector<char> out(16384);
  RSAEncryptMessage(out.data(), m.c_str(), e.toLatin1().constData(), n.toLatin1().constData());
  return out.data();
}

std::string decrypt(const std::string& c, const QString& d, const QString& n) {
  std::vector<char> out(16384);
  RSADecryptMessage(out.data(), c.c_str(), d.toLatin1().constData(), n.toLatin1().constData());
  return out.data();
}

}  // namespace

TEST(CRSA, HexadecimalForms) {
  CRSA rsa;
  // Bits are grouped in fours from the right: +10000 is 0001 0000 and gives 10. A character other
  // than 0 or 1 gives an empty result.
  const struct {
    const char *in, *out;
  } toHex[] = {{"+101", "5"}, {"+10000", "10"}, {"-1111", "f"}, {"", ""}, {"101", "5"},
               {"+0", "0"},   {"+1x", ""},      {"+", ""},      {"+1010101111001101", "abcd"}};
  for (const auto& c : toHex) EXPECT_EQ(rsa.RSAConvertBinary2hexa(S(c.in)), S(c.out)) << c.in;

  // Leading zero bits are dropped, so 0a gives 1010 and 00 leaves nothing. Capital hex digits are
  // refused.
  const struct {
    const char *in, *out;
  } toBits[] = {{"0a", "1010"}, {"", ""}, {"ff", "11111111"}, {"1F", ""}, {"0g", ""}, {"00", ""}};
  for (const auto& c : toBits) EXPECT_EQ(rsa.RSAConvertHexa2Binary(S(c.in)), S(c.out)) << c.in;

  EXPECT_EQ(rsa.RSAbitsstr2hex(S("00011111"), 0), S("1f"));
  // This one groups from the left: 1111 gives f and the remaining 01 gives 1.
  EXPECT_EQ(rsa.RSAbitsstr2hex(S("111101"), 0), S("f1"));
  EXPECT_EQ(rsa.RSAbitsstr2hex(S("+1"), 0), QString());
}

TEST(CRSA, ServiceKeyComesFromTheSource) {
  const QString n = S("1") + QString(398, QLatin1Char('0')) + S("1");
  FixedKeys keys(S("+") + n, S("100000001"));
  CRSA rsa(&keys);
  EXPECT_EQ(rsa.PublicKeyN(), n);
  EXPECT_EQ(rsa.PublicKeyE(), S("100000001"));

  QStringList log;
  setDebugSink(std::make_unique<RecordingSink>(&log));
  // Neither value is a usable number, and each one costs a log line, hence two.
  FixedKeys bad(S("12"), S(""));
  CRSA none(&bad);
  // Removed before the list it writes to goes out of scope.
  setDebugSink(nullptr);
  EXPECT_TRUE(none.PublicKeyN().isEmpty());
  EXPECT_TRUE(none.PublicKeyE().isEmpty());
  EXPECT_EQ(log.size(), 2);

  CRSA noSource;
  EXPECT_TRUE(noSource.PublicKeyN().isEmpty());
}

TEST(CRSA, InitMakesAWorkingKeyPair) {
  const qint64 before = getNoOfAliveInstances(S("CRSA"));
  CRSA a, b;
  EXPECT_EQ(getNoOfAliveInstances(S("CRSA")), before + 2);
  EXPECT_TRUE(a.SecretKeyN().isEmpty());
  ASSERT_TRUE(a.init());
  ASSERT_TRUE(b.init());

  for (const CRSA* k : {&a, &b}) {
    const QString n = k->SecretKeyN(), e = k->SecretKeyE(), d = k->SecretKeyD();
    // The product of two 256-bit primes has 511 or 512 bits, and the plus sign adds one character.
    EXPECT_TRUE(n.size() == 512 || n.size() == 513) << n.size();
    EXPECT_EQ(secretModule::BigNormalize(n), n);
    EXPECT_EQ(secretModule::BigNormalize(e), e);
    EXPECT_LE(e.size(), 11);
    EXPECT_TRUE(secretModule::BigIsProbablePrime(e, 20));
    // The exponent lies between 5 and 1021, so it has at most ten bits and a sign.
    EXPECT_EQ(secretModule::BigCompare(e, S("+101")) >= 0 && secretModule::BigCompare(e, S("+1111111101")) <= 0, true);
    EXPECT_EQ(secretModule::BigCompare(d, n), -1);

    // The two bytes above 127 check that the message is not limited to ASCII.
    const std::string message = "The seller's key \xe9\xff 123";
    const std::string cipher = encrypt(message, e, n);
    ASSERT_FALSE(cipher.empty());
    EXPECT_EQ(decrypt(cipher, d, n), message);

    const QString hexN = k->RSAConvertBinary2hexa(n);
    // 511 and 512 bits both need 128 hex digits.
    EXPECT_EQ(hexN.size(), 128);
    EXPECT_EQ(k->RSAConvertHexa2Binary(hexN), n.mid(1));
  }
  EXPECT_NE(a.SecretKeyN(), b.SecretKeyN());
}

TEST(CRSA, ExponentAndInverseOfPrimesFromTheLibrary) {
  QString p, q;
  ASSERT_TRUE(secretModule::GeneratePrimes(p, q));
  EXPECT_EQ(p.size(), 257);
  EXPECT_TRUE(p.startsWith(S("+1")));
  EXPECT_NE(p, q);
  // From here on p and q hold p-1 and q-1, the factors of phi.
  secretModule::BigDecrement(p);
  secretModule::BigDecrement(q);
  const QString phi = secretModule::BigMultiply(p, q);
  const QString e = secretModule::ChooseExponent(phi);
  ASSERT_FALSE(e.isEmpty());
  // Without a common factor, e has an inverse modulo phi, which the next step solves for.
  EXPECT_EQ(secretModule::BigGcd(phi, e), S("+1"));
  const QString d = secretModule::BigSolveLinear(e, S("+1"), phi);
  EXPECT_EQ(secretModule::BigMod(secretModule::BigMultiply(e, d), phi), S("+1"));
}
