// libFuzzer target of the record XML reader: any text either is no XML or reads into a
// list of records with a field of every kind; what that list writes reads back into a
// list that writes the same text again, so a save and a reload never change the data.
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>

#include "DatTestRecords.h"
#include "foundation/records/DatSecrets.h"
#include "foundation/records/DatText.h"
#include "foundation/host/SecretProtector.h"

using namespace ky;
using ky::test::TestList;

namespace {

std::shared_ptr<TestList> readList(const char* data, size_t size) {
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size, dattext::kRecordParseOptions)) return nullptr;
  auto list = TestList::create(test::everyKindListLayout, test::everyKindItemLayout);
  bool valid = true;
  list->ReadXML(doc.document_element(), valid);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The protected passwords and keys need a key of this process's own.
  static QTemporaryDir keyDir;
  static SecretProtector protector(keyDir.filePath(QStringLiteral("key")));
  setDatSecretProtector(&protector);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto list = readList(reinterpret_cast<const char*>(data), size);
  if (!list) return 0;
  const QString first = test::indented(*list);
  const QByteArray utf8 = first.toUtf8();
  auto back = readList(utf8.constData(), size_t(utf8.size()));
  if (!back) {
    std::fprintf(stderr, "the written list is no XML:\n%s\n", utf8.constData());
    std::abort();
  }
  const QString second = test::indented(*back);
  if (second != first) {
    std::fprintf(stderr, "the list read back writes another text:\n%s\n---\n%s\n", utf8.constData(), qPrintable(second));
    std::abort();
  }
  return 0;
}
