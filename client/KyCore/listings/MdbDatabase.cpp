/*
 * Reads an Access file through mdbtools and hands its tables on as rows of text. open() checks the
 * header and length of the file itself before mdbtools sees it, then loads the catalogue and keeps
 * the handle; tableNames() and readTable() both work on that handle. readTable() binds one buffer
 * to each column, fetches row by row into those buffers and accepts the result only when the
 * number of rows matches the table's definition. On failure the reason goes to the caller's error
 * string, which must not be null.
 */
#include "listings/MdbDatabase.h"

#include <locale.h>
#include <QFileInfo>
#include <clocale>
#include <memory>
#include <vector>

extern "C" {
#include <mdbtools.h>
}

namespace ky {
namespace {

// Numbers and dates are written by the C library's formatting; under the C locale
// they read the same whatever the user's locale is.
class CLocaleScope {
 public:
  // The switch holds for the calling thread only, so other threads keep their formatting. If the C
  // locale cannot be made, nothing is switched and the destructor has nothing to undo.
  CLocaleScope() : m_c(newlocale(LC_ALL_MASK, "C", locale_t(nullptr))) {
    if (m_c) m_old = uselocale(m_c);
  }
  ~CLocaleScope() {
    if (m_c) {
      // The old locale goes back first, because a locale that is still in use must not be freed.
      uselocale(m_old);
      freelocale(m_c);
    }
  }
  // A copy would restore and free the same locale a second time.
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t m_c;
  locale_t m_old = LC_GLOBAL_LOCALE;
};

// A memo of a listing is far smaller; longer values are cut by mdbtools.
constexpr size_t kBindSize = 256 * 1024;

MdbHandle* handle(void* mdb) { return static_cast<MdbHandle*>(mdb); }

// Frees the table definition on every way out of readTable(), its early error returns included.
struct TableDeleter {
  void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

}  // namespace

MdbDatabase::~MdbDatabase() { close(); }

// Closes the database opened before, even when the new one then fails to open. m_mdb is set only
// after every check has passed, so isOpen() is true only with a loaded catalogue.
bool MdbDatabase::open(const QString& path, QString* error) {
  close();
  const QFileInfo fi(path);
  if (!fi.isFile()) {
    *error = QStringLiteral("The database '%1' cannot be opened: there is no such file.").arg(path);
    return false;
  }
  // A database is whole pages after its header; mdbtools itself does not check that,
  // and it can loop for ever in a file that ends within a page.
  {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("The database '%1' cannot be opened.").arg(path);
      return false;
    }
    // 0x15 bytes reach just past the version byte at 0x14; the format's name takes the 15 bytes
    // from offset 4.
    const QByteArray head = f.read(0x15);
    const bool jet =
        head.size() == 0x15 && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
    if (!jet) {
      *error = QStringLiteral("The database '%1' cannot be opened: it is no Access database.").arg(path);
      return false;
    }
    // Version 0 has pages of 2048 bytes, later ones 4096. With 2048, a file of 6144 bytes is three
    // whole pages and passes, while one of 5000 leaves 904 over and is refused.
    const qint64 page = head[0x14] == 0 ? 2048 : 4096;
    if (f.size() % page != 0 || f.size() < 2 * page) {
      *error =
          QStringLiteral("The database '%1' is damaged: it is cut short (%2 bytes, not whole pages of a database).")
              .arg(path)
              .arg(f.size());
      return false;
    }
  }
  CLocaleScope c;
  const QByteArray name = QFile::encodeName(path);
  MdbHandle* mdb = mdb_open(name.constData(), MDB_NOFLAGS);
  if (!mdb) {
    *error = QStringLiteral("The database '%1' cannot be opened: it is no Access database or it is damaged.").arg(path);
    return false;
  }
  if (!mdb_read_catalog(mdb, MDB_TABLE)) {
    // The handle is not yet in m_mdb, so close() would not reach it and it is closed here.
    mdb_close(mdb);
    *error = QStringLiteral("The database '%1' is damaged: its list of tables cannot be read.").arg(path);
    return false;
  }
  mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
  mdb_set_bind_size(mdb, kBindSize);
  m_mdb = mdb;
  m_path = path;
  return true;
}

// May be called repeatedly or with nothing open. m_path stays, so path() still names the last
// database opened.
void MdbDatabase::close() {
  if (m_mdb) mdb_close(handle(m_mdb));
  m_mdb = nullptr;
}

QStringList MdbDatabase::tableNames() const {
  QStringList names;
  MdbHandle* mdb = handle(m_mdb);
  if (!mdb || !mdb->catalog) return names;
  for (guint i = 0; i < mdb->catalog->len; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    // System tables are in the same catalogue and are skipped here.
    if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
    names << QString::fromUtf8(entry->object_name);
  }
  return names;
}

std::optional<AccessTable> MdbDatabase::readTable(const QString& table, const QStringList& required,
                                                  QString* error) const {
  if (!m_mdb) {
    *error = QStringLiteral("No database is open.");
    return std::nullopt;
  }
  CLocaleScope c;
  QByteArray tableName = table.toUtf8();
  std::unique_ptr<MdbTableDef, TableDeleter> def(mdb_read_table_by_name(handle(m_mdb), tableName.data(), MDB_TABLE));
  if (!def) {
    *error = QStringLiteral("The database '%1' has no table '%2'.").arg(m_path, table);
    return std::nullopt;
  }
  if (!mdb_read_columns(def.get())) {
    *error = QStringLiteral("The database '%1' is damaged: the columns of the table '%2' cannot be read.")
                 .arg(m_path, table);
    return std::nullopt;
  }
  AccessTable out;
  out.name = table;
  const unsigned n = def->num_cols;
  // Each column has its own buffer of 256 KiB and one byte, so ten columns take about 2.5 MiB.
  // mdbtools keeps the addresses bound below, so neither vector may be resized until the last row
  // is fetched.
  std::vector<std::vector<char>> buffers(n, std::vector<char>(kBindSize + 1, '\0'));
  std::vector<int> lengths(n, 0);
  std::vector<int> types(n, 0);
  for (unsigned i = 0; i < n; ++i) {
    const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, i));
    out.columns << QString::fromUtf8(col->name);
    types[i] = col->col_type;
    // mdbtools counts bound columns from 1, the vectors from 0.
    mdb_bind_column(def.get(), int(i) + 1, buffers[i].data(), &lengths[i]);
  }
  // Checked before any row is read, so a table of the wrong kind fails early and by the name of
  // its missing column.
  for (const QString& r : required) {
    if (out.column(r) < 0) {
      *error = QStringLiteral("The database '%1' is not of the expected kind: the table '%2' has no column '%3'.")
                   .arg(m_path, table, r);
      return std::nullopt;
    }
  }
  mdb_rewind_table(def.get());
  // A damaged table could claim more rows than its pages hold; the fetch itself stops
  // at the last data page, and this bound keeps a loop in the page chain finite.
  const qint64 mostRows = std::max<qint64>(QFileInfo(m_path).size(), 1);
  // Each fetch overwrites the bound buffers and lengths, so the values are copied into strings
  // before the next one.
  while (mdb_fetch_row(def.get())) {
    if (out.rows.size() >= mostRows) {
      *error = QStringLiteral("The database '%1' is damaged: the table '%2' does not end.").arg(m_path, table);
      return std::nullopt;
    }
    QStringList row;
    row.reserve(int(n));
    for (unsigned i = 0; i < n; ++i) {
      // The length comes from the file's data by way of mdbtools; the clamp keeps the read within
      // the buffer.
      const int len = std::clamp(lengths[i], 0, int(kBindSize));
      QString v = QString::fromUtf8(buffers[i].data(), len);
      // Yes/No columns come out as "True" or "False" whichever way mdbtools words them; anything
      // but "1" or "true" is "False".
      if (types[i] == MDB_BOOL)
        v = (v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                ? QStringLiteral("True")
                : QStringLiteral("False");
      row << v;
    }
    out.rows << row;
  }
  // The table's definition counts its rows; fewer means pages were missing or unreadable.
  if (out.rows.size() != qsizetype(def->num_rows)) {
    *error = QStringLiteral("The database '%1' is damaged: the table '%2' holds %3 rows, of which %4 could be read.")
                 .arg(m_path, table)
                 .arg(def->num_rows)
                 .arg(out.rows.size());
    return std::nullopt;
  }
  return out;
}

}  // namespace ky
