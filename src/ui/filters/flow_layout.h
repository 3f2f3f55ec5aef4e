#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

namespace quillrake::ui::filters {

/// A wrapping layout: items at their preferred sizes from left to right in insertion order, a
/// new line when the next item would pass the right edge (unless the line is still empty), one
/// gap of `spacing` between items and between lines, no margins; its height follows its width.
/// Hidden items take no place.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 5);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  /// The item at `index`; null outside the items.
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  /// The largest minimum size among the items, widths and heights taken apart.
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

  /// The height the items take in `rect`; places them unless `measure_only`.
  int place(const QRect& rect, bool measure_only) const;

 private:
  QList<QLayoutItem*> items_;
  int gap_;
};

}  // namespace quillrake::ui::filters
