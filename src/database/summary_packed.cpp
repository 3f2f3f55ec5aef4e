/*
 * Packs exact sums into a blob and merges such blobs back into running sums without losing a bit.
 * pack_sums picks a kind for each nonzero or inexact sum; merge_packed passes each decoded value
 * to the matching ColumnSum merge, so a total can later be taken out exactly as it was added.
 */
#include "database/summary_packed.h"

#include <stdexcept>

namespace quillrake::database::detail {

namespace packed {
namespace {

void put_varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

template <typename T>
void put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

// Low seven bits come first: 300 is the bytes 0xAC 0x02, read as 44 + (2 << 7). A tenth byte that
// still asks for another is refused.
std::uint64_t take_varint(std::string_view& rest) {
  std::uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (rest.empty()) throw Unsummarisable("kept summary sums cut short");
    const auto byte = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return v;
  }
  throw Unsummarisable("kept summary sums of another layout");
}

PackedCount count_of(double real) {
  ColumnSum s{};
  s.add_real(real);
  return {s.count[0], s.count[1], s.count[2], s.count[3]};
}

}  // namespace packed

std::string pack_sums(std::span<const ColumnSum> sums) {
  using namespace packed;
  if (sums.size() > 64) throw std::logic_error("more sums than one blob packs");
  std::string out;
  out.reserve(2 + sums.size() * 3);
  out.push_back(static_cast<char>(FORMAT));
  std::uint64_t present = 0;
  // An inexact sum is marked even when its value is zero, so it is not read back as an untouched
  // one.
  for (std::size_t i = 0; i < sums.size(); ++i)
    if (sums[i].inexact || sums[i].exact != 0) present |= std::uint64_t{1} << i;
  put_varint(out, present);
  for (const ColumnSum& s : sums) {
    if (s.overflow) throw Unsummarisable("integer overflow");
    if (!s.inexact) {
      if (s.exact == 0) continue;
      out.push_back(static_cast<char>(WHOLE));
      const auto u = static_cast<std::uint64_t>(s.exact);
      // Zigzag keeps small negatives short: 3 becomes 6 and -3 becomes 5, one byte each.
      put_varint(out, (u << 1) ^ (s.exact < 0 ? ~std::uint64_t{0} : 0));
    } else if (s.beyond) {
      out.push_back(static_cast<char>(BEYOND));
      put(out, s.running);
    } else if (const double r = s.result();
               count_of(r) == PackedCount{s.count[0], s.count[1], s.count[2], s.count[3]}) {
      // Chosen only when the double gives back the same count, since a rounded one would leave a
      // remainder once taken out.
      out.push_back(static_cast<char>(REAL));
      put(out, r);
    } else {
      out.push_back(static_cast<char>(COUNT));
      std::uint8_t kept = 0;
      for (int w = 0; w < 3; ++w)
        if (s.count[w] != 0) kept |= static_cast<std::uint8_t>(1U << w);
      if (s.count[3] == ~std::uint64_t{0})
        kept |= 0x10;
      else if (s.count[3] != 0)
        kept |= 0x08;
      out.push_back(static_cast<char>(kept));
      // Bit 4 lies outside this loop, so a top word of all ones costs no bytes.
      for (int w = 0; w < 4; ++w)
        if (kept & (1U << w)) put(out, s.count[w]);
    }
  }
  return out;
}

// Sums merge as they are read, so a throw partway leaves the earlier ones in `into` changed.
void merge_packed(std::string_view blob, std::span<ColumnSum> into, bool negate) {
  if (blob.empty()) return;
  each_packed(
      blob, into.size(), [&](std::size_t i, std::int64_t v) { into[i].merge_whole(v, negate); },
      [&](std::size_t i, const PackedCount& c) { into[i].merge_count(c, negate); },
      [&](std::size_t i, double r) { into[i].merge_beyond(r, negate); });
}

}  // namespace quillrake::database::detail
