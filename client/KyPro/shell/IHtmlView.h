#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace ky {

// A read-only view of an HTML page that came from the web service or a file the
// service sent. Scripts do not run and nothing outside the page is loaded: no local
// files, no network. Windows hold it through this interface, so that their logic is
// tested without a browser.
class IHtmlView {
 public:
  virtual ~IHtmlView() = default;
  virtual QWidget* widget() = 0;
  virtual void setHtml(const QString& html) = 0;
  // The page's text as shown (the tests read it).
  virtual QString plainText() const = 0;
  // True while the view cannot take a page yet (a browser still starting); the
  // text browser never is.
  virtual bool Busy() const { return false; }

  using Factory = std::function<std::unique_ptr<IHtmlView>(QWidget* parent)>;
  // The views the windows make: a text browser unless another factory was installed.
  static std::unique_ptr<IHtmlView> create(QWidget* parent);
  // Installs a factory; an empty one restores the text browser.
  static void setFactory(Factory factory);
};

}  // namespace ky
