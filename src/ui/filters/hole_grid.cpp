/*
 * Draws the chart and turns presses and drags into toggled() requests. The selection travels
 * through the owner: a request changes nothing here until the owner passes the new set to
 * set_selected(), which repaints. Painting and cell_at() both derive their geometry from
 * cell_size(), so the pointer finds the cells where they are drawn.
 */
#include "ui/filters/hole_grid.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "ui/filters/filter_pieces.h"
#include "ui/filters/model/filter_model.h"

namespace quillrake::ui::filters {

HoleGrid::HoleGrid(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setCursor(Qt::PointingHandCursor);
  // Without tracking, moves arrive only while a button is held and the hover edge would not follow
  // the pointer.
  setMouseTracking(true);
}

QString HoleGrid::note(int row, int column) {
  return QString::fromStdString(grid_notation(row, column));
}

void HoleGrid::set_selected(const QSet<QString>& selected) {
  selected_ = selected;
  update();
}

void HoleGrid::set_counts(const std::optional<std::map<std::string, long long>>& counts) {
  counts_ = counts;
  update();
}

// The 12 are the 1 px gaps between 13 cells: a width of 207 gives cells of 15 px.
double HoleGrid::cell_size() const { return (width() - 12) / 13.0; }

// The point's x holds the column and its y the row. At width 207 the pitch is 16, so the position
// (40, 5) gives column 2, row 0.
std::optional<QPoint> HoleGrid::cell_at(QPointF point) const {
  const double pitch = cell_size() + 1;
  if (pitch <= 0) return std::nullopt;
  const auto row = static_cast<int>(std::floor(point.y() / pitch));
  const auto column = static_cast<int>(std::floor(point.x() / pitch));
  if (row < 0 || row > 12 || column < 0 || column > 12) return std::nullopt;
  return QPoint(column, row);
}

// Missing counts and an unlisted notation both read as 0, so such cells get the plain shade.
long long HoleGrid::count_of(const QString& notation) const {
  if (!counts_) return 0;
  const auto it = counts_->find(notation.toStdString());
  return it == counts_->end() ? 0 : it->second;
}

QString HoleGrid::tip(int row, int column) const {
  const QString n = note(row, column);
  if (!counts_) return n;
  const long long k = count_of(n);
  return n + QStringLiteral(" \u2014 ") + QString::fromStdString(std::to_string(k)) +
         (k == 1 ? QStringLiteral(" hand") : QStringLiteral(" hands"));
}

void HoleGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(filter_font(8, 600));
  const double c = cell_size();
  for (int i = 0; i < 13; ++i) {
    for (int j = 0; j < 13; ++j) {
      const QString n = note(i, j);
      const bool selected = selected_.contains(n);
      const bool counted = count_of(n) > 0;
      const QRectF cell(j * (c + 1), i * (c + 1), c, c);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(QString::fromLatin1(selected ? ACCENT : counted ? "#262c34" : BG3)));
      painter.drawRoundedRect(cell, 2, 2);
      if (hovered_ && hovered_->y() == i && hovered_->x() == j) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(QString::fromLatin1(FAINT)), 1));
        painter.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
      }
      painter.setPen(QColor(QString::fromLatin1(selected  ? "#ffffff"
                                                : counted ? "#c9d1d9"
                                                          : FAINT)));
      painter.drawText(cell, Qt::AlignCenter, n);
    }
  }
}

void HoleGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto cell = cell_at(event->position());
  if (!cell) return;
  const QString n = note(cell->y(), cell->x());
  painting_ = true;
  // Fixed before the signal goes out, since the owner may change selected_ while handling it. The
  // whole drag then keeps this value.
  paint_value_ = !selected_.contains(n);
  Q_EMIT toggled({n}, paint_value_);
}

void HoleGrid::mouseMoveEvent(QMouseEvent* event) {
  const auto cell = cell_at(event->position());
  if (cell != hovered_) {
    hovered_ = cell;
    update();
  }
  if (painting_ && cell) {
    const QString n = note(cell->y(), cell->x());
    // Compares with the set the owner last gave, so further moves inside a cell that already has
    // the wanted state send nothing.
    if (selected_.contains(n) != paint_value_) Q_EMIT toggled({n}, paint_value_);
  }
}

void HoleGrid::mouseReleaseEvent(QMouseEvent*) { painting_ = false; }

void HoleGrid::leaveEvent(QEvent* event) {
  if (hovered_) {
    hovered_.reset();
    update();
  }
  QWidget::leaveEvent(event);
}

void HoleGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the grid square. Setting the height causes another resize, and the test ends the chain
  // once both sides agree.
  if (height() != width()) setFixedHeight(width());
}

bool HoleGrid::event(QEvent* event) {
  // Answered here because the text depends on the cell under the pointer, not on the widget as a
  // whole.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const auto cell = cell_at(help->pos());
    if (cell) {
      QToolTip::showText(help->globalPos(), tip(cell->y(), cell->x()), this);
    } else {
      QToolTip::hideText();
    }
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace quillrake::ui::filters
