#pragma once

#include <QLocale>

namespace ky::test {

// Makes `locale` the user's locale (QLocale(), which the program reads typed
// numbers, amounts and dates in) for as long as it lives; the one before comes back
// after. For tests whose cases are written in one locale's form, so that they pass
// under any desktop locale.
class UserLocale {
 public:
  explicit UserLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  explicit UserLocale(const char* name) : UserLocale(QLocale(QString::fromLatin1(name))) {}
  ~UserLocale() { QLocale::setDefault(m_before); }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

 private:
  QLocale m_before;
};

}  // namespace ky::test
