#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/base/InstanceRegistry.h"
#include "listings/AccessTable.h"

namespace ky {

// An Access (Jet 3 and 4) database read through mdbtools, opened read-only: its
// tables' names and their rows as text. Errors name the file.
class MdbDatabase {
 public:
  MdbDatabase() = default;
  ~MdbDatabase();
  MdbDatabase(const MdbDatabase&) = delete;
  MdbDatabase& operator=(const MdbDatabase&) = delete;

  bool open(const QString& path, QString* error);
  void close();
  bool isOpen() const { return m_mdb != nullptr; }
  const QString& path() const { return m_path; }

  // The user tables (the database system's own tables left out), in catalogue order.
  QStringList tableNames() const;
  // Every row of a table, in table order, with its columns as the table defines them.
  // Nothing, with the error, when the table is missing or cannot be read. With
  // `required`, a table that lacks one of these columns is an error too.
  std::optional<AccessTable> readTable(const QString& table, const QStringList& required, QString* error) const;

 private:
  InstanceCount mvarCount{"MdbDatabase"};
  void* m_mdb = nullptr;  // the library's MdbHandle
  QString m_path;
};

}  // namespace ky
