#pragma once

// Small hand-written matchers for the parsers' line forms. Each `eat_*` consumes from the front
// of a view and leaves it untouched when it does not fit. Forms with a free-text name take the
// shortest name that lets the rest of the form fit (shortest_name).

#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/number_text.h"
#include "base/text.h"

namespace quillrake::core::parsers {

inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

/// Consumes `literal` when the text starts with it.
inline bool eat(std::string_view& s, std::string_view literal) {
  if (!s.starts_with(literal)) return false;
  s.remove_prefix(literal.size());
  return true;
}

/// Consumes the first alternative that the text starts with (tried in order).
inline std::optional<std::string_view> eat_one_of(std::string_view& s,
                                                  std::initializer_list<std::string_view> options) {
  for (std::string_view o : options)
    if (eat(s, o)) return o;
  return std::nullopt;
}

/// Consumes one or more ASCII digits.
inline std::optional<std::string_view> eat_digits(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && is_ascii_digit(s[n])) ++n;
  if (n == 0) return std::nullopt;
  const auto digits = s.substr(0, n);
  s.remove_prefix(n);
  return digits;
}

/// Consumes an amount: one or more digits and decimal points (read later with to_amount, which
/// refuses "1.2.3").
inline std::optional<std::string_view> eat_amount(std::string_view& s) {
  size_t n = 0;
  while (n < s.size() && (is_ascii_digit(s[n]) || s[n] == '.')) ++n;
  if (n == 0) return std::nullopt;
  const auto amount = s.substr(0, n);
  s.remove_prefix(n);
  return amount;
}

/// Consumes zero or more white-space characters (str.isspace()); returns how many bytes.
inline size_t skip_space(std::string_view& s) {
  size_t pos = 0;
  while (pos < s.size()) {
    size_t next = pos;
    const char32_t c = base::next_code_point(s, next);
    if (!base::is_space(c)) break;
    pos = next;
  }
  s.remove_prefix(pos);
  return pos;
}

/// Consumes one or more white-space characters.
inline bool eat_space(std::string_view& s) {
  std::string_view t = s;
  if (skip_space(t) == 0) return false;
  s = t;
  return true;
}

/// Consumes a run of characters for which `keep(byte)` holds; at least one.
template <class Pred>
std::optional<std::string_view> eat_while(std::string_view& s, Pred keep) {
  size_t n = 0;
  while (n < s.size() && keep(s[n])) ++n;
  if (n == 0) return std::nullopt;
  const auto run = s.substr(0, n);
  s.remove_prefix(n);
  return run;
}

/// The shortest non-empty name before an occurrence of `sep` for which `rest_fits(text after sep)`
/// holds; nullopt when no occurrence fits. rest_fits may record what it read; the last call made
/// is the successful one.
template <class RestFits>
std::optional<std::string_view> shortest_name(std::string_view s, std::string_view sep,
                                              RestFits&& rest_fits) {
  for (size_t pos = s.find(sep, 1); pos != std::string_view::npos; pos = s.find(sep, pos + 1)) {
    if (rest_fits(s.substr(pos + sep.size()))) return s.substr(0, pos);
  }
  return std::nullopt;
}

/// Reads amount text as a number; throws base::ValueError "could not convert to a number: ...".
inline double to_amount(std::string_view text) { return base::parse_number(text); }

/// Reads digits as an int; throws base::ValueError "could not convert to a whole number: ..."
/// also when the value does not fit.
inline int to_int(std::string_view digits) {
  const long long n = base::parse_whole_number(digits);
  if (n > std::numeric_limits<int>::max())
    throw base::ValueError("could not convert to a whole number: '" + std::string(digits) + "'");
  return static_cast<int>(n);
}

}  // namespace quillrake::core::parsers
