#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/base/CUtlArray.h"
#include "foundation/base/InstanceRegistry.h"

class QWidget;

namespace ky {

class IAllocItem;

// The one transfer object of copy, cut, paste and internal drags: items (objects,
// or proxy texts naming items stored in a file), a content code and a text. The
// first item added to an empty object gives the code by its class name (or a
// proxy's first letter). Text leaves the program through the system clipboard
// while an item editor is the active child, otherwise through the program's
// private text buffer; the object keeps the last text read from there (the
// external text).
class CTransferData : public QObject {
  Q_OBJECT

 public:
  // Content codes of DataType.
  static constexpr qint32 kNothing = 0;
  static constexpr qint32 kText = 1;
  static constexpr qint32 kInvItems = 2;
  static constexpr qint32 kBatch = 3;
  static constexpr qint32 kBatchItems = 4;
  static constexpr qint32 kPictures = 5;
  static constexpr qint32 kProfileItems = 6;
  static constexpr qint32 kInvItemProxies = 7;
  static constexpr qint32 kBatchItemProxies = 8;
  // The longest text a paste may make of a text box.
  static constexpr qsizetype kMaxPasteLength = 32768;

  explicit CTransferData(QObject* parent = nullptr);
  ~CTransferData() override;

  // The main window's active child, which decides where text goes; without a source
  // (or without an active child) text goes to the private buffer.
  using ActiveChildSource = std::function<QWidget*()>;
  void setActiveChildSource(ActiveChildSource source) { m_activeChild = std::move(source); }

  // The allocator that proxies are read from (not owned); without one, the
  // application's item factory.
  void setItemAllocator(IAllocItem* allocator) { m_allocator = allocator; }

  // Refreshes the external text, then gives the code.
  qint32 DataType();
  // The code without refreshing anything.
  qint32 dataTypeHeld() const { return m_dataType; }
  // The items; filled with CUtlArray::Add, which classifies the object.
  const std::shared_ptr<CUtlArray>& DataArr() const { return m_items; }

  // Code 1, no items, the text held.
  void setText(const QString& text);
  // The held text when the code is 1, else the refreshed external text; either way
  // the object is cleared afterwards, so a read hands the text over once.
  QString Text();

  // Code 0, no items (dropped without being released), no text.
  void Clear();
  // Releases every item by its class (batch and inventory items back to the item
  // allocator, pictures and profile items by their ObjectCleanup), then code 0 and
  // no items; the text stays. An item whose release fails is logged and the rest
  // are released all the same, so no item stays lent out.
  void HardClear();
  // Writes the content as text to the system clipboard or the private buffer: the
  // text, or the clipboard texts of the items joined by CR LF (a proxy's item is
  // lent for its text and handed back).
  void CopyToExtClip();
  // Takes the text of an input control: a line edit's or text edit's selection, a
  // combo box's text. Other controls: nothing.
  void SetFromControl(QWidget* control);
  // Puts the text into an input control in place of its selection, unless the
  // control's text would grow over kMaxPasteLength characters.
  void PasteToControl(QWidget* control);

  // The last text read from the clipboard or the private buffer.
  QString externalText() const { return m_externalText; }

 private:
  void classify(int index);
  bool itemEditorActive() const;
  void refreshExternalText();
  void writeExternal(const QString& text);

  std::shared_ptr<CUtlArray> m_items;
  qint32 m_dataType = kNothing;
  QString m_text;
  QString m_externalText;
  ActiveChildSource m_activeChild;
  IAllocItem* m_allocator = nullptr;
  InstanceCount mvarCount{"CTransferData"};
};

}  // namespace ky
