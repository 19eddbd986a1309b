#pragma once

#include <QList>
#include <QMdiArea>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/base/InstanceRegistry.h"

namespace ky {

class IDatItem;
class IForm;

// The main window's registry of the child windows and dialogs it opens, by key
// text (kind "." item key, or a fixed key for the single windows), compared
// exactly and walked in the order of registration; beside it the open batch
// windows. An item that is open in an editor is brought to the front instead of
// being opened twice, single windows exist once, and every open window is asked
// before the program ends. Windows are held through QPointer: a window that went
// away by itself reads as absent. Child windows are the contents of QMdiSubWindows
// of the main window's QMdiArea.
class FormRegistry : public QObject {
  Q_OBJECT

 public:
  // Kinds and fixed keys.
  static inline const QString kBatchManager = QStringLiteral("BatchManager");
  static inline const QString kNewBatchItem = QStringLiteral("NEW_BATCH_ITEM");
  static inline const QString kNewBatchItemStorefront = QStringLiteral("NEW_BATCH_ITEM_STOREFRONT");
  static inline const QString kInvItemEdit = QStringLiteral("InvItemEdit");
  static inline const QString kProfileItemEdit = QStringLiteral("ProfileItemEdit");
  static inline const QString kInvManager = QStringLiteral("InvManager");
  static inline const QString kInvList = QStringLiteral("InvList");
  static inline const QString kQuickPrefs = QStringLiteral("QuickPrefs");
  static inline const QString kPreferences3 = QStringLiteral("Preferences3");
  static inline const QString kProfileDeletion = QStringLiteral("ProfileDeletion");
  static inline const QString kConfirmWindow = QStringLiteral("ConfirmWindow");
  static inline const QString kTemplateChooser = QStringLiteral("TemplateChooser");
  static inline const QString kCounterChooser = QStringLiteral("CounterChooser");
  static inline const QString kSiteSelect = QStringLiteral("SiteSelect");
  static inline const QString kSiteSelect2 = QStringLiteral("SiteSelect2");
  static inline const QString kUReg = QStringLiteral("UReg");

  explicit FormRegistry(QObject* parent = nullptr);
  ~FormRegistry() override;

  // The area whose current sub-window is the active child (the one the menu commands act on).
  void setMdiArea(QMdiArea* area) { m_area = area; }
  QMdiArea* mdiArea() const { return m_area; }

  // kind "." the item's key, or the kind alone without an item.
  static QString RegistryKey(const QString& kind, const IDatItem* item);
  // The key of an item editor of a batch item: "BatchManager" "." the batch list's
  // key "." the item's key. Item keys are unique only within one batch, so the
  // batch's key is part of it; without a batch list the item's parent list counts.
  static QString BatchItemKey(const IDatItem* item, const IDatItem* batchList);

  // ----- the key table
  // Registers form under key; a key that is present gets the new window in its place.
  void RegisterForm(const QString& key, QWidget* form);
  // The window under key, or none.
  QWidget* FormOf(const QString& key) const;
  // Removes key; an absent key does nothing.
  void RemoveKey(const QString& key);
  bool Contains(const QString& key) const;
  // The keys in the order of registration.
  QStringList Keys() const;

  QWidget* GetRegisteredForm(const QString& kind, const IDatItem* item) const;
  // Removes the key of kind and item when present, unloads form, and asks for a
  // refresh of the menus.
  void CloseRegisteredForm(QWidget* form, const QString& kind, const IDatItem* item);
  // The same by the key itself.
  void CloseRegisteredKey(QWidget* form, const QString& key);
  // With openIt: out of the minimised state, shown and focused; without: nothing.
  static void doOpen(QWidget* form, bool openIt);

  // ----- batch windows
  // False (and nothing registered) when a window is open for the list's key already.
  bool AddFormBatchManager(QWidget* form, const IDatItem* batchList);
  QWidget* GetFormBatchManager(const IDatItem* batchList, bool openIt);
  void CloseFormBatchManager(QWidget* form, const IDatItem* batchList);
  // The open batch windows in the order they were opened.
  QList<QWidget*> batches() const;
  // The batch window that menu commands and drops treat as current: set when a batch
  // file is opened and by a batch window that becomes active, cleared by one that
  // closes (and reads as none once its window is gone).
  QWidget* ActiveBatch() const { return m_activeBatch.data(); }
  void setActiveBatch(QWidget* batchWindow) { m_activeBatch = batchWindow; }

  // ----- item editors; the Add operations of the batch item editors return the key
  // the editor passes back when it closes.
  QString AddFormBatchItemEdit(QWidget* form, const IDatItem* item, const IDatItem* batchList, bool newItem);
  QWidget* GetFormBatchItemEdit(const IDatItem* item, const IDatItem* batchList, bool openIt);
  void CloseFormBatchItemEdit(QWidget* form, const QString& key);
  QString AddFormBatchItemStorefrontEdit(QWidget* form, const IDatItem* item, const IDatItem* batchList,
                                         bool newItem);
  QWidget* GetFormBatchItemStorefrontEdit(const IDatItem* item, const IDatItem* batchList, bool openIt);
  void CloseFormBatchItemStorefrontEdit(QWidget* form, const QString& key);
  void AddFormInvItemEdit(QWidget* form, const IDatItem* item);
  QWidget* GetFormInvItemEdit(const IDatItem* item, bool openIt);
  void CloseFormInvItemEdit(QWidget* form, const QString& key);
  void AddFormProfileItemEdit(QWidget* form, const IDatItem* item);
  QWidget* GetFormProfileItemEdit(const IDatItem* item, bool openIt);
  void CloseFormProfileItemEdit(QWidget* form, const IDatItem* item);

  // ----- single windows under their fixed keys: the registered one, else (with
  // createIt) a new one from create, registered.
  using Factory = std::function<QWidget*()>;
  QWidget* GetSingleForm(const QString& key, bool createIt, const Factory& create);
  void CloseSingleForm(QWidget* form, const QString& key);
  // Removes the inventory manager's key only; the window unloads itself.
  void CloseFormInvManager() { RemoveKey(kInvManager); }

  // ----- routing and shut-down
  // The active child of the area, and the same seen as IForm (none when it is not one).
  QWidget* ActiveChild() const;
  IForm* ActiveIForm() const;
  // True when some registered window refuses to close: asked in the order of
  // registration, stopping at the first refusal. A window whose answer fails (it
  // throws) counts as a refusal; a window without IForm is skipped.
  bool CancelExit(bool askUser);

  // The counter of new batch items: starts at 0 and only grows.
  qint32 NewItemCounter() const { return m_newItemCounter; }

 signals:
  // A window was closed: the child commands stay disabled until the menus are refreshed.
  void RefreshMenus(bool disableChildCommands);

 private:
  using Entry = std::pair<QString, QPointer<QWidget>>;
  QString addItemEditor(QWidget* form, const IDatItem* item, const IDatItem* batchList, bool newItem,
                        const QString& newKind);
  QWidget* getByKey(const QString& key, bool openIt) const;
  static void unload(QWidget* form);

  std::vector<Entry> m_forms;
  std::vector<Entry> m_batches;
  qint32 m_newItemCounter = 0;
  QPointer<QMdiArea> m_area;
  QPointer<QWidget> m_activeBatch;
  InstanceCount mvarCount{"FormRegistry"};
};

}  // namespace ky
