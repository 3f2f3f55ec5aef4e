// The packed cells of a hand list and the table that fills them in batches from any thread.
#include "core/display/hand_list_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "analysis/hand_builder.h"

namespace quillrake::core::display {
namespace {

using models::Hand;
using models::HandListRow;
using test::HandBuilder;

// Builds a hand that is checked down to the river, so a row made from it has cards on every
// street. The hero's cards vary by caller, which lets tests tell two hands apart by their cells.
Hand showdown(const std::string& id, std::initializer_list<std::string> hero_cards) {
  Hand h = HandBuilder()
               .id(id)
               .table({"Hero", "Villain", "Bob"}, 1)
               .hole("Hero", hero_cards)
               .hole("Bob", {"J\u2660", "J\u2665"})
               .post_blinds("Villain", "Bob")
               .raise("Hero", 3)
               .fold("Villain")
               .call("Bob", 2)
               .flop({"Q\u2663", "7\u2666", "2\u2660"})
               .check("Bob")
               .check("Hero")
               .turn("9\u2665")
               .check("Bob")
               .check("Hero")
               .river("3\u2663")
               .check("Bob")
               .check("Hero")
               .win("Hero", 6.5)
               .build();
  h.source = "pokerstars";
  h.native_currency = "\u00a3";
  h.total_pot = 6.5;
  h.rake = 0.25;
  return h;
}

TEST(PackedCells, EveryKindOfCellReadsBackAsBuilt) {
  const Hand hand = showdown("h1", {"A\u2660", "K\u2666"});
  // The profit is positive and the EV negative, so the packed row carries two different colours.
  const HandListRow row{"h1", "2024-03-05T21:07:00", std::string("$0.50/$1.00"), 13.524, -0.5};
  // A shown hand, a missing one, and cells of every shape: empty texts, a colourless EV, a
  // position and hole cards that differ from their cells, texts with blanks and line breaks.
  HandListCells odd;
  // Texts that are present but empty must come back as entries and not vanish, and blanks or line
  // breaks inside a text must not be taken for separators.
  odd.texts = {{0, ""}, {5, "two\nlines  and blanks"}, {21, ""}};
  odd.cards = {{6, {"10\u2660", "9\u2666"}}, {14, {"A\u2663"}}};
  // Column 3 has a colour but neither text nor cards, and the other colour is not in hex form:
  // colours must survive on their own and as plain text.
  odd.colors = {{3, "#123456"}, {21, "rgb(1, 2, 3)"}};
  // Position and hole cards are kept apart from the cells. These differ from column 6 and have no
  // column 7, so rebuilding them from the cells would fail the round trip.
  odd.position = "BTN/SB";
  odd.hole_cards = {"Q\u2665", "Q\u2666"};
  for (const HandListCells& cells :
       {build_row(&hand, row, "Hero", "$"), build_row(nullptr, row, "Hero", "$"), odd}) {
    // Packing and unpacking must give back an equal value, including which columns are absent.
    EXPECT_EQ(unpack_cells(pack_cells(cells)), cells);
  }
  const std::string packed = pack_cells(build_row(&hand, row, "Hero", "$"));
  const CellsView view = read_packed(packed);
  EXPECT_TRUE(view.available);
  EXPECT_EQ(view.kind[6], CellKind::cards);
  // A card cell is packed as one text with a blank between cards, the form that split_cards takes
  // apart.
  EXPECT_EQ(view.text[6], "A\u2660 K\u2666");
  EXPECT_EQ(view.text[10], "Q\u2663 7\u2666 2\u2660");
  EXPECT_EQ(view.kind[7], CellKind::text);
  EXPECT_EQ(view.kind[21], CellKind::text);
  EXPECT_EQ(view.color[3], "#3fb950");
  EXPECT_EQ(view.hole, "A\u2660 K\u2666");
  const std::string packed_missing = pack_cells(build_row(nullptr, row, "Hero", "$"));
  const CellsView missing = read_packed(packed_missing);
  EXPECT_FALSE(missing.available);
  EXPECT_EQ(missing.text[0], "(hand data unavailable)");
  // A column without an entry has the kind none, which keeps it distinct from a text cell that is
  // empty.
  EXPECT_EQ(missing.kind[1], CellKind::none);
  EXPECT_EQ(missing.position, "\u2014");
  // Data cut off after 30 bytes must throw instead of being read past its end.
  EXPECT_THROW(read_packed(pack_cells(odd).substr(0, 30)), std::out_of_range);
}

TEST(PackedCells, LongTextsKeepTheirLength) {
  HandListCells cells;
  // Seven bits reach 127, fourteen reach 16383, and 70000 lies beyond both.
  cells.texts[16] = std::string(70000, 'x');  // a length of three 7-bit bytes
  // 128 is the smallest length that no longer fits in seven bits, so it tests the step from one
  // byte to two.
  cells.texts[17] = std::string(128, 'y');
  EXPECT_EQ(unpack_cells(pack_cells(cells)), cells);
}

TEST(SplitCards, BlanksSeparateAndNoneGivesNone) {
  EXPECT_EQ(split_cards("A\u2660 K\u2666"), (std::vector<std::string>{"A\u2660", "K\u2666"}));
  // The split is at blanks only, so the two digits of a ten stay with their suit.
  EXPECT_EQ(split_cards("10\u2660"), (std::vector<std::string>{"10\u2660"}));
  // An empty text gives no cards at all, not a single empty one.
  EXPECT_TRUE(split_cards("").empty());
}

std::vector<HandListRow> rows_of(int n) {
  std::vector<HandListRow> rows;
  // The seconds run from 10 to 59, so they have two digits throughout and the texts sort like
  // times. After 50 rows they start again: h0, h50 and h100 share one time, which gives larger
  // lists both ties and a broken order.
  for (int i = 0; i < n; ++i) {
    // Oldest first, so the table must turn them round.
    rows.push_back({"h" + std::to_string(i), "2024-01-01T00:00:" + std::to_string(10 + i % 50),
                    std::nullopt, 1.0, std::nullopt});
  }
  return rows;
}

TEST(HandListTable, OrdersNewestFirstAsSortRowsDoes) {
  const std::vector<HandListRow> rows = {{"a", "2024-03-01T10:00:00", {}, {}, {}},
                                         {"b", "", {}, {}, {}},
                                         {"c", "2024-03-02T09:00:00", {}, {}, {}},
                                         {"d", "2024-03-01T10:00:00", {}, {}, {}}};
  const HandListTable table(rows);
  // sort_rows is the reference for the order: whatever way the table arranges its rows, the result
  // must match it.
  EXPECT_EQ(table.rows(), sort_rows(rows));
  EXPECT_EQ(table.hand_ids(), (std::vector<std::string>{"c", "a", "d", "b"}));
  // A list newest first already keeps its order, ties included.
  const HandListTable again(sort_rows(rows));
  EXPECT_EQ(again.rows(), sort_rows(rows));
  // Oldest first, as a table's stored order gives it: the runs of one time keep their order.
  const std::vector<HandListRow> oldest = {{"b", "", {}, {}, {}},
                                           {"a", "2024-03-01T10:00:00", {}, {}, {}},
                                           {"d", "2024-03-01T10:00:00", {}, {}, {}},
                                           {"e", "2024-03-01T10:00:00", {}, {}, {}},
                                           {"c", "2024-03-02T09:00:00", {}, {}, {}}};
  // Simply reversing this list would give c, e, d, a, b. The three rows of one time must still
  // read a, d, e.
  EXPECT_EQ(HandListTable(oldest).hand_ids(), (std::vector<std::string>{"c", "a", "d", "e", "b"}));
  EXPECT_EQ(HandListTable(oldest).rows(), sort_rows(oldest));
  EXPECT_EQ(rows_of(120).size(), HandListTable(rows_of(120)).size());
  // With 120 rows the times wrap twice, so the input is neither newest first nor oldest first and
  // needs a real sort.
  EXPECT_EQ(HandListTable(rows_of(120)).rows(), sort_rows(rows_of(120)));
}

TEST(HandListTable, ReadyCountsTheRunFromTheStartWhateverOrderBatchesEnd) {
  HandListTable table(rows_of(10));
  EXPECT_EQ(table.ready(), 0u);
  // Fills rows 6 to 9. They are built, but ready() stays at 0 because row 0 is still open.
  table.build(6, 4, {}, "Hero", "$");
  EXPECT_EQ(table.ready(), 0u);
  table.build(3, 3, {}, "Hero", "$");
  EXPECT_EQ(table.ready(), 0u);
  EXPECT_EQ(table.wait_beyond(0, 10), 0u);  // nothing new: the wait ends by its time
  // Closes the gap at the start, so the count jumps from 0 to 10 and takes in the two batches that
  // ended earlier.
  table.build(0, 3, {}, "Hero", "$");
  EXPECT_EQ(table.ready(), 10u);
  EXPECT_TRUE(table.complete());
  // Rows without a loaded hand read as the missing hand's row.
  EXPECT_FALSE(table.view(4).available);
  // The batch was given no hands, so the cells must equal those built from a null hand.
  EXPECT_EQ(table.cells(4), build_row(nullptr, table.row(4), "Hero", "$"));
  // Rows 8 to 10 would be needed, but the last index is 9; a range past the end throws.
  EXPECT_THROW(table.build(8, 3, {}, "Hero", "$"), std::out_of_range);
}

TEST(HandListTable, CellsComeFromTheHandOfEachRow) {
  const Hand a = showdown("a", {"A\u2660", "K\u2666"});
  const Hand b = showdown("b", {"7\u2665", "2\u2663"});
  // The rows are given out of order. Indexes used afterwards refer to the sorted table, where b
  // comes first.
  HandListTable table({{"a", "2024-03-02T00:00:00", std::nullopt, 2.0, std::nullopt},
                       {"gone", "2024-03-01T00:00:00", std::nullopt, 1.0, std::nullopt},
                       {"b", "2024-03-03T00:00:00", std::nullopt, -1.0, 0.5}});
  // The hands arrive as a, b while the rows stand as b, a, gone, so they must be matched by id and
  // not by place. No hand has the id "gone", and that row becomes the unavailable one.
  table.build(0, 3, {a, b}, "Hero", "\u00a3");
  ASSERT_TRUE(table.complete());
  EXPECT_EQ(table.hand_ids(), (std::vector<std::string>{"b", "a", "gone"}));
  EXPECT_EQ(table.cells(0), build_row(&b, table.row(0), "Hero", "\u00a3"));
  EXPECT_EQ(table.cells(1), build_row(&a, table.row(1), "Hero", "\u00a3"));
  EXPECT_EQ(table.cells(2), build_row(nullptr, table.row(2), "Hero", "\u00a3"));
}

TEST(HandListTable, AWaiterWakesForNewRowsAndForAFailure) {
  HandListTable table(rows_of(4));
  // Starts at a value that a table of four rows cannot return, so a result that was never written
  // is noticed.
  std::atomic<size_t> seen{99};
  // It does not matter which thread gets there first: if the rows are built before the wait
  // begins, the count is already beyond 0 and the wait has nothing to wait for.
  std::thread waiter([&] { seen = table.wait_beyond(0, 60000); });
  table.build(0, 2, {}, "Hero", "$");
  // Joining before the check makes sure that the result has been stored.
  waiter.join();
  EXPECT_EQ(seen.load(), 2u);
  // Waits for more than the two rows already there. No further batch comes, so it is the failure
  // that has to end the wait, and the count returned is still 2.
  std::thread failing([&] { seen = table.wait_beyond(2, 60000); });
  table.fail("the file is gone");
  failing.join();
  EXPECT_EQ(seen.load(), 2u);
  EXPECT_EQ(table.failure(), std::optional<std::string>("the file is gone"));
  // The first failure is kept; a later message does not replace it.
  table.fail("a later one");
  EXPECT_EQ(table.failure(), std::optional<std::string>("the file is gone"));
}

}  // namespace
}  // namespace quillrake::core::display
