/*
 * Shows a hand list while its rows are still being computed, and filters, replays, grids and
 * exports it. fill() starts the loader and waits for the first rows; a timer then runs
 * take_rows(), which moves ready rows into the model and gathers their positions until
 * finish_loading() ends the work. A non-null loader_ is what counts as loading: a grid or export
 * asked for meanwhile is kept as a flag and carried out by finish_loading(). Row numbers passed
 * between the methods are list rows, not view rows, so they stay valid when the filter changes.
 */
#include "ui/hand_lists/hand_list_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "core/display/hand_list_grid.h"
#include "core/display/hand_list_rows.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "database/readonly_connection.h"
#include "ui/hand_lists/card_badges.h"
#include "ui/hand_lists/hand_list_model.h"
#include "ui/hand_lists/range_grid_widget.h"
#include "ui/kit/guarded.h"
#include "ui/kit/table_export.h"
#include "ui/kit/theme.h"
#include "ui/web/hand_list_web.h"

namespace quillrake::ui::hand_lists {

namespace display = core::display;
namespace hlw = web::hand_list_web;

namespace {

constexpr int ROW_HEIGHT = 30;
constexpr int MIN_EMBEDDED_HEIGHT = 120;
constexpr int MAX_EMBEDDED_HEIGHT = 520;
// Batches loaded side by side at most.
constexpr int MAX_LOAD_WORKERS = 8;
// How often the rows loaded meanwhile are taken in.
constexpr int POLL_MS = 40;
const std::string NO_POSITION = "\u2014";
constexpr std::string_view LOGGER = "ui.hand_list_panel";

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The app style's table look (its rules name QTableWidget, which a view is not), with the
// panel's own cell padding and narrower header padding.
QString table_style() {
  QString sheet = QStringLiteral(
      "#handListTable { background: {BG2}; color: {TEXT}; border: 1px solid {BORDER};"
      " border-radius: 6px; gridline-color: {BORDER}; font-size: 12px;"
      " alternate-background-color: {BG3}; }"
      "#handListTable::item { padding: 3px 6px; border-bottom: 1px solid {BORDER}; }"
      "#handListTable::item:selected { background: {ACCENT}; color: {WHITE}; }"
      "#handListTable QHeaderView::section { padding-left: {PAD}px; padding-right: {PAD}px; }");
  // Each placeholder is replaced as a whole token, braces included, which leaves the style sheet's
  // own braces alone.
  sheet.replace(QLatin1String("{BG2}"), QLatin1String(kit::BG2));
  sheet.replace(QLatin1String("{BG3}"), QLatin1String(kit::BG3));
  sheet.replace(QLatin1String("{TEXT}"), QLatin1String(kit::TEXT));
  sheet.replace(QLatin1String("{BORDER}"), QLatin1String(kit::BORDER));
  sheet.replace(QLatin1String("{ACCENT}"), QLatin1String(kit::ACCENT));
  sheet.replace(QLatin1String("{WHITE}"), QLatin1String(kit::WHITE));
  sheet.replace(QLatin1String("{PAD}"), QString::fromStdString(std::to_string(HEADER_PADDING_X)));
  return sheet;
}

int load_workers() {
  // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound of 1; 16
  // threads give 8 workers.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MAX_LOAD_WORKERS);
}

QString heading_text(const QString& stat_label, size_t rows) {
  return stat_label.toUpper() + QStringLiteral("  \u00b7  ") + qs(std::to_string(rows)) +
         QStringLiteral(" hands  \u00b7  double-click to replay");
}

}  // namespace

int embedded_table_height(int header_height, int rows) {
  // With a 28 px header, 1 row gives 62 and is raised to 120, 10 rows give 332, and 20 rows give
  // 632 and are cut to 520.
  return std::min(std::max(header_height + ROW_HEIGHT * rows + 4, MIN_EMBEDDED_HEIGHT),
                  MAX_EMBEDDED_HEIGHT);
}

HandListPanel::HandListPanel(std::vector<models::HandListRow> rows, database::PokerDatabase& db,
                             const QString& subject_name, const QString& stat_label,
                             const QString& currency, QWidget* parent, bool embedded)
    : QWidget(parent),
      list_(std::make_shared<display::HandListTable>(std::move(rows))),
      db_(db),
      subject_(subject_name.toStdString()),
      currency_(currency.toStdString()),
      embedded_(embedded) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);

  auto* top = new QHBoxLayout;
  heading_ =
      kit::lbl(heading_text(stat_label, list_->size()), 11, QLatin1String(kit::TEXT), false, true);
  top->addWidget(heading_);
  loading_ = kit::lbl(QString(), 11, QLatin1String(kit::TEXT), false, true);
  loading_->hide();
  top->addWidget(loading_);
  top->addStretch();
  top->addWidget(kit::lbl(QStringLiteral("Position"), 11, QLatin1String(kit::TEXT), false, true));
  combo_ = new QComboBox;
  combo_->addItem(qs(display::ALL_POSITIONS_LABEL));
  top->addWidget(combo_);
  range_button_ = new QPushButton(QStringLiteral("\u25a6 Range Grid"));
  range_button_->setCursor(Qt::PointingHandCursor);
  range_button_->setToolTip(qs(display::RANGE_TOOLTIP));
  top->addWidget(range_button_);
  export_button_ = new QPushButton(QStringLiteral("Export to CSV..."));
  export_button_->setCursor(Qt::PointingHandCursor);
  top->addWidget(export_button_);
  layout->addLayout(top);

  table_ = new QTableView;
  table_->setObjectName(QStringLiteral("handListTable"));
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table_->verticalHeader()->setVisible(false);
  // Fixed rows of ROW_HEIGHT spare the view from measuring contents, and embedded_table_height()
  // counts on that height.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setAlternatingRowColors(true);
  table_->setWordWrap(true);
  // One delegate serves all the card columns. The view does not take ownership of a delegate, so
  // the table is made its parent.
  auto* badges = new CardBadgeDelegate(table_);
  for (int col : display::CARD_COLS) table_->setItemDelegateForColumn(col, badges);
  table_->setStyleSheet(table_style());
  layout->addWidget(table_, 1);

  fill();
  // The height comes from the full size of the list, not from the rows ready so far, so the page
  // does not shift while the rest arrives.
  if (embedded_) {
    table_->setFixedHeight(embedded_table_height(table_->horizontalHeader()->sizeHint().height(),
                                                 static_cast<int>(list_->size())));
  }

  // fill_positions() changes the combo with its signals blocked, so its own updates do not count
  // as the player's choice. An open grid is closed because it was built from the rows of the
  // former position.
  connect(combo_, &QComboBox::currentIndexChanged, this, kit::guarded([this] {
            position_chosen_ = true;
            close_popup();
            apply_position();
          }));
  connect(range_button_, &QPushButton::clicked, this,
          kit::guarded([this] { toggle_range_grid(); }));
  connect(export_button_, &QPushButton::clicked, this, kit::guarded([this] { export_csv(); }));
  connect(table_, &QTableView::doubleClicked, this, kit::guarded([this](const QModelIndex& index) {
            // The view's index belongs to the filter; replay_row() needs the row in the list.
            replay_row(filter_->mapToSource(index).row());
          }));
}

HandListPanel::~HandListPanel() {
  loader_.reset();  // its threads stop before the table goes
  close_popup();
}

std::string HandListPanel::position_of(int row) const {
  // The bound is ready(), not size(), because a row's position is read from its computed cells.
  if (row < 0 || static_cast<size_t>(row) >= list_->ready()) throw std::out_of_range("no such row");
  return std::string(list_->view(static_cast<size_t>(row)).position);
}

bool HandListPanel::row_shown(int row) const {
  // A row the filter hides maps to an invalid index, and so does one that the model has not taken
  // in yet.
  return filter_->mapFromSource(model_->index(row, 0)).isValid();
}

// Runs once, from the constructor, after the widgets it fills exist. The model is attached before
// the loader starts, and both share list_. The wait for the first batch also ends on completion or
// failure, so a load that yields no row does not hold the constructor.
void HandListPanel::fill() {
  model_ = new HandListModel(list_, this);
  filter_ = new PositionFilter(this);
  filter_->setSourceModel(model_);
  table_->setModel(filter_);
  for (size_t col = 0; col < display::COLUMN_COUNT; ++col)
    table_->setColumnWidth(static_cast<int>(col), display::COLUMN_WIDTHS[col]);

  hlw::LoaderOptions options;
  options.workers = load_workers();
  options.busy_ms = database::ReadOnlyConnection::BUSY_TIMEOUT_MS;
  options.write_parts = false;
  options.logger = std::string(LOGGER);
  options.failure_message = "Hand list panel could not load its hands";
  loader_ = std::make_unique<hlw::ListLoader>(list_, db_.db_path(), subject_, currency_,
                                              std::move(options));
  // The first batch is waited for: a short list is whole when the panel shows.
  while (list_->ready() == 0 && !list_->complete() && !list_->failure())
    list_->wait_beyond(0, 1000);
  connect(&poll_, &QTimer::timeout, this, kit::guarded([this] { take_rows(); }));
  poll_.setInterval(POLL_MS);
  take_rows();
  // The call above may already have finished the list and dropped loader_, in which case there is
  // nothing left to poll for.
  if (loader_) poll_.start();
}

void HandListPanel::take_rows() {
  const size_t ready = static_cast<size_t>(model_->take_ready());
  bool more = false;
  // positions_seen_ carries over between calls, so each row is looked at once over the whole load,
  // not once per tick.
  for (; positions_seen_ < ready; ++positions_seen_) {
    const std::string_view position = list_->view(positions_seen_).position;
    // The insertion stands before "|| more" on purpose: the other way round, short-circuiting
    // would skip every new position after the first one in a batch.
    if (!position.empty() && position != NO_POSITION)
      more = positions_.emplace(position).second || more;
  }
  const bool failed = list_->failure().has_value();
  // Success is judged by the rows already in the model, not by the table's current count, so rows
  // that became ready a moment ago are left for the next tick and not lost.
  if (ready == list_->size() || failed) {
    finish_loading();
    return;
  }
  if (more) fill_positions();
  show_loading();
}

// The loader has to go before the rest, since loading() tests it: the label would otherwise still
// say loading, the single position would not be chosen, and the waiting grid and export would only
// be put off again.
void HandListPanel::finish_loading() {
  poll_.stop();
  loader_.reset();  // its last step, the log line of damaged hands, is done with it
  show_loading();
  fill_positions();
  if (list_->failure()) {
    grid_waiting_ = export_waiting_ = false;
    return;
  }
  // Each flag is cleared before its action runs. The popup test matters because
  // toggle_range_grid() would close a grid that is already open.
  if (std::exchange(grid_waiting_, false) && popup_ == nullptr) toggle_range_grid();
  if (std::exchange(export_waiting_, false)) export_csv();
}

void HandListPanel::show_loading() {
  // Failure is tested first because the loader is gone by then too, and the message would
  // otherwise be hidden as if every row were in.
  if (const auto failure = list_->failure()) {
    loading_->setText(QStringLiteral("Couldn't load the hands: ") + qs(*failure));
    loading_->show();
    return;
  }
  if (!loading()) {
    loading_->hide();
    return;
  }
  QString text = QStringLiteral("Loading ") + qs(std::to_string(list_->size())) +
                 QStringLiteral(" hands\u2026");
  // When both are waiting only the grid is mentioned, though finish_loading() carries out both.
  if (grid_waiting_) {
    text += QStringLiteral(" the grid opens once all are in");
  } else if (export_waiting_) {
    text += QStringLiteral(" exporting once all are in");
  }
  loading_->setText(text);
  loading_->show();
}

void HandListPanel::fill_positions() {
  // Entry 0 stands for all positions, so an empty string here means that there is no choice to
  // restore.
  const QString current = combo_->currentIndex() > 0 ? combo_->currentText() : QString();
  {
    // Clearing and refilling would emit currentIndexChanged, whose handler records a choice by the
    // player and closes the popup. The old choice can be restored by its text because positions_
    // only grows.
    const QSignalBlocker blocker(combo_);
    combo_->clear();
    combo_->addItem(qs(display::ALL_POSITIONS_LABEL));
    for (const auto& position : positions_) combo_->addItem(qs(position));
    if (!current.isEmpty()) combo_->setCurrentText(current);
  }
  // One position over the whole list is chosen for the player, unless the player chose first.
  if (!loading() && positions_.size() == 1 && !position_chosen_) {
    const QSignalBlocker blocker(combo_);
    combo_->setCurrentIndex(1);
  }
  // Called explicitly, since the blocked signals did not reach the handler that normally does it.
  apply_position();
}

void HandListPanel::apply_position() {
  // Covers both the first entry and -1, the index of a combo with nothing selected.
  const bool all = combo_->currentIndex() <= 0;
  filter_->set_position(all ? std::string() : combo_->currentText().toStdString());
}

void HandListPanel::close_popup() {
  if (popup_ != nullptr) {
    // Deletion is deferred because this can run inside the popup's own cell_clicked signal, by way
    // of open_cell_hands(). The pointer is cleared at once, as the QPointer would otherwise stay
    // set until the event loop deletes the popup.
    popup_->hide();
    popup_->deleteLater();
    popup_ = nullptr;
  }
}

void HandListPanel::toggle_range_grid() {
  if (popup_ != nullptr) {
    close_popup();
    return;
  }
  if (list_->failure()) return;  // no grid over part of the list
  if (loading()) {
    // Asking again while waiting leaves the request in place; it does not cancel it.
    grid_waiting_ = true;
    show_loading();
    return;
  }
  std::vector<display::GridEntry> entries;
  size_t shown = 0;
  for (size_t i = 0; i < list_->ready(); ++i) {
    if (!row_shown(static_cast<int>(i))) continue;
    // Every row that passes the filter is counted, but only those with exactly two hole cards
    // become entries: 50 rows shown with 12 known hands give 12 entries and a shown count of 50.
    ++shown;
    const auto cards = display::split_cards(list_->view(i).hole);
    if (cards.size() == 2) entries.push_back({list_->row(i).hand_id, {cards[0], cards[1]}});
  }
  const bool mixed = combo_->currentIndex() <= 0;
  popup_ = new RangeGridPopup(entries, entries.size(), shown, this, mixed);
  connect(popup_, &RangeGridPopup::cell_clicked, this,
          kit::guarded([this](const QString&, const QStringList& ids) { open_cell_hands(ids); }));
  popup_->adjustSize();
  popup_->move(range_button_->mapToGlobal(QPoint(0, range_button_->height())));
  popup_->show();
}

void HandListPanel::open_cell_hands(const QStringList& hand_ids) {
  std::vector<std::string> ids;
  for (const QString& id : hand_ids) ids.push_back(id.toStdString());
  std::vector<models::Hand> hands;
  {
    // The lock covers just the load and is released before the replayer opens, so other users of
    // the shared connection are not held up by the window.
    std::lock_guard lock(database::query_lock());
    hands = hlw::load_in_order(db_.conn, ids);
  }
  if (hands.empty()) return;
  close_popup();
  hlw::open_replay(hands.front(), subject_, hands, 0);
}

void HandListPanel::replay_row(int row) {
  // size() is enough of a bound here: the hand's id comes with the list's row and does not depend
  // on its cells being computed.
  if (row < 0 || static_cast<size_t>(row) >= list_->size()) return;
  std::optional<models::Hand> hand;
  {
    std::lock_guard lock(database::query_lock());
    hand = database::load_hand(db_.conn, list_->row(static_cast<size_t>(row)).hand_id);
  }
  // The result is empty when the database no longer holds the hand.
  if (hand) hlw::open_replay(*hand, subject_);
}

bool HandListPanel::export_csv() {
  if (list_->failure()) return false;  // nor an export of part of it
  if (loading()) {
    // The false returned here means postponed, not failed; finish_loading() calls again later and
    // drops that call's result.
    export_waiting_ = true;
    show_loading();
    return false;
  }
  QStringList header;
  for (std::string_view title : display::COLUMNS) header << qs(title);
  // Rows are read from list_ and not from the filter, which is how hidden ones get into the
  // export. At this point loading is over without failure, so ready() covers the whole list.
  return kit::export_rows_to_csv(
      this, QStringLiteral("hands.csv"), header, static_cast<int>(list_->ready()), [this](int row) {
        const display::CellsView cells = list_->view(static_cast<size_t>(row));
        QStringList fields;
        for (const std::string_view text : cells.text) fields << qs(text);
        return fields;
      });
}

HandListDialog::HandListDialog(std::vector<models::HandListRow> rows, database::PokerDatabase& db,
                               const QString& subject_name, const QString& stat_label,
                               const QString& currency, QWidget* parent)
    : QDialog(parent) {
  // Taken before the rows are moved into the panel below, after which the vector's size can no
  // longer be relied on.
  const size_t count = rows.size();
  setWindowTitle(stat_label + QStringLiteral(" \u2014 ") + qs(std::to_string(count)) +
                 QStringLiteral(" hands"));
  setStyleSheet(kit::STYLE);
  resize(1500, 640);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  // The embedded flag stays false, so the table has no fixed height and grows with the dialog.
  panel_ = new HandListPanel(std::move(rows), db, subject_name, stat_label, currency, this);
  layout->addWidget(panel_);
}

}  // namespace quillrake::ui::hand_lists
