#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/parsers/demo_hands.h"
#include "database/database_fixture.h"
#include "database/hand_import.h"
#include "database/population_queries.h"
#include "database/stats_summary.h"
#include "database/summary_check.h"
#include "database/summary_matchups.h"

namespace quillrake::database {
namespace {

using detail::PlainStatsOnly;
using detail::summary_answers;

const std::string HERO(core::parsers::DEMO_HERO);

long long count(Connection& conn, const std::string& sql) {
  Statement st = conn.prepare(sql);
  st.step();
  return st.column_int64(0);
}

// The three matchup-line answers the Stats page reads from the summary, taken through the
// summary and through the lines; `answered` says whether the summary is to answer them.
void expect_paths_agree(PokerDatabase& db, const Scope& scope, bool answered) {
  const long long before = summary_answers();
  const auto breakdown = scope.who == Scope::Who::pool
                             ? population_matchup_breakdown_query(db, scope)
                             : hero_matchup_breakdown_query(db, scope);
  const long long ungraded = ungraded_matchup_lines_count(db, scope);
  EXPECT_EQ(summary_answers() - before, answered ? 2 : 0);
  PlainStatsOnly only;
  const auto plain = scope.who == Scope::Who::pool ? population_matchup_breakdown_query(db, scope)
                                                   : hero_matchup_breakdown_query(db, scope);
  // Counts and the rounded bb/100 to the bit: both paths sum the results exactly.
  EXPECT_EQ(breakdown, plain);
  EXPECT_EQ(ungraded, ungraded_matchup_lines_count(db, scope));
}

// Generated hands whose matchup lines also hold the values the summary must keep apart: start
// times over eight months, days that are in no month (day 00, a slash, a short date), no start
// time or one stored as a blob, the heads-up button on either side, seats and actions that are
// null or empty, a big blind of 0, no profit, no hole cards, another site, a stake stored as a
// blob.
class MatchupSummaryScopes : public test::DatabaseTest<> {
 protected:
  void SetUp() override {
    import_demo(400);
    ASSERT_GT(count(db_.conn, "SELECT COUNT(*) FROM preflop_matchup_lines"), 300);
    for (const char* edit : {
             "UPDATE preflop_matchup_lines SET played_at = strftime('%Y-%m-%dT%H:%M:%S', "
             "played_at, '+' || ((SELECT rowid FROM hands h WHERE h.hand_id = "
             "preflop_matchup_lines.hand_id) * 5 % 240) || ' days')",
             "UPDATE preflop_matchup_lines SET played_at = substr(played_at, 1, 8) || '00' || "
             "substr(played_at, 11) WHERE rowid % 31 = 0",
             "UPDATE preflop_matchup_lines SET played_at = substr(played_at, 1, 7) || '/15' "
             "WHERE rowid % 37 = 0",
             "UPDATE preflop_matchup_lines SET played_at = substr(played_at, 1, 7) WHERE rowid % "
             "41 = 0",
             "UPDATE preflop_matchup_lines SET played_at = NULL WHERE rowid % 13 = 0",
             "UPDATE preflop_matchup_lines SET played_at = CAST(played_at AS BLOB) WHERE rowid % "
             "17 = 0",
             "UPDATE preflop_matchup_lines SET hero_position = 'BTN/SB' WHERE hero_position = "
             "'SB' AND rowid % 2 = 0",
             "UPDATE preflop_matchup_lines SET opponent_position = 'BTN/SB' WHERE "
             "opponent_position = 'SB' AND rowid % 3 = 0",
             "UPDATE preflop_matchup_lines SET hero_position = NULL WHERE rowid % 43 = 0",
             "UPDATE preflop_matchup_lines SET action = NULL WHERE rowid % 47 = 0",
             "UPDATE preflop_matchup_lines SET action = '' WHERE rowid % 53 = 0",
             "UPDATE preflop_matchup_lines SET big_blind = 0 WHERE rowid % 23 = 0",
             "UPDATE preflop_matchup_lines SET profit = NULL WHERE rowid % 19 = 0",
             "UPDATE preflop_matchup_lines SET hole_card1 = NULL, hole_card2 = NULL WHERE rowid "
             "% 4 = 0",
             "UPDATE preflop_matchup_lines SET source = 'stars' WHERE rowid % 5 = 0",
             "UPDATE preflop_matchup_lines SET stakes_label = CAST(stakes_label AS BLOB) WHERE "
             "rowid % 29 = 0",
         })
      db_.conn.execute(edit);
    db_.conn.commit();
    // The edits went round the summary, which is filled again from the lines.
    refill_matchup_summary(db_.conn);
    ASSERT_TRUE(detail::matchup_summary_current(db_.conn));
    const test::ScopeSample sample =
        test::sample_scope_values(db_.conn, "preflop_matchup_lines", HERO);
    first_ = sample.first;
    last_ = sample.last;
    stakes_ = sample.stakes;
    villain_ = sample.villain;
  }

  base::Date first_, last_;
  std::vector<std::string> stakes_;
  std::string villain_;
};

TEST_F(MatchupSummaryScopes, RandomScopesGiveWhatTheLinesGiveToTheBit) {
  std::mt19937_64 random(20261228);
  const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const long long span = base::days_from_civil(last_) - base::days_from_civil(first_);
  const auto some_day = [&] {
    return base::add_days(first_, static_cast<long long>(pick(static_cast<size_t>(span) + 7)) - 3);
  };
  const std::vector<std::optional<std::string>> sites = {std::nullopt, "demo", "stars", ""};
  int summary_scopes = 0, non_empty = 0;
  for (int i = 0; i < 200; ++i) {
    const size_t who = pick(5);
    Scope scope = who == 0   ? Scope::of(HERO)
                  : who == 1 ? Scope::pool_of(HERO)
                  : who == 2 ? Scope::anyone()
                  : who == 3 ? Scope::of(villain_)
                             : Scope::pool_of(villain_);
    switch (pick(6)) {
      case 1: {
        base::Date a = some_day(), b = some_day();
        if (b < a) std::swap(a, b);
        // Often on a month's first or last day, where whole months begin and end.
        if (pick(2) == 0) a.day = 1;
        if (pick(2) == 0) {
          b.day = 1;
          base::Date next = base::add_days(b, 31);
          next.day = 1;
          b = base::add_days(next, -1);
        }
        scope = scope.during(a, b);
        break;
      }
      case 2: {
        const base::Date d = some_day();
        scope = scope.during(d, d);
        break;
      }
      case 3:  // the last day before the first: an empty period
        scope = scope.during(last_, first_);
        break;
      case 4:
        scope = scope.during(base::Date{2000, 1, 1}, base::Date{2099, 12, 31});
        break;
      default:
        break;
    }
    if (pick(3) == 0) scope = scope.at_stake(stakes_[pick(stakes_.size())]);
    scope = scope.on_site(sites[pick(sites.size())]);
    // The villain is not summarised: their lines, and the pool without them, are read plainly.
    const bool answered = who <= 2;
    summary_scopes += answered ? 1 : 0;
    SCOPED_TRACE("scope " + std::to_string(i) + " who " + std::to_string(who) + " " +
                 (scope.d_from ? base::format_date(*scope.d_from) : "-") + " " +
                 (scope.d_to ? base::format_date(*scope.d_to) : "-") + " stake " +
                 scope.stake.value_or("-") + " site " + scope.site.value_or("-"));
    expect_paths_agree(db_, scope, answered);
    PlainStatsOnly only;
    non_empty += hero_matchup_breakdown_query(db_, scope).empty() ? 0 : 1;
  }
  EXPECT_GT(summary_scopes, 80);
  EXPECT_GT(non_empty, 60);

  // A group, and periods past four-digit years, are read from the lines.
  const long long before = summary_answers();
  hero_matchup_breakdown_query(db_, Scope::group_of({HERO, villain_}));
  population_matchup_breakdown_query(
      db_, Scope::pool_of(HERO).during(base::Date{9999, 1, 1}, base::Date{9999, 12, 31}));
  EXPECT_EQ(summary_answers(), before);
}

// The whole breakdown of every line, through the summary and through the lines.
void expect_whole_breakdowns_agree(PokerDatabase& db) {
  for (const Scope& scope : {Scope::of(HERO), Scope::pool_of(HERO)}) {
    SCOPED_TRACE(scope.who == Scope::Who::pool ? "pool" : "hero");
    expect_paths_agree(db, scope, true);
  }
}

TEST(MatchupSummaryKeptUp, ImportsAndReimportsKeepItAsAFillWouldMakeIt) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("q.db").toStdString();
  PokerDatabase db(path);
  const auto hands = core::parsers::generate_demo_hands(300, 5);
  const std::vector<models::Hand> first(hands.begin(), hands.begin() + 200);
  const std::vector<models::Hand> again(hands.begin() + 150, hands.end());
  import_hands_with_outcome(db, first, test::demo_import_options());
  ASSERT_TRUE(detail::matchup_summary_current(db.conn));
  // Fifty hands come again, their lines replaced: what they held is taken out first.
  import_hands_with_outcome(db, again, test::demo_import_options());
  ASSERT_TRUE(detail::matchup_summary_current(db.conn));
  expect_whole_breakdowns_agree(db);
  const long long kept_rows = count(db.conn, "SELECT COUNT(*) FROM matchup_summary WHERE lines");

  // A fresh fill holds the same rows (a key all of whose lines were replaced keeps zeros).
  refill_matchup_summary(db.conn);
  EXPECT_EQ(count(db.conn, "SELECT COUNT(*) FROM matchup_summary"), kept_rows);
  expect_whole_breakdowns_agree(db);

  // The rebuild writes every line again and keeps the summary describing them.
  rebuild_hand_player_stats(db, test::demo_import_options());
  EXPECT_TRUE(detail::matchup_summary_current(db.conn));
  expect_whole_breakdowns_agree(db);
}

TEST(MatchupSummaryKeptUp, AnOlderFileGetsTheSummaryAtItsOpen) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("q.db").toStdString();
  {
    PokerDatabase db(path);
    import_hands_with_outcome(db, core::parsers::generate_demo_hands(150, 3),
                              test::demo_import_options());
    // As a file written before the summary existed.
    db.conn.exec_script(
        "DROP TABLE matchup_summary; DROP TABLE matchup_summary_players; DELETE FROM "
        "derived_state WHERE key = 'matchup_summary'");
    db.conn.commit();
  }
  OpenOptions options;
  options.hero = HERO;
  PokerDatabase reopened(path, options);
  EXPECT_TRUE(detail::matchup_summary_current(reopened.conn));
  EXPECT_GT(count(reopened.conn,
                  "SELECT COUNT(*) FROM matchup_summary_players WHERE "
                  "player_name = '" +
                      HERO + "'"),
            0);
  expect_whole_breakdowns_agree(reopened);
}

// Hands of earlier months written after later ones reach every kept month of their series:
// their month's row gains the day, and every later row's totals before its month grow. Both
// summaries then hold what a fill from the stored rows holds.
TEST(MatchupSummaryKeptUp, EarlierHandsWrittenLaterReachEveryLaterMonth) {
  QTemporaryDir dir;
  PokerDatabase db(dir.filePath("q.db").toStdString());
  auto hands = core::parsers::generate_demo_hands(240, 9);
  // Three months apart by thirds, the latest third written first and the earliest last.
  for (size_t i = 0; i < hands.size(); ++i)
    if (hands[i].played_at)
      hands[i].played_at =
          base::add_seconds(*hands[i].played_at, -static_cast<long long>(i % 3) * 40 * 86400);
  for (size_t third = 0; third < 3; ++third) {
    std::vector<models::Hand> part;
    for (size_t i = third; i < hands.size(); i += 3) part.push_back(hands[i]);
    import_hands_with_outcome(db, part, test::demo_import_options());
  }
  ASSERT_TRUE(detail::population_summary_current(db.conn));
  ASSERT_TRUE(detail::matchup_summary_current(db.conn));
  expect_whole_breakdowns_agree(db);
  const auto pool = population_summary_query(db, Scope::pool_of(HERO));
  EXPECT_FALSE(pool.empty());
  {
    PlainStatsOnly only;
    EXPECT_EQ(pool, population_summary_query(db, Scope::pool_of(HERO)));
  }
  test::expect_population_matches_a_refill(db.conn);
}

}  // namespace
}  // namespace quillrake::database
