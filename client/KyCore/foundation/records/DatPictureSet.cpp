/*
 * Keeps an ordered list of picture names with their image objects, and checks it against one of
 * two image libraries, picked by m_glint. bindSet takes the default content and then joins the
 * record. Edits through Add, DelByName, Clear and Paste tell the record, while the raw setters,
 * Reset and ReadXML change the list silently. Reading and checking both gather the names the
 * library lacks into one message for the record.
 */
#include "foundation/records/DatPictureSet.h"

#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/records/DatText.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IImageLookup.h"

#include <pugixml.hpp>

namespace ky {

void DatPictureSet::bindSet(IDatItem* parentIn, const QString& keyIn, const QString& labelIn,
                            const DatPictureSet* defaultValue, const QString& XMLTagName,
                            const QString& XMLImageTagName, bool mandatory, bool derived) {
  bind(parentIn, keyIn, labelIn, XMLTagName, XMLImageTagName, mandatory, derived);
  if (defaultValue) {
    m_default = defaultValue->m_entries;
    m_entries = m_default;
  }
  // Comes last so that the record receives a field whose tags, flags and default content are
  // already in place.
  addToRecord();
}

IImageLookup* DatPictureSet::library() const { return m_glint ? glintLibrary() : imageLibrary(); }

// Compares names exactly, case included, and gives the index of the match or -1.
int DatPictureSet::find(const QString& name) const {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool DatPictureSet::IsUsed(const QString& Name) const { return find(Name) >= 0; }

QStringList DatPictureSet::names() const {
  QStringList r;
  r.reserve(count());
  for (const Entry& e : m_entries) r << e.name;
  return r;
}

bool DatPictureSet::Add(const QString& name, const ObjectRef& img) {
  if (find(name) >= 0) return false;
  m_entries.push_back({name, img});
  notifyModified();
  return true;
}

// True means that the library holds the name, not that the set grew: for a name already present
// Add refuses and the record hears nothing.
bool DatPictureSet::AddByName(const QString& imageName) {
  IImageLookup* lib = library();
  if (!lib || !lib->holds(imageName)) return false;
  Add(imageName, lib->image(imageName));
  return true;
}

bool DatPictureSet::DelByName(const QString& imageName) {
  const int i = find(imageName);
  if (i < 0) return false;
  m_entries.erase(m_entries.begin() + i);
  notifyModified();
  return true;
}

void DatPictureSet::Clear() {
  m_entries.clear();
  notifyModified();
}

// Pasting a set into itself skips the copy but still counts as a change. The default stays as it
// was.
void DatPictureSet::Paste(const DatPictureSet& src) {
  if (&src != this) m_entries = src.m_entries;
  notifyModified();
}

bool DatPictureSet::isValid(Variant& valueIn) {
  const DatPictureSet* set = this;
  // A candidate of the other set kind is ignored, as its names belong to another library; this set
  // is then checked instead.
  if (auto* other = fieldOf<DatPictureSet>(valueIn); other && other->typeName() == typeName()) set = other;
  QStringList missing;
  // Without a library no name counts as missing, and the record's handler alone decides.
  if (IImageLookup* lib = library()) {
    for (const Entry& e : set->m_entries) {
      if (!lib->holds(e.name)) missing << e.name;
    }
  }
  if (missing.isEmpty()) return DatStructuredField::isValid(valueIn);
  const bool one = missing.size() == 1;
  raiseInvalid(QLatin1String(m_glint ? (one ? "Glintline image " : "Glintline images ") : (one ? "Image " : "Images ")) +
               missing.join(QStringLiteral(", ")) +
               QLatin1String(one ? " is no longer available" : " are no longer available"));
  return false;
}

void DatPictureSet::SetRawValue(const Variant& valueIn) {
  if (auto* other = fieldOf<DatPictureSet>(valueIn)) SetRawValueFrom(*other);
}

// Leaves the set unchanged when the source is of another kind, and does not notify; ValidateAndSet
// does that after calling SetRawValue.
void DatPictureSet::SetRawValueFrom(const IDatField& other) {
  auto* src = dynamic_cast<const DatPictureSet*>(&other);
  if (src && src != this && src->typeName() == typeName()) m_entries = src->m_entries;
}

// Order counts and images do not: "a, b" differs from "b, a", but equal names with different image
// objects are the same value.
bool DatPictureSet::SameValue(const IDatField& other) const {
  auto* src = dynamic_cast<const DatPictureSet*>(&other);
  if (!src || src->m_entries.size() != m_entries.size()) return false;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].name != src->m_entries[i].name) return false;
  }
  return true;
}

void DatPictureSet::WriteXML(CUtlXMLWriter& xmlWriter) {
  if (derived()) return;
  xmlWriter.TagPush(XMLTagName());
  for (const Entry& e : m_entries) {
    xmlWriter.TagPush(XMLValueTagName());
    xmlWriter.writeData(e.name);
    xmlWriter.TagPop();
  }
  xmlWriter.TagPop();
}

// Adds to the present entries without clearing them, so default names stay. The result is false
// only for a missing mandatory element; unknown pictures show in isValid instead.
bool DatPictureSet::ReadXML(const pugi::xml_node& parentNode, bool& isValid) {
  if (derived()) return true;
  const pugi::xml_node el = element(parentNode);
  if (!el) return mandatory() ? missingMandatory() : true;
  IImageLookup* lib = library();
  QStringList missing;
  for (pugi::xml_node entry = el.child(entryTagUtf8().constData()); entry;
       entry = entry.next_sibling(entryTagUtf8().constData())) {
    const QString name = dattext::elementText(entry);
    // Skips blanks and repeats: entries a, a, b add a and b once each.
    if (name.isEmpty() || find(name) >= 0) continue;
    ObjectRef image;
    if (lib) {
      if (lib->holds(name)) {
        image = lib->image(name);
      } else {
        kyErr(QLatin1String(m_glint ? "Glintline image '" : "Image '") + name + QStringLiteral("' not found."));
        missing << QLatin1Char('\'') + name + QLatin1Char('\'');
      }
    }
    m_entries.push_back({name, image});  // kept even when the library lacks it
  }
  if (!missing.isEmpty()) {
    raiseInvalid(QLatin1String(m_glint ? "Glintline images not found: " : "Images not found: ") +
                 missing.join(QStringLiteral(", ")));
    isValid = false;
  } else {
    // The base call comes back to this class's isValid(Variant&), so names held before the read
    // are checked too. It stands first so that it runs even when isValid is already false.
    isValid = DatStructuredField::isValid() && isValid;
  }
  return true;
}

void DatPictureSet::Reset() { m_entries = m_default; }

// Drops the default as well, so a later Reset gives an empty set.
void DatPictureSet::ObjectCleanup() {
  m_entries.clear();
  m_default.clear();
  DatStructuredField::ObjectCleanup();
}

}  // namespace ky
