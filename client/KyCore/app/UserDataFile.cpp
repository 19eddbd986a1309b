/*
 * Reads and writes one text stream inside a compound file, and tracks whether that file may still
 * be written. Each read or write opens its own storage and finalizes it before returning once it
 * has been opened, so no handle is kept between calls. The record methods put XML parsing and
 * writing on top of the plain text ones. Failures that point to bad contents meet in
 * markDamaged(), which either renames the file away or sets the flag that write() tests first.
 */
#include "app/UserDataFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "foundation/storage/CSysStorageOLE.h"
#include "foundation/base/CUtlXMLWriter.h"
#include "foundation/storage/CompoundFile.h"
#include "foundation/records/DatText.h"
#include "foundation/base/DebugSink.h"
#include "foundation/host/IAppHost.h"
#include "foundation/records/IDatItem.h"
#include "foundation/host/NetUtilities.h"

namespace ky {
namespace {

// Opens the file's storage; null when it cannot be had.
std::shared_ptr<CSysStorageOLE> openStorage(const QString& key, const QString& path) {
  auto storage = std::make_shared<CSysStorageOLE>();
  if (!storage->init(key, path)) return nullptr;
  return storage;
}

}  // namespace

UserDataFile::UserDataFile(QString storageKey, QString fileName, QString streamName, QString what)
    : m_storageKey(std::move(storageKey)),
      m_fileName(std::move(fileName)),
      m_streamName(std::move(streamName)),
      m_what(std::move(what)) {}

QString UserDataFile::dataDir() {
  // The cast gives null while the host is not yet a CKyApp, so this can be called before a
  // configuration exists.
  if (auto* app = dynamic_cast<CKyApp*>(&appHost())) return app->cfg()->DataDir();
  // Before the application object is started: the data folder of the host's root.
  const QString dir = QDir(appHost().RootDir()).filePath(QStringLiteral("data"));
  if (!QFileInfo(dir).isDir()) QDir().mkpath(dir);
  return dir;
}

QString UserDataFile::path() const { return dataDir() + QLatin1Char('/') + m_fileName; }

UserDataFile::ReadStatus UserDataFile::read(QString& text) {
  text.clear();
  const QString file = path();
  if (!QFileInfo::exists(file)) return ReadStatus::NoFile;
  {
    // Looked at read-only first, so that a damaged file is never re-created.
    CompoundFile probe;
    // The probe lives in its own block, so it is destroyed before the storage opens the same file.
    if (!probe.open(file, CompoundFile::Access::ReadOnly)) {
      // Only these three errors condemn the file. Any other failure to open is just logged: the
      // caller gets Unreadable too, but m_damaged stays unset and a later read or write may still
      // succeed.
      if (probe.error() == CompoundError::NotCompoundFile || probe.error() == CompoundError::Damaged ||
          probe.error() == CompoundError::Io) {
        markDamaged(probe.errorText());
        return ReadStatus::Unreadable;
      }
      kyErr(QStringLiteral("Cannot open ") + file + QStringLiteral(": ") + probe.errorText());
      return ReadStatus::Unreadable;
    }
  }
  auto storage = openStorage(m_storageKey, file);
  if (!storage) {
    markDamaged(QStringLiteral("the storage cannot be opened"));
    return ReadStatus::Unreadable;
  }
  // Stays NoStream when GetStream() returns null; a missing stream is therefore not treated as
  // damage.
  ReadStatus status = ReadStatus::NoStream;
  if (SysStreamRef stream = storage->GetStream(m_streamName)) {
    bool ok = false;
    text = stream->contents(&ok);
    stream->Finalize();
    if (ok) {
      status = ReadStatus::Read;
    } else {
      markDamaged(QStringLiteral("the stream cannot be read"));
      status = ReadStatus::Unreadable;
    }
  }
  storage->Finalize();
  return status;
}

bool UserDataFile::write(const QString& text, bool createStream) {
  const QString file = path();
  // Tested before the storage is opened, so a damaged file is not touched at all.
  if (m_damaged) {
    kyErr(QStringLiteral("Not saving ") + m_what + QStringLiteral(": ") + file +
          QStringLiteral(" could not be read and is kept unchanged"));
    return false;
  }
  auto storage = openStorage(m_storageKey, file);
  if (!storage) {
    kyErr(QStringLiteral("Cannot save ") + m_what + QStringLiteral(" to ") + file);
    return false;
  }
  SysStreamRef stream = createStream ? storage->GetOrCreateStream(m_streamName) : storage->GetStream(m_streamName);
  bool ok = false;
  if (stream) {
    // WriteContents() runs only if setContents() succeeded; a missing stream leaves ok false and
    // ends in the same failure path.
    ok = stream->setContents(text) && stream->WriteContents();
    stream->Finalize();
  }
  storage->Finalize();
  if (!ok) {
    kyErr(QStringLiteral("Cannot save ") + m_what + QStringLiteral(" to ") + file);
    return false;
  }
  // Reached only after a successful save with the storage finalized, so a failed save leaves the
  // previous copy alone. A failed copy is logged but does not change the result, because the data
  // itself is stored.
  if (!CopyFileSafely(file, backupPath(), true))
    kyErr(QStringLiteral("Cannot keep the last good copy ") + backupPath());
  return true;
}

bool UserDataFile::readRecord(pugi::xml_document& doc, const char* rootTag) {
  QString text;
  // A missing file or stream also gives false here, but without marking anything damaged.
  if (read(text) != ReadStatus::Read) return false;
  // Well-formed XML is not enough: with rootTag "a", a document whose top element is "b" or "A" is
  // rejected as well.
  if (dattext::parseRecordText(text, doc) && QLatin1String(doc.document_element().name()) == QLatin1String(rootTag)) return true;
  markDamaged(QStringLiteral("its contents are not a ") + m_what + QStringLiteral(" record"));
  return false;
}

bool UserDataFile::writeRecord(IDatItem& record) {
  CUtlXMLWriter writer;
  writer.init();
  writer.setPretty(true);
  record.WriteXML(writer, nullptr);
  return write(writer.contents());
}

bool UserDataFile::putAside(const QString& file, const QString& reason) {
  QString aside = file + QStringLiteral(".damaged");
  // Tries ".damaged", then ".damaged2", ".damaged3" and so on. exists() follows links and is false
  // for a dangling one, hence the extra test that counts such a name as taken.
  for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
    aside = file + QStringLiteral(".damaged") + QString::number(n);
  if (!QFile::rename(file, aside)) {
    kyErr(QStringLiteral("The ") + m_what + QStringLiteral(" file ") + file + QStringLiteral(" cannot be read (") +
          reason + QStringLiteral(") nor renamed to ") + aside);
    return false;
  }
  // Set only once the rename has worked, so a non-empty path means that a file was really moved
  // there.
  m_keptAside = aside;
  kyErr(QStringLiteral("The ") + m_what + QStringLiteral(" file ") + file + QStringLiteral(" cannot be read (") +
        reason + QStringLiteral("); it was renamed to ") + aside + QStringLiteral(" and a new one is started"));
  QString text = QStringLiteral("The ") + m_what + QStringLiteral(" file '") + file +
                 QStringLiteral("' could not be read.") + QLatin1Char('\r') +
                 QStringLiteral("It was kept as '") + aside + QStringLiteral("' and a new one was started.");
  if (QFileInfo::exists(backupPath()))
    text += QLatin1Char('\r') + QStringLiteral("A copy of its last good version is '") + backupPath() +
            QStringLiteral("'.");
  appHost().MsgBox(text, IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
  return true;
}

void UserDataFile::markDamaged(const QString& reason) {
  const QString file = path();
  // After a successful rename m_damaged stays false, which is what lets write() start a new file
  // under the old name. A failed rename falls through to the marking below.
  if (m_keepAside && putAside(file, reason)) return;
  m_damaged = true;
  kyErr(QStringLiteral("The ") + m_what + QStringLiteral(" file ") + file + QStringLiteral(" cannot be read (") +
        reason + QStringLiteral("); it is kept unchanged"));
  // Limits the message box only; the log line above is written on every call. The flag is set
  // before the box opens, so a call made while it is showing cannot open a second one.
  if (m_told) return;
  m_told = true;
  QString text = QStringLiteral("The ") + m_what + QStringLiteral(" file '") + file +
                 QStringLiteral("' could not be read.") + QLatin1Char('\r') +
                 QStringLiteral("It is kept unchanged and will not be overwritten; the program goes on with "
                                "default values for this run.");
  if (QFileInfo::exists(backupPath()))
    text += QLatin1Char('\r') + QStringLiteral("A copy of its last good version is '") + backupPath() +
            QStringLiteral("'.");
  appHost().MsgBox(text, IAppHost::Buttons::Ok, IAppHost::Icon::Warning);
}

}  // namespace ky
