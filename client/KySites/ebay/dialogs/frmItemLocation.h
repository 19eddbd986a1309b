#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ky::ebay {

// "Item Location": the seller edits the city and state text, the region and the
// country of a listing. The dialog hands back a text and two list positions (the
// panel's lists hold the same entries in the same order) and checks nothing: the
// panel's reader reports what is missing.
class frmItemLocation : public QDialog {
  Q_OBJECT

 public:
  // A new dialog has its region and country lists filled.
  explicit frmItemLocation(QWidget* parent = nullptr);
  ~frmItemLocation() override;

  // Shows the values and waits for the seller. On OK returns true and gives back
  // the text as typed and the selected positions (-1: none); on Cancel, Esc or
  // the close box returns false and leaves the three arguments as they were.
  bool ShowForm(QString& sCityState, int& nZipIndex, int& nCountryIndex);
  // The panel's "Modify" link: ShowForm on a new dialog.
  static bool Show(QString& sCityState, int& nZipIndex, int& nCountryIndex);

 private:
  void FillRegionList();
  void FillCountryList();

  bool m_ok = false;
  QLineEdit* m_CityState_Text = nullptr;
  QComboBox* m_Zip_Combo = nullptr;
  QComboBox* m_Country_Combo = nullptr;
  QPushButton* m_cmdOK = nullptr;
  QPushButton* m_cmdCancel = nullptr;
};

}  // namespace ky::ebay
