#pragma once

#include <QLabel>
#include <QString>

// A grid cell: a plain-text label that may be clickable. A press emits clicked() before the
// label handles it as any label would; the slot may close (and so destroy) the grid, and a
// press reaching a label that is being destroyed is ignored.
namespace quillrake::ui::hand_lists {

class CellLabel : public QLabel {
  Q_OBJECT

 public:
  explicit CellLabel(const QString& text, QWidget* parent = nullptr);
  ~CellLabel() override;

  /// A clickable label shows a pointing-hand cursor and emits clicked() on a left press.
  void set_clickable(bool clickable);
  bool clickable() const { return clickable_; }

 Q_SIGNALS:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool clickable_ = false;
  bool destroying_ = false;
};

}  // namespace quillrake::ui::hand_lists
