/*
 * Pairs an array of entries with a dictionary from key to position. Access by key first turns the
 * key into a position and then goes to the inner array, which inner() makes on first use, even
 * from const methods. Delete renumbers the later keys and setCount drops the keys of removed
 * entries, so the remaining keys still point at their own entries. Add and Delete raise events
 * here; setItem and Paste do not.
 */
#include "foundation/base/CUtlArrayKeyed.h"

#include <limits>

#include "foundation/base/DebugSink.h"

namespace ky {

namespace {
// Only a Long within the range of int counts as a position; the number 2147483648 or the text "3"
// is looked up as a key instead.
bool positionOf(const Variant& index, int* pos) {
  if (index.type() != Variant::Type::Long) return false;
  const qint64 v = index.toLong();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  *pos = static_cast<int>(v);
  return true;
}
}  // namespace

CUtlArrayKeyed::CUtlArrayKeyed() = default;

CUtlArrayKeyed::~CUtlArrayKeyed() { ObjectCleanup(); }

CUtlArray& CUtlArrayKeyed::inner() const {
  if (!m_inner) {
    m_inner = CUtlArray::create();
    // setEventRaise may have run before the array existed, so the flag is handed on here.
    m_inner->setEventRaise(m_eventRaise);
  }
  return *m_inner;
}

int CUtlArrayKeyed::index(const QString& key) const {
  const Variant v = m_dict.item(key);
  if (v.isEmpty()) return -1;
  return static_cast<int>(v.toLong());
}

QString CUtlArrayKeyed::keyOf(int position) const {
  for (const auto& [key, value] : m_dict)
    if (value.toLong() == position) return key;
  return QString();
}

Variant CUtlArrayKeyed::item(const QString& key) const {
  const int i = index(key);
  if (i < 0) return Variant(QString());
  return inner().item(i);
}

Variant CUtlArrayKeyed::item(const Variant& index) const {
  int pos = 0;
  if (positionOf(index, &pos)) return item(pos);
  return item(index.toString());
}

bool CUtlArrayKeyed::setItem(const QString& key, const Variant& value) {
  const int i = index(key);
  if (i < 0) {
    kyErr(QStringLiteral("CUtlArrayKeyed.item: no key \"%1\"").arg(key));
    return false;
  }
  return inner().setItem(i, value);
}

bool CUtlArrayKeyed::setItem(const Variant& index, const Variant& value) {
  int pos = 0;
  if (positionOf(index, &pos)) return setItem(pos, value);
  return setItem(index.toString(), value);
}

bool CUtlArrayKeyed::setCount(int n) {
  if (n < 0) {
    kyErr(QStringLiteral("CUtlArrayKeyed.count: %1 out of range").arg(n));
    return false;
  }
  if (n == 0) {
    m_dict.RemoveAll();
  } else {
    // Keys are gathered first because removing them inside the loop would change the dictionary
    // being walked.
    QStringList gone;
    for (const auto& [key, value] : m_dict)
      if (value.toLong() >= n) gone.append(key);
    for (const QString& key : gone) m_dict.Remove(key);
  }
  return inner().setCount(n);
}

bool CUtlArrayKeyed::Add(const QString& key, const Variant& value) {
  if (m_dict.Exists(key)) return false;
  CUtlArray& a = inner();
  const int i = a.count();
  m_dict.Add(key, Variant(i));
  // setItem at the count appends without raising the inner array's own ItemAdded.
  a.setItem(i, value);
  if (m_eventRaise) emit ItemAdded(key, i);
  return true;
}

bool CUtlArrayKeyed::Delete(const QString& key) {
  const int i = index(key);
  if (i < 0) {
    kyErr(QStringLiteral("CUtlArrayKeyed.Delete: no key \"%1\"").arg(key));
    return false;
  }
  if (m_eventRaise) emit ItemToBeDeleted(key, i);
  // A handler may have removed the key itself; act on what is still there.
  if (index(key) != i) return false;
  m_dict.Remove(key);
  inner().Delete(i);
  QStringList above;
  for (const auto& [k, value] : m_dict)
    if (value.toLong() > i) above.append(k);
  // Closes the gap in the positions: with a, b and c at 0, 1 and 2, deleting b moves c to 1.
  for (const QString& k : above) m_dict.setItem(k, Variant(static_cast<int>(m_dict.item(k).toLong() - 1)));
  return true;
}

void CUtlArrayKeyed::removeAll() {
  m_dict.RemoveAll();
  inner().removeAll();
}

std::shared_ptr<CUtlArrayKeyed> CUtlArrayKeyed::Copy() const {
  auto copy = create();
  copy->Paste(*this);
  return copy;
}

void CUtlArrayKeyed::Paste(const CUtlArrayKeyed& src) {
  if (&src == this) return;
  setCount(0);
  CUtlArray& a = inner();
  for (const Variant& v : src) a.setItem(a.count(), v);
  // The entries were copied in order from 0, so src's positions hold here unchanged.
  for (const auto& [key, value] : src.m_dict) m_dict.setItem(key, value);
}

void CUtlArrayKeyed::setEventRaise(bool on) {
  m_eventRaise = on;
  if (m_inner) m_inner->setEventRaise(on);
}

void CUtlArrayKeyed::ObjectCleanup() {
  // The array is detached and the keys are dropped before ObjectDelete runs, so a call back into
  // this collection finds it empty; the next use makes a new inner array.
  auto old = std::move(m_inner);
  m_inner.reset();
  m_dict.RemoveAll();
  if (old) ObjectDelete(old);
}

}  // namespace ky
