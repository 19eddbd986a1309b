/*
 * Answers questions about one node of a category tree by handing the node to the tree that the
 * object shares. No names or values are kept here, so each answer is read from the tree when asked
 * for. The methods that look upwards climb parent by parent; those that return nodes have the tree
 * make an object for each.
 */
#include "app/CGblSiteCatOrGrp.h"

#include "app/SiteCategoryTree.h"

namespace ky {

CGblSiteCatOrGrp::CGblSiteCatOrGrp(std::shared_ptr<const SiteCategoryTree> tree, pugi::xml_node_struct* node)
    : m_tree(std::move(tree)), m_node(node) {}

CGblSiteCatOrGrp::~CGblSiteCatOrGrp() = default;

bool CGblSiteCatOrGrp::isRoot() const { return m_node == m_tree->root(); }

bool CGblSiteCatOrGrp::IsGrp() const { return m_tree->isGroup(m_node); }

QString CGblSiteCatOrGrp::CatValue() const { return m_tree->value(m_node); }

QString CGblSiteCatOrGrp::RawCatType() const { return m_tree->rawType(m_node); }

// The root is answered first because the climb stops at a node directly below the root, which the
// root itself is not.
QString CGblSiteCatOrGrp::CatType() const {
  if (isRoot()) return QString();
  SiteCategoryTree::Node n = m_node;
  while (m_tree->parent(n) != m_tree->root()) n = m_tree->parent(n);
  return m_tree->rawType(n);
}

int CGblSiteCatOrGrp::childCount() const { return m_tree->childCount(m_node); }

std::vector<std::shared_ptr<CGblSiteCatOrGrp>> CGblSiteCatOrGrp::GrpChildren() const {
  std::vector<std::shared_ptr<CGblSiteCatOrGrp>> out;
  // A node without children therefore gives a list of size 1, not 0; two children give size 3.
  out.push_back(nullptr);
  for (SiteCategoryTree::Node c = m_tree->firstChild(m_node); c; c = m_tree->nextSibling(c))
    out.push_back(m_tree->object(c));
  return out;
}

QString CGblSiteCatOrGrp::desc() const { return m_tree->name(m_node); }

std::shared_ptr<CGblSiteCatOrGrp> CGblSiteCatOrGrp::Parent() const { return m_tree->object(m_tree->parent(m_node)); }

std::vector<std::shared_ptr<CGblSiteCatOrGrp>> CGblSiteCatOrGrp::ParentArray() const {
  std::vector<std::shared_ptr<CGblSiteCatOrGrp>> out;
  for (SiteCategoryTree::Node n = m_node; n; n = m_tree->parent(n)) out.push_back(m_tree->object(n));
  return out;
}

QString CGblSiteCatOrGrp::ParentText() const {
  QString text;
  // Built from the right while climbing: for C in B in A the text grows "C", "B->C", "A->B->C".
  // The node itself gets no arrow, and the root gives an empty text.
  for (SiteCategoryTree::Node n = m_node; n && n != m_tree->root(); n = m_tree->parent(n))
    text = n == m_node ? m_tree->name(n) : m_tree->name(n) + QStringLiteral("->") + text;
  return text;
}

}  // namespace ky
