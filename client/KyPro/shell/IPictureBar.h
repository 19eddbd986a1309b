#pragma once

#include <memory>

namespace ky {

class CTransferData;
class CUtlArray;

// What the editors' picture selectors ask of the main window's picture bar: the
// pictures selected in the album of the tab shown, which tab that is, and the drag
// transfer object whose items an internal drag from an album carries. The main
// window implements it and is the process's picture bar while it exists.
class IPictureBar {
 public:
  virtual ~IPictureBar() = default;
  // The pictures (CUsrImg) selected in the album of the tab shown; never none.
  virtual std::shared_ptr<CUtlArray> GetSelectedImages() const = 0;
  // True while the Glintline tab is shown.
  virtual bool GlintSelected() const = 0;
  // The picture album's Add Images: the files the user picks join the album's
  // selected folder; the pictures added (or, with bAllowDuplicate, already held).
  virtual std::shared_ptr<CUtlArray> AddNewImage(bool bAllowDuplicate) = 0;
  // The transfer object of the drag under way.
  virtual CTransferData& dragData() = 0;
  // A receiver took the drop: the drag transfer object is emptied.
  virtual void DragDone() = 0;

  // The picture bar of the process, or none.
  static IPictureBar* current();
  // Installs bar; a bar going away passes itself to clear(), which leaves another
  // bar installed since in place.
  static void setCurrent(IPictureBar* bar);
  static void clear(IPictureBar* bar);
};

}  // namespace ky
