// libFuzzer target of the stream record reader: any bytes either hold no record or give
// a text, and that text written as a record again reads back unchanged.
#include <cstdio>
#include <cstdlib>

#include "foundation/storage/SysStreamRecord.h"

using namespace ky;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  (void)SysStreamRecord::headerLength(bytes.left(SysStreamRecord::kHeaderSize));
  QString text;
  if (!SysStreamRecord::read(bytes, &text)) return 0;
  QByteArray record;
  QString error;
  if (!SysStreamRecord::build(text, &record, &error)) {
    std::fprintf(stderr, "a text read from a record could not be written again: %s\n", qPrintable(error));
    std::abort();
  }
  QString again;
  if (!SysStreamRecord::read(record, &again) || again != text) {
    std::fprintf(stderr, "a record did not read back as written\n");
    std::abort();
  }
  return 0;
}
