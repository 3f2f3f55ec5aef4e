/*
 * Counts the hero's cash hands through run_async and shows the number with its date range on a
 * placeholder card. refresh() starts such a count, while the three analysis calls only set the
 * flags that the accessors report.
 */
#include "ui/pages/stats/focus_stand_in.h"

#include <QVBoxLayout>
#include <optional>
#include <string>

#include "base/iso_datetime.h"
#include "database/poker_database.h"
#include "ui/placeholders/page_scope.h"

namespace quillrake::ui::stats {

namespace {

// The hero's cash rows: how many, and the first and last day they were played.
struct CashHands {
  long long count = 0;
  std::optional<base::Date> first;
  std::optional<base::Date> last;
};

// An aggregate without GROUP BY returns one row even when nothing matches, so a single step() is
// enough: the count is then 0 and both days are NULL.
CashHands cash_hands(database::PokerDatabase& db, const std::string& hero) {
  database::Statement st = db.conn.prepare(
      "SELECT COUNT(*), MIN(played_at), MAX(played_at) FROM hand_player_stats "
      "WHERE player_name = ? AND session_type = 'cash'");
  st.bind(1, hero);
  st.step();
  CashHands out;
  out.count = st.column_int64(0);
  const auto day = [&st](int col) -> std::optional<base::Date> {
    const std::optional<std::string> text = st.column_opt_text(col);
    if (!text) return std::nullopt;
    // Only the first ten characters, the length of YYYY-MM-DD, are parsed, so a time after the day
    // is dropped.
    return base::parse_date(std::string_view(*text).substr(0, 10));
  };
  out.first = day(1);
  out.last = day(2);
  return out;
}

}  // namespace

FocusStandIn::FocusStandIn(const QString& hero, database::PokerDatabase& db, QWidget* parent)
    : QWidget(parent),
      hero_(hero),
      db_(db),
      card_(new placeholders::ScopeCard(QStringLiteral("Improve › Focus"), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card_);
}

void FocusStandIn::refresh() {
  ++refreshes_;
  // The query lambda takes the database pointer and a copy of the name instead of `this`, so it
  // touches no widget.
  database::PokerDatabase* database = &db_;
  const std::string hero = hero_.toStdString();
  const QString name = hero_;
  run_async(
      [database, hero] { return cash_hands(*database, hero); },
      [this, name](const CashHands& found) {
        const base::Date today = base::now_local().date();
        // With no hands both days are empty, and the scope runs from today to today.
        const placeholders::PageScope scope{
            name,         found.first.value_or(today), found.last.value_or(today), std::nullopt,
            std::nullopt, QStringLiteral("cash")};
        card_->show_count(scope, found.count);
      });
}

void FocusStandIn::stop_analysis() {
  stopped_ = true;
  paused_ = false;
}

void FocusStandIn::pause_analysis() { paused_ = true; }

void FocusStandIn::resume_analysis() { paused_ = false; }

}  // namespace quillrake::ui::stats
