#pragma once

#include <QDialog>
#include <QString>

// The stand-in dialogs of the onboarding, update and support pieces until those land: a modal
// box with a title, a line of text and a Close button.
namespace quillrake::ui::placeholders {

class PlainBox : public QDialog {
  Q_OBJECT
 public:
  PlainBox(const QString& title, const QString& text, QWidget* parent = nullptr);

  /// The text shown.
  QString text() const { return text_; }

 private:
  QString text_;
};

}  // namespace quillrake::ui::placeholders
