// Builds the preview of one version-2 template (frame, navigation links, title,
// custom box, accents, every style block) with a 50 KB description 1,000 times and
// prints the time per preview. Beside it, in the same run: the time of the plain
// text work any builder cannot avoid on a page of that size, one copy of the page
// and one search-and-replace pass over it per placeholder kind the page holds.
// Figures are the best of three rounds in processor time of the thread.
// `preview <folder> <count>` builds another number of previews (the folder, which
// scripts/bench passes, is not used).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/AppMembers.h"
#include "app/CKyApp.h"
#include "app/CUsrPrefs.h"
#include "app/KyGlobals.h"
#include "foundation/records/CDatFieldBoolean.h"
#include "foundation/records/CDatFieldLong.h"
#include "foundation/records/CDatFieldString.h"
#include "service/CUsrTemplate.h"

using namespace ky;

namespace {

// Processor time of this thread, so waiting for the disk does not count; only the difference
// between two calls has a meaning.
double nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Makes missing parent folders first. A failed open or a short write ends the program with 1, so
// callers need no check.
void writeFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

// Wraps a value in a field without an owner, the form in which BodyPreviewed is given the title
// and the description.
std::shared_ptr<CDatFieldString> textField(const QString& value) {
  auto f = CDatFieldString::create();
  f->init(nullptr, QStringLiteral("t"), QStringLiteral("t"));
  f->SetRawValue(value);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  // Text that is no number gives 0 and is raised to 1, which keeps the divisions by count valid.
  const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
  QTemporaryDir home;
  // Must come before app.init: Qt on Linux takes the user's data folder from this variable, so
  // such data goes to a temporary folder.
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  QTemporaryDir dir;
  const QString root = dir.path();
  writeFile(root + QStringLiteral("/sites/sites5.xml"), "<sites><s file='ebay.xml'/></sites>");
  writeFile(root + QStringLiteral("/sites/ebay.xml"),
            "<site num=\"1\" id=\"ebay\"><fullName>eBay</fullName><MaxImages>12</MaxImages>"
            "<categories><cat name=\"Coins\" value=\"253\"/></categories></site>");
  writeFile(root + QStringLiteral("/partners/partners.xml"),
            "<p><partner name=\"paypal_accepted\"><text>PayPal</text></partner></p>");
  writeFile(root + QStringLiteral("/counters/counters.xml"),
            "<c><counter num=\"4\" mod=\"0\"><name>Blue</name><image>blue.gif</image></counter></c>");
  // The layout that t->init names below. Its placeholders must be gone from the finished page,
  // which the check after the first build tests.
  writeFile(root + QStringLiteral("/customtemplates/Layouts/v2/Two.html"),
            "<table><tr><td>%%KY_Image_1%%</td><td>%%KY_Image_2%%</td></tr></table>\n%%KY_Text_Data%%\n"
            "<KY_IMG_COLUMNS>2</KY_IMG_COLUMNS>\n%%KY_Image_Rest%%\n");
  QString rootArg = root;
  CKyApp& app = KyGlobals::KyApp();
  if (!app.init(rootArg, QStringLiteral("JdPro"), QStringLiteral("100"), false)) {
    std::fprintf(stderr, "the application object does not start\n");
    return 1;
  }
  if (auto prefs = app.memberAs<CUsrPrefs>(AppMember::UsrPrefs)) {
    prefs->dispPayment()->SetRawValue(true);
    prefs->dispShipping()->SetRawValue(true);
    prefs->MasterAccepted()->SetRawValue(true);
    prefs->TmplDisplay1()->SetRawValue(true);
    prefs->TmplTitle1()->SetRawValue(QStringLiteral("Returns"));
    prefs->TmplText1()->SetRawValue(QStringLiteral("Thirty days."));
  }
  auto t = std::make_shared<CUsrTemplate>();
  t->init(QStringLiteral("Bench"), QString(), root + QStringLiteral("/customtemplates/Layouts/v2/Two.html"), QString(), 1,
          1, QStringLiteral("Two"), QStringLiteral("Saved"), QStringLiteral("Bench"), qint16(2), qint16(0));
  t->SaveDetails(QStringLiteral(
      "1.3.4=1;1.17.25=2;3.3.4=1;6.3.4=1;9.3.4=1;10.3.4=1;13.4.5=2;13.4.7=a.gif;13.4.9=1;13.9.5=2;13.9.7=b.gif;"
      "7.15.20=Verdana;7.15.21=10;7.15.22=bold;7.15.23=#112233;7.12.14=2;7.12.15=#000000;7.12.16=1;"
      "2.21.31=1;2.21.32=#ffffee;6.14.18=1;6.14.19=#888888;14.20.30=#0000ff;buttons=1"));

  QString description;
  description.reserve(52000);
  // Adds whole paragraphs until 51,200 characters are reached, so the text runs over by less than
  // one paragraph and fits the reserved 52,000. Both %1 take i, which makes each paragraph
  // different.
  for (int i = 0; description.size() < 50 * 1024; ++i)
    description += QStringLiteral("<p>Paragraph %1 of the description, with <b>bold</b> and <a href=\"http://x.example/%1\">a "
                                  "link</a> in it.</p>\r\n")
                       .arg(i);
  // These pointers own the fields for the rest of main; every build below gets only raw pointers
  // to them.
  auto title = textField(QStringLiteral("Old coin"));
  auto desc = textField(description);
  auto counter = CDatFieldLong::create();
  counter->init(nullptr, QStringLiteral("c"), QStringLiteral("c"));
  const std::vector<QStringList> shipping{{QStringLiteral("UPS Ground"), QStringLiteral("7.50"), QString()}};

  // One build outside the clock gives the page to check and the text for the reference passes.
  const QString page = t->BodyPreviewed(counter.get(), nullptr, title.get(), desc.get(), QStringLiteral("ebay"), true, {}, {},
                                        nullptr, false, QStringLiteral("false"), shipping);
  // A page with no %%KY_ left also means that the reference passes search for names that cannot
  // occur in it.
  if (!page.contains(QStringLiteral("Paragraph 1 of")) || page.contains(QStringLiteral("%%KY_"))) {
    std::fprintf(stderr, "the preview is not complete\n");
    return 1;
  }
  // About as many search-and-replace passes as the builder makes over the page.
  const int passes = 120;

  double best = 1e300, bestFloor = 1e300;
  for (int round = 0; round < 3; ++round) {
    double start = nowMs();
    // Sums the sizes of all results and is tested after the round, so the compiler cannot drop the
    // work as unused.
    qsizetype sink = 0;
    for (int i = 0; i < count; ++i)
      sink += t->BodyPreviewed(counter.get(), nullptr, title.get(), desc.get(), QStringLiteral("ebay"), true, {}, {},
                               nullptr, false, QStringLiteral("false"), shipping)
                  .size();
    best = std::min(best, (nowMs() - start) / count);
    start = nowMs();
    for (int i = 0; i < count; ++i) {
      QString copy = page;
      // QString shares its data on assignment; detach() forces the real copy that the reference is
      // to include.
      copy.detach();
      // Ten names in turn, k = 13 giving %%KY_Nothing_3%%. None is found, so each pass scans the
      // whole page and leaves its size as it was.
      for (int k = 0; k < passes; ++k) copy.replace(QStringLiteral("%%KY_Nothing_%1%%").arg(k % 10), QString());
      sink += copy.size();
    }
    bestFloor = std::min(bestFloor, (nowMs() - start) / count);
    if (sink == 0) std::printf(" ");
  }
  std::printf("preview of a version-2 template, %lld characters of description, %d previews\n",
              static_cast<long long>(description.size()), count);
  std::printf("  BodyPreviewed:                          %.3f ms per preview (goal: under 5 ms)\n", best);
  std::printf("  reference, copy + %d replace passes:    %.3f ms per page of %lld characters\n", passes, bestFloor,
              static_cast<long long>(page.size()));
  // Runs while qapp and the temporary folders still exist, as they are destroyed only when main
  // returns.
  KyGlobals::KyAppCleanup();
  return 0;
}
