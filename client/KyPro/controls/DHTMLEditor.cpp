/*
 * Couples an HTML editing surface with a plain source box and a toolbar, and keeps a cached copy
 * of the text for callers. Editing actions reach the surface as named commands; a state query
 * follows, and its answer sets the buttons and boxes. Reading or loading a whole document goes
 * through the waiter, while flags record a view switch, a state query or a toolbar update under
 * way. buildToolbar has to fill the tool map first, because later code looks tools up by id and
 * uses them at once. Edits on the surface reach the cached text when focus leaves the editor or
 * the view switches to source.
 */
#include "controls/DHTMLEditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/HtmlEditWebView.h"
#include "controls/ViewWaiter.h"
#include "shell/ShellMessages.h"

namespace ky {
namespace {

// The tools whose state follows the selection, each with the editing command it
// runs and shows.
struct TrackedTool {
  const char* id;
  const char* command;
  const char* caption;
  const char* tip;
  bool latching;  // shows a pressed state
};

// Every id that buildToolbar passes to its add helper needs a row here, as the helper uses the row
// found at once. A new row needs its action too, because applyStates and setToolsEnabled walk the
// whole table.
constexpr TrackedTool kTrackedTools[] = {
    {"ID_Bold", "bold", "B", "Bold", true},
    {"ID_Italic", "italic", "I", "Italic", true},
    {"ID_Underline", "underline", "U", "Underline", true},
    {"ID_Numbers", "insertOrderedList", "1.", "Numbered list", true},
    {"ID_Bullet", "insertUnorderedList", "\u2022", "Bulleted list", true},
    {"ID_Outdent", "outdent", "Outdent", "Decrease indent", false},
    {"ID_Indent", "indent", "Indent", "Increase indent", false},
    {"ID_Left", "justifyLeft", "Left", "Align left", true},
    {"ID_Center", "justifyCenter", "Center", "Center", true},
    {"ID_Right", "justifyRight", "Right", "Align right", true},
    {"ID_FontColor", "foreColor", "Colour", "Text colour", false},
    {"ID_Cut", "cut", "Cut", "Cut", false},
    {"ID_Copy", "copy", "Copy", "Copy", false},
    {"ID_Paste", "paste", "Paste", "Paste", false},
    {"ID_Link", "createLink", "Link", "Hyperlink", false},
};

// Tools that only run their command, without a prompt.
constexpr const char* kPlainCommandTools[] = {"ID_Bold", "ID_Italic", "ID_Underline", "ID_Numbers", "ID_Bullet",
                                              "ID_Outdent", "ID_Indent", "ID_Left", "ID_Center", "ID_Right"};

// Further tools that the source view disables beside the tracked ones.
constexpr const char* kDesignOnlyTools[] = {"ID_Paste1", "ID_BackColor", "ID_HardRule"};

const QString kFontName = QStringLiteral("fontName");
const QString kFontSize = QStringLiteral("fontSize");
const QString kFormatBlock = QStringLiteral("formatBlock");

const TrackedTool* trackedTool(const QString& id) {
  for (const auto& t : kTrackedTools)
    if (id == QLatin1String(t.id)) return &t;
  return nullptr;
}

QStringList queriedCommands() {
  QStringList list;
  for (const auto& t : kTrackedTools) list << QString::fromLatin1(t.command);
  list << kFontName << kFontSize << kFormatBlock;
  return list;
}

}  // namespace

QString DHTMLEditor::OfficePasteQuestion() {
  return QStringLiteral(
      "The text was formatted to include HTML tags, which some browsers might not display properly. "
      "Do you want to continue?");
}

bool DHTMLEditor::IsOfficeHtml(const QString& html) {
  return html.contains(QLatin1String("xmlns:")) && html.contains(QLatin1String("urn:schemas-microsoft-com"));
}

// toRgb comes first because a colour may be held in another model, such as HSV. Padding keeps two
// digits for each part: 255, 128, 5 gives #FF8005.
QString DHTMLEditor::ColorText(const QColor& color) {
  const QColor c = color.toRgb();
  return QStringLiteral("#%1%2%3")
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'))
      .toUpper();
}

const QStringList& DHTMLEditor::FontNames() {
  static const QStringList names{QStringLiteral("Arial"),           QStringLiteral("Arial Black"),
                                 QStringLiteral("Arial Narrow"),    QStringLiteral("Comic Sans MS"),
                                 QStringLiteral("Courier New"),     QStringLiteral("System"),
                                 QStringLiteral("Tahoma"),          QStringLiteral("Times New Roman"),
                                 QStringLiteral("Verdana"),         QStringLiteral("Wingdings")};
  return names;
}

const QStringList& DHTMLEditor::AllowedStyles() {
  static const QStringList names{QStringLiteral("Normal"),    QStringLiteral("Heading 1"), QStringLiteral("Heading 2"),
                                 QStringLiteral("Heading 3"), QStringLiteral("Heading 4"), QStringLiteral("Heading 5"),
                                 QStringLiteral("Address"),   QStringLiteral("Formatted"),
                                 QStringLiteral("Definition Term")};
  return names;
}

// The layout must exist before buildToolbar, which adds its bars to it, and the tools before the
// context actions are looked up. The surface and the source box come after the bars and so sit
// below them.
DHTMLEditor::DHTMLEditor(QWidget* parent, std::unique_ptr<IHtmlEditView> view) : QWidget(parent) {
  if (!view) view = std::make_unique<HtmlEditWebView>();
  view_ = view.release();
  viewWidget_ = view_->widget();
  viewWidget_->setParent(this);  // Qt's ownership from here on
  waiter_ = new ViewWaiter(this);

  source_ = new QPlainTextEdit(this);
  source_->setObjectName(QStringLiteral("SourceView"));
  source_->setPlainText(InitialSourceText());
  source_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  source_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  buildToolbar();
  layout->addWidget(viewWidget_, 1);
  layout->addWidget(source_, 1);
  setFocusProxy(viewWidget_);

  // The surface keeps the callbacks and may call them late; the guarded pointer turns such a call
  // into nothing once the editor is gone.
  QPointer<DHTMLEditor> self(this);
  view_->setNotifications(
      [self] {
        if (self) self->documentComplete();
      },
      [self] {
        if (self) self->refreshStatus();
      });
  view_->setContextActions({tools_.value(QStringLiteral("ID_Cut")), tools_.value(QStringLiteral("ID_Copy")),
                            tools_.value(QStringLiteral("ID_Paste1"))});
  // Focus is watched application wide, because the editor itself gets no focus event when focus
  // moves from a child of its own to another widget.
  connect(qApp, &QApplication::focusChanged, this, &DHTMLEditor::focusChanged);
}

DHTMLEditor::~DHTMLEditor() {
  // While the editor is still whole: no more focus news, waits or surface events.
  disconnect(qApp, nullptr, this, nullptr);
  // The waiter goes before the surface, because its steps hold the raw view pointer.
  delete waiter_;
  waiter_ = nullptr;
  view_->setNotifications({}, {});
  delete viewWidget_;
  viewWidget_ = nullptr;
  view_ = nullptr;
}

// A null bar makes a tool that sits on no toolbar and is found through tools_. The connection uses
// triggered, which setChecked does not emit, so updating a button's state does not run its
// command.
QAction* DHTMLEditor::addTool(QToolBar* bar, const QString& id, const QString& caption, const QString& tip) {
  auto* action = new QAction(caption, this);
  action->setObjectName(id);
  action->setToolTip(tip);
  if (bar) bar->addAction(action);
  tools_.insert(id, action);
  connect(action, &QAction::triggered, this, [this, id] { toolClicked(id); });
  return action;
}

// Both kinds of box get a line edit, since setEditText must show texts that are not in the list;
// for the fixed kind it is read only.
QComboBox* DHTMLEditor::addBox(QToolBar* bar, const QString& id, bool editable, int width) {
  auto* box = new QComboBox(this);
  box->setObjectName(id);
  box->setEditable(true);
  // Typed text must not join the list, or the index to size arithmetic in sizeChosen would go
  // wrong.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMinimumWidth(width);
  box->setFocusPolicy(Qt::ClickFocus);
  if (!editable) box->lineEdit()->setReadOnly(true);
  box->lineEdit()->installEventFilter(this);
  bar->addWidget(box);
  return box;
}

void DHTMLEditor::buildToolbar() {
  auto* top = new QToolBar(this);
  auto* bottom = new QToolBar(this);
  for (QToolBar* bar : {top, bottom}) {
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setMovable(false);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
  }

  styleBox_ = addBox(top, QStringLiteral("ID_Style"), false, 130);
  styleBox_->addItem(QStringLiteral("Style"));
  fontBox_ = addBox(top, QStringLiteral("ID_Font"), true, 150);
  fontBox_->addItems(FontNames());
  fontBox_->setEditText(QString());
  sizeBox_ = addBox(top, QStringLiteral("ID_FontSize"), true, 50);
  for (int i = 1; i <= 7; ++i) sizeBox_->addItem(QString::number(i));
  sizeBox_->setEditText(QString());
  // activated comes from a choice by the user, not from code changing the box, so applyStates sets
  // off no command.
  connect(fontBox_, qOverload<int>(&QComboBox::activated), this, &DHTMLEditor::fontChosen);
  connect(sizeBox_, qOverload<int>(&QComboBox::activated), this, &DHTMLEditor::sizeChosen);
  connect(styleBox_, qOverload<int>(&QComboBox::activated), this, &DHTMLEditor::styleChosen);
  top->addSeparator();

  // Top row: character formatting; bottom row: clipboard, paragraphs, insertions, views.
  const auto add = [this](QToolBar* bar, const char* id) {
    const TrackedTool* t = trackedTool(QString::fromLatin1(id));
    QAction* a = addTool(bar, QString::fromLatin1(t->id), QString::fromUtf8(t->caption), QString::fromLatin1(t->tip));
    a->setCheckable(t->latching);
    return a;
  };
  add(top, "ID_Bold");
  add(top, "ID_Italic");
  add(top, "ID_Underline");
  add(top, "ID_FontColor");
  addTool(top, QStringLiteral("ID_BackColor"), QStringLiteral("Background"), QStringLiteral("Background colour"));
  add(bottom, "ID_Cut");
  add(bottom, "ID_Copy");
  add(bottom, "ID_Paste");
  // The second paste tool lives in the document's context menu.
  addTool(nullptr, QStringLiteral("ID_Paste1"), QStringLiteral("Paste"), QStringLiteral("Paste"));
  bottom->addSeparator();
  for (const char* id : {"ID_Numbers", "ID_Bullet", "ID_Outdent", "ID_Indent", "ID_Left", "ID_Center", "ID_Right"})
    add(bottom, id);
  bottom->addSeparator();
  add(bottom, "ID_Link");
  addTool(bottom, QStringLiteral("ID_HardRule"), QStringLiteral("Rule"), QStringLiteral("Horizontal rule"));
  bottom->addSeparator();
  QAction* editHtml = addTool(bottom, QStringLiteral("ID_EditHTML"), QStringLiteral("HTML"),
                              QStringLiteral("Edit the HTML source"));
  editHtml->setCheckable(true);

  for (const char* id : {"ID_Bold", "ID_Italic", "ID_Underline"}) {
    QWidget* button = top->widgetForAction(tools_.value(QString::fromLatin1(id)));
    if (!button) continue;
    QFont f = button->font();
    f.setBold(qstrcmp(id, "ID_Bold") == 0);
    f.setItalic(qstrcmp(id, "ID_Italic") == 0);
    f.setUnderline(qstrcmp(id, "ID_Underline") == 0);
    button->setFont(f);
  }
}

// In the design view this is the cached copy, which trails the user's typing until LostFocus or a
// switch to source has read the surface.
QString DHTMLEditor::Text() const { return sourceView_ ? source_->toPlainText() : text_; }

// Text returns the new value at once, before the surface has loaded it. The raised generation
// makes a read already under way drop its result, which would otherwise put the older document
// back.
void DHTMLEditor::setText(const QString& text) {
  ++textGeneration_;
  text_ = text;
  textSet_ = true;
  if (sourceView_) {
    source_->setPlainText(text);
    return;
  }
  // The surface gets a skeleton document for an empty text, while Text still returns the empty
  // string.
  const QString document = text.isEmpty() ? EmptyDocument() : text;
  IHtmlEditView* view = view_;
  waiter_->wait([view, document](const ViewWaiter::Reply& reply) {
    view->setDocumentHtml(document, [reply](bool ok) { reply(ok, QString()); });
  },
                [this](bool, const QString&) { refreshStatus(); });
}

void DHTMLEditor::LostFocus(std::function<void()> done) {
  if (sourceView_) {
    text_ = source_->toPlainText();
    if (done) done();
    return;
  }
  // A read under way serves every caller that comes while it runs.
  const bool reading = !afterRead_.empty();
  // An empty callback is queued too, because a filled queue is the sign that a read is running.
  afterRead_.push_back(std::move(done));
  if (reading) return;
  IHtmlEditView* view = view_;
  const quint64 generation = textGeneration_;
  waiter_->wait([view](const ViewWaiter::Reply& reply) { view->documentHtml(reply); },
                [this, generation](bool ok, const QString& html) {
                  // A text set meanwhile is newer than what this read found.
                  if (ok && !sourceView_ && generation == textGeneration_) text_ = html;
                  std::vector<std::function<void()>> callers;
                  // Taken out first, so a callback that calls LostFocus again finds an empty queue
                  // and starts a new read. The callers run after a failed read too, with the text
                  // unchanged.
                  callers.swap(afterRead_);
                  for (auto& c : callers)
                    if (c) c();
                });
}

void DHTMLEditor::ExternalCut() { toolClicked(QStringLiteral("ID_Cut")); }
void DHTMLEditor::ExternalCopy() { toolClicked(QStringLiteral("ID_Copy")); }
void DHTMLEditor::ExternalPaste() { toolClicked(QStringLiteral("ID_Paste")); }
bool DHTMLEditor::canCut() const { return tools_.value(QStringLiteral("ID_Cut"))->isEnabled(); }
bool DHTMLEditor::canCopy() const { return tools_.value(QStringLiteral("ID_Copy"))->isEnabled(); }
bool DHTMLEditor::canPaste() const { return tools_.value(QStringLiteral("ID_Paste"))->isEnabled(); }

// Does nothing when the view already agrees with the setting or a switch is running. The button is
// set by hand because no click has moved it; a failed switch puts it back.
void DHTMLEditor::Init() {
  if (editHtmlSetting_ == sourceView_ || switching_) return;
  setSourceToolPressed(editHtmlSetting_);
  if (editHtmlSetting_)
    switchToSource();
  else
    switchToDesign();
}

// Read from the button and not from sourceView_, so during a switch the setting already holds the
// view asked for.
void DHTMLEditor::saveState() { editHtmlSetting_ = tools_.value(QStringLiteral("ID_EditHTML"))->isChecked(); }

bool DHTMLEditor::busy() const { return waiter_->busy(); }

void DHTMLEditor::setWaitLimit(int ms) { waiter_->setLimit(ms); }

// Cut, copy, paste and the view toggle come before the source view test because they work in both
// views; what follows it concerns the design view alone.
void DHTMLEditor::toolClicked(const QString& id) {
  if (updating_) return;
  const bool isCut = id == QLatin1String("ID_Cut");
  if (isCut || id == QLatin1String("ID_Copy")) {
    if (sourceView_) {
      isCut ? source_->cut() : source_->copy();
    } else {
      isCut ? view_->cut() : view_->copy();
      refreshStatus();
    }
    return;
  }
  if (id == QLatin1String("ID_Paste") || id == QLatin1String("ID_Paste1")) {
    if (sourceView_)
      source_->paste();
    else
      pasteChecked();
    return;
  }
  if (id == QLatin1String("ID_EditHTML")) {
    // The action has flipped its checked state before triggered arrives, so this is the view being
    // asked for.
    const bool pressed = tools_.value(id)->isChecked();
    if (switching_) {
      setSourceToolPressed(!pressed);  // a switch is under way: this click waits for nothing
      return;
    }
    if (pressed == sourceView_) return;
    pressed ? switchToSource() : switchToDesign();
    return;
  }
  if (sourceView_) return;  // the design tools do nothing on the source text
  for (const char* plain : kPlainCommandTools) {
    if (id == QLatin1String(plain)) {
      runCommand(QString::fromLatin1(trackedTool(id)->command));
      return;
    }
  }
  if (id == QLatin1String("ID_Link")) {
    // An empty optional means cancelled and runs nothing. The built-in prompt also treats a blank
    // address so and trims the others; an answer from linkPrompt_ is used as it comes.
    const std::optional<QString> address =
        linkPrompt_ ? linkPrompt_(this) : [this]() -> std::optional<QString> {
          bool ok = false;
          const QString url = QInputDialog::getText(this, QStringLiteral("Hyperlink"), QStringLiteral("Address:"),
                                                    QLineEdit::Normal, QStringLiteral("http://"), &ok);
          if (!ok || url.trimmed().isEmpty()) return std::nullopt;
          return url.trimmed();
        }();
    if (address) runCommand(QStringLiteral("createLink"), *address);
    return;
  }
  if (id == QLatin1String("ID_HardRule")) {
    QPointer<DHTMLEditor> self(this);
    view_->insertHtml(QStringLiteral("<HR>"), [self](bool) {
      if (self) self->refreshStatus();
    });
    return;
  }
  if (id == QLatin1String("ID_FontColor")) {
    chooseColor(QStringLiteral("foreColor"), QStringLiteral("Text colour"));
    return;
  }
  if (id == QLatin1String("ID_BackColor")) chooseColor(QStringLiteral("backColor"), QStringLiteral("Background colour"));
}

// The success flag is ignored: a refresh follows either way, so a button flipped by the click
// returns to the true state when the command had no effect.
void DHTMLEditor::runCommand(const QString& command, const QString& value) {
  QPointer<DHTMLEditor> self(this);
  view_->execCommand(command, value, [self](bool) {
    if (self) self->refreshStatus();
  });
}

void DHTMLEditor::chooseColor(const QString& command, const QString& title) {
  std::optional<QColor> color;
  if (colorChooser_) {
    color = colorChooser_(this, title);
  } else {
    const QColor chosen = QColorDialog::getColor(Qt::black, this, title);
    if (chosen.isValid()) color = chosen;
  }
  if (color && color->isValid()) runCommand(command, ColorText(*color));
}

// Clipboard content without HTML or without the Office marks goes straight in. Otherwise the user
// decides, and an answer other than Yes leaves the document as it was.
void DHTMLEditor::pasteChecked() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QPointer<DHTMLEditor> self(this);
  if (!data || !data->hasHtml() || !IsOfficeHtml(data->html())) {
    view_->paste([self](bool) {
      if (self) self->refreshStatus();
    });
    return;
  }
  const auto answer = ShellMessages::ask(QStringLiteral("Quendal Pro"), OfficePasteQuestion(),
                                         ShellMessages::Buttons::YesNo, ShellMessages::Icon::Warning,
                                         ShellMessages::Answer::Yes);
  if (answer != ShellMessages::Answer::Yes) return;
  // Paste, then set the document to its own HTML once more and show the source, so
  // the seller sees what the word processor brought along.
  IHtmlEditView* view = view_;
  // A chain of three waits, each begun when the one before has ended, because the HTML can be read
  // only after the paste and set only after the read. A failed step ends the chain and undoes
  // nothing.
  waiter_->wait([view](const ViewWaiter::Reply& reply) { view->paste([reply](bool ok) { reply(ok, QString()); }); },
                [this, view](bool pasted, const QString&) {
                  if (!pasted) return;
                  waiter_->wait([view](const ViewWaiter::Reply& reply) { view->documentHtml(reply); },
                                [this, view](bool read, const QString& html) {
                                  if (!read) return;
                                  waiter_->wait(
                                      [view, html](const ViewWaiter::Reply& reply) {
                                        view->setDocumentHtml(html, [reply](bool ok) { reply(ok, QString()); });
                                      },
                                      [this](bool set, const QString&) {
                                        if (!set || sourceView_ || switching_) return;
                                        setSourceToolPressed(true);
                                        switchToSource();
                                      });
                                });
                });
}

void DHTMLEditor::setSourceToolPressed(bool pressed) {
  QAction* tool = tools_.value(QStringLiteral("ID_EditHTML"));
  const QSignalBlocker block(tool);
  tool->setChecked(pressed);
}

void DHTMLEditor::showSource(bool source) {
  sourceView_ = source;
  source_->setVisible(source);
  viewWidget_->setVisible(!source);
  setFocusProxy(source ? static_cast<QWidget*>(source_) : viewWidget_);
}

// Enabling is coarse: it turns the listed tools on, and the refresh that follows fits them to the
// selection. ID_EditHTML is in neither list, so the way back from the source stays open.
void DHTMLEditor::setToolsEnabled(bool enabled) {
  for (const auto& t : kTrackedTools) tools_.value(QString::fromLatin1(t.id))->setEnabled(enabled);
  for (const char* id : kDesignOnlyTools) tools_.value(QString::fromLatin1(id))->setEnabled(enabled);
  for (QComboBox* box : {styleBox_, fontBox_, sizeBox_}) box->setEnabled(enabled);
  if (!enabled) {
    for (const char* id : {"ID_Cut", "ID_Copy", "ID_Paste"}) tools_.value(QString::fromLatin1(id))->setEnabled(true);
  }
}

// The view changes when the read has succeeded, not at the click. Until then switching_ keeps
// clicks and Init from starting a second switch. After a failure viewSwitched reports the view
// that stayed.
void DHTMLEditor::switchToSource() {
  switching_ = true;
  IHtmlEditView* view = view_;
  waiter_->wait([view](const ViewWaiter::Reply& reply) { view->documentHtml(reply); },
                [this](bool ok, const QString& html) {
                  switching_ = false;
                  if (!ok) {
                    setSourceToolPressed(false);
                    emit viewSwitched(false);
                    return;
                  }
                  text_ = html;
                  source_->setPlainText(html);
                  showSource(true);
                  setToolsEnabled(false);
                  setSourceToolPressed(true);
                  emit viewSwitched(true);
                });
}

// The text stored is the one taken from the box at the start, so Text returns what the user wrote
// and not what the surface made of it.
void DHTMLEditor::switchToDesign() {
  switching_ = true;
  const QString html = source_->toPlainText();
  const QString document = html.isEmpty() ? EmptyDocument() : html;
  IHtmlEditView* view = view_;
  waiter_->wait([view, document](const ViewWaiter::Reply& reply) {
    view->setDocumentHtml(document, [reply](bool ok) { reply(ok, QString()); });
  },
                [this, html](bool ok, const QString&) {
                  switching_ = false;
                  if (!ok) {
                    // The source stays where the seller can see it; the design view
                    // would show a document without their changes.
                    setSourceToolPressed(true);
                    emit viewSwitched(true);
                    return;
                  }
                  text_ = html;
                  // Must come before refreshStatus, which returns at once while sourceView_ is
                  // set.
                  showSource(false);
                  setToolsEnabled(true);
                  setSourceToolPressed(false);
                  refreshStatus();
                  emit viewSwitched(false);
                });
}

// The body serves the first completed document; later loads return at once and keep the style
// list.
void DHTMLEditor::documentComplete() {
  if (documentReady_) return;
  styleBox_->clear();
  styleBox_->addItem(QStringLiteral("Style"));
  for (const QString& name : view_->blockFormatNames())
    if (AllowedStyles().contains(name)) styleBox_->addItem(name);
  refreshStatus();
  documentReady_ = true;
}

// At most one query runs at a time. Calls that come meanwhile fold into one flag, so five calls
// during a query lead to a single further one, which sees the latest selection.
void DHTMLEditor::refreshStatus() {
  if (sourceView_ || updating_) return;
  if (refreshRunning_) {
    refreshAgain_ = true;
    return;
  }
  refreshRunning_ = true;
  QPointer<DHTMLEditor> self(this);
  view_->queryStates(queriedCommands(), [self](const IHtmlEditView::States& states) {
    if (!self) return;
    self->refreshRunning_ = false;
    // An answer that comes after a switch to source is dropped, since applying it would turn
    // design tools back on.
    if (!self->sourceView_) self->applyStates(states);
    if (self->refreshAgain_) {
      self->refreshAgain_ = false;
      self->refreshStatus();
    }
  });
}

// updating_ is set during the changes so that handlers reached through them run no command, and
// cleared before statusRefreshed so that listeners can use the tools.
void DHTMLEditor::applyStates(const IHtmlEditView::States& states) {
  updating_ = true;
  statuses_.clear();
  for (auto it = states.begin(); it != states.end(); ++it) statuses_.insert(it.key(), it.value().status);
  for (const auto& t : kTrackedTools) {
    const int status = states.value(QString::fromLatin1(t.command)).status;
    QAction* tool = tools_.value(QString::fromLatin1(t.id));
    // A status above 2 enables the tool and exactly 7 shows it pressed; the link tool stays
    // enabled whatever its status.
    tool->setEnabled(status > 2 || qstrcmp(t.id, "ID_Link") == 0);
    if (tool->isCheckable()) tool->setChecked(status == 7);
  }
  // Status 3 or 7 shows the value; 11 leaves the box usable but empty. A size that is not a
  // positive number is shown as empty, so 4 stays and 0 is cleared.
  const auto showBox = [&states](QComboBox* box, const QString& command, bool size) {
    const IHtmlEditView::CommandState s = states.value(command);
    QString shown;
    if (s.status == 3 || s.status == 7) {
      shown = s.value;
      if (size && shown.toInt() <= 0) shown.clear();
    }
    box->setEnabled(s.status == 3 || s.status == 7 || s.status == 11);
    box->setEditText(shown);
    return shown;
  };
  showBox(fontBox_, kFontName, false);
  currentSize_ = showBox(sizeBox_, kFontSize, true);
  const IHtmlEditView::CommandState block = states.value(kFormatBlock);
  styleBox_->setEditText(block.value);
  if (block.status > 2)
    styleBox_->setEnabled(true);
  else if (block.status == 1)
    styleBox_->setEnabled(false);
  updating_ = false;
  emit statusRefreshed();
}

// A command not yet reported counts as 1, below the limit in the choosers, so a choice made before
// the first answer does nothing.
int DHTMLEditor::statusOf(const QString& command) const { return statuses_.value(command, 1); }

void DHTMLEditor::fontChosen(int index) {
  if (updating_ || index < 0 || !documentReady_ || statusOf(kFontName) <= 2) return;
  runCommand(kFontName, fontBox_->itemText(index));
}

void DHTMLEditor::sizeChosen(int index) {
  if (updating_ || index < 0 || !documentReady_ || statusOf(kFontSize) <= 2) return;
  // The list starts at 1, so index 2 runs size 3.
  runCommand(kFontSize, QString::number(index + 1));
}

void DHTMLEditor::styleChosen(int index) {
  if (updating_ || index < 0 || statusOf(kFormatBlock) <= 2) return;
  runCommand(kFormatBlock, styleBox_->itemText(index));
}

void DHTMLEditor::fontEntered() {
  if (updating_) return;
  const QString name = fontBox_->currentText().trimmed();
  if (!name.isEmpty()) runCommand(kFontName, name);
}

// A 5 with spaces around it runs size 5, while 9 or a word puts back the size last read from the
// selection.
void DHTMLEditor::sizeEntered() {
  if (updating_) return;
  bool ok = false;
  const int size = sizeBox_->currentText().trimmed().toInt(&ok);
  if (ok && size >= 1 && size <= 7)
    runCommand(kFontSize, QString::number(size));
  else
    sizeBox_->setEditText(currentSize_);
}

// Returning true stops the key at the line edit. Enter in the style box is swallowed without
// effect; other keys and events take their usual way.
bool DHTMLEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter belongs to the box alone: the combo box would otherwise also pick a
      // list entry that matches the typed text.
      if (watched == fontBox_->lineEdit()) {
        fontEntered();
        return true;
      }
      if (watched == sizeBox_->lineEdit()) {
        sizeEntered();
        return true;
      }
      if (watched == styleBox_->lineEdit()) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Moves between the toolbar and the views stay inside and cause no read. isAncestorOf holds within
// one window, so a dialog opened from the editor counts as leaving it.
void DHTMLEditor::focusChanged(QWidget* old, QWidget* now) {
  const bool wasInside = old && (old == this || isAncestorOf(old));
  const bool isInside = now && (now == this || isAncestorOf(now));
  if (wasInside && !isInside) LostFocus();
  // The surface is told to focus its document when focus enters from outside, not when it returns
  // from the toolbar.
  if (!wasInside && isInside && !sourceView_ && (now == viewWidget_ || viewWidget_->isAncestorOf(now)))
    view_->focusDocument();
}

}  // namespace ky
