#pragma once

#include <QString>

class QCustomPlot;

// The look the results pages share: their graphs (the Overview's profit lines and its tournament
// line) and the values of their cards and tiles.
namespace quillrake::ui::pages::results {

/// The value graphs' common look: BG2, grid lines on both axes at 0.15 opacity, the left axis
/// hidden and the right one shown as the value axis labelled `value_label` (the left kept in
/// step), no panning, zooming or context menu. Graphs go on the bottom and right axes.
void style_value_plot(QCustomPlot& plot, const QString& value_label);

/// Sets `plot` up as a results graph: at least 280 px high on BG2, grid lines on both axes at
/// 0.15 opacity, the left axis hidden and the right one shown as the value axis labelled
/// `value_label` (the left kept in step), the bottom axis labelled `key_label`, no panning,
/// zooming or context menu, no margins around the layout but 10 px below, and a line at 0. Graphs
/// go on the bottom and right axes.
void style_results_plot(QCustomPlot& plot, const QString& value_label, const QString& key_label);

/// Fits the value axis to the visible lines with 2% of their span to spare on either side, as
/// the plotting widget's own automatic range does.
void fit_value_range(QCustomPlot& plot);

/// The bottom axis's ticks: hand_axis_ticks(total).
void set_count_ticks(QCustomPlot& plot, long long total);

/// The sheet of a card's or tile's value: `color`, 16 px, weight 700, no background or border.
QString value_style(const QString& color);

}  // namespace quillrake::ui::pages::results
