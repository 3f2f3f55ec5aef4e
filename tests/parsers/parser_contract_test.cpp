#include "core/parsers/parser_contract.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/parsers/grosvenor_xml_parser.h"
#include "core/parsers/ipoker_parser.h"

namespace quillrake::core::parsers {
namespace {

std::vector<std::string> cut(std::string_view text) {
  std::vector<std::string> out;
  for (auto piece : cut_hands(text, "GAME #")) out.emplace_back(piece);
  return out;
}

TEST(CutHands, MarkerCountsOnlyAtALineStart) {
  EXPECT_EQ(cut("intro GAME #1\nGAME #2 a\nx GAME #3\r\nGAME #4\n"),
            (std::vector<std::string>{"GAME #2 a\nx GAME #3\r\n", "GAME #4\n"}));
  EXPECT_TRUE(cut("no hands here\n").empty());
  EXPECT_TRUE(cut("").empty());
}

TEST(CutHands, LeadingWhiteSpaceOfTheFileDoesNotHideTheFirstHand) {
  EXPECT_EQ(cut(" \t\n  GAME #1\nGAME #2"), (std::vector<std::string>{"GAME #1\n", "GAME #2"}));
  // U+3000 counts as white space like any other.
  EXPECT_EQ(cut("\u3000GAME #1"), (std::vector<std::string>{"GAME #1"}));
  // Indentation inside the file still does not start a hand.
  EXPECT_EQ(cut("GAME #1\n  GAME #2\n"), (std::vector<std::string>{"GAME #1\n  GAME #2\n"}));
}

TEST(CutHands, TakesAnyHandStartTest) {
  // A marker with a shape, as "Hand #<digits>:" of another format.
  const HandStartTest starts = [](std::string_view rest) {
    if (!rest.starts_with("Hand #")) return false;
    rest.remove_prefix(6);
    size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    return n > 0 && n < rest.size() && rest[n] == ':';
  };
  const auto pieces = cut_hands("Hand #x: no\nHand #12: a\nHand #13: b\n", starts);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], "Hand #12: a\n");
}

TEST(DigitsAfter, ReadsTheIdAtThePieceStartOnly) {
  EXPECT_EQ(digits_after("GAME #123: x", "GAME #"), "123");
  EXPECT_EQ(digits_after("GAME #x123", "GAME #"), std::nullopt);
  EXPECT_EQ(digits_after(" GAME #123", "GAME #"), std::nullopt);
}

TEST(ParseTextFile, FailuresBecomeEntriesAndAnUnfinishedLastPieceIsSkipped) {
  const TextFormat format{starts_with_marker("H#"), "END",
                          [](std::string_view p) { return digits_after(p, "H#"); }};
  const HandParser parse = [](std::string_view piece) -> models::Hand {
    if (piece.find("bad") != std::string_view::npos) throw std::runtime_error("bad hand");
    if (piece.find("odd") != std::string_view::npos) throw 42;
    models::Hand h;
    h.hand_id = std::string(piece.substr(2, 1));
    return h;
  };
  // Piece 1 fails with an id, piece 2 without one, piece 3 has no END but is not last, piece 5
  // is unfinished and silently dropped.
  const auto result = parse_text_file(
      "H#1 END\nH#2 bad END\nH#x odd END\nH#4 no marker\nH#5 END\nH#6 still writing\n", format,
      parse);
  ASSERT_EQ(result.hands.size(), 3u);
  EXPECT_EQ(result.hands[2].hand_id, "5");
  EXPECT_EQ(result.errors,
            (std::vector<ParseErrorEntry>{{"2", "bad hand"}, {"chunk#2", "unknown error"}}));
}

TEST(PrepareLines, TrimsEveryLineAndDropsBlankOnes) {
  const auto lines = prepare_lines("\n  a  \r\n\u00a0\n\tb\n\n");
  EXPECT_EQ(lines, (std::vector<std::string_view>{"a", "b"}));
}

TEST(ErrorKinds, EveryFormatErrorIsAValueErrorWithItsMessage) {
  try {
    (void)parse_hand_history("no header here\n*** SUMMARY ***\n");
    FAIL();
  } catch (const HandParseError& e) {
    EXPECT_STREQ(e.what(), "Hand header not recognised");
  }
  static_assert(std::is_base_of_v<base::ValueError, ParseError>);
  static_assert(std::is_base_of_v<base::ValueError, XmlParseError>);
  static_assert(std::is_base_of_v<HandParseError, XmlParseError>);
}

}  // namespace
}  // namespace quillrake::core::parsers
