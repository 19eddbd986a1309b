#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QWidget;

namespace ky {

// The editing surface of the HTML description editor. Everything it does is
// asynchronous: each call answers through its callback, later or at once, and a
// surface that fails answers with ok = false. The editor's logic talks only to this
// interface, so it can run against a stand-in.
//
// Commands and their states use the names of the browser's editing commands
// ("bold", "foreColor", "fontName", "formatBlock", ...).
class IHtmlEditView {
 public:
  // A command's status: 1 disabled, 3 enabled, 7 pressed, 11 mixed (the
  // selection holds several values); with the command's current value.
  struct CommandState {
    int status = 1;
    QString value;
  };
  using States = QHash<QString, CommandState>;
  using Done = std::function<void(bool ok)>;
  using TextReply = std::function<void(bool ok, const QString& text)>;
  using StatesReply = std::function<void(const States& states)>;

  virtual ~IHtmlEditView() = default;

  // The surface as a widget; the editor takes it as its child.
  virtual QWidget* widget() = 0;
  // Replaces the whole document with the given HTML.
  virtual void setDocumentHtml(const QString& html, Done done) = 0;
  // The document's HTML as it is now.
  virtual void documentHtml(TextReply reply) = 0;
  // Runs an editing command on the selection, with an optional value.
  virtual void execCommand(const QString& command, const QString& value, Done done) = 0;
  // The states of the given commands.
  virtual void queryStates(const QStringList& commands, StatesReply reply) = 0;
  // Puts the HTML in place of the selection.
  virtual void insertHtml(const QString& html, Done done) = 0;
  // The surface's own clipboard commands.
  virtual void cut() = 0;
  virtual void copy() = 0;
  virtual void paste(Done done) = 0;
  // The names of the block formats the surface knows, in its order.
  virtual QStringList blockFormatNames() const = 0;
  // Puts the caret into the document.
  virtual void focusDocument() = 0;
  // The entries of the document's context menu (in place of the browser's own).
  virtual void setContextActions(const QList<QAction*>& actions) = 0;
  // documentComplete: the document finished loading (the surface may report it more
  // than once); displayChanged: what the selection shows may have changed.
  virtual void setNotifications(std::function<void()> documentComplete, std::function<void()> displayChanged) = 0;
};

}  // namespace ky
