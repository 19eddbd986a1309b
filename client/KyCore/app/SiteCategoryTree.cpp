#include "app/SiteCategoryTree.h"

#include <algorithm>
#include <cstring>

#include "app/CGblSiteCatOrGrp.h"
#include "foundation/DebugSink.h"

namespace ky {
namespace {

constexpr size_t kChunkSize = 64 * 1024;
// Repeated or unusable categories are logged one by one up to this many per file;
// the rest are counted in one closing line.
constexpr int kLoggedSkips = 20;

}  // namespace

std::shared_ptr<SiteCategoryTree> SiteCategoryTree::empty() {
  std::shared_ptr<SiteCategoryTree> tree(new SiteCategoryTree());
  tree->m_nodes.emplace_back();
  return tree;
}

std::string_view SiteCategoryTree::keep(const char* text) {
  const size_t n = std::strlen(text);
  if (n == 0) return {};
  if (n > m_chunkFree) {
    const size_t size = std::max(kChunkSize, n);
    m_chunks.push_back(std::make_unique<char[]>(size));
    m_chunkPos = m_chunks.back().get();
    m_chunkFree = size;
  }
  char* at = m_chunkPos;
  std::memcpy(at, text, n);
  m_chunkPos += n;
  m_chunkFree -= n;
  return {at, n};
}

std::shared_ptr<SiteCategoryTree> SiteCategoryTree::build(const pugi::xml_node& categories, bool fixedTLC,
                                                          const QString& defaultType, const QString& where) {
  std::shared_ptr<SiteCategoryTree> tree = empty();
  SiteCategoryTree& t = *tree;
  const QByteArray defaultTypeText = defaultType.toUtf8();
  const std::string_view defaultTypeView = t.keep(defaultTypeText.constData());

  int skipped = 0;
  auto skip = [&](const QString& why) {
    if (++skipped <= kLoggedSkips) kyErr(where + QStringLiteral(": ") + why);
  };

  // Depth-first without recursion: a file may nest its groups arbitrarily deep.
  struct Frame {
    pugi::xml_node next;  // the next child element to look at
    std::int32_t index;
    std::int32_t lastChild;
    int depth;  // deepest child so far
  };
  std::vector<Frame> stack;
  stack.push_back({categories.first_child(), 0, -1, 0});
  while (!stack.empty()) {
    pugi::xml_node c = stack.back().next;
    while (c && c.type() != pugi::node_element) c = c.next_sibling();
    if (!c) {
      const int depth = stack.back().depth;
      stack.pop_back();
      if (stack.empty())
        t.m_depth = depth;
      else
        stack.back().depth = std::max(stack.back().depth, depth + 1);
      continue;
    }
    stack.back().next = c.next_sibling();
    const bool isCategory = std::strcmp(c.name(), "cat") == 0;
    const char* value = nullptr;
    if (isCategory) {
      const pugi::xml_attribute valueAttr = c.attribute("value");
      value = valueAttr.value();
      if (!valueAttr || !*value) {
        skip(QStringLiteral("a category without a value is left out (") +
             QString::fromUtf8(c.attribute("name").value()) + QLatin1Char(')'));
        continue;
      }
      if (t.m_byValue.find(std::string_view(value)) != t.m_byValue.end()) {
        skip(QStringLiteral("a second category with the value ") + QString::fromUtf8(value) +
             QStringLiteral(" is left out (") + QString::fromUtf8(c.attribute("name").value()) + QLatin1Char(')'));
        continue;
      }
    }
    Frame& parent = stack.back();
    const auto index = static_cast<std::int32_t>(t.m_nodes.size());
    Node n;
    n.parent = parent.index;
    n.isGroup = !isCategory;
    n.name = t.keep(c.attribute("name").value());
    if (stack.size() == 1) n.rawType = fixedTLC ? t.keep(c.attribute("type").value()) : defaultTypeView;
    if (isCategory) n.value = t.keep(value);
    if (parent.lastChild < 0)
      t.m_nodes[static_cast<size_t>(parent.index)].firstChild = index;
    else
      t.m_nodes[static_cast<size_t>(parent.lastChild)].nextSibling = index;
    parent.lastChild = index;
    ++t.m_nodes[static_cast<size_t>(parent.index)].childCount;
    t.m_nodes.push_back(n);
    if (isCategory) {
      t.m_byValue.emplace(n.value, index);
      parent.depth = std::max(parent.depth, 1);
    } else {
      stack.push_back({c.first_child(), index, -1, 0});  // `parent` is not used after this
    }
  }
  if (skipped > kLoggedSkips)
    kyErr(where + QStringLiteral(": ") + QString::number(skipped) +
          QStringLiteral(" categories were left out in all (repeated values or no value)"));
  return tree;
}

int SiteCategoryTree::find(std::string_view value) const {
  const auto it = m_byValue.find(value);
  return it == m_byValue.end() ? -1 : it->second;
}

int SiteCategoryTree::find(const QString& value) const {
  const QByteArray utf8 = value.toUtf8();
  return find(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::shared_ptr<CGblSiteCatOrGrp> SiteCategoryTree::object(int index) const {
  if (index < 0 || index >= nodeCount()) return nullptr;
  if (m_objects.empty()) m_objects.resize(m_nodes.size());
  std::weak_ptr<CGblSiteCatOrGrp>& slot = m_objects[static_cast<size_t>(index)];
  if (std::shared_ptr<CGblSiteCatOrGrp> held = slot.lock()) return held;
  auto made = std::make_shared<CGblSiteCatOrGrp>(shared_from_this(), index);
  slot = made;
  return made;
}

}  // namespace ky
