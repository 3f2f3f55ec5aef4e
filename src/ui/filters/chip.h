#pragma once

#include <QAbstractButton>
#include <QString>

namespace quillrake::ui::filters {

/// One option of a filter: a checkable, painted button with an optional count beside (or, for a
/// position chip, under) its label. A faded chip that is not checked is drawn at 45 % opacity
/// and can still be picked. The focus ring shows only for focus that came from Tab.
class Chip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Chip(const QString& label, bool position = false, QWidget* parent = nullptr);

  /// The dimmer count text and whether the chip is drawn faded; nothing happens when both are
  /// unchanged.
  void set_count(const QString& text, bool faded);
  QString count_text() const { return count_; }
  bool faded() const { return faded_; }
  bool is_position() const { return position_; }
  bool keyboard_focus() const { return keyboard_focus_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool position_;
  QString count_;
  bool faded_ = false;
  bool keyboard_focus_ = false;
};

}  // namespace quillrake::ui::filters
