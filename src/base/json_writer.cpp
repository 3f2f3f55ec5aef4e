#include "base/json_writer.h"

#include <cmath>
#include <cstdio>

#include "base/errors.h"
#include "base/number_text.h"
#include "base/text.h"

namespace quillrake::base {

namespace {

void append_u_escape(std::string& out, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04x", value & 0xFFFFu);
  out += buf;
}

void write_string(std::string& out, std::string_view text, const JsonStyle& style) {
  out += '"';
  size_t pos = 0;
  while (pos < text.size()) {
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

void newline(std::string& out, const JsonStyle& style, int level) {
  out += '\n';
  out.append(static_cast<size_t>(style.indent * level), ' ');
}

void write_value(std::string& out, const Json& value, const JsonStyle& style, int level) {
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
    case Json::value_t::number_float: {
      double d = value.get<double>();
      if (!std::isfinite(d)) throw ValueError("Out of range float values are not JSON compliant");
      out += repr_float(d);
      break;
    }
    case Json::value_t::string:
      write_string(out, value.get_ref<const std::string&>(), style);
      break;
    case Json::value_t::array: {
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
    case Json::value_t::binary:
    case Json::value_t::discarded:
      throw ValueError("value is not JSON serializable");
  }
}

}  // namespace

std::string write_json(const Json& value, const JsonStyle& style) {
  std::string out;
  write_value(out, value, style, 0);
  return out;
}

Json read_json(std::string_view text) { return Json::parse(text.begin(), text.end()); }

}  // namespace quillrake::base
