/*
 * Tests how CTransferData holds text or items and passes them on, together with the Utilities
 * routines for focused controls and for drag payloads. The Transfer fixture supplies the object
 * and decides which child window counts as active, since that choice sends text to the system
 * clipboard or to the private buffer. Items are test objects that count their cleanups, and a
 * release hook records those handed back, so a test can tell releasing from merely dropping. The
 * DragPayload tests need no fixture: they check the byte layout first and then which drags are
 * accepted.
 */
#include "shell/CTransferData.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "ShellTestObjects.h"
#include "app/CKyApp.h"
#include "app/ClipboardFormats.h"
#include "foundation/base/InstanceRegistry.h"
#include "shell/Utilities.h"

using namespace ky;
using ky::test::NamedItem;

namespace ky {
// Item editors and a window that is not one, known by their class names.
class frmBatchItemEdit : public QWidget {
  Q_OBJECT
};
// Q_OBJECT is needed here: without it the meta-object would report the class name of the QWidget
// base, and the two windows could not be told apart by name.
class frmBatchManager : public QWidget {
  Q_OBJECT
};
}  // namespace ky

namespace {

// Clipboard, private text and release hook outlive a single test, so SetUp and TearDown put them
// into a known state.
class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    Utilities::ClearPrivateText();
    QGuiApplication::clipboard()->setText(QStringLiteral("clipboard text"));
    // The function reads m_active at each call, so a test can switch the active window midway
    // without setting the source again.
    m_data.setActiveChildSource([this] { return m_active; });
  }
  // The hooks set by the tests capture local vectors by reference; one left in place would write
  // to a vector that no longer exists.
  void TearDown() override { setItemReleaseHook(nullptr); }
  void editorActive() { m_active = &m_editor; }
  void batchWindowActive() { m_active = &m_batchWindow; }

  CTransferData m_data;
  frmBatchItemEdit m_editor;
  frmBatchManager m_batchWindow;
  QWidget* m_active = nullptr;
};

}  // namespace

TEST_F(Transfer, TheFirstItemAddedToAnEmptyObjectGivesTheCode) {
  struct Case {
    std::vector<Variant> items;
    qint32 code;
  };
  // Makes an item that reports the given class name, which is what the code is derived from.
  const auto obj = [](const char* type) { return Variant(NamedItem::make(QLatin1String(type))); };
  const std::vector<Case> cases{
      {{obj("CUsrInvItem")}, 2},
      {{obj("CUsrBatch")}, 3},
      {{obj("CUsrBatchItem")}, 4},
      {{obj("CUsrImg")}, 5},
      {{obj("CUsrProfileItem")}, 6},
      {{Variant(QStringLiteral("iTbl,Shoes,12,7"))}, 7},
      {{Variant(QStringLiteral("b,-1,4,3"))}, 8},
      {{obj("CUsrImg"), obj("CUsrInvItem")}, 5},            // later items do not change it
      {{obj("CUsrPartner"), obj("CUsrImg")}, 5},            // an item of another class leaves it 0
      {{Variant(QStringLiteral("x,1,2,3")), Variant(QStringLiteral("b,1"))}, 8},
      {{obj("cusrimg")}, 0},
      {{Variant(QStringLiteral("I,1,2,3"))}, 0},
      {{Variant(qint64(7))}, 0}};
  for (const Case& c : cases) {
    // Clearing also resets the code, so one case can't pass its code on to the next.
    m_data.Clear();
    for (const Variant& v : c.items) m_data.DataArr()->Add(v);
    EXPECT_EQ(m_data.DataType(), c.code) << "first item " << c.items.front().toString().toStdString();
    // Items that give no code are kept in the array all the same.
    EXPECT_EQ(m_data.DataArr()->count(), static_cast<int>(c.items.size()));
  }
}

TEST_F(Transfer, ATextReadHandsTheHeldTextOverOnceThenGivesTheExternalText) {
  Utilities::SetPrivateText(QStringLiteral("private text"));
  m_data.DataArr()->Add(Variant(NamedItem::make(QStringLiteral("CUsrImg"))));
  m_data.setText(QStringLiteral("held"));
  // Text and items exclude each other: setting the text has dropped the picture added above.
  EXPECT_EQ(m_data.DataArr()->count(), 0);
  EXPECT_EQ(m_data.DataType(), CTransferData::kText);
  EXPECT_EQ(m_data.Text(), QStringLiteral("held"));
  // The read has used the held text up, so the next read falls through to the external text. With
  // no active child that is the private buffer, and with an item editor active the clipboard.
  EXPECT_EQ(m_data.DataType(), CTransferData::kNothing);
  EXPECT_EQ(m_data.Text(), QStringLiteral("private text"));
  editorActive();
  EXPECT_EQ(m_data.Text(), QStringLiteral("clipboard text"));
  EXPECT_EQ(m_data.externalText(), QStringLiteral("clipboard text"));
}

TEST_F(Transfer, TextGoesToTheClipboardFromAnItemEditorAndToThePrivateBufferOtherwise) {
  editorActive();
  m_data.setText(QStringLiteral("from the editor"));
  m_data.CopyToExtClip();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("from the editor"));
  // Still empty from SetUp, which shows that the text went to one place and not to both.
  EXPECT_TRUE(Utilities::GetPrivateText().isEmpty());
  EXPECT_EQ(m_data.externalText(), QStringLiteral("from the editor"));

  // Two batch rows copied in the batch window: their texts joined by CR LF, in the
  // private buffer; the clipboard keeps what it had.
  batchWindowActive();
  auto row1 = NamedItem::make(QStringLiteral("CUsrBatchItem"), QStringLiteral("1"));
  auto row2 = NamedItem::make(QStringLiteral("CUsrBatchItem"), QStringLiteral("2"));
  row1->clipText = QStringLiteral("Title 1\t9.99");
  row2->clipText = QStringLiteral("Title 2\t5.00");
  // Starts the row copy from an empty object, so that the two rows alone make up the text.
  m_data.HardClear();
  m_data.DataArr()->Add(Variant(row1));
  m_data.DataArr()->Add(Variant(row2));
  m_data.CopyToExtClip();
  // The separator stands between the rows only; none follows the last one.
  EXPECT_EQ(Utilities::GetPrivateText(), QStringLiteral("Title 1\t9.99\r\nTitle 2\t5.00"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("from the editor"));

  // Nothing held writes nothing.
  m_data.Clear();
  m_data.CopyToExtClip();
  EXPECT_EQ(Utilities::GetPrivateText(), QStringLiteral("Title 1\t9.99\r\nTitle 2\t5.00"));
}

TEST_F(Transfer, ProxiesAreReadForTheirTextAndHandedBack) {
  std::vector<ObjectRef> handedBack;
  setItemReleaseHook([&](const ObjectRef& o) {
    handedBack.push_back(o);
    return true;
  });
  ky::test::RecordingAllocator allocator;
  // The last field of a proxy text selects its file: 3 is in this table, 99 is not.
  allocator.files.insert(QStringLiteral("3"), QStringLiteral("/batches/june.kyb"));
  auto row = NamedItem::make(QStringLiteral("CUsrBatchItem"), QStringLiteral("4"));
  row->clipText = QStringLiteral("Title 4\t1.00");
  allocator.answer = row;
  m_data.setItemAllocator(&allocator);
  m_data.DataArr()->Add(Variant(QStringLiteral("b,-1,4,3")));
  m_data.DataArr()->Add(Variant(QStringLiteral("b,-1,5,99")));  // its file is not known: no text
  m_data.DataArr()->Add(Variant(QStringLiteral("b,-1,4,3")));
  ASSERT_EQ(m_data.DataType(), CTransferData::kBatchItemProxies);
  m_data.CopyToExtClip();
  // The proxy without a file leaves no blank line between the other two.
  EXPECT_EQ(Utilities::GetPrivateText(), QStringLiteral("Title 4\t1.00\r\nTitle 4\t1.00"));
  // Three proxies give two calls, because the one with the unknown file does not get as far as the
  // allocator. This has to be an ASSERT, as the next line reads the first call.
  ASSERT_EQ(allocator.calls.size(), 2u);
  EXPECT_EQ(allocator.calls[0].lockType, 2);
  EXPECT_EQ(handedBack.size(), 2u);  // each lease ends once its text is taken
}

// One object of each release rule goes in: some are handed back through the hook, some are cleaned
// up directly, and one is only dropped.
TEST_F(Transfer, HardClearReleasesEveryItemByItsClassAndGoesOnPastAFailure) {
  std::vector<ObjectRef> handedBack;
  setItemReleaseHook([&](const ObjectRef& o) {
    handedBack.push_back(o);
    return true;
  });
  auto picture = NamedItem::make(QStringLiteral("CUsrImg"));
  // The failing picture is added first, so the results for the later items show that the loop went
  // on after the exception.
  picture->throwOnCleanup = true;
  auto batchItem = NamedItem::make(QStringLiteral("CUsrBatchItem"));
  auto invItem = NamedItem::make(QStringLiteral("CUsrInvItem"));
  auto profile = NamedItem::make(QStringLiteral("CUsrProfileItem"));
  auto partner = NamedItem::make(QStringLiteral("CUsrPartner"));
  for (const auto& o : {picture, batchItem, invItem, profile, partner}) m_data.DataArr()->Add(Variant(o));
  m_data.DataArr()->Add(Variant(QStringLiteral("b,-1,4,3")));
  const long before = picture.use_count();

  m_data.HardClear();
  EXPECT_EQ(picture->cleanups, 1);
  // The two are the batch item and the inventory item; the picture and the profile item are
  // cleaned up directly instead.
  EXPECT_EQ(handedBack.size(), 2u);  // both allocator items, after the failing picture
  EXPECT_EQ(profile->cleanups, 1);
  EXPECT_EQ(partner->cleanups, 0);   // a class of no release rule is only dropped
  EXPECT_EQ(batchItem->cleanups, 0);
  EXPECT_EQ(m_data.dataTypeHeld(), CTransferData::kNothing);
  EXPECT_EQ(m_data.DataArr()->count(), 0);
  // Compares with the count taken before the call instead of a fixed number, since the test holds
  // a reference of its own.
  EXPECT_LT(picture.use_count(), before);  // the object no longer holds it
  picture->throwOnCleanup = false;

  // While the allocator frees items itself they are cleaned up instead.
  handedBack.clear();
  // This flag is not part of the fixture, so it must be switched back below or it would change the
  // release rule for later tests.
  setInIFree(true);
  m_data.DataArr()->Add(Variant(batchItem));
  m_data.HardClear();
  setInIFree(false);
  EXPECT_TRUE(handedBack.empty());
  // The same batch item had no cleanup in the first round, so this one comes from the changed
  // rule.
  EXPECT_EQ(batchItem->cleanups, 1);
}

// The counterpart to HardClear: a batch item, which HardClear hands back, is here neither handed
// back nor cleaned up.
TEST_F(Transfer, ClearDropsTheItemsWithoutReleasingThem) {
  std::vector<ObjectRef> handedBack;
  setItemReleaseHook([&](const ObjectRef& o) {
    handedBack.push_back(o);
    return true;
  });
  auto batchItem = NamedItem::make(QStringLiteral("CUsrBatchItem"));
  m_data.DataArr()->Add(Variant(batchItem));
  m_data.Clear();
  EXPECT_TRUE(handedBack.empty());
  EXPECT_EQ(batchItem->cleanups, 0);
  EXPECT_EQ(m_data.DataArr()->count(), 0);
}

TEST_F(Transfer, ControlsGiveAndTakeTextWithinThePasteLimit) {
  editorActive();
  QLineEdit box;
  box.setText(QStringLiteral("Red shoes size 9"));
  // Start 4 and length 5 select the word "shoes".
  box.setSelection(4, 5);
  m_data.SetFromControl(&box);
  EXPECT_EQ(m_data.dataTypeHeld(), CTransferData::kText);
  m_data.CopyToExtClip();

  // Pasting takes the clipboard's text, which may have come from another program.
  QPlainTextEdit target;
  target.setPlainText(QStringLiteral("Blue "));
  target.moveCursor(QTextCursor::End);
  QGuiApplication::clipboard()->setText(QStringLiteral("boots"));
  // The held text differs from the clipboard on purpose: "Blue boots" shows that the clipboard's
  // text was pasted, and the check after it that the held text was dropped.
  m_data.setText(QStringLiteral("shoes"));
  m_data.PasteToControl(&target);
  EXPECT_EQ(target.toPlainText(), QStringLiteral("Blue boots"));
  EXPECT_EQ(m_data.dataTypeHeld(), CTransferData::kNothing);

  QComboBox combo;
  combo.setEditable(true);
  combo.setEditText(QStringLiteral("Auction"));
  m_data.SetFromControl(&combo);
  EXPECT_EQ(m_data.Text(), QStringLiteral("Auction"));

  // The limit: the box's text without its selection plus the pasted text.
  QPlainTextEdit full;
  full.setPlainText(QString(32760, QLatin1Char('a')));
  full.moveCursor(QTextCursor::End);
  QGuiApplication::clipboard()->setText(QStringLiteral("123456789"));  // 32769: too long
  m_data.PasteToControl(&full);
  // A paste that is too long is refused whole, not cut to the 8 characters that would still fit.
  EXPECT_EQ(full.toPlainText().size(), 32760);
  QGuiApplication::clipboard()->setText(QStringLiteral("12345678"));  // 32768 exactly
  m_data.PasteToControl(&full);
  EXPECT_EQ(full.toPlainText().size(), 32768);

  // The test is made on the text that is pasted, not on a shorter text held before.
  QPlainTextEdit other;
  // 32000 and 1000 make 33000, over the limit, while the held "short" would give 32005 and pass.
  // An unchanged box shows which text was measured.
  other.setPlainText(QString(32000, QLatin1Char('b')));
  other.moveCursor(QTextCursor::End);
  QGuiApplication::clipboard()->setText(QString(1000, QLatin1Char('c')));
  m_data.setText(QStringLiteral("short"));
  m_data.PasteToControl(&other);
  EXPECT_EQ(other.toPlainText().size(), 32000);

  // Other controls are left alone.
  QWidget plain;
  m_data.setText(QStringLiteral("x"));
  m_data.SetFromControl(&plain);
  m_data.PasteToControl(&plain);
  m_data.SetFromControl(nullptr);
  // Neither the plain widget nor the null pointer has replaced or used up the held text.
  EXPECT_EQ(m_data.Text(), QStringLiteral("x"));
}

TEST_F(Transfer, TheEditorRoutinesWorkOnTheFocusedControl) {
  QWidget form;
  auto* box = new QLineEdit(&form);
  box->setText(QStringLiteral("abcdef"));
  form.show();
  box->setFocus();
  // For a form, focusWidget gives the child that setFocus was last called on, so the test does not
  // depend on the platform activating the window.
  ASSERT_EQ(form.focusWidget(), box);

  QString objectName = QStringLiteral("Batch Item");
  qint32 avail = 0;
  Utilities::EditorMenuInfo(&form, m_data, objectName, avail);
  // No text is selected yet. Once a selection has been made and copied, the value below is 4
  // higher, 15 instead of 11.
  EXPECT_EQ(avail, 11);
  EXPECT_EQ(objectName, QStringLiteral("Batch Item"));
  // Start 1 and length 2 select "bc", the text expected in the private buffer below.
  box->setSelection(1, 2);
  Utilities::CopyFromActiveControl(&form, m_data);
  Utilities::EditorMenuInfo(&form, m_data, objectName, avail);
  EXPECT_EQ(avail, 15);
  m_data.CopyToExtClip();  // no item editor active: the private buffer
  EXPECT_EQ(Utilities::GetPrivateText(), QStringLiteral("bc"));

  // Position 6 is the end of "abcdef", so the paste appends. No item editor is active, so the text
  // comes from the private buffer filled just before.
  box->setCursorPosition(6);
  Utilities::PasteToActiveControl(&form, m_data);
  EXPECT_EQ(box->text(), QStringLiteral("abcdefbc"));
  box->setCursorPosition(0);
  Utilities::DeleteInActiveControl(&form);  // nothing selected: one character
  EXPECT_EQ(box->text(), QStringLiteral("bcdefbc"));
  // Start 2 and length 3 select "def" in "bcdefbc", which leaves "bcbc".
  box->setSelection(2, 3);
  Utilities::DeleteInActiveControl(&form);
  EXPECT_EQ(box->text(), QStringLiteral("bcbc"));
}

TEST(DragPayload, BytesOfTheTextAndTheHandle) {
  // The 31 bytes are one length byte, 16 bytes for eight UTF-16 characters with the low byte
  // first, and a tail of 14 bytes. The tail holds the four handle bytes, highest first, with zero
  // bytes around them.
  const QByteArray trash = Utilities::MakeDragPayload(QStringLiteral("to_trash"), 0x01020304);
  ASSERT_EQ(trash.size(), 31);
  EXPECT_EQ(trash[0], 8);
  // The size is passed because the literal contains zero bytes; without it the array would end at
  // the first one.
  EXPECT_EQ(trash.mid(1, 16), QByteArray("t\0o\0_\0t\0r\0a\0s\0h\0", 16));
  EXPECT_EQ(trash.mid(17), QByteArray("\0\0\0\x01\0\x02\0\x03\0\x04\0\0\0\0", 14));

  // 66051 is 0x00010203, so the handle bytes are 0, 1, 2 and 3. With no text only the length byte
  // and the tail remain, 15 bytes.
  const QByteArray empty = Utilities::MakeDragPayload(QString(), 66051);
  ASSERT_EQ(empty.size(), 15);
  EXPECT_EQ(empty, QByteArray("\0\0\0\0\0\0\x01\0\x02\0\x03\0\0\0\0", 15));

  // Round trips, a character outside Latin-1 and the longest text included.
  struct Case {
    QString text;
    quint32 handle;
  };
  // 255 characters are the most that one length byte can count. The handles with the top bit set
  // show that it survives the trip as an unsigned value.
  const std::vector<Case> cases{{QStringLiteral("from_list"), 66051},
                                {QStringLiteral("from_glint_list"), 0xFFFFFFFFu},
                                {QStringLiteral("June batch \u20AC"), 1},
                                {QString(255, QLatin1Char('z')), 0x80000000u}};
  for (const Case& c : cases) {
    const QByteArray bytes = Utilities::MakeDragPayload(c.text, c.handle);
    // Two bytes for each character and 15 fixed ones: the longest text gives 2 * 255 + 15 = 525.
    EXPECT_EQ(bytes.size(), 2 * c.text.size() + 15);
    QString text;
    quint32 handle = 0;
    Utilities::ReadDragPayload(bytes, text, handle);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(handle, c.handle);
  }

  // A text too long gives one zero byte, which reads as no text and no handle.
  const QByteArray tooLong = Utilities::MakeDragPayload(QString(256, QLatin1Char('z')), 5);
  EXPECT_EQ(tooLong, QByteArray(1, '\0'));
  // Filled beforehand so that the checks prove the reader resets both outputs, not that they were
  // empty already.
  QString text = QStringLiteral("old");
  quint32 handle = 9;
  Utilities::ReadDragPayload(tooLong, text, handle);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(handle, 0u);
  // A cut payload stops where its bytes end.
  Utilities::ReadDragPayload(trash.left(5), text, handle);
  // Five bytes are the length 8 and only two whole characters; the reader gives no text instead of
  // the partial "to".
  EXPECT_TRUE(text.isEmpty());
  Utilities::ReadDragPayload(QByteArray(), text, handle);
  EXPECT_EQ(handle, 0u);
}

TEST(DragPayload, OnlyThisProcessesOwnDragsAreAccepted) {
  const quint32 token = Utilities::DragToken();
  // A broken payload reads as handle 0, so a token of 0 would make it look like one of the
  // program's own drags.
  EXPECT_NE(token, 0u);
  EXPECT_EQ(Utilities::DragToken(), token);

  std::unique_ptr<QMimeData> data(Utilities::MakeInternalDragData(QStringLiteral("KyOleFormatImgFromList"),
                                                                   QStringLiteral("from_list")));
  ASSERT_NE(data, nullptr);
  const QString mime = QStringLiteral("application/x-KyOleFormatImgFromList");
  ASSERT_TRUE(data->hasFormat(mime));
  QString text;
  quint32 handle = 0;
  Utilities::ReadDragPayload(data->data(mime), text, handle);
  // The handle field of an internal drag carries the process token, which is what the reading side
  // compares.
  EXPECT_EQ(handle, token);

  EXPECT_TRUE(Utilities::ReadInternalDragData(data.get(), QStringLiteral("KyOleFormatImgFromList"), true, text));
  EXPECT_EQ(text, QStringLiteral("from_list"));
  // Another format, a drag from outside the program, another process's token.
  EXPECT_FALSE(Utilities::ReadInternalDragData(data.get(), QStringLiteral("KyOleFormatImgToTrash"), true, text));
  // Format and token are right here; the false argument alone, which says the drag came from
  // outside, causes the refusal. The text is emptied too, so a caller can't go on with an old one.
  EXPECT_FALSE(Utilities::ReadInternalDragData(data.get(), QStringLiteral("KyOleFormatImgFromList"), false, text));
  EXPECT_TRUE(text.isEmpty());
  EXPECT_FALSE(Utilities::ReadInternalDrop(nullptr, data.get(), QStringLiteral("KyOleFormatImgFromList"), text));
  QObject source;
  // Qt gives a drop a source object only when the drag began in the same program, so a null source
  // is refused above and this object is enough to pass.
  EXPECT_TRUE(Utilities::ReadInternalDrop(&source, data.get(), QStringLiteral("KyOleFormatImgFromList"), text));
  QMimeData foreign;
  // The right format and text with a token one too high, as a drag from another running copy could
  // have.
  foreign.setData(mime, Utilities::MakeDragPayload(QStringLiteral("from_list"), token + 1));
  EXPECT_FALSE(Utilities::ReadInternalDragData(&foreign, QStringLiteral("KyOleFormatImgFromList"), true, text));
  foreign.setData(mime, QByteArray(1, '\0'));
  EXPECT_FALSE(Utilities::ReadInternalDragData(&foreign, QStringLiteral("KyOleFormatImgFromList"), true, text));

  // The eleven formats are the program's; no other name makes a drag.
  for (const QString& name : CKyApp::clipboardFormatNames()) {
    std::unique_ptr<QMimeData> d(Utilities::MakeInternalDragData(name, QStringLiteral("t")));
    ASSERT_NE(d, nullptr) << name.toStdString();
    EXPECT_TRUE(d->hasFormat(ClipboardFormats::mimeTypeForName(name)));
  }
  // A format name outside the program's list gives a null pointer, so callers have to test the
  // result before using it.
  EXPECT_EQ(Utilities::MakeInternalDragData(QStringLiteral("text/plain"), QStringLiteral("t")), nullptr);
}

#include "CTransferData_test.moc"
