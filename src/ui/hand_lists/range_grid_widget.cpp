/*
 * Builds a grid of coloured labels from the cells that range_grid computes, and turns a click on a
 * cell that has hands into a signal with its notation and hand ids. The constructor does all the
 * work and nothing refreshes the labels later, so other entries need a new widget. The popup
 * stacks a caveat text over such a grid and passes the grid's signal on as its own.
 */
#include "ui/hand_lists/range_grid_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/hand_lists/cell_label.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::hand_lists {

namespace display = core::display;

namespace {

constexpr int CELL_SIZE = 30;
constexpr int CAVEAT_WIDTH = 390;

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

RangeGridWidget::RangeGridWidget(const std::vector<display::GridEntry>& entries, QWidget* parent)
    : QWidget(parent),
      data_(display::range_grid(entries, entries.size(), entries.size(), false).cells) {
  auto* layout = new QGridLayout(this);
  layout->setSpacing(1);
  layout->setContentsMargins(0, 0, 0, 0);
  for (size_t i = 0; i < data_.size(); ++i) {
    const display::RangeGridCell& cell_data = data_[i];
    auto* cell = new CellLabel(qs(cell_data.n));
    cell->setFixedSize(CELL_SIZE, CELL_SIZE);
    cell->setAlignment(Qt::AlignCenter);
    cell->setToolTip(qs(cell_data.tip));
    // All four values go in through one arg call, so a percent sign inside a value cannot be taken
    // for a placeholder.
    cell->setStyleSheet(QStringLiteral("background: %1; color: %2; font-size: 9px; "
                                       "font-weight: %3; border-radius: 2px;")
                            .arg(qs(cell_data.bg), qs(cell_data.fg),
                                 cell_data.bold ? QStringLiteral("700") : QStringLiteral("400")));
    if (!cell_data.ids.empty()) {
      cell->set_clickable(true);
      QStringList ids;
      for (const auto& id : cell_data.ids) ids << qs(id);
      const QString notation = qs(cell_data.n);
      // The lambda holds copies, since notation and ids end with this pass of the loop.
      connect(cell, &CellLabel::clicked, this,
              [this, notation, ids] { Q_EMIT cell_clicked(notation, ids); });
    }
    // Fills row by row, 13 to a row: index 27 lands in row 2, column 1.
    layout->addWidget(cell, static_cast<int>(i / 13), static_cast<int>(i % 13));
    cells_.insert(qs(cell_data.n), cell);
  }
}

RangeGridPopup::RangeGridPopup(const std::vector<display::GridEntry>& entries, size_t shown_count,
                               size_t total_count, QWidget* parent, bool positions_mixed)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint) {
  // The style sheet selects by this name, so the border stays off the child widgets.
  setObjectName(QStringLiteral("rangeGridPopup"));
  setStyleSheet(QStringLiteral(
                    "#rangeGridPopup { background: %1; border: 1px solid %2; border-radius: 8px; }")
                    .arg(QLatin1String(kit::BG2), QLatin1String(kit::BORDER)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(10);
  caveat_ = kit::lbl(qs(display::grid_caveat(shown_count, total_count, positions_mixed)), 11,
                     QLatin1String(kit::TEXT), false, true);
  caveat_->setWordWrap(true);
  caveat_->setFixedWidth(CAVEAT_WIDTH);
  layout->addWidget(caveat_);
  // Made without a parent; addWidget hands it to the popup, which then owns it.
  grid_ = new RangeGridWidget(entries);
  layout->addWidget(grid_);
  connect(grid_, &RangeGridWidget::cell_clicked, this, &RangeGridPopup::cell_clicked);
}

}  // namespace quillrake::ui::hand_lists
