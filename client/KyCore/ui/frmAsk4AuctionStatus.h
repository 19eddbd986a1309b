#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "foundation/base/InstanceRegistry.h"
#include "listings/ICustomBatchViews.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace ky {

// "Auctions status to import": which auction states of a VudozEzedoz Pro database
// to convert. The states start in the left list; ">" and "<" move the selected ones
// across, ">>" and "<<" all of them; "Convert" takes the right list.
class frmAsk4AuctionStatus : public QDialog {
  Q_OBJECT
 public:
  // `statuses`: the database's states in the order of their numbers.
  explicit frmAsk4AuctionStatus(const QList<AuctionStatusEntry>& statuses, QWidget* parent = nullptr);
  ~frmAsk4AuctionStatus() override;

  // Shows the choice modally. True with the chosen numbers (from the right list's
  // last entry to its first) when the user confirmed; false with one number 0.
  static bool SelectStatusForAuctions(const QList<AuctionStatusEntry>& statuses, QList<qint16>* chosen,
                                      QWidget* owner = nullptr);

  const QList<qint16>& choice() const { return m_choice; }

  // ----- the controls, for the tests
  QListWidget* lstSource() const { return m_lstSource; }
  QListWidget* lstDestination() const { return m_lstDestination; }
  QPushButton* cmdMoveRight() const { return m_cmdRight; }
  QPushButton* cmdMoveLeft() const { return m_cmdLeft; }
  QPushButton* cmdMoveAllRight() const { return m_cmdAllRight; }
  QPushButton* cmdMoveAllLeft() const { return m_cmdAllLeft; }
  QPushButton* cmdConvert() const { return m_cmdConvert; }
  QPushButton* cmdCancel() const { return m_cmdCancel; }

 public slots:
  // Escape acts as Cancel.
  void reject() override;

 private:
  void LayOut();
  void move(QListWidget* from, QListWidget* to, bool all);
  void SortList(QListWidget* list) const;
  // The first number in the states' order whose text is `text`; -1 when none.
  int idOf(const QString& text) const;
  void cmdConvertClick();

  InstanceCount mvarCount{"frmAsk4AuctionStatus"};
  QList<AuctionStatusEntry> m_statuses;
  QList<qint16> m_choice;

  QLabel* m_lblExplain = nullptr;
  QListWidget* m_lstSource = nullptr;
  QListWidget* m_lstDestination = nullptr;
  QPushButton* m_cmdRight = nullptr;
  QPushButton* m_cmdLeft = nullptr;
  QPushButton* m_cmdAllRight = nullptr;
  QPushButton* m_cmdAllLeft = nullptr;
  QPushButton* m_cmdConvert = nullptr;
  QPushButton* m_cmdCancel = nullptr;
  QLabel* m_iconHelp = nullptr;
};

}  // namespace ky
