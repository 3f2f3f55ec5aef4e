/*
 * Checks the texts of the hand details payload: title, header, result summary, one line per
 * player, and the raw history for display and for copying. The tests build a hand, blank or change
 * single fields and ask for the payload or the stakes text again, which shows the fallback for a
 * missing value.
 */
#include "core/replay/hand_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/hand_builder.h"

namespace quillrake::core::replay {
namespace {

using base::Json;
using quillrake::test::HandBuilder;

// Two players check it down and split; Cy folds preflop. Seats listed out of order.
models::Hand split_pot() {
  HandBuilder b;
  b.id("4411").small_blind(0.1).big_blind(2);
  b.seat("Cy", 5).seat("Ann", 2).seat("Bo", std::nullopt).button(2);
  models::Hand h = b.hole("Ann", {"A♠", "K♦"})
                       .hole("Bo", {"A♥", "K♣"})
                       .post_sb("Bo", 0.1)
                       .post_bb("Cy", 2)
                       .fold("Ann")
                       .call("Bo", 1.9)
                       .check("Cy")
                       .flop({"2♥", "7♦", "Q♠"})
                       .check("Bo")
                       .check("Cy")
                       .turn("3♣")
                       .river("9♠")
                       .check("Bo")
                       .check("Cy")
                       .win("Bo", 2.0)
                       .win("Cy", 2.0)
                       .build();
  h.table_name = "Ashford";
  h.currency = "$";
  h.played_at = base::DateTime{2024, 3, 5, 21, 7, 0, 0};
  // Just Bo has a show line. Cy also wins but has no hole cards on record, hence "(did not show
  // hand)" for Cy.
  h.raw_text = "Hand #4411\nBo: Shows [Ah Kc] ace high\n";
  return h;
}

TEST(ReplayHandDetails, SplitPotHeaderAndPlayersInSeatOrder) {
  const Json d = hand_details_payload(split_pot());
  // Collected as a sequence, so a changed key order fails the test as well as a missing key.
  std::vector<std::string> keys;
  for (const auto& [k, v] : d.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "header", "summary", "players", "raw_text",
                                            "copy_text"}));
  EXPECT_EQ(d["title"], "Hand Details — #4411");
  EXPECT_EQ(d["header"], "Ashford  ·  $0.1/$2  ·  2024-03-05 21:07  ·  Hand #4411");
  // Bo and Cy each win 2.0, so the split pot tag stands where a single winner's name would be.
  EXPECT_EQ(d["summary"], "[Split Pot] wins with High Card, Ace High");
  // Bo has no seat number and comes first, without a position; two seated players are the
  // button/small blind and the big blind.
  EXPECT_EQ(d["players"], Json::parse(R"json(["Bo: High Card, Ace High",
      "Ann (BTN/SB): (folded preflop)", "Cy (BB): (did not show hand)"])json"));
  EXPECT_EQ(d["raw_text"], "Hand #4411\nBo: Shows [Ah Kc] ace high\n");
  EXPECT_EQ(d["copy_text"], d["raw_text"]);
}

TEST(ReplayHandDetails, NativeBlindsInShortestForm) {
  models::Hand h = split_pot();
  h.native_currency = "£";
  h.native_small_blind = 0.05;
  h.native_big_blind = 0.1;
  EXPECT_EQ(details_stakes(h), "£0.05/£0.1");
  h.native_currency.reset();
  h.small_blind = 0.123456789;
  h.native_small_blind.reset();
  // The three native values fall back one by one. Currency and small blind were reset and come
  // from the plain fields, while the big blind is still the native 0.1 and not 2. The small blind
  // 0.123456789 is shortened to 0.123457.
  EXPECT_EQ(details_stakes(h), "$0.123457/$0.1");
}

TEST(ReplayHandDetails, NoBlindsNoTimeNoTableNoHistory) {
  models::Hand h = split_pot();
  h.big_blind.reset();
  h.played_at.reset();
  h.table_name.reset();
  h.raw_text = "";
  const Json d = hand_details_payload(h);
  // A missing big blind empties the whole stakes part although the small blind is set. The
  // separators stay, so the parts keep their places.
  EXPECT_EQ(d["header"], "Table  ·    ·  —  ·  Hand #4411");
  EXPECT_EQ(d["raw_text"], "(not available for this hand)");
  // The placeholder is for display; copying gives an empty text instead.
  EXPECT_EQ(d["copy_text"], "");
  h.raw_text.reset();
  EXPECT_EQ(hand_details_payload(h)["raw_text"], "(not available for this hand)");
}

TEST(ReplayHandDetails, SummaryWithoutShowdownAndWithoutWinner) {
  models::Hand h = HandBuilder()
                       .table({"Ann", "Bo"})
                       .post_sb("Ann", 0.5)
                       .post_bb("Bo", 1)
                       .raise("Ann", 3)
                       .fold("Bo")
                       .uncalled("Ann", 2)
                       .win("Ann", 2)
                       .build();
  // Bo folded, so Ann wins without showing and the summary says so in place of a hand name.
  EXPECT_EQ(hand_details_payload(h)["summary"], "Ann wins with (did not show hand)");
  h.winnings.clear();
  // With no winner left the summary is null, not an empty string.
  EXPECT_TRUE(hand_details_payload(h)["summary"].is_null());
}

}  // namespace
}  // namespace quillrake::core::replay
