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
#include <thread>

#include "config/logging.h"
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
const std::string NO_POSITION = "\u2014";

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
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MAX_LOAD_WORKERS);
}

QString heading_text(const QString& stat_label, size_t rows) {
  return stat_label.toUpper() + QStringLiteral("  \u00b7  ") + qs(std::to_string(rows)) +
         QStringLiteral(" hands  \u00b7  double-click to replay");
}

}  // namespace

int embedded_table_height(int header_height, int rows) {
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
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setAlternatingRowColors(true);
  table_->setWordWrap(true);
  auto* badges = new CardBadgeDelegate(table_);
  for (int col : display::CARD_COLS) table_->setItemDelegateForColumn(col, badges);
  table_->setStyleSheet(table_style());
  layout->addWidget(table_, 1);

  fill();
  fill_positions();
  if (embedded_) {
    table_->setFixedHeight(embedded_table_height(table_->horizontalHeader()->sizeHint().height(),
                                                 static_cast<int>(list_->size())));
  }

  connect(combo_, &QComboBox::currentIndexChanged, this, kit::guarded([this] {
            close_popup();
            apply_position();
          }));
  connect(range_button_, &QPushButton::clicked, this,
          kit::guarded([this] { toggle_range_grid(); }));
  connect(export_button_, &QPushButton::clicked, this, kit::guarded([this] { export_csv(); }));
  connect(table_, &QTableView::doubleClicked, this, kit::guarded([this](const QModelIndex& index) {
            replay_row(filter_->mapToSource(index).row());
          }));
}

HandListPanel::~HandListPanel() { close_popup(); }

std::string HandListPanel::position_of(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= list_->ready()) throw std::out_of_range("no such row");
  return std::string(list_->view(static_cast<size_t>(row)).position);
}

bool HandListPanel::row_shown(int row) const {
  return filter_->mapFromSource(model_->index(row, 0)).isValid();
}

void HandListPanel::fill() {
  database::LoadProblems problems;
  database::BatchLoadOptions options;
  options.workers = load_workers();
  options.list_columns_only = true;  // a replay loads its hand again, whole
  options.problems = &problems;
  database::load_hands_in_batches(
      database::loading_connections(db_.db_path(), database::ReadOnlyConnection::BUSY_TIMEOUT_MS),
      list_->hand_ids(),
      [this](size_t first, size_t count, std::vector<models::Hand>&& hands) {
        list_->build(first, count, hands, subject_, currency_);
      },
      options);
  // A damaged hand costs its row only; the log says how many the list could not read.
  if (!problems.empty()) {
    config::get_logger("ui.hand_list_panel")
        .warning("Hand list shows " + std::to_string(problems.size()) +
                 " stored hand(s) as unavailable: their stored data cannot be read");
  }

  model_ = new HandListModel(list_, this);
  filter_ = new PositionFilter(this);
  filter_->setSourceModel(model_);
  table_->setModel(filter_);
  for (size_t col = 0; col < display::COLUMN_COUNT; ++col)
    table_->setColumnWidth(static_cast<int>(col), display::COLUMN_WIDTHS[col]);
}

void HandListPanel::fill_positions() {
  std::set<std::string, std::less<>> distinct;
  for (size_t i = 0; i < list_->ready(); ++i) {
    const std::string_view position = list_->view(i).position;
    if (!position.empty() && position != NO_POSITION) distinct.emplace(position);
  }
  {
    const QSignalBlocker blocker(combo_);
    combo_->clear();
    combo_->addItem(qs(display::ALL_POSITIONS_LABEL));
    for (const auto& position : distinct) combo_->addItem(qs(position));
  }
  if (distinct.size() == 1) {
    const QSignalBlocker blocker(combo_);
    combo_->setCurrentIndex(1);
  }
  apply_position();
}

void HandListPanel::apply_position() {
  const bool all = combo_->currentIndex() <= 0;
  filter_->set_position(all ? std::string() : combo_->currentText().toStdString());
}

void HandListPanel::close_popup() {
  if (popup_ != nullptr) {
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
  std::vector<display::GridEntry> entries;
  size_t shown = 0;
  for (size_t i = 0; i < list_->ready(); ++i) {
    if (!row_shown(static_cast<int>(i))) continue;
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
    std::lock_guard lock(database::query_lock());
    hands = hlw::load_in_order(db_.conn, ids);
  }
  if (hands.empty()) return;
  close_popup();
  hlw::open_replay(hands.front(), subject_, hands, 0);
}

void HandListPanel::replay_row(int row) {
  if (row < 0 || static_cast<size_t>(row) >= list_->size()) return;
  std::optional<models::Hand> hand;
  {
    std::lock_guard lock(database::query_lock());
    hand = database::load_hand(db_.conn, list_->row(static_cast<size_t>(row)).hand_id);
  }
  if (hand) hlw::open_replay(*hand, subject_);
}

bool HandListPanel::export_csv() {
  QStringList header;
  for (std::string_view title : display::COLUMNS) header << qs(title);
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
  const size_t count = rows.size();
  setWindowTitle(stat_label + QStringLiteral(" \u2014 ") + qs(std::to_string(count)) +
                 QStringLiteral(" hands"));
  setStyleSheet(kit::STYLE);
  resize(1500, 640);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  panel_ = new HandListPanel(std::move(rows), db, subject_name, stat_label, currency, this);
  layout->addWidget(panel_);
}

}  // namespace quillrake::ui::hand_lists
