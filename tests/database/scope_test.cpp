/*
 * Checks how a Scope becomes SQL: the condition text and the values bound to its placeholders.
 * Each entry of the table at the bottom pairs a scope and a set of table columns with the text and
 * values expected, and one parameterized test runs through the entries. The placeholders are
 * positional, so the values must come in the same order as the conditions. The conditions are only
 * built here; no database is opened.
 */
#include "database/scope.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quillrake::database {
namespace {

// One table entry, filled by position, so the order of the fields is the order inside the braces
// below. `name` ends up in the test's own name, so it must be unique and hold only letters, digits
// and underscores.
struct ScopeCase {
  const char* name;
  Scope scope;
  ScopeColumns columns;
  std::string sql;
  std::vector<SqlValue> params;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }

class ScopeConditions : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(ScopeConditions, TextAndParametersInOrder) {
  const ScopeCase& c = GetParam();
  const detail::Conditions where = scope_conditions(c.scope, c.columns);
  EXPECT_EQ(where.sql(), c.sql);
  EXPECT_EQ(where.params(), c.params);
}

// A period includes its last day, yet the condition is written with `<` on the day after: March 31
// must become "2026-04-01", which also carries the bound over the end of the month.
const base::Date MARCH_1{2026, 3, 1};
const base::Date MARCH_31{2026, 3, 31};

// The last case asks for a session type and a position of a table whose column set lacks both, so
// these two parts vanish together with their values.
INSTANTIATE_TEST_SUITE_P(
    Parts, ScopeConditions,
    ::testing::Values(
        ScopeCase{"anyone_adds_nothing", Scope::anyone(), STATS_ROW_COLUMNS, "", {}},
        ScopeCase{"one_player",
                  Scope::of("Hero"),
                  STATS_ROW_COLUMNS,
                  "s.player_name = ?",
                  {std::string("Hero")}},
        ScopeCase{"the_pool_leaves_the_hero_out",
                  Scope::pool_of("Hero"),
                  STATS_ROW_COLUMNS,
                  "s.player_name <> ?",
                  {std::string("Hero")}},
        ScopeCase{"a_group_is_one_json_parameter",
                  Scope::group_of({"A", "B"}),
                  STATS_ROW_COLUMNS,
                  "s.player_name IN (SELECT value FROM json_each(?))",
                  {std::string(R"(["A","B"])")}},
        ScopeCase{"every_part_in_order",
                  Scope::of("Hero")
                      .during(MARCH_1, MARCH_31)
                      .at_stake("NL10")
                      .on_site("stars")
                      .of_type("cash")
                      .at_position("BTN"),
                  STATS_ROW_COLUMNS,
                  "s.player_name = ? AND s.played_at >= ? AND s.played_at < ? AND "
                  "s.stakes_label = ? AND s.source = ? AND s.session_type = ? AND "
                  "s.position IN (SELECT value FROM json_each(?))",
                  {std::string("Hero"), std::string("2026-03-01"), std::string("2026-04-01"),
                   std::string("NL10"), std::string("stars"), std::string("cash"),
                   std::string(R"(["BTN"])")}},
        ScopeCase{"the_small_blind_takes_the_heads_up_button",
                  Scope::anyone().at_position("SB"),
                  STATS_ROW_COLUMNS,
                  "s.position IN (SELECT value FROM json_each(?))",
                  {std::string(R"(["SB","BTN/SB"])")}},
        ScopeCase{"one_day_alone_is_no_period",
                  Scope::anyone().during(MARCH_1, std::nullopt),
                  STATS_ROW_COLUMNS,
                  "",
                  {}},
        ScopeCase{"empty_texts_count_as_absent",
                  Scope::anyone().at_stake("").on_site("").of_type("").at_position(""),
                  STATS_ROW_COLUMNS,
                  "",
                  {}},
        ScopeCase{"a_table_without_the_columns",
                  Scope::pool_of("Hero").during(MARCH_1, MARCH_1).of_type("cash").at_position("BB"),
                  MATCHUP_LINE_COLUMNS,
                  "m.player_name <> ? AND m.played_at >= ? AND m.played_at < ?",
                  {std::string("Hero"), std::string("2026-03-01"), std::string("2026-03-02")}}),
    [](const ::testing::TestParamInfo<ScopeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quillrake::database
