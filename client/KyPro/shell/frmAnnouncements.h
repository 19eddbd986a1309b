#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <memory>

class QLabel;
class QPushButton;

namespace ky {

class IHtmlView;

// The two announcements the last synchronisation stored: for each a title, its
// details page (HTML from the service), a "more *" link to the announcement on the
// web site and a "view all *" link to all of them.
class frmAnnouncements : public QDialog {
  Q_OBJECT

 public:
  struct Announcement {
    QString title, detail, id;
  };
  struct Texts {
    QString timestamp;
    std::array<Announcement, 2> items;
  };

  explicit frmAnnouncements(QWidget* parent = nullptr);
  ~frmAnnouncements() override;

  // The stored announcements of the user's settings.
  static Texts storedTexts();
  // Fills the window from `texts` (no window shown).
  void Fill(const Texts& texts);
  // Fills it from the stored announcements and shows it modally.
  void Display();

  struct Block {
    QLabel* title = nullptr;
    QLabel* more = nullptr;
    QLabel* separator = nullptr;
    QLabel* viewAll = nullptr;
    std::unique_ptr<IHtmlView> view;
  };
  const Block& block(int i) const { return m_blocks[static_cast<size_t>(i)]; }
  QLabel* noAnnouncements() const { return m_none; }
  // The destination keyword of a block's "more *" link.
  QString moreDestination(int i) const { return m_moreDest[static_cast<size_t>(i)]; }

 private:
  std::array<Block, 2> m_blocks;
  std::array<QString, 2> m_moreDest;
  QLabel* m_none = nullptr;
  QPushButton* m_close = nullptr;
};

}  // namespace ky
