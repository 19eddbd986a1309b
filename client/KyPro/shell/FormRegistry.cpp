/*
 * Keeps the open windows in a list under text keys built from a window kind and a data item, so
 * that a second request finds the window already open. Add methods store a window, Get methods
 * look it up and can bring it up, and the Close methods end in CloseRegisteredKey, which drops the
 * key, unloads the window and has the menus refreshed. Batch windows stand in a second list as
 * well, which refuses two live windows for one batch list. On shut-down CancelExit asks the
 * registered windows in order whether they object.
 */
#include "shell/FormRegistry.h"

#include <QMdiSubWindow>
#include <algorithm>
#include <exception>

#include "foundation/base/DebugSink.h"
#include "foundation/records/IDatItem.h"
#include "shell/IForm.h"
#include "shell/Utilities.h"

namespace ky {
namespace {

template <class Entries>
auto findKey(Entries& entries, const QString& key) {
  // A linear search that serves const and non-const lists alike. The entries stay in the order of
  // registration, which Keys(), batches() and CancelExit() follow.
  return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
}

}  // namespace

FormRegistry::FormRegistry(QObject* parent) : QObject(parent) {}
FormRegistry::~FormRegistry() = default;

QString FormRegistry::RegistryKey(const QString& kind, const IDatItem* item) {
  // Kind "A" with an item whose key is "7" gives "A.7"; without an item the key is "A" alone.
  return item ? kind + QLatin1Char('.') + item->key() : kind;
}

QString FormRegistry::BatchItemKey(const IDatItem* item, const IDatItem* batchList) {
  if (!item) return kBatchManager;
  // A list passed in goes before the item's parent. List "5" and item "2" give the batch manager
  // kind followed by ".5.2".
  const IDatItem* list = batchList ? batchList : item->Parent();
  if (!list) {
    kyErr(QStringLiteral("The editor of batch item %1 was opened without its batch list").arg(item->key()));
    // Without a list the editor still gets a key, from the item alone, and the problem is logged.
    return RegistryKey(kBatchManager, item);
  }
  return RegistryKey(kBatchManager, list) + QLatin1Char('.') + item->key();
}

void FormRegistry::RegisterForm(const QString& key, QWidget* form) {
  auto it = findKey(m_forms, key);
  if (it != m_forms.end()) {
    // Registering a key again puts the new window in the old one's place in the order; the former
    // window is neither hidden nor deleted.
    it->second = form;
  } else {
    m_forms.emplace_back(key, form);
  }
}

QWidget* FormRegistry::FormOf(const QString& key) const {
  auto it = findKey(m_forms, key);
  // Null means either an unknown key or an entry whose window is gone. Contains() tells them
  // apart, as it looks at the entry alone.
  return it == m_forms.end() ? nullptr : it->second.data();
}

void FormRegistry::RemoveKey(const QString& key) {
  auto it = findKey(m_forms, key);
  if (it != m_forms.end()) m_forms.erase(it);
}

bool FormRegistry::Contains(const QString& key) const { return findKey(m_forms, key) != m_forms.end(); }

QStringList FormRegistry::Keys() const {
  QStringList keys;
  for (const Entry& e : m_forms) keys << e.first;
  return keys;
}

QWidget* FormRegistry::GetRegisteredForm(const QString& kind, const IDatItem* item) const {
  return FormOf(RegistryKey(kind, item));
}

void FormRegistry::CloseRegisteredForm(QWidget* form, const QString& kind, const IDatItem* item) {
  CloseRegisteredKey(form, RegistryKey(kind, item));
}

void FormRegistry::CloseRegisteredKey(QWidget* form, const QString& key) {
  // The key goes first, so that handlers of RefreshMenus no longer find the window under it. It is
  // removed even when form is null.
  RemoveKey(key);
  unload(form);
  emit RefreshMenus(true);
}

void FormRegistry::unload(QWidget* form) {
  if (!form) return;
  // Inside the MDI area the form sits in a QMdiSubWindow; that frame is removed and takes the form
  // with it as its child, or an empty frame would stay behind.
  auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
  QWidget* window = sub ? static_cast<QWidget*>(sub) : form;
  window->hide();
  // Later, so that a window may ask for its own unloading from its close handling.
  window->deleteLater();
}

void FormRegistry::doOpen(QWidget* form, bool openIt) {
  if (openIt) Utilities::BringFormUp(form);
}

QWidget* FormRegistry::getByKey(const QString& key, bool openIt) const {
  QWidget* form = FormOf(key);
  if (form) doOpen(form, openIt);
  return form;
}

// ----- batch windows

bool FormRegistry::AddFormBatchManager(QWidget* form, const IDatItem* batchList) {
  const QString key = RegistryKey(kBatchManager, batchList);
  auto open = findKey(m_batches, key);
  // An entry blocks a new window only while its own window lives.
  if (open != m_batches.end() && open->second) {
    kyErr(QStringLiteral("A batch window is open for %1 already").arg(key));
    return false;
  }
  if (open != m_batches.end()) m_batches.erase(open);  // its window went away without closing
  RegisterForm(key, form);
  m_batches.emplace_back(key, form);
  return true;
}

QWidget* FormRegistry::GetFormBatchManager(const IDatItem* batchList, bool openIt) {
  return getByKey(RegistryKey(kBatchManager, batchList), openIt);
}

void FormRegistry::CloseFormBatchManager(QWidget* form, const IDatItem* batchList) {
  const QString key = RegistryKey(kBatchManager, batchList);
  CloseRegisteredKey(form, key);
  // The window is deleted later and so still lives at this point; if its entry stayed,
  // AddFormBatchManager could refuse to open the same list again.
  auto open = findKey(m_batches, key);
  if (open != m_batches.end()) m_batches.erase(open);
}

QList<QWidget*> FormRegistry::batches() const {
  QList<QWidget*> windows;
  for (const Entry& e : m_batches) {
    if (e.second) windows << e.second.data();
  }
  return windows;
}

// ----- item editors

QString FormRegistry::addItemEditor(QWidget* form, const IDatItem* item, const IDatItem* batchList, bool newItem,
                                    const QString& newKind) {
  QString key;
  if (newItem) {
    // A new item is told apart by a running number: at counter 3 the key is newKind followed by 3,
    // and the next one gets 4. Two new items can thus be edited side by side.
    key = newKind + QString::number(m_newItemCounter);
    ++m_newItemCounter;
  } else {
    key = BatchItemKey(item, batchList);
  }
  RegisterForm(key, form);
  return key;
}

QString FormRegistry::AddFormBatchItemEdit(QWidget* form, const IDatItem* item, const IDatItem* batchList,
                                           bool newItem) {
  return addItemEditor(form, item, batchList, newItem, kNewBatchItem);
}

QWidget* FormRegistry::GetFormBatchItemEdit(const IDatItem* item, const IDatItem* batchList, bool openIt) {
  return getByKey(BatchItemKey(item, batchList), openIt);
}

// The caller passes the key that the Add method returned, since a numbered key of a new item
// cannot be built again from the item.
void FormRegistry::CloseFormBatchItemEdit(QWidget* form, const QString& key) { CloseRegisteredKey(form, key); }

QString FormRegistry::AddFormBatchItemStorefrontEdit(QWidget* form, const IDatItem* item, const IDatItem* batchList,
                                                     bool newItem) {
  return addItemEditor(form, item, batchList, newItem, kNewBatchItemStorefront);
}

QWidget* FormRegistry::GetFormBatchItemStorefrontEdit(const IDatItem* item, const IDatItem* batchList, bool openIt) {
  // For existing items this is the same key as for the plain batch item editor, so either editor
  // is found here; the two differ just in the prefix for new items.
  return getByKey(BatchItemKey(item, batchList), openIt);
}

void FormRegistry::CloseFormBatchItemStorefrontEdit(QWidget* form, const QString& key) {
  CloseRegisteredKey(form, key);
}

void FormRegistry::AddFormInvItemEdit(QWidget* form, const IDatItem* item) {
  RegisterForm(RegistryKey(kInvItemEdit, item), form);
}

QWidget* FormRegistry::GetFormInvItemEdit(const IDatItem* item, bool openIt) {
  return getByKey(RegistryKey(kInvItemEdit, item), openIt);
}

void FormRegistry::CloseFormInvItemEdit(QWidget* form, const QString& key) { CloseRegisteredKey(form, key); }

void FormRegistry::AddFormProfileItemEdit(QWidget* form, const IDatItem* item) {
  RegisterForm(RegistryKey(kProfileItemEdit, item), form);
}

QWidget* FormRegistry::GetFormProfileItemEdit(const IDatItem* item, bool openIt) {
  return getByKey(RegistryKey(kProfileItemEdit, item), openIt);
}

void FormRegistry::CloseFormProfileItemEdit(QWidget* form, const IDatItem* item) {
  CloseRegisteredForm(form, kProfileItemEdit, item);
}

// ----- single windows

QWidget* FormRegistry::GetSingleForm(const QString& key, bool createIt, const Factory& create) {
  if (QWidget* form = FormOf(key)) return form;
  if (!createIt || !create) return nullptr;
  QWidget* form = create();
  // A factory that returns null leaves no entry, so the next call tries again.
  if (form) RegisterForm(key, form);
  return form;
}

void FormRegistry::CloseSingleForm(QWidget* form, const QString& key) { CloseRegisteredKey(form, key); }

// ----- routing and shut-down

QWidget* FormRegistry::ActiveChild() const {
  if (!m_area) return nullptr;
  QMdiSubWindow* sub = m_area->currentSubWindow();
  return sub ? sub->widget() : nullptr;
}

// The cast gives null both when no window is active and when the active one does not implement
// IForm.
IForm* FormRegistry::ActiveIForm() const { return dynamic_cast<IForm*>(ActiveChild()); }

bool FormRegistry::CancelExit(bool askUser) {
  // A copy: a window may open or close others while it is asked.
  const std::vector<Entry> forms = m_forms;
  for (const Entry& e : forms) {
    // The pointer is read when the window's turn comes; one destroyed since the copy was made
    // comes out as null and is skipped by the cast below.
    QWidget* window = e.second.data();
    auto* form = dynamic_cast<IForm*>(window);
    if (!form) continue;
    try {
      // True means that the exit is called off; the first window to object ends the round and the
      // rest are not asked.
      if (form->CancelExit(askUser)) return true;
    } catch (const std::exception& ex) {
      kyErr(QStringLiteral("The window %1 could not answer whether it may close (%2); the program stays open")
                .arg(e.first, QString::fromLocal8Bit(ex.what())));
      // A window that throws has given no answer, which counts as an objection: the program stays
      // open rather than closing over it.
      return true;
    } catch (...) {
      kyErr(QStringLiteral("The window %1 could not answer whether it may close; the program stays open").arg(e.first));
      return true;
    }
  }
  return false;
}

}  // namespace ky
