#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"
#include "foundation/base/KyObject.h"

namespace ky {

class SiteCategoryTree;
}  // namespace ky
namespace pugi {
struct xml_node_struct;
}
namespace ky {

// One node of a site's category tree: a category (a leaf with the site's id for it)
// or a group of nodes; the root is a group without a name. A node object is a view
// of the tree, made when asked for (two asks give two objects; sameNode tells
// whether they show one node). It shares the tree, so it stays readable for as long
// as it is held, even after its site was released.
class CGblSiteCatOrGrp : public KyObject {
 public:
  CGblSiteCatOrGrp(std::shared_ptr<const SiteCategoryTree> tree, pugi::xml_node_struct* node);
  ~CGblSiteCatOrGrp() override;

  QString typeName() const override { return QStringLiteral("CGblSiteCatOrGrp"); }

  // True for a group and for the root.
  bool IsGrp() const;
  // A category's id on the site (its `value`); empty for a group.
  QString CatValue() const;
  // The `type` of a top-level node (or the default type of sites without fixed
  // top-level types); empty below the top level.
  QString RawCatType() const;
  // The RawCatType of the node's top-level ancestor (the node itself on the top
  // level); empty for the root.
  QString CatType() const;
  // A copy of the children: positions 1 to n, position 0 empty.
  std::vector<std::shared_ptr<CGblSiteCatOrGrp>> GrpChildren() const;
  // The `name` attribute; empty for the root.
  QString desc() const;
  // None at the root.
  std::shared_ptr<CGblSiteCatOrGrp> Parent() const;
  // The node, its parent and so on up to and including the root (position 0 is the node).
  std::vector<std::shared_ptr<CGblSiteCatOrGrp>> ParentArray() const;
  // The names below the root down to the node, joined with "->", the top-most first.
  QString ParentText() const;
  // Nothing to drop: the node holds only the tree, which holds no node.
  void ObjectCleanup() override {}

  int childCount() const;
  bool isRoot() const;
  bool sameNode(const CGblSiteCatOrGrp& other) const { return m_node == other.m_node; }

 private:
  std::shared_ptr<const SiteCategoryTree> m_tree;
  pugi::xml_node_struct* m_node;
  InstanceCount mvarCount{"CGblSiteCatOrGrp"};
};

}  // namespace ky
