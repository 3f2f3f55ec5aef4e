/*
 * Checks how the tournament view sums up a list of tournaments. Each case passes rows directly to
 * render() and compares the six cards, the points of the cumulative profit line and the note on
 * missing buy-ins, with no database involved. Separate tests cover a dollar tournament totalled in
 * pounds and the rules for showing the empty state.
 */
#include "ui/pages/results/tournament_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <optional>
#include <string>
#include <vector>

#include "results_fixture.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/plot.h"
#include "ui/kit/theme.h"

namespace quillrake::ui::pages::results {
namespace {

using database::TournamentRow;

// A tournament of `currency` with a buy-in and fee as printed, and a result when `payout` is
// given (in the tournament's currency).
TournamentRow tournament(const std::string& id, std::optional<double> buy_in, double fee,
                         std::optional<double> payout = std::nullopt,
                         std::optional<int> finish = std::nullopt,
                         const std::string& currency = "\u00a3") {
  // Without a payout the row counts as played but not logged, and its result currency stays unset.
  TournamentRow row;
  row.tournament_id = id;
  row.source = "pokerstars";
  row.buy_in = buy_in;
  row.fee = fee;
  row.native_currency = currency;
  // The day comes from the id after its first character, so "T1" gives 2026-01-01 and "T3"
  // 2026-01-03. Ids must therefore be one letter and one digit from 1 to 9; "T12" would give an
  // invalid date.
  row.first_played_at = "2026-01-0" + id.substr(1) + "T10:00:00";
  row.last_played_at = row.first_played_at;
  row.hand_count = 10;
  row.payout = payout;
  row.finish_position = finish;
  if (payout) row.currency = currency;
  return row;
}

// Each case needs exactly six card texts in the order of CARD_LABELS, because the test walks both
// by the same index.
struct SummaryCase {
  const char* name;
  std::vector<TournamentRow> rows;
  std::vector<const char*> cards;  ///< Tournaments, Logged, ROI, ITM, Avg Finish, Profit
  const char* profit_color;
  std::vector<double> line;  ///< the cumulative profit line
  const char* unpriced;      ///< the note under the cards; "" hidden
};
// Lets GoogleTest name the case in a failure message.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class TournamentSummaries : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(TournamentSummaries, DrawTheirCardsAndLine) {
  const SummaryCase& c = GetParam();
  TournamentView view;
  // The last argument says whether the database holds hands at all. It is false here, so that the
  // case without rows brings up no empty state.
  view.render(c.rows, QStringLiteral("\u00a3"), false);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(view.card_value(TournamentView::CARD_LABELS[i])->text(),
              QString::fromUtf8(c.cards[static_cast<size_t>(i)]))
        << TournamentView::CARD_LABELS[i].toStdString();
  EXPECT_TRUE(view.card_value("Profit")->styleSheet().contains(QLatin1String(c.profit_color)));
  std::vector<double> line;
  for (auto it = view.curve()->data()->constBegin(); it != view.curve()->data()->constEnd(); ++it)
    line.push_back(it->value);
  // An exact comparison of doubles, so the amounts in the cases should be ones that binary can
  // represent, such as 25.0 or an entry of 0.5.
  EXPECT_EQ(line, c.line);
  EXPECT_EQ(view.unpriced_label()->text(), QString::fromUtf8(c.unpriced));
  EXPECT_EQ(view.unpriced_label()->isHidden(), std::string(c.unpriced).empty());
  // Without a logged result there are no points to fit, and the axis falls back to 0 .. 1.
  if (c.line.empty()) {
    EXPECT_EQ(view.plot()->xAxis->range(), QCPRange(0, 1));
  } else {
    // 5% padding either side of 1 .. n.
    const double n = static_cast<double>(c.line.size());
    // With two points the span is 1, so the lower end is 1 - 0.05 = 0.95. A single point has no
    // span to take 5% of, and its range is left unchecked.
    if (n > 1) {
      EXPECT_DOUBLE_EQ(view.plot()->xAxis->range().lower, 1 - (n - 1) * 0.05);
    }
  }
}

// Shown by a card that has nothing to compute from, as distinct from a real result of zero such as
// "+0.0%".
const char* DASH = "\u2014";

// Each step of the line adds payout minus cost: in "results_without_places", 30 - 10 = 20, then 0
// - 10 takes it down to 10, and ROI is 10 / 20 = +50%. A total of exactly zero is signed plus and
// drawn green. In "unpriced_left_out" only T3 counts towards profit, 15 - 10 = 5, yet all three
// count as logged, for ITM (2 / 3 = 66.7%) and for the average finish, (1 + 9 + 2) / 3 = 4.0.
INSTANTIATE_TEST_SUITE_P(
    Page, TournamentSummaries,
    ::testing::Values(
        SummaryCase{"none", {}, {"0", "0 of 0", DASH, DASH, DASH, DASH}, kit::TEXT, {}, ""},
        SummaryCase{"played_none_logged",
                    {tournament("T1", 10, 1), tournament("T2", 5, 0.5)},
                    {"2", "0 of 2", DASH, DASH, DASH, DASH},
                    kit::TEXT,
                    {},
                    ""},
        // Freerolls: nothing paid in, so no ROI; one of the two cashed.
        SummaryCase{"freerolls_only",
                    {tournament("T1", 0, 0, 25.0, 3), tournament("T2", 0, 0, 0.0, 40)},
                    {"2", "2 of 2", DASH, "+50.0%", "21.5", "\u00a3+25.00"},
                    kit::GREEN,
                    {25.0, 25.0},
                    ""},
        // A bust counts as logged and out of the money and drops by buy-in plus fee.
        SummaryCase{"a_bust",
                    {tournament("T1", 10, 1, 0.0, 57)},
                    {"1", "1 of 1", "-100.0%", "+0.0%", "57.0", "\u00a3-11.00"},
                    kit::RED,
                    {-11.0},
                    ""},
        SummaryCase{"results_without_places",
                    {tournament("T1", 10, 0, 30.0), tournament("T2", 10, 0, 0.0)},
                    {"2", "2 of 2", "+50.0%", "+50.0%", DASH, "\u00a3+10.00"},
                    kit::GREEN,
                    {20.0, 10.0},
                    ""},
        SummaryCase{"results_that_sum_to_zero",
                    {tournament("T1", 10, 0, 20.0), tournament("T2", 10, 0, 0.0)},
                    {"2", "2 of 2", "+0.0%", "+50.0%", DASH, "\u00a3+0.00"},
                    kit::GREEN,
                    {10.0, 0.0},
                    ""},
        // Buy-ins the hands never printed: left out of ROI and profit, counted in the note.
        SummaryCase{"unpriced_left_out",
                    {tournament("T1", std::nullopt, 0, 100.0, 1),
                     tournament("T2", std::nullopt, 0, 0.0, 9), tournament("T3", 10, 0, 15.0, 2)},
                    {"3", "3 of 3", "+50.0%", "+66.7%", "4.0", "\u00a3+5.00"},
                    kit::GREEN,
                    {5.0},
                    "2 tournaments without a buy-in are not in ROI"}),
    [](const ::testing::TestParamInfo<SummaryCase>& param) { return param.param.name; });

TEST(TournamentView, ADollarTournamentIsTotalledInThePagesPounds) {
  TournamentView view;
  // $10 + $1 in, $50 out: $39, or £28.84 at the built-in rate.
  view.render({tournament("T1", 10, 1, 50.0, 2, "$")}, QStringLiteral("\u00a3"), false);
  EXPECT_EQ(view.card_value("Profit")->text(), "\u00a3+28.84");
  // 39 / 11 = 354.5%. As a ratio it comes out the same in either currency.
  EXPECT_EQ(view.card_value("ROI")->text(), "+354.5%");
}

TEST(TournamentView, TheEmptyStateShowsOverAPlotThatStays) {
  TournamentView view;
  // Needed for the isVisible() check on the plot, which is true only when the window around it is
  // shown; isHidden() would not need it.
  view.show();
  view.render({}, QStringLiteral("\u00a3"), true);
  EXPECT_FALSE(view.empty_state()->isHidden());
  EXPECT_EQ(view.empty_state()->title_label()->text(), "No tournament hands match these filters");
  EXPECT_EQ(view.empty_state()->text(),
            "No tournament hands match the current Period / Site filter \u2014 try widening it.");
  EXPECT_TRUE(view.plot()->isVisible());
  // One tournament is enough to remove the empty state, even though it has no logged result and
  // adds no point to the line.
  view.render({tournament("T1", 10, 1)}, QStringLiteral("\u00a3"), true);
  EXPECT_TRUE(view.empty_state()->isHidden());
  // A database without any hand shows the view without the card.
  view.render({}, QStringLiteral("\u00a3"), false);
  EXPECT_TRUE(view.empty_state()->isHidden());
  EXPECT_EQ(view.plot()->yAxis2->label(), "Cumulative Profit");
  EXPECT_EQ(view.plot()->xAxis->label(), "Tournaments (logged)");
}

}  // namespace
}  // namespace quillrake::ui::pages::results
