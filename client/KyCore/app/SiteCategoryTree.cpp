#include "app/SiteCategoryTree.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <pugixml.hpp>

#include "app/CGblSiteCatOrGrp.h"
#include "foundation/base/DebugSink.h"

namespace ky {
namespace {

// Repeated or unusable categories are logged one by one up to this many per file;
// the rest are counted in one closing line.
constexpr int kLoggedSkips = 20;

// Whether a name of the document is `word` (compared inline: this runs for every
// attribute of tens of thousands of elements).
template <std::size_t N>
bool is(const char* name, const char (&word)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (name[i] != word[i]) return false;  // stops at the first difference, so never reads past name's end
  return true;
}

pugi::xml_node nodeOf(SiteCategoryTree::Node n) { return pugi::xml_node(n); }

// The next element at or after n among its siblings; none at the end.
pugi::xml_node elementFrom(pugi::xml_node n) {
  while (n && n.type() != pugi::node_element) n = n.next_sibling();
  return n;
}

}  // namespace

SiteCategoryTree::SiteCategoryTree() = default;
SiteCategoryTree::~SiteCategoryTree() = default;

std::shared_ptr<SiteCategoryTree> SiteCategoryTree::empty() {
  std::shared_ptr<SiteCategoryTree> tree(new SiteCategoryTree());
  tree->m_doc = std::make_unique<pugi::xml_document>();
  tree->m_root = tree->m_doc->append_child("categories").internal_object();
  return tree;
}

// FNV-1a, then mixed: values are short texts of digits.
std::uint64_t SiteCategoryTree::hashOf(std::string_view v) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : v) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return h << 32;
}

std::string_view SiteCategoryTree::valueOf(std::size_t category) const {
  const Category& c = m_categories[category];
  return std::string_view(c.value, c.size);
}

namespace {

// The depth below `categories`; `found` receives each category with a value, in
// document order, and `skip` each category without one (which it takes out).
// Depth-first without recursion: a file may nest its groups arbitrarily deep.
template <class Found, class Skip>
int walk(const pugi::xml_node& categories, Found&& found, Skip&& skip) {
  struct Frame {
    pugi::xml_node group;
    pugi::xml_node next;  // the next child to look at
    int depth;            // deepest child so far
  };
  std::vector<Frame> stack;
  stack.push_back({categories, categories.first_child(), 0});
  for (;;) {
    Frame& f = stack.back();
    const pugi::xml_node c = elementFrom(f.next);
    if (!c) {
      const int depth = f.depth;
      stack.pop_back();
      if (stack.empty()) return depth;
      stack.back().depth = std::max(stack.back().depth, depth + 1);
      continue;
    }
    f.next = c.next_sibling();
    if (!is(c.name(), "cat")) {
      stack.push_back({c, c.first_child(), 0});  // `f` is not used after this
      continue;
    }
    const char* value = "";
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
      if (is(a.name(), "value")) {
        value = a.value();
        break;
      }
    if (!*value) {
      skip(f.group, c, QStringLiteral("a category without a value is left out"));
      continue;
    }
    found(c, value);
    f.depth = std::max(f.depth, 1);
  }
}

}  // namespace

std::shared_ptr<SiteCategoryTree> SiteCategoryTree::build(std::unique_ptr<pugi::xml_document> doc, QByteArray source,
                                                          const pugi::xml_node& categories, bool fixedTLC,
                                                          const QString& defaultType, const QString& where) {
  std::shared_ptr<SiteCategoryTree> tree(new SiteCategoryTree());
  SiteCategoryTree& t = *tree;
  t.m_doc = std::move(doc);
  t.m_source = std::move(source);
  t.m_root = categories.internal_object();
  t.m_fixedTLC = fixedTLC;
  t.m_defaultType = defaultType;

  int skipped = 0;
  auto skip = [&](pugi::xml_node parent, pugi::xml_node c, const QString& why) {
    if (++skipped <= kLoggedSkips)
      kyErr(where + QStringLiteral(": ") + why + QStringLiteral(" (") + QString::fromUtf8(c.attribute("name").value()) +
            QLatin1Char(')'));
    parent.remove_child(c);
  };

  // First the categories with the hashes of their values, in document order (a
  // category takes some 60 to 100 characters of a site file)...
  t.m_categories.reserve(static_cast<std::size_t>(t.m_source.size()) / 80 + 1);
  t.m_depth = walk(
      categories,
      [&](const pugi::xml_node& c, const char* value) {
        const std::string_view v(value);
        t.m_categories.push_back({c.internal_object(), value, static_cast<std::uint32_t>(v.size()),
                                  static_cast<std::uint32_t>(hashOf(v) >> 32)});
      },
      skip);

  // ...then the index, in one pass that asks for the slots a few categories ahead:
  // the slots are read at random, and with tens of thousands of them each category
  // would otherwise wait for memory. A repeated value is taken out of the tree.
  const std::size_t n = t.m_categories.size();
  t.m_slots.assign(std::bit_ceil(std::max<std::size_t>(2 * n, 16)), 0);
  const std::size_t mask = t.m_slots.size() - 1;
  constexpr std::size_t kAhead = 8;
  int repeated = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) __builtin_prefetch(&t.m_slots[t.m_categories[k + kAhead].tag & mask]);
    Category& c = t.m_categories[k];
    const std::uint64_t h = std::uint64_t(c.tag) << 32;
    const std::string_view v(c.value, c.size);
    std::size_t i = c.tag & mask;
    bool seen = false;
    for (;; i = (i + 1) & mask) {
      const std::uint64_t slot = t.m_slots[i];
      if (slot == 0) break;
      if ((slot & 0xffffffff00000000ull) == h && t.valueOf((slot & 0xffffffffu) - 1) == v) {
        seen = true;
        break;
      }
    }
    if (!seen) {
      t.m_slots[i] = h | static_cast<std::uint32_t>(k + 1);
      continue;
    }
    const pugi::xml_node node(c.node);
    skip(node.parent(), node,
         QStringLiteral("a second category with the value ") + QString::fromUtf8(c.value, c.size) +
             QStringLiteral(" is left out"));
    c.node = nullptr;  // its place stays, so that the positions in the index hold
    ++repeated;
  }
  t.m_count = static_cast<int>(n) - repeated;
  // Taking categories out can leave a group empty: the depth is counted again.
  if (repeated) t.m_depth = walk(categories, [](const pugi::xml_node&, const char*) {}, skip);
  if (skipped > kLoggedSkips)
    kyErr(where + QStringLiteral(": ") + QString::number(skipped) +
          QStringLiteral(" categories were left out in all (repeated values or no value)"));
  return tree;
}

bool SiteCategoryTree::isGroup(Node n) const { return n == m_root || !is(nodeOf(n).name(), "cat"); }

QString SiteCategoryTree::name(Node n) const {
  return n == m_root ? QString() : QString::fromUtf8(nodeOf(n).attribute("name").value());
}

QString SiteCategoryTree::value(Node n) const {
  return isGroup(n) ? QString() : QString::fromUtf8(nodeOf(n).attribute("value").value());
}

QString SiteCategoryTree::rawType(Node n) const {
  if (n == m_root || parent(n) != m_root) return QString();
  return m_fixedTLC ? QString::fromUtf8(nodeOf(n).attribute("type").value()) : m_defaultType;
}

SiteCategoryTree::Node SiteCategoryTree::parent(Node n) const {
  return n == m_root ? nullptr : nodeOf(n).parent().internal_object();
}

SiteCategoryTree::Node SiteCategoryTree::firstChild(Node n) const {
  return elementFrom(nodeOf(n).first_child()).internal_object();
}

SiteCategoryTree::Node SiteCategoryTree::nextSibling(Node n) const {
  return n == m_root ? nullptr : elementFrom(nodeOf(n).next_sibling()).internal_object();
}

int SiteCategoryTree::childCount(Node n) const {
  int count = 0;
  for (Node c = firstChild(n); c; c = nextSibling(c)) ++count;
  return count;
}

SiteCategoryTree::Node SiteCategoryTree::find(std::string_view value) const {
  if (m_slots.empty()) return nullptr;
  const std::uint64_t h = hashOf(value);
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(h >> 32) & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = m_slots[i];
    if (slot == 0) return nullptr;
    if ((slot & 0xffffffff00000000ull) != h) continue;
    const std::size_t category = (slot & 0xffffffffu) - 1;
    if (valueOf(category) == value) return m_categories[category].node;
  }
}

SiteCategoryTree::Node SiteCategoryTree::find(const QString& value) const {
  // Category values are short ASCII numbers: those need no conversion buffer.
  constexpr qsizetype kShort = 32;
  if (value.size() <= kShort) {
    char buffer[kShort];
    qsizetype n = 0;
    for (const QChar c : value) {
      if (c.unicode() >= 0x80) break;
      buffer[n++] = static_cast<char>(c.unicode());
    }
    if (n == value.size()) return find(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  const QByteArray utf8 = value.toUtf8();
  return find(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::shared_ptr<CGblSiteCatOrGrp> SiteCategoryTree::object(Node n) const {
  if (!n) return nullptr;
  return std::make_shared<CGblSiteCatOrGrp>(shared_from_this(), n);
}

}  // namespace ky
