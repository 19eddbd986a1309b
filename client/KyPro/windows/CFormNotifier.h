#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "controls/IFormNotifier.h"
#include "foundation/base/InstanceRegistry.h"

namespace ky {

class IDatItem;
class frmNotifier;

// An editor's collector of the validation messages of one pass. The editor's own
// fields, its listing controls and the hosted site plug-in report here; each
// message is kept under its key (the field's key, or the name the control gives)
// with the page of the window it belongs to, and the caption label of the value
// is painted red (refused) or black (valid). The label of the input for a field
// with key K is the window's child named K followed by "Label". At the end all
// messages are shown together in the notifier window.
class CFormNotifier final : public IFormNotifier {
 public:
  CFormNotifier() = default;

  // Binds the window whose labels are painted; section 0; ignore as given (a
  // multi-item edit collects nothing until Ignore is cleared).
  void Init(QWidget* form, bool ignore);
  // The page the following messages belong to.
  void MarkSection(int section) { m_section = section; }
  // Forgets every message and paints every field label of item black.
  void StartValidate(IDatItem* item);

  // Records the message under the field's key and paints the field's label red.
  void FieldInvalid(IDatField* field, const QString& msg) override;
  // Records the message under Name and paints the label red.
  void DataInvalid(const QString& Name, QObject* label, const QString& msg) override;
  // Paints the label black; a message recorded earlier in the pass stays.
  void DataClear(QObject* label) override;

  // True with section set to the page of the first message; false, section left
  // alone, when nothing was recorded.
  bool HasErrors(int& section) const;
  // The message ShowErrors shows: the one distinct text alone, or the heading and
  // every distinct text on its own indented line; empty when nothing was recorded.
  QString MessageText() const;
  // True when there was nothing to show; otherwise the notifier window shows the
  // message and false is returned.
  bool ShowErrors();

  bool Ignore() const { return m_ignore; }
  void setIgnore(bool ignore) { m_ignore = ignore; }
  void ObjectCleanup() {}

  // The window ShowErrors uses; the shared one unless another is given.
  void setWindow(frmNotifier* window) { m_window = window; }

  // The recorded keys and texts, in recording order.
  QStringList keys() const { return m_keys; }
  QStringList texts() const { return m_texts; }

  // Red for a refused value, black for a valid one; a control that shows no text
  // colour is left alone.
  static void paint(QObject* control, bool red);

 private:
  void record(const QString& key, const QString& msg);
  void paintLabel(const QString& key, bool red) const;

  InstanceCount mvarCount{"CFormNotifier"};
  QPointer<QWidget> m_form;
  int m_section = 0;
  bool m_ignore = false;
  QStringList m_keys;
  QStringList m_texts;
  std::vector<int> m_sections;
  QPointer<frmNotifier> m_window;
};

}  // namespace ky
