#include "core/parsers/parser_contract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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

// "H#<digits> <body> END": a body holding "bad" fails; the hand's id is the digits.
const TextFormat& h_format() {
  static const TextFormat format{starts_with_marker("H#"), "END",
                                 [](std::string_view p) { return digits_after(p, "H#"); }};
  return format;
}

models::Hand h_hand(std::string_view piece) {
  if (piece.find("bad") != std::string_view::npos) throw std::runtime_error("bad hand");
  models::Hand h;
  h.hand_id = *digits_after(piece, "H#");
  h.raw_text = std::string(piece);
  return h;
}

std::vector<std::string> raw_texts(const FileParseResult& result) {
  std::vector<std::string> out;
  for (const auto& h : result.hands) out.push_back(h.raw_text.value_or(""));
  return out;
}

TEST(ParseTextFile, ARepeatedIdIsReadOnceUnlessEveryEarlierPieceOfItFailed) {
  std::atomic<int> parses = 0;
  const HandParser parse = [&](std::string_view piece) {
    ++parses;
    return h_hand(piece);
  };
  const auto result = parse_text_file(
      "H#1 a END\nH#1 b END\nH#5 bad END\nH#6 END\nH#5 good END\nH#5 again END\nH#1 c END\n",
      h_format(), parse);
  // The id that failed first is read again where it comes next, and keeps that place.
  EXPECT_EQ(raw_texts(result),
            (std::vector<std::string>{"H#1 a END\n", "H#6 END\n", "H#5 good END\n"}));
  EXPECT_EQ(result.errors, (std::vector<ParseErrorEntry>{{"5", "bad hand"}}));
  EXPECT_EQ(result.duplicates, 3);
  EXPECT_EQ(parses.load(), 4);

  // One header repeated many times is read once.
  std::string repeated;
  for (int i = 0; i < 20000; ++i) repeated += "H#7 header only END\n";
  parses = 0;
  const auto once = parse_text_file(repeated, h_format(), parse);
  EXPECT_EQ(once.hands.size(), 1u);
  EXPECT_EQ(once.duplicates, 19999);
  EXPECT_EQ(parses.load(), 1);
}

// What parse_text_file must give, worked out one piece after another in file order.
FileParseResult walked_in_order(const std::vector<std::string>& pieces) {
  FileParseResult out;
  std::set<std::string> have;
  for (const std::string& piece : pieces) {
    const std::string id = *digits_after(piece, "H#");
    if (have.count(id)) {
      ++out.duplicates;
    } else if (piece.find("bad") != std::string::npos) {
      out.errors.push_back({id, "bad hand"});
    } else {
      out.hands.push_back(h_hand(piece));
      have.insert(id);
    }
  }
  return out;
}

// A large file is read on several threads, each giving back the text of the pieces it is done
// with: the hands, entries and order are those of a walk in file order, and no text that a
// later step reads is given back (here it is overwritten the moment it is).
TEST(ParseTextFile, ALargeFileReadOnSeveralThreadsMatchesAWalkInOrder) {
  std::vector<std::string> pieces;
  for (int i = 0; i < 6000; ++i) {
    int id = i;
    if (i % 50 == 49) id = i - 10;  // a repeat of a hand read before
    if (i % 70 == 69) id = i - 1;   // a repeat of a piece that failed
    std::string body = i % 70 == 68 || i % 97 == 0 ? "bad" : "fine " + std::string(i % 13, 'x');
    pieces.push_back("H#" + std::to_string(id) + " " + body + " END\n");
  }
  std::string text;
  for (const auto& piece : pieces) text += piece;
  const FileParseResult expected = walked_in_order(pieces);
  ASSERT_GT(expected.duplicates, 50);
  ASSERT_GT(expected.errors.size(), 50u);

  std::mutex mutex;
  std::vector<std::pair<size_t, size_t>> given_back;
  FileParseResult result;
  {
    detail::ScopedTextRelease release([&](std::string_view done) {
      const auto from = static_cast<size_t>(done.data() - text.data());
      ASSERT_LE(from + done.size(), text.size());
      std::memset(text.data() + from, '#', done.size());
      std::lock_guard<std::mutex> hold(mutex);
      given_back.emplace_back(from, from + done.size());
    });
    result = parse_text_file(text, h_format(), h_hand);
  }
  EXPECT_EQ(raw_texts(result), raw_texts(expected));
  EXPECT_EQ(result.errors, expected.errors);
  EXPECT_EQ(result.duplicates, expected.duplicates);
  ASSERT_FALSE(given_back.empty());
  size_t bytes = 0;
  for (const auto& [from, to] : given_back) bytes += to - from;
  EXPECT_GT(bytes, text.size() / 2);
  // Without a release nothing is overwritten, and the result is the same.
  std::string again;
  for (const auto& piece : pieces) again += piece;
  EXPECT_EQ(raw_texts(parse_text_file(again, h_format(), h_hand)), raw_texts(expected));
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
