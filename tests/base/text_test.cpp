#include "base/text.h"

#include <gtest/gtest.h>

namespace quillrake::base {
namespace {

TEST(DecodeText, DropsBomNormalisesNewlinesAndReplacesBadBytes) {
  EXPECT_EQ(decode_text("\xEF\xBB\xBFline1\r\nline2\rline3\n"), "line1\nline2\nline3\n");
  EXPECT_EQ(decode_text("a\xFF"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");
  // Each maximal invalid subpart is one U+FFFD, as Python's "replace" handler gives.
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(decode_text("\xE2\x82"), fffd);  // truncated 3-byte sequence
  EXPECT_EQ(decode_text("\xE2\x82"
                        "A"),
            fffd + "A");
  EXPECT_EQ(decode_text("\xED\xA0\x80"), fffd + fffd + fffd);  // encoded surrogate
  EXPECT_EQ(decode_text("\xC0\xAF"), fffd + fffd);             // overlong
  EXPECT_EQ(decode_text("\xF4\x90\x80\x80"), fffd + fffd + fffd + fffd);
  EXPECT_EQ(decode_text("£ ♠ 😀"), "£ ♠ 😀");
}

TEST(Trim, MatchesPythonStripOnUnicodeSpace) {
  EXPECT_EQ(trim("  \t x y \n"), "x y");
  EXPECT_EQ(trim("\xC2\xA0"
                 "x"
                 "\xE3\x80\x80"),
            "x");  // NBSP and ideographic space
  EXPECT_EQ(trim("\xE2\x80\x8A"
                 "x"
                 "\x1F"),
            "x");  // hair space, unit separator
  EXPECT_EQ(trim("\xE2\x80\x8B"
                 "x"),
            "\xE2\x80\x8B"
            "x");  // zero-width space is not space
  EXPECT_EQ(trim("♠"), "♠");
  EXPECT_EQ(trim(" \xC2\x85 "), "");
  EXPECT_EQ(trim_left("  a "), "a ");
  EXPECT_EQ(trim_right("  a "), "  a");
}

TEST(SplitLines, SplitsOnLineFeedOnly) {
  auto lines = split_lines(
      "a\n\nb\x1c"
      "c\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2],
            "b\x1c"
            "c");
  EXPECT_TRUE(split_lines("").empty());
}

}  // namespace
}  // namespace quillrake::base
