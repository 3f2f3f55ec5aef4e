/*
 * Checks how a stored hand and its list row become the display cells of a hand list: texts,
 * colours and cards keyed by column number. Most tests start from one pound hand and its row,
 * change a detail, call build_row and compare the cells by column. Stored amounts are in dollars,
 * while the per-hand money columns show the hand's own currency and column 4 the caller's, so
 * expected values depend on the rate 1.3524. The column table, the profit colours and the row
 * order have tests of their own.
 */
#include "core/display/hand_list_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/hand_builder.h"

namespace quillrake::core::display {
namespace {

using models::Hand;
using models::HandListRow;
using test::CaseName;
using test::HandBuilder;

// The cells are keyed by column number, so moving a column shifts the meaning of each index used
// in the tests below. These spot checks pin titles and widths at fixed positions.
TEST(HandListColumns, TwentyTwoTitlesWidthsAndCardColumns) {
  EXPECT_EQ(COLUMNS.front(), "Site");
  EXPECT_EQ(COLUMNS[8], "Facing PF Action");
  EXPECT_EQ(COLUMNS[19], "Pot (BB)");
  EXPECT_EQ(COLUMNS.back(), "All-In Equity");
  // Pins the sum of the widths, so a change to a single column shows up here even if that column
  // has no check of its own.
  EXPECT_EQ(std::accumulate(COLUMN_WIDTHS.begin(), COLUMN_WIDTHS.end(), 0), 1955);
  EXPECT_EQ(COLUMN_WIDTHS[5], 130);
  EXPECT_EQ(COLUMN_WIDTHS[10], 115);
  // Card columns hold cards and not action letters, so none of their titles may contain "Act". A
  // wrong index in CARD_COLS that hits an action column is caught this way.
  for (int col : CARD_COLS)
    EXPECT_EQ(COLUMNS[static_cast<size_t>(col)].find("Act"), std::string::npos);
  EXPECT_EQ(COLUMNS[6], "Hole Cards");
  EXPECT_EQ(COLUMNS[14], "River");
}

TEST(PnlColor, DimGreenRed) {
  EXPECT_EQ(pnl_color(0.0), "#8b949e");
  // Amounts closer to zero than 1e-9 count as zero, which absorbs floating-point residue. The
  // limit itself is outside the band: -9e-10 is dim, 1e-9 is already green.
  EXPECT_EQ(pnl_color(-9e-10), "#8b949e");
  EXPECT_EQ(pnl_color(1e-9), "#3fb950");
  // The colour follows the exact amount and not the rounded text, so a loss that prints as -0.00
  // is still red.
  EXPECT_EQ(pnl_color(-0.004), "#f85149");
}

TEST(SortRows, NewestFirstStableAndUndatedLast) {
  // Rows a and d share one time and must keep their input order. Row b has no time and goes after
  // even the oldest dated row.
  const std::vector<HandListRow> rows = {{"a", "2024-03-01T10:00:00", {}, {}, {}},
                                         {"b", "", {}, {}, {}},
                                         {"c", "2024-03-02T09:00:00", {}, {}, {}},
                                         {"d", "2024-03-01T10:00:00", {}, {}, {}},
                                         {"e", "2023-12-31T23:59:59", {}, {}, {}}};
  std::vector<std::string> ids;
  for (const auto& r : sort_rows(rows)) ids.push_back(r.hand_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "d", "e", "b"}));
}

// A "£" cash hand of three: "Hero" (the subject) raises on the button, "BB" calls, the flop
// goes check, bet, fold.
Hand pound_hand() {
  // The amounts add up to the pot: 0.50 from the small blind and 3 each from the other two make
  // 6.50. The bet of 4 is returned uncalled and is not part of it.
  Hand h = HandBuilder()
               .id("h1")
               .table({"Hero", "SB", "BB"})
               .hole("Hero", {"A♠", "K♦"})
               .post_blinds("SB", "BB")
               .raise("Hero", 3)
               .fold("SB")
               .call("BB", 2)
               .flop({"Q♣", "7♦", "2♠"})
               .check("BB")
               .bet("Hero", 4)
               .fold("BB")
               .uncalled("Hero", 4)
               .win("Hero", 6.5)
               .build();
  h.source = "ipoker";
  // The native fields are in pounds, while big_blind and total_pot are stored in dollars at 1.3524
  // to the pound. Keep the two sides in step when changing an amount, or the expected texts no
  // longer follow from it.
  h.native_currency = "£";
  h.native_big_blind = 1.0;
  h.big_blind = 1.3524;
  h.total_pot = 6.5 * 1.3524;
  h.rake = 0.0;
  return h;
}

// The profit and EV are dollars too: 13.524 / 1.3524 is a win of £10.00, and 0.6762 / 1.3524 is an
// EV of £0.50.
HandListRow pound_row() { return {"h1", "2026-01-15T21:34:56", "£0.50/£1", 13.524, 0.6762}; }

TEST(BuildRow, EveryCellOfACashHand) {
  const Hand h = pound_hand();
  const HandListCells c = build_row(&h, pound_row(), "Hero", "£");
  EXPECT_TRUE(c.available);
  // Columns 6, 10, 12 and 14 are left out on purpose, because they carry cards and must have no
  // text. Columns 13 and 15 are present but blank, since the hand ended on the flop. Column 19
  // reads 6 because 6.5 big blinds round to the even neighbour.
  const std::map<int, std::string> expected = {{0, "iPoker Network"},
                                               {1, "2026-01-15 21:34"},
                                               {2, "£0.50/£1"},
                                               {3, "£+10.00"},
                                               {4, "£+10.00"},
                                               {5, "(did not show hand)"},
                                               {7, "BTN"},
                                               {8, "Unopened Pot"},
                                               {9, "R"},
                                               {11, "B"},
                                               {13, ""},
                                               {15, ""},
                                               {16, "Hero"},
                                               {17, "(did not show hand)"},
                                               {18, "£6.50"},
                                               {19, "6"},
                                               {20, "£0.00"},
                                               {21, "£+0.50"}};
  // Compares the whole map, so an unexpected extra column fails as well as a wrong text.
  EXPECT_EQ(c.texts, expected);
  EXPECT_EQ(c.colors,
            (std::map<int, std::string>{{3, "#3fb950"}, {4, "#3fb950"}, {21, "#3fb950"}}));
  // The hero's cards appear in column 6 although column 5 says the hand was not shown: one is what
  // the list knows, the other what was shown down. No turn or river was dealt, so columns 12 and
  // 14 have no entry.
  EXPECT_EQ(c.cards, (std::map<int, std::vector<models::DisplayCard>>{{6, {"A♠", "K♦"}},
                                                                      {10, {"Q♣", "7♦", "2♠"}}}));
  EXPECT_EQ(c.position, "BTN");
  EXPECT_EQ(c.hole_cards, (std::vector<models::DisplayCard>{"A♠", "K♦"}));
}

// My C Won shows the stored dollars in the reporting currency, by the rate the import used: a
// "£" player's £10.00 win reads £+10.00 in both money columns, not £+13.52 (the dollars).
TEST(BuildRow, MyCurrencyWonConvertsTheStoredDollarsToTheReportingCurrency) {
  const Hand h = pound_hand();
  // Builds the same row under different reporting currencies and reads only column 4; the hand and
  // the stored profit stay the same, so any difference comes from the conversion.
  const auto won = [&](std::string_view currency) {
    return build_row(&h, pound_row(), "Hero", currency).texts.at(4);
  };
  EXPECT_EQ(won("£"), "£+10.00");
  EXPECT_EQ(won("$"), "$+13.52");
  EXPECT_EQ(won(""), "$+13.52");
  EXPECT_EQ(won("€"), "€+11.66");  // 13.524 / 1.1603
  // The per-hand columns keep the hand's own currency whatever the player's is.
  EXPECT_EQ(build_row(&h, pound_row(), "Hero", "$").texts.at(3), "£+10.00");
}

TEST(BuildRow, MissingHandIsTheUnavailableRow) {
  const HandListCells c = build_row(nullptr, pound_row(), "Hero", "£");
  EXPECT_FALSE(c.available);
  // The notice in column 0 is the only text. The row's own date, stakes and profit are not shown,
  // even though they are at hand.
  EXPECT_EQ(c.texts, (std::map<int, std::string>{{0, "(hand data unavailable)"}}));
  EXPECT_TRUE(c.colors.empty());
  EXPECT_TRUE(c.cards.empty());
  // The position falls back to a dash rather than to an empty text, while the hole cards are
  // simply empty.
  EXPECT_EQ(c.position, "—");
  EXPECT_TRUE(c.hole_cards.empty());
}

// One variation on the pound hand. Only the listed columns are checked, so a case names just the
// cells its change is about.
struct CellCase {
  std::string name;
  // Edits the fresh hand and row in place before the cells are built; an empty body tests the
  // plain hand.
  std::function<void(Hand&, HandListRow&)> change;
  std::string subject;
  std::map<int, std::string> texts;   ///< the cells that must read so
  std::map<int, std::string> colors;  ///< the colours that must be so ("" = no colour)
};
// Makes GoogleTest name the case in its messages.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class BuildRowCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(BuildRowCells, ReadAsExpected) {
  // Each case gets new copies, so edits cannot leak from one case to the next.
  Hand h = pound_hand();
  HandListRow row = pound_row();
  GetParam().change(h, row);
  // The caller's currency is "$" for a pound hand, which lets the cases tell column 3 (the hand's
  // currency) from column 4 (the caller's).
  const HandListCells c = build_row(&h, row, GetParam().subject, "$");
  // Both loops below pass on empty maps, so a case without expectations would succeed silently.
  ASSERT_FALSE(GetParam().texts.empty() && GetParam().colors.empty())
      << "a case that checks nothing";
  for (const auto& [col, text] : GetParam().texts) {
    // Stops with the column number when the cell is missing; at() would throw instead.
    ASSERT_TRUE(c.texts.count(col)) << col;
    EXPECT_EQ(c.texts.at(col), text) << "column " << col;
  }
  for (const auto& [col, color] : GetParam().colors) {
    if (color.empty()) {
      // An empty colour in the case means that the column must have no colour entry at all.
      EXPECT_EQ(c.colors.count(col), 0u) << col;
    } else {
      ASSERT_TRUE(c.colors.count(col)) << col;
      EXPECT_EQ(c.colors.at(col), color) << col;
    }
  }
}

// The pot cases show halves going to even: 36.5 becomes 36 and 37.5 becomes 38, where rounding up
// would give 37 and 38. The tiny loss converts before it rounds: -0.004 pounds prints as -0.00,
// but the same loss is -0.0054 dollars and prints as -0.01.
INSTANTIATE_TEST_SUITE_P(
    Edges, BuildRowCells,
    ::testing::Values(CellCase{"tournament_hand",
                               [](Hand& h, HandListRow& r) {
                                 h.session_type = "tournament";
                                 r.stakes_label.reset();
                                 // A missing profit reads as a dim zero, but a missing EV leaves
                                 // its cell blank and without colour.
                                 r.profit.reset();
                                 r.ev.reset();
                               },
                               "Hero",
                               {{2, "—"}, {3, "£+0.00"}, {4, "$+0.00"}, {21, ""}},
                               {{3, "#8b949e"}, {4, "#8b949e"}, {21, ""}}},
                      CellCase{"pot_of_36_5_big_blinds_rounds_to_even",
                               [](Hand& h, HandListRow&) { h.total_pot = 36.5 * 1.3524; },
                               "Hero",
                               {{19, "36"}},
                               {}},
                      CellCase{"pot_of_37_5_big_blinds_rounds_to_even",
                               [](Hand& h, HandListRow&) { h.total_pot = 37.5 * 1.3524; },
                               "Hero",
                               {{19, "38"}},
                               {}},
                      CellCase{"stored_big_blind_when_native_is_zero",
                               [](Hand& h, HandListRow&) {
                                 // A native big blind of zero counts as absent and is never the
                                 // divisor; the stored one steps in, and 10.00 / 0.5 gives 20.
                                 h.native_big_blind = 0.0;
                                 h.big_blind = 0.5;
                                 // The pot still reads £10.00 although the big blinds no longer
                                 // stand in the ratio 1.3524, so the rate does not come from them.
                                 h.total_pot = 10 * 1.3524;
                               },
                               "Hero",
                               {{18, "£10.00"}, {19, "20"}},
                               {}},
                      CellCase{"no_pot_no_big_blind",
                               [](Hand& h, HandListRow&) {
                                 // Without a pot there is nothing to divide, so the big-blind
                                 // column shows a dash along with the pot and the rake.
                                 h.total_pot.reset();
                                 h.rake.reset();
                               },
                               "Hero",
                               {{18, "—"}, {19, "—"}, {20, "—"}},
                               {}},
                      CellCase{"no_big_blind_at_all",
                               [](Hand& h, HandListRow&) {
                                 // With neither big blind set, only the pot in big blinds is lost;
                                 // the pot amount itself still shows.
                                 h.native_big_blind.reset();
                                 h.big_blind.reset();
                               },
                               "Hero",
                               {{18, "£6.50"}, {19, "—"}},
                               {}},
                      CellCase{"loss_under_half_a_cent_is_red_minus_zero",
                               [](Hand&, HandListRow& r) { r.profit = -0.004 * 1.3524; },
                               "Hero",
                               {{3, "£-0.00"}, {4, "$-0.01"}},
                               {{3, "#f85149"}, {4, "#f85149"}}},
                      CellCase{"exactly_zero_is_dim_plus_zero",
                               [](Hand&, HandListRow& r) { r.profit = 0.0; },
                               "Hero",
                               {{3, "£+0.00"}, {4, "$+0.00"}},
                               {{3, "#8b949e"}, {4, "#8b949e"}}},
                      CellCase{"thousands_are_grouped",
                               [](Hand&, HandListRow& r) {
                                 // The sign stands between the currency and the digits, and
                                 // thousands are separated by commas.
                                 r.profit = -1234.5 * 1.3524;
                                 r.ev = 2000 * 1.3524;
                               },
                               "Hero",
                               {{3, "£-1,234.50"}, {21, "£+2,000.00"}},
                               {{3, "#f85149"}, {21, "#3fb950"}}},
                      CellCase{"hand_without_currency_uses_the_callers",
                               [](Hand& h, HandListRow& r) {
                                 // Without a currency of its own the hand takes the caller's "$",
                                 // so the stored 2.0 dollars appear unconverted in both money
                                 // columns.
                                 h.native_currency.reset();
                                 r.profit = 2.0;
                               },
                               "Hero",
                               {{3, "$+2.00"}, {4, "$+2.00"}},
                               {}},
                      CellCase{"hand_ended_on_the_flop",
                               [](Hand&, HandListRow&) {},
                               "Hero",
                               {{11, "B"}, {13, ""}, {15, ""}},
                               {}},
                      CellCase{
                          "subject_not_in_hand",
                          [](Hand&, HandListRow&) {},
                          "Stranger",
                          {{5, "(did not show hand)"}, {7, "—"}, {8, "All players fold"}, {9, ""}},
                          {}},
                      CellCase{"no_played_at_no_source",
                               [](Hand& h, HandListRow& r) {
                                 // A missing time and a missing source each show a dash, while an
                                 // unknown source (next case but one to this) shows its key.
                                 r.played_at.clear();
                                 h.source.reset();
                               },
                               "Hero",
                               {{0, "—"}, {1, "—"}},
                               {}},
                      CellCase{"source_without_a_name_shows_its_key",
                               [](Hand& h, HandListRow&) { h.source = "demo"; },
                               "Hero",
                               {{0, "demo"}},
                               {}},
                      CellCase{"nobody_won",
                               [](Hand& h, HandListRow&) { h.winnings.clear(); },
                               "Hero",
                               {{16, "—"}, {17, ""}},
                               {}}),
    CaseName{});

TEST(BuildRowCards, BoardColumnsOnlyForDealtStreets) {
  Hand h = pound_hand();
  // Five cards fill all streets: the first three belong to the flop, the fourth to column 12 and
  // the fifth to column 14.
  h.board = {"Q♣", "7♦", "2♠", "9♥", "3♣"};
  const HandListCells river = build_row(&h, pound_row(), "Hero", "$");
  EXPECT_EQ(river.cards.at(12), (std::vector<models::DisplayCard>{"9♥"}));
  EXPECT_EQ(river.cards.at(14), (std::vector<models::DisplayCard>{"3♣"}));
  // Two cards are too few for a flop, so column 10 stays absent instead of showing part of one.
  h.board = {"Q♣", "7♦"};
  const HandListCells short_board = build_row(&h, pound_row(), "Hero", "$");
  EXPECT_EQ(short_board.cards.count(10), 0u);
  // A new hand, because the board of h has just been cut short.
  const Hand plain = pound_hand();
  const HandListCells stranger = build_row(&plain, pound_row(), "Stranger", "$");
  EXPECT_EQ(stranger.cards.count(6), 0u);
  EXPECT_TRUE(stranger.hole_cards.empty());
  EXPECT_EQ(stranger.position, "—");
  // Checked on the row with the full board, where the card columns are filled: cards there must
  // not come with a text as well.
  for (int col : CARD_COLS) EXPECT_EQ(river.texts.count(col), 0u) << col;
}

}  // namespace
}  // namespace quillrake::core::display
