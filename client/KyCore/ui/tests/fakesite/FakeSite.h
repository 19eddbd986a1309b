#pragma once

#include <QWidget>

#include "app/ISite.h"

class QLabel;
class QLineEdit;

namespace ky::test {

// The tests' site control: a title (required) and a quantity (a whole number from
// 1 to 99), kept under "fake_title" and "fake_qty".
class FakeSite : public QWidget, public ISite {
  Q_OBJECT
  Q_INTERFACES(ky::ISite)
 public:
  explicit FakeSite(QWidget* parent);

  void init(std::shared_ptr<Dictionary> siteData, ObjectRef batchItem, const QString& categoryType) override;
  void FillForm() override;
  void ReadForm(bool& isValid, ISiteNotifier* notifier) override;
  std::shared_ptr<Dictionary> GetSiteDefault() override;
  QString ActiveControlText() const override;
  void setActiveControlText(const QString& text) override;
  // True unless the tests set the property "keepsFocusedText" on the control.
  bool ForwardsActiveControlText() const override;
  QString categoryType() const override { return m_categoryType; }
  void EnableControls(qint16 nParam) override;

 private:
  std::shared_ptr<Dictionary> m_data;
  QString m_categoryType;
  QLabel* m_lblTitle;
  QLineEdit* m_txtTitle;
  QLabel* m_lblQty;
  QLineEdit* m_txtQty;
};

}  // namespace ky::test
