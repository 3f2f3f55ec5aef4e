#pragma once

#include <QFrame>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <vector>

#include "core/display/hand_list_grid.h"

class QLabel;

// The shown-hands grid of the Qt hand-list panel: the 13x13 chart of the hole cards seen in the
// hands shown, coloured by how often each was seen; a seen cell opens its hands in the replayer.
namespace quillrake::ui::hand_lists {

class CellLabel;

class RangeGridWidget : public QWidget {
  Q_OBJECT

 public:
  /// `entries`: (hand id, the subject's two hole cards), in row order.
  explicit RangeGridWidget(const std::vector<core::display::GridEntry>& entries,
                           QWidget* parent = nullptr);

  /// The label of a notation ("AKs"); null for one not on the chart.
  CellLabel* cell(const QString& notation) const { return cells_.value(notation, nullptr); }
  /// The cells' data, in chart order.
  const std::vector<core::display::RangeGridCell>& cell_data() const { return data_; }

 Q_SIGNALS:
  /// A seen cell was clicked: its notation and its hand ids in entry order.
  void cell_clicked(const QString& notation, const QStringList& hand_ids);

 private:
  QMap<QString, CellLabel*> cells_;
  std::vector<core::display::RangeGridCell> data_;
};

/// The grid in a frameless tool window of its own, with the caveat above it. Not a Qt popup, so
/// that a click elsewhere does not close it and its button can toggle it.
class RangeGridPopup : public QFrame {
  Q_OBJECT

 public:
  RangeGridPopup(const std::vector<core::display::GridEntry>& entries, size_t shown_count,
                 size_t total_count, QWidget* parent = nullptr, bool positions_mixed = false);

  QLabel* caveat() const { return caveat_; }
  RangeGridWidget* grid() const { return grid_; }

 Q_SIGNALS:
  void cell_clicked(const QString& notation, const QStringList& hand_ids);

 private:
  QLabel* caveat_;
  RangeGridWidget* grid_;
};

}  // namespace quillrake::ui::hand_lists
