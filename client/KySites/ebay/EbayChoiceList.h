#pragma once

#include <QString>
#include <vector>

namespace ky {

// A drop-down list of the eBay panel as plain data: entries of a text and a number
// (the item data), and the selected position (-1 for none).
class EbayChoiceList {
 public:
  struct Entry {
    QString text;
    int data = 0;
  };

  void clear() {
    m_entries.clear();
    m_selected = -1;
  }
  void add(const QString& text, int data = 0) { m_entries.push_back(Entry{text, data}); }
  int count() const { return static_cast<int>(m_entries.size()); }
  const Entry& at(int i) const { return m_entries[static_cast<size_t>(i)]; }
  const std::vector<Entry>& entries() const { return m_entries; }

  int selected() const { return m_selected; }
  bool hasSelection() const { return m_selected >= 0; }
  // Selects a position; anything outside the list removes the selection.
  void select(int position) { m_selected = position >= 0 && position < count() ? position : -1; }
  // The text of the selected entry, empty without a selection.
  QString text() const { return hasSelection() ? at(m_selected).text : QString(); }
  int selectedData() const { return hasSelection() ? at(m_selected).data : 0; }
  // The first position whose text is exactly `text`, or -1.
  int find(const QString& text) const;

 private:
  std::vector<Entry> m_entries;
  int m_selected = -1;
};

}  // namespace ky
