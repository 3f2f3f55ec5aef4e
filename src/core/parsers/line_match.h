#pragma once

// Small hand-written matchers for the parsers' line forms. Each `eat_*` consumes from the front
// of a view and leaves it untouched when it does not fit. Forms with a free-text name take the
// shortest name that lets the rest of the form fit (shortest_name).

#include <cstdint>
#include <cstring>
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

namespace detail {
template <class Word>
Word load_word(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);  // one unaligned load
  return w;
}
}  // namespace detail

/// True when `s` holds `text` at `pos`. Most misses show in the first byte, which is compared
/// here; a memcmp call would cost more than the whole of a short text.
inline bool has_at(std::string_view s, size_t pos, std::string_view text) {
  if (pos > s.size() || s.size() - pos < text.size()) return false;
  const size_t n = text.size();
  if (n == 0) return true;
  // Raw pointers: the bounds are checked above, once, not per byte.
  const char* a = s.data() + pos;
  const char* b = text.data();
  if (*a != *b) return false;
  if (n < 4) {
    for (size_t i = 1; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  // Up to 16 bytes: two overlapping words, both inside the n bytes, cover the text without a
  // call.
  if (n <= 8) {
    using W = std::uint32_t;
    return detail::load_word<W>(a) == detail::load_word<W>(b) &&
           detail::load_word<W>(a + n - 4) == detail::load_word<W>(b + n - 4);
  }
  if (n <= 16) {
    using W = std::uint64_t;
    return detail::load_word<W>(a) == detail::load_word<W>(b) &&
           detail::load_word<W>(a + n - 8) == detail::load_word<W>(b + n - 8);
  }
  return std::memcmp(a + 1, b + 1, n - 1) == 0;
}

/// How many bytes from the start of `s` satisfy `keep` (bounds checked once, not per byte).
template <class Pred>
size_t run_length(std::string_view s, Pred keep) {
  const char* const begin = s.data();
  const char* const stop = begin + s.size();
  const char* p = begin;
  while (p != stop && keep(*p)) ++p;
  return static_cast<size_t>(p - begin);
}

/// std::string_view::find(text, from) for a non-empty text: memchr for its first byte, then
/// has_at, without a memcmp call per candidate.
inline size_t find_text(std::string_view s, std::string_view text, size_t from) {
  while (from < s.size() && s.size() - from >= text.size()) {
    const void* hit = std::memchr(s.data() + from, text.front(), s.size() - from - text.size() + 1);
    if (hit == nullptr) return std::string_view::npos;
    const auto at = static_cast<size_t>(static_cast<const char*>(hit) - s.data());
    if (has_at(s, at, text)) return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

/// Consumes `literal` when the text starts with it.
inline bool eat(std::string_view& s, std::string_view literal) {
  if (!has_at(s, 0, literal)) return false;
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
  const size_t n = run_length(s, is_ascii_digit);
  if (n == 0) return std::nullopt;
  const auto digits = s.substr(0, n);
  s.remove_prefix(n);
  return digits;
}

/// Consumes an amount: one or more digits and decimal points (read later with to_amount, which
/// refuses "1.2.3").
inline std::optional<std::string_view> eat_amount(std::string_view& s) {
  const size_t n = run_length(s, [](char c) { return is_ascii_digit(c) || c == '.'; });
  if (n == 0) return std::nullopt;
  const auto amount = s.substr(0, n);
  s.remove_prefix(n);
  return amount;
}

/// Consumes an amount whose whole part may group its digits in threes with commas ("45,152",
/// "1,250.50"), as tournament chips are printed; without a comma the same as eat_amount. A comma
/// that does not start a group of exactly three digits ends the amount before it.
inline std::optional<std::string_view> eat_grouped_amount(std::string_view& s) {
  const size_t lead = run_length(s, is_ascii_digit);
  size_t n = lead;
  if (lead >= 1 && lead <= 3) {
    const auto digit_at = [&](size_t i) { return i < s.size() && is_ascii_digit(s[i]); };
    while (n < s.size() && s[n] == ',' && digit_at(n + 1) && digit_at(n + 2) && digit_at(n + 3) &&
           !digit_at(n + 4))
      n += 4;
  }
  if (n == lead) return eat_amount(s);
  n += run_length(s.substr(n), [](char c) { return is_ascii_digit(c) || c == '.'; });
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
  const size_t n = run_length(s, keep);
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
  for (size_t pos = find_text(s, sep, 1); pos != std::string_view::npos;
       pos = find_text(s, sep, pos + 1)) {
    if (rest_fits(s.substr(pos + sep.size()))) return s.substr(0, pos);
  }
  return std::nullopt;
}

/// Where the name of a "<name>: ..." line can end. A line with exactly one ": " after its first
/// character can only split there, so the forms whose separator starts with ": " need no search;
/// a default NameColon knows nothing and leaves the search to shortest_name.
struct NameColon {
  size_t pos = std::string_view::npos;  ///< the only ": " from 1 on, else npos
  bool none = false;                    ///< no ": " from 1 on at all
};

/// The NameColon of `line`.
inline NameColon find_name_colon(std::string_view line) {
  NameColon out;
  const size_t first = find_text(line, ": ", 1);
  if (first == std::string_view::npos) {
    out.none = true;
  } else if (find_text(line, ": ", first + 1) == std::string_view::npos) {
    out.pos = first;
  }
  return out;
}

/// shortest_name for a separator that starts with ": ", using what `colon` knows about the line.
template <class RestFits>
std::optional<std::string_view> shortest_name(std::string_view s, std::string_view sep,
                                              const NameColon& colon, RestFits&& rest_fits) {
  if (colon.none) return std::nullopt;
  if (colon.pos == std::string_view::npos) return shortest_name(s, sep, rest_fits);
  if (!has_at(s, colon.pos, sep) || !rest_fits(s.substr(colon.pos + sep.size())))
    return std::nullopt;
  return s.substr(0, colon.pos);
}

/// Reads amount text as a number; throws base::ValueError "could not convert to a number: ...".
inline double to_amount(std::string_view text) { return base::parse_amount(text); }

/// Reads amount text that eat_grouped_amount took: the commas dropped, then as to_amount.
inline double to_grouped_amount(std::string_view text) {
  if (text.find(',') == std::string_view::npos) return to_amount(text);
  std::string digits;
  digits.reserve(text.size());
  for (const char c : text)
    if (c != ',') digits += c;
  return to_amount(digits);
}

/// Reads digits as an int; throws base::ValueError "could not convert to a whole number: ..."
/// also when the value does not fit.
inline int to_int(std::string_view digits) {
  // Up to nine digits always fit: read them here, leave every other text to the shared reader.
  if (!digits.empty() && digits.size() <= 9) {
    int n = 0;
    size_t i = 0;
    for (; i < digits.size() && is_ascii_digit(digits[i]); ++i) n = n * 10 + (digits[i] - '0');
    if (i == digits.size()) return n;
  }
  const long long n = base::parse_whole_number(digits);
  if (n > std::numeric_limits<int>::max())
    throw base::ValueError("could not convert to a whole number: '" + std::string(digits) + "'");
  return static_cast<int>(n);
}

}  // namespace quillrake::core::parsers
