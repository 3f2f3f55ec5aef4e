/*
 * Gives a table a first column that stays in place, and supplies delegates that change how cells
 * are painted. freeze_first_column lays a second view over the table on the same model and
 * selection, then hands both to a Sync, which listens to the table's events, header and scroll bar
 * and repositions the overlay. The delegates work in layers: a background or divider is painted
 * around the normal cell, and where a chip or pill stands in for the text, the cell is drawn with
 * its text removed. Sync and RowPolishDelegate both hold guarded pointers and drop them when the
 * table reports its destruction, because viewport events can still arrive after that.
 */
#include "ui/kit/table_polish.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "ui/kit/theme.h"

namespace quillrake::ui::kit {

namespace {

// Each token includes its closing brace, and the sheet's own braces are followed by a space, so
// the replacements cannot touch the rules themselves.
QString frozen_style() {
  QString sheet = QStringLiteral(
      "QTableView { background: {BG2}; color: {TEXT}; border: none;"
      " border-right: 1px solid {BORDER}; gridline-color: {BORDER}; font-size: 12px;"
      " alternate-background-color: {BG3}; }"
      "QTableView::item { padding: 6px 12px; border-bottom: 1px solid {BORDER}; }"
      "QTableView::item:selected { background: {ACCENT}; color: white; }");
  sheet.replace(QLatin1String("{BG2}"), QLatin1String(BG2));
  sheet.replace(QLatin1String("{BG3}"), QLatin1String(BG3));
  sheet.replace(QLatin1String("{TEXT}"), QLatin1String(TEXT));
  sheet.replace(QLatin1String("{BORDER}"), QLatin1String(BORDER));
  sheet.replace(QLatin1String("{ACCENT}"), QLatin1String(ACCENT));
  return sheet;
}

// An option without a widget falls back to the application's style, so callers can draw through
// the result without a null check.
QStyle* style_of(const QStyleOptionViewItem& option) {
  return option.widget != nullptr ? option.widget->style() : QApplication::style();
}

// Only numbers count for a bar, not texts that happen to read as one.
bool numeric(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

}  // namespace

const QString FROZEN_STYLE = frozen_style();

// ---- frozen first column ---------------------------------------------------------------------

QTableView* freeze_first_column(QTableWidget* table) {
  // As a child of the table, the view is placed in the table's own coordinates and deleted with
  // it.
  auto* frozen = new QTableView(table);
  frozen->setObjectName(QStringLiteral("frozenColumn"));
  frozen->setModel(table->model());
  // setModel gives the view a selection model of its own, so the shared one has to be set
  // afterwards; in the other order the two views would select separately.
  frozen->setSelectionModel(table->selectionModel());
  frozen->setSelectionBehavior(table->selectionBehavior());
  frozen->setSelectionMode(table->selectionMode());
  // Clicking the overlay leaves the keyboard focus where it was, so it does not move from the
  // table to the frozen view.
  frozen->setFocusPolicy(Qt::NoFocus);
  frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
  frozen->setAlternatingRowColors(table->alternatingRowColors());
  frozen->setVerticalScrollMode(table->verticalScrollMode());
  frozen->setStyleSheet(FROZEN_STYLE);

  frozen->verticalHeader()->hide();
  // The width is dictated by the table's header through Sync, so the overlay's header must not be
  // draggable itself.
  frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  frozen->horizontalHeader()->setFixedHeight(table->horizontalHeader()->height());
  // Both bars are hidden, but the vertical one still holds the scroll position: Sync moves the
  // view by setting its value.
  frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  frozen->setColumnWidth(0, table->columnWidth(0));
  // The table's scroll value is handed over unchanged, so rows line up only while both views have
  // the same row heights.
  for (int row = 0; row < table->rowCount(); ++row) {
    frozen->setRowHeight(row, table->rowHeight(row));
  }
  frozen->setToolTip(table->toolTip());

  // The model is shared, so the index's row and column are valid for the table as they stand.
  QObject::connect(frozen, &QTableView::doubleClicked, table, [table](const QModelIndex& index) {
    Q_EMIT table->cellDoubleClicked(index.row(), index.column());
  });

  table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Viewport and overlay are siblings inside the table; their stacking order decides which is
  // painted on top and which gets the mouse over column 0.
  table->viewport()->stackUnder(frozen);

  auto* sync = new Sync(table, frozen);
  // Lets code that has only the frozen view reach its Sync. It is stored as a plain QObject
  // pointer, so a reader has to cast it back, and the property does not own it.
  frozen->setProperty("sync", QVariant::fromValue(static_cast<QObject*>(sync)));
  // Placed by hand once, because a table that is already visible may get no further show or resize
  // event. Doing it before show() keeps the view from appearing at its default geometry.
  sync->place();
  frozen->show();
  return frozen;
}

Sync::Sync(QTableWidget* table, QTableView* frozen)
    : QObject(table), table_(table), viewport_(table->viewport()), frozen_(frozen) {
  hide_other_columns();
  table->installEventFilter(this);
  // The table lays out its viewport only after its own resize event has passed this filter.
  viewport_->installEventFilter(this);
  // A widget reports its destruction only once the table's own destructors have run, while it
  // goes on to delete its children, which sends the table and the viewport further events.
  connect(table, &QObject::destroyed, this, &Sync::detach);
  connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
          &Sync::first_column_resized);
  connect(table->verticalScrollBar(), &QScrollBar::valueChanged, frozen->verticalScrollBar(),
          &QScrollBar::setValue);
  // The frozen view's range can lag the table's by a layout pass; take the value again then.
  connect(frozen->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
    // A scroll bar clamps to its range: with the table at 500 and the frozen bar's maximum still
    // 300, the value handed over ends as 300. When the range grows to 800, this reads 500 from the
    // table again.
    if (table_ && frozen_)
      frozen_->verticalScrollBar()->setValue(table_->verticalScrollBar()->value());
  });
  // Columns the page adds later stay off the frozen view too.
  connect(table->model(), &QAbstractItemModel::columnsInserted, this, &Sync::hide_other_columns);
  // A reset can change the number of columns, so the hiding is repeated over the count the model
  // has then.
  connect(table->model(), &QAbstractItemModel::modelReset, this, &Sync::hide_other_columns);
}

// Works in the table's coordinates. With a frame of 1, no row header, a 32 px header, a 400 px
// viewport and a 120 px first column, the view gets x 1, y 1, width 120 and height 432.
void Sync::place() {
  if (!table_ || !frozen_) return;
  const int frame = table_->frameWidth();
  const QHeaderView* rows = table_->verticalHeader();
  // isHidden() reports an explicit hide. isVisible() would also be false for a table not yet on
  // screen, and a header that is going to show would then count as 0.
  const int row_header = rows->isHidden() ? 0 : rows->width();
  const int header =
      table_->horizontalHeader()->isHidden() ? 0 : table_->horizontalHeader()->height();
  frozen_->horizontalHeader()->setFixedHeight(header);
  frozen_->setGeometry(row_header + frame, frame, table_->columnWidth(0),
                       table_->viewport()->height() + header);
  // The new geometry can change the frozen bar's range and with it the value, so the table's
  // position is applied again last.
  frozen_->verticalScrollBar()->setValue(table_->verticalScrollBar()->value());
}

// Only observes: events go on to the base class whether or not place() ran. place() changes the
// frozen view's geometry, not that of the two watched widgets, so it does not trigger itself.
bool Sync::eventFilter(QObject* watched, QEvent* event) {
  if (!table_) return QObject::eventFilter(watched, event);
  const bool table_event =
      watched == table_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show);
  const bool viewport_resized = watched == viewport_ && event->type() == QEvent::Resize;
  if (table_event || viewport_resized) place();
  return QObject::eventFilter(watched, event);
}

// With the pointers null, eventFilter passes events straight on, and place, first_column_resized
// and hide_other_columns return at their first check.
void Sync::detach() {
  table_ = nullptr;
  viewport_ = nullptr;
  frozen_ = nullptr;
}

// The column inside the overlay and the overlay itself have separate widths. Both are updated
// here, so that column 0 keeps filling the view exactly.
void Sync::first_column_resized(int column, int /*old_size*/, int new_size) {
  if (column != 0 || !frozen_) return;
  frozen_->setColumnWidth(0, new_size);
  place();
}

// The signals' arguments are ignored: columns from 1 upwards are all hidden again, which changes
// nothing for those already hidden. A model with no columns or one column skips the loop.
void Sync::hide_other_columns() {
  if (!frozen_ || frozen_->model() == nullptr) return;
  const int columns = frozen_->model()->columnCount();
  for (int column = 1; column < columns; ++column) frozen_->setColumnHidden(column, true);
}

QWidget* chip_cell(QWidget* chip, int left) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("chipCell"));
  // The object-name selector keeps the rule on the holder; a bare declaration would also reach the
  // chip inside and remove its background.
  holder->setStyleSheet(QStringLiteral("QWidget#chipCell { background: transparent; }"));
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(left, 0, 0, 0);
  row->setSpacing(0);
  // The layout makes the holder the chip's parent, so the chip is deleted together with it.
  row->addWidget(chip, 0, Qt::AlignVCenter);
  row->addStretch(1);
  return holder;
}

// ---- totals divider and chip column ---------------------------------------------------------

TotalsRowDelegate::TotalsRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The divider comes after the cell, so it stays visible over a background or selection. In a model
// of 10 rows it appears on row 9. Subclasses change the cell through paint_cell and keep the
// divider.
void TotalsRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  paint_cell(painter, option, index);
  const QAbstractItemModel* model = index.model();
  if (model != nullptr && index.row() == model->rowCount(index.parent()) - 1) {
    painter->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 1),
                      QColor(TOTALS_RULE));
  }
}

void TotalsRowDelegate::paint_cell(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
}

// The parent is more than an owner here: paint_cell treats it as the view when the style option
// names no widget.
ChipColumnDelegate::ChipColumnDelegate(QObject* parent) : TotalsRowDelegate(parent) {}

void ChipColumnDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
  editor->setGeometry(option.rect);
}

void ChipColumnDelegate::paint_cell(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  // The painting view is asked first, since index widgets belong to one view: a frozen column and
  // its table share a model but not their chips.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  if (view == nullptr) view = qobject_cast<const QAbstractItemView*>(parent());
  if (view == nullptr || view->indexWidget(index) == nullptr) {
    TotalsRowDelegate::paint_cell(painter, option, index);
    return;
  }
  // A transparent text colour would not do: the selected-item colour of the sheet wins.
  QStyleOptionViewItem cell(option);
  // This fills in the text from the model, so the clearing must follow it. The style is then
  // called directly, because QStyledItemDelegate::paint would initialise the option again and
  // bring the text back.
  initStyleOption(&cell, index);
  cell.text.clear();
  style_of(option)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
}

// ---- row wash and pill ----------------------------------------------------------------------

RowPolishDelegate::RowPolishDelegate(QTableWidget* table, std::optional<int> bar_column)
    : QStyledItemDelegate(table),
      table_(table),
      viewport_(table->viewport()),
      bar_column_(bar_column) {
  table->setMouseTracking(true);
  // Without tracking, a widget receives move events only while a mouse button is held down.
  viewport_->setMouseTracking(true);
  viewport_->installEventFilter(this);
  // As for the frozen column: nothing of the table is read once it is being destroyed.
  connect(table, &QObject::destroyed, this, [this] {
    table_ = nullptr;
    viewport_ = nullptr;
  });
}

bool RowPolishDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (table_ && viewport_ && watched == viewport_) {
    if (event->type() == QEvent::MouseMove) {
      const auto* move = static_cast<QMouseEvent*>(event);
      // The event's position is relative to the viewport, which is what rowAt expects. Below the
      // last row rowAt returns -1, which clears the wash.
      set_hover_row(table_->rowAt(static_cast<int>(move->position().y())));
    } else if (event->type() == QEvent::Leave) {
      set_hover_row(-1);
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}

void RowPolishDelegate::set_hover_row(int row) {
  // Moves arrive far more often than the row changes, so repaints are limited to real changes. The
  // whole viewport is updated because the old row has to lose its wash as the new one gains it.
  if (row == hover_row_) return;
  hover_row_ = row;
  if (viewport_) viewport_->update();
}

void RowPolishDelegate::paint_wash(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  if (index.row() == hover_row_ && !option.state.testFlag(QStyle::State_Selected)) {
    painter->fillRect(option.rect, QColor(255, 255, 255, 20));
  }
}

void RowPolishDelegate::paint_bar(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  // Testing bar_max for 0 here also protects the division further down.
  if (!bar_column_ || bar_max == 0.0 || index.column() != *bar_column_) return;
  if (option.state.testFlag(QStyle::State_Selected)) return;
  const QVariant data = index.data(Qt::UserRole);
  if (!numeric(data)) return;
  const double value = data.toDouble();
  // NaN is not greater than 0 and would otherwise be drawn as a negative bar; an infinite value
  // would pass for a full one.
  if (value == 0.0 || !std::isfinite(value)) return;

  const QRectF inner = QRectF(option.rect).adjusted(14, 0, -14, 0);
  const double half = inner.width() / 2.0;
  // A 128 px cell has an inner width of 100, so half is 50. With bar_max 200, a value of 100 gives
  // 25 px, 500 is capped at 50, and 1 would give 0.25 but is raised to 1.5 so that it can be seen.
  const double length = std::max(1.5, half * std::min(1.0, std::abs(value) / bar_max));
  // The 3 px bar ends 6 px above the cell's bottom edge: in a 32 px cell at y 0 it covers 23 to
  // 26.
  const double top = option.rect.y() + option.rect.height() - 6.0 - 3.0;
  const double centre = inner.center().x();
  const QRectF bar =
      value > 0 ? QRectF(centre, top, length, 3.0) : QRectF(centre - length, top, length, 3.0);
  QColor colour(value > 0 ? GREEN : RED);
  colour.setAlpha(190);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(colour);
  painter->drawRoundedRect(bar, 1.5, 1.5);
  painter->restore();
}

void RowPolishDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // Wash and bar go first, so the cell's text is painted over them.
  paint_wash(painter, option, index);
  paint_bar(painter, option, index);
  QStyledItemDelegate::paint(painter, option, index);
}

// Passes no bar column, so bars stay off for this delegate.
PillDelegate::PillDelegate(QTableWidget* table) : RowPolishDelegate(table) {}

void PillDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  paint_wash(painter, option, index);
  QStyleOptionViewItem cell(option);
  initStyleOption(&cell, index);
  // The text is kept for the pill before it is cleared, so the style draws background and
  // selection without it and the text does not appear twice.
  const QString text = cell.text;
  cell.text.clear();
  style_of(option)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
  if (text.isEmpty()) return;

  const QVariant foreground = index.data(Qt::ForegroundRole);
  QColor colour(TEXT);
  // Without a foreground role the variant is invalid and TEXT stays. The selection state is not
  // consulted, so a selected cell's pill keeps its colour.
  if (foreground.canConvert<QBrush>() && foreground.isValid()) {
    colour = foreground.value<QBrush>().color();
  }

  QFont font = cell.font;
  double points = font.pointSizeF();
  if (points <= 0) {  // a sheet's size in px: the same size in points on this device
    points = font.pixelSize() * 72.0 / painter->device()->logicalDpiY();
  }
  // A 12 px font on a 96 dpi device is 9 pt, which becomes 8.28 pt here.
  font.setPointSizeF(points * 0.92);
  font.setBold(true);
  // Measured for the device being painted on, with size and weight already set, so that the pill
  // fits the text as it will be drawn.
  const QFontMetricsF metrics(font, painter->device());
  // Leaves 8 px on either side of the text and 2 px above and below: a text 40 px wide gets a 56
  // px pill.
  const double width = metrics.horizontalAdvance(text) + 16.0;
  const double height = metrics.height() + 4.0;
  const QPointF centre = QRectF(option.rect).center();
  const QRectF pill(centre.x() - width / 2.0, centre.y() - height / 2.0, width, height);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QColor fill = colour;
  fill.setAlpha(36);
  QColor edge = colour;
  edge.setAlpha(110);
  painter->setPen(QPen(edge, 1.0));
  painter->setBrush(fill);
  // A pen's stroke is centred on its path, so insetting by half a pixel keeps the 1 px edge within
  // the pill.
  const QRectF outline = pill.adjusted(0.5, 0.5, -0.5, -0.5);
  painter->drawRoundedRect(outline, height / 2.0, height / 2.0);
  painter->setFont(font);
  // drawText uses the pen, which still holds the translucent edge colour, so the full colour has
  // to be set first.
  painter->setPen(colour);
  painter->drawText(pill, Qt::AlignCenter, text);
  painter->restore();
}

}  // namespace quillrake::ui::kit
