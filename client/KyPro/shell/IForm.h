#pragma once

#include <QString>
#include <QtGlobal>

namespace ky {

class CTransferData;

// The contract of every child window of the main window: the main window routes
// the File and Edit commands to the active child through it and asks each open
// window whether it may close. A child window is a QWidget that also implements
// IForm; the main window itself implements it and keeps the defaults.
class IForm {
 public:
  // The menu bits of GetMenuInfo's availOpt; higher bits are ignored.
  static constexpr qint32 kMenuCut = 1;
  static constexpr qint32 kMenuCopy = 2;
  static constexpr qint32 kMenuPaste = 4;
  static constexpr qint32 kMenuDelete = 8;
  static constexpr qint32 kMenuSave = 16;
  static constexpr qint32 kMenuEditBatchListing = 32;
  static constexpr qint32 kMenuCloseBatch = 64;
  static constexpr qint32 kMenuChangeSite = 128;

  virtual ~IForm() = default;

  // The document commands. A window without a document (most of them) keeps these
  // defaults: no command applies and each does nothing.
  // Which commands apply now (availOpt, a set of the bits above) and the kind of
  // object selected ("Batch Item", "Inventory Item", "Profile").
  virtual void GetMenuInfo(CTransferData& data, QString& objectName, qint32& availOpt);
  // Puts the selection into the transfer object (items, proxies or text).
  virtual void EditMenuCopy(CTransferData&) {}
  // Pastes the transfer object's content.
  virtual void EditMenuPaste(CTransferData&) {}
  virtual void EditMenuDelete() {}
  virtual void FileSave() {}
  // bFromSaveAsMenu: the user chose Save Batch As.
  virtual void FileSaveAs(bool /*bFromSaveAsMenu*/) {}
  // Closes the document through the window's own unload check.
  virtual void FileClose() {}
  // True when the window refuses to close. With askUser it may ask the user (save,
  // discard, cancel); without, it answers from its state alone (true while unsaved
  // changes exist).
  virtual bool CancelExit(bool askUser) = 0;
};

inline void IForm::GetMenuInfo(CTransferData&, QString& objectName, qint32& availOpt) {
  objectName.clear();
  availOpt = 0;
}

}  // namespace ky
