#pragma once

#include <QString>

// Arithmetic on binary-digit numbers (a sign, then binary digits, most significant
// first; "+0" is zero) and the client key pair built with it. Every operation takes
// texts with or without sign or with leading zeros and returns normalised texts.
// An operand that is not a binary-digit number gives the empty text (false, 0).
namespace ky::secretModule {

QString BigNormalize(const QString& a);
// a normalised, with zeros after the sign until it has w digits (unchanged when longer).
QString BigPad(const QString& a, int w);
// 1 when a > b, 0 when equal, -1 when a < b.
int BigCompare(const QString& a, const QString& b);
QString BigAdd(const QString& a, const QString& b);
QString BigSubtract(const QString& a, const QString& b);
QString BigMultiply(const QString& a, const QString& b);
// a = a - 1.
void BigDecrement(QString& a);
// The quotient of the magnitudes; the sign is "+" when the signs of a and b are
// equal, else "-". The empty text for b = 0.
QString BigDivide(const QString& a, const QString& b);
// a mod m, from 0 to m - 1; the empty text unless m > 0.
QString BigMod(const QString& a, const QString& m);
QString BigGcd(const QString& a, const QString& b);
// g = gcd(a, b) = a*x + b*y; all three empty when it cannot be worked out.
void BigExtEuclid(const QString& a, const QString& b, QString& g, QString& x, QString& y);
// The smallest non-negative x with a*x = b (mod n); the empty text, after a message
// to the user, when there is none.
QString BigSolveLinear(const QString& a, const QString& b, const QString& n);
// A random number r with 1 < r < limit; the empty text when there is none.
QString BigRandomBelow(const QString& limit);
// True when a proves n composite.
bool BigWitness(const QString& a, const QString& n);
// True when n passes `rounds` random witness tests; 1, 2 and 3 count as not prime.
bool BigIsProbablePrime(const QString& n, int rounds);
// A random odd probable prime of at most len digits; the empty text, after a
// message to the user, when the search runs out of numbers.
QString BigRandomPrime(int len, int rounds);

// The client key pair: n = p*q of two 256-digit primes from the RSA library, a
// small prime public exponent e and the private exponent d. All three stay empty
// when the RSA library gives no prime or a step fails.
void GenerateKeyPair(QString& n, QString& d, QString& e);
// Two different primes from the RSA library; false when it gives none.
bool GeneratePrimes(QString& p, QString& q);
// A random prime exponent from 5 to 1021 with no factor in common with phi; the
// empty text when none is found.
QString ChooseExponent(const QString& phi);
// The bytes of buf up to the first zero byte (at most size), each one character.
QString BytesToText(const char* buf, qsizetype size);

}  // namespace ky::secretModule
