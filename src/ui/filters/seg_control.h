#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace quillrake::ui::filters {

/// A painted row of segments, one per option, for a one-value filter. Input only asks for a
/// value (`picked`); the owner shows it with set_value(), so the control never changes its own
/// value.
class SegControl : public QWidget {
  Q_OBJECT
 public:
  /// (value, label) pairs; the value starts at the first option.
  explicit SegControl(std::vector<std::pair<QString, QString>> options, QWidget* parent = nullptr);

  QString value() const { return value_; }
  /// Shows `value` without signalling.
  void set_value(const QString& value);
  /// Segment `index`'s rectangle: the widget inset by 3 px, in equal parts 2 px apart.
  QRectF segment_rect(int index) const;
  /// The segment under the pointer, or -1.
  int hovered() const { return hovered_; }
  bool keyboard_focus() const { return keyboard_focus_; }

 Q_SIGNALS:
  void picked(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int segment_at(QPointF point) const;
  int current_index() const;

  std::vector<std::pair<QString, QString>> options_;
  QString value_;
  int hovered_ = -1;
  bool keyboard_focus_ = false;
};

}  // namespace quillrake::ui::filters
