/*
 * Carries copied or dragged content within the program and turns it into plain text for the
 * outside. Items enter through the shared array, whose ItemAdded signal lets classify set the
 * content code; text enters through setText or SetFromControl. Reading with Text empties the
 * object, while CopyToExtClip writes the content out and leaves it held. Outside text, read or
 * written, goes through itemEditorActive, which picks the system clipboard or the private buffer
 * anew on each access.
 */
#include "shell/CTransferData.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <exception>

#include "foundation/base/DebugSink.h"
#include "foundation/items/ItemLease.h"
#include "foundation/records/IDatItem.h"
#include "shell/Utilities.h"

namespace ky {
namespace {

// Null without a GUI application object, which QGuiApplication::clipboard needs; the callers then
// read an empty text or skip the write.
QClipboard* clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// The length a text control would have once text replaces its selection.
qsizetype lengthAfterPaste(QWidget* control, qsizetype pasted) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text().size() - line->selectedText().size() + pasted;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    // characterCount includes the document's closing paragraph separator, hence the 1 taken off:
    // "abcd" counts 5, so with 2 characters selected and 6 pasted the result is 5 - 1 - 2 + 6 = 8.
    return plain->document()->characterCount() - 1 - plain->textCursor().selectedText().size() + pasted;
  }
  if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    return rich->document()->characterCount() - 1 - rich->textCursor().selectedText().size() + pasted;
  }
  // No text control, or null; PasteToControl probes for this with a pasted length of 0.
  return -1;
}

}  // namespace

CTransferData::CTransferData(QObject* parent) : QObject(parent), m_items(CUtlArray::create()) {
  connect(m_items.get(), &CUtlArray::ItemAdded, this, &CTransferData::classify);
}

CTransferData::~CTransferData() {
  // DataArr shares ownership of the array, so it can outlive this object; the signal is cut before
  // the members go.
  m_items->disconnect(this);
  kyLog(QStringLiteral("CTransferData TERMINATE"));
}

void CTransferData::classify(int index) {
  // An unrecognised item leaves the code at kNothing, so the next one added still gets to set it;
  // once set, later items of another class do not change it.
  if (m_dataType != kNothing) return;
  const Variant item = m_items->item(index);
  if (item.isObject()) {
    const QString type = item.toObject()->typeName();
    if (type == QLatin1String("CUsrInvItem")) {
      m_dataType = kInvItems;
    } else if (type == QLatin1String("CUsrBatch")) {
      m_dataType = kBatch;
    } else if (type == QLatin1String("CUsrBatchItem")) {
      m_dataType = kBatchItems;
    } else if (type == QLatin1String("CUsrImg")) {
      m_dataType = kPictures;
    } else if (type == QLatin1String("CUsrProfileItem")) {
      m_dataType = kProfileItems;
    }
  } else if (item.type() == Variant::Type::String) {
    const QString& text = item.stringRef();
    if (text.startsWith(QLatin1Char('i'))) {
      m_dataType = kInvItemProxies;
    } else if (text.startsWith(QLatin1Char('b'))) {
      m_dataType = kBatchItemProxies;
    }
  }
}

bool CTransferData::itemEditorActive() const {
  return m_activeChild && Utilities::IsItemEditor(m_activeChild());
}

void CTransferData::refreshExternalText() {
  if (itemEditorActive()) {
    QClipboard* clip = clipboard();
    m_externalText = clip ? clip->text() : QString();
  } else {
    m_externalText = Utilities::GetPrivateText();
  }
}

void CTransferData::writeExternal(const QString& text) {
  if (itemEditorActive()) {
    if (QClipboard* clip = clipboard()) {
      clip->clear();
      clip->setText(text);
    }
  } else {
    Utilities::ClearPrivateText();
    Utilities::SetPrivateText(text);
  }
  // Reads the text back so that externalText follows what was just written.
  refreshExternalText();
}

qint32 CTransferData::DataType() {
  refreshExternalText();
  return m_dataType;
}

void CTransferData::setText(const QString& text) {
  m_dataType = kText;
  m_items->setCount(0);
  m_text = text;
}

QString CTransferData::Text() {
  QString text;
  if (m_dataType == kText) {
    text = m_text;
  } else {
    refreshExternalText();
    text = m_externalText;
  }
  // Clear wipes m_text, so the text is copied out first; m_externalText survives it.
  Clear();
  return text;
}

void CTransferData::Clear() {
  m_dataType = kNothing;
  m_items->setCount(0);
  m_text.clear();
}

void CTransferData::HardClear() {
  const int n = m_items->count();
  for (int i = 0; i < n; ++i) {
    const Variant entry = m_items->item(i);
    if (!entry.isObject()) {
      // Proxy texts hold no object, so there is nothing to release.
      m_items->setItem(i, Variant::null());
      continue;
    }
    const ObjectRef& obj = entry.toObject();
    // Read before the release, so that the handlers below can name the class.
    const QString type = obj->typeName();
    try {
      if (type == QLatin1String("CUsrInvItem") || type == QLatin1String("CUsrBatchItem")) {
        Utilities::ReleaseItem(obj);
      } else if (type == QLatin1String("CUsrImg") || type == QLatin1String("CUsrProfileItem") ||
                 type == QLatin1String("CUsrBatch")) {
        obj->ObjectCleanup();
      }
    } catch (const std::exception& ex) {
      kyErr(QStringLiteral("CTransferData.HardClear: releasing a %1 failed: %2").arg(type, QString::fromLocal8Bit(ex.what())));
    } catch (...) {
      kyErr(QStringLiteral("CTransferData.HardClear: releasing a %1 failed").arg(type));
    }
    // Reached after a caught exception too, so an item whose release failed also loses its slot.
    m_items->setItem(i, Variant::null());
  }
  m_dataType = kNothing;
  m_items->setCount(0);
}

void CTransferData::CopyToExtClip() {
  if (m_dataType == kNothing) return;
  if (m_dataType == kText) {
    writeExternal(m_text);
    return;
  }
  QStringList texts;
  for (const Variant& entry : *m_items) {
    if (entry.isObject()) {
      if (auto item = std::dynamic_pointer_cast<IDatItem>(entry.toObject())) texts << item->GetExtClipText();
    } else if (entry.type() == Variant::Type::String) {
      // The proxy's item is lent for its text only.
      ItemLease item(m_allocator ? Utilities::ProxyToItem(*m_allocator, entry.stringRef(), m_dataType, 2)
                                 : Utilities::ProxyToItem(entry.stringRef(), m_dataType, 2));
      if (item) texts << item->GetExtClipText();
    }
  }
  // Items giving "A" and "B" are written as "A", CR LF, "B"; when no item gives a text, an empty
  // text is written.
  writeExternal(texts.join(QStringLiteral("\r\n")));
}

void CTransferData::SetFromControl(QWidget* control) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    setText(line->selectedText());
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    // The fragment's toPlainText puts line feeds between paragraphs, where selectedText would give
    // U+2029 separators.
    setText(plain->textCursor().selection().toPlainText());
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    setText(rich->textCursor().selection().toPlainText());
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    setText(combo->currentText());
  }
}

void CTransferData::PasteToControl(QWidget* control) {
  if (lengthAfterPaste(control, 0) < 0) return;
  // The first read hands the held text over; the second gives the external text
  // (the clipboard's while an item editor is active), which is what is pasted, so
  // the length is checked on that text.
  Text();
  const QString text = Text();
  // Exactly 32768 characters still pass: a text of 32760 with no selection takes 8 more, not 9.
  // The reads above have emptied the object even when the paste is refused here.
  if (lengthAfterPaste(control, text.size()) > kMaxPasteLength) return;
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->insert(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    QTextCursor c = plain->textCursor();
    c.insertText(text);
    // textCursor returns a copy, so it is set back to move the visible cursor behind the inserted
    // text.
    plain->setTextCursor(c);
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    QTextCursor c = rich->textCursor();
    c.insertText(text);
    rich->setTextCursor(c);
  }
}

}  // namespace ky
