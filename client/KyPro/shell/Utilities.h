#pragma once

#include <QByteArray>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "foundation/base/KyObject.h"
#include "foundation/base/Variant.h"
#include "foundation/records/IDatItem.h"

class QAbstractItemView;
class QLineEdit;
class QMimeData;
class QObject;
class QWidget;

namespace ky {

class CTransferData;
class IAllocItem;
class IDatField;

// The main program's shared window routines (distinct from the core's routines of
// foundation/host/Utilities.h): the chores of an editor, sort keys of table columns,
// texts of fields, the pounds-and-ounces weight inputs, upload status words, the
// release of items, table-row proxies, picture-file checks, the multi-selection of
// list views by mouse, the private text buffer and the drag payload. None of them
// throws: each answers with its neutral value (false, none, -1, an empty text).
class Utilities {
 public:
  // ----- editors
  // A line edit or text edit gets its whole text selected; other controls: nothing.
  static void SelectAllText(QWidget* control);
  // A line edit or text edit gets the caret after its last character.
  static void CaretToEnd(QWidget* control);
  // Validates and sets the field's value from text: accepted gives the field's
  // value text; refused gives text unchanged and clears ok.
  static QString SetFieldText(IDatField* field, const QString& text, bool& ok);
  // The field's value text; strip asks a text field for its stripped form.
  static QString FieldText(IDatField* field, bool strip);
  // A line edit's maximum length: maxLen, or the field's own when maxLen is -1.
  static void SetControlLength(QWidget* control, IDatField* field, int maxLen);
  // IForm::GetMenuInfo of the item editors: Cut, Copy and Delete, and Paste when the
  // transfer object holds text. objectName is not changed.
  static void EditorMenuInfo(QWidget* form, CTransferData& transfer, QString& objectName, qint32& availOpt);
  static void CopyFromActiveControl(QWidget* form, CTransferData& transfer);
  static void PasteToActiveControl(QWidget* form, CTransferData& transfer);
  // A line edit or text edit loses its selection, or the character after the caret
  // when nothing is selected.
  static void DeleteInActiveControl(QWidget* form);
  // IForm::CancelExit of the item editors: true when the editor refuses to close.
  // A modified item refuses without askUser; with it the editor is brought up and
  // the user decides. An editor without an item holds nothing unsaved and closes.
  static bool EditorCancelExit(QWidget* form, const IDatItem* item, bool askUser);
  // True when the editor may close: nothing of item and items is modified, or the
  // user answers Yes to the exit question.
  static bool ConfirmExitIfModified(const IDatItem* item, const std::vector<const IDatItem*>& items = {});
  // The title and text of the exit question.
  static QString ExitQuestionTitle();
  static QString ExitQuestionText();

  // Brings a child window up: out of the minimised state, shown, active and focused.
  static void BringFormUp(QWidget* form);
  // The class name of a window without its namespace ("frmBatchItemEdit").
  static QString FormTypeName(const QObject* form);
  // True for the four item editors, whose text goes through the system clipboard.
  static bool IsItemEditor(const QWidget* form);

  // ----- sort keys: texts whose plain order (code unit by code unit) is the values' order
  // "0" or "1" and ten digits; negative values (which the tables may hold as well)
  // are "-" and ten digits of 10^10 + value, so that they come first and in order.
  static QString LongSortKey(qint32 value);
  // Eighteen characters for zero and more ("000...5.00"); a negative amount is "-"
  // and nineteen characters of the complement, so that it comes first and in order.
  static QString MoneySortKey(Money value);
  // "yyyymmddhhmm"; empty for a date that cannot be shown.
  static QString DateSortKey(DateValue date);

  // A numeric text gives its whole-number value; otherwise the value of the digits
  // at its end; -1 when there are none or on an error.
  static qint32 TrailingNumber(const QString& text);

  // Version 1 (a template that is not fully customisable) puts "* " in front of name.
  static QString MarkTemplate(QString& name, qint32 version);
  static QString StripTemplateMark(const QString& name);

  // Upload status word of a batch item -> its caption, and back.
  static QString SyncStatusCaption(const QString& word);
  static QString SyncStatusKey(const QString& caption);

  // ----- items
  // Batch and inventory items (by class name) go back to the item allocator unless
  // it is freeing items itself; other objects run their ObjectCleanup. Always none.
  static ObjectRef ReleaseItem(const ObjectRef& obj);
  static ObjectRef ReplaceObject(const ObjectRef& oldObj, ObjectRef newObj);
  // The item a table-row proxy ("i,<folder>,<key>,<file key>" for kind 7, "b,...,
  // <key>,<file key>" for kind 8) names, lent by the allocator (the application's
  // item factory in the first form) with lockType; none when the proxy does not fit.
  static DatItemRef ProxyToItem(const QString& proxy, qint32 kind, qint32 lockType);
  static DatItemRef ProxyToItem(IAllocItem& allocator, const QString& proxy, qint32 kind, qint32 lockType);

  // ----- values
  static bool IsBlank(const QString& value);
  // A trimmed numeric text without fractional part (a sign and an exponent allowed).
  static bool IsWholeNumber(const QString& value);
  // 0 when b is 0, else the quotient rounded down.
  static qint32 FloorDiv(qint32 a, qint32 b);

  // ----- weights: one decimal pounds box, or a pair of pounds and ounces boxes
  // (field name "weight_lbs_oz").
  static bool IsWeightText(const QString& text);
  // True when a value is invalid (nothing changed then).
  static bool ConvertWeight(const QString& fieldName, QString& weight, QString& pounds, QString& ounces);
  // ConvertWeight on the boxes' texts with a message at a failure (true); on success
  // the boxes get the computed texts (false). A call during a call does nothing.
  static bool CheckWeightFields(const QString& fieldName, QLineEdit* weight, QLineEdit* pounds, QLineEdit* ounces);
  // ConvertWeight from the weight box into the pounds and ounces boxes, silently.
  static void SplitWeight(const QString& fieldName, QLineEdit* weight, QLineEdit* pounds, QLineEdit* ounces);

  // Whether the web service's zone (US Pacific) keeps summer time on the date (the
  // day as a whole: the day the clocks go forward counts as summer, the day they go
  // back does not), by the time-zone database.
  static bool IsSummerTime(DateValue date);

  // ----- files
  static bool FileExists(const QString& path);
  // An existing file named .jpeg, .jpg or .png (any case).
  static bool IsImageFileName(const QString& path);
  // An existing picture file of an accepted kind of at most kMaxImageBytes; otherwise
  // a message says what is wrong.
  static bool IsValidImageFile(const QString& path);
  static constexpr qint64 kMaxImageBytes = 358400;
  // Dropped files: false as soon as one fails IsValidImageFile; true without files.
  static bool AllImageFilesValid(const QMimeData* data);
  // Dropped files: true as soon as one passes IsImageFileName.
  static bool HasImageFile(const QMimeData* data);
  // The file decodes as a JPEG or PNG picture, whatever its name says; otherwise a
  // message says it cannot be imported.
  static bool IsDecodableImageFile(const QString& path);
  // Dropped files: false as soon as one fails IsDecodableImageFile; true without files.
  static bool AllImageFilesDecode(const QMimeData* data);
  // The answer of a file dialog with several files: a folder and names separated
  // by NUL characters, or one path. None for an empty text.
  static std::optional<QStringList> SplitFileList(const QString& text);

  // ----- multi-selection by mouse in a list view (rows of the view's model; an
  // invalid index is a click on empty space). The callers keep pending between the
  // mouse-down and the mouse-up.
  // Codes: 0 the clicked row became the selection, 1 kept, 2 nothing clicked or error.
  static int DownNormal(const QModelIndex& item, QAbstractItemView* view, qint32& pending);
  static int DownControl(const QModelIndex& item, QAbstractItemView* view, qint32& pending);
  static int DownShift(const QModelIndex& item, QAbstractItemView* view, qint32& anchor);
  static void UpNormal(const QModelIndex& item, QAbstractItemView* view, qint32 pending, int downIndex, bool& same);
  static void UpControl(const QModelIndex& item, QAbstractItemView* view, qint32 pending, bool toggle);

  // ----- private text buffer: where text goes while no item editor is active
  static void SetPrivateText(const QString& text);
  static void ClearPrivateText();
  static QString GetPrivateText();

  // ----- drag payload
  // The text's length as one byte, the text in UTF-16 little-endian, then the four
  // bytes of handle (highest first) at every other byte; 2n + 15 bytes in all. A
  // text over 255 characters gives a single zero byte.
  static QByteArray MakeDragPayload(const QString& text, quint32 handle);
  static void ReadDragPayload(const QByteArray& bytes, QString& text, quint32& handle);
  // The process's own drag token: a random number, never 0, written where the
  // payload names the source main window.
  static quint32 DragToken();
  // A drag's data: the payload of text and this process's token under the MIME type
  // of formatName (one of the program's clipboard formats). None for an unknown name.
  static QMimeData* MakeInternalDragData(const QString& formatName, const QString& text);
  // The payload's text when data carries formatName from this process: the drag
  // comes from this program (fromThisProgram, see below) and its token is ours.
  static bool ReadInternalDragData(const QMimeData* data, const QString& formatName, bool fromThisProgram,
                                   QString& text);
  // The same for a drag event: a drag that does not start in this program has no source.
  static bool ReadInternalDrop(const QObject* dragSource, const QMimeData* data, const QString& formatName,
                               QString& text);
};

}  // namespace ky
