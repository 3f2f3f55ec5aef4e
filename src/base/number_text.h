#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillrake::base {

/// Fixed-point text with `decimals` decimals, ties to even on the exact value: "1234.50", "-0.00".
std::string fixed(double x, int decimals);

/// Like `fixed` with the integer digits grouped in threes by commas: "1,234.50".
std::string grouped(double x, int decimals);

/// A whole number grouped in threes by commas: "1,234", "-12,345".
std::string grouped_int(long long n);

/// Always signed fixed-point text: "+3.00", "-0.00", "+0.00"; grouped when `group` is set.
std::string signed_fixed(double x, int decimals, bool group = false);

/// C's and Python's "%g" with the given precision: "0.0001", "1e-05", "123457".
std::string format_g(double x, int precision = 6);

/// The shortest text that reads back as the same double, spelled as Python's repr of a float:
/// "30.0", "0.1", "1e-05", "1000000000000000.0", "1e+16", "inf", "nan".
std::string repr_float(double x);

/// Reads plain decimal amount text ("1", "1.", ".5", "1.25"); no sign, exponent, inf or nan.
/// Throws ValueError "could not convert to a number: '<text>'".
double parse_number(std::string_view text);

/// parse_number with the usual short amount ("12", "1234.50", at most 15 characters) read
/// inline, sparing hot parsers a call: the same exact quotient as parse_number's own short cut,
/// so every text gives the same double or the same error.
inline double parse_amount(std::string_view text) {
  static constexpr double POW10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
  const size_t n = text.size();
  if (n != 0 && n <= 15) {
    const char* const p = text.data();
    std::uint64_t mantissa = 0;
    size_t i = 0;
    while (i < n && static_cast<unsigned char>(p[i] - '0') < 10)
      mantissa = mantissa * 10 + static_cast<unsigned char>(p[i++] - '0');
    size_t decimals = 0;
    bool digits = i != 0;
    if (i < n && p[i] == '.') {
      const size_t frac = ++i;
      while (i < n && static_cast<unsigned char>(p[i] - '0') < 10)
        mantissa = mantissa * 10 + static_cast<unsigned char>(p[i++] - '0');
      decimals = i - frac;
      digits = digits || decimals != 0;
    }
    // Fewer than 16 digits: below 10^15, an exact double, as is the power of ten.
    if (i == n && digits) return static_cast<double>(mantissa) / POW10[decimals];
  }
  return parse_number(text);
}

/// Reads an unsigned run of ASCII digits. Throws ValueError
/// "could not convert to a whole number: '<text>'".
long long parse_whole_number(std::string_view text);

}  // namespace quillrake::base
