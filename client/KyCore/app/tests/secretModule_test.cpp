/*
 * Tests arithmetic on whole numbers held as text, a sign followed by binary digits, and the prime
 * and exponent searches that work on the same text. Fixed tables pin the text form, the rounding
 * and the empty text that reports failure. Random operands are also computed with __int128, and
 * toDigits and fromDigits carry values between the two forms without using the module. Searches
 * that draw their own random numbers are judged by range, spread and failure count, since their
 * exact results vary. Tests that can cause a user message keep a MessageHost alive to record it.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <random>
#include <set>
#include <vector>

#include "app/secretModule.h"
#include "foundation/host/IAppHost.h"

using namespace ky;
using namespace ky::secretModule;

namespace {

// Records the messages shown to the user.
class MessageHost : public IAppHost {
 public:
  // The host registers itself for the whole process and clears the entry when destroyed. Keep one
  // at a time, and create it before the call whose messages matter.
  MessageHost() { setAppHost(this); }
  ~MessageHost() override { setAppHost(nullptr); }
  QString RootDir() const override { return QStringLiteral("."); }
  QString AppVersion() const override { return QStringLiteral("1.0.100"); }
  void QuitProgram(const QString&) override {}
  Answer MsgBox(const QString& text, Buttons, Icon) override {
    messages << text;
    return Answer::Ok;
  }
  void DoEvents() override {}
  QStringList messages;
};

QString S(const char* s) { return QString::fromLatin1(s); }

// Binary-digit text of a whole number, written independently of the module.
QString toDigits(__int128 v) {
  const bool negative = v < 0;
  unsigned __int128 m = negative ? static_cast<unsigned __int128>(-v) : static_cast<unsigned __int128>(v);
  QString digits;
  // The loop body runs before the test, so zero still gets a digit and becomes "+0". Digits come
  // lowest first and are prepended: 6 yields 0, 1, 1 and ends as "+110".
  do {
    digits.prepend(QLatin1Char((m & 1) ? '1' : '0'));
    m >>= 1;
  } while (m);
  return QLatin1Char(negative ? '-' : '+') + digits;
}

// The value of a normalised binary-digit text; *ok false when it is not one.
__int128 fromDigits(const QString& t, bool* ok) {
  *ok = t.size() >= 2 && (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) && t.size() <= 128;
  // The size limit of 128 leaves at most 127 digits after the sign, which fits a signed 128-bit
  // value.
  __int128 v = 0;
  for (qsizetype i = 1; *ok && i < t.size(); ++i) {
    if (t[i] != QLatin1Char('0') && t[i] != QLatin1Char('1')) *ok = false;
    // "+101" builds up as 1, 2, 5.
    v = v * 2 + (t[i] == QLatin1Char('1') ? 1 : 0);
  }
  // "+0" has size 2 and passes, while "+01" is refused.
  if (*ok && t.size() > 2 && t[1] == QLatin1Char('0')) *ok = false;  // not normalised
  return t[0] == QLatin1Char('-') ? -v : v;
}

bool isPrime(long v) {
  if (v < 2) return false;
  // The bound includes the square root: 49 is caught at f = 7, and a strict comparison would call
  // it prime.
  for (long f = 2; f * f <= v; ++f)
    if (v % f == 0) return false;
  return true;
}

}  // namespace

TEST(SecretModule, NormalizePadCompare) {
  // A missing sign means plus and empty text means zero, but "-0" keeps its sign.
  const struct {
    const char* in;
    const char* out;
  } norm[] = {{"", "+0"}, {"0", "+0"}, {"-0", "-0"}, {"+0001", "+1"}, {"1", "+1"}, {"0101", "+101"}, {"-0010", "-10"}};
  for (const auto& c : norm) EXPECT_EQ(BigNormalize(S(c.in)), S(c.out)) << c.in;

  // The width counts digits without the sign, and a width that is too small never cuts the number.
  EXPECT_EQ(BigPad(S("+101"), 6), S("+000101"));
  EXPECT_EQ(BigPad(S("+101"), 2), S("+101"));
  EXPECT_EQ(BigPad(S("-11"), 4), S("-0011"));

  // Comparison goes by value: leading zeros, a missing plus and the sign of zero make no
  // difference.
  const struct {
    const char *a, *b;
    int r;
  } cmp[] = {{"+10", "+1", 1}, {"+1", "+1", 0}, {"+0001", "1", 0}, {"-1", "+1", -1},
             {"+1", "+10", -1}, {"-0", "+0", 0}, {"+110", "+101", 1}, {"-10", "-1", -1}};
  for (const auto& c : cmp) EXPECT_EQ(BigCompare(S(c.a), S(c.b)), c.r) << c.a << " " << c.b;
}

TEST(SecretModule, ArithmeticCases) {
  // Division rounds toward zero: -9 / 2 gives -4, written "-100". The remainder is never negative:
  // -1 mod 5 gives 4. A zero divisor, a negative modulus or a character that is no binary digit
  // yields the empty text.
  const struct {
    const char* op;
    const char *a, *b, *r;
  } cases[] = {
      {"add", "+1", "+1", "+10"},         {"add", "+101", "-111", "-10"},    {"add", "-1", "-1", "-10"},
      {"add", "", "11", "+11"},           {"sub", "+100", "+1", "+11"},      {"sub", "+1", "+100", "-11"},
      {"sub", "-1", "-1", "+0"},          {"sub", "+1", "-1", "+10"},        {"mul", "+11", "-10", "-110"},
      {"mul", "+0", "-101", "+0"},        {"div", "-1001", "+10", "-100"},   {"div", "+111", "+10", "+11"},
      {"div", "-1", "+10", "-0"},         {"div", "+1", "+0", ""},           {"mod", "-1", "+101", "+100"},
      {"mod", "+1010", "+11", "+1"},      {"mod", "+1", "+0", ""},           {"mod", "+1", "-11", ""},
      {"gcd", "+1100", "+1000", "+100"},  {"gcd", "+101", "+0", "+101"},     {"gcd", "+0", "+11", "+11"},
      {"add", "+12", "+1", ""},           {"mul", "+1", "x", ""},
  };
  for (const auto& c : cases) {
    const QString a = S(c.a), b = S(c.b);
    const QString op = S(c.op);
    QString r;
    if (op == "add") r = BigAdd(a, b);
    else if (op == "sub") r = BigSubtract(a, b);
    else if (op == "mul") r = BigMultiply(a, b);
    else if (op == "div") r = BigDivide(a, b);
    else if (op == "mod") r = BigMod(a, b);
    else r = BigGcd(a, b);
    EXPECT_EQ(r, S(c.r)) << c.op << " " << c.a << " " << c.b;
  }

  const struct {
    const char *in, *out;
  } dec[] = {{"+1000", "+111"}, {"+1", "+0"}, {"+10", "+1"}, {"0011", "+10"}};
  for (const auto& c : dec) {
    QString a = S(c.in);
    // BigDecrement changes its argument in place and drops a leading digit that becomes zero: 8,
    // "+1000", turns into 7, "+111".
    BigDecrement(a);
    EXPECT_EQ(a, S(c.out)) << c.in;
  }
}

TEST(SecretModule, ArithmeticAgreesWithMachineIntegers) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 500; ++i) {
    // The shift varies the operand length from 64 bits down to a few, and shifting a signed value
    // keeps negative operands in the mix.
    const int shift = static_cast<int>(rng() % 60);
    const __int128 a = static_cast<__int128>(static_cast<std::int64_t>(rng()) >> shift);
    __int128 b = static_cast<__int128>(static_cast<std::int64_t>(rng()) >> (rng() % 62));
    // Zero would break the divisions below that compute the expected values.
    if (b == 0) b = 3;
    const QString ta = toDigits(a), tb = toDigits(b);
    // b can be -2^63, whose magnitude fits in 128 bits but not in a signed 64-bit integer.
    const __int128 mb = b < 0 ? -b : b;
    // The expected remainder is lifted into 0..mb-1: for -7 and 5, C++ gives -2, adding 5 gives 3.
    // The second % turns a sum equal to mb back into 0.
    const struct {
      const char* what;
      QString got;
      __int128 want;
    } checks[] = {
        {"add", BigAdd(ta, tb), a + b},
        {"sub", BigSubtract(ta, tb), a - b},
        {"mul", BigMultiply(ta, tb), a * b},
        {"div", BigDivide(ta, tb), ((a < 0 ? -a : a) / mb) * ((a < 0) != (b < 0) ? -1 : 1)},
        {"mod", BigMod(ta, toDigits(mb)), ((a % mb) + mb) % mb},
        {"cmp", QString::number(BigCompare(ta, tb)), 0},
    };
    for (const auto& c : checks) {
      // BigCompare returns a plain number, not binary-digit text, so its row skips fromDigits and
      // its want field is a filler.
      if (QLatin1String(c.what) == QLatin1String("cmp")) {
        EXPECT_EQ(c.got.toInt(), a > b ? 1 : (a < b ? -1 : 0));
        continue;
      }
      bool ok = false;
      const __int128 got = fromDigits(c.got, &ok);
      // BigDivide keeps a "-" on a zero quotient, which the reader here accepts.
      EXPECT_TRUE(ok || c.got == QLatin1String("-0")) << c.what << " " << c.got.toStdString();
      EXPECT_TRUE(got == c.want) << c.what << " of " << ta.toStdString() << " and " << tb.toStdString() << " gave "
                                 << c.got.toStdString();
    }
  }
}

TEST(SecretModule, ExtendedEuclid) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200; ++i) {
    // Unsigned draws shifted by at least 4 stay non-negative and below 2^60.
    const __int128 a = static_cast<__int128>(rng() >> 4), b = static_cast<__int128>(rng() >> (4 + rng() % 50));
    QString g, x, y;
    BigExtEuclid(toDigits(a), toDigits(b), g, x, y);
    bool okg, okx, oky;
    const __int128 G = fromDigits(g, &okg), X = fromDigits(x, &okx), Y = fromDigits(y, &oky);
    ASSERT_TRUE(okg && okx && oky);
    EXPECT_TRUE(G == std::gcd(static_cast<unsigned long long>(a), static_cast<unsigned long long>(b)));
    // Many pairs X, Y satisfy this identity, so the test checks the identity and not particular
    // values.
    EXPECT_TRUE(a * X + b * Y == G);
    EXPECT_EQ(BigGcd(toDigits(a), toDigits(b)), g);
  }
  // With b zero the answer is fixed: 5 * 1 + 0 * 0 = 5.
  QString g, x, y;
  BigExtEuclid(S("+101"), S("+0"), g, x, y);
  EXPECT_EQ(QStringList({g, x, y}), QStringList({S("+101"), S("+1"), S("+0")}));
}

TEST(SecretModule, SolveLinear) {
  MessageHost host;
  EXPECT_EQ(BigSolveLinear(S("+11"), S("+1"), S("+1010")), S("+111"));  // 3 * 7 = 21 = 1 mod 10
  EXPECT_TRUE(host.messages.isEmpty());
  // 4x = 2 (mod 6) has the solutions 2 and 5.
  EXPECT_EQ(BigSolveLinear(S("+100"), S("+10"), S("+110")), S("+10"));
  // 2x = 1 (mod 4) has none.
  EXPECT_EQ(BigSolveLinear(S("+10"), S("+1"), S("+100")), QString());
  EXPECT_EQ(host.messages, QStringList{S("No solution for modular linear equation; programming error")});

  std::mt19937_64 rng(5);
  for (int i = 0; i < 100; ++i) {
    const long n = static_cast<long>(rng() % 100000) + 2, a = static_cast<long>(rng() % 100000), b = static_cast<long>(rng() % 100000);
    const QString r = BigSolveLinear(toDigits(a), toDigits(b), toDigits(n));
    // A search from zero upward gives the reference answer, so the module must return the smallest
    // solution, not just a valid one. It stays -1 when gcd(a, n) does not divide b.
    long smallest = -1;
    for (long x = 0; x < n && smallest < 0; ++x)
      if ((static_cast<__int128>(a) * x - b) % n == 0) smallest = x;
    if (smallest < 0) {
      EXPECT_TRUE(r.isEmpty());
    } else {
      bool ok = false;
      EXPECT_TRUE(fromDigits(r, &ok) == smallest) << a << "x = " << b << " mod " << n << " gave " << r.toStdString();
    }
  }
}

TEST(SecretModule, PrimeTests) {
  // The table pins 2 and 3 as not prime, along with 0, 1 and negative input. The smallest prime
  // accepted here is 5.
  const struct {
    const char* n;
    bool prime;
  } cases[] = {{"+11", false},  {"+10", false},        {"+1", false},         {"+0", false},
               {"+101", true},  {"+1111111101", true}, {"+1001", false},      {"+1000110001", false},  // 561
               {"+111", true},  {"+1111111111", false}, {"-101", false},       {"+100", false}};
  // A prime passes every round; a composite can pass a round with a random base
  // that lies for it (561 has ten such bases of 560), so composites are asked
  // with enough rounds that a lie in every one never happens in practice.
  for (const auto& c : cases) {
    const std::vector<int> rounds = c.prime ? std::vector<int>{1, 10} : std::vector<int>{40};
    for (int r : rounds) EXPECT_EQ(BigIsProbablePrime(S(c.n), r), c.prime) << c.n << " " << r;
  }

  // The base comes first, the tested number second. 2^8 mod 9 is 4 and not 1, which rules out a
  // prime; 2^6 mod 7 is 1.
  EXPECT_TRUE(BigWitness(S("+10"), S("+1001")));   // 2 proves 9 composite
  EXPECT_FALSE(BigWitness(S("+10"), S("+111")));   // 7 is prime
}

TEST(SecretModule, RandomNumbers) {
  // Draws lie from 2 to n - 1. For n = 2 or less that range is empty, and for n = 3 it holds only
  // 2.
  for (const char* none : {"+10", "+1", "+0", "-101"}) EXPECT_EQ(BigRandomBelow(S(none)), QString()) << none;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(BigRandomBelow(S("+11")), S("+10"));

  std::set<long> seen;
  for (int i = 0; i < 400; ++i) {
    bool ok = false;
    const long v = static_cast<long>(fromDigits(BigRandomBelow(S("+1010")), &ok));
    ASSERT_TRUE(ok);
    EXPECT_GT(v, 1);
    EXPECT_LT(v, 10);
    seen.insert(v);
  }
  // Below 10 the possible values are 2 to 9, eight in all, and 400 draws are ample to meet each
  // one.
  EXPECT_EQ(seen.size(), 8u);

  MessageHost host;
  std::set<long> primes;
  int failures = 0;
  for (int i = 0; i < 200; ++i) {
    // A search that starts above 1021 runs out of digits: the empty text after the message.
    const QString found = BigRandomPrime(10, 10);
    if (found.isEmpty()) {
      ++failures;
      continue;
    }
    bool ok = false;
    const long p = static_cast<long>(fromDigits(found, &ok));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(isPrime(p)) << p;
    EXPECT_GE(p, 5);
    EXPECT_LE(p, 1021);
    primes.insert(p);
  }
  // There are 170 primes from 5 to 1021, so a search that kept returning the same few would fail
  // here.
  EXPECT_GT(primes.size(), 30u);
  EXPECT_LT(failures, 20);
  // Each failed search shows exactly one message.
  EXPECT_EQ(host.messages.size(), failures);
  host.messages.clear();
  // Two digits hold no prime above 3.
  EXPECT_EQ(BigRandomPrime(2, 10), QString());
  EXPECT_EQ(host.messages, QStringList{S("Unable to generate prime")});
}

TEST(SecretModule, BytesToText) {
  // The zero byte ends the text before the given length does, so the trailing "11" is ignored.
  // With length 2 the text ends without any zero byte.
  const char buf[] = {'+', '1', '0', '\0', '1', '1'};
  EXPECT_EQ(BytesToText(buf, sizeof buf), S("+10"));
  EXPECT_EQ(BytesToText(buf, 2), S("+1"));
  EXPECT_EQ(BytesToText(nullptr, 4), QString());
}

TEST(SecretModule, TheExponentSearchDrawsAgainWithoutAMessage) {
  // About one search in 1,000 starts above the last ten-digit prime and misses; a key pair is
  // still made, and the seller sees nothing of the misses.
  MessageHost host;
  const __int128 phi = (__int128{1000003} - 1) * (__int128{999983} - 1);
  const QString phiText = toDigits(phi);
  // 10,000 searches miss several times; none at all has a chance below one in 1,000.
  for (int i = 0; i < 10000; ++i) {
    const QString e = ChooseExponent(phiText);
    bool ok = false;
    const long v = static_cast<long>(fromDigits(e, &ok));
    ASSERT_TRUE(ok) << e.toStdString();
    EXPECT_TRUE(isPrime(v)) << v;
    // A prime that does not divide phi shares no factor with it, so it has an inverse modulo phi.
    EXPECT_NE(static_cast<long>(phi % v), 0L) << v;
  }
  EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(S("; ")).toStdString();
}
