#pragma once

#include <QAbstractButton>
#include <QFont>
#include <vector>

namespace quillrake::ui::card_kit {

/// The card kit's button: a rounded frame sized to its label, primary (green) or plain. It shows
/// a focus ring only when focus came from the keyboard (Tab, Backtab or a shortcut), never after
/// a click; a disabled button draws at 0.45 opacity and has no pointer look. A left click, or
/// Space while focused, emits `clicked`.
class CssButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CssButton(const QString& label, bool primary = false, QWidget* parent = nullptr);

  bool primary() const { return primary_; }
  /// Whether the focus ring shows now.
  bool shows_focus_ring() const { return hasFocus() && keyboard_focus_; }
  /// Whether the pointer look shows now: the pointer is over the enabled button.
  bool under_pointer() const { return hovered_ && isEnabled(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

  /// The 2 px BLUE ring inset by 1 px, radius 6, when `shows_focus_ring()`.
  void paint_focus_ring(QPainter& p) const;

  /// The font the label is measured and drawn with.
  QFont font_;
  /// Set when focus came from Tab, Backtab or a shortcut; cleared on any other focus and on
  /// focus-out.
  bool keyboard_focus_ = false;

 private:
  bool primary_;
  bool hovered_ = false;
};

/// A row of `buttons` packed to the left: 10 px above, 8 px between, each aligned to the top.
QWidget* button_row(const std::vector<QWidget*>& buttons);

}  // namespace quillrake::ui::card_kit
