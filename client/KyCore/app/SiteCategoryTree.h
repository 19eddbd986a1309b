#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ky {

class CGblSiteCatOrGrp;

// The category tree of one site, read once from the `categories` element of the
// site file and never changed afterwards. Trees hold tens of thousands of nodes, so
// the nodes are kept flat (one small record each, texts in UTF-8 as the file has
// them) and a category is found by its value through a hash table. The node objects
// that callers see (CGblSiteCatOrGrp) are made on demand and share the tree; while
// a caller holds one, asking again for the same node gives the same object.
class SiteCategoryTree : public std::enable_shared_from_this<SiteCategoryTree> {
 public:
  struct Node {
    std::int32_t parent = -1;  // -1 at the root
    std::int32_t firstChild = -1;
    std::int32_t nextSibling = -1;
    std::int32_t childCount = 0;
    bool isGroup = true;
    std::string_view name;     // the `name` attribute; empty for the root
    std::string_view value;    // a category's `value`
    std::string_view rawType;  // set on top-level nodes only
  };

  // An empty tree: the root alone, depth 0.
  static std::shared_ptr<SiteCategoryTree> empty();
  // Builds the tree below `categories` (the root stands for that element). On the
  // top level, nodes take the `type` attribute when fixedTLC is set, else
  // defaultType. A category whose value was seen before is left out of the tree and
  // logged; `where` names the file in that log line.
  static std::shared_ptr<SiteCategoryTree> build(const pugi::xml_node& categories, bool fixedTLC,
                                                 const QString& defaultType, const QString& where);

  // The depth below the root: a category counts 1, a group its deepest child + 1,
  // an empty group 1.
  int depth() const { return m_depth; }
  int nodeCount() const { return static_cast<int>(m_nodes.size()); }
  int categoryCount() const { return static_cast<int>(m_byValue.size()); }
  const Node& node(int index) const { return m_nodes[static_cast<size_t>(index)]; }
  // The index of the category with that value, or -1.
  int find(std::string_view value) const;
  int find(const QString& value) const;

  // The node object of an index (0 is the root).
  std::shared_ptr<CGblSiteCatOrGrp> object(int index) const;

  static QString text(std::string_view v) { return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())); }

 private:
  SiteCategoryTree() = default;
  // A stable copy of a text of the file: the chunks never move once written.
  std::string_view keep(const char* text);

  std::vector<Node> m_nodes;
  std::unordered_map<std::string_view, std::int32_t> m_byValue;
  std::vector<std::unique_ptr<char[]>> m_chunks;
  size_t m_chunkFree = 0;
  char* m_chunkPos = nullptr;
  int m_depth = 0;
  mutable std::vector<std::weak_ptr<CGblSiteCatOrGrp>> m_objects;  // made on first request
};

}  // namespace ky
