#pragma once

#include <QWidget>

namespace quillrake::ui::filters {

/// The played row's painted switch, 34 by 20 px. It takes no input of its own: the row around
/// it flips the toggle.
class Switch : public QWidget {
  Q_OBJECT
 public:
  explicit Switch(QWidget* parent = nullptr);
  bool is_on() const { return on_; }
  void set_on(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool on_ = false;
};

}  // namespace quillrake::ui::filters
