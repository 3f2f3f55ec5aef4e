/*
 * Pins the tables that define the leak families and checks what their SQL does when run. The first
 * test walks FAMILIES beside FAMILY_TEXTS by index, takes the dimension names from FAMILY_DIMS and
 * looks up their expected texts in DIM_TEXTS. Two more tests fix benchmarks, tags, cluster titles,
 * level names and impact limits. The DimSql fixture goes the other way: it takes a dimension's
 * expression from FAMILY_BY_ID and evaluates it over a one-row SQLite query, so limits and NULL
 * cases are tested by behaviour and not by spelling.
 */
#include "core/coaching/leak_families.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillrake::core::coaching {
namespace {

// The expected texts were extracted from the family table, not from the code: any drift here
// changes stored Focus track keys.
struct FamilyText {
  const char* id;
  const char* title;
  const char* street;
  const char* base;
  const char* target;
};
// Order matters: entry i is compared with FAMILIES[i], so a family moved or inserted in one list
// must move in the other. The base condition selects the spots and the target marks the hits among
// them; fold_vs_open and threebet share a base and differ in the target.
const FamilyText FAMILY_TEXTS[] = {
    {"flop_cbet", "Flop c-bet", "FLOP",
     R"(pot_type = 'srp' AND n_live = 2 AND pf_aggressor = 1 AND facing = 'none' AND street_line = '')",
     R"(action = 'B')"},
    {"turn_barrel", "Turn barrel after a called c-bet", "TURN",
     R"(pot_type = 'srp' AND n_live = 2 AND pf_aggressor = 1 AND facing = 'none' AND street_line = '' AND prior_line LIKE '%|B' AND prev_aggressor = 'self')",
     R"(action = 'B')"},
    {"river_barrel", "River bet after betting flop and turn", "RIVER",
     R"(pot_type = 'srp' AND n_live = 2 AND pf_aggressor = 1 AND facing = 'none' AND street_line = '' AND prior_line LIKE '%|B|B' AND prev_aggressor = 'self')",
     R"(action = 'B')"},
    {"fold_flop_cbet", "Folding to a flop c-bet", "FLOP",
     R"(pot_type = 'srp' AND n_live = 2 AND pf_aggressor = 0 AND facing = 'bet' AND street_line IN ('', 'X') AND prev_aggressor = 'other')",
     R"(action = 'F')"},
    {"fold_turn_barrel", "Folding to a turn bet after calling the flop", "TURN",
     R"(pot_type = 'srp' AND n_live = 2 AND pf_aggressor = 0 AND facing = 'bet' AND street_line IN ('', 'X') AND (prior_line LIKE '%|C' OR prior_line LIKE '%|XC'))",
     R"(action = 'F')"},
    {"fold_river_bet", "Folding to a river bet", "RIVER",
     R"(n_live = 2 AND pot_type IN ('srp', '3bet') AND facing = 'bet' AND street_line IN ('', 'X'))",
     R"(action = 'F')"},
    {"flop_check_raise", "Flop check-raise against a c-bet", "FLOP",
     R"(pot_type = 'srp' AND n_live = 2 AND pf_aggressor = 0 AND is_ip = 0 AND facing = 'bet' AND street_line = 'X')",
     R"(action = 'R')"},
    {"turn_probe", "Turn probe after the flop checks through", "TURN",
     R"(pot_type = 'srp' AND n_live = 2 AND pf_aggressor = 0 AND is_ip = 0 AND facing = 'none' AND street_line = '' AND prev_aggressor = 'none')",
     R"(action = 'B')"},
    {"rfi", "Playing a pot when folded to you", "PREFLOP",
     R"(pf_type = 'rfi' AND position NOT IN ('BB'))", R"(action <> 'F')"},
    {"fold_vs_open", "Folding against an open", "PREFLOP", R"(pf_type = 'vs_open')",
     R"(action = 'F')"},
    {"threebet", "3-betting against an open", "PREFLOP", R"(pf_type = 'vs_open')",
     R"(action = 'R')"},
    {"fold_vs_3bet", "Folding your open to a 3-bet", "PREFLOP",
     R"(pf_type = 'vs_3bet' AND street_line = 'R')", R"(action = 'F')"},
    {"squeeze", "Squeezing (3-betting an open that's been called)", "PREFLOP",
     R"(pf_type = 'squeeze_spot')", R"(action = 'R')"},
};
// `name` is the tests' own lookup key and is not compared with the code; the other four fields
// are. It is needed because ids repeat: two entries have the id "matchup" with different SQL.
struct DimText {
  const char* name;
  const char* id;
  const char* label;
  bool solver_only;
  const char* sql;
};
// The last two entries are named after the one family that uses them. In the bet size expressions
// the first matching branch wins, so 0.42 reads as about 1/2 pot. Their leading IS NULL branch is
// needed because NULL fails each comparison and would otherwise end up as an overbet.
const DimText DIM_TEXTS[] = {
    {"DIM_IP", "pos", "position", false,
     R"(CASE is_ip WHEN 1 THEN 'in position' WHEN 0 THEN 'out of position' END)"},
    {"DIM_BOARD", "board", "flop", false, R"(board_class)"},
    {"DIM_BOARD_IP", "board_pos", "flop and position", false,
     R"(board_class || ', ' || CASE is_ip WHEN 1 THEN 'in position' ELSE 'out of position' END)"},
    {"DIM_NEW_CARD", "card", "new card", false,
     R"(CASE new_card WHEN 'pairs' THEN 'the board pairs' WHEN 'flush' THEN 'a flush card comes' WHEN 'straight' THEN 'a straight card comes' WHEN 'over' THEN 'an overcard comes' WHEN 'brick' THEN 'a blank comes' END)"},
    {"DIM_FACING_SIZE", "size", "bet size faced", false,
     R"(CASE WHEN facing_frac IS NULL THEN NULL WHEN facing_frac < 0.30 THEN 'under 30% pot' WHEN facing_frac < 0.42 THEN 'about 1/3 pot' WHEN facing_frac < 0.60 THEN 'about 1/2 pot' WHEN facing_frac < 0.85 THEN '2/3 to 3/4 pot' WHEN facing_frac < 1.15 THEN 'about pot' ELSE 'overbet' END)"},
    {"DIM_OWN_PREV_SIZE", "prev_size", "your flop bet size", false,
     R"(CASE WHEN prev_bet_frac IS NULL THEN NULL WHEN prev_bet_frac < 0.30 THEN 'under 30% pot' WHEN prev_bet_frac < 0.42 THEN 'about 1/3 pot' WHEN prev_bet_frac < 0.60 THEN 'about 1/2 pot' WHEN prev_bet_frac < 0.85 THEN '2/3 to 3/4 pot' WHEN prev_bet_frac < 1.15 THEN 'about pot' ELSE 'overbet' END)"},
    {"DIM_MATCHUP", "matchup", "matchup", false, R"(position || ' vs ' || pf_raiser_pos)"},
    {"DIM_OPEN_SIZE", "open_size", "open size", false,
     R"(CASE WHEN open_size_bb <= 2.1 THEN '2x opens' WHEN open_size_bb <= 2.6 THEN '2.5x opens' WHEN open_size_bb <= 3.1 THEN '3x opens' ELSE 'opens bigger than 3x' END)"},
    {"DIM_POSITION", "position", "position", false, R"(position)"},
    {"DIM_HAND_CLASS", "hands", "hand group", true,
     R"(CASE WHEN hole IS NULL THEN NULL WHEN substr(hole, 1, 1) = substr(hole, 2, 1) THEN 'pocket pairs' WHEN substr(hole, 1, 1) = 'A' AND substr(hole, 3, 1) = 's' THEN 'suited aces' WHEN substr(hole, 3, 1) = 's' AND substr(hole, 1, 1) IN ('K','Q','J','T') AND substr(hole, 2, 1) IN ('K','Q','J','T') THEN 'suited broadways' WHEN substr(hole, 3, 1) = 's' THEN 'other suited hands' WHEN substr(hole, 1, 1) IN ('A','K','Q','J','T') AND substr(hole, 2, 1) IN ('A','K','Q','J','T') THEN 'offsuit broadways' ELSE 'other offsuit hands' END)"},
    {"fold_river_bet", "pot", "pot type", false,
     R"(CASE pot_type WHEN 'srp' THEN 'single-raised pots' ELSE '3-bet pots' END)"},
    {"fold_vs_3bet", "matchup", "matchup", false,
     R"(position || ' open vs ' || pf_raiser_pos || ' 3-bet')"},
};

// The order inside a list is checked too, as dimensions are compared by index. DIM_HAND_CLASS, the
// only solver_only entry, appears in the three families for which the next test expects a solver
// benchmark.
const std::map<std::string, std::vector<std::string>> FAMILY_DIMS = {
    {"flop_cbet", {"DIM_BOARD", "DIM_IP", "DIM_BOARD_IP"}},
    {"turn_barrel", {"DIM_OWN_PREV_SIZE", "DIM_NEW_CARD", "DIM_IP"}},
    {"river_barrel", {"DIM_NEW_CARD", "DIM_IP"}},
    {"fold_flop_cbet", {"DIM_BOARD", "DIM_FACING_SIZE", "DIM_IP"}},
    {"fold_turn_barrel", {"DIM_NEW_CARD", "DIM_FACING_SIZE", "DIM_IP"}},
    {"fold_river_bet", {"DIM_FACING_SIZE", "DIM_IP", "fold_river_bet"}},
    {"flop_check_raise", {"DIM_BOARD"}},
    {"turn_probe", {"DIM_NEW_CARD"}},
    {"rfi", {"DIM_POSITION"}},
    {"fold_vs_open", {"DIM_MATCHUP", "DIM_OPEN_SIZE", "DIM_HAND_CLASS"}},
    {"threebet", {"DIM_MATCHUP", "DIM_HAND_CLASS"}},
    {"fold_vs_3bet", {"fold_vs_3bet", "DIM_HAND_CLASS"}},
    {"squeeze", {"DIM_POSITION"}},
};

// Throws on an unknown name instead of falling back to a default, so a typo in FAMILY_DIMS fails
// the test rather than comparing with the wrong text.
const DimText& dim_text(const std::string& name) {
  for (const DimText& d : DIM_TEXTS) {
    if (name == d.name) return d;
  }
  throw std::out_of_range(name);
}

TEST(LeakFamilies, StoredTextsAreExact) {
  // Has to be fatal: the loop runs to FAMILIES.size() and would read past the end of FAMILY_TEXTS
  // if the code had more families.
  ASSERT_EQ(FAMILIES.size(), std::size(FAMILY_TEXTS));
  for (size_t i = 0; i < FAMILIES.size(); ++i) {
    const Family& f = FAMILIES[i];
    const FamilyText& want = FAMILY_TEXTS[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(f.id, want.id);
    EXPECT_EQ(f.title, want.title);
    EXPECT_EQ(f.street, want.street);
    EXPECT_EQ(f.base, want.base);
    EXPECT_EQ(f.target, want.target);
    // at() throws for a family without an entry, so a new family can't pass with its dimensions
    // unchecked.
    const auto& names = FAMILY_DIMS.at(f.id);
    ASSERT_EQ(f.dims.size(), names.size());
    for (size_t d = 0; d < names.size(); ++d) {
      const DimText& dt = dim_text(names[d]);
      EXPECT_EQ(f.dims[d].id, dt.id);
      EXPECT_EQ(f.dims[d].label, dt.label);
      EXPECT_EQ(f.dims[d].sql, dt.sql);
      EXPECT_EQ(f.dims[d].solver_only, dt.solver_only);
    }
    EXPECT_EQ(FAMILY_BY_ID.at(f.id).base, f.base);
  }
  // Two families with the same id would collapse into one map entry and leave fewer than thirteen.
  EXPECT_EQ(FAMILY_BY_ID.size(), 13u);
}

TEST(LeakFamilies, BenchmarksTagsAndFlags) {
  // Empty braces for the two optionals mean absent, not empty text. An mdf benchmark comes without
  // a solver_action; a solver benchmark names the action that fits the family's target, such as
  // "raise" for threebet, whose target is action = 'R'.
  struct Want {
    const char* id;
    std::optional<std::string> benchmark;
    std::optional<std::string> solver_action;
    std::vector<std::string> tags_high;
    std::vector<std::string> tags_low;
    bool needs_benchmark;
  };
  // Covers nine of the thirteen families. fold_vs_open and threebet read the same benchmark and
  // are told apart by solver_action. Findings are clustered by tag, so a tag renamed in one family
  // would take it out of its group.
  const std::vector<Want> wants = {
      {"flop_cbet", {}, {}, {"aggressive_postflop"}, {"passive_postflop"}, false},
      {"turn_barrel", {}, {}, {"aggressive_postflop"}, {"passive_postflop", "turn_giveup"}, false},
      {"fold_flop_cbet", "mdf", {}, {"overfolding"}, {"overcalling"}, false},
      {"fold_river_bet", "mdf", {}, {"overfolding"}, {"overcalling"}, false},
      {"rfi", {}, {}, {"loose_preflop"}, {"tight_preflop"}, true},
      {"fold_vs_open",
       "solver_vs_open",
       "fold",
       {"overfolding", "tight_preflop"},
       {"loose_preflop"},
       false},
      {"threebet", "solver_vs_open", "raise", {"aggressive_preflop"}, {"passive_preflop"}, false},
      {"fold_vs_3bet", "solver_vs_3bet", "fold", {"overfolding"}, {"loose_preflop"}, false},
      {"squeeze", {}, {}, {"aggressive_preflop"}, {"passive_preflop"}, false},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.id);
    const Family& f = FAMILY_BY_ID.at(w.id);
    EXPECT_EQ(f.benchmark, w.benchmark);
    EXPECT_EQ(f.solver_action, w.solver_action);
    EXPECT_EQ(f.tags_high, w.tags_high);
    EXPECT_EQ(f.tags_low, w.tags_low);
    EXPECT_EQ(f.needs_benchmark, w.needs_benchmark);
  }
  // Only rfi carries its own caveat.
  for (const Family& f : FAMILIES) {
    // Comparing two truth values makes this fail both ways: when rfi loses its caveat and when
    // another family gains one.
    EXPECT_EQ(f.caveat.empty(), f.id != "rfi") << f.id;
    EXPECT_FALSE(f.study_high.empty()) << f.id;
    EXPECT_FALSE(f.study_low.empty()) << f.id;
  }
  EXPECT_TRUE(FAMILY_BY_ID.at("rfi").caveat.starts_with("Entering means raising or limping"));
}

TEST(LeakFamilies, ClusterTitlesLevelsAndImpact) {
  EXPECT_EQ(CLUSTER_TITLES.size(), 9u);
  EXPECT_EQ(cluster_title("overfolding"), "Folding too much under pressure");
  EXPECT_EQ(cluster_title("turn_giveup"), "Giving up on the turn");
  // A tag without a title comes back unchanged, so a cluster on it still has a heading.
  EXPECT_EQ(cluster_title("made_up"), "made_up");
  // Levels count from 1. In the engine tests a finding compared with the pool has level 2 and one
  // compared with the solver level 3.
  EXPECT_EQ(LEVEL_NAMES.size(), 3u);
  EXPECT_EQ(LEVEL_NAMES.at(1), "Statistical anomaly");
  EXPECT_EQ(LEVEL_NAMES.at(2), "Behavioural pattern");
  EXPECT_EQ(LEVEL_NAMES.at(3), "Potential strategic leak");

  // Each limit belongs to the higher label: 20.0 is High and 19.99 Medium, 5.0 is Medium and 4.99
  // Low. A priority can be negative when the lower bound of the gap is under zero, and it then
  // reads Low, as zero does.
  const std::vector<std::pair<double, std::string>> cases = {{20.0, "High"},  {19.99, "Medium"},
                                                             {5.0, "Medium"}, {4.99, "Low"},
                                                             {-3.0, "Low"},   {0.0, "Low"}};
  for (const auto& [priority, label] : cases) EXPECT_EQ(impact_label(priority), label) << priority;
}

// Evaluates a dimension's expression in SQLite over one row of node columns.
class DimSql : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so eval doesn't run without a connection. The
  // database is in memory and new for each test; it needs no tables because eval supplies its own
  // row.
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  // Also runs after a failed open. SQLite allows that: a handle from a failed open must still be
  // closed, and closing a null one does nothing.
  void TearDown() override { sqlite3_close(db_); }

  // Columns are bound in order as `cols`; a null optional binds NULL.
  std::optional<std::string> eval(
      const std::string& sql, const std::vector<std::pair<std::string, std::string>>& text,
      const std::vector<std::pair<std::string, std::optional<double>>>& numbers = {}) {
    // Wraps the expression around a one-row subquery of bound parameters. For a column named hole
    // the inner part is SELECT ? AS hole, so names in the expression resolve without a table.
    // Callers must pass at least one column, since an empty inner SELECT isn't valid SQL.
    std::string select = "SELECT " + sql + " FROM (SELECT ";
    // Shared by both loops, so that a comma also separates the last text column from the first
    // number.
    bool first = true;
    for (const auto& [col, v] : text) {
      select += (first ? "" : ", ") + std::string("? AS ") + col;
      first = false;
    }
    for (const auto& [col, v] : numbers) {
      select += (first ? "" : ", ") + std::string("? AS ") + col;
      first = false;
    }
    select += ")";
    sqlite3_stmt* stmt = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. If the SQL doesn't compile, stmt stays null, the step gives no
    // row and the result is empty, with the failure already recorded.
    EXPECT_EQ(sqlite3_prepare_v2(db_, select.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    // Parameters count from 1. The loops must visit text and then numbers, as the ones above do,
    // or values end up under the wrong column names.
    int i = 1;
    for (const auto& [col, v] : text) {
      // Text values are plain strings and can't be absent, so this marker asks for SQL NULL. An
      // empty string wouldn't do, as IS NULL doesn't match it.
      if (v == "<null>") {
        sqlite3_bind_null(stmt, i++);
      } else {
        // SQLITE_TRANSIENT makes SQLite keep its own copy, so the binding doesn't depend on how
        // long the caller's string lives.
        sqlite3_bind_text(stmt, i++, v.c_str(), -1, SQLITE_TRANSIENT);
      }
    }
    for (const auto& [col, v] : numbers) {
      if (v) {
        sqlite3_bind_double(stmt, i++, *v);
      } else {
        sqlite3_bind_null(stmt, i++);
      }
    }
    std::optional<std::string> out;
    // SQL NULL becomes nullopt, meaning the expression puts the row in no cell. The type is
    // checked first because the text pointer is null for NULL and can't be assigned to a string.
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
      // The text belongs to the statement and is gone after finalize, so it has to be copied into
      // `out` before that call.
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return out;
  }

  // Searches within one family because "matchup" stands for one expression in fold_vs_open and
  // another in fold_vs_3bet. The reference points into FAMILY_BY_ID, so the tests can hold on to
  // its sql.
  static const Dim& dim(const std::string& family, const std::string& id) {
    for (const Dim& d : FAMILY_BY_ID.at(family).dims) {
      if (d.id == id) return d;
    }
    throw std::out_of_range(id);
  }

  sqlite3* db_ = nullptr;
};

// Branch order decides. TT has no third character and is caught by the pair test before any suit
// check. T9s is suited but 9 is not in the broadway list, so it drops to the other suited hands;
// A9o matches nothing and reaches ELSE.
TEST_F(DimSql, HandGroups) {
  const std::string& sql = dim("fold_vs_open", "hands").sql;
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"TT", "pocket pairs"},         {"A5s", "suited aces"},        {"ATs", "suited aces"},
      {"KJs", "suited broadways"},    {"T9s", "other suited hands"}, {"AKo", "offsuit broadways"},
      {"A9o", "other offsuit hands"}, {"<null>", std::nullopt}};
  for (const auto& [hole, want] : cases) EXPECT_EQ(eval(sql, {{"hole", hole}}), want) << hole;
}

TEST_F(DimSql, OpenAndBetSizes) {
  const std::string& open = dim("fold_vs_open", "open_size").sql;
  // Open sizes use <=, so a limit belongs to the bucket below it: 2.1 is still a 2x open and 2.11
  // already a 2.5x one. There is no NULL branch here, so a missing size fails each comparison and
  // lands in ELSE.
  const std::vector<std::pair<std::optional<double>, std::string>> opens = {
      {2.1, "2x opens"}, {2.11, "2.5x opens"},          {2.6, "2.5x opens"},
      {3.1, "3x opens"}, {3.2, "opens bigger than 3x"}, {std::nullopt, "opens bigger than 3x"}};
  for (const auto& [size, want] : opens) {
    EXPECT_EQ(eval(open, {}, {{"open_size_bb", size}}), want) << size.value_or(-1);
  }
  // Bet sizes use < instead, so a limit belongs to the bucket above: 0.30 is about 1/3 pot and
  // 1.15 an overbet. A missing size has its own branch and gives no cell.
  const std::string& facing = dim("fold_flop_cbet", "size").sql;
  EXPECT_EQ(eval(facing, {}, {{"facing_frac", 0.30}}), "about 1/3 pot");
  EXPECT_EQ(eval(facing, {}, {{"facing_frac", 0.29}}), "under 30% pot");
  EXPECT_EQ(eval(facing, {}, {{"facing_frac", 1.15}}), "overbet");
  EXPECT_EQ(eval(facing, {}, {{"facing_frac", 1.0}}), "about pot");
  EXPECT_EQ(eval(facing, {}, {{"facing_frac", std::nullopt}}), std::nullopt);
  EXPECT_EQ(eval(dim("turn_barrel", "prev_size").sql, {}, {{"prev_bet_frac", 0.66}}),
            "2/3 to 3/4 pot");
}

TEST_F(DimSql, PositionWithoutInPositionFlag) {
  const std::vector<std::pair<std::string, std::optional<double>>> no_flag = {
      {"is_ip", std::nullopt}};
  // This expression has no ELSE, so a missing flag gives NULL and the row joins no position cell.
  // board_pos does have one, and there the same row reads as out of position.
  EXPECT_EQ(eval(dim("flop_cbet", "pos").sql, {}, no_flag), std::nullopt);
  EXPECT_EQ(eval(dim("flop_cbet", "board_pos").sql, {{"board_class", "A-high dry"}}, no_flag),
            "A-high dry, out of position");
  // Joining with || gives NULL as soon as one part is NULL, so a row without a board class gets no
  // cell even when its position is known.
  EXPECT_EQ(eval(dim("flop_cbet", "board_pos").sql, {{"board_class", "<null>"}}, {{"is_ip", 1}}),
            std::nullopt);
  // The flag is bound as the double 1.0 and still matches WHEN 1, because SQLite compares integers
  // and reals by value.
  EXPECT_EQ(eval(dim("flop_cbet", "pos").sql, {}, {{"is_ip", 1}}), "in position");
  EXPECT_EQ(
      eval(dim("fold_vs_3bet", "matchup").sql, {{"position", "CO"}, {"pf_raiser_pos", "BTN"}}),
      "CO open vs BTN 3-bet");
  EXPECT_EQ(eval(dim("river_barrel", "card").sql, {{"new_card", "pairs"}}), "the board pairs");
}

}  // namespace
}  // namespace quillrake::core::coaching
