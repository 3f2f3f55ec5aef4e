/*
 * Checks the session that filters a fixed list of hands for one player, and the helpers that read
 * a stakes label, round the pot maximum and write a run as JSON. The fixture fills a small
 * database and lets go of it before a test opens a session on the same path.
 */
#include "ui/filters/model/filter_session.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "database/poker_database.h"

namespace quillrake::ui::filters {
namespace {

using base::Json;

// The panel's options over a list of the subject's hands in a database of the test's own.
class FilterSessionOptionsTest : public ::testing::Test {
 protected:
  FilterSessionOptionsTest() : path_(tmp_.filePath("qv_poker.db").toStdString()) {
    database::PokerDatabase db(path_);
    const auto add = [&](const char* id, const char* player, std::optional<std::string> stakes,
                         const char* source, std::optional<double> pot_bb,
                         std::optional<std::string> pf_role) {
      // The same hand may be added for several players; only the first call creates its row in
      // hands.
      db.conn.execute("INSERT OR IGNORE INTO hands (hand_id) VALUES (?)", id);
      db.conn.execute(
          "INSERT INTO hand_player_stats (hand_id, player_name, played_at, stakes_label, source,"
          " pot_bb, pf_role) VALUES (?, ?, '2024-05-01T10:00:00', ?, ?, ?, ?)",
          id, player, stakes, source, pot_bb, pf_role);
    };
    add("h1", "Hero", "$0.50/$1.00", "pokerstars", 4.0, "opener");
    add("h2", "Hero", "$0.25/$0.50", "ipoker", 10.01, "caller");
    // Without a pot and a role the hand still contributes its stakes and its site to the options.
    add("h3", "Hero", "€0.25/€0.50", "ggpoker", std::nullopt, std::nullopt);
    add("h4", "Hero", "£0.10/£0.25", "coinpoker", 2.0, "opener");
    add("h5", "Hero", "$0.25/$0.50", "demo", 7.5, "3bettor");
    add("h6", "Hero", std::nullopt, "grosvenor_xml", 1.0, "opener");
    add("h7", "Villain", "$1/$2", "ipoker", 99.0, "opener");  // not the subject's hand
    db.conn.commit();
  }

  // Declared before path_, which is built from it: members are initialised in this order.
  QTemporaryDir tmp_;
  std::string path_;
};

TEST_F(FilterSessionOptionsTest, OptionsOfTheList) {
  // h7 is in the list but belongs to Villain. Its $1/$2 label must not show up, and its pot of 99
  // would have raised the maximum to 100.
  FilterSession session(path_, {"h1", "h2", "h3", "h4", "h5", "h6", "h7"}, "Hero");
  const FilterSessionOptions options = session.options();
  // By big blind; the two labels of a 0.50 big blind keep the database's order (h2 before h3).
  EXPECT_EQ(options.stakes,
            (std::vector<std::string>{"£0.10/£0.25", "$0.25/$0.50", "€0.25/€0.50", "$0.50/$1.00"}));
  EXPECT_EQ(options.sites, (std::vector<SiteOption>{{"coinpoker", "CoinPoker"},
                                                    {"demo", "demo"},
                                                    {"ggpoker", "GGPoker"},
                                                    {"grosvenor_xml", "Grosvenor"},
                                                    {"ipoker", "iPoker"},
                                                    {"pokerstars", "PokerStars"}}));
  EXPECT_EQ(options.pot_max, 20);  // 10.01 rounds up to the next ten
  EXPECT_EQ(options.missing, 1);   // h3 has no preflop role
  // The runs are the list's own.
  const auto run = session.run(Json{{"stakes", {"$0.25/$0.50"}}});
  ASSERT_TRUE(run.has_value());
  // Sorted because the order of the ids is not part of what is checked.
  auto ids = run->ids;
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"h2", "h5"}));
  // h2 matches; h7 has the same site but another player.
  EXPECT_EQ(session.count(Json{{"sites", {"ipoker"}}}), 1);
}

struct BlindCase {
  const char* label;
  double big_blind;
};
// GoogleTest finds this overload by the argument's type and prints the label instead of raw bytes.
void PrintTo(const BlindCase& c, std::ostream* os) { *os << c.label; }

class StakesBigBlind : public ::testing::TestWithParam<BlindCase> {};

TEST_P(StakesBigBlind, IsTheSecondNumber) {
  EXPECT_EQ(stakes_big_blind(GetParam().label), GetParam().big_blind);
}

// A single number counts as the big blind, of three numbers the second is taken, and a label
// without numbers gives 0.
INSTANTIATE_TEST_SUITE_P(Labels, StakesBigBlind,
                         ::testing::Values(BlindCase{"$0.25/$0.50", 0.5}, BlindCase{"€1/€2", 2},
                                           BlindCase{"NL10", 10}, BlindCase{"Freeroll", 0},
                                           BlindCase{"$1./$2 ante 0.25", 2},
                                           BlindCase{"0.02/0.05/0.10", 0.05}, BlindCase{"", 0}));

// An exact ten stays as it is: 10.0 gives 10 and 30.0 gives 30, but 10.01 gives 20. No pot at all
// gives the least value, 10.
TEST(PotRangeMax, RoundsUpToTensWithTenTheLeast) {
  EXPECT_EQ(pot_range_max(std::nullopt), 10);
  EXPECT_EQ(pot_range_max(0.0), 10);
  EXPECT_EQ(pot_range_max(10.0), 10);
  EXPECT_EQ(pot_range_max(10.01), 20);
  EXPECT_EQ(pot_range_max(30.0), 30);
  EXPECT_EQ(pot_range_max(333.25), 340);
}

TEST(RunJson, CountsAndIds) {
  FilterRun run;
  run.ids = {"a"};
  run.counts.options["pos"] = {{"BTN", 2}};
  // played is written inside counts, next to the keys of the options.
  run.counts.played = 3;
  EXPECT_EQ(base::write_json(run_json(run), base::JSON_TIGHT),
            R"({"ids":["a"],"counts":{"pos":{"BTN":2},"played":3}})");
}

}  // namespace
}  // namespace quillrake::ui::filters
