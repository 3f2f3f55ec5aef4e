#include "database/stats_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/rounding.h"
#include "core/parsers/demo_hands.h"
#include "database/backup.h"
#include "database/database_fixture.h"
#include "database/hand_import.h"
#include "database/overview_queries.h"
#include "database/population_queries.h"
#include "database/stats_queries.h"
#include "database/stats_rows.h"
#include "database/summary_check.h"

namespace quillrake::database {
namespace {

namespace fs = std::filesystem;
using detail::PlainStatsOnly;
using detail::summary_answers;

const std::string HERO(core::parsers::DEMO_HERO);

long long count(Connection& conn, const std::string& sql) {
  Statement st = conn.prepare(sql);
  st.step();
  return st.column_int64(0);
}

using Values = std::map<std::string, std::optional<double>>;

// What a page shows of values: money (the `money` ids) to the cent, the rest as the formula
// rounds it.
void expect_same_values(const Values& summary, const Values& plain,
                        const std::set<std::string>& money) {
  ASSERT_EQ(summary.size(), plain.size());
  for (const auto& [id, value] : plain) {
    SCOPED_TRACE(id);
    const auto& got = summary.at(id);
    ASSERT_EQ(got.has_value(), value.has_value());
    if (!value) continue;
    if (money.count(id))
      EXPECT_EQ(base::round_to(*got, 2), base::round_to(*value, 2));
    else
      EXPECT_EQ(*got, *value);
  }
}

// Counts exactly, values as a page shows them.
void expect_same(const StatsQueryResult& summary, const StatsQueryResult& plain) {
  EXPECT_EQ(summary.hand_count, plain.hand_count);
  EXPECT_EQ(summary.opp_counts, plain.opp_counts);
  expect_same_values(summary.values, plain.values, {"profit"});
}

void expect_same(const PositionBreakdown& summary, const PositionBreakdown& plain) {
  ASSERT_EQ(summary.size(), plain.size());
  for (const auto& [label, result] : plain) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(summary.count(label));
    expect_same(summary.at(label), result);
  }
}

void expect_same(const Values& summary, const Values& plain) { EXPECT_EQ(summary, plain); }

void expect_same(const HeroOverviewResult& summary, const HeroOverviewResult& plain) {
  expect_same_values(summary.values, plain.values, {"profit", "rake"});
  // The same rows in the same order: the running sums agree to the bit.
  EXPECT_EQ(summary.graph, plain.graph);
}

// The exact sums on both paths: the same rows to the bit.
void expect_same(const std::vector<SessionRow>& summary, const std::vector<SessionRow>& plain) {
  EXPECT_EQ(summary, plain);
}

void expect_same(const TrendSeries& summary, const TrendSeries& plain) {
  EXPECT_EQ(summary.starts, plain.starts);
  EXPECT_EQ(summary.hand_counts, plain.hand_counts);
  EXPECT_EQ(summary.values, plain.values);
}

// `query()` by the summary and by the plain path; `answered` says whether the summary is to
// answer it.
template <typename Query>
void compare_paths(Query&& query, bool answered) {
  const long long before = summary_answers();
  const auto by_summary = query();
  EXPECT_EQ(summary_answers() > before, answered);
  decltype(query()) plain;
  {
    PlainStatsOnly only;
    const long long plain_before = summary_answers();
    plain = query();
    EXPECT_EQ(summary_answers(), plain_before);
  }
  expect_same(by_summary, plain);
}

// A generated database whose stats rows also hold the awkward values the summary must keep
// apart: another site, tournament rows without money, the heads-up button, rows without a
// position, without a start time or with one stored as a blob or empty, a big blind of 0, and a
// stakes label stored as a blob.
class SummaryScopes : public test::DatabaseTest<> {
 protected:
  void SetUp() override {
    import_demo(400);
    for (const char* edit : {
             // Spread over about eight months, so periods hold whole months and parts of them.
             "UPDATE hand_player_stats SET played_at = strftime('%Y-%m-%dT%H:%M:%S', played_at, "
             "'+' || ((SELECT rowid FROM hands h WHERE h.hand_id = hand_player_stats.hand_id) * "
             "5 % 240) || ' days')",
             // Equal start times within a day, across stakes and sites too.
             "UPDATE hand_player_stats SET played_at = substr(played_at, 1, 11) || '12:00:00' "
             "WHERE rowid % 3 = 0",
             // Days that count in no month: a day 00, a day that is not one, a short date.
             "UPDATE hand_player_stats SET played_at = substr(played_at, 1, 8) || '00' || "
             "substr(played_at, 11) WHERE rowid % 31 = 0",
             "UPDATE hand_player_stats SET played_at = substr(played_at, 1, 7) || '/15' WHERE "
             "rowid % 37 = 0",
             "UPDATE hand_player_stats SET played_at = substr(played_at, 1, 7) WHERE rowid % 41 "
             "= 0",
             "UPDATE hand_player_stats SET source = 'stars' WHERE hand_id IN "
             "(SELECT hand_id FROM hands WHERE rowid % 5 = 0)",
             "UPDATE hand_player_stats SET session_type = 'tournament', tournament_id = 'T1', "
             "profit = NULL, ev = NULL, rake = NULL, stakes_label = NULL WHERE hand_id IN "
             "(SELECT hand_id FROM hands WHERE rowid % 7 = 0)",
             "UPDATE hand_player_stats SET position = 'BTN/SB' WHERE position = 'SB' AND rowid % 3 "
             "= 0",
             "UPDATE hand_player_stats SET position = NULL WHERE rowid % 11 = 0",
             "UPDATE hand_player_stats SET played_at = NULL WHERE rowid % 13 = 0",
             "UPDATE hand_player_stats SET played_at = CAST(played_at AS BLOB) WHERE rowid % 17 = "
             "0",
             "UPDATE hand_player_stats SET played_at = '' WHERE rowid % 19 = 0",
             "UPDATE hand_player_stats SET big_blind = 0 WHERE rowid % 23 = 0",
             "UPDATE hand_player_stats SET stakes_label = CAST(stakes_label AS BLOB) WHERE rowid "
             "% 29 = 0",
         })
      db_.conn.execute(edit);
    db_.conn.commit();
    // The edits went round the summary, which is filled again from the rows.
    refill_stats_summary(db_.conn, HERO);
    ASSERT_TRUE(detail::stats_summary_current(db_.conn));
    const test::ScopeSample sample = test::sample_scope_values(db_.conn, "hand_player_stats", HERO);
    first_ = sample.first;
    last_ = sample.last;
    stakes_ = sample.stakes;
    villain_ = sample.villain;
  }

  base::Date first_, last_;
  std::vector<std::string> stakes_;
  std::string villain_;
};

TEST_F(SummaryScopes, RandomScopesGiveWhatThePlainPathGives) {
  std::mt19937_64 random(20261227);
  const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const long long span = base::days_from_civil(last_) - base::days_from_civil(first_);
  const auto some_day = [&] {
    return base::add_days(first_, static_cast<long long>(pick(static_cast<size_t>(span) + 7)) - 3);
  };
  const std::vector<std::optional<std::string>> sites = {std::nullopt, "demo", "stars", "",
                                                         "winamax"};
  const std::vector<std::optional<std::string>> types = {std::nullopt, "cash", "tournament"};
  const std::vector<std::optional<std::string>> positions = {std::nullopt, "UTG", "MP", "CO",
                                                             "BTN",        "SB",  "BB", "BTN/SB"};
  int summary_scopes = 0, plain_scopes = 0;
  for (int i = 0; i < 150; ++i) {
    const size_t who = pick(5);
    Scope scope = who == 0   ? Scope::of(HERO)
                  : who == 1 ? Scope::anyone()
                  : who == 2 ? Scope::pool_of(HERO)
                  : who == 3 ? Scope::of(villain_)
                             : Scope::pool_of(villain_);
    switch (pick(4)) {
      case 1:
        scope = scope.during(some_day(), std::nullopt);
        break;
      case 2: {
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
      case 3: {
        const base::Date d = some_day();
        scope = scope.during(d, d);
        break;
      }
      default:
        break;
    }
    switch (pick(4)) {
      case 1:
        scope = scope.at_stake(stakes_[pick(stakes_.size())]);
        break;
      case 2:
        scope = scope.at_stake(pick(2) ? "" : "$9/$18");
        break;
      default:
        break;
    }
    scope = scope.on_site(sites[pick(sites.size())]).of_type(types[pick(types.size())]);
    if (pick(3) == 0) scope = scope.at_position(positions[pick(positions.size())]);
    // The villain is not summarised: their scopes, and the pool left without them, take the
    // plain path.
    const bool answered = who <= 2;
    (answered ? summary_scopes : plain_scopes) += 1;
    SCOPED_TRACE("scope " + std::to_string(i));

    compare_paths([&] { return villain_stats_query(db_, scope); }, answered);
    compare_paths([&] { return position_breakdown_query(db_, scope); }, answered);
    if (who == 2) {
      compare_paths(
          [&] {
            clear_pool_postflop_cache();
            return pool_postflop_values_query(db_, scope, villain_);
          },
          true);
    }
    if (who == 0) {
      compare_paths([&] { return hero_overview_query(db_, scope); }, true);
      compare_paths([&] { return sessions_query(db_, scope); }, scope.has_period());
      if (scope.has_period()) {
        const int interval = 1 + static_cast<int>(pick(10));
        compare_paths(
            [&] {
              return pct_trend_query(db_, scope, {"vpip", "bb100", "flop_cbet", "wtsd"}, interval);
            },
            true);
      }
    }
  }
  EXPECT_GT(summary_scopes, 50);
  EXPECT_GT(plain_scopes, 20);
  clear_pool_postflop_cache();
}

// The population summary keeps every player's counters, so any scope but a group's reads it,
// and its sums are exact: the rows equal the plain path's to the last bit of the profit.
TEST_F(SummaryScopes, PopulationRowsOfRandomScopesAreThePlainPathsToTheBit) {
  std::mt19937_64 random(20261228);
  const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const long long span = base::days_from_civil(last_) - base::days_from_civil(first_);
  const auto some_day = [&] {
    return base::add_days(first_, static_cast<long long>(pick(static_cast<size_t>(span) + 7)) - 3);
  };
  const std::vector<std::optional<std::string>> sites = {std::nullopt, "demo", "stars", ""};
  const std::vector<std::optional<std::string>> types = {std::nullopt, "cash", "tournament"};
  int non_empty = 0;
  for (int i = 0; i < 200; ++i) {
    const size_t who = pick(5);
    Scope scope = who == 0   ? Scope::pool_of(HERO)
                  : who == 1 ? Scope::anyone()
                  : who == 2 ? Scope::of(HERO)
                  : who == 3 ? Scope::of(villain_)
                             : Scope::pool_of(villain_);
    switch (pick(5)) {
      case 1: {
        base::Date a = some_day(), b = some_day();
        if (b < a) std::swap(a, b);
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
    scope = scope.on_site(sites[pick(sites.size())]).of_type(types[pick(types.size())]);
    SCOPED_TRACE("scope " + std::to_string(i) + " who " + std::to_string(who) + " " +
                 (scope.d_from ? base::format_date(*scope.d_from) : "-") + " " +
                 (scope.d_to ? base::format_date(*scope.d_to) : "-") + " stake " +
                 scope.stake.value_or("-") + " site " + scope.site.value_or("-") + " type " +
                 scope.session_type.value_or("-"));
    const long long before = summary_answers();
    const auto kept = population_summary_query(db_, scope);
    EXPECT_EQ(summary_answers(), before + 1);
    std::map<std::string, core::analysis::PopulationRow> plain;
    {
      PlainStatsOnly only;
      plain = population_summary_query(db_, scope);
      EXPECT_EQ(summary_answers(), before + 1);
    }
    EXPECT_EQ(kept, plain);
    non_empty += plain.empty() ? 0 : 1;
  }
  EXPECT_GT(non_empty, 60);

  // A group, and periods past four-digit years, are read from the stats rows.
  const long long before = summary_answers();
  population_summary_query(db_, Scope::group_of({HERO, villain_}));
  population_summary_query(
      db_, Scope::pool_of(HERO).during(base::Date{9999, 1, 1}, base::Date{9999, 12, 31}));
  EXPECT_EQ(summary_answers(), before);
}

TEST_F(SummaryScopes, ScopesItCannotAnswerTakeThePlainPath) {
  const long long before = summary_answers();
  const StatsQueryResult filtered =
      villain_stats_query(db_, Scope::of(HERO), base::read_json(R"({"pot_type": ["srp"]})"));
  const StatsQueryResult group = villain_stats_query(db_, Scope::group_of({HERO, villain_}));
  const StatsQueryResult villain = villain_stats_query(db_, Scope::of(villain_));
  // Beyond the four-digit years the days no longer compare as the start times do.
  const StatsQueryResult far = villain_stats_query(
      db_, Scope::of(HERO).during(base::Date{9999, 1, 1}, base::Date{9999, 12, 31}));
  EXPECT_EQ(summary_answers(), before);
  EXPECT_EQ(far.hand_count, 0);
  {
    PlainStatsOnly only;
    EXPECT_EQ(filtered, villain_stats_query(db_, Scope::of(HERO),
                                            base::read_json(R"({"pot_type": ["srp"]})")));
    EXPECT_EQ(group, villain_stats_query(db_, Scope::group_of({HERO, villain_})));
  }
  // An empty filter selects nothing more, so the summary answers.
  villain_stats_query(db_, Scope::of(HERO), HandFilterSpec::object());
  EXPECT_EQ(summary_answers(), before + 1);

  // A row written round the summary: it no longer describes the rows, and nothing reads it.
  db_.conn.execute(
      "INSERT INTO hand_player_stats (hand_id, player_name, played_at) "
      "SELECT hand_id, 'Late', played_at FROM hands LIMIT 1");
  const long long stale = summary_answers();
  EXPECT_EQ(villain_stats_query(db_, Scope::anyone()).hand_count,
            count(db_.conn, "SELECT COUNT(*) FROM hand_player_stats"));
  EXPECT_FALSE(hero_overview_query(db_, Scope::of(HERO).during(first_, last_)).graph.x.empty());
  EXPECT_EQ(summary_answers(), stale);
}

class SummaryKeptUp : public test::DatabaseTest<> {};

TEST_F(SummaryKeptUp, ARebuildRewritesThePopulationSummaryWithTheRows) {
  import_demo(400, 3);
  // Rows the rebuild will put right, and a population summary describing them as they are.
  db_.conn.execute("UPDATE hand_player_stats SET vpip = 1 - vpip WHERE rowid % 3 = 0");
  db_.conn.execute("DELETE FROM derived_state WHERE key = ?", detail::POPULATION_STAMP_KEY);
  db_.conn.commit();
  detail::prepare_population_summary(db_.conn, {});
  ASSERT_TRUE(detail::population_summary_current(db_.conn));

  rebuild_hand_player_stats(db_, test::demo_import_options());
  // Kept by the rebuild's writer, not refilled on the next open, and of the rebuilt rows.
  EXPECT_TRUE(detail::population_summary_current(db_.conn));
  test::expect_summary_matches_a_refill(db_.conn);
}

TEST_F(SummaryKeptUp, ImportMoreRebuildAndLeanRestoreEachLeaveTheSummaryOfTheRows) {
  import_demo(700, 1);
  test::expect_summary_matches_a_refill(db_.conn);
  EXPECT_EQ(count(db_.conn, "SELECT COUNT(*) FROM stats_summary_players"), 1);
  EXPECT_GT(detail::kept_line_rows(db_.conn).size(), 600u);

  auto more = core::parsers::generate_demo_hands(300, 2);
  for (auto& h : more) h.hand_id += "-later";
  import_hands_with_outcome(db_, more, test::demo_import_options());
  test::expect_summary_matches_a_refill(db_.conn);

  const RebuildOutcome rebuilt = rebuild_hand_player_stats(db_, test::demo_import_options());
  EXPECT_EQ(rebuilt.rebuilt, 1000);
  test::expect_summary_matches_a_refill(db_.conn);
  EXPECT_EQ(villain_stats_query(db_, Scope::anyone()).hand_count,
            count(db_.conn, "SELECT COUNT(*) FROM hand_player_stats"));

  // A lean backup keeps the summary's tables empty; the restored file opens with an empty
  // summary of no rows, and the rebuild that follows fills both.
  const fs::path profile = path("profile");
  const fs::path restored = path("restored");
  fs::create_directories(profile);
  fs::create_directories(restored);
  const fs::path zip = profile / "lean.zip";
  create_lean_backup(db_path(), profile, zip);
  restore_backup(zip, restored);
  {
    PokerDatabase back((restored / "qv_poker.db").string());
    for (std::string_view table : detail::SUMMARY_TABLES)
      EXPECT_EQ(count(back.conn, "SELECT COUNT(*) FROM " + std::string(table)), 0) << table;
    EXPECT_TRUE(detail::stats_summary_current(back.conn));
    rebuild_hand_player_stats(back, test::demo_import_options());
    test::expect_summary_matches_a_refill(back.conn);
    expect_same(villain_stats_query(back, Scope::of(HERO)),
                villain_stats_query(db_, Scope::of(HERO)));
  }
}

TEST_F(SummaryKeptUp, AFileWithoutTheSummaryIsFilledAtItsOpenWithProgress) {
  import_demo(500, 3);
  const StatsQueryResult hero = villain_stats_query(db_, Scope::of(HERO));
  // As a file made before the summary existed.
  for (std::string_view table : detail::SUMMARY_TABLES)
    db_.conn.exec_script("DROP TABLE " + std::string(table));
  db_.conn.execute("DELETE FROM derived_state WHERE key = 'stats_summary'");
  db_.conn.commit();
  db_.close();

  std::vector<std::pair<long long, long long>> progress;
  OpenOptions options;
  options.hero = HERO;
  options.on_summary_progress = [&](long long done, long long total) {
    progress.emplace_back(done, total);
  };
  PokerDatabase reopened(db_path(), options);
  ASSERT_FALSE(progress.empty());
  const long long rows = count(reopened.conn, "SELECT MAX(rowid) FROM hand_player_stats");
  EXPECT_EQ(progress.front(), std::make_pair(0LL, rows));
  EXPECT_EQ(progress.back(), std::make_pair(rows, rows));
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  test::expect_summary_matches_a_refill(reopened.conn);
  const long long before = summary_answers();
  EXPECT_EQ(villain_stats_query(reopened, Scope::of(HERO)), hero);
  EXPECT_EQ(summary_answers(), before + 1);

  // An open of a file whose summary describes its rows fills nothing.
  progress.clear();
  reopened.close();
  PokerDatabase again(db_path(), options);
  EXPECT_TRUE(progress.empty());

  // Tables of another layout (a summary of other columns) are made anew and filled, though the
  // record of what they described still matches the rows.
  again.conn.exec_script("DROP TABLE stats_summary");
  again.conn.exec_script("CREATE TABLE stats_summary (player_name, day, other_sum)");
  again.close();
  PokerDatabase remade(db_path(), options);
  EXPECT_FALSE(progress.empty());
  test::expect_summary_matches_a_refill(remade.conn);
  EXPECT_EQ(villain_stats_query(remade, Scope::of(HERO)), hero);

  // Running lines kept one row per stats row, as earlier versions kept them: made anew too.
  remade.conn.exec_script("DROP TABLE stats_summary_hands");
  remade.conn.exec_script(
      "CREATE TABLE stats_summary_hands (player_name NOT NULL, played_at NOT NULL, row INTEGER "
      "NOT NULL, stakes_label, source, session_type, profit, ev, reached_showdown, big_blind, "
      "rake, PRIMARY KEY (player_name, played_at, row)) WITHOUT ROWID");
  remade.close();
  PokerDatabase repacked(db_path(), options);
  test::expect_summary_matches_a_refill(repacked.conn);
  EXPECT_EQ(detail::kept_line_rows(repacked.conn).size(), static_cast<size_t>(hero.hand_count));
}

TEST_F(SummaryKeptUp, AFileWithoutThePopulationSummaryFillsThatAloneAtItsOpen) {
  import_demo(300, 3);
  const auto pool = population_summary_query(db_, Scope::pool_of(HERO));
  for (std::string_view table : detail::POPULATION_TABLES)
    db_.conn.exec_script("DROP TABLE " + std::string(table));
  db_.conn.commit();
  db_.close();
  std::vector<std::pair<long long, long long>> progress;
  OpenOptions options;
  options.hero = HERO;
  options.on_summary_progress = [&](long long done, long long total) {
    progress.emplace_back(done, total);
  };
  PokerDatabase reopened(db_path(), options);
  // The stats summary still described the rows: only the population summary was filled.
  const std::vector<std::pair<long long, long long>> one_step = {{0, 1}, {1, 1}};
  EXPECT_EQ(progress, one_step);
  test::expect_summary_matches_a_refill(reopened.conn);
  const long long before = summary_answers();
  EXPECT_EQ(population_summary_query(reopened, Scope::pool_of(HERO)), pool);
  EXPECT_EQ(summary_answers(), before + 1);
}

TEST_F(SummaryKeptUp, AHeroNamedLaterJoinsWithTheRowsAlreadyStored) {
  // The demo profile imports without a hero: only the totals are kept.
  database::ImportOptions anonymous = test::demo_import_options();
  anonymous.hero.reset();
  import_hands_with_outcome(db_, core::parsers::generate_demo_hands(300, 4), anonymous);
  EXPECT_EQ(count(db_.conn, "SELECT COUNT(*) FROM stats_summary_players"), 0);
  const long long before = summary_answers();
  villain_stats_query(db_, Scope::of(HERO));
  EXPECT_EQ(summary_answers(), before);

  // The next import with the hero adds the hero's stored rows in its first batch.
  auto more = core::parsers::generate_demo_hands(200, 5);
  for (auto& h : more) h.hand_id += "-more";
  int commits = 0;
  sqlite3_commit_hook(
      db_.conn.raw(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
  import_hands_with_outcome(db_, more, test::demo_import_options());
  sqlite3_commit_hook(db_.conn.raw(), nullptr, nullptr);
  EXPECT_EQ(commits, 2);  // one batch and the trim: the hero came in with the batch
  test::expect_summary_matches_a_refill(db_.conn);
  const StatsQueryResult hero = villain_stats_query(db_, Scope::of(HERO));
  EXPECT_EQ(hero.hand_count, 500);
  EXPECT_EQ(summary_answers(), before + 1);
}

TEST_F(SummaryKeptUp, RowsWrittenAgainForAStoredHandReplaceTheirSums) {
  const auto hands = core::parsers::generate_demo_hands(60, 6);
  import_hands_with_outcome(db_, hands, test::demo_import_options());
  const StatsQueryResult before = villain_stats_query(db_, Scope::anyone());
  {
    HandRowWriter writer(db_.conn, HERO);
    std::vector<HandRowSet> again;
    for (int i = 0; i < 10; ++i) again.push_back(build_hand_data(hands[i], 20, HERO));
    writer.write_batch(again, false);
  }
  test::expect_summary_matches_a_refill(db_.conn);
  const StatsQueryResult after = villain_stats_query(db_, Scope::anyone());
  EXPECT_EQ(after.hand_count, before.hand_count);
  EXPECT_EQ(after.opp_counts, before.opp_counts);
  // Rows written again at another position leave their old positions without rows: a fill
  // keeps nothing for those.
  const size_t position = static_cast<size_t>(
      std::find(STATS_COLS.begin(), STATS_COLS.end(), "position") - STATS_COLS.begin());
  {
    HandRowWriter writer(db_.conn, HERO);
    std::vector<HandRowSet> moved;
    for (const auto& hand : hands) {
      moved.push_back(build_hand_data(hand, 20, HERO));
      for (auto& row : moved.back().stats) row[position] = SqlValue("UTG+9");
    }
    writer.write_batch(moved, false);
  }
  test::expect_summary_matches_a_refill(db_.conn);
  const auto by_position = position_breakdown_query(db_, Scope::anyone());
  ASSERT_EQ(by_position.size(), 1u);
  EXPECT_EQ(by_position.begin()->first, "UTG+9");
}

// The writer sums its new rows as the file keeps their values, without reading them back; rows
// whose stored form it does not follow are read back. Either way the summary is that of the rows.
TEST_F(SummaryKeptUp, WrittenRowsAreSummedAsTheFileKeepsThem) {
  import_demo(40, 3);
  const auto at = [](std::string_view column) {
    const auto it = std::find(STATS_COLS.begin(), STATS_COLS.end(), column);
    if (it == STATS_COLS.end()) throw std::logic_error("no such stats column");
    return static_cast<size_t>(it - STATS_COLS.begin());
  };
  using Change = std::function<void(std::vector<HandRowSet>&)>;
  const auto each_row = [&](std::string_view column, std::function<SqlValue(size_t)> value) {
    return [&at, column, value](std::vector<HandRowSet>& sets) {
      size_t n = 0;
      for (auto& set : sets)
        for (auto& row : set.stats) row[at(column)] = value(n++);
    };
  };
  struct Case {
    const char* name;
    Change change;
    bool read_back;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"as built", [](auto&) {}, false},
      // A real column keeps integers as reals; an integer column keeps whole reals as integers.
      {"integers in real columns",
       each_row("profit", [](size_t n) { return SqlValue(std::int64_t(n % 7) - 3); }), false},
      {"whole and part reals in an integer column",
       each_row("vpip", [](size_t n) { return SqlValue(n % 3 ? 1.0 : 0.5); }), false},
      {"reals past the integers in an integer column",
       each_row("pfr", [](size_t n) { return SqlValue(n % 2 ? 1e300 : -0.0); }), false},
      {"NaN is kept as null", each_row("profit", [nan](size_t) { return SqlValue(nan); }), false},
      {"text in a summed column", each_row("vpip", [](size_t) { return SqlValue("1"); }), true},
      {"a number as a key", each_row("position", [](size_t) { return SqlValue(std::int64_t{3}); }),
       true},
      {"a null the column replaces with its default",
       each_row("session_type", [](size_t) { return SqlValue(); }), true},
      {"a start time whose first characters are not its first bytes",
       each_row("played_at", [](size_t) { return SqlValue("2026-03-\u00e9\u00e9 10:00:00"); }),
       true},
      {"one hand and player twice",
       [](std::vector<HandRowSet>& sets) { sets[1].stats = sets[0].stats; }, true},
  };
  int batch = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hands = core::parsers::generate_demo_hands(12, 40 + static_cast<std::uint64_t>(batch));
    for (auto& hand : hands) hand.hand_id = "case" + std::to_string(batch) + "-" + hand.hand_id;
    ++batch;
    std::vector<HandRowSet> sets;
    for (const auto& hand : hands) sets.push_back(build_hand_data(hand, 20, HERO));
    c.change(sets);
    const long long before = detail::summary_read_backs();
    {
      HandRowWriter writer(db_.conn, HERO);
      writer.write_batch(sets, true);
    }
    EXPECT_EQ(detail::summary_read_backs(), before + (c.read_back ? 1 : 0));
    test::expect_summary_matches_a_refill(db_.conn);
  }
}

// The sums of a batch are worked out beside its writes; a batch that then fails leaves nothing of
// them behind.
TEST_F(SummaryKeptUp, ABatchThatFailsAfterItsSumsBeganLeavesTheSummaryOfTheStoredRows) {
  import_demo(30, 5);
  auto hands = core::parsers::generate_demo_hands(8, 77);
  for (auto& hand : hands) hand.hand_id = "late-" + hand.hand_id;
  std::vector<HandRowSet> failing, good;
  for (size_t i = 0; i < 4; ++i) failing.push_back(build_hand_data(hands[i], 20, HERO));
  for (size_t i = 4; i < 8; ++i) good.push_back(build_hand_data(hands[i], 20, HERO));
  // A decision node without its hand breaks a NOT NULL rule after the stats rows went in.
  failing[3].nodes.back()[0] = SqlValue{};
  {
    HandRowWriter writer(db_.conn, HERO);
    EXPECT_THROW(writer.write_batch(failing, true), SqliteError);
    test::expect_summary_matches_a_refill(db_.conn);
    writer.write_batch(good, true);
  }
  test::expect_summary_matches_a_refill(db_.conn);
  EXPECT_EQ(villain_stats_query(db_, Scope::of(HERO)).hand_count, 34);
}

TEST_F(SummaryKeptUp, KeptPointsThatDoNotReadAreNeitherShownNorBuiltOn) {
  const auto hands = core::parsers::generate_demo_hands(80, 9);
  import_hands_with_outcome(db_, hands, test::demo_import_options());
  const Scope years = Scope::of(HERO).during(base::Date{2000, 1, 1}, base::Date{2100, 12, 31});
  const auto plain = [&] {
    PlainStatsOnly only;
    return hero_overview_query(db_, years).graph;
  };
  const HeroOverviewGraph stored = plain();
  ASSERT_FALSE(stored.x.empty());
  // Points of another layout, and points cut short.
  for (const std::string damage : {"x'02'", "x'0100'"}) {
    SCOPED_TRACE(damage);
    db_.conn.execute("UPDATE stats_summary_hands SET points = " + damage);
    db_.conn.commit();
    const long long before = summary_answers();
    EXPECT_EQ(hero_overview_query(db_, years).graph, stored);
    EXPECT_EQ(summary_answers(), before + 1);  // the figures alone
    refill_stats_summary(db_.conn, HERO);
  }
  // A writer that meets them leaves the summary to the next open's fill.
  db_.conn.execute("UPDATE stats_summary_hands SET points = x'02'");
  db_.conn.commit();
  {
    HandRowWriter writer(db_.conn, HERO);
    std::vector<HandRowSet> again{build_hand_data(hands[0], 20, HERO)};
    writer.write_batch(again, false);
  }
  EXPECT_FALSE(detail::stats_summary_current(db_.conn));
  const long long before = summary_answers();
  EXPECT_EQ(hero_overview_query(db_, years).graph, plain());
  EXPECT_EQ(summary_answers(), before);
}

TEST_F(SummaryKeptUp, AHandWhoseAnalysisFailsAddsNothing) {
  const auto hands = core::parsers::generate_demo_hands(120, 8);
  ImportOptions options = test::demo_import_options();
  options.analyse = [&](const models::Hand& hand, int iterations,
                        const std::optional<std::string>& hero) {
    if (hand.hand_id == hands[17].hand_id) throw std::runtime_error("no analysis for this one");
    return build_hand_data(hand, iterations, hero);
  };
  const ImportOutcome outcome = import_hands_with_outcome(db_, hands, options);
  ASSERT_EQ(outcome.problems.size(), 1u);
  test::expect_summary_matches_a_refill(db_.conn);
  EXPECT_EQ(villain_stats_query(db_, Scope::anyone()).hand_count,
            count(db_.conn, "SELECT COUNT(*) FROM hand_player_stats"));
  // One point per hero row stored, none for the hand without rows.
  EXPECT_EQ(detail::kept_line_rows(db_.conn).size(), 119u);
  EXPECT_EQ(villain_stats_query(db_, Scope::of(HERO)).hand_count, 119);
}

}  // namespace
}  // namespace quillrake::database
