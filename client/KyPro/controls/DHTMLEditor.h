#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "controls/IHtmlEditView.h"

class QAction;
class QComboBox;
class QPlainTextEdit;
class QToolBar;

namespace ky {

class ViewWaiter;

// The WYSIWYG editor of listing descriptions: a design view (the editing surface)
// with a toolbar whose tools follow the selection, font, size and style boxes,
// colour dialogs, a horizontal rule, a source view of the raw HTML, and a paste
// check that asks before HTML made by Office programs goes in.
//
// The tools are actions named by their ids ("ID_Bold", "ID_EditHTML", ...); the
// boxes are combo boxes named "ID_Font", "ID_FontSize" and "ID_Style".
class DHTMLEditor : public QWidget {
  Q_OBJECT
 public:
  using ColorChooser = std::function<std::optional<QColor>(QWidget* parent, const QString& title)>;
  using LinkPrompt = std::function<std::optional<QString>(QWidget* parent)>;

  static QString EmptyDocument() { return QStringLiteral("<HTML><BODY></BODY></HTML>"); }
  static QString InitialSourceText() { return QStringLiteral("Error initializing description !\n"); }
  static QString OfficePasteQuestion();
  // HTML that Office programs put on the clipboard carries their namespace.
  static bool IsOfficeHtml(const QString& html);
  // "#" and six hexadecimal digits: red, green, blue.
  static QString ColorText(const QColor& color);
  static const QStringList& FontNames();
  static const QStringList& AllowedStyles();

  // Without a view the editor makes the browser surface of its own.
  explicit DHTMLEditor(QWidget* parent = nullptr, std::unique_ptr<IHtmlEditView> view = {});
  ~DHTMLEditor() override;

  // The HTML: in the source view the box's text, else the last known document.
  QString Text() const;
  void setText(const QString& text);
  // Brings Text up to date from the view in use; 'done' runs once it is.
  void LostFocus(std::function<void()> done = {});

  void ExternalCut();
  void ExternalCopy();
  void ExternalPaste();
  bool canCut() const;
  bool canCopy() const;
  bool canPaste() const;

  // The source view's state kept as a setting of the control.
  void Init();
  void saveState();
  bool EditHTMLSetting() const { return editHtmlSetting_; }
  void setEditHTMLSetting(bool on) { editHtmlSetting_ = on; }

  bool sourceView() const { return sourceView_; }
  bool textSet() const { return textSet_; }
  bool documentReady() const { return documentReady_; }
  bool busy() const;

  // How long a wait for the surface may take before it is given up.
  void setWaitLimit(int ms);
  // The colour dialog and the link prompt; the tests answer them.
  void setColorChooser(ColorChooser chooser) { colorChooser_ = std::move(chooser); }
  void setLinkPrompt(LinkPrompt prompt) { linkPrompt_ = std::move(prompt); }

 signals:
  // The tools and boxes were brought up to date from the selection.
  void statusRefreshed();
  // A switch between the design and the source view has finished (or failed).
  void viewSwitched(bool sourceView);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildToolbar();
  QAction* addTool(QToolBar* bar, const QString& id, const QString& caption, const QString& tip);
  QComboBox* addBox(QToolBar* bar, const QString& id, bool editable, int width);
  void toolClicked(const QString& id);
  void runCommand(const QString& command, const QString& value = QString());
  void pasteChecked();
  void chooseColor(const QString& command, const QString& title);
  void switchToSource();
  void switchToDesign();
  void setSourceToolPressed(bool pressed);
  void showSource(bool source);
  void setToolsEnabled(bool enabled);
  void documentComplete();
  void refreshStatus();
  void applyStates(const IHtmlEditView::States& states);
  void fontChosen(int index);
  void sizeChosen(int index);
  void styleChosen(int index);
  void fontEntered();
  void sizeEntered();
  int statusOf(const QString& command) const;
  void focusChanged(QWidget* old, QWidget* now);

  IHtmlEditView* view_ = nullptr;
  QWidget* viewWidget_ = nullptr;
  QPlainTextEdit* source_ = nullptr;
  ViewWaiter* waiter_ = nullptr;
  QHash<QString, QAction*> tools_;
  QComboBox* fontBox_ = nullptr;
  QComboBox* sizeBox_ = nullptr;
  QComboBox* styleBox_ = nullptr;
  QHash<QString, int> statuses_;
  std::vector<std::function<void()>> afterRead_;
  QString currentSize_;
  QString text_;
  quint64 textGeneration_ = 0;
  bool textSet_ = false;
  bool documentReady_ = false;
  bool updating_ = false;
  bool refreshRunning_ = false;
  bool refreshAgain_ = false;
  bool sourceView_ = false;
  bool switching_ = false;
  bool editHtmlSetting_ = false;
  ColorChooser colorChooser_;
  LinkPrompt linkPrompt_;
};

}  // namespace ky
