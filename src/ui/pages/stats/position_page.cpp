// The By Position sub-page of the Stats container: one row per position and a totals row, each
// cell listing the hands behind it when double-clicked.
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <mutex>

#include "config/settings.h"
#include "database/drilldown_queries.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/filters/active_filter_chips.h"
#include "ui/filters/filter_panel.h"
#include "ui/filters/filters_button.h"
#include "ui/hand_lists/hand_list_panel.h"
#include "ui/kit/guarded.h"
#include "ui/kit/leak_rows.h"
#include "ui/kit/table_export.h"
#include "ui/kit/table_polish.h"
#include "ui/kit/theme.h"
#include "ui/pages/stats/position_table.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/pages/stats/stats_tab.h"
#include "ui/pages/stats/stats_text.h"

namespace quillrake::ui::stats {

namespace analysis = core::analysis;

namespace {

// Used both for the rows and for the table's fixed height, so the two stay in step.
constexpr int ROW_HEIGHT = 32;

QFrame* card_frame(QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("card"));
  return card;
}

// One cell of the table; `bold` for the ALL row.
QTableWidgetItem* cell_item(const CellText& cell, bool first, bool bold) {
  auto* item = new QTableWidgetItem(cell.text);
  item->setTextAlignment(first ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
  if (cell.color) item->setForeground(QColor(*cell.color));
  if (bold) {
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
  }
  return item;
}

// Whether `chips` reads as a new row over `panel` would: a pill per active filter with its label
// and description. They follow the panel's edits, but not a new pot maximum, which can change a
// description.
bool chips_current(const filters::ActiveFilterChips& chips, const filters::FilterPanel& panel) {
  // Pills are compared with the active keys by position, so the same filters in another order
  // count as changed.
  const std::vector<std::string> keys = panel.active_keys();
  const QList<QWidget*> pills = chips.pills();
  // No active filter requires hidden chips, and n filters require n pills. Checking the sizes
  // first also keeps the index into `pills` within range below.
  if (chips.isHidden() != keys.empty() || pills.size() != static_cast<qsizetype>(keys.size()))
    return false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A filter with a description expects two texts, its label and then the description; one
    // without expects only the label.
    QStringList expected{qs(panel.state().def(keys[i])->label)};
    const std::string description = panel.describe(keys[i]);
    if (!description.empty()) expected << qs(description);
    QStringList shown;
    // Only direct children are read, so labels nested deeper in a pill do not enter the
    // comparison.
    for (const QLabel* label :
         pills[static_cast<qsizetype>(i)]->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
      shown << label->text();
    if (shown != expected) return false;
  }
  return true;
}

}  // namespace

// Draws the table in two stages: settle its shape (columns, rows, message), then write the
// numbers. An unchanged shape reuses the cells of the table on the page, and a changed one builds
// a new card that is finished only after its cells exist. `baseline` holds the unfiltered numbers,
// and is empty when the table itself is unfiltered.
void StatsTab::_render_position(const std::map<std::string, std::optional<double>>& overall_values,
                                long long overall_hand_count,
                                const database::PositionBreakdown& by_position,
                                const std::optional<PositionNumbers>& baseline) {
  ++position_drawings_;
  PositionShape shape;
  shape.columns = position_columns(position_ids_);
  shape.rows = position_rows(by_position);
  // ALL must come last: the loops below and in the card's methods recognise the totals row by its
  // index, rows - 1.
  shape.rows.emplace_back(ALL_ROW);
  // The message is part of the shape, so a table that goes from some hands to none is rebuilt with
  // the notice above it.
  if (overall_hand_count == 0) {
    if (baseline)
      shape.message = QStringLiteral("No hands match these filters — loosen or remove one.");
    else if (_locked_hand_count() > 0)
      shape.message = QStringLiteral(
          "No hands match the current Period / Stakes / Site filter — try widening it.");
  }
  // The same columns, rows and messages as the table on the page: only its numbers change, so
  // they go into its cells instead of a new table (most of a drawing is building the widgets).
  const bool refill = position_table_ && position_frozen_ && pos_filters_btn_ && position_chips_ &&
                      drill_card_ && position_shape_ == shape;
  if (refill)
    _reset_position_card();
  else
    _build_position_card(shape);

  // Read only after the branch above, because building a card replaces the table, the shape and
  // the row labels.
  QTableWidget* table = position_table_;
  const std::vector<PositionColumn>& columns = position_shape_->columns;
  const int rows = static_cast<int>(position_row_labels_.size());
  const base::ReportingCurrency currency = money();
  // Stands in for a position that has filtered hands but no entry in the baseline. It is static so
  // that the reference taken to it below stays valid.
  static const database::StatsQueryResult NO_ROWS;
  for (int r = 0; r < rows; ++r) {
    const std::string& label = position_row_labels_[static_cast<std::size_t>(r)];
    const bool all = r == rows - 1;
    const database::StatsQueryResult* numbers = nullptr;
    std::optional<database::StatsQueryResult> all_numbers;
    // The totals arrive as separate arguments and are packed into the same type as a position's
    // numbers, so one formatting call serves both kinds of row.
    if (all) {
      all_numbers.emplace();
      all_numbers->values = overall_values;
      all_numbers->hand_count = overall_hand_count;
      numbers = &*all_numbers;
    } else {
      // at() throws on an unknown key, so position_rows() may return only positions that
      // by_position holds. On a refill the stored labels equal the new shape's rows, which keeps
      // this true.
      numbers = &by_position.at(label);
    }
    const std::vector<CellText> cells =
        format_position_cells(columns, numbers->values, numbers->hand_count, currency);
    std::vector<CellText> base_cells;
    if (baseline) {
      if (all) {
        // The baseline is formatted with the same columns as the filtered numbers, so
        // base_cells[c] and cells[c] belong to the same stat.
        base_cells =
            format_position_cells(columns, baseline->values, baseline->hand_count, currency);
      } else {
        const auto found = baseline->by_position.find(label);
        const database::StatsQueryResult& base =
            found != baseline->by_position.end() ? found->second : NO_ROWS;
        base_cells = format_position_cells(columns, base.values, base.hand_count, currency);
      }
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // Table column 0 holds the position's name, so cells[0] goes to column 1 and cells[3] to
      // column 4.
      const int column = static_cast<int>(c) + 1;
      // A refill writes into the item the table already owns; a new item passes to the table
      // through setItem() below.
      QTableWidgetItem* item = refill ? table->item(r, column) : cell_item(cells[c], false, all);
      if (refill) {
        item->setText(cells[c].text);
        // A column's cells are all coloured or none are, so no colour is ever taken away.
        if (cells[c].color) item->setForeground(QColor(*cells[c].color));
      }
      // The tooltip sets the two values side by side: a cell reading 24 over a baseline of 21 says
      // "24 with these filters" and, on the next line, "21 without them".
      if (baseline)
        item->setToolTip(cells[c].text + QStringLiteral(" with these filters\n") +
                         base_cells[c].text + QStringLiteral(" without them"));
      else if (refill)
        item->setData(Qt::ToolTipRole, QVariant());  // as a new cell: no tooltip at all
      if (!refill) table->setItem(r, column, item);
    }
  }
  // This must wait for the loop above, since the frozen column is set up from the filled table. A
  // refilled table already has its own.
  if (!refill) _finish_position_card();
}

void StatsTab::_reset_position_card() {
  // What a new card would start from: the columns as measured, nothing selected, scrolled to
  // the start, the drill-down shut, and the Filters button and chips as the panel is now.
  QTableWidget* table = position_table_;
  // The columns can be dragged by the user, so the widths measured when the card was built are put
  // back.
  for (std::size_t i = 0; i < position_widths_.size(); ++i)
    table->setColumnWidth(static_cast<int>(i), position_widths_[i]);
  // Clears the current cell as well as the selection.
  table->selectionModel()->clear();
  table->horizontalScrollBar()->setValue(0);
  table->verticalScrollBar()->setValue(0);
  pos_filters_btn_->setChecked(position_filters_open());
  pos_filters_btn_->set_count(static_cast<int>(position_filters->active_keys().size()));
  // The pills are rebuilt only when they would read differently, which spares creating widgets on
  // a plain change of numbers.
  if (!chips_current(*position_chips_, *position_filters)) position_chips_->refresh();
  // The hands listed below the table belong to the previous numbers, so they are removed and the
  // card is hidden until the next double-click.
  _clear(static_cast<QVBoxLayout*>(drill_card_->layout()));
  drill_card_->hide();
}

// Replaces the page's content with a new card: header, filter chips, message and a table whose
// first column alone is filled. _render_position() adds the numbers and then calls
// _finish_position_card(). The members set here (table, labels, stat ids, widths, shape) describe
// the same table and must change together.
void StatsTab::_build_position_card(const PositionShape& shape) {
  _clear(position_layout_);
  // Made in the page: a styled tree moved into another parent is styled again, all of it.
  QWidget* page = position_layout_->parentWidget();
  QFrame* card = card_frame(page);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);

  auto* header = new QHBoxLayout();
  header->addWidget(kit::lbl(QStringLiteral("BY POSITION  ·  double-click a position for all its "
                                            "hands, or a stat for example hands"),
                             11, QLatin1String(kit::TEXT), false, true));
  header->addStretch(1);
  auto* filters_button = new filters::FiltersButton;
  filters_button->setChecked(position_filters_open());
  filters_button->set_count(static_cast<int>(position_filters->active_keys().size()));
  filters_button->setToolTip(
      QStringLiteral("Narrow the table to certain spots: who you're against, pot type, board, "
                     "pot size and more"));
  connect(filters_button, &filters::FiltersButton::clicked, this,
          kit::guarded([this] { show_position_filters(!position_filters_open()); }));
  // Kept so that show_position_filters() and filter changes can update the button without
  // redrawing the card.
  pos_filters_btn_ = filters_button;
  auto* export_button = kit::secondary(new QPushButton(QStringLiteral("Export to CSV...")));
  export_button->setCursor(Qt::PointingHandCursor);
  auto* customise = kit::secondary(new QPushButton(QStringLiteral("Customise")));
  customise->setCursor(Qt::PointingHandCursor);
  connect(customise, &QPushButton::clicked, this,
          kit::guarded([this] { _on_customise_clicked(); }));
  header->addWidget(filters_button);
  header->addWidget(export_button);
  header->addWidget(customise);
  layout->addLayout(header);
  position_chips_ = new filters::ActiveFilterChips(position_filters, card);
  layout->addWidget(position_chips_);

  if (!shape.message.isEmpty())
    layout->addWidget(kit::lbl(shape.message, 13, QLatin1String(kit::TEXT), false, true));

  const std::vector<PositionColumn>& columns = shape.columns;
  // The leading empty entry is for the Position column, so this list is indexed by table column:
  // two stats A and B give {none, A, B}. The double-click handler relies on this.
  position_col_stat_ids_.assign(1, std::nullopt);
  for (const PositionColumn& column : columns) position_col_stat_ids_.push_back(column.key);

  auto* table = new QTableWidget(card);
  table->setColumnCount(static_cast<int>(columns.size()) + 1);
  // Interactive lets the user drag the columns, and it is also what allows the explicit widths set
  // below.
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setAlternatingRowColors(true);
  table->setToolTip(QStringLiteral("Double-click a cell to see the hands behind it"));
  auto* position_header = new QTableWidgetItem(QStringLiteral("Position"));
  position_header->setToolTip(QStringLiteral("Position"));
  table->setHorizontalHeaderItem(0, position_header);
  const QFont measure = position_measure_font();
  // position_widths_ also has one entry per table column, the first being Position, for
  // _reset_position_card() to restore.
  position_widths_.assign(1, position_first_column_width(measure));
  table->setColumnWidth(0, position_widths_[0]);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const QString label = qs(columns[i].label);
    const QString wrapped = wrap_header(label);
    auto* item = new QTableWidgetItem(wrapped);
    item->setToolTip(label);
    const int column = static_cast<int>(i) + 1;
    table->setHorizontalHeaderItem(column, item);
    // The width is measured on the wrapped header, so a long label that breaks over lines does not
    // need the width of its full text.
    position_widths_.push_back(position_column_width(measure, wrapped, columns[i].kind));
    table->setColumnWidth(column, position_widths_.back());
  }
  // Room for two lines of header text plus 16 px: a line spacing of 15 gives 46.
  const int header_height = 2 * QFontMetrics(table->font()).lineSpacing() + 16;
  table->horizontalHeader()->setFixedHeight(header_height);

  position_row_labels_ = shape.rows;
  const int rows = static_cast<int>(position_row_labels_.size());
  table->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    // The last row is made bold here, as its number cells are in _render_position().
    table->setItem(r, 0,
                   cell_item({qs(position_row_labels_[static_cast<std::size_t>(r)]), std::nullopt},
                             true, r == rows - 1));
    table->setRowHeight(r, ROW_HEIGHT);
  }
  // The height is fixed to show all rows without scrolling: with a 46 px header, six positions and
  // ALL take 46 + 7 * 32 + 16 = 286 px.
  table->setFixedHeight(header_height + rows * ROW_HEIGHT + 16);  // the positions and ALL
  table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(table, &QTableWidget::cellDoubleClicked, this, kit::guarded([this](int row, int column) {
            _on_position_cell_double_clicked(row, column);
          }));
  // The button and the table sit in the same card, so the captured pointer is the table drawn with
  // this button.
  connect(export_button, &QPushButton::clicked, this, kit::guarded([this, table] {
            kit::export_table_to_csv(table, this, QStringLiteral("by_position.csv"));
          }));
  layout->addWidget(table);
  position_table_ = table;
  // Stays null until _finish_position_card() is done. As a refill requires it, a card that was
  // left half built is rebuilt on the next drawing.
  position_frozen_ = nullptr;
  position_shape_ = shape;

  position_layout_->addWidget(card);
  QFrame* drill = card_frame(page);
  auto* drill_layout = new QVBoxLayout(drill);
  drill_layout->setContentsMargins(12, 12, 12, 12);
  // The drill-down card starts hidden and empty; _show_position_hands() fills it after a
  // double-click.
  drill->hide();
  drill_card_ = drill;
  position_layout_->addWidget(drill);
  position_layout_->addStretch(1);
}

// Adds the delegates and the frozen first column, then puts a chip over each position. It needs
// the row count, heights and first-column items set by _build_position_card().
void StatsTab::_finish_position_card() {
  // The frozen column copies the filled table's row heights and shows the chips over it.
  QTableWidget* table = position_table_;
  const int rows = table->rowCount();
  table->setItemDelegate(new kit::TotalsRowDelegate(table));
  QTableView* frozen = kit::freeze_first_column(table);
  frozen->setItemDelegate(new kit::ChipColumnDelegate(frozen));
  // Stopping at r + 1 < rows leaves out the ALL row, which gets no chip and keeps its visible
  // text.
  for (int r = 0; r + 1 < rows; ++r) {
    // The frozen column shows the chip; the table's own text underneath stays unseen.
    table->item(r, 0)->setForeground(QColor(0, 0, 0, 0));
    frozen->setIndexWidget(
        table->model()->index(r, 0),
        kit::chip_cell(kit::position_chip(qs(position_row_labels_[static_cast<std::size_t>(r)]))));
  }
  // Set last, as it marks the card as complete and fit for a refill.
  position_frozen_ = frozen;
}

// The closure owns both sets of numbers, moved in from the by-value parameters, so they stay valid
// if draw_when_shown() runs it after this call returns.
void StatsTab::_draw_position(PositionNumbers numbers, std::optional<PositionNumbers> baseline) {
  draw_when_shown(position_scroll, pending_position_,
                  [this, numbers = std::move(numbers), baseline = std::move(baseline)] {
                    _render_position(numbers.values, numbers.hand_count, numbers.by_position,
                                     baseline);
                  });
}

// An empty filter becomes nullopt, so that callers can test for a filter and add "(filtered)" to
// the title only when there is one.
std::optional<database::HandFilterSpec> StatsTab::drilldown_filter() const {
  if (pos_filter_.empty()) return std::nullopt;
  return pos_filter_;
}

// Turns the cell into a scope and a query: the row gives the position and the column gives the
// stat. The first two columns list the row's hands, other columns only the hands of a stat that
// has a drill-down.
void StatsTab::_on_position_cell_double_clicked(int row, int column) {
  // Both lists run parallel to the table built last, so their sizes are the limits for a valid
  // cell.
  if (column < 0 || static_cast<std::size_t>(column) >= position_col_stat_ids_.size()) return;
  if (row < 0 || static_cast<std::size_t>(row) >= position_row_labels_.size()) return;
  const std::string& label = position_row_labels_[static_cast<std::size_t>(row)];
  // ALL is a label and not a position, so it becomes nullopt and the scope is not tied to one
  // position.
  const std::optional<std::string> position =
      label == ALL_ROW ? std::nullopt : std::optional(label);
  const std::optional<database::HandFilterSpec> filter = drilldown_filter();
  const QString suffix = filter ? QStringLiteral(" (filtered)") : QString();
  const std::optional<std::string>& key = position_col_stat_ids_[static_cast<std::size_t>(column)];
  const database::Scope scope = own_rows().at_position(position);

  // "Position" and "Hands": every hand of the row.
  if (column <= 1) {
    std::vector<models::HandListRow> rows;
    {
      // The lock is released at the end of this block; _show_position_hands() takes it again while
      // it builds the panel.
      std::lock_guard<std::recursive_mutex> guard(database::query_lock());
      rows = database::hands_for_position_query(*db_, scope, filter);
    }
    const QString title =
        position ? QStringLiteral("All Hands — ") + qs(*position) : QStringLiteral("All Hands");
    _show_position_hands(rows, title + suffix);
    return;
  }
  // Money, bb per hand and the statistics without a hand condition list nothing.
  if (!key || !database::is_drilldown_stat(*key)) return;
  std::vector<models::HandListRow> rows;
  {
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    rows = database::hands_for_stat_query(*db_, scope, *key, filter);
  }
  // The title grows in parts: the stat's label, then the position if there is one, then the
  // suffix, as in "VPIP — BTN (filtered)".
  QString title = qs(analysis::STAT_REGISTRY_BY_ID.at(*key).label);
  if (position) title += QStringLiteral(" — ") + qs(*position);
  _show_position_hands(rows, title + suffix);
}

// Replaces whatever the drill-down card listed before, so one list of hands is on the page at a
// time.
void StatsTab::_show_position_hands(const std::vector<models::HandListRow>& rows,
                                    const QString& label) {
  // There is no card to fill until the table has been built once.
  if (!drill_card_) return;
  auto* layout = static_cast<QVBoxLayout*>(drill_card_->layout());
  _clear(layout);
  // The panel reads the listed hands while it is built.
  std::lock_guard<std::recursive_mutex> guard(database::query_lock());
  layout->addWidget(
      new hand_lists::HandListPanel(rows, *db_, hero_, label, currency_, drill_card_, true));
  // Shown only after the new panel is in place, so the card does not appear empty.
  drill_card_->show();
}

void StatsTab::_on_customise_clicked() {
  // Passes this table's own picker, column ids and settings function to the customise routine
  // shared with the Overall page.
  _customise(position_columns_picker(), position_ids_, config::set_position_table_stat_ids);
}

}  // namespace quillrake::ui::stats
