#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace quillrake::ui::card_kit {

/// One line of markers and texts under a rate bar: the "before" ring, the "now" dot and the
/// target's dot, each followed by its text. Items never wrap; what passes the right edge is
/// clipped.
class Legend : public QWidget {
  Q_OBJECT
 public:
  /// (kind, text), kind "before", "now" or "target" (any other kind draws the target's dot).
  using Item = std::pair<QString, QString>;
  explicit Legend(std::vector<Item> items, QWidget* parent = nullptr);

  const std::vector<Item>& items() const { return items_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Item> items_;
};

}  // namespace quillrake::ui::card_kit
