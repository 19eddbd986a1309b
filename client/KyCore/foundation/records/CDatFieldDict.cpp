/*
 * Keeps three dictionaries: the live one, a backup to detect edits against, and a default for
 * Reset. The live one sits behind a shared pointer and is made on demand by Dict(), so other
 * methods go through Dict() instead of using m_live directly. Copies, ReadXML and Reset refill it
 * in place, which means that every holder of a dictionary shared through setDict or sharedDict
 * sees the change. WriteXML and ReadXML pass the security key through one StoredSecret under the
 * same name.
 */
#include "foundation/records/CDatFieldDict.h"

#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatFieldCursor.h"
#include "foundation/records/DatText.h"
#include "foundation/host/SecretProtector.h"

#include <pugixml.hpp>

#include <cstring>

namespace ky {

void CDatFieldDict::init(IDatItem* parentIn, const QString& keyIn, const QString& labelIn,
                         const Dictionary* defaultValue, const QString& XMLTagName, const QString& XMLValueTagName,
                         bool mandatory, bool derived) {
  bind(parentIn, keyIn, labelIn, XMLTagName, XMLValueTagName, mandatory, derived);
  if (defaultValue) {
    // The default and the live dictionary are separate copies, so editing the value cannot alter
    // what Reset restores.
    copyDict(*defaultValue, m_default);
    copyDict(m_default, Dict());
  }
  addToRecord();
}

void CDatFieldDict::copyDict(const Dictionary& source, Dictionary& target) {
  // Two fields can share one live dictionary, so source and target may be the same object; without
  // this test RemoveAll would empty the source before it is copied.
  if (&source == &target) return;
  target.RemoveAll();
  for (const auto& [k, v] : source) target.Add(k, Variant(v.toString()));
}

Dictionary& CDatFieldDict::Dict() {
  if (!m_live) m_live = std::make_shared<Dictionary>();
  return *m_live;
}

const Dictionary& CDatFieldDict::Dict() const {
  if (!m_live) m_live = std::make_shared<Dictionary>();
  return *m_live;
}

// After a null pointer is set, the next Dict() call makes a new empty dictionary.
void CDatFieldDict::setDict(std::shared_ptr<Dictionary> dict) { m_live = std::move(dict); }

const std::shared_ptr<Dictionary>& CDatFieldDict::sharedDict() {
  // Called for its effect: it makes sure that m_live is not null before the reference is returned.
  Dict();
  return m_live;
}

void CDatFieldDict::MakeBackup() { copyDict(Dict(), m_backup); }

bool CDatFieldDict::CheckIfChangedFromBackup() {
  Dictionary& live = Dict();
  bool changed = false;
  // The loop works on a copy of the keys because it removes entries from the live dictionary as it
  // goes.
  const QStringList keys = live.Keys();
  for (const QString& k : keys) {
    if (m_backup.Exists(k)) {
      if (live.item(k).toString() != m_backup.item(k).toString()) {
        changed = true;
        break;
      }
    } else if (!live.item(k).toString().isEmpty()) {
      changed = true;
      break;
    } else {
      // With backup {A=1} and live {A=1, B=""}, B is dropped here, the counts match and nothing
      // has changed.
      live.Remove(k);
    }
  }
  // When the loop finds no difference, each remaining live key is also in the backup, so a
  // differing count means that a key was deleted: backup {A=1, C=2} against live {A=1} gives 2 and
  // 1.
  if (!changed && live.Count() != m_backup.Count()) changed = true;
  if (changed) notifyModified();
  return changed;
}

bool CDatFieldDict::letValue(const Variant& valueIn) {
  SetRawValue(valueIn);
  notifyModified();
  return true;
}

void CDatFieldDict::SetRawValue(const Variant& valueIn) {
  // A Variant that holds no dictionary field leaves the entries as they are.
  if (auto* other = fieldOf<CDatFieldDict>(valueIn)) SetRawValueFrom(*other);
}

void CDatFieldDict::SetRawValueFrom(const IDatField& other) {
  if (auto* src = dynamic_cast<const CDatFieldDict*>(&other); src && src != this) copyDict(src->Dict(), Dict());
}

bool CDatFieldDict::SameValue(const IDatField& other) const {
  auto* src = dynamic_cast<const CDatFieldDict*>(&other);
  if (!src) return false;
  const Dictionary& a = Dict();
  const Dictionary& b = src->Dict();
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    // Entries are compared by position, so the same pairs in another order count as different.
    if (a.keyAt(i) != b.keyAt(i) || a.valueAt(i).toString() != b.valueAt(i).toString()) return false;
  }
  return true;
}

QString CDatFieldDict::secretName() const { return XMLTagName() + QLatin1Char('/') + kSecretKey; }

QString CDatFieldDict::storedSecret(const QString& plain) {
  // An empty key is written as empty text and needs no StoredSecret.
  if (plain.isEmpty()) return plain;
  if (!m_secret) m_secret = std::make_unique<StoredSecret>();
  return m_secret->write(plain, secretName());
}

void CDatFieldDict::WriteXML(CUtlXMLWriter& xmlWriter) {
  if (derived()) return;
  xmlWriter.TagPush(XMLTagName());
  const Dictionary& d = Dict();
  for (const auto& [k, v] : d) {
    xmlWriter.TagPush(XMLValueTagName(), {XmlAttribute(QStringView(u"key"), QStringView(k))});
    xmlWriter.writeData(k == kSecretKey ? storedSecret(v.toString()) : v.toString());
    xmlWriter.TagPop();
  }
  xmlWriter.TagPop();
}

namespace {
// The texts of the last dictionary read on this thread, by entry position: the
// dictionaries of one record type name the same keys in the same order, often with
// the same values, so that an entry whose plain bytes equal the text kept for its
// place shares that text instead of making another one.
constexpr int kSharedPlaces = 8;
struct RecentTexts {
  QString keys[kSharedPlaces];
  QString values[kSharedPlaces];
};
// One set per thread makes locking unnecessary. Entries past the eighth place are read without
// sharing.
thread_local RecentTexts t_recent;

// The text of plain bytes (dattext::isPlainText, without line ends) from kept, when
// it holds the same; else a new one, which kept takes.
QString sharedText(const char* text, size_t length, QString& kept) {
  const QLatin1StringView bytes(text, static_cast<qsizetype>(length));
  // Returning kept shares its character data through Qt's implicit sharing; a later edit of either
  // string detaches it, so the kept text stays intact.
  if (kept.size() == bytes.size() && kept == bytes) return kept;
  kept = QString(bytes);
  return kept;
}

bool plainOneLine(const char* text, size_t length) {
  // Texts with line ends are left out because they must go through elementText and
  // normalizeLineEnds.
  return dattext::isPlainText(text, length) && !std::memchr(text, '\n', length) && !std::memchr(text, '\r', length);
}
}  // namespace

bool CDatFieldDict::ReadXML(const pugi::xml_node& parentNode, bool& isValid) {
  if (derived()) return true;
  const pugi::xml_node el = element(parentNode);
  // A missing element leaves the present entries alone, defaults included; the dictionary is
  // emptied only once the element is found.
  if (!el) return mandatory() ? missingMandatory() : true;
  Dictionary& d = Dict();
  d.RemoveAll();
  const DatFieldCursor cursor(el);  // the entries' indentation is counted once
  int place = 0;
  for (pugi::xml_node entry = el.child(entryTagUtf8().constData()); entry;
       entry = entry.next_sibling(entryTagUtf8().constData()), ++place) {
    const pugi::xml_attribute keyAttribute = entry.attribute("key");
    const char* keyBytes = keyAttribute.value();
    const size_t keyLength = std::strlen(keyBytes);
    const bool shared = place < kSharedPlaces;
    const QString k = shared && keyLength != 0 && plainOneLine(keyBytes, keyLength)
                          ? sharedText(keyBytes, keyLength, t_recent.keys[place])
                          : dattext::attributeText(keyAttribute);
    // The place still advances for a skipped duplicate, since it counts the elements in the file
    // and not the entries kept.
    if (d.Exists(k)) continue;  // the first of a repeated key stays
    const dattext::ElementBytes bytes = dattext::elementBytes(entry);
    QString value;
    // The security key's text is never kept beyond its dictionary.
    if (shared && bytes.length != 0 && k != kSecretKey && plainOneLine(bytes.text, bytes.length)) {
      value = sharedText(bytes.text, bytes.length, t_recent.values[place]);
    } else {
      value = dattext::elementText(entry);
      if (value.contains(QLatin1Char('\n'))) value = dattext::normalizeLineEnds(value);
    }
    // A key stored as plain text is taken as it stands; only the protected form goes through
    // StoredSecret.
    if (k == kSecretKey && SecretProtector::isProtected(value)) {
      if (!m_secret) m_secret = std::make_unique<StoredSecret>();
      value = m_secret->read(value, secretName());
    }
    d.Add(k, Variant(std::move(value)));
  }
  // The result is combined with the incoming flag, so a false from an earlier field is never
  // turned back to true.
  isValid = DatStructuredField::isValid() && isValid;
  return true;
}

void CDatFieldDict::Reset() {
  m_backup.RemoveAll();
  copyDict(m_default, Dict());
}

void CDatFieldDict::ObjectCleanup() {
  m_live.reset();  // a dictionary shared through setDict stays with its other holders
  m_backup.RemoveAll();
  m_default.RemoveAll();
  m_secret.reset();
  DatStructuredField::ObjectCleanup();
}

}  // namespace ky
