#pragma once

#include <QDateEdit>
#include <QString>

namespace ky {

// A date picker with a calendar pop-up that reads "Next Upload" in place of its date
// while the moment it stands for is not later than the service's current time (the
// listing then starts with the next upload); otherwise it shows the date as
// "MM/dd/yyyy". The date itself is kept either way.
class NextUploadDateEdit : public QDateEdit {
  Q_OBJECT

 public:
  explicit NextUploadDateEdit(QWidget* parent = nullptr);

  bool nextUpload() const { return m_nextUpload; }
  void setNextUpload(bool on);

  static QString NextUploadText() { return QStringLiteral("Next Upload"); }

 protected:
  QString textFromDateTime(const QDateTime& dateTime) const override;
  QDateTime dateTimeFromText(const QString& text) const override;
  QValidator::State validate(QString& input, int& pos) const override;

 private:
  bool m_nextUpload = false;
};

}  // namespace ky
