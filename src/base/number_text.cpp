#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>

#include "base/errors.h"

namespace quillrake::base {

namespace {

std::string to_fixed(double x, int decimals) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed,
                           decimals < 0 ? 0 : decimals);
  return std::string(buf, res.ptr);
}

// Inserts commas into the integer digits of a plain number text (sign and fraction kept).
std::string group_digits(const std::string& text) {
  size_t start = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  size_t end = text.find('.', start);
  if (end == std::string::npos) end = text.size();
  size_t digits = end - start;
  if (digits <= 3) return text;
  std::string out = text.substr(0, start);
  for (size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) out += ',';
    out += text[start + i];
  }
  out += text.substr(end);
  return out;
}

}  // namespace

std::string fixed(double x, int decimals) { return to_fixed(x, decimals); }

std::string grouped(double x, int decimals) {
  if (!std::isfinite(x)) return to_fixed(x, decimals);
  return group_digits(to_fixed(x, decimals));
}

std::string grouped_int(long long n) { return group_digits(std::to_string(n)); }

std::string signed_fixed(double x, int decimals, bool group) {
  std::string text = group ? grouped(x, decimals) : to_fixed(x, decimals);
  if (text.empty() || text[0] != '-') text.insert(text.begin(), '+');
  return text;
}

std::string format_g(double x, int precision) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // The same digits as printf's %g in the "C" locale, whatever locale the process runs under.
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general,
                           precision < 0 ? 6 : precision);
  return std::string(buf, res.ptr);
}

std::string repr_float(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (x == 0.0) return std::signbit(x) ? "-0.0" : "0.0";
  // Shortest round-trip digits, then laid out the way Python's repr does: positional for
  // decimal exponents -4 .. 15, scientific with a two-digit signed exponent otherwise.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  bool negative = sci[0] == '-';
  size_t pos = negative ? 1 : 0;
  size_t e = sci.find('e');
  std::string digits;
  for (size_t i = pos; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  int exp = std::stoi(sci.substr(e + 1));
  std::string out = negative ? "-" : "";
  if (exp >= -4 && exp < 16) {
    if (exp < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exp - 1), '0');
      out += digits;
    } else {
      size_t int_len = static_cast<size_t>(exp) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out += digits.substr(0, int_len);
        out += '.';
        out += digits.substr(int_len);
      }
    }
  } else {
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += ebuf;
  }
  return out;
}

double parse_number(std::string_view text) {
  // Clinger's fast path for the usual short amount: digits, an optional dot, digits. With at most
  // 19 digits the whole number cannot overflow; below 10^15 (so 15 significant digits) it is an
  // exact double, as is a power of ten up to 1e22, so one division rounds correctly.
  static constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = text.data();
  const char* const stop = p + text.size();
  std::uint64_t mantissa = 0;
  const char* const first = p;
  while (p != stop && static_cast<unsigned char>(*p - '0') < 10)
    mantissa = mantissa * 10 + static_cast<unsigned char>(*p++ - '0');
  const auto whole = static_cast<size_t>(p - first);
  size_t decimals = 0;
  if (p != stop && *p == '.') {
    const char* const frac = ++p;
    while (p != stop && static_cast<unsigned char>(*p - '0') < 10)
      mantissa = mantissa * 10 + static_cast<unsigned char>(*p++ - '0');
    decimals = static_cast<size_t>(p - frac);
  }
  if (p == stop && whole + decimals != 0 && whole + decimals <= 19 && decimals <= 22 &&
      mantissa < 1000000000000000ULL) {
    return static_cast<double>(mantissa) / POW10[decimals];
  }

  size_t digits = 0;
  size_t dots = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++dots;
    } else {
      digits = 0;
      break;
    }
  }
  if (digits == 0 || dots > 1) {
    throw ValueError("could not convert to a number: '" + std::string(text) + "'");
  }
  // from_chars reads "1." and ".5" too and, unlike strtod, never looks at the C locale.
  double value = 0.0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ptr != text.data() + text.size() ||
      (res.ec != std::errc() && res.ec != std::errc::result_out_of_range)) {
    throw ValueError("could not convert to a number: '" + std::string(text) + "'");
  }
  if (res.ec == std::errc::result_out_of_range) {
    // Too large is infinite and too small is zero, as Python's float() reads such text.
    const size_t dot = text.find('.');
    const std::string_view whole_part = text.substr(0, dot);
    const bool large = whole_part.find_first_not_of('0') != std::string_view::npos;
    return large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

long long parse_whole_number(std::string_view text) {
  long long value = 0;
  bool ok = !text.empty();
  for (char c : text)
    if (c < '0' || c > '9') ok = false;
  if (ok && text.size() <= 18) {
    // No overflow possible: read the digits directly.
    for (char c : text) value = value * 10 + (c - '0');
    return value;
  }
  if (ok) {
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    ok = res.ec == std::errc() && res.ptr == text.data() + text.size();
  }
  if (!ok) throw ValueError("could not convert to a whole number: '" + std::string(text) + "'");
  return value;
}

}  // namespace quillrake::base
