/*
 * Pins the text write_json gives in each layout, then compares it with a plain writer kept here as
 * the reference. RandomJson feeds both with values from a fixed seed, so a failure repeats on the
 * next run. The reference takes its decoding and number text from base helpers; what it spells out
 * by itself is escaping, separators and indentation.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/number_text.h"
#include "base/text.h"

namespace quillrake::base {
namespace {

TEST(JsonWriter, DatabaseLayoutEscapesLikePython) {
  // json.dumps(["José £", "\u007f", "😀", None])
  Json v = Json::array({"José £", "\x7f", "😀", nullptr});
  EXPECT_EQ(write_json(v, JSON_DATABASE),
            R"(["Jos\u00e9 \u00a3", "\u007f", "\ud83d\ude00", null])");
}

TEST(JsonWriter, LayoutsKeepKeyOrder) {
  Json v = Json::object();
  // "b" goes in before "a", so a container that sorted its keys would fail here.
  v["b"] = 1;
  v["a"] = Json::array({1.0, 0.5, true});
  v["empty"] = Json::object();
  v["none"] = Json::array();
  EXPECT_EQ(write_json(v, JSON_DATABASE),
            R"({"b": 1, "a": [1.0, 0.5, true], "empty": {}, "none": []})");
  EXPECT_EQ(write_json(v, JSON_TIGHT), R"({"b":1,"a":[1.0,0.5,true],"empty":{},"none":[]})");
  EXPECT_EQ(write_json(v, JSON_INDENTED),
            "{\n  \"b\": 1,\n  \"a\": [\n    1.0,\n    0.5,\n    true\n  ],\n"
            "  \"empty\": {},\n  \"none\": []\n}");
}

TEST(JsonWriter, ControlCharactersAndPageLayout) {
  Json v = Json::array({"a\"b\\c\n\t\x01", "</script>é"});
  EXPECT_EQ(write_json(v, JSON_DATABASE), R"(["a\"b\\c\n\t\u0001", "</script>\u00e9"])");
  // The page layout keeps é as UTF-8 but escapes '<', so a text holding </script> cannot end the
  // script element around the JSON.
  EXPECT_EQ(write_json(v, JSON_PAGE), "[\"a\\\"b\\\\c\\n\\t\\u0001\", \"\\u003c/script>é\"]");
}

TEST(JsonWriter, FloatsAreShortestRoundTrip) {
  // 0.1 + 0.2 needs all 17 digits to read back as the same double, and the integer 7 gets no ".0".
  Json v = Json::array({30.0, 1e-5, 1e16, 0.1 + 0.2, -0.0, 7});
  EXPECT_EQ(write_json(v, JSON_DATABASE), "[30.0, 1e-05, 1e+16, 0.30000000000000004, -0.0, 7]");
}

TEST(JsonWriter, RefusesNonFiniteNumbers) {
  // JSON has no notation for NaN or infinity, so the writer throws; the second check shows that
  // this reaches values inside an array.
  EXPECT_THROW(write_json(Json(std::numeric_limits<double>::quiet_NaN()), JSON_DATABASE),
               ValueError);
  EXPECT_THROW(write_json(Json::array({std::numeric_limits<double>::infinity()}), JSON_INDENTED),
               ValueError);
}

TEST(JsonWriter, InvalidUtf8BecomesReplacementCharacter) {
  Json v = std::string("a\xff");
  EXPECT_EQ(write_json(v, JSON_DATABASE), R"("a\ufffd")");
}

// The writer as first written, one character at a time: the faster writer must give the same
// bytes for every value and layout.
namespace reference {

void append_u_escape(std::string& out, unsigned value) {
  char buf[16];
  // The mask limits the value to four hex digits, so the text takes seven bytes with its
  // terminator and fits the buffer.
  std::snprintf(buf, sizeof buf, "\\u%04x", value & 0xFFFFu);
  out += buf;
}

void write_string(std::string& out, std::string_view text, const JsonStyle& style) {
  out += '"';
  size_t pos = 0;
  while (pos < text.size()) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // would pass as ASCII below.
    unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      ++pos;
      switch (b) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        default:
          // Control characters without a short form must be escaped in any layout. Byte 0x7F may
          // stand raw in JSON, so only the ASCII layouts escape it.
          if (b < 0x20 || (b == 0x7F && style.ascii_only)) {
            append_u_escape(out, b);
          } else if (b == '<' && style.escape_lt) {
            append_u_escape(out, b);
          } else {
            out += static_cast<char>(b);
          }
      }
      continue;
    }
    // Moves pos past the bytes it decodes, which is what keeps the loop going for non-ASCII text.
    char32_t c = next_code_point(text, pos);
    if (!style.ascii_only) {
      append_utf8(out, c);
    } else if (c >= 0x10000) {
      char32_t v = c - 0x10000;
      append_u_escape(out, 0xD800 + static_cast<unsigned>(v >> 10));
      append_u_escape(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
    } else {
      append_u_escape(out, static_cast<unsigned>(c));
    }
  }
  out += '"';
}

// Call this only with an indent of zero or more: a negative one times a level would turn into a
// huge count. write_value checks indented first.
void newline(std::string& out, const JsonStyle& style, int level) {
  out += '\n';
  out.append(static_cast<size_t>(style.indent * level), ' ');
}

void write_value(std::string& out, const Json& value, const JsonStyle& style, int level) {
  // An indent of zero or more puts each item on its own line. The comma then takes no space, which
  // would trail at the line's end, while the colon keeps one whatever spaced says.
  const bool indented = style.indent >= 0;
  const char* item_sep = indented ? "," : (style.spaced ? ", " : ",");
  const char* key_sep = (indented || style.spaced) ? ": " : ":";
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      out += std::to_string(value.get<long long>());
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<unsigned long long>());
      break;
    case Json::value_t::number_float:
      // repr_float writes infinity as "inf" and this writer does not refuse it, so the comparison
      // relies on RandomJson making finite doubles.
      out += repr_float(value.get<double>());
      break;
    case Json::value_t::string:
      write_string(out, value.get_ref<const std::string&>(), style);
      break;
    case Json::value_t::array: {
      // Handled first so that an empty list stays "[]" in the indented layouts too, with no line
      // break between the brackets.
      if (value.empty()) {
        out += "[]";
        break;
      }
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += item_sep;
        first = false;
        if (indented) newline(out, style, level + 1);
        write_value(out, item, style, level + 1);
      }
      // The closing bracket lines up with the line that opened the list, one level above its
      // items.
      if (indented) newline(out, style, level);
      out += ']';
      break;
    }
    case Json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        break;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += item_sep;
        first = false;
        if (indented) newline(out, style, level + 1);
        write_string(out, key, style);
        out += key_sep;
        write_value(out, item, style, level + 1);
      }
      if (indented) newline(out, style, level);
      out += '}';
      break;
    }
    default:
      break;
  }
}

std::string write_json(const Json& value, const JsonStyle& style) {
  std::string out;
  write_value(out, value, style, 0);
  return out;
}

}  // namespace reference

// Random values of every kind: texts from every byte (so invalid UTF-8 and control characters
// too) and from code points of every length, numbers of every size, nested lists and objects.
class RandomJson {
 public:
  explicit RandomJson(uint64_t seed) : rng_(seed) {}

  Json value(int depth) {
    // At depth 0 only cases 0 to 6, the plain values, can be drawn, which ends the recursion.
    // Starting from depth 4, lists and objects nest at most four deep.
    switch (below(depth > 0 ? 9 : 7)) {
      case 0:
        return nullptr;
      case 1:
        return below(2) == 0;
      case 2:
        // The random shift yields small numbers as well as huge ones. It keeps the sign: a shift
        // by 63 leaves 0 or -1.
        return static_cast<long long>(rng_()) >> below(64);
      case 3:
        return static_cast<unsigned long long>(rng_());
      case 4:
        return a_double();
      case 5:
      case 6:
        return text();
      case 7: {
        Json list = Json::array();
        for (size_t n = below(6); n > 0; --n) list.push_back(value(depth - 1));
        return list;
      }
      default: {
        Json object = Json::object();
        // A key drawn twice overwrites the earlier entry, so the object may end up with fewer than
        // n members.
        for (size_t n = below(6); n > 0; --n) object[text()] = value(depth - 1);
        return object;
      }
    }
  }

 private:
  // Uses the remainder instead of a standard distribution, whose results may differ between
  // libraries; the generator's own sequence is fixed by the standard. n must not be zero.
  size_t below(size_t n) { return static_cast<size_t>(rng_() % n); }

  double a_double() {
    switch (below(4)) {
      case 0:
        return 0.0;
      case 1:
        return -0.0;
      case 2:  // amounts as the pages carry them
        // Gives -10000.00 to 9999.99. The cast comes before the subtraction because size_t would
        // wrap below zero.
        return static_cast<double>(static_cast<long long>(below(2000000)) - 1000000) / 100.0;
      default: {  // any finite bit pattern
        double d;
        // Draws again on NaN and infinity, which write_json would answer with an exception.
        do {
          const uint64_t bits = rng_();
          std::memcpy(&d, &bits, sizeof d);
        } while (!std::isfinite(d));
        return d;
      }
    }
  }

  std::string text() {
    std::string out;
    for (size_t n = below(24); n > 0; --n) {
      switch (below(6)) {
        case 0:  // any byte at all
          out += static_cast<char>(below(256));
          break;
        case 1:  // the bytes that need escaping
          // The literal has 13 characters, and index 13 is its terminating null, so a zero byte is
          // drawn as well.
          out += "\"\\\n\r\t\b\f\x01\x1f\x7f<>/"[below(14)];
          break;
        case 2:
        case 3:
          out += static_cast<char>(0x20 + below(0x5f));
          break;
        default: {  // a code point of one to four bytes, surrogates included (invalid)
          static constexpr char32_t LIMITS[] = {0x80, 0x800, 0x10000, 0x110000};
          // Drawing the limit first makes short encodings common; one draw over the whole range
          // would hardly ever give a code point of one or two bytes.
          append_utf8(out, static_cast<char32_t>(below(LIMITS[below(4)])));
        }
      }
    }
    return out;
  }

  std::mt19937_64 rng_;
};

TEST(JsonWriter, SameBytesAsTheCharacterByCharacterWriter) {
  const JsonStyle styles[] = {JSON_INDENTED,
                              JSON_DATABASE,
                              JSON_TIGHT,
                              JSON_PAGE,
                              JsonStyle{-1, false, false, true},
                              JsonStyle{4, true, true, true}};
  RandomJson random(20240305);
  size_t compared = 0;
  for (int round = 0; round < 3000; ++round) {
    const Json value = random.value(4);
    for (const JsonStyle& style : styles) {
      ASSERT_EQ(write_json(value, style), reference::write_json(value, style))
          << "round " << round << ", indent " << style.indent << ", spaced " << style.spaced
          << ", ascii " << style.ascii_only << ", lt " << style.escape_lt;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 3000u * std::size(styles));
}

TEST(JsonWriter, AppendedStringsAreTheWritersStringsAfterWhatWasThere) {
  RandomJson random(7);
  // Both texts start non-empty and keep growing, so a call that replaced or disturbed what was
  // there would show up in the final comparison.
  std::string out = "[";
  std::string expected = "[";
  for (int i = 0; i < 2000; ++i) {
    Json value = random.value(0);
    // Depth 0 also yields numbers, booleans and null; these are swapped for a text with a '<', a
    // two-byte letter and a newline.
    if (!value.is_string()) value = "x<y\u00e9\n";
    append_json_string(out, value.get<std::string>(), JSON_PAGE);
    expected += write_json(value, JSON_PAGE);
  }
  EXPECT_EQ(out, expected);
  std::string ascii = "k=";
  append_json_string(ascii, "\u2660 \"q\"", JSON_DATABASE);
  EXPECT_EQ(ascii, "k=\"\\u2660 \\\"q\\\"\"");
}

TEST(JsonWriter, ReadBackKeepsOrder) {
  Json v = read_json(R"({"z": 1, "a": {"y": 2.5, "b": null}})");
  EXPECT_EQ(write_json(v, JSON_DATABASE), R"({"z": 1, "a": {"y": 2.5, "b": null}})");
}

}  // namespace
}  // namespace quillrake::base
