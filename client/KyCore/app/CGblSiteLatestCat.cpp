/*
 * Keeps a short list of recent category ids in which an id stays at its entry while the order text
 * alone says how recent it is. Load fills the entries and repairs the order text, Add changes both
 * and writes them back, and Next walks them. Load has to come before Add, because saving writes
 * the entries in memory over the stored ones.
 */
#include "app/CGblSiteLatestCat.h"

#include "app/CKyAppCfg.h"
#include "foundation/base/CUtlArray.h"
#include "foundation/base/DebugSink.h"

namespace ky {

CGblSiteLatestCat::CGblSiteLatestCat(std::shared_ptr<CKyAppCfg> cfg, QString siteId)
    : m_cfg(std::move(cfg)), m_siteId(std::move(siteId)) {}

CGblSiteLatestCat::~CGblSiteLatestCat() = default;

void CGblSiteLatestCat::Load() {
  for (QString& e : m_entries) e.clear();
  m_position = 1;
  if (!m_cfg) return;
  const std::shared_ptr<CUtlArray> stored = m_cfg->GetPreviousCats(m_siteId);
  for (int i = 0; i <= kPlaces && i < stored->count(); ++i) m_entries[static_cast<size_t>(i)] = stored->item(i).toString();
  // Only letters that name an entry count, each once, so that a hand-edited or
  // damaged configuration never makes the walk read outside the entries.
  QString order;
  // For example "aab?f" becomes "ab": the second a is a repeat, and ? and f fall outside entries 1
  // to 5.
  for (QChar c : m_entries[0]) {
    const int e = entryOf(c);
    if (e >= 1 && e <= kPlaces && !order.contains(c)) order += c;
  }
  if (order != m_entries[0]) {
    kyErr(QStringLiteral("Recent categories of ") + m_siteId + QStringLiteral(": the order text '") + m_entries[0] +
          QStringLiteral("' names entries that do not exist; '") + order + QStringLiteral("' is used"));
    m_entries[0] = order;
  }
}

void CGblSiteLatestCat::Add(const QString& id) {
  if (id.isEmpty()) return;
  QString& order = m_entries[0];
  for (int i = 0; i < order.size(); ++i) {
    // The letter is used as an index without a check; this relies on the order text holding a to e
    // only, as Load and Add leave it.
    if (m_entries[static_cast<size_t>(entryOf(order[i]))] == id) {
      const QChar letter = order[i];
      order.remove(i, 1);
      order.prepend(letter);
      save();
      return;
    }
  }
  QChar letter;
  if (used() < kPlaces) {
    // The first free letter: with a well-formed order text that is the letter of
    // entry used + 1.
    for (int e = 1; e <= kPlaces; ++e) {
      const QChar c(u'a' + e - 1);
      if (!order.contains(c)) {
        letter = c;
        break;
      }
    }
  } else {
    // With "edcba" a new id takes over entry 1 and the order becomes "aedcb".
    letter = order.back();
    order.chop(1);
  }
  order.prepend(letter);
  m_entries[static_cast<size_t>(entryOf(letter))] = id;
  save();
}

QString CGblSiteLatestCat::Next() {
  if (IsEOF()) return QString();
  const QChar letter = m_entries[0][m_position - 1];
  ++m_position;
  return m_entries[static_cast<size_t>(entryOf(letter))];
}

// Writes the order text together with the ids, as they make sense only as a set. Without a
// configuration the list lives in memory alone.
void CGblSiteLatestCat::save() {
  if (!m_cfg) return;
  CUtlArray a;
  for (const QString& e : m_entries) a.Add(e);
  m_cfg->SetPreviousCats(m_siteId, a);
}

}  // namespace ky
