// Time to make the client's RSA key pair (two 256-digit primes from the RSA
// library, the exponent and its inverse) beside the same prime work done by the
// openssl tool: `openssl prime -generate -bits 256`, run twice.
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/secretModule.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 41;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs `openssl prime -generate -bits 256` with its output discarded; false when it fails.
bool opensslPrime() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char prog[] = "openssl", cmd[] = "prime", gen[] = "-generate", bits[] = "-bits", n[] = "256";
  char* argv[] = {prog, cmd, gen, bits, n, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  std::vector<double> ours, theirs;
  for (int i = 0; i < kRuns; ++i) {
    QString n, d, e;
    const auto t0 = Clock::now();
    ky::secretModule::GenerateKeyPair(n, d, e);
    const auto t1 = Clock::now();
    if (n.isEmpty() || d.isEmpty() || e.isEmpty()) {
      std::printf("rsa_keys: key generation failed\n");
      return 1;
    }
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = Clock::now();
    const bool ok = opensslPrime() && opensslPrime();
    const auto t1 = Clock::now();
    if (!ok) {
      std::printf("rsa_keys: openssl prime could not be run; only our figure: %.3f ms\n", median(ours));
      return 0;
    }
    theirs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  const double a = median(ours), b = median(theirs);
  std::printf("rsa_keys: client key pair, median of %d runs: %.3f ms\n", kRuns, a);
  std::printf("rsa_keys: openssl prime -generate -bits 256 twice, median of %d runs: %.3f ms\n", kRuns, b);
  std::printf("rsa_keys: ours / openssl = %.2f (%s)\n", a / b, a <= b ? "not slower" : "SLOWER");
  return 0;
}
