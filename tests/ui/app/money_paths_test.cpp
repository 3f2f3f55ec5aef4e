// A profile whose hands and reporting currency are pounds sees the pounds of its files, to the
// penny, wherever money is shown: the hand list, the replayer and the figures the pages read from
// the queries. A dollar profile sees its dollars unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/money.h"
#include "config/data_home.h"
#include "config/settings.h"
#include "core/display/hand_list_rows.h"
#include "core/parsers/pokerstars_parser.h"
#include "core/replay/replay_events.h"
#include "core/replay/replay_format.h"
#include "core/replay/replay_snapshot.h"
#include "database/hand_import.h"
#include "database/hand_loader.h"
#include "database/overview_queries.h"
#include "database/poker_database.h"
#include "test_paths.h"
#include "ui/app/window_imports.h"

namespace quillrake::ui::app {
namespace {

struct CurrencyCase {
  const char* name;
  const char* symbol;  ///< the profile's and the histories' currency
  const char* code;    ///< the currency code the histories print in their headers
};
void PrintTo(const CurrencyCase& c, std::ostream* os) { *os << c.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class MoneyPaths : public test::DataHomeTest, public ::testing::WithParamInterface<CurrencyCase> {
 protected:
  void SetUp() override {
    test::DataHomeTest::SetUp();
    const std::string symbol = GetParam().symbol;
    config::set_currency_symbol(symbol);
    // The three hands of the file, priced in this case's currency.
    std::string text = test::read_file(test::data_dir() / "money" / "pokerstars_three_hands.txt");
    text = replaced(replaced(text, "£", symbol), " GBP)", std::string(" ") + GetParam().code + ")");
    core::parsers::FileParseResult parsed = core::parsers::parse_pokerstars_hand_history_file(text);
    std::vector<models::Hand>& hands = parsed.hands;
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
    ASSERT_EQ(hands.size(), 3u);
    prepare_new_hands(hands, "Hero");
    db_ = std::make_unique<database::PokerDatabase>((home() / "qv_poker.db").string());
    database::ImportOptions options;
    options.ev_iterations = 50;
    options.hero = "Hero";
    database::import_hands_with_outcome(*db_, hands, options);
  }
  void TearDown() override {
    db_.reset();
    test::DataHomeTest::TearDown();
  }

  // The amount as the histories print it in this case's currency.
  std::string printed(const char* amount) const { return GetParam().symbol + std::string(amount); }
  // What the pages show money in: the profile's currency.
  base::ReportingCurrency reporting() const {
    return base::ReportingCurrency(config::get_currency_symbol());
  }

  std::unique_ptr<database::PokerDatabase> db_;
};

TEST_P(MoneyPaths, TheHandListShowsThePrintedAmounts) {
  database::Statement st = db_->conn.prepare(
      "SELECT hand_id, played_at, stakes_label, profit, ev FROM hand_player_stats "
      "WHERE player_name = 'Hero' ORDER BY hand_id");
  std::map<std::string, core::display::HandListCells> cells;
  while (st.step()) {
    const models::HandListRow row{st.column_text(0), st.column_text(1), st.column_opt_text(2),
                                  st.column_opt_double(3), st.column_opt_double(4)};
    const auto hand = database::load_hand(db_->conn, row.hand_id);
    ASSERT_TRUE(hand.has_value());
    cells[row.hand_id] = core::display::build_row(&*hand, row, "Hero", reporting().symbol());
  }
  ASSERT_EQ(cells.size(), 3u);
  // Won in the hand's currency and My C Won in the profile's: the same amounts here.
  const std::vector<std::pair<std::string, std::string>> won = {
      {"300000000001", "+3.20"}, {"300000000002", "-7.50"}, {"300000000003", "+997.00"}};
  for (const auto& [id, amount] : won) {
    EXPECT_EQ(cells.at(id).texts.at(3), printed(amount.c_str())) << id;
    EXPECT_EQ(cells.at(id).texts.at(4), printed(amount.c_str())) << id;
  }
  const auto& big = cells.at("300000000003").texts;
  EXPECT_EQ(big.at(18), printed("2,000.00"));
  EXPECT_EQ(big.at(19), "200");
  EXPECT_EQ(big.at(20), printed("3.00"));
  EXPECT_EQ(cells.at("300000000002").texts.at(18), printed("16.00"));
}

TEST_P(MoneyPaths, TheReplayerShowsThePrintedAmounts) {
  const auto hand = database::load_hand(db_->conn, "300000000003");
  ASSERT_TRUE(hand.has_value());
  const std::vector<core::replay::ReplayEvent> events = core::replay::build_events(*hand);
  ASSERT_FALSE(events.empty());
  const auto last = static_cast<int>(events.size()) - 1;
  const core::replay::ReplaySnapshot end = core::replay::compute_snapshot(
      *hand, events, last, "Hero", true, true, core::replay::AmountUnit::native);
  EXPECT_EQ(end.pot_text, "Pot: " + printed("2000.00"));
  EXPECT_NE(end.log_text.find("Hero raises to " + printed("250.00")), std::string::npos)
      << end.log_text;
  EXPECT_NE(end.log_text.find("Hero wins " + printed("1997.00")), std::string::npos)
      << end.log_text;
  ASSERT_NE(end.seat("slate"), nullptr);
  EXPECT_DOUBLE_EQ(base::usd_to_currency(end.seat("slate")->stack, GetParam().symbol), 200.0);
}

TEST_P(MoneyPaths, TheQueryFiguresShowThePrintedAmounts) {
  const database::HeroOverviewResult overview = database::hero_overview_query(
      *db_, database::Scope::of("Hero").during(base::Date{2026, 2, 1}, base::Date{2026, 2, 28}));
  ASSERT_TRUE(overview.values.at("profit").has_value());
  // 3.20 - 7.50 + 997.00 won; each rake shared by the two who saw the flop: (0.30 + 0.60 +
  // 3.00) / 2.
  EXPECT_EQ(reporting().text(*overview.values.at("profit"), {.with_plus = true}),
            printed("+992.70"));
  EXPECT_EQ(reporting().text(*overview.values.at("rake")), printed("1.95"));
  ASSERT_EQ(overview.graph.total.size(), 3u);
  EXPECT_EQ(reporting().text(overview.graph.total.back()), printed("992.70"));
  const std::vector<database::SessionRow> sessions = database::sessions_query(
      *db_, database::Scope::of("Hero").during(base::Date{2026, 2, 1}, base::Date{2026, 2, 28}));
  ASSERT_EQ(sessions.size(), 2u);  // two stakes on one day, the higher label first
  EXPECT_EQ(reporting().text(sessions[0].profit, {.with_plus = true}), printed("+997.00"));
  EXPECT_EQ(reporting().text(sessions[1].profit, {.with_plus = true}), printed("-4.30"));
}

INSTANTIATE_TEST_SUITE_P(Currencies, MoneyPaths,
                         ::testing::Values(CurrencyCase{"pounds", "£", "GBP"},
                                           CurrencyCase{"dollars", "$", "USD"}),
                         [](const ::testing::TestParamInfo<CurrencyCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quillrake::ui::app
