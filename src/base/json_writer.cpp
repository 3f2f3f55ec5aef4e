#include "base/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/errors.h"
#include "base/number_text.h"
#include "base/text.h"

namespace quillrake::base {

namespace {

// Appends to a text through a raw pointer into room made ahead, so that writing a character is a
// store and not a call: page payloads run to megabytes of small values.
class Sink {
 public:
  /// Writes after what `out` holds already.
  explicit Sink(std::string& out) : out_(out), start_(out.size()), used_(out.size()) {}
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  /// Cuts the text to what was written.
  ~Sink() { out_.resize(used_); }

  void put(char c) {
    if (used_ == out_.size()) grow(1);
    out_[used_++] = c;
  }
  void put(std::string_view text) {
    if (out_.size() - used_ < text.size()) grow(text.size());
    std::memcpy(out_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void repeat(char c, size_t n) {
    if (out_.size() - used_ < n) grow(n);
    std::memset(out_.data() + used_, c, n);
    used_ += n;
  }

 private:
  // Room grows with what this sink wrote, not with the text it appends to, so that many small
  // appends to a long text cost their own length each.
  void grow(size_t more) { out_.resize(used_ + std::max(more, used_ - start_) + 256); }

  std::string& out_;
  const size_t start_;
  size_t used_;
};

constexpr char HEX_DIGITS[] = "0123456789abcdef";

void put_u_escape(Sink& out, unsigned value) {
  const char escape[6] = {'\\',
                          'u',
                          HEX_DIGITS[(value >> 12) & 0xFu],
                          HEX_DIGITS[(value >> 8) & 0xFu],
                          HEX_DIGITS[(value >> 4) & 0xFu],
                          HEX_DIGITS[value & 0xFu]};
  out.put(std::string_view(escape, sizeof escape));
}

// Which bytes a string's text cannot simply be copied with, for each of the four escaping
// choices: quotes, backslashes, control characters and every non-ASCII byte (checked as UTF-8),
// plus DEL when writing ASCII only and "<" when it must be escaped.
using SpecialBytes = std::array<bool, 256>;

constexpr SpecialBytes special_bytes(bool ascii_only, bool escape_lt) {
  SpecialBytes table{};
  for (unsigned b = 0; b < 256; ++b)
    table[b] = b < 0x20 || b >= 0x80 || b == '"' || b == '\\' || (b == 0x7F && ascii_only) ||
               (b == '<' && escape_lt);
  return table;
}

constexpr SpecialBytes SPECIAL[2][2] = {
    {special_bytes(false, false), special_bytes(false, true)},
    {special_bytes(true, false), special_bytes(true, true)},
};

void write_string(Sink& out, std::string_view text, const JsonStyle& style) {
  const SpecialBytes& special = SPECIAL[style.ascii_only ? 1 : 0][style.escape_lt ? 1 : 0];
  const char* const data = text.data();
  const size_t size = text.size();
  out.put('"');
  size_t pos = 0;
  while (pos < size) {
    // Runs of plain text are copied at once.
    size_t run = pos;
    while (run < size && !special[static_cast<unsigned char>(data[run])]) ++run;
    out.put(std::string_view(data + pos, run - pos));
    if (run == size) break;
    pos = run;
    const unsigned char b = static_cast<unsigned char>(data[pos]);
    if (b < 0x80) {
      ++pos;
      switch (b) {
        case '"':
          out.put("\\\"");
          break;
        case '\\':
          out.put("\\\\");
          break;
        case '\n':
          out.put("\\n");
          break;
        case '\r':
          out.put("\\r");
          break;
        case '\t':
          out.put("\\t");
          break;
        case '\b':
          out.put("\\b");
          break;
        case '\f':
          out.put("\\f");
          break;
        default:
          // The other control characters, DEL (ASCII only) and "<" (escaped).
          put_u_escape(out, b);
      }
      continue;
    }
    const size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    if (!style.ascii_only) {
      // A valid sequence is copied as it is; anything else becomes U+FFFD.
      if (c != 0xFFFD) {
        out.put(std::string_view(data + start, pos - start));
      } else {
        out.put("\xEF\xBF\xBD");
      }
    } else if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      put_u_escape(out, 0xD800 + static_cast<unsigned>(v >> 10));
      put_u_escape(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
    } else {
      put_u_escape(out, static_cast<unsigned>(c));
    }
  }
  out.put('"');
}

template <typename Integer>
void put_integer(Sink& out, Integer value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.put(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

void newline(Sink& out, const JsonStyle& style, int level) {
  out.put('\n');
  out.repeat(' ', static_cast<size_t>(style.indent * level));
}

void write_value(Sink& out, const Json& value, const JsonStyle& style, int level) {
  const bool indented = style.indent >= 0;
  const std::string_view item_sep = indented ? "," : (style.spaced ? ", " : ",");
  const std::string_view key_sep = (indented || style.spaced) ? ": " : ":";
  switch (value.type()) {
    case Json::value_t::null:
      out.put("null");
      break;
    case Json::value_t::boolean:
      out.put(value.get<bool>() ? std::string_view("true") : std::string_view("false"));
      break;
    case Json::value_t::number_integer:
      put_integer(out, value.get<long long>());
      break;
    case Json::value_t::number_unsigned:
      put_integer(out, value.get<unsigned long long>());
      break;
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      if (!std::isfinite(d)) throw ValueError("Out of range float values are not JSON compliant");
      if (d == 0.0 && !std::signbit(d)) {
        out.put("0.0");  // the commonest float of all, spared the trip through repr_float
      } else {
        out.put(repr_float(d));
      }
      break;
    }
    case Json::value_t::string:
      write_string(out, value.get_ref<const std::string&>(), style);
      break;
    case Json::value_t::array: {
      const auto& items = value.get_ref<const Json::array_t&>();
      if (items.empty()) {
        out.put("[]");
        break;
      }
      out.put('[');
      bool first = true;
      for (const Json& item : items) {
        if (!first) out.put(item_sep);
        first = false;
        if (indented) newline(out, style, level + 1);
        write_value(out, item, style, level + 1);
      }
      if (indented) newline(out, style, level);
      out.put(']');
      break;
    }
    case Json::value_t::object: {
      const auto& members = value.get_ref<const Json::object_t&>();
      if (members.empty()) {
        out.put("{}");
        break;
      }
      out.put('{');
      bool first = true;
      for (const auto& [key, item] : members) {
        if (!first) out.put(item_sep);
        first = false;
        if (indented) newline(out, style, level + 1);
        write_string(out, key, style);
        out.put(key_sep);
        write_value(out, item, style, level + 1);
      }
      if (indented) newline(out, style, level);
      out.put('}');
      break;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
      throw ValueError("value is not JSON serializable");
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text, const JsonStyle& style) {
  Sink sink(out);
  write_string(sink, text, style);
}

std::string write_json(const Json& value, const JsonStyle& style) {
  std::string out;
  {
    Sink sink(out);
    write_value(sink, value, style, 0);
  }
  return out;
}

Json read_json(std::string_view text) { return Json::parse(text.begin(), text.end()); }

}  // namespace quillrake::base
