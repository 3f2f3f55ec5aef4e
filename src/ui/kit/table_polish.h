#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>

class QTableView;
class QTableWidget;
class QWidget;

// Finishing touches for the wide tables of the pages, built on Qt's item views so that each table
// keeps its own model, selection, fonts and colours: a first column that stays put while the
// rest scrolls sideways, a divider above a totals row, a wash across the row under the pointer
// and a tinted pill for a text column.
namespace quillrake::ui::kit {

/// The colour of the divider above a totals row.
inline constexpr const char* TOTALS_RULE = "#484f58";

/// The sheet of a frozen column's view: the application sheet's table rules, restated because
/// the view sits inside the table and must look like its first column.
extern const QString FROZEN_STYLE;

/// Lays a slim view over `table`'s left edge that shares its model and selection and shows only
/// column 0 (same width, row heights, header height and tooltip, copied now: fill the table
/// first). The table's vertical scrolling moves it, sideways scrolling (switched to per pixel)
/// leaves it in place, and widening the table's first column widens it. A double-click on it is
/// emitted as the table's cellDoubleClicked(row, column). The caller may give it a delegate and
/// index widgets of its own. The table owns it.
QTableView* freeze_first_column(QTableWidget* table);

/// Keeps a frozen first column on its table: placed over the table's left edge whenever the
/// table is shown or resized or its first column changes width, and scrolled with the table.
/// Owned by the table; made by freeze_first_column.
class Sync : public QObject {
  Q_OBJECT
 public:
  Sync(QTableWidget* table, QTableView* frozen);

  /// Puts the frozen view at the table's first column: after the vertical header and the frame,
  /// as wide as column 0, as tall as the viewport and the header together.
  void place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void first_column_resized(int column, int old_size, int new_size);
  void hide_other_columns();
  // The table is being destroyed: from here on its events are not ours to read. Its own parts
  // (viewport, header, scroll bar) are gone before it reports anything else.
  void detach();

  QPointer<QTableWidget> table_;
  QPointer<QWidget> viewport_;
  QPointer<QTableView> frozen_;
};

/// A transparent holder (named "chipCell") for a table's index widget: `chip` vertically centred,
/// `left` px from the left edge, free space on its right.
QWidget* chip_cell(QWidget* chip, int left = 12);

/// Paints each cell normally, then a 1 px TOTALS_RULE line along the top of every cell of the
/// model's last row (so the divider follows when rows are added).
class TotalsRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TotalsRowDelegate(QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 protected:
  /// Paints the cell itself, before the divider.
  virtual void paint_cell(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const;
};

/// A TotalsRowDelegate that leaves a cell's own text out where its view shows an index widget
/// (a chip), so that a selected row shows the chip on the selection colour and nothing beside it.
/// The index widget gets the whole cell, not the cell less the sheet's item padding, so a chip
/// keeps its full height in a 32 px row and chip_cell's `left` is its distance from the edge.
class ChipColumnDelegate : public TotalsRowDelegate {
  Q_OBJECT
 public:
  explicit ChipColumnDelegate(QObject* parent = nullptr);
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 protected:
  void paint_cell(QPainter* painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index) const override;
};

/// A table's item delegate that washes the row under the pointer with white at alpha 20 (never a
/// selected cell) under each cell's normal painting. With a bar column and a non-zero `bar_max`
/// it also draws, under a non-selected cell of that column, a diverging bar for the cell's
/// user-role number: right in GREEN for a positive value, left in RED for a negative one.
class RowPolishDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  /// Switches on `table`'s mouse tracking and watches its viewport; made with the table as parent.
  explicit RowPolishDelegate(QTableWidget* table, std::optional<int> bar_column = std::nullopt);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  /// The row under the pointer, -1 for none (the pointer outside the rows or the viewport).
  int hover_row() const { return hover_row_; }
  /// The magnitude that fills half the inner width of a bar cell; 0 draws no bars.
  double bar_max = 0.0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  /// The wash, when the cell's row is under the pointer and the cell is not selected.
  void paint_wash(QPainter* painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index) const;

 private:
  void set_hover_row(int row);
  void paint_bar(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const;

  QPointer<QTableWidget> table_;
  // Held apart: while the table is destroyed, the viewport's last events still come here.
  QPointer<QWidget> viewport_;
  std::optional<int> bar_column_;
  int hover_row_ = -1;
};

/// A RowPolishDelegate for one column that draws the cell's text as a rounded pill in the item's
/// foreground colour (TEXT without one): fill at alpha 36, edge at alpha 110, bold text at 0.92
/// of the cell's font size, centred. An empty text shows only the cell's normal look.
class PillDelegate : public RowPolishDelegate {
  Q_OBJECT
 public:
  explicit PillDelegate(QTableWidget* table);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace quillrake::ui::kit
