#pragma once

#include <QListWidget>
#include <QString>

namespace ky::test {

// Selects the site of that name in a site dialog's list, as a click does.
template <class SiteDialog>
void chooseSite(SiteDialog& dialog, const QString& name) {
  QListWidget* l = dialog.siteList();
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->text() == name) {
      l->setCurrentRow(i);
      l->item(i)->setSelected(true);
    }
}

}  // namespace ky::test
