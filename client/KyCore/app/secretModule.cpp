/*
 * Does signed integer arithmetic on texts of binary digits and builds an RSA key pair with it. The
 * arithmetic functions parse their texts with read into GMP integers, compute there and turn the
 * result back into a normalised text with write; a text that fails to parse ends the call early
 * with a fixed answer. Key generation runs on the same public functions: two primes from the RSA
 * library give the modulus and phi, a small random prime becomes the exponent, and the linear
 * equation solver finds its inverse. Nothing is kept between calls.
 */
#include "app/secretModule.h"

#include <QRandomGenerator>
#include <cstring>
#include <gmpxx.h>
#include <optional>
#include <vector>

#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "winkycli.h"

namespace ky::secretModule {
namespace {

// Normalising at the text level: the sign, and no leading zeros after it.
QString normalizeText(const QString& a) {
  // Empty counts as zero, so read accepts it: adding "" and "+1" gives "+1". A caller that chains
  // operations must test for an empty result itself, or a failure goes on as 0.
  if (a.isEmpty()) return QStringLiteral("+0");
  QString r = a;
  if (r[0] != QLatin1Char('+') && r[0] != QLatin1Char('-')) r.prepend(QLatin1Char('+'));
  // The loop stops before the last digit: "-0010" becomes "-10", and "-000" keeps one zero as
  // "-0".
  qsizetype zeros = 0;
  while (1 + zeros < r.size() - 1 && r[1 + zeros] == QLatin1Char('0')) ++zeros;
  r.remove(1, zeros);
  if (r.size() == 1) r += QLatin1Char('0');
  return r;
}

std::optional<mpz_class> read(const QString& a) {
  const QString t = normalizeText(a);
  // The digits are checked here because GMP skips white space inside a number and mpz_class throws
  // on other characters it cannot parse.
  for (qsizetype i = 1; i < t.size(); ++i)
    if (t[i] != QLatin1Char('0') && t[i] != QLatin1Char('1')) return std::nullopt;
  mpz_class v(t.mid(1).toStdString(), 2);
  if (t[0] == QLatin1Char('-')) v = -v;
  return v;
}

QString write(const mpz_class& v) {
  // abs keeps GMP from writing its own minus sign; zero comes out as "+0".
  const std::string digits = mpz_class(abs(v)).get_str(2);
  return QLatin1Char(sgn(v) < 0 ? '-' : '+') + QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

std::size_t bitLength(const mpz_class& v) { return sgn(v) == 0 ? 1 : mpz_sizeinbase(v.get_mpz_t(), 2); }

// a mod m for m > 0, always from 0 to m - 1.
mpz_class floorMod(const mpz_class& a, const mpz_class& m) {
  mpz_class r;
  // Floor rounding gives the remainder the sign of m: -7 mod 3 is 2, where truncating division
  // would give -1.
  mpz_fdiv_r(r.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t());
  return r;
}

// The quotient of the magnitudes, negative when the signs differ.
mpz_class signedQuotient(const mpz_class& a, const mpz_class& b) {
  mpz_class q;
  mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return q;
}

struct Euclid {
  mpz_class g, x, y;
};

// g = gcd(a, b) = a*x + b*y, by the recursion gcd(a, b) = gcd(b, a mod b), unrolled.
std::optional<Euclid> extEuclid(mpz_class a, mpz_class b) {
  // The way down stores the quotients, the way back turns them into x and y. For a = 3, b = 20 the
  // quotients are 0, 6, 1, 2 and the way back ends at x = 7, y = -1: 3*7 - 20 = 1.
  std::vector<mpz_class> quotients;
  while (sgn(b) != 0) {
    // Can only happen on the first pass, since floorMod by a positive b is never negative.
    if (sgn(b) < 0) return std::nullopt;
    quotients.push_back(signedQuotient(a, b));
    mpz_class r = floorMod(a, b);
    a = b;
    b = r;
  }
  Euclid e{a, 1, 0};
  // If g = b*x + r*y and r = a - q*b, then g = a*y + b*(x - q*y); each step applies this to the
  // previous pair.
  for (auto q = quotients.rbegin(); q != quotients.rend(); ++q) {
    mpz_class x = e.y;
    e.y = e.x - *q * e.y;
    e.x = x;
  }
  return e;
}

// Miller-Rabin test: raises a to n - 1 modulo n, reading the exponent from its top bit, and
// returns true once n is shown to be composite.
bool witness(const mpz_class& a, const mpz_class& n) {
  if (n < 2) return true;
  const mpz_class nm1 = n - 1;
  mpz_class d = 1;
  for (std::size_t i = mpz_sizeinbase(nm1.get_mpz_t(), 2); i-- > 0;) {
    const mpz_class x = d;
    d = floorMod(d * d, n);
    // Modulo a prime only 1 and n - 1 square to 1. For n = 15, a = 4 the value 4 squares to 16 =
    // 1, so 15 is composite.
    if (d == 1 && x != 1 && x != nm1) return true;
    if (mpz_tstbit(nm1.get_mpz_t(), i)) d = floorMod(d * a, n);
  }
  // By Fermat's theorem the power is 1 for a prime n that does not divide a.
  return d != 1;
}

// Uniform over 1 < r < limit; nullopt when limit < 3.
std::optional<mpz_class> randomBelow(const mpz_class& limit) {
  if (limit < 3) return std::nullopt;
  // Values outside the range are drawn again, not reduced, which keeps the result uniform. A limit
  // of 10 takes 4 bits, so draws run from 0 to 15 and 2 to 9 are kept.
  const std::size_t bits = mpz_sizeinbase(limit.get_mpz_t(), 2);
  std::vector<quint32> words((bits + 31) / 32);
  mpz_class r;
  for (;;) {
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    mpz_import(r.get_mpz_t(), words.size(), -1, sizeof(quint32), 0, 0, words.data());
    mpz_fdiv_r_2exp(r.get_mpz_t(), r.get_mpz_t(), bits);
    if (r > 1 && r < limit) return r;
  }
}

bool isProbablePrime(const mpz_class& n, int rounds) {
  // From n = 4 on, n - 1 is at least 3, the smallest limit randomBelow accepts. The bases then lie
  // between 2 and n - 2.
  if (n <= 3) return false;
  for (int i = 0; i < rounds; ++i) {
    const auto a = randomBelow(n - 1);
    if (!a || witness(*a, n)) return false;
  }
  return true;
}

void tell(const QString& text, IAppHost::Icon icon) { appHost().MsgBox(text, IAppHost::Buttons::Ok, icon); }

}  // namespace

QString BigNormalize(const QString& a) { return normalizeText(a); }

QString BigPad(const QString& a, int w) {
  QString x = normalizeText(a);
  // x.size() counts the sign, w does not, hence the + 1: "101" at width 8 needs 8 + 1 - 4 = 5
  // zeros.
  const qsizetype z = qsizetype(w) + 1 - x.size();
  if (z > 0) x.insert(1, QString(z, QLatin1Char('0')));
  return x;
}

int BigCompare(const QString& a, const QString& b) {
  const auto x = read(a), y = read(b);
  if (!x || !y) return 0;
  const int c = cmp(*x, *y);
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

QString BigAdd(const QString& a, const QString& b) {
  const auto x = read(a), y = read(b);
  return x && y ? write(*x + *y) : QString();
}

QString BigSubtract(const QString& a, const QString& b) {
  const auto x = read(a), y = read(b);
  return x && y ? write(*x - *y) : QString();
}

QString BigMultiply(const QString& a, const QString& b) {
  const auto x = read(a), y = read(b);
  return x && y ? write(*x * *y) : QString();
}

void BigDecrement(QString& a) {
  const auto x = read(a);
  a = x ? write(*x - 1) : QString();
}

QString BigDivide(const QString& a, const QString& b) {
  const auto x = read(a), y = read(b);
  if (!x || !y || sgn(*y) == 0) return {};
  // The sign follows the operands' signs, also for a quotient of 0.
  const bool negative = normalizeText(a)[0] != normalizeText(b)[0];
  // The sign comes from the texts because a GMP zero has none: "-1" by "+10" gives "-0", which
  // write could not produce.
  const std::string digits = mpz_class(abs(*x) / abs(*y)).get_str(2);
  return QLatin1Char(negative ? '-' : '+') + QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

QString BigMod(const QString& a, const QString& m) {
  const auto x = read(a), y = read(m);
  if (!x || !y || sgn(*y) <= 0) return {};
  return write(floorMod(*x, *y));
}

QString BigGcd(const QString& a, const QString& b) {
  auto x = read(a), y = read(b);
  if (!x || !y) return {};
  while (sgn(*y) != 0) {
    if (sgn(*y) < 0) return {};
    mpz_class r = floorMod(*x, *y);
    *x = *y;
    *y = r;
  }
  return write(*x);
}

void BigExtEuclid(const QString& a, const QString& b, QString& g, QString& x, QString& y) {
  // Cleared before a and b are read, so the outputs must not be the same strings as the inputs.
  g.clear();
  x.clear();
  y.clear();
  const auto u = read(a), v = read(b);
  if (!u || !v) return;
  const auto e = extEuclid(*u, *v);
  if (!e) return;
  g = write(e->g);
  x = write(e->x);
  y = write(e->y);
}

QString BigSolveLinear(const QString& a, const QString& b, const QString& n) {
  const auto u = read(a), r = read(b), m = read(n);
  if (!u || !r || !m || sgn(*m) <= 0) return {};
  // a*x = g (mod n) is scaled by b / g. For 6*x = 4 (mod 10): g = 2, x = 2, then 2 * (4 / 2) mod
  // (10 / 2) = 4, and 6*4 = 24 = 4 (mod 10).
  const auto e = extEuclid(*u, *m);
  if (!e || sgn(e->g) <= 0 || floorMod(*r, e->g) != 0) {
    tell(QStringLiteral("No solution for modular linear equation; programming error"), IAppHost::Icon::Critical);
    return {};
  }
  // The solutions repeat every n / g; the first of them is the smallest non-negative one.
  return write(floorMod(e->x * (*r / e->g), *m / e->g));
}

QString BigRandomBelow(const QString& limit) {
  const auto l = read(limit);
  if (!l) return {};
  const auto r = randomBelow(*l);
  return r ? write(*r) : QString();
}

bool BigWitness(const QString& a, const QString& n) {
  const auto x = read(a), m = read(n);
  // Unreadable text answers true, so it cannot pass for a prime.
  if (!x || !m) return true;
  return witness(*x, *m);
}

bool BigIsProbablePrime(const QString& n, int rounds) {
  const auto x = read(n);
  return x && isProbablePrime(*x, rounds);
}

namespace {

// A random odd start below 2^len, then the next probable prime upwards; nothing when
// the search runs past len digits.
std::optional<mpz_class> searchPrime(int len, int rounds) {
  if (len <= 0) return std::nullopt;
  mpz_class limit;
  mpz_ui_pow_ui(limit.get_mpz_t(), 2, static_cast<unsigned long>(len));
  limit -= 1;  // len "1" digits
  auto r = randomBelow(limit);
  if (!r) return std::nullopt;
  // Makes an even start odd, and the steps of 2 keep it odd. With len = 10 a start of 1022 becomes
  // 1023, which is composite, and 1025 has 11 digits, so that search finds nothing.
  mpz_setbit(r->get_mpz_t(), 0);
  for (; bitLength(*r) <= static_cast<std::size_t>(len); *r += 2)
    if (isProbablePrime(*r, rounds)) return r;
  return std::nullopt;
}

}  // namespace

QString BigRandomPrime(int len, int rounds) {
  if (const auto r = searchPrime(len, rounds)) return write(*r);
  tell(QStringLiteral("Unable to generate prime"), IAppHost::Icon::Warning);
  return {};
}

QString BytesToText(const char* buf, qsizetype size) {
  if (!buf || size <= 0) return {};
  const void* end = std::memchr(buf, 0, static_cast<std::size_t>(size));
  return QString::fromLatin1(buf, end ? static_cast<const char*>(end) - buf : size);
}

bool GeneratePrimes(QString& p, QString& q) {
  constexpr qsizetype kBuffer = 16385;
  std::vector<char> buf(kBuffer, '\0');
  auto draw = [&buf]() {
    // Zeroed before each draw, so a call that writes nothing yields an empty text and not the
    // previous prime.
    std::fill(buf.begin(), buf.end(), '\0');
    RSAGeneratePrime(buf.data(), 8, 30);
    QString prime = BytesToText(buf.data(), kBuffer);
    appHost().DoEvents();
    return prime;
  };
  p = draw();
  q.clear();
  if (p.isEmpty()) return false;
  // Equal primes are redrawn because (p - 1)*(q - 1) is phi only for two different primes.
  do {
    q = draw();
    if (q.isEmpty()) {
      p.clear();
      return false;
    }
  } while (q == p);
  return true;
}

QString ChooseExponent(const QString& phi) {
  // Half the odd numbers up to 1021 are candidates and most primes share nothing
  // with phi, so a few draws do; the bound only stops a phi that no prime suits.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // A search that runs out of digits simply draws again: the seller is not told
    // about a miss that the next draw mends.
    const auto prime = searchPrime(10, 10);
    if (!prime) continue;
    const QString e = write(*prime);
    // An empty phi reads as 0 and shares e itself with e, so it runs through the attempts and ends
    // in the empty text.
    if (BigGcd(phi, e) == QLatin1String("+1")) return e;
  }
  return {};
}

void GenerateKeyPair(QString& n, QString& d, QString& e) {
  n.clear();
  d.clear();
  e.clear();
  QString p, q;
  if (!GeneratePrimes(p, q)) {
    kyLog(QStringLiteral("GenerateKeyPair: the RSA library gave no prime"));
    return;
  }
  // The modulus must be taken before p and q are decremented in place. With p = 5 and q = 11: n =
  // 55, phi = 40, and e = 7 gives d = 23, since 7*23 = 161 = 4*40 + 1.
  const QString modulus = BigMultiply(p, q);
  BigDecrement(p);
  BigDecrement(q);
  const QString phi = BigMultiply(p, q);
  const QString exponent = ChooseExponent(phi);
  // An empty exponent would be read as 0 and bring up the solver's error message, so it is caught
  // first.
  const QString inverse = exponent.isEmpty() ? QString() : BigSolveLinear(exponent, QStringLiteral("+1"), phi);
  if (modulus.isEmpty() || inverse.isEmpty()) {
    kyErr(QStringLiteral("GenerateKeyPair: no key pair could be made"));
    return;
  }
  // The outputs are set together at the end, so a caller never sees half a key pair.
  n = modulus;
  d = inverse;
  e = exponent;
}

}  // namespace ky::secretModule
