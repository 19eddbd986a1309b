/*
 * Builds the announcements window and fills it from texts. The constructor makes two fixed blocks,
 * each with a title, two links and an HTML view, and one label for the case that nothing is to be
 * shown. Display reads the stored texts, hands them to Fill and then runs the window modally. Fill
 * decides which blocks are seen and where their first link leads, so a click follows what the last
 * Fill left in m_moreDest.
 */
#include "shell/frmAnnouncements.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CKyApp.h"
#include "app/CUsrSettings.h"
#include "app/KyGlobals.h"
#include "shell/IHtmlView.h"
#include "shell/ShellColors.h"

namespace ky {
namespace {

// The text is escaped before it goes into the markup, and both values are put in by one arg call,
// so a percent sign in the text is not taken for a place to fill. The "#" address leads nowhere:
// the label does not open links itself, it reports the click through linkActivated.
QLabel* linkLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setText(QStringLiteral("<a href=\"#\" style=\"color:%1\">%2</a>")
                 .arg(ShellColors::LinkColor().name(), text.toHtmlEscaped()));
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  return l;
}

}  // namespace

frmAnnouncements::frmAnnouncements(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAnnouncements"));
  setWindowTitle(QStringLiteral("Announcements"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    Block& b = m_blocks[i];
    b.title = new QLabel(QStringLiteral("Announcement Title %1").arg(i + 1), this);
    // The title is the service's text, shown as it is: markup in it is never rendered
    // (a picture tag would load a file of this computer).
    b.title->setTextFormat(Qt::PlainText);
    QFont bold = b.title->font();
    bold.setBold(true);
    b.title->setFont(bold);
    b.more = linkLabel(QStringLiteral("more *"), this);
    b.separator = new QLabel(QStringLiteral("|"), this);
    b.viewAll = linkLabel(QStringLiteral("view all *"), this);
    b.view = IHtmlView::create(this);
    // Only the index is captured; the destination is read when the link is clicked, so a later
    // Fill changes where it leads without a new connection.
    connect(b.more, &QLabel::linkActivated, this, [this, i] { KyGlobals::browsego(m_moreDest[i]); });
    connect(b.viewAll, &QLabel::linkActivated, this, [] { KyGlobals::browsego(QStringLiteral("announceall")); });
    auto* head = new QHBoxLayout;
    head->addWidget(b.title, 1);
    head->addWidget(b.more);
    head->addWidget(b.separator);
    head->addWidget(b.viewAll);
    layout->addLayout(head);
    layout->addWidget(b.view->widget(), 1);
  }
  m_none = new QLabel(QStringLiteral("No announcements available"), this);
  QFont bold = m_none->font();
  bold.setBold(true);
  m_none->setFont(bold);
  layout->addWidget(m_none);
  layout->addWidget(new QLabel(QStringLiteral("(*) Will start your default browser and send you to the Tarsel web site"), this));
  m_close = new QPushButton(QStringLiteral("Close"), this);
  m_close->setDefault(true);
  layout->addWidget(m_close, 0, Qt::AlignRight);
  connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
  resize(560, 460);
}

frmAnnouncements::~frmAnnouncements() = default;

// Without a settings object the result stays empty, which Fill turns into the "No announcements
// available" label.
frmAnnouncements::Texts frmAnnouncements::storedTexts() {
  Texts t;
  if (auto s = KyGlobals::KyApp().memberAs<CUsrSettings>(AppMember::UsrSets)) {
    t.timestamp = s->AnnTimestamp();
    t.items[0] = {s->AnnTitle1(), s->AnnDetail1(), s->AnnId1()};
    t.items[1] = {s->AnnTitle2(), s->AnnDetail2(), s->AnnId2()};
  }
  return t;
}

void frmAnnouncements::Fill(const Texts& texts) {
  setWindowTitle(texts.timestamp.trimmed().isEmpty()
                     ? QStringLiteral("Announcements")
                     : QStringLiteral("Announcements - last synchronized on ") + texts.timestamp);
  bool anyShown = false;
  // A title that is empty or only blanks hides its whole block, whatever its detail and id hold.
  // The texts of a hidden block are left as they were, unseen.
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    Block& b = m_blocks[i];
    const Announcement& a = texts.items[i];
    const bool shown = !a.title.trimmed().isEmpty();
    if (shown) {
      b.title->setText(a.title);
      // The id is appended to a fixed keyword, so id 17 gives "paramxxx17".
      m_moreDest[i] = QStringLiteral("paramxxx") + a.id;
      b.view->setHtml(a.detail);
      anyShown = true;
    }
    for (QWidget* w : {static_cast<QWidget*>(b.title), static_cast<QWidget*>(b.more),
                       static_cast<QWidget*>(b.separator), static_cast<QWidget*>(b.viewAll), b.view->widget()})
      w->setVisible(shown);
  }
  m_none->setVisible(!anyShown);
}

void frmAnnouncements::Display() {
  Fill(storedTexts());
  exec();
}

}  // namespace ky
