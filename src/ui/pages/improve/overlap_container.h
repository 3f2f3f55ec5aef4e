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

  QWidget* top() const { return top_; }
  QWidget* bottom() const { return bottom_; }

  /// Width: the wider child's hint; height: top's hint − overlap + bottom's hint.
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

  QWidget* top_;
  QWidget* bottom_;
  int overlap_;
};

}  // namespace quillrake::ui::improve
