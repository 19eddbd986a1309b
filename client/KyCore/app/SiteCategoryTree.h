#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
struct xml_node_struct;
}  // namespace pugi

namespace ky {

class CGblSiteCatOrGrp;

// The category tree of one site, read once from the `categories` element of the
// site file and never changed afterwards. Trees hold tens of thousands of nodes, so
// the tree is the parsed document itself (kept with the text it was parsed from)
// and a category is found by its value through an index of hashes. The node
// objects that callers see (CGblSiteCatOrGrp) are small views made on demand; they
// share the tree.
class SiteCategoryTree : public std::enable_shared_from_this<SiteCategoryTree> {
 public:
  // A node of the tree (an element of the document); none is null.
  using Node = pugi::xml_node_struct*;

  ~SiteCategoryTree();

  // An empty tree: the root alone, depth 0.
  static std::shared_ptr<SiteCategoryTree> empty();
  // The tree below `categories` (the root stands for that element) of `doc`, which
  // was parsed in place from `source`; the tree keeps both. On the top level, nodes
  // take the `type` attribute when fixedTLC is set, else defaultType. A category
  // without a value, or whose value was seen before, is taken out of the tree and
  // logged; `where` names the file in that log line. Anything else inside
  // `categories` than elements (text, comments) is not a node.
  static std::shared_ptr<SiteCategoryTree> build(std::unique_ptr<pugi::xml_document> doc, QByteArray source,
                                                 const pugi::xml_node& categories, bool fixedTLC,
                                                 const QString& defaultType, const QString& where);

  // The depth below the root: a category counts 1, a group its deepest child + 1,
  // an empty group 1.
  int depth() const { return m_depth; }
  int categoryCount() const { return m_count; }

  Node root() const { return m_root; }
  bool isGroup(Node n) const;
  QString name(Node n) const;
  // A category's value; empty for a group.
  QString value(Node n) const;
  // The type of a top-level node; empty for any other.
  QString rawType(Node n) const;
  // None at the root.
  Node parent(Node n) const;
  // The first node below n and the node after n among its parent's; none at the end.
  Node firstChild(Node n) const;
  Node nextSibling(Node n) const;
  int childCount(Node n) const;

  // The category with that value, or none.
  Node find(std::string_view value) const;
  Node find(const QString& value) const;

  // A node object for a node (none for none).
  std::shared_ptr<CGblSiteCatOrGrp> object(Node n) const;

 private:
  SiteCategoryTree();
  static std::uint64_t hashOf(std::string_view v);
  std::string_view valueOf(std::size_t category) const;

  std::unique_ptr<pugi::xml_document> m_doc;
  QByteArray m_source;
  Node m_root = nullptr;
  bool m_fixedTLC = false;
  QString m_defaultType;
  int m_depth = 0;
  // The categories in file order with their values (in the document's text) and
  // the high half of the values' hashes; a repeated one keeps its place, without node.
  struct Category {
    Node node;
    const char* value;
    std::uint32_t size;
    std::uint32_t tag;
  };
  std::vector<Category> m_categories;
  int m_count = 0;
  // The index: open addressing, each slot the value's hash (high half) and the
  // category's position + 1 (low half); 0 is an empty slot. A power of two in size,
  // at most half full.
  std::vector<std::uint64_t> m_slots;
};

}  // namespace ky
