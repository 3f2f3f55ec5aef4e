/*
 * Pins the JSON form of a hand in both directions. One side fixes the key order, the defaults and
 * the exact text of nested records; the other reads JSON back, checks that nothing was lost and
 * that wrongly typed values are refused. A filled sample hand is shared by the round-trip and
 * nested-record tests, so changing its values also changes the literals expected there.
 */
#include "models/hand_json.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "base/json_writer.h"

namespace quillrake::models {
namespace {

// Fills the optional fields, so a field dropped by the writer or the reader shows up as a
// difference. The second player has no stack or cards and a quoted name, which exercises null, an
// empty list and escaping in one record.
Hand full_hand() {
  Hand h;
  h.hand_id = "8812345";
  h.game_type = "Texas Hold'em";
  h.currency = "$";
  h.small_blind = 0.027048;
  h.big_blind = 0.054096;
  h.native_currency = "£";
  h.native_small_blind = 0.02;
  h.native_big_blind = 0.04;
  h.played_at = base::DateTime{2024, 3, 15, 20, 15, 33, 0};
  h.table_name = "Ashford";
  h.table_size = 6;
  h.button_seat = 3;
  h.players = {{"Ann", 1, 4.0, {"A♠", "K♦"}}, {"Bo \"B\"", 3, std::nullopt, {}}};
  h.board = {"T♥", "9♣", "2♦"};
  h.actions = {{"PREFLOP", "Ann", "Post SB", 0.02},
               {"PREFLOP", "Bo \"B\"", "Fold", std::nullopt},
               {"FLOP", "Ann", "Uncalled Return", 0.6}};
  h.total_pot = 1.2;
  // A zero rake must stay distinct from an absent one, which is written as null.
  h.rake = 0.0;
  h.winnings.add("Ann", 1.0);
  h.winnings.add("Zed", 0.5);
  // Added in the opposite order to winnings, so a container that sorted by name would change the
  // order and be noticed.
  h.invested.add("Zed", 0.25);
  h.invested.add("Ann", 0.75);
  h.raw_text = "GAME #8812345\n";
  h.source = "ipoker";
  h.unmatched_lines = {"odd line"};
  h.session_type = "tournament";
  h.tournament_id = "T77";
  h.buy_in = 5.0;
  h.fee = 0.5;
  return h;
}

// A new key in the hand JSON must be added here at the same place, since the whole sequence is
// compared.
TEST(HandJson, KeysInRecordOrder) {
  const base::Json j = hand_to_json(Hand{});
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  const std::vector<std::string> expected = {"hand_id",
                                             "game_type",
                                             "currency",
                                             "small_blind",
                                             "big_blind",
                                             "native_currency",
                                             "native_small_blind",
                                             "native_big_blind",
                                             "played_at",
                                             "table_name",
                                             "table_size",
                                             "button_seat",
                                             "players",
                                             "board",
                                             "actions",
                                             "total_pot",
                                             "rake",
                                             "winnings",
                                             "invested",
                                             "raw_text",
                                             "source",
                                             "unmatched_lines",
                                             "session_type",
                                             "tournament_id",
                                             "buy_in",
                                             "fee"};
  EXPECT_EQ(keys, expected);
}

TEST(HandJson, DefaultsOfABareHand) {
  Hand h;
  h.hand_id = "1";
  // The pound sign is expected as an escape because the writer keeps its output ASCII. Absent
  // values appear as null rather than being left out, and empty maps and lists keep their
  // brackets.
  EXPECT_EQ(base::write_json(hand_to_json(h), base::JSON_TIGHT),
            "{\"hand_id\":\"1\",\"game_type\":\"Texas Hold'em\",\"currency\":\"\\u00a3\","
            "\"small_blind\":null,\"big_blind\":null,\"native_currency\":null,"
            "\"native_small_blind\":null,\"native_big_blind\":null,\"played_at\":null,"
            "\"table_name\":null,\"table_size\":null,\"button_seat\":null,\"players\":[],"
            "\"board\":[],\"actions\":[],\"total_pot\":null,\"rake\":null,\"winnings\":{},"
            "\"invested\":{},\"raw_text\":null,\"source\":null,\"unmatched_lines\":[],"
            "\"session_type\":\"cash\",\"tournament_id\":null,\"buy_in\":null,\"fee\":null}");
}

TEST(HandJson, RoundTripThroughTextRebuildsEveryField) {
  const Hand h = full_hand();
  const std::string text = base::write_json(hand_to_json(h), base::JSON_INDENTED);
  // Going through text, not just the JSON object, also tests that doubles such as 0.027048 are
  // printed with enough digits to read back equal.
  const Hand back = hand_from_json(base::read_json(text));
  EXPECT_EQ(back, h);
  // Map order is visible in the payload, so it must survive too.
  EXPECT_EQ(back.invested.entries().front().first, "Zed");
}

TEST(HandJson, NestedRecordsAndDatesAreWrittenAsDocumented) {
  const base::Json j = hand_to_json(full_hand());
  EXPECT_EQ(j["played_at"], "2024-03-15T20:15:33");
  // A whole-number stack keeps its decimal part, 4.0 and not 4, so it stays a floating-point value
  // in the text.
  EXPECT_EQ(base::write_json(j["players"][0], base::JSON_TIGHT),
            "{\"name\":\"Ann\",\"seat\":1,\"stack\":4.0,\"hole_cards\":[\"A\\u2660\","
            "\"K\\u2666\"]}");
  EXPECT_EQ(base::write_json(j["actions"][1], base::JSON_TIGHT),
            "{\"street\":\"PREFLOP\",\"player\":\"Bo \\\"B\\\"\",\"action\":\"Fold\","
            "\"amount\":null}");
}

TEST(HandJson, ReaderRefusesWrongTypesAndBadDates) {
  // Each text is well-formed JSON, so the refusal concerns its content: February 2024 ends on the
  // 29th, 2.5 is not a whole table size, and 99999999999 does not fit a 32-bit integer.
  for (const char* text :
       {R"({"hand_id": 5})", R"({"played_at": "2024-02-30T10:00:00"})",
        R"({"players": [{"seat": "one"}]})", R"({"table_size": 2.5})",
        R"({"winnings": {"a": "1"}})", R"([1])", R"({"button_seat": 99999999999})"}) {
    EXPECT_THROW((void)hand_from_json(base::read_json(text)), base::ValueError) << text;
  }
}

TEST(HandJson, MissingAndNullKeysKeepDefaults) {
  // An explicit null counts like a missing key: the currency returns to its default instead of
  // being cleared or rejected.
  const Hand h = hand_from_json(base::read_json(R"({"hand_id": "9", "currency": null})"));
  EXPECT_EQ(h.hand_id, "9");
  EXPECT_EQ(h.currency, "£");
  EXPECT_EQ(h.session_type, "cash");
}

}  // namespace
}  // namespace quillrake::models
