#include "ui/hand_lists/hand_list_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "config/logging.h"
#include "core/display/hand_list_rows.h"
#include "database/hand_loader.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/hand_lists/card_badges.h"
#include "ui/hand_lists/range_grid_widget.h"
#include "ui/kit/guarded.h"
#include "ui/kit/table_export.h"
#include "ui/kit/theme.h"
#include "ui/web/hand_list_grid.h"
#include "ui/web/hand_list_web.h"

namespace quillrake::ui::hand_lists {

namespace display = core::display;
namespace hlw = web::hand_list_web;

namespace {

constexpr int ROW_HEIGHT = 30;
constexpr int MIN_EMBEDDED_HEIGHT = 120;
constexpr int MAX_EMBEDDED_HEIGHT = 520;
const std::string NO_POSITION = "\u2014";

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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

HandListPanel::HandListPanel(std::vector<database::HandListRow> rows, database::PokerDatabase& db,
                             const QString& subject_name, const QString& stat_label,
                             const QString& currency, QWidget* parent, bool embedded)
    : QWidget(parent),
      rows_(display::sort_rows(std::move(rows))),
      db_(db),
      subject_(subject_name.toStdString()),
      currency_(currency.toStdString()),
      embedded_(embedded) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);

  auto* top = new QHBoxLayout;
  heading_ =
      kit::lbl(heading_text(stat_label, rows_.size()), 11, QLatin1String(kit::TEXT), false, true);
  top->addWidget(heading_);
  top->addStretch();
  top->addWidget(kit::lbl(QStringLiteral("Position"), 11, QLatin1String(kit::TEXT), false, true));
  combo_ = new QComboBox;
  combo_->addItem(qs(display::ALL_POSITIONS_LABEL));
  top->addWidget(combo_);
  range_button_ = new QPushButton(QStringLiteral("\u25a6 Range Grid"));
  range_button_->setCursor(Qt::PointingHandCursor);
  range_button_->setToolTip(qs(hlw::RANGE_TOOLTIP));
  top->addWidget(range_button_);
  export_button_ = new QPushButton(QStringLiteral("Export to CSV..."));
  export_button_->setCursor(Qt::PointingHandCursor);
  top->addWidget(export_button_);
  layout->addLayout(top);

  table_ = new QTableWidget(0, static_cast<int>(display::COLUMN_COUNT));
  QStringList titles;
  for (std::string_view title : display::COLUMNS) titles << qs(title);
  table_->setHorizontalHeaderLabels(titles);
  for (size_t col = 0; col < display::COLUMN_COUNT; ++col)
    table_->setColumnWidth(static_cast<int>(col), display::COLUMN_WIDTHS[col]);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setAlternatingRowColors(true);
  auto* badges = new CardBadgeDelegate(table_);
  for (int col : display::CARD_COLS) table_->setItemDelegateForColumn(col, badges);
  table_->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 3px 6px; "
                                       "border-bottom: 1px solid %1; }")
                            .arg(QLatin1String(kit::BORDER)));
  layout->addWidget(table_, 1);

  fill();
  fill_positions();
  if (embedded_) {
    table_->setFixedHeight(embedded_table_height(table_->horizontalHeader()->sizeHint().height(),
                                                 static_cast<int>(rows_.size())));
  }

  connect(combo_, &QComboBox::currentIndexChanged, this, kit::guarded([this] {
            close_popup();
            apply_position();
          }));
  connect(range_button_, &QPushButton::clicked, this,
          kit::guarded([this] { toggle_range_grid(); }));
  connect(export_button_, &QPushButton::clicked, this, kit::guarded([this] { export_csv(); }));
  connect(table_, &QTableWidget::cellDoubleClicked, this,
          kit::guarded([this](int row) { replay_row(row); }));
}

HandListPanel::~HandListPanel() { close_popup(); }

const std::string& HandListPanel::position_of(int row) const {
  return positions_.at(static_cast<size_t>(row));
}

void HandListPanel::fill() {
  std::vector<std::string> ids;
  ids.reserve(rows_.size());
  for (const auto& row : rows_) ids.push_back(row.hand_id);
  std::map<std::string, models::Hand> hands;
  database::LoadProblems problems;
  {
    std::lock_guard lock(database::query_lock());
    hands = database::load_hands_bulk(db_.conn, ids, &problems);
  }
  // A damaged hand costs its row only; the log says how many the list could not read.
  if (!problems.empty()) {
    config::get_logger("ui.hand_list_panel")
        .warning("Hand list shows " + std::to_string(problems.size()) +
                 " stored hand(s) as unavailable: their stored data cannot be read");
  }

  table_->setUpdatesEnabled(false);
  table_->setRowCount(static_cast<int>(rows_.size()));
  positions_.clear();
  hole_cards_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int row = static_cast<int>(i);
    const auto it = hands.find(rows_[i].hand_id);
    const models::Hand* hand = it == hands.end() ? nullptr : &it->second;
    const display::HandListCells cells = display::build_row(hand, rows_[i], subject_, currency_);
    positions_.push_back(cells.position);
    hole_cards_.push_back(cells.hole_cards);
    if (!cells.available) {
      auto* item = new QTableWidgetItem(qs(cells.texts.at(0)));
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      table_->setItem(row, 0, item);
      continue;
    }
    for (const auto& [col, text] : cells.texts) {
      auto* item = new QTableWidgetItem(qs(text));
      item->setTextAlignment(Qt::AlignCenter);
      if (const auto color = cells.colors.find(col); color != cells.colors.end())
        item->setForeground(QColor(qs(color->second)));
      table_->setItem(row, col, item);
    }
    for (const auto& [col, cards] : cells.cards) {
      QStringList list;
      for (const auto& card : cards) list << qs(card);
      auto* item = new QTableWidgetItem(list.join(u' '));
      item->setData(CARDS_ROLE, list);
      table_->setItem(row, col, item);
    }
  }
  table_->setUpdatesEnabled(true);
}

void HandListPanel::fill_positions() {
  std::set<std::string> distinct;
  for (const auto& position : positions_)
    if (!position.empty() && position != NO_POSITION) distinct.insert(position);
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
  const std::string chosen = combo_->currentText().toStdString();
  for (size_t i = 0; i < positions_.size(); ++i)
    table_->setRowHidden(static_cast<int>(i), !all && positions_[i] != chosen);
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
  std::vector<hlw::GridEntry> entries;
  size_t shown = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (table_->isRowHidden(static_cast<int>(i))) continue;
    ++shown;
    const auto& cards = hole_cards_[i];
    if (cards.size() == 2) entries.push_back({rows_[i].hand_id, {cards[0], cards[1]}});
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
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  std::optional<models::Hand> hand;
  {
    std::lock_guard lock(database::query_lock());
    hand = database::load_hand(db_.conn, rows_[static_cast<size_t>(row)].hand_id);
  }
  if (hand) hlw::open_replay(*hand, subject_);
}

bool HandListPanel::export_csv() {
  return kit::export_table_to_csv(table_, this, QStringLiteral("hands.csv"));
}

HandListDialog::HandListDialog(std::vector<database::HandListRow> rows, database::PokerDatabase& db,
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
