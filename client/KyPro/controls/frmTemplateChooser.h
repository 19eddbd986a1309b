#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace ky {

class CDatFieldLong;
class CDatFieldString;
class CDumbDatItem;
class IDatField;
class IHtmlView;

// The "Template Chooser": the seller's saved templates on the left ("* " in front
// of those that are not fully customisable) and, on the right, a sample listing
// built with the chosen one. One window serves every use and is hidden between
// uses. The list is built on first use and again only after SetSynchroFlag (the
// main window calls it after every synchronisation); in between, Reload only
// selects and previews.
//
// The preview goes through IHtmlView. A view that reports Busy is replaced and the
// preview tried again once pending events have run, up to [general]
// NumberOfTemplateBusyRetries times; then it is given up and the window keeps what
// it showed.
class frmTemplateChooser : public QDialog {
  Q_OBJECT
 public:
  explicit frmTemplateChooser(QWidget* parent = nullptr);
  ~frmTemplateChooser() override;

  // The hit counter and the site of the preview.
  void Init(CDatFieldLong* counter, const QString& siteId);
  // Before showing: the name to select. After: the chosen name without its mark,
  // empty after Cancel.
  QString GetSelection() const { return m_selection; }
  void setGetSelection(const QString& name) { m_selection = name; }
  // Rebuilds the list when the templates may have changed, selects GetSelection
  // (the first entry when no template has that name) and shows its preview.
  void Reload();
  void SetSynchroFlag() { m_reload = true; }
  bool reloadPending() const { return m_reload; }

  // The parts.
  QListWidget* templateList() const { return m_list; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }
  QWidget* previewArea() const { return m_area; }
  // The view of the sample listing; none before the first preview.
  IHtmlView* preview() const { return m_view.get(); }

  // The smallest size the window takes (twips 9500 x 3500).
  static QSize minimumWindowSize();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void fillList();
  void onListClick();
  void runPreview();
  void attempt(int left, quint64 run);
  void makeViewReady();
  void layoutParts();
  void onOk();

  QListWidget* m_list;
  QWidget* m_area;
  QPushButton* m_ok;
  QPushButton* m_cancel;
  QLabel* m_select;
  QLabel* m_marked;
  QLabel* m_custom;
  QLabel* m_learnMore;
  QLabel* m_preferences;
  std::unique_ptr<IHtmlView> m_view;

  QString m_selection;
  QString m_lastClicked;
  CDatFieldLong* m_counter = nullptr;
  QString m_siteId;
  std::shared_ptr<CDumbDatItem> m_samples;
  std::shared_ptr<CDatFieldLong> m_noCounter;
  bool m_reload = true;
  bool m_inClick = false;
  quint64 m_run = 0;
};

}  // namespace ky
