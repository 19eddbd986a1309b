#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "foundation/base/InstanceRegistry.h"

class QToolButton;

namespace ky {

class ISpellChecker;

// The spell button of the item editors: a green button, or a red one after the
// description changed, that runs the spell checker on its text box. Without an
// installed checker a text cannot be checked, and the button says so.
class SpellButton : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kNoErrors = QStringLiteral("No spelling errors found.");
  static inline const QString kNoChecker =
      QStringLiteral("The spell checker is not installed, so the text cannot be checked.");

  explicit SpellButton(QWidget* parent = nullptr);
  ~SpellButton() override;

  // The text box whose text the check reads (a line edit, text edit or plain text edit).
  QWidget* Window() const { return m_window; }
  void setWindow(QWidget* textBox) { m_window = textBox; }
  bool Red() const { return m_red; }
  void setRed(bool red);
  // True while a check runs.
  bool Spelling() const { return m_spelling; }
  // Whether a checker was made with the button.
  bool HasChecker() const { return m_checker != nullptr; }

  // A click on either button.
  void Check();

  QToolButton* greenButton() const { return m_green; }
  QToolButton* redButton() const { return m_red_button; }

 private:
  QString windowText() const;

  QPointer<QWidget> m_window;
  std::unique_ptr<ISpellChecker> m_checker;
  bool m_red = false;
  bool m_spelling = false;
  QToolButton* m_green = nullptr;
  QToolButton* m_red_button = nullptr;
  InstanceCount mvarCount{"SpellButton"};
};

}  // namespace ky
