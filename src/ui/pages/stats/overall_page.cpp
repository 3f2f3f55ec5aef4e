// The Overall sub-page of the Stats container: the hero's statistics as cards, one folding
// group per category.
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "config/settings.h"
#include "database/drilldown_queries.h"
#include "database/poker_database.h"
#include "database/query_lock.h"
#include "ui/kit/cards.h"
#include "ui/kit/guarded.h"
#include "ui/kit/theme.h"
#include "ui/pages/stats/stat_picker_dialog.h"
#include "ui/pages/stats/stats_tab.h"
#include "ui/pages/stats/stats_text.h"
#include "ui/web/hand_list_web.h"

namespace quillrake::ui::stats {

namespace analysis = core::analysis;

namespace {

/// The most cards in one row of a group.
constexpr int CARDS_PER_ROW = 7;

constexpr const char* OPEN_ARROW = "▾";
constexpr const char* SHUT_ARROW = "▸";

// The arrow is part of the button's text, so fold() sets the whole title again at a toggle.
QString group_title(std::string_view category, bool open) {
  return QString::fromUtf8(open ? OPEN_ARROW : SHUT_ARROW) + QStringLiteral("  ") +
         qs(category).toUpper();
}

// The header button of one group, made in the group.
QPushButton* group_header(QWidget* group, std::string_view category, bool open) {
  // The checked state stands for the open state. It is set before fold() connects to toggled, so
  // setting it here runs no handler.
  auto* button = new QPushButton(group_title(category, open), group);
  button->setCheckable(true);
  button->setChecked(open);
  button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; "
                                       "color: %1; font-size: 11px; font-weight: 600; "
                                       "text-align: left; padding: 0px; }"
                                       "QPushButton:hover { color: %2; }")
                            .arg(QLatin1String(kit::DIM), QLatin1String(kit::TEXT)));
  return button;
}

// The header `button` folds `cards` open and shut. A shut group's cards are built by `fill`
// when it is first opened, so a drawing pays only for the groups it shows.
void fold(QPushButton* button, QWidget* cards, std::string_view category, bool open,
          std::function<void()> fill) {
  // A group that starts open is filled at once, and the empty function stored below tells the
  // handler that nothing is left to build.
  if (open) fill();
  cards->setVisible(open);
  const std::string name(category);
  auto pending =
      std::make_shared<std::function<void()>>(open ? std::function<void()>{} : std::move(fill));
  QObject::connect(button, &QPushButton::toggled, button,
                   kit::guarded([button, cards, name, pending](bool shown) {
                     // std::exchange empties the slot as it takes the function out, so opening the
                     // group a second time finds nothing pending and only shows the cards already
                     // built.
                     if (shown && *pending) std::exchange(*pending, {})();
                     cards->setVisible(shown);
                     button->setText(group_title(name, shown));
                   }));
}

}  // namespace

// Redraws the page from scratch: the header row, then either a notice that the filter matches
// nothing or one folding group per category with chosen stats. `values` and `opp_counts` are
// looked up by stat id when a group's cards are built, which for a shut group is after this method
// has returned.
void StatsTab::_render_overall(const std::map<std::string, std::optional<double>>& values,
                               long long hand_count,
                               const std::map<std::string, long long>& opp_counts) {
  _clear(overall_layout_);
  // Every frame is made in the page: a styled tree moved into another parent is styled again,
  // all of it, at each move.
  QWidget* page = overall_layout_->parentWidget();
  auto* header = new QWidget(page);
  auto* header_row = new QHBoxLayout(header);
  header_row->setContentsMargins(0, 0, 0, 0);
  header_row->addWidget(kit::lbl(QStringLiteral("Which stats are shown here as cards."), 11,
                                 QLatin1String(kit::TEXT), false, true),
                        1);
  auto* customise = kit::secondary(new QPushButton(QStringLiteral("Customise")));
  customise->setCursor(Qt::PointingHandCursor);
  connect(customise, &QPushButton::clicked, this,
          kit::guarded([this] { _on_overall_customise_clicked(); }));
  header_row->addWidget(customise);
  overall_layout_->addWidget(header);

  // The notice needs both conditions: no hands under the filter, but some in the locked count.
  // When both are zero the filter is not to blame, and the groups are drawn as usual.
  if (hand_count == 0 && _locked_hand_count() > 0) {
    overall_layout_->addWidget(
        kit::lbl(QStringLiteral("No hands match the current Period / Stakes / Site filter — try "
                                "widening it."),
                 13, QLatin1String(kit::TEXT), false, true));
    overall_layout_->addStretch(1);
    return;
  }

  // overall_ids_ only decides which stats appear. Their order on the page comes from
  // STAT_CATEGORIES and, within a group, from STAT_REGISTRY, so reordering the ids changes nothing
  // here.
  const auto chosen = [this](std::string_view id) {
    return std::find(overall_ids_.begin(), overall_ids_.end(), id) != overall_ids_.end();
  };
  const auto on_click = [this](const analysis::StatEntry& stat) { _on_stat_clicked(stat); };
  for (std::string_view category : analysis::STAT_CATEGORIES) {
    std::vector<const analysis::StatEntry*> entries;
    for (const analysis::StatEntry& entry : analysis::STAT_REGISTRY)
      if (entry.category == category && chosen(entry.id)) entries.push_back(&entry);
    // A category with no chosen stat gets no group, so no empty frame or header is left on the
    // page.
    if (entries.empty()) continue;

    auto* group = new QFrame(page);
    group->setObjectName(QStringLiteral("card"));
    auto* group_layout = new QVBoxLayout(group);
    group_layout->setContentsMargins(12, 12, 12, 12);
    group_layout->setSpacing(8);
    // Turn and River start shut on every drawing.
    const bool open = category != "Turn" && category != "River";
    QPushButton* button = group_header(group, category, open);
    auto* cards = new QWidget(group);
    auto* rows = new QVBoxLayout(cards);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // Everything is captured by value because a shut group may run this long after the caller's
    // maps are gone. `rows` is the layout of the `cards` widget that fold() shows and hides, so it
    // lives as long as that widget.
    const auto fill = [rows, entries, values, opp_counts, on_click] {
      QHBoxLayout* row = nullptr;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        // A new row starts at index 0, 7, 14 and so on: nine stats give a row of seven and a row
        // of two. The equal stretch shares a row's width among its cards, so the cards of a short
        // last row are wider.
        if (i % CARDS_PER_ROW == 0) {
          row = new QHBoxLayout();
          row->setSpacing(8);
          rows->addLayout(row);
        }
        const analysis::StatEntry& stat = *entries[i];
        const std::string id(stat.id);
        const auto value = values.find(id);
        const auto opps = opp_counts.find(id);
        // A stat missing from `values` is drawn as having no value, the same as one stored empty.
        // A missing opportunity count is passed as nullopt, which keeps it apart from a real count
        // of 0.
        row->addWidget(kit::make_stat_card(
                           stat, value != values.end() ? value->second : std::nullopt, {}, on_click,
                           opps != opp_counts.end() ? std::optional(opps->second) : std::nullopt),
                       1);
      }
    };
    fold(button, cards, category, open, fill);
    group_layout->addWidget(button);
    group_layout->addWidget(cards);
    overall_layout_->addWidget(group);
  }
  overall_layout_->addStretch(1);
}

void StatsTab::_on_stat_clicked(const analysis::StatEntry& stat) {
  std::vector<models::HandListRow> rows;
  {
    // The lock covers only the query. The inner block ends before the window opens, so the lock
    // taken here is not held while the window is built.
    std::lock_guard<std::recursive_mutex> guard(database::query_lock());
    rows = database::hands_for_stat_query(*db_, own_rows(), stat.id);
  }
  web::hand_list_web::open_hand_list_window(rows, *db_, hero_.toStdString(), stat.label,
                                            currency_.toStdString());
}

void StatsTab::_on_overall_customise_clicked() {
  // The picker works on overall_ids_, and the settings function passed with it is the one for this
  // page's list; By Position passes its own pair.
  _customise(overall_stats_picker(), overall_ids_, config::set_overall_stat_ids);
}

}  // namespace quillrake::ui::stats
