#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;

namespace ky {

class CGblSite;
class CGblSiteCatOrGrp;

// The "Browse Categories" dialog: one cascade of drop-down lists per category of
// the listing (one list per level of the site's tree, groups marked "->") and a
// "Category #:" box in which a number can be typed or picked from the recent ones.
// On a site with fixed top-level categories the listing's own top level is the
// only one offered (unless the listing is an inventory item). The categories
// change only when the seller presses OK.
class frmCatChooser : public QDialog {
  Q_OBJECT
 public:
  explicit frmCatChooser(QWidget* parent = nullptr);
  ~frmCatChooser() override;

  using Node = std::shared_ptr<CGblSiteCatOrGrp>;

  // Shows the dialog modally over the given categories; on OK cat and cat1 become
  // the chosen ones (true).
  bool ShowForm(std::shared_ptr<CGblSite> site, Node& cat, Node& cat1, const QString& categoryType, bool fromInventory);

  // The two halves of ShowForm around the modal part.
  void prepare(std::shared_ptr<CGblSite> site, const Node& cat, const Node& cat1, const QString& categoryType,
               bool fromInventory);
  void finish(Node& cat, Node& cat1) const;
  bool okPressed() const { return m_okPressed; }

  // The parts (cascade 0 is the first category, 1 the second).
  int listCount() const { return m_count; }
  QComboBox* list(int cascade, int level) const;
  QComboBox* numberBox(int cascade) const;
  QGroupBox* frame(int cascade) const;
  QLabel* orLabel(int cascade) const;
  QLabel* numberLabel(int cascade) const;
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }

 private:
  struct Cascade {
    QGroupBox* frame = nullptr;
    QGridLayout* grid = nullptr;
    std::vector<QComboBox*> lists;
    std::vector<QLabel*> labels;
    QLabel* orLabel = nullptr;
    QLabel* numberLabel = nullptr;
    QComboBox* number = nullptr;
    std::vector<Node> nodes;  // 0 the root, then the node of each level
  };

  void makeCascade(Cascade& c, const QString& caption, const QString& suffix);
  void layoutCascade(Cascade& c);
  bool validForType(const CGblSiteCatOrGrp& cat) const;
  void showLevel(Cascade& c, int level);
  void showCategory(Cascade& c, const Node& cat);
  void resetCascade(int which);
  void onPick(int which, int level, const QString& text);
  void onNumberChanged(int which);
  void disableFixedTop();
  void onOk();
  static QString entryText(const CGblSiteCatOrGrp& node);

  std::shared_ptr<CGblSite> m_site;
  QString m_categoryType;
  bool m_fromInventory = false;
  int m_count = 1;
  Node m_top;
  bool m_leafTop = false;
  bool m_silent = false;
  bool m_okPressed = false;
  int m_numberDepth = 0;
  std::array<Cascade, 2> m_cascades;
  QPushButton* m_ok;
  QPushButton* m_cancel;
};

}  // namespace ky
