#pragma once

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <memory>
#include <vector>

#include "foundation/base/InstanceRegistry.h"

class QCloseEvent;
class QLabel;
class QPushButton;

namespace ky {

class CUsrInvList;
class CUsrProfileItem;
class CtlTable;
class FormRegistry;

// "Inventory Items Related To The Profile": before a profile is deleted, the
// inventory items that use it and the question. The one dialog of its kind lives in
// the main window's registry under "ProfileDeletion"; a button sets the answer and
// hides it, and it is asked again for the next profile. Closed from its title bar it
// unloads itself and the answer reads 0.
class frmProfileDeletion : public QDialog {
  Q_OBJECT

 public:
  static inline const QString kFormName = QStringLiteral("frmProfileDeletion");
  // The answers.
  static constexpr int kNone = 0;
  static constexpr int kYes = 1;
  static constexpr int kYesToAll = 2;
  static constexpr int kNo = -1;
  static constexpr int kNoToAll = -2;

  explicit frmProfileDeletion(QWidget* parent = nullptr);
  ~frmProfileDeletion() override;

  // The registered dialog, made (over owner) when there is none.
  static frmProfileDeletion* GetFormProfileDeletion(FormRegistry& registry, QWidget* owner);

  // The rows of the items that use each of the profiles (by profile key), from one
  // walk over inventory (the application's when none is given).
  struct ItemRow {
    QString key;
    QStringList cells;
  };
  using ItemRows = QHash<QString, std::vector<ItemRow>>;
  static ItemRows collect(const QSet<QString>& profileKeys, CUsrInvList* inventory = nullptr);

  // Fills the dialog for profile: the items that use it, from collected (a command
  // that asks about several profiles walks the inventory once), else from a walk
  // over inventory. lastQuestion hides "Yes to all" and "No to all".
  void Init(const std::shared_ptr<CUsrProfileItem>& profile, bool lastQuestion, const ItemRows* collected = nullptr,
            CUsrInvList* inventory = nullptr);
  int returnValue() const { return m_returnValue; }

  // ----- for the tests
  CtlTable* table() const { return CtlTable1; }
  QLabel* question() const { return Label4; }
  QLabel* profileName() const { return Label2; }
  QPushButton* yesButton() const { return cmdYes; }
  QPushButton* yesToAllButton() const { return cmdYesToAll; }
  QPushButton* noButton() const { return cmdNo; }
  QPushButton* noToAllButton() const { return cmdNoToAll; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void build();
  void answer(int value);
  void layOut(bool withItems);

  InstanceCount mvarCount{"frmProfileDeletion"};
  QPointer<FormRegistry> m_registry;
  int m_returnValue = kNone;
  bool m_answering = false;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  CtlTable* CtlTable1 = nullptr;
  QPushButton* cmdYes = nullptr;
  QPushButton* cmdYesToAll = nullptr;
  QPushButton* cmdNo = nullptr;
  QPushButton* cmdNoToAll = nullptr;
};

}  // namespace ky
