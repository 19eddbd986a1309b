#pragma once

#include <QString>
#include <compare>
#include <memory>

#include "foundation/KyObject.h"

namespace ky {

// A money amount: fixed point with four decimals (1.2345 is stored as 12345).
struct Money {
  qint64 scaled = 0;
  static constexpr qint64 kScale = 10000;
  friend bool operator==(Money, Money) = default;
  friend auto operator<=>(Money, Money) = default;
};

// A date and time as the count of days since 30 December 1899 (day 25569 is
// 1 January 1970); the fraction is the time of day.
struct DateValue {
  double days = 0.0;
  friend bool operator==(DateValue, DateValue) = default;
};

// The one value type of collection slots, dictionaries and field values: empty,
// Null, text, whole number, floating point, Boolean, money, date or an object
// reference. Objects are shared by reference; every other kind is copied.
class Variant {
 public:
  enum class Type { Empty, Null, String, Long, Double, Bool, Currency, Date, Object };

  Variant() = default;
  Variant(const QString& s) : m_type(Type::String), m_str(s) {}
  Variant(const char* s) : m_type(Type::String), m_str(QString::fromUtf8(s)) {}
  Variant(int v) : m_type(Type::Long), m_long(v) {}
  Variant(qint64 v) : m_type(Type::Long), m_long(v) {}
  Variant(double v) : m_type(Type::Double), m_double(v) {}
  Variant(bool v) : m_type(Type::Bool), m_long(v ? 1 : 0) {}
  Variant(Money m) : m_type(Type::Currency), m_long(m.scaled) {}
  Variant(DateValue d) : m_type(Type::Date), m_double(d.days) {}
  Variant(ObjectRef o) : m_type(o ? Type::Object : Type::Null), m_obj(std::move(o)) {}
  template <class T>
  Variant(std::shared_ptr<T> o) : Variant(std::static_pointer_cast<KyObject>(std::move(o))) {}

  static Variant null() {
    Variant v;
    v.m_type = Type::Null;
    return v;
  }

  Type type() const { return m_type; }
  bool isEmpty() const { return m_type == Type::Empty; }
  bool isNull() const { return m_type == Type::Null; }
  bool isObject() const { return m_type == Type::Object; }
  bool isNumeric() const {
    return m_type == Type::Long || m_type == Type::Double || m_type == Type::Currency || m_type == Type::Bool;
  }

  // Conversions. Texts are read and written in one fixed form ("." as the decimal
  // point) that never depends on the desktop's locale. An unconvertible value
  // gives the kind's zero and *ok false.
  QString toString() const;
  qint64 toLong(bool* ok = nullptr) const;
  double toDouble(bool* ok = nullptr) const;
  bool toBool(bool* ok = nullptr) const;
  Money toMoney(bool* ok = nullptr) const;
  DateValue toDate(bool* ok = nullptr) const;
  const ObjectRef& toObject() const { return m_obj; }
  template <class T>
  std::shared_ptr<T> objectAs() const {
    return std::dynamic_pointer_cast<T>(m_obj);
  }

  // Same kind and same value; objects compare by identity.
  bool operator==(const Variant& other) const;

 private:
  Type m_type = Type::Empty;
  qint64 m_long = 0;
  double m_double = 0.0;
  QString m_str;
  ObjectRef m_obj;
};

// Money <-> text in the fixed form "-123.4567" (trailing zeros of the fraction
// dropped, "0" for zero). Reading takes an optional sign, digits and at most four
// decimals after "."; more decimals round half to even.
QString moneyToString(Money m);
bool moneyFromString(const QString& text, Money* out);
Money moneyFromDouble(double value);  // rounds half to even at the fourth decimal
double moneyToDouble(Money m);

}  // namespace ky
