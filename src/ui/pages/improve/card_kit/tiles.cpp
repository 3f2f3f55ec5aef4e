/*
 * Arranges labelled figures in a grid that wraps to the width, and paints them without child
 * widgets. A width gives the columns, the columns give the tile width, and the wrapped text at
 * that width gives each row's height. heightForWidth and paintEvent share this path, so the height
 * asked for matches what is drawn. tiles_ and values_ run in parallel, index for index, once the
 * constructor has filled them.
 */
#include "ui/pages/improve/card_kit/tiles.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"

namespace quillrake::ui::card_kit {

namespace {

constexpr double GAP = 8.0;
constexpr double PADDING = 20.0;
constexpr double VALUE_TOP = 46.5;
constexpr double VALUE_LINE = 22.1;
constexpr double BOTTOM = 16.0;

QFont key_font() { return mono(10.5, 600, 0.08); }

}  // namespace

Tiles::Tiles(std::vector<Tile> tiles, const QString& value_color, QWidget* parent)
    : QWidget(parent), tiles_(std::move(tiles)) {
  QStringList names;
  for (const Tile& tile : tiles_) {
    std::vector<Run> runs{{tile.value, sans(17, 600), value_color, {}}};
    if (!tile.small.isEmpty()) {
      runs.push_back({QLatin1Char(' ') + tile.small, sans(12), QString::fromLatin1(DIM), {}});
    }
    values_.push_back(std::make_unique<CssText>(std::move(runs), VALUE_LINE));
    names
        << (tile.key + QStringLiteral(": ") + tile.value + QLatin1Char(' ') + tile.small).trimmed();
  }
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(names.join(QStringLiteral("; ")));
}

// Defined here because the header only declares CssText, and unique_ptr needs the complete type to
// delete it.
Tiles::~Tiles() = default;

int Tiles::columns(int w) const {
  // 138 is a 130 px tile plus its gap; one gap is added to the width because the last column has
  // none after it. A width of 406 gives 414 / 138 = 3 columns of 130 px. The result is at least 1,
  // so tile_width can divide by it.
  const int fit = static_cast<int>(std::floor((w + GAP) / 138.0));
  return std::max(1, std::min(fit, static_cast<int>(tiles_.size())));
}

double Tiles::tile_width(int w) const {
  const int n = columns(w);
  return (w - GAP * (n - 1)) / n;
}

double Tiles::tile_height(size_t i, int w) const {
  // Text is laid out at whole pixels: the inner width is cut down.
  const int inner = static_cast<int>(tile_width(w) - 2 * PADDING);
  // One line of text gives 46.5 + 22.1 + 16 = 84.6 px; a value without lines still takes the
  // height of one.
  return VALUE_TOP + VALUE_LINE * std::max(1, values_[i]->line_count(inner)) + BOTTOM;
}

std::vector<double> Tiles::row_heights(int w) const {
  std::vector<double> rows;
  const size_t n = static_cast<size_t>(columns(w));
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const double h = tile_height(i, w);
    // The first tile of a row opens its entry, and the later ones can only raise it.
    if (i % n == 0) {
      rows.push_back(h);
    } else {
      rows.back() = std::max(rows.back(), h);
    }
  }
  return rows;
}

int Tiles::heightForWidth(int w) const {
  // Without this, rows.size() - 1 would wrap around for an empty list.
  if (tiles_.empty()) return 0;
  const std::vector<double> rows = row_heights(w);
  double total = GAP * static_cast<double>(rows.size() - 1);
  for (double h : rows) total += h;
  return static_cast<int>(std::ceil(total));
}

QSize Tiles::sizeHint() const { return {600, heightForWidth(600)}; }

void Tiles::paintEvent(QPaintEvent*) {
  if (tiles_.empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const int w = width();
  const size_t n = static_cast<size_t>(columns(w));
  const double tw = tile_width(w);
  // Cut down just as in tile_height, so the text wraps when painted as it did when measured.
  const int inner = static_cast<int>(tw - 2 * PADDING);
  const QFont kf = key_font();
  const std::vector<double> rows = row_heights(w);
  double y = 0.0;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < n; ++c) {
      const size_t i = r * n + c;
      if (i >= tiles_.size()) break;
      const double x = static_cast<double>(c) * (tw + GAP);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(PANEL_2));
      p.drawRoundedRect(QRectF(x, y, tw, rows[r]), 6.0, 6.0);
      p.setPen(QColor(DIMMER));
      draw_baseline(p, kf, x + PADDING, line_baseline(kf, y + 16.0, 10.5), tiles_[i].key.toUpper());
      values_[i]->draw_at(p, x + PADDING, y + VALUE_TOP, inner);
    }
    y += rows[r] + GAP;
  }
}

}  // namespace quillrake::ui::card_kit
