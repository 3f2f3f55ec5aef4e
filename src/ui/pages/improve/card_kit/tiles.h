#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/pages/improve/card_kit/palette.h"

namespace quillrake::ui::card_kit {

class CssText;

/// One labelled figure with an optional note.
struct Tile {
  QString key;
  QString value;
  QString small;
};

/// A grid of tiles: as many columns of at least 130 px with 8 px gaps as the width holds, never
/// more than there are tiles; each tile shows its key in small capitals above its value, the
/// note running on after the value. An empty list takes no height and draws nothing.
class Tiles : public QWidget {
  Q_OBJECT
 public:
  explicit Tiles(std::vector<Tile> tiles, const QString& value_color = TEXT,
                 QWidget* parent = nullptr);
  ~Tiles() override;

  const std::vector<Tile>& tiles() const { return tiles_; }
  /// max(1, min(floor((w + 8) / 138), number of tiles)).
  int columns(int w) const;
  /// (w - 8 x (columns - 1)) / columns.
  double tile_width(int w) const;

  bool hasHeightForWidth() const override { return true; }
  /// The rows' heights and the 8 px gaps between them, rounded up; 0 without tiles.
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// Each row's height at width `w`.
  std::vector<double> row_heights(int w) const;
  /// The height of tile `i` at width `w`.
  double tile_height(size_t i, int w) const;

  std::vector<Tile> tiles_;
  /// Each tile's value and note, laid out but never shown as widgets.
  std::vector<std::unique_ptr<CssText>> values_;
};

}  // namespace quillrake::ui::card_kit
