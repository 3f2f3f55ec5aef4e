/*
 * Checks three things the hand replayer shows: the angle of every seat, the game name without its
 * stakes and the window title. Cases sit in tables of named structs, and one parameterized test
 * body per table calls the function under test and compares its result with the case. Seat angles
 * are computed from a hand put together with HandBuilder, game names from plain strings, and
 * titles from a filled-in hand that the case edits first.
 */
#include "core/replay/replay_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/hand_builder.h"

namespace quillrake::core::replay {
namespace {

using quillrake::test::CaseName;
using quillrake::test::HandBuilder;

// The hero may be a name without a seat and preferred may be an unknown word; in these cases both
// give the same layout as "actual".
struct AngleCase {
  std::string name;
  // An empty optional is a player without a seat number and sorts as seat 0: X without one and Y
  // on 0 tie, keep this order, and both come before B on 1.
  std::vector<std::pair<std::string, std::optional<int>>> seats;  // record order
  std::string hero;
  std::string preferred;
  // Right is 0, bottom 90, left 180 and top -90. Angles are not folded into one turn: with two
  // players and the hero on the left at 180, the other is expected at 360.
  std::vector<std::pair<std::string, double>> expected;  // seat order, degrees
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AngleCase.
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

class SeatAngles : public ::testing::TestWithParam<AngleCase> {};

// The hero takes the angle of the preferred side and the others follow in seat order, 360 / n
// apart. With four seats and H second at the bottom the step is 90: H at 90, A one step back at 0,
// C at 180, D at 270.
TEST_P(SeatAngles, TurnTheTable) {
  const AngleCase& c = GetParam();
  HandBuilder b;
  for (const auto& [name, seat] : c.seats) b.seat(name, seat);
  const models::NameAmounts got = seat_angles(b.build(), c.hero, c.preferred);
  // A different count must stop the test here, because the loop indexes expected by position.
  ASSERT_EQ(got.size(), c.expected.size());
  size_t i = 0;
  for (const auto& [name, deg] : got) {
    EXPECT_EQ(name, c.expected[i].first) << i;
    EXPECT_NEAR(deg, c.expected[i].second, 1e-9) << name;
    ++i;
  }
}

std::vector<std::pair<std::string, std::optional<int>>> seven() {
  return {{"P1", 1}, {"P2", 2}, {"P3", 3}, {"P4", 4}, {"P5", 5}, {"P6", 6}, {"P7", 7}};
}

// Player k + 1 lies k steps past the bottom: P1 at 90, P2 near 141.43 and P7 near 398.57, beyond a
// full turn.
std::vector<std::pair<std::string, double>> seven_from_bottom() {
  std::vector<std::pair<std::string, double>> out;
  for (int k = 0; k < 7; ++k) out.emplace_back("P" + std::to_string(k + 1), 90.0 + k * 360.0 / 7);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Replay, SeatAngles,
    ::testing::Values(
        AngleCase{"seven_seats_without_hero", seven(), "Nobody", "bottom", seven_from_bottom()},
        AngleCase{"actual_ignores_the_hero", seven(), "P4", "actual", seven_from_bottom()},
        AngleCase{"hero_at_the_bottom",
                  {{"A", 1}, {"H", 2}, {"C", 3}, {"D", 4}},
                  "H",
                  "bottom",
                  {{"A", 0.0}, {"H", 90.0}, {"C", 180.0}, {"D", 270.0}}},
        AngleCase{"hero_at_the_top",
                  {{"A", 1}, {"H", 2}, {"C", 3}, {"D", 4}},
                  "H",
                  "top",
                  {{"A", -180.0}, {"H", -90.0}, {"C", 0.0}, {"D", 90.0}}},
        AngleCase{
            "hero_on_the_left", {{"H", 5}, {"B", 9}}, "H", "left", {{"H", 180.0}, {"B", 360.0}}},
        AngleCase{"hero_on_the_right_ordered_by_seat",
                  {{"C", 9}, {"H", 3}, {"B", 1}},
                  "H",
                  "right",
                  {{"B", -120.0}, {"H", 0.0}, {"C", 120.0}}},
        AngleCase{"absent_seat_counts_as_zero_and_ties_keep_order",
                  {{"B", 1}, {"X", std::nullopt}, {"Y", 0}},
                  "Nobody",
                  "bottom",
                  {{"X", 90.0}, {"Y", 210.0}, {"B", 330.0}}},
        AngleCase{"unknown_choice_is_actual",
                  {{"A", 1}, {"H", 2}},
                  "H",
                  "middle",
                  {{"A", 90.0}, {"H", 270.0}}}),
    CaseName{});

// With no players a step of 360 / n has no value, so the result must be empty.
TEST(ReplaySeatAngles, NoPlayersGiveNoAngles) {
  EXPECT_TRUE(seat_angles(models::Hand{}, "H", "bottom").empty());
}

struct GameTypeCase {
  std::string name;
  std::string game_type;
  std::string expected;
};

void PrintTo(const GameTypeCase& c, std::ostream* os) { *os << c.name; }

class GameTypes : public ::testing::TestWithParam<GameTypeCase> {};

TEST_P(GameTypes, LoseTheirTrailingStakes) {
  EXPECT_EQ(clean_game_type(GetParam().game_type), GetParam().expected);
}

// Stakes are cut only as two amounts around a slash at the end, with a blank before them. An
// amount may have a £, $ or € and a bare final dot, but needs a digit before its dot. When cutting
// would leave nothing, the text is kept whole, blanks included.
INSTANTIATE_TEST_SUITE_P(
    Replay, GameTypes,
    ::testing::Values(
        GameTypeCase{"pounds", "NL Hold'em £0.10/£0.20", "NL Hold'em"},
        GameTypeCase{"spaces_around_slash_and_end", "Omaha  $1 / $2  ", "Omaha"},
        GameTypeCase{"euro_commas_and_bare_dot", "Holdem €1,000./€2,000.50", "Holdem"},
        GameTypeCase{"no_symbols", "Hold'em 5/10", "Hold'em"},
        GameTypeCase{"nothing_left_keeps_it", "  £0.10/£0.20", "  £0.10/£0.20"},
        GameTypeCase{"stakes_without_blank_before", "Hold'em£0.10/£0.20", "Hold'em£0.10/£0.20"},
        GameTypeCase{"no_stakes", "Texas Hold'em", "Texas Hold'em"},
        GameTypeCase{"one_amount_only", "Hold'em 0.10", "Hold'em 0.10"},
        GameTypeCase{"two_dots_is_no_amount", "Hold'em 0.1.0/0.2", "Hold'em 0.1.0/0.2"},
        GameTypeCase{"dot_without_digits_before", "Hold'em .5/1", "Hold'em .5/1"},
        GameTypeCase{"other_symbol_is_no_stakes", "Hold'em ₮1/₮2", "Hold'em ₮1/₮2"},
        GameTypeCase{"inner_text_trimmed", " Hold'em  \t0.1/0.2", "Hold'em"},
        GameTypeCase{"empty", "", ""}),
    CaseName{});

struct TitleCase {
  std::string name;
  // Applied to the prepared hand, so a case states only what differs from it.
  std::function<void(models::Hand&)> edit;
  std::string expected;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class Titles : public ::testing::TestWithParam<TitleCase> {};

// The title takes its stakes from the native amounts and currency, £0.05/£0.10, not from the
// dollar amounts beside them.
TEST_P(Titles, NameSiteHandStakesContextAndGame) {
  models::Hand h;
  h.hand_id = "123";
  h.source = "ipoker";
  h.currency = "$";
  h.native_currency = "£";
  h.small_blind = 0.0676;
  h.big_blind = 0.1352;
  h.native_small_blind = 0.05;
  h.native_big_blind = 0.10;
  h.table_size = 6;
  // Carries stakes of its own, which the title has to drop or they would appear twice.
  h.game_type = "Texas Hold'em £0.05/£0.10";
  // Runs after the defaults so that a case can replace or reset them.
  GetParam().edit(h);
  EXPECT_EQ(window_title(h), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replay, Titles,
    ::testing::Values(
        TitleCase{"cash_table", [](models::Hand&) {},
                  "Replayer for iPoker Hand #123 - £0.05/£0.10 6-max - Texas Hold'em"},
        TitleCase{"unknown_size_leaves_two_spaces", [](models::Hand& h) { h.table_size.reset(); },
                  "Replayer for iPoker Hand #123 - £0.05/£0.10  - Texas Hold'em"},
        TitleCase{"zero_size_leaves_two_spaces", [](models::Hand& h) { h.table_size = 0; },
                  "Replayer for iPoker Hand #123 - £0.05/£0.10  - Texas Hold'em"},
        TitleCase{"tournament_with_id",
                  [](models::Hand& h) {
                    // table_size is still 6 here, so the case also shows that the tournament text
                    // replaces "6-max".
                    h.session_type = "tournament";
                    h.tournament_id = "998";
                  },
                  "Replayer for iPoker Hand #123 - £0.05/£0.10 Tournament #998 - Texas Hold'em"},
        TitleCase{"tournament_without_id", [](models::Hand& h) { h.session_type = "tournament"; },
                  "Replayer for iPoker Hand #123 - £0.05/£0.10 Tournament - Texas Hold'em"},
        TitleCase{"no_source", [](models::Hand& h) { h.source.reset(); },
                  "Replayer for  Hand #123 - £0.05/£0.10 6-max - Texas Hold'em"},
        TitleCase{"demo_source_shows_its_key", [](models::Hand& h) { h.source = "demo"; },
                  "Replayer for demo Hand #123 - £0.05/£0.10 6-max - Texas Hold'em"}),
    CaseName{});

}  // namespace
}  // namespace quillrake::core::replay
