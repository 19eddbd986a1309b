#include "app/CGblSiteCatOrGrp.h"

#include "app/SiteCategoryTree.h"

namespace ky {

CGblSiteCatOrGrp::CGblSiteCatOrGrp(std::shared_ptr<const SiteCategoryTree> tree, int index)
    : m_tree(std::move(tree)), m_index(index) {}

CGblSiteCatOrGrp::~CGblSiteCatOrGrp() = default;

bool CGblSiteCatOrGrp::IsGrp() const { return m_tree->node(m_index).isGroup; }

QString CGblSiteCatOrGrp::CatValue() const { return SiteCategoryTree::text(m_tree->node(m_index).value); }

QString CGblSiteCatOrGrp::RawCatType() const { return SiteCategoryTree::text(m_tree->node(m_index).rawType); }

QString CGblSiteCatOrGrp::CatType() const {
  if (m_index == 0) return QString();
  int i = m_index;
  while (m_tree->node(i).parent != 0) i = m_tree->node(i).parent;
  return SiteCategoryTree::text(m_tree->node(i).rawType);
}

int CGblSiteCatOrGrp::childCount() const { return m_tree->node(m_index).childCount; }

std::vector<std::shared_ptr<CGblSiteCatOrGrp>> CGblSiteCatOrGrp::GrpChildren() const {
  const SiteCategoryTree::Node& n = m_tree->node(m_index);
  std::vector<std::shared_ptr<CGblSiteCatOrGrp>> out;
  out.reserve(static_cast<size_t>(n.childCount) + 1);
  out.push_back(nullptr);
  for (int c = n.firstChild; c >= 0; c = m_tree->node(c).nextSibling) out.push_back(m_tree->object(c));
  return out;
}

QString CGblSiteCatOrGrp::desc() const { return SiteCategoryTree::text(m_tree->node(m_index).name); }

std::shared_ptr<CGblSiteCatOrGrp> CGblSiteCatOrGrp::Parent() const {
  const int p = m_tree->node(m_index).parent;
  return p < 0 ? nullptr : m_tree->object(p);
}

std::vector<std::shared_ptr<CGblSiteCatOrGrp>> CGblSiteCatOrGrp::ParentArray() const {
  std::vector<std::shared_ptr<CGblSiteCatOrGrp>> out;
  for (int i = m_index; i >= 0; i = m_tree->node(i).parent) out.push_back(m_tree->object(i));
  return out;
}

QString CGblSiteCatOrGrp::ParentText() const {
  QString text;
  for (int i = m_index; i > 0; i = m_tree->node(i).parent) {
    const QString name = SiteCategoryTree::text(m_tree->node(i).name);
    text = i == m_index ? name : name + QStringLiteral("->") + text;
  }
  return text;
}

}  // namespace ky
