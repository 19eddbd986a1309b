/*
 * Turns cells of a database row into the texts of a batch record: prices are parsed and written
 * again in one format, picture cells are gathered, and constant entries and last corrections are
 * applied. finish reads Category, countryid and zip, so it must run after they are filled.
 */
#include "listings/VudozEzedozRows.h"

#include "listings/CustomBatchFormat.h"

namespace ky::vudozrows {

bool price(const AccessTable& t, int row, const char* column, const QString& file, QString* out, QString* error) {
  const QString text = t.value(row, t.column(QLatin1String(column)));
  qint64 amount = 0;
  if (!custombatch::parsePrice(text, &amount)) {
    *error =
        QStringLiteral("The database '%1' is damaged: row %2 of the table '%3' has the price '%4' in the column '%5'.")
            .arg(file)
            .arg(row + 1)
            .arg(t.name, text, QLatin1String(column));
    // The message counts rows from 1, so index 0 is reported as row 1; out keeps its old value.
    return false;
  }
  *out = custombatch::formatPrice(amount);
  return true;
}

QStringList pictures(const AccessTable& t, int row, const QStringList& columns) {
  QStringList out;
  for (const QString& c : columns) {
    const QString p = t.value(row, t.column(c)).trimmed();
    // Skipping blanks closes the gaps, so a position in the result does not tell which column it
    // came from.
    if (!p.isEmpty()) out << p;
  }
  return out;
}

void addFixedTexts(CustomBatchRecord& r, const QString& launch) {
  r.setText(QStringLiteral("Launch"), launch);
  r.setText(QStringLiteral("Site"), QStringLiteral("ebay"));
  r.setText(QStringLiteral("LUID"), QString());
  r.setText(QStringLiteral("AcceptXcom"), QStringLiteral("false"));
  r.setText(QStringLiteral("CounterStyle"), QStringLiteral("0"));
  r.setText(QStringLiteral("Template"), QStringLiteral("0"));
}

void finish(CustomBatchRecord& r) {
  bool ok = false;
  const double category = r.text(QStringLiteral("Category")).trimmed().toDouble(&ok);
  // "-1" becomes "0", while a text such as "abc" leaves ok false and stays unchanged.
  if (ok && category < 0) r.setText(QStringLiteral("Category"), QStringLiteral("0"));
  if (r.option(QStringLiteral("countryid")).isEmpty()) r.setOption(QStringLiteral("countryid"), QStringLiteral("1"));
  if (r.option(QStringLiteral("zip")).isEmpty()) r.setOption(QStringLiteral("zip"), QStringLiteral("0"));
}

bool isTrue(const QString& value) { return value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

}  // namespace ky::vudozrows
