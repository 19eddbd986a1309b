#pragma once
// Included by exactly one source of each test program (its entry point).
//
// LeakSanitizer reads these suppressions from the program itself, so they hold
// however the test is started (CTest, a debugger, by hand). They leave out what
// outside libraries allocate once per process and never free: OpenSSL, through
// Qt's TLS back end, keeps its per-thread and error-string state until exit.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libcrypto.so\n"
         "leak:libssl.so\n";
}
