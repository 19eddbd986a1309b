/*
 * Checks the built library from outside: which symbols it exports, and how its prime generator
 * behaves through the C interface. The symbol test reads the output of nm, while the prime tests
 * share a helper that passes a tightly sized buffer and use OpenSSL to judge the result.
 */
#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "IndependentRsa.h"
#include "winkycli.h"
#include "TestPaths.h"

namespace {

// Runs cmd and returns its standard output.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  // The empty text returned here makes the caller's check on the listing fail, rather than passing
  // unnoticed.
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// A prime of `size` 32-digit groups, made into a buffer of exactly the size it needs.
std::string prime(int32_t size) {
  // Room for the sign, the digits and the ending zero, so size 8 gets 258 bytes. Refused sizes get
  // one byte, just enough for the empty text; a longer write would leave the vector.
  const std::size_t need = size > 0 && size < 512 ? static_cast<std::size_t>(size) * 32 + 2 : 1;
  std::vector<char> out(need, 'x');
  RSAGeneratePrime(out.data(), size, 30);
  return std::string(out.data());
}

}  // namespace

TEST(Exports, LibraryExportsExactlyTheThreeFunctions) {
  const std::string listing = run(std::string("nm -D --defined-only '") + ky::test::binaryPath(WINKYCLI_FILE).toStdString() + "'");
  ASSERT_FALSE(listing.empty()) << "nm gave nothing for " << ky::test::binaryPath(WINKYCLI_FILE).toStdString();
  std::set<std::string> names;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    start = end + 1;
    // The symbol name is what follows the last space of a line of nm output.
    const std::size_t space = line.rfind(' ');
    if (!line.empty()) names.insert(line.substr(space == std::string::npos ? 0 : space + 1));
  }
  EXPECT_EQ(names, (std::set<std::string>{"RSAGeneratePrime", "RSAEncryptMessage", "RSADecryptMessage"})) << listing;
}

TEST(Exports, PrimesHaveExactlyTheDigitsAsked) {
  for (int32_t size : {1, 2, 8, 16}) {
    const std::string p = prime(size);
    ASSERT_EQ(p.size(), static_cast<std::size_t>(size) * 32 + 1) << size;
    // A leading 1 right after the sign means that none of the size * 32 digits is a filler zero.
    EXPECT_EQ(p.substr(0, 2), "+1");
    EXPECT_EQ(p.find_first_not_of("01", 1), std::string::npos);
    ky::test::Bn b = ky::test::digitsToBn(p);
    EXPECT_EQ(BN_num_bits(b.get()), size * 32);
    EXPECT_EQ(BN_check_prime(b.get(), nullptr, nullptr), 1) << p;
  }
}

TEST(Exports, PrimesComeFromASecureSource) {
  std::set<std::string> seen;
  // Among 256-digit primes a chance repeat is practically impossible, so a duplicate would point
  // to a source that restarts from the same state.
  for (int i = 0; i < 6; ++i) seen.insert(prime(8));
  EXPECT_EQ(seen.size(), 6u);
}

TEST(Exports, PrimeSizesOutsideTheLimitGiveTheEmptyText) {
  // 512 groups would make a text of 16385 characters.
  for (int32_t size : {0, -1, 512, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
    EXPECT_EQ(prime(size), "") << size;
}
