#pragma once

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

/// Money with the symbol before the sign, grouped, two decimals by default:
/// money("£", -1234.5) is "£-1,234.50"; with `with_plus` a non-negative amount gets "+".
std::string money(std::string_view symbol, double x, bool with_plus = false, int decimals = 2);

/// C's and Python's "%g" with the given precision: "0.0001", "1e-05", "123457".
std::string format_g(double x, int precision = 6);

/// The shortest text that reads back as the same double, spelled as Python's repr of a float:
/// "30.0", "0.1", "1e-05", "1000000000000000.0", "1e+16", "inf", "nan".
std::string repr_float(double x);

/// Reads plain decimal amount text ("1", "1.", ".5", "1.25"); no sign, exponent, inf or nan.
/// Throws ValueError "could not convert to a number: '<text>'".
double parse_number(std::string_view text);

/// Reads an unsigned run of ASCII digits. Throws ValueError
/// "could not convert to a whole number: '<text>'".
long long parse_whole_number(std::string_view text);

}  // namespace quillrake::base
