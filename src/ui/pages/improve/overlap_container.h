#pragma once

#include <QWidget>

namespace quillrake::ui::improve {

/// Places two children by hand so that the bottom `overlap` pixels of `top` lie over the top
/// edge of `bottom`, both visible and `top` painted above: the Leaks page's view pills sitting
/// half over their card. A layout cannot overlap its items, hence the hand placing. Both take
/// the container's width; `top` its own hint height, `bottom` the rest.
class OverlapContainer : public QWidget {
  Q_OBJECT
 public:
  OverlapContainer(QWidget* top, QWidget* bottom, int overlap, QWidget* parent = nullptr);
  /// Without `bottom` yet: it is made with the container as its parent and handed over with
  /// set_bottom, so a large styled tree never moves into the container (a move polishes all of
  /// it again).
  OverlapContainer(QWidget* top, int overlap, QWidget* parent = nullptr);

  /// Shows `bottom` (made here or elsewhere) below `top`. One shown before stays a hidden child:
  /// switching back to it shows it again without building or moving it.
  void set_bottom(QWidget* bottom);
  /// Puts `top` in the place of the current one, which goes at the next turn of the event loop
  /// (the click that led here may come from it).
  void set_top(QWidget* top);

  QWidget* top() const { return top_; }
  QWidget* bottom() const { return bottom_; }

  /// Width: the wider child's hint; height: top's hint − overlap + bottom's hint (top's alone
  /// before set_bottom).
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  /// Offered when `bottom` offers it.
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void place();
  /// Shows a child just set as top or bottom, placed, with top above.
  void adopt(QWidget* child);
  static void show_with_container(QWidget* child);

  QWidget* top_;
  QWidget* bottom_ = nullptr;
  int overlap_;
};

}  // namespace quillrake::ui::improve
