/*
 * Attaches help texts to the help picture controls of the program's windows. A constant table
 * pairs window and control names with a title and paragraphs; helpTips copies it into HelpTip
 * values and fills in the row that depends on the web site. SetHelpTooltips finds the table name
 * that fits the form, looks up each control and registers it with the caller's CTooltip. That
 * object filters the controls' events, so it has to live as long as the tips are wanted.
 */
#include "ui/HelpTooltips.h"

#include <QMetaObject>
#include <QUrl>
#include <QWidget>

#include "app/CKyApp.h"
#include "app/CKyAppCfg.h"
#include "app/KyGlobals.h"
#include "foundation/base/DebugSink.h"
#include "ui/CTooltip.h"

namespace ky {
namespace {

// One tip of the table. The form name is compared with a window's class or object name and the
// control name with a child's object name, so renaming either in a window means changing its row
// too.
struct Row {
  const char* form;
  const char* control;
  QString title;
  QStringList paragraphs;
  // A row with this flag leaves its paragraphs empty, because helpTips writes them when the web
  // site is known.
  bool storeTip = false;  // the one tip that names the web site
};

// The table is built on the first call and shared by later ones. A form may have several rows, one
// for each help control: frmBatchItemEdit has four, iconHelp1 to iconHelp4. Their order here is
// the order in which the tips are set.
const std::vector<Row>& rows() {
  static const std::vector<Row> table{
      {"frmGetPictures", "iconHelp", QStringLiteral("Batch Converter - Import Image Files"),
       {QStringLiteral("Import images contained within the Mister Lister or Zuzudod Ezarevide files you wish to convert.  By clicking on Import, your images will be imported and saved with your data.  Once you can see the status bar completed, click on Finish to continue.")}},
      {"frmDataSel", "iconHelp", QStringLiteral("Inventory Importer - Choose a file type"),
       {QStringLiteral("Select the file type to import into Quendal Pro inventory.  Select the file type in the list and then click on Next.")}},
      {"frmFileSel", "iconHelp", QStringLiteral("Inventory Importer - Select a file"),
       {QStringLiteral("Select the specific file that you wish to import from your computer or a disk.  To browse all of the files in your system, click on Browse, select your file and click Open."),
        QStringLiteral("If you are opening an Excel Spreadsheet with more than one page of data, you must also specify which worksheet you would like to import.")}},
      {"frmAssoc", "iconHelp", QStringLiteral("Inventory Importer - Match fields"),
       {QStringLiteral("Associate the data fields you use to catalogue inventory with the data field in Quendal Pro."),
        QStringLiteral("To assign a data field, select from each column header in your data source on the left (Value column) with the appropriate QdPro Inventory Field on the right (under Field), using the drop down menus.  The only required field is Title."),
        QStringLiteral("The Importer is set to match row 1 in your data source.  To change the row you wish to associate, use the SHOW RECORD arrows to move down the data source.  Likewise, QdPro will start importing data from row 1 unless you specify a different row using the START IMPORT FROM RECORD arrows to move down the data source."),
        QStringLiteral("Click on Finish to import this data into your Quendal Pro Inventory List.")}},
      {"frmImpInv", "iconHelp", QStringLiteral("Inventory Importer - Finish importing or import again"),
       {QStringLiteral("You have finished importing your first file and can continue importing more files by selecting the Import button.  Or, select the cancel button to close the Inventory Importer Wizard.")}},
      {"frmBatchManager", "pictHelp", QStringLiteral("Batch Listing Manager"),
       {QStringLiteral("Contains all items that will be uploaded to the selected auction venues at your next sync.  To create a new listing select New Listing or double click in the Batch summary list.  To confirm the successful upload of each item, check the Upload Status after uploading the batch.  To AutoSave the batch after each listing, open the Preferences window and check Enable batch AutoSave.")}},
      {"frmBatchManager", "pictHelp1", QStringLiteral("Batch Converter - Record Validation"),
       {QStringLiteral("If your records are highlighted, double-click on each item to open it.  The fields that need to be completed will be in red - fill in the information and click on Finish.  Continue with each item until you've edited all necessary items, and then select Finish."),
        QStringLiteral("You will see a confirmation at the top of the screen that confirms validation."),
        QStringLiteral("The Converter will start importing data from row 1 unless you specify a different row using the START IMPORT FROM RECORD arrows to move down the data source."),
        QStringLiteral("Select the Finish button to convert this data to a new Quendal Pro Batch.")}},
      {"frmBatchItemEdit", "iconHelp1", QStringLiteral("Batch Basic Information"),
       {QStringLiteral("Specify listing information for all venues.  Complete all red (required) fields."),
        QStringLiteral("To add images, drag and drop images from the Image Bar or from a file folder to the Select Images box."),
        QStringLiteral("Post-Sale Winning Bidder Notification automatically notifies winning bidder of auction close and payment requirements.  To set notification options, select the check box and complete at least one shipping / carrier option.  Click on Learn More for more information.")}},
      {"frmBatchItemEdit", "iconHelp2", QStringLiteral("Batch Site Information"),
       {QStringLiteral("Contains auction listing information specific to each listing venue.  Complete all red (required) fields.  To select a category, click on Browse."),
        QStringLiteral("For eBay listings, click the Payment Instructions & Details button to specify payment and shipping information.")}},
      {"frmBatchItemEdit", "iconHelp3", QStringLiteral("Batch Preview Screen"),
       {QStringLiteral("Preview the auction listing as it is created.  All changes are reflected immediately.  Customize your listing layout by clicking on View to find a new template or counter.")}},
      {"frmBatchItemEdit", "iconHelp4", QStringLiteral("Add as fixed price listing to your Tarsel Store"), {}, true},
      {"frmBatchItemStorefrontEdit", "iconHelp1", QStringLiteral("Tarsel Store Item Basic Information"),
       {QStringLiteral("Contains fixed price listing information for the Tarsel store.  Complete all red (required) fields.")}},
      {"frmBatchItemStorefrontEdit", "iconHelp2", QStringLiteral("Tarsel Store Item Preview Screen"),
       {QStringLiteral("Preview the fixed price listing as it is created.  All changes are reflected immediately.")}},
      {"frmInvManager", "iconHelp1", QStringLiteral("Inventory Manager"),
       {QStringLiteral("Maintains a consolidated record of your inventory.  To launch an auction with an item in inventory, highlight the item and drag and drop into a Batch.")}},
      {"frmInvItemEdit", "iconHelp1", QStringLiteral("Inventory Basic Information"),
       {QStringLiteral("Contains inventory item listing information.  Complete one or all fields to create an item listing.")}},
      {"frmInvItemEdit", "iconHelp2", QStringLiteral("Inventory Site Information"),
       {QStringLiteral("Associates a profile with site-specific details for an inventory item.  If all site-specific details are completed within the profile, you will be able to launch an item without any additional data entry.")}},
      {"frmInvItemEdit", "iconHelp3", QStringLiteral("Inventory Preview Screen"),
       {QStringLiteral("Preview the inventory item as it would look on listing venues.")}},
      {"frmProfileItemEdit", "iconHelp", QStringLiteral("Profile Editor"),
       {QStringLiteral("Contains auction listing information that can be set for all listing venues.  Customize your listing layout by selecting the View button to find a new template or counter.  To select a category, click on Browse.")}},
      {"frmPreferences3", "iconHelp", QStringLiteral("Profile Manager"),
       {QStringLiteral("Stores and manages profiles that contain site-specific information for your listings.")}},
      {"frmQuickPrefs", "pictHelp1", QStringLiteral("Preferences"),
       {QStringLiteral("Manage your Tarsel account information and other application preferences."),
        QStringLiteral("Enter proxy information only if you need a proxy for your Internet connection.")}},
  };
  return table;
}

// The meta-object gives the class name with its namespace, while the table holds bare names. In
// "ky::frmAssoc" the last "::" is at 2, so the text from 4 on, "frmAssoc", is returned. A class
// without Q_OBJECT reports the name of its nearest base that has it.
QString className(const QWidget* w) {
  QString name = QString::fromLatin1(w->metaObject()->className());
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

}  // namespace

std::vector<HelpTip> helpTips(const QString& webSite) {
  std::vector<HelpTip> tips;
  for (const Row& r : rows()) {
    HelpTip tip{QString::fromLatin1(r.form), QString::fromLatin1(r.control), r.title, r.paragraphs};
    // Only the copy in tip gets the paragraph; the shared table row stays as it is, so a later
    // call can name another web site.
    if (r.storeTip)
      tip.paragraphs = QStringList{QStringLiteral("In order to sell items at your Tarsel store, go to ") + webSite +
                                   QStringLiteral(" to create store categories, then synchronize Quendal Pro and "
                                                  "restart; a \"Make available in Store\" option will be added to "
                                                  "the drop-down.")};
    tips.push_back(std::move(tip));
  }
  return tips;
}

QString helpWebSite() {
  std::shared_ptr<CKyAppCfg> cfg = KyGlobals::KyApp().cfg();
  // Without a configuration the name is empty, and the store tip then has nothing between "go to "
  // and " to create".
  if (!cfg) return QString();
  const QUrl service(cfg->ServerURL());
  // Only the scheme and host are taken over, so a port or path in the service's address does not
  // reach the tip.
  const QString def = service.scheme() + QStringLiteral("://") + service.host();
  return cfg->CfgValueWithDef(QStringLiteral("general"), QStringLiteral("webSiteURL"), def);
}

// Two paragraphs give title, gap, first, gap, second. CTooltip::shownText later turns each CR LF
// into one line break, so a gap appears as one empty line.
QString helpTipText(const HelpTip& tip) {
  const QString gap = QStringLiteral("\r\n\r\n");
  return tip.title + gap + tip.paragraphs.join(gap);
}

// True means that no control was missing, which includes a form that the table does not know.
// False comes from a tooltip that could not be created or from a control that was not found.
bool SetHelpTooltips(QWidget* oForm, CTooltip& oTooltip) {
  if (!oTooltip.create(oForm)) return false;
  // These settings have to follow create, since CTooltip ignores its setters before that. The 350
  // becomes the width of the table that shownText builds around the text.
  oTooltip.setMaxTipWidth(350);
  oTooltip.DisableDisappear();
  // Compares with the table directly, so that a form without tips is recognised before the
  // configuration is read or any tip is copied.
  auto known = [](const QString& name) {
    for (const Row& r : rows())
      if (name == QLatin1String(r.form)) return true;
    return false;
  };
  // A window whose class has another name carries the table's name as its object name.
  QString form = className(oForm);
  // The class name takes precedence; the object name counts only when the class is not in the
  // table. A window of another class with the object name "frmAssoc" thus gets the tips of
  // frmAssoc.
  if (!known(form)) form = oForm->objectName();
  // An unknown form is not an error. Its tooltip exists by now, with width and delays set, so the
  // caller can still add tools of its own.
  if (!known(form)) return true;
  // The web site is read once for each call, and the tips of the other forms are passed over.
  for (const HelpTip& tip : helpTips(helpWebSite())) {
    if (tip.form != form) continue;
    // findChild searches the whole tree below the form, so a help control nested in a frame or tab
    // page is found too.
    QWidget* control = oForm->findChild<QWidget*>(tip.control);
    // The first missing control ends the work, and the form's later rows are not reached: without
    // iconHelp2 on frmBatchItemEdit, iconHelp1 has its tip, but iconHelp3 and iconHelp4 get none.
    if (!control) {
      kyErr(QStringLiteral("SetHelpTooltips: ") + form + QStringLiteral(" has no control ") + tip.control);
      return false;
    }
    // The empty text makes AddTool store a placeholder such as "Tool1", which the next line
    // replaces. AddTool refuses a control that is already a tool, but setToolText still updates
    // it, so calling this function again for the same form refreshes the texts without adding
    // tools twice.
    oTooltip.AddTool(control, QString());
    oTooltip.setToolText(control, helpTipText(tip));
  }
  return true;
}

bool KyAppSetHelpTooltips(QWidget* oForm, CTooltip& oTooltip) { return SetHelpTooltips(oForm, oTooltip); }

}  // namespace ky
