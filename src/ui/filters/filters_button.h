#pragma once

#include <QAbstractButton>

namespace quillrake::ui::filters {

/// The checkable "Filters" toggle with a funnel icon and a count badge. The owner toggles its
/// panel with it and keeps its checked state equal to the panel's visibility.
class FiltersButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit FiltersButton(QWidget* parent = nullptr);

  /// The badge's number; 0 hides it.
  void set_count(int n);
  int count() const { return count_; }

  /// 33 + the word in 13 px semibold + 14; with a badge, plus 7 + the badge's width (the larger
  /// of 18 and the number in 11 px bold + 10).
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int word_width() const;
  int badge_width() const;
  int count_ = 0;
};

}  // namespace quillrake::ui::filters
