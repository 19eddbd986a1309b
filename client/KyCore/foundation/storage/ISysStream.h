#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "foundation/base/KyObject.h"

namespace ky {

class ISysStorage;
class CSysStorageBaseStream;

// One view on a named text stream of a storage. Several views of the same stream
// share one text: what one view sets is what every other view reads. Members never
// throw; a failure gives false (or the empty text) and is written to the log.
class ISysStream : public KyObject {
 public:
  // The kind asked for when a stream is opened. Only Binary is a real stream; the
  // others hold nothing and cannot be opened.
  enum Kind { Binary = 0, Image = 1, Text = 2, XMLDom = 3, XMLPipe = 4 };

  // The owning storage; null once the view or its storage is finalized.
  virtual ISysStorage* Storage() const = 0;
  // The stream's key in its storage ("name" or "folder/name").
  virtual QString key() const = 0;
  // The shared text, read from the storage first when it was not loaded yet. The
  // empty text when the read fails or the view is finalized (*ok tells which).
  virtual QString contents(bool* ok = nullptr) = 0;
  // Replaces the shared text in memory; nothing is written until WriteContents.
  virtual bool setContents(const QString& text) = 0;
  // Reads the text from the storage again. A stream the storage does not hold yet
  // reads as the empty text.
  virtual bool ReadContents() = 0;
  // Writes the shared text to the storage, tells the other views of the stream to
  // refresh and lets the storage refresh (commit, or mark it pending in an update).
  virtual bool WriteContents() = 0;
  // A new view of the given kind on the same stream; null when the stream is gone.
  virtual std::shared_ptr<ISysStream> GetAs(int kind) = 0;
  // Detaches the view; a second call does nothing.
  virtual void Finalize() = 0;
  // Raises the change event.
  virtual void INTRaiseRefresh() = 0;
  // Binds the new view to its shared stream; only the storage calls it.
  virtual void INTInit(const std::shared_ptr<CSysStorageBaseStream>& stream) = 0;

  // The change event: another view wrote the stream, or the stream was deleted.
  void setOnRefresh(std::function<void()> handler) { m_onRefresh = std::move(handler); }

 protected:
  void raiseRefresh() {
    if (m_onRefresh) m_onRefresh();
  }

 private:
  std::function<void()> m_onRefresh;
};

using SysStreamRef = std::shared_ptr<ISysStream>;

}  // namespace ky
