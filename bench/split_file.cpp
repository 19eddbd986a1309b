// Split-file benchmark: a batch file of 5,000 item streams of 3 KB of XML each, written
// in one bracketed commit, then one item rewritten 200 times with a commit each, then
// every item read back. The same content is written and read with libgsf, which can
// only write a whole new file, so its "single-item commit" is a rewrite of the file.
//
//   split_file <output folder>
//
// Goals: one single-item commit writes under 64 KB and takes under 5 ms; writing and
// reading everything is no slower than libgsf.
#include <fcntl.h>
#include <gsf/gsf.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/storage/CSplitWriter.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/storage/CompoundFile.h"
#include "foundation/storage/SysStreamRecord.h"

using namespace ky;

namespace {

// Times two ways of keeping the same numbered XML streams in one file and sets them side by side.
// main builds the texts once, passes them first to runOurs and then to runGsf, and prints both
// sets of figures with the goals. Each run does a full write, then repeated changes of item 2500,
// then a full read. The order of the two runs matters, because runGsf also opens the file that
// runOurs left behind and counts the records libgsf can decode from it. Failures gather in the ok
// flags and counts, which decide the exit code.
constexpr int kItems = 5000;
constexpr int kRewrites = 200;
constexpr int kItemBytes = 3 * 1024;
// Far fewer rounds than kRewrites, since each one builds and writes all 5,000 records again.
constexpr int kGsfRewrites = 5;

QString itemName(int n) { return QString::number(n) + QStringLiteral(".xml"); }

// About 3 KB of item XML, different for every item and every version.
QString itemXml(int n, int version) {
  // Both places of %1 in the field pattern below take the same number, so one arg(field) fills the
  // opening and the closing tag.
  QString x = QStringLiteral("<item key=\"%1\" version=\"%2\">").arg(n).arg(version);
  int field = 0;
  // The limit is 3072 - 40 = 3032 characters. The last field may run past it and the closing tag
  // adds 7 more, so the length lands near 3 KB and varies a little with the digits of the numbers.
  // The text is plain ASCII, so characters and UTF-8 bytes agree.
  while (x.size() < kItemBytes - 40) {
    x += QStringLiteral("<f%1>value %2 of item %3, version %4</f%1>").arg(field).arg(field * 7 + n).arg(n).arg(version);
    ++field;
  }
  x += QStringLiteral("</item>");
  return x;
}

double ms(qint64 ns) { return double(ns) / 1e6; }

// Takes its own copy because it sorts, which leaves the caller's samples in order of measurement.
// With 200 samples it averages the sorted entries 99 and 100; with 5 it returns entry 2. No
// samples give 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// fsync works on the file, not on the descriptor that wrote it, so reopening by path after libgsf
// has closed its output is enough. A file that can't be opened is passed over silently.
void syncFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// --- our engine -------------------------------------------------------------------

struct Figures {
  double fullWriteMs = 0;
  double fullWriteCommitMs = 0;
  double commitMedianMs = 0;
  double commitMaxMs = 0;
  double commitBytesMedian = 0;
  double commitBytesMax = 0;
  double readAllMs = 0;
  qint64 fileBytes = 0;
  int itemsRead = 0;
  // Starts true and is only ever cleared, so one failed step anywhere marks the whole run while
  // the later measurements still go on.
  bool ok = true;
};

Figures runOurs(const QString& path, const std::vector<QString>& texts) {
  Figures f;
  // A file left by an earlier run would otherwise be reused, and its contents would affect the
  // times and the size.
  QFile::remove(path);
  QElapsedTimer t;

  // Full write: every item through the storage, one commit at the end of the bracket.
  t.start();
  {
    // The inner block ends the storage's life before the split writer opens the same path, and
    // puts its teardown inside fullWriteMs.
    CSysStorageOLE storage;
    if (!storage.init(QStringLiteral("batch"), path)) {
      std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
      f.ok = false;
      return f;
    }
    storage.UpdateStart();
    for (int n = 1; n <= kItems; ++n) {
      SysStreamRef s = storage.GetOrCreateStream(itemName(n));
      if (!s || !s->setContents(texts[size_t(n - 1)]) || !s->WriteContents()) f.ok = false;
      s->Finalize();
    }
    // A second timer for the closing commit alone; t keeps running, so fullWriteMs includes this
    // part.
    QElapsedTimer c;
    c.start();
    if (!storage.UpdateEnd()) f.ok = false;
    f.fullWriteCommitMs = ms(c.nsecsElapsed());
    storage.Finalize();
  }
  f.fullWriteMs = ms(t.nsecsElapsed());

  // Single-item commits through the split writer.
  {
    CSplitWriter w;
    w.init(path, QStringLiteral("batch"));
    if (!w.OpenStorage(QStringLiteral("batch"))) {
      f.ok = false;
      return f;
    }
    // Borrowed from the writer's storage, so it is used only before CloseStorage below.
    CompoundFile* file = w.storage()->file();
    std::vector<double> times, bytes;
    std::vector<QString> versions;
    // All versions are built before the timed loop, so that making the text does not count as
    // commit time. They start at 1 because the full write stored version 0, so every rewrite
    // changes the content.
    for (int i = 1; i <= kRewrites; ++i) versions.push_back(itemXml(2500, i));
    for (int i = 1; i <= kRewrites; ++i) {
      const QString& xml = versions[size_t(i - 1)];
      // The counter is cumulative; the difference across one DoWrite is what that rewrite cost.
      const quint64 before = file->bytesWritten();
      t.restart();
      if (!w.DoWrite(itemName(2500), xml)) f.ok = false;
      times.push_back(ms(t.nsecsElapsed()));
      bytes.push_back(double(file->bytesWritten() - before));
    }
    f.commitMedianMs = median(times);
    f.commitMaxMs = *std::max_element(times.begin(), times.end());
    f.commitBytesMedian = median(bytes);
    f.commitBytesMax = *std::max_element(bytes.begin(), bytes.end());
    w.CloseStorage();
  }

  // Read every item back: enumerate, then read each stream.
  t.restart();
  {
    CSplitWriter w;
    w.init(path, QStringLiteral("batch"));
    // The walk yields keys without the extension, which is added back for the read, and an empty
    // key ends it.
    for (QString k = w.GetFirst(); !k.isEmpty(); k = w.GetNext()) {
      const QString text = w.DoRead(k + QStringLiteral(".xml"));
      // An empty text still counts as an item read, so the flag is what reports it; the count only
      // shows how many keys the walk gave.
      if (text.isEmpty()) f.ok = false;
      ++f.itemsRead;
    }
    w.CloseStorage();
  }
  f.readAllMs = ms(t.nsecsElapsed());
  // Taken after the 200 rewrites, so it is not the size of the freshly written file.
  f.fileBytes = QFileInfo(path).size();
  if (f.itemsRead != kItems) f.ok = false;
  return f;
}

// --- libgsf -----------------------------------------------------------------------

// Writes every text as a stream record into a new file (the records are built here,
// as our storage builds them while writing).
bool gsfWrite(const QString& path, const std::vector<QString>& texts, bool sync) {
  GError* err = nullptr;
  GsfOutput* out = gsf_output_stdio_new(QFile::encodeName(path).constData(), &err);
  if (!out) {
    if (err) g_error_free(err);
    return false;
  }
  GsfOutfile* ole = gsf_outfile_msole_new(out);
  // The outfile holds its own reference to the output, so ours can be dropped here; releasing ole
  // later frees both.
  g_object_unref(out);
  bool ok = true;
  QByteArray record;
  for (size_t i = 0; i < texts.size(); ++i) {
    SysStreamRecord::build(texts[i], &record, nullptr);
    // Index 0 becomes "1.xml", matching the names runOurs uses. FALSE asks for a stream, not a
    // folder.
    GsfOutput* child = gsf_outfile_new_child(ole, QFile::encodeName(itemName(int(i) + 1)).constData(), FALSE);
    // After a first failure the remaining writes are skipped, but each child is still created,
    // closed and released.
    ok = ok && gsf_output_write(child, size_t(record.size()), reinterpret_cast<const guint8*>(record.constData()));
    gsf_output_close(child);
    g_object_unref(child);
  }
  // The close stands first in the expression so that it runs even after a failed write. The sync
  // must follow it, since the container is completed only on closing.
  ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
  g_object_unref(ole);
  if (sync) syncFile(path);
  return ok;
}

// Returns how many streams decode as records. It only ever clears *ok, so the caller must set it
// to true beforehand.
int gsfReadAll(const QString& path, bool* ok) {
  GError* err = nullptr;
  GsfInput* in = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
  if (!in) {
    if (err) g_error_free(err);
    *ok = false;
    return 0;
  }
  GsfInfile* ole = gsf_infile_msole_new(in, &err);
  g_object_unref(in);
  if (!ole) {
    if (err) g_error_free(err);
    *ok = false;
    return 0;
  }
  int read = 0;
  const int children = gsf_infile_num_children(ole);
  for (int i = 0; i < children; ++i) {
    GsfInput* child = gsf_infile_child_by_index(ole, i);
    // A child that can't be opened leaves *ok alone and shows only as a lower count.
    if (!child) continue;
    const gsf_off_t size = gsf_input_size(child);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !gsf_input_read(child, size_t(size), reinterpret_cast<guint8*>(bytes.data()))) *ok = false;
    QString text;
    if (SysStreamRecord::read(bytes, &text)) ++read;
    g_object_unref(child);
  }
  g_object_unref(ole);
  return read;
}

struct GsfFigures {
  double fullWriteMs = 0;
  double fullWriteSyncMs = 0;
  double rewriteMedianMs = 0;
  qint64 fileBytes = 0;
  double readAllMs = 0;
  int itemsRead = 0;
  int oursReadByGsf = 0;
  bool ok = true;
};

// The texts come by value because the rewrite loop replaces one of them.
GsfFigures runGsf(const QString& path, const QString& oursPath, std::vector<QString> texts) {
  GsfFigures f;
  QElapsedTimer t;
  t.start();
  f.ok = gsfWrite(path, texts, false);
  f.fullWriteMs = ms(t.nsecsElapsed());
  t.restart();
  // Writes the same path again, now with the sync. The call comes before f.ok so that it runs, and
  // is timed, whatever the first write gave.
  f.ok = gsfWrite(path, texts, true) && f.ok;
  f.fullWriteSyncMs = ms(t.nsecsElapsed());

  // A single-item change: the whole file written again (with sync, as a commit would).
  std::vector<double> times;
  for (int i = 1; i <= kGsfRewrites; ++i) {
    // Index 2499 is item 2500, the one runOurs rewrites. The new text is made before the timer
    // restarts.
    texts[2499] = itemXml(2500, i);
    t.restart();
    f.ok = gsfWrite(path, texts, true) && f.ok;
    times.push_back(ms(t.nsecsElapsed()));
  }
  f.rewriteMedianMs = median(times);
  f.fileBytes = QFileInfo(path).size();

  t.restart();
  f.itemsRead = gsfReadAll(path, &f.ok);
  f.readAllMs = ms(t.nsecsElapsed());
  // A separate flag keeps trouble with the other engine's file out of f.ok; main checks the
  // returned count instead.
  bool ok2 = true;
  f.oursReadByGsf = gsfReadAll(oursPath, &ok2);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 2;
  }
  const QString ours = QDir(dir).filePath(QStringLiteral("split_file_ours.kyb"));
  const QString gsf = QDir(dir).filePath(QStringLiteral("split_file_gsf.kyb"));

  std::vector<QString> texts;
  texts.reserve(kItems);
  for (int n = 1; n <= kItems; ++n) texts.push_back(itemXml(n, 0));
  QByteArray sample;
  SysStreamRecord::build(texts[0], &sample, nullptr);

  const Figures o = runOurs(ours, texts);
  const GsfFigures g = runGsf(gsf, ours, texts);

  std::printf("split file: %d items of %d bytes of XML (records of %lld bytes)\n", kItems, kItemBytes,
              static_cast<long long>(sample.size()));
  std::printf("%-44s %12s %12s\n", "", "our engine", "libgsf");
  std::printf("%-44s %12.1f %12.1f\n", "full write, ms (libgsf without sync)", o.fullWriteMs, g.fullWriteMs);
  std::printf("%-44s %12s %12.1f\n", "full write with sync, ms", "(synced)", g.fullWriteSyncMs);
  std::printf("%-44s %12.1f %12s\n", "  of which the closing commit, ms", o.fullWriteCommitMs, "");
  std::printf("%-44s %12.3f %12.1f\n", "single-item commit, median ms", o.commitMedianMs, g.rewriteMedianMs);
  std::printf("%-44s %12.3f %12s\n", "single-item commit, slowest ms", o.commitMaxMs, "");
  // For libgsf the file size stands in for the bytes written, as each change writes the whole
  // file.
  std::printf("%-44s %12.0f %12lld\n", "single-item commit, median bytes written", o.commitBytesMedian,
              static_cast<long long>(g.fileBytes));
  std::printf("%-44s %12.0f %12s\n", "single-item commit, most bytes written", o.commitBytesMax, "");
  std::printf("%-44s %12.1f %12.1f\n", "read all items, ms", o.readAllMs, g.readAllMs);
  std::printf("%-44s %12d %12d\n", "items read back", o.itemsRead, g.itemsRead);
  std::printf("%-44s %12lld %12lld\n", "file size, bytes", static_cast<long long>(o.fileBytes),
              static_cast<long long>(g.fileBytes));
  std::printf("items of our file that libgsf reads: %d\n", g.oursReadByGsf);

  // The byte goal is held against the largest commit, the time goal against the median, so one
  // slow commit does not miss it.
  const bool commitBytesOk = o.commitBytesMax < 64 * 1024;
  const bool commitTimeOk = o.commitMedianMs < 5.0;
  const bool writeOk = o.fullWriteMs <= g.fullWriteSyncMs;
  const bool readOk = o.readAllMs <= g.readAllMs;
  std::printf("goal: single-item commit under 64 KB: %s\n", commitBytesOk ? "met" : "MISSED");
  std::printf("goal: single-item commit under 5 ms (median): %s\n", commitTimeOk ? "met" : "MISSED");
  std::printf("goal: full write no slower than libgsf (synced): %s\n", writeOk ? "met" : "MISSED");
  std::printf("goal: reading all items no slower than libgsf: %s\n", readOk ? "met" : "MISSED");
  std::printf("files left in %s\n", qPrintable(dir));
  // The exit code reflects correct results only: a missed goal still returns 0, while a failed
  // step or a wrong count returns 1.
  return o.ok && g.ok && o.itemsRead == kItems && g.oursReadByGsf == kItems ? 0 : 1;
}
