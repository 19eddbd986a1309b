#pragma once

#include <QString>
#include <QtGlobal>

namespace ky::custombatch {

// An amount in ten-thousandths of the currency unit in the form "##,##0.00": grouped
// by thousands with "," and two decimals after ".", the same under every locale
// (the batch list reads this form back as a stored amount). Halves round away from 0.
QString formatPrice(qint64 tenThousandths);
// The same for an unsigned amount as the Mister Lister files hold it.
QString formatUnsignedPrice(quint64 tenThousandths);
// A price text of a database column ("12.5", "1234.5000", "1,234.50"); empty for an
// empty text, nothing (false) for one that is no number.
bool parsePrice(const QString& text, qint64* tenThousandths);

// A 16-bit number in decimal, with one leading blank when it is not negative.
QString formatNumber(qint32 value);

// The picture's name in the picture library: the part after the last "/" or "\",
// of it only A-Z, a-z, 0-9, "." and "_"; cut to 32 characters keeping the
// extension (the first 31 less the extension's length, ".", the extension), or to
// the first 32 when it has none.
QString shortPictureName(const QString& pathOrAddress);

// True when `text` starts with `prefix` in any letter case.
bool startsWithNoCase(const QString& text, const char* prefix);

}  // namespace ky::custombatch
