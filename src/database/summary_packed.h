#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "database/formula_sums.h"
#include "database/summary_key.h"

// Exact sums packed into a blob, as the population and matchup summaries keep them.
//
// A format byte, a varint whose bit i says sum i is not an exact zero, then for each such sum
// its kind and value: a whole number (zigzag varint), a count of 2^-128 units that is exactly a
// double (the double), another count, or a real beyond the count (a double). A count is a byte
// saying which of its four words are kept (bit i: word i, bit 4: a top word of all ones), then
// those words: an amount's bits fill two of them. Little-endian, as the stats summary's buckets.
// Most sums of a few rows are zeros, small whole numbers and one amount, which this keeps in a
// byte or two each and nine bytes.
namespace quillrake::database::detail {

/// A count of 2^-128 units, two's complement, low word first.
using PackedCount = std::array<std::uint64_t, 4>;

/// The packed form of `sums`. Throws Unsummarisable for a sum past SUM's integers.
std::string pack_sums(std::span<const ColumnSum> sums);

namespace packed {

inline constexpr std::uint8_t FORMAT = 2;
enum Kind : std::uint8_t { WHOLE = 1, COUNT = 2, BEYOND = 3, REAL = 4 };

/// The count a double is, exactly.
PackedCount count_of(double real);

std::uint64_t take_varint(std::string_view& rest);

template <typename T>
T take(std::string_view& rest) {
  if (rest.size() < sizeof(T)) throw Unsummarisable("kept summary sums cut short");
  T v;
  std::memcpy(&v, rest.data(), sizeof v);
  rest.remove_prefix(sizeof v);
  return v;
}

}  // namespace packed

/// Reads the `n` packed sums (at most 64) of `blob` one by one: `whole(i, v)`, `count(i, c)` or
/// `beyond(i, r)` for each sum that is not an exact zero. Throws Unsummarisable when they do not
/// read.
template <typename Whole, typename CountOf, typename Beyond>
void each_packed(std::string_view blob, std::size_t n, Whole&& whole, CountOf&& count,
                 Beyond&& beyond) {
  using namespace packed;
  if (blob.empty() || static_cast<std::uint8_t>(blob.front()) != FORMAT)
    throw Unsummarisable("kept summary sums of another layout");
  std::string_view rest = blob.substr(1);
  const std::uint64_t present = take_varint(rest);
  if (n < 64 && (present >> n) != 0) throw Unsummarisable("kept summary sums of another layout");
  for (std::size_t i = 0; i < n && i < 64; ++i) {
    if ((present >> i & 1) == 0) continue;
    switch (take<std::uint8_t>(rest)) {
      case WHOLE: {
        const std::uint64_t z = take_varint(rest);
        whole(i, static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1)));
        break;
      }
      case REAL:
        count(i, count_of(take<double>(rest)));
        break;
      case COUNT: {
        const auto kept = take<std::uint8_t>(rest);
        PackedCount c{};
        for (int w = 0; w < 4; ++w)
          if (kept & (1U << w)) c[static_cast<std::size_t>(w)] = take<std::uint64_t>(rest);
        if (kept & 0x10) c[3] = ~std::uint64_t{0};
        count(i, c);
        break;
      }
      case BEYOND:
        beyond(i, take<double>(rest));
        break;
      default:
        throw Unsummarisable("kept summary sums of another layout");
    }
  }
  if (!rest.empty()) throw Unsummarisable("kept summary sums of another layout");
}

/// Adds packed sums to `into` (as many as it holds), taken out when `negate`; an empty blob (no
/// row) adds nothing.
void merge_packed(std::string_view blob, std::span<ColumnSum> into, bool negate);

}  // namespace quillrake::database::detail
