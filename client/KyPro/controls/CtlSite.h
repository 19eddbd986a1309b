#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "foundation/base/Dictionary.h"
#include "foundation/base/KyObject.h"

class QComboBox;
class QGroupBox;
class QPushButton;

namespace ky {

class CDatFieldLong;
class CDatFieldString;
class CGblSite;
class CtlCatChooser;
class IBatchItemEditor;
class ISite;
class ISiteNotifier;
class frmTemplateChooser;

// The per-site part of the batch listing editor and of the profile editor: the
// site's plug-in control on top (made through the plug-in host from the ProgID of
// the site record, named after the site id), and below it the Duration, Template,
// Counter and Category frames. The control binds the record's per-site fields,
// shows them, checks them and writes them back, and passes the site dictionary to
// the plug-in.
//
// The plug-in is made only through SitePlugInHost, so a ProgID of a downloaded site
// file that is not one of the program's plug-ins loads nothing: the seller sees
// MSG_NO_SITE and the host goes on without a plug-in.
//
// The host lays itself out once, when a site is set: its size is to be set before
// Init.
class CtlSite : public QWidget {
  Q_OBJECT
 public:
  explicit CtlSite(QWidget* parent = nullptr);
  ~CtlSite() override;

  // Sets the site (a new plug-in in place of the old one, the lists rebuilt), binds
  // the fields (held, not owned: the record owns them) and hands the dictionary,
  // the batch item (none for a profile) and the category type to the plug-in.
  // parent is kept when it is a batch listing editor.
  void Init(std::shared_ptr<CGblSite> site, std::shared_ptr<Dictionary> siteData, CDatFieldLong* duration,
            CDatFieldString* templ, CDatFieldLong* counter, CDatFieldString* category, CDatFieldString* category1,
            ObjectRef batchItem, const QString& categoryType, std::shared_ptr<Dictionary> itemSpecific1,
            std::shared_ptr<Dictionary> itemSpecific2, QWidget* parent = nullptr);
  void fillForm();
  // Checks and writes duration, template, counter and categories, the item
  // specifics, then the plug-in's form. Messages go to the notifier.
  void readForm(bool& isValid, ISiteNotifier* notifier);
  // The same for an edit of several items: blank inputs leave their fields alone.
  void readFormMulti(bool& isValid, ISiteNotifier* notifier);
  // 1 auction, 2 fixed price, 3 store listing: the plug-in's controls, then the
  // duration list. Nothing without a plug-in.
  void EnableSiteControls(qint16 n);
  void EnableDuration(bool enabled);
  bool IsCounterSet() const;
  // The text of the focused input: a text box's selection, a list's text, or what
  // the plug-in gives when it forwards its focused text (ISite::ForwardsActiveControlText).
  QString ActiveControlText() const;
  void setActiveControlText(const QString& value);

  // The counter chooser of the Counter frame's "View" button: given the list's
  // index, it answers the index chosen (below 0: none). The program installs it.
  using CounterChooser = std::function<int(int currentIndex)>;
  static void setCounterChooser(CounterChooser chooser);
  // The program's one template chooser; without it the control makes its own.
  void setTemplateChooser(frmTemplateChooser* chooser) { m_templateChooser = chooser; }
  frmTemplateChooser* templateChooser();

  // The parts.
  std::shared_ptr<CGblSite> site() const { return m_site; }
  QWidget* plugIn() const { return m_plugIn; }
  ISite* siteControl() const { return m_plugIn ? m_isite : nullptr; }
  QGroupBox* durationFrame() const { return m_durationFrame; }
  QGroupBox* templateFrame() const { return m_templateFrame; }
  QGroupBox* counterFrame() const { return m_counterFrame; }
  QGroupBox* categoryFrame() const { return m_categoryFrame; }
  QComboBox* durationCombo() const { return m_duration; }
  QComboBox* templateCombo() const { return m_template; }
  QComboBox* counterCombo() const { return m_counter; }
  QPushButton* templatesButton() const { return m_showTemplates; }
  QPushButton* countersButton() const { return m_showCounters; }
  CtlCatChooser* categoryChooser() const { return m_chooser; }

  // The text of one entry of the duration list ("1 day", "3 days").
  static QString durationText(int days);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setSite(std::shared_ptr<CGblSite> site, const QString& categoryType);
  void fillCounters();
  void fillDurations(const std::vector<qint16>& days);
  void fillTemplates();
  void layoutParts();
  void selectCounterOf(CDatFieldLong* field);
  void selectTemplate(const QString& name);
  void readCategories(bool& isValid, ISiteNotifier* notifier, bool multi);
  void onCounterClick();
  void storeCounter();
  void storeTemplate();
  void onShowCounters();
  void onShowTemplates();
  QWidget* activeChild() const;

  QPointer<QWidget> m_plugIn;
  ISite* m_isite = nullptr;  // the plug-in's ISite, valid while m_plugIn lives
  QGroupBox* m_durationFrame;
  QGroupBox* m_templateFrame;
  QGroupBox* m_counterFrame;
  QGroupBox* m_categoryFrame;
  QComboBox* m_duration;
  QComboBox* m_template;
  QComboBox* m_counter;
  QPushButton* m_showTemplates;
  QPushButton* m_showCounters;
  CtlCatChooser* m_chooser;
  QPointer<frmTemplateChooser> m_templateChooser;

  std::shared_ptr<CGblSite> m_site;
  std::shared_ptr<Dictionary> m_siteData;
  CDatFieldLong* m_fDuration = nullptr;
  CDatFieldString* m_fTemplate = nullptr;
  CDatFieldLong* m_fCounter = nullptr;
  CDatFieldString* m_fCategory = nullptr;
  CDatFieldString* m_fCategory1 = nullptr;
  std::shared_ptr<Dictionary> m_spec1, m_spec2;
  bool m_hasBatchItem = false;
  IBatchItemEditor* m_editor = nullptr;
  QPointer<QWidget> m_editorWidget;
  bool m_countersFilled = false;
  QString m_categoryType;
};

}  // namespace ky
