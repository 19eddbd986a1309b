#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "foundation/base/Dictionary.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QScrollArea;

namespace ky {

class CGblEbayAttribute;
class CGblEbayDomain;
class CGblSiteCatOrGrp;
class CtlDateInput;
class EbayDomainState;

// The item-specifics inputs of one eBay category: a label and an input per
// attribute of the category's domain (drop-down, multiple-choice list, text box,
// date or check boxes, with a box for an "other" value), inside a scroll area. It
// shows the values stored with a listing, follows the domain's dependencies while
// the seller chooses (through its own EbayDomainState, so no other editor sees
// them), validates, and reads the choices back into the stored form: attribute id
// -> value text, plus "category_id" and "cs_id" when anything was chosen.
//
// The rules themselves (value texts, dependencies, checks) are the domain's and the
// attributes'; this control only shows what they decide.
class CtlAttributes : public QWidget {
  Q_OBJECT
 public:
  explicit CtlAttributes(QWidget* parent = nullptr);
  ~CtlAttributes() override;

  // Builds the inputs of the domain for the category and shows values (attribute
  // id -> value text). The domain's state starts on its defaults; the inputs of an
  // earlier fill are removed.
  void FillControl(std::shared_ptr<const CGblEbayDomain> domain, std::shared_ptr<const CGblSiteCatOrGrp> category,
                   const Dictionary& values);
  // The stored form of the current inputs: for each shown attribute with a value,
  // its id -> value text; then "category_id" and "cs_id" when there is any.
  Dictionary ReadControl() const;
  // Checks every shown attribute: its label turns red when it fails, and its
  // message and a line end are appended to message. True when all pass.
  bool ValidateControl(QString& message);
  // Every attribute of the watched domain back on its defaults.
  void RestoreDefaults();

  // The watched domain and its state while the seller chooses; none before a fill.
  std::shared_ptr<const CGblEbayDomain> domain() const { return m_domain; }
  EbayDomainState* domainState() const { return m_state.get(); }
  // The value text of an attribute's current input (empty when it has none).
  QString valueText(const CGblEbayAttribute& attr) const;

  // The parts the seller sees, by attribute id (none for an attribute without that part).
  QPlainTextEdit* titleBox() const { return m_title; }
  QLabel* labelOf(const QString& aid) const;
  QComboBox* comboOf(const QString& aid) const;
  QListWidget* multiOf(const QString& aid) const;
  QLineEdit* textOf(const QString& aid) const;
  CtlDateInput* dateOf(const QString& aid) const;
  std::vector<QCheckBox*> checksOf(const QString& aid) const;
  QLineEdit* otherOf(const QString& aid) const;
  QScrollArea* scrollArea() const { return m_scroll; }

  // The height of all inputs (pixels); the control shows at most kMaxShownHeight of it.
  int contentHeight() const;
  static constexpr int kMaxShownHeight = 520;
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Input;

  void clearInputs();
  void build();
  void showValues(const Dictionary& values);
  const Input* inputOf(const QString& aid) const;
  Input* inputOf(const CGblEbayAttribute* attr);
  void fillEntries(Input& in);
  void setLabelOk(Input& in, bool ok);
  bool checkRequired(Input& in);
  void setOtherShown(Input& in, bool shown, const QString& text = QString());

  void onUpdateVisibility(const CGblEbayAttribute* attr);
  void onUpdateValues(const CGblEbayAttribute* attr);
  void onCheckRequired(const CGblEbayAttribute* attr);
  void onComboPicked(Input& in, int index);
  void onMultiChanged(Input& in);
  void onCheckClicked(Input& in, QCheckBox* box);

  QScrollArea* m_scroll;
  QFrame* m_frame;
  QPlainTextEdit* m_title;
  std::shared_ptr<const CGblEbayDomain> m_domain;
  std::shared_ptr<const CGblSiteCatOrGrp> m_category;
  std::unique_ptr<EbayDomainState> m_state;
  std::vector<Input> m_inputs;
  QHash<QString, int> m_byId;
  std::vector<QWidget*> m_created;
  int m_frameHeight = 0;  // twips
  bool m_filling = false;
};

}  // namespace ky
