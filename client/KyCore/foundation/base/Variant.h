#pragma once

#include <QString>
#include <compare>
#include <memory>
#include <utility>
#include <variant>

#include "foundation/base/KyObject.h"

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
  enum class Type : quint8 { Empty, Null, String, Long, Double, Bool, Currency, Date, Object };

  Variant() noexcept = default;
  Variant(const QString& s) : m_v(std::in_place_type<QString>, s) {}
  Variant(QString&& s) noexcept : m_v(std::in_place_type<QString>, std::move(s)) {}
  Variant(const char* s) : m_v(std::in_place_type<QString>, QString::fromUtf8(s)) {}
  Variant(int v) noexcept : m_v(std::in_place_type<Whole<Type::Long>>, v) {}
  Variant(qint64 v) noexcept : m_v(std::in_place_type<Whole<Type::Long>>, v) {}
  Variant(double v) noexcept : m_v(std::in_place_type<Real<Type::Double>>, v) {}
  Variant(bool v) noexcept : m_v(std::in_place_type<Whole<Type::Bool>>, v ? 1 : 0) {}
  Variant(Money m) noexcept : m_v(std::in_place_type<Whole<Type::Currency>>, m.scaled) {}
  Variant(DateValue d) noexcept : m_v(std::in_place_type<Real<Type::Date>>, d.days) {}
  Variant(ObjectRef o) noexcept {
    if (o) m_v.emplace<ObjectRef>(std::move(o));
    else m_v.emplace<NullTag>();
  }
  template <class T>
  Variant(std::shared_ptr<T> o) : Variant(std::static_pointer_cast<KyObject>(std::move(o))) {}

  static Variant null() {
    Variant v;
    v.m_v.emplace<NullTag>();
    return v;
  }

  Type type() const { return static_cast<Type>(m_v.index()); }
  bool isEmpty() const { return type() == Type::Empty; }
  bool isNull() const { return type() == Type::Null; }
  bool isObject() const { return type() == Type::Object; }
  bool isNumeric() const {
    const Type t = type();
    return t == Type::Long || t == Type::Double || t == Type::Currency || t == Type::Bool;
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
  const ObjectRef& toObject() const {
    const ObjectRef* o = std::get_if<ObjectRef>(&m_v);
    return o ? *o : noObject();
  }
  template <class T>
  std::shared_ptr<T> objectAs() const {
    return std::dynamic_pointer_cast<T>(toObject());
  }
  // The text of a String value without a copy; an empty text for every other kind.
  const QString& stringRef() const {
    const QString* s = std::get_if<QString>(&m_v);
    return s ? *s : noString();
  }

  // Same kind and same value; objects compare by identity.
  bool operator==(const Variant& other) const;

 private:
  // The kinds that share a representation are told apart by the alternative's
  // position, which is the Type.
  struct NullTag {
    friend bool operator==(NullTag, NullTag) { return true; }
  };
  template <Type K>
  struct Whole {
    qint64 v;
    Whole(qint64 x) : v(x) {}
    friend bool operator==(Whole, Whole) = default;
  };
  template <Type K>
  struct Real {
    double v;
    Real(double x) : v(x) {}
    friend bool operator==(Real, Real) = default;
  };
  using Storage = std::variant<std::monostate, NullTag, QString, Whole<Type::Long>, Real<Type::Double>,
                               Whole<Type::Bool>, Whole<Type::Currency>, Real<Type::Date>, ObjectRef>;

  static const ObjectRef& noObject();
  static const QString& noString();
  // The number of the whole-number kinds (Long, Bool, Currency); 0 for the others.
  qint64 whole() const;
  // The number of the floating kinds (Double, Date); 0 for the others.
  double real() const;

  Storage m_v;
};

// Money <-> text in the fixed form "-123.4567" (trailing zeros of the fraction
// dropped, "0" for zero). Reading takes an optional sign, digits and at most four
// decimals after "."; more decimals round half to even.
QString moneyToString(Money m);
bool moneyFromString(const QString& text, Money* out);
Money moneyFromDouble(double value);  // rounds half to even at the fourth decimal
double moneyToDouble(Money m);

}  // namespace ky
