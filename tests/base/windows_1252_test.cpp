/*
 * Checks how raw bytes are judged and turned into UTF-8: whether a string is well formed, how many
 * bytes at its end belong to a character cut short, and what the ranges of Windows-1252 decode to.
 * The first two checks are table-driven, with one gtest instance per named case. The decoder is
 * tried on short strings, then on all 256 byte values at once, and that output goes through the
 * validity check, so the two functions are also tested against each other.
 */
#include "base/windows_1252.h"

#include <gtest/gtest.h>

#include <string>

namespace quillrake::base {
namespace {

// The name becomes part of the gtest test name, so it must be unique in its table and made of
// letters, digits and underscores.
struct Utf8Case {
  std::string name;
  std::string bytes;
  bool valid;
};
// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// the type. Failures then show the case name instead of raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Validity : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, TellsWellFormedTextFromEveryKindOfBadSequence) {
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

// Some literals are split after an escape because a hex escape takes in every hex digit that
// follows: "\x80" joined to "5" would be read as the single value 0x805.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validity,
    ::testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ascii", "Seat 1: Hero ($10)", true},
                      Utf8Case{"euro_pound_suits_emoji", "€ £ ♠ 😀", true},
                      Utf8Case{"byte_order_mark", "\xEF\xBB\xBFPokerStars", true},
                      // A replacement character written as such is text, not damage.
                      Utf8Case{"replacement_character",
                               "a\xEF\xBF\xBD"
                               "b",
                               true},
                      Utf8Case{"windows_1252_euro",
                               "\x80"
                               "5",
                               false},
                      Utf8Case{"windows_1252_pound",
                               "\xA3"
                               "0.50",
                               false},
                      Utf8Case{"latin_e_acute", "caf\xE9", false},
                      Utf8Case{"truncated_at_end", "\xE2\x82", false},
                      Utf8Case{"truncated_before_ascii",
                               "\xE2\x82"
                               "A",
                               false},
                      Utf8Case{"stray_continuation", "a\x80", false},
                      Utf8Case{"overlong_slash", "\xC0\xAF", false},
                      Utf8Case{"encoded_surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"above_u10ffff", "\xF4\x90\x80\x80", false}),
    [](const auto& param_info) { return param_info.param.name; });

struct TailCase {
  std::string name;
  std::string bytes;
  // Length of the unfinished character: E2 announces three bytes, so "5 \xE2\x82" gives 2. It is 0
  // when the last character is whole or when the final bytes cannot begin one.
  size_t cut;
};
void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class IncompleteUtf8Tail : public ::testing::TestWithParam<TailCase> {};

TEST_P(IncompleteUtf8Tail, CountsTheBytesOfALastCharacterCutShort) {
  EXPECT_EQ(incomplete_utf8_tail(GetParam().bytes), GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IncompleteUtf8Tail,
    ::testing::Values(TailCase{"empty", "", 0}, TailCase{"ascii", "Seat 1", 0},
                      TailCase{"whole_euro", "5 \xE2\x82\xAC", 0},
                      TailCase{"euro_lead_only", "5 \xE2", 1},
                      TailCase{"euro_two_of_three", "5 \xE2\x82", 2},
                      TailCase{"e_acute_lead_only", "Jos\xC3", 1},
                      TailCase{"emoji_three_of_four", "\xF0\x9F\x98", 3},
                      TailCase{"whole_emoji", "\xF0\x9F\x98\x80", 0},
                      // Windows-1252 text ends in bytes no UTF-8 character begins with.
                      TailCase{"windows_1252_pound", "\xA3", 0},
                      TailCase{"stray_continuations", "a\x80\x80\x80\x80", 0},
                      TailCase{"byte_never_a_lead", "a\xC0", 0}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(Windows1252, DecodesEveryRangeOfTheCodePage) {
  // Expected UTF-8 bytes written out by hand from the code page's chart.
  EXPECT_EQ(decode_windows_1252("Seat 1 (\x80"
                                "5)"),
            "Seat 1 (\xE2\x82\xAC"
            "5)");
  EXPECT_EQ(decode_windows_1252("\xA3"
                                "0.10/\xA3"
                                "0.25"),
            "\xC2\xA3"
            "0.10/\xC2\xA3"
            "0.25");
  EXPECT_EQ(decode_windows_1252("O\x92Neil \x93x\x94 \x96 \x85"),
            "O\xE2\x80\x99Neil \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6");
  // From 0xA0 up the byte value is also the code point, written as two UTF-8 bytes: 0xE9 is
  // 11101001, which splits into 00011 and 101001 and gives C3 A9.
  EXPECT_EQ(decode_windows_1252("Jos\xE9 \xFF \xA0"), "Jos\xC3\xA9 \xC3\xBF \xC2\xA0");
  EXPECT_EQ(decode_windows_1252("\x8A\x9F\x8C"), "\xC5\xA0\xC5\xB8\xC5\x92");
  // The unassigned bytes keep their number as control characters.
  EXPECT_EQ(decode_windows_1252("\x81\x8D\x8F\x90\x9D"),
            "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  // Line ends and plain ASCII pass unchanged.
  EXPECT_EQ(decode_windows_1252("a\r\nb\rc\n"), "a\r\nb\rc\n");
  EXPECT_EQ(decode_windows_1252(""), "");
}

TEST(Windows1252, EveryDecodedFileIsValidUtf8) {
  std::string all;
  // The counter is an int because an 8-bit type could not reach 256 and the loop would not end.
  // The zero byte is appended like the others; a string literal passed as a C string would stop
  // there.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = decode_windows_1252(all);
  EXPECT_TRUE(is_valid_utf8(text));
  // 128 ASCII bytes of one byte; from 0x80 to 0x9F, 17 characters of three bytes (the euro,
  // quotes, dashes, dagger ...) and 15 of two; 96 of two bytes from 0xA0 on.
  EXPECT_EQ(text.size(), 128u + 17u * 3 + 15u * 2 + 96u * 2);
}

}  // namespace
}  // namespace quillrake::base
