// The shortcuts the text parsers take to read a line once: the byte search helpers, the lone ": "
// that fixes where a name ends, the line cursor, the marker search that cuts a file, and the
// gates that let a PokerStars line skip forms it cannot fit. Each is checked against the plain
// reading it replaces or against the result the full trial of every form gives.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/iso_datetime.h"
#include "base/number_text.h"
#include "base/text.h"
#include "core/parsers/line_match.h"
#include "core/parsers/parser_contract.h"
#include "core/parsers/pokerstars_parser.h"
#include "core/parsers/stars_cards.h"
#include "core/parsers/stars_lines.h"
#include "models/hand.h"

namespace quillrake::core::parsers {
namespace {

TEST(FindText, AgreesWithStringViewFind) {
  const std::vector<std::string_view> texts = {
      "", "a", ": ", "a: b: c", "::: ", "x:y: z", "PokerStars PokerStar", "aaab", "ab"};
  const std::vector<std::string_view> needles = {": ", "a", "ab", "PokerStars", "aab", "z"};
  for (std::string_view text : texts)
    for (std::string_view needle : needles)
      for (size_t from = 0; from <= text.size() + 1; ++from)
        EXPECT_EQ(find_text(text, needle, from), text.find(needle, from))
            << "'" << text << "' '" << needle << "' from " << from;
}

TEST(HasAt, ComparesOnlyInsideTheText) {
  EXPECT_TRUE(has_at("Seat 1: x", 0, "Seat "));
  EXPECT_TRUE(has_at("Seat 1: x", 6, ": x"));
  EXPECT_TRUE(has_at("abc", 3, ""));
  EXPECT_FALSE(has_at("abc", 4, ""));
  EXPECT_FALSE(has_at("Seat", 0, "Seat "));
  EXPECT_FALSE(has_at("Seat 1: x", 6, ": xy"));
  EXPECT_FALSE(has_at("Seat 1: x", 1, "Seat "));
}

// The word compares of texts up to 16 bytes must see a difference at any byte, also the bytes
// only one of the two overlapping words covers.
TEST(HasAt, WordComparesAgreeWithTheByteReading) {
  const std::string base = "xx0123456789abcdefghijklmnopqrstuv";
  for (size_t n = 1; n <= 20; ++n) {
    const std::string text = base.substr(2, n);
    EXPECT_TRUE(has_at(base, 2, text)) << n;
    for (size_t i = 0; i < n; ++i) {
      std::string other = text;
      other[i] = '#';
      EXPECT_FALSE(has_at(base, 2, other)) << n << " differs at " << i;
    }
  }
}

TEST(FindNameColon, KnowsTheOnlyColonOrSaysThereIsNone) {
  struct Case {
    std::string_view line;
    size_t pos;
    bool none;
  };
  constexpr auto npos = std::string_view::npos;
  for (const Case& c :
       {Case{"Bob: folds", 3, false}, Case{"Bob folds", npos, true}, Case{": folds", npos, true},
        Case{"a: b: folds", npos, false}, Case{"a:b: folds", 3, false}, Case{"a: ", 1, false}}) {
    const NameColon colon = find_name_colon(c.line);
    EXPECT_EQ(colon.pos, c.pos) << c.line;
    EXPECT_EQ(colon.none, c.none) << c.line;
  }
}

// The reading LineCursor must give: trim the text, split on LF, trim every line, drop blanks.
std::vector<std::string_view> plain_lines(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::string_view line : base::split_lines(base::trim(text)))
    if (const auto t = base::trim(line); !t.empty()) out.push_back(t);
  return out;
}

TEST(LineCursor, GivesThePlainTrimmedLines) {
  for (std::string_view text : {"", "\n\n", "a", "  a  \n\tb\n\n", "\u3000a\u00a0\n\u2028\nb\u2003",
                                "a\r\nb\r\n", "\n \n x", "x\n\xe3\x80", "\xc2\xa0\n\xc2\xa0"}) {
    std::vector<std::string_view> got;
    LineCursor cursor(text);
    for (std::string_view line; cursor.next(line);) got.push_back(line);
    EXPECT_EQ(got, plain_lines(text)) << text;
    EXPECT_EQ(prepare_lines(text), plain_lines(text)) << text;
  }
}

TEST(CutHands, MarkerSearchCutsLikeATestOfEveryLine) {
  const auto id_follows = [](std::string_view rest) {
    return rest.size() > 3 && is_ascii_digit(rest[3]);
  };
  const HandStartTest searched = starts_with_marker("H #", id_follows);
  // The same rule as a plain test, which cut_hands calls for every line.
  const HandStartTest every_line = [&](std::string_view rest) {
    return rest.starts_with("H #") && id_follows(rest);
  };
  for (std::string_view text :
       {"H #1 a\nH #2 b\n", "  \nH #1\nx H #2\nH #x\nH #3", "H #H #1\nH #H #2", "H #", "",
        "\u3000H #1\n\tH #2\nH #3\n", "nothing\nhere"}) {
    EXPECT_EQ(cut_hands(text, searched), cut_hands(text, every_line)) << text;
  }
}

TEST(StarsCard, TwoByteCodesConvertAsTheFullCheckSays) {
  for (int a = 0x20; a < 0x7f; ++a)
    for (int b = 0x20; b < 0x7f; ++b) {
      const std::string code{static_cast<char>(a), static_cast<char>(b)};
      const StarsCard full = convert_stars_card(code);
      try {
        EXPECT_EQ(stars_card<std::runtime_error>(code), full.card.value_or("<none>")) << code;
      } catch (const std::runtime_error& e) {
        EXPECT_FALSE(full.card) << code;
        EXPECT_EQ(e.what(), full.error) << code;
      }
    }
}

// What a PokerStars line leaves in its hand, in a short form: actions (blind posts left out),
// winnings, unmatched lines, known cards and the number of players.
std::string outcome(const models::Hand& h) {
  std::string out;
  for (const auto& a : h.actions) {
    if (a.action == models::ActionKind::POST_SB || a.action == models::ActionKind::POST_BB)
      continue;
    out += "A[" + a.player + "|" + a.action + "|" + (a.amount ? base::fixed(*a.amount, 6) : "-") +
           "] ";
  }
  for (const auto& [name, won] : h.winnings) out += "W[" + name + "|" + base::fixed(won, 6) + "] ";
  for (const auto& u : h.unmatched_lines) out += "U[" + u + "] ";
  for (const auto& p : h.players)
    if (!p.hole_cards.empty()) out += "C[" + p.name + "|" + p.hole_cards[0] + "] ";
  return out + "P" + std::to_string(h.players.size());
}

struct GateCase {
  std::string line;
  std::string outcome;
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.line; }

class PokerStarsLineGate : public ::testing::TestWithParam<GateCase> {};

// Names that hold a form's separator, or begin like a line-start form, must still end where
// the first form in order that fits puts them.
TEST_P(PokerStarsLineGate, TheFirstFormThatFitsStillDecides) {
  const std::string hand =
      "PokerStars Hand #1: Hold'em No Limit ($0.50/$1.00 USD) - 2026/01/01 18:02:00 ET\n"
      "Table 'Demo Table' 6-max Seat #1 is the button\n"
      "Seat 1: Bo ($100.00 in chips)\nSeat 2: Tom ($100.00 in chips)\n"
      "Bo: posts small blind $0.50\nTom: posts big blind $1.00\n*** HOLE CARDS ***\n" +
      GetParam().line + "\n*** SUMMARY ***\nTotal pot $1.50 | Rake $0\n";
  EXPECT_EQ(outcome(parse_pokerstars_hand_history(hand)), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PokerStarsLineGate,
    ::testing::Values(GateCase{"Tom: Jr: calls $1.00", "A[Tom: Jr|Call|1.000000] P2"},
                      GateCase{"a: : calls $1", "A[a: |Call|1.000000] P2"},
                      GateCase{"Bo: folds: calls $2", "A[Bo: folds|Call|2.000000] P2"},
                      GateCase{"Bo: shows [Ah Kd]: folds", "A[Bo: shows [Ah Kd]|Fold|-] P2"},
                      GateCase{"Tom: posts big blind $1: calls $1",
                               "A[Tom: posts big blind $1|Call|1.000000] P2"},
                      GateCase{"Al collected $5 from pot: calls $1",
                               "A[Al collected $5 from pot|Call|1.000000] P2"},
                      GateCase{"Bo cashed out the hand for $3 | x: folds", "W[Bo|3.000000] P2"},
                      GateCase{"Bo: cashed out the hand for $2", "W[Bo:|2.000000] P2"},
                      GateCase{"Bo: calls $1 collected $2 from pot", "W[Bo: calls $1|2.000000] P2"},
                      GateCase{"Bo: collected 5 from pot", "W[Bo:|5.000000] P2"},
                      GateCase{"Bo: Bo: collected 5 from pot", "W[Bo: Bo:|5.000000] P2"},
                      GateCase{"Bo collected 5 from side pot-2", "W[Bo|5.000000] P2"},
                      GateCase{"Sam: raises $2 to $4", "A[Sam|Raise|4.000000] P2"},
                      GateCase{"*** Bo: folds", "A[*** Bo|Fold|-] P2"},
                      GateCase{"Dealt to Ann: folds", "P2"},
                      GateCase{"Uncalled bet ($1) returned to Bo: calls $1",
                               "A[Bo: calls $1|Uncalled Return|1.000000] P2"},
                      GateCase{"Seat 9: Cy (5 in chips) is sitting out", "P2"},
                      GateCase{"Bo: x: mucks hand", "P2"},
                      GateCase{"Bo joins the table at seat #3", "P2"},
                      GateCase{"Bo: folds [Ah Kd]", "A[Bo|Fold|-] C[Bo|A♥] P2"},
                      GateCase{"Bo: calls5", "A[Bo|Call|5.000000] P2"},
                      GateCase{": calls $1", "U[: calls $1] P2"},
                      GateCase{"Bo: raises $1 to", "U[Bo: raises $1 to] P2"},
                      GateCase{"Bo: checks extra", "U[Bo: checks extra] P2"}));

TEST(KnownCards, HandedOverToEverySeatWithTheName) {
  stars::KnownCards known;
  known.set("Ann", {"A♥", "K♦"});
  known.set("Bo", {"2♣", "3♣"});
  known.set("Ann", {"Q♠", "Q♥"});  // a later line replaces the earlier one
  known.set("Cy", {"4♦", "5♦"});   // not seated: dropped
  std::vector<models::Player> players = {
      {"Ann", 1, 10.0, {}}, {"Bo", 2, 10.0, {}}, {"Ann", 3, 10.0, {}}, {"Di", 4, 10.0, {}}};
  known.give_to(players);
  const std::vector<std::vector<models::DisplayCard>> expected = {
      {"Q♠", "Q♥"}, {"2♣", "3♣"}, {"Q♠", "Q♥"}, {}};
  for (size_t i = 0; i < players.size(); ++i) EXPECT_EQ(players[i].hole_cards, expected[i]) << i;
  // Handed over: a second call gives nothing more.
  std::vector<models::Player> again = {{"Ann", 1, 10.0, {}}};
  known.give_to(again);
  EXPECT_TRUE(again[0].hole_cards.empty());
}

TEST(ReadDateHms, ReadsPrintedFieldsAndRefusesTheRest) {
  struct Case {
    std::string_view date, time;
    std::optional<base::DateTime> expected;  // nullopt: the error below
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {"2026/01/01", "18:03:00", base::DateTime{2026, 1, 1, 18, 3, 0, 0}, ""},
      {"1999/12/31", "7:5:9", base::DateTime{1999, 12, 31, 7, 5, 9, 0}, ""},
      {"2024/02/29", "23:59:59", base::DateTime{2024, 2, 29, 23, 59, 59, 0}, ""},
      {"2026/02/30", "1:00:00", std::nullopt, "invalid date or time: '2026/02/30 1:00:00'"},
      {"2026/1/01", "1:00:00", std::nullopt, "invalid date or time: '2026/1/01 1:00:00'"},
      {"2026/01/01", "18:03", std::nullopt, "invalid date or time: '2026/01/01 18:03'"},
      {"2026/01/01", "18:03:000", std::nullopt, "invalid date or time: '2026/01/01 18:03:000'"},
      {"2026/01/01", "24:00:00", std::nullopt, "invalid date or time: '2026/01/01 24:00:00'"},
      // A non-digit in the date meets the whole-number reader's own message.
      {"20a6/01/01", "1:00:00", std::nullopt, "could not convert to a whole number: '20a6'"},
      {"2026/0x/01", "1:00:00", std::nullopt, "could not convert to a whole number: '0x'"},
  };
  for (const auto& c : cases) {
    try {
      const base::DateTime got = stars::read_date_hms(c.date, c.time);
      ASSERT_TRUE(c.expected) << c.date << " " << c.time << " was accepted";
      EXPECT_EQ(got, *c.expected) << c.date << " " << c.time;
    } catch (const base::ValueError& e) {
      EXPECT_FALSE(c.expected) << c.date << " " << c.time << ": " << e.what();
      EXPECT_EQ(std::string(e.what()), std::string(c.error));
    }
  }
}

}  // namespace
}  // namespace quillrake::core::parsers
