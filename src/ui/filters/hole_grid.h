#pragma once

#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <optional>
#include <string>

namespace quillrake::ui::filters {

/// The 13 by 13 grid of starting hands, ranks A to 2 both ways: pairs on the diagonal, suited
/// hands above it, offsuit below. A press starts painting with the opposite of the pressed
/// cell's selection; every cell the pointer then moves onto whose selection differs gets the
/// same request, so one drag only selects or only deselects. The owner keeps the selection.
class HoleGrid : public QWidget {
  Q_OBJECT
 public:
  explicit HoleGrid(QWidget* parent = nullptr);

  /// The notation of the cell at `row`, `column`.
  static QString note(int row, int column);

  void set_selected(const QSet<QString>& selected);
  const QSet<QString>& selected() const { return selected_; }
  /// Notation -> hands, or none while no counts are loaded.
  void set_counts(const std::optional<std::map<std::string, long long>>& counts);

  /// The cell under `point` as (row, column), or none: a gap belongs to the cell before it.
  std::optional<QPoint> cell_at(QPointF point) const;
  /// The side of a cell: (width − 12) / 13.
  double cell_size() const;
  /// The tool tip of a cell: with counts, "AKs — 3 hands" ("hand" for one), else the notation.
  QString tip(int row, int column) const;
  bool painting() const { return painting_; }

  QSize sizeHint() const override { return {200, 200}; }
  QSize minimumSizeHint() const override { return {130, 130}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 Q_SIGNALS:
  void toggled(const QStringList& notations, bool select);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  long long count_of(const QString& notation) const;

  QSet<QString> selected_;
  std::optional<std::map<std::string, long long>> counts_;
  std::optional<QPoint> hovered_;
  bool painting_ = false;
  bool paint_value_ = false;
};

}  // namespace quillrake::ui::filters
