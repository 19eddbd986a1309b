// libFuzzer target of the Mister Lister reader: any bytes give at most 100 records
// and then either the end or an error that names the file; reading again from the
// top gives the same records.
#include <cstdio>
#include <cstdlib>

#include "listings/CMrListerBatchSource.h"

using namespace ky;

namespace {
int readAll(CMrListerBatchSource& source, QStringList* titles, QString* error) {
  int n = 0;
  while (auto r = source.Fetch()) {
    ++n;
    *titles << r->text(QStringLiteral("Title"));
    if (n > CMrListerBatchSource::kMostRecords) {
      std::fprintf(stderr, "more than %d records\n", CMrListerBatchSource::kMostRecords);
      std::abort();
    }
  }
  *error = source.GetLastError();
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  CMrListerBatchSource source;
  if (!source.openData(bytes, QStringLiteral("fuzz.mrl"))) {
    if (!source.GetLastError().contains(QLatin1String("fuzz.mrl"))) {
      std::fprintf(stderr, "a refused file's error does not name it\n");
      std::abort();
    }
    return 0;
  }
  QStringList first, again;
  QString error, errorAgain;
  const int n = readAll(source, &first, &error);
  if (!error.isEmpty() && !error.contains(QLatin1String("fuzz.mrl"))) {
    std::fprintf(stderr, "an error does not name the file\n");
    std::abort();
  }
  if (error.isEmpty() && n != source.recordsToRead()) {
    std::fprintf(stderr, "the records ended early without an error\n");
    std::abort();
  }
  if (!source.GoTop() || readAll(source, &again, &errorAgain) != n || again != first || errorAgain != error) {
    std::fprintf(stderr, "reading from the top again gave other records\n");
    std::abort();
  }
  return 0;
}
