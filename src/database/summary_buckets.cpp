/*
 * Packs column sums into a byte blob, one bucket per position, and reads them back. A bucket
 * starts with a sums length of zero that is filled in when the next bucket begins or the bytes are
 * asked for, so a caller only begins a bucket and adds to it. Reading cuts views off the front of
 * the blob, which must outlive them, and merges the sums by their place. Input that runs short or
 * does not fit the layout throws Unsummarisable.
 */
#include "database/summary_buckets.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace quillrake::database::detail {

static_assert(std::endian::native == std::endian::little);

namespace {

enum Kind : std::uint8_t { WHOLE = 1, COUNT = 2, BEYOND = 3 };
using Count = std::array<std::uint64_t, 4>;

template <typename T>
void put(std::string& out, T v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
T take(std::string_view& rest) {
  if (rest.size() < sizeof(T)) throw Unsummarisable("kept sums cut short");
  T v;
  std::memcpy(&v, rest.data(), sizeof v);
  rest.remove_prefix(sizeof v);
  return v;
}

std::string_view take_bytes(std::string_view& rest, std::size_t n) {
  if (rest.size() < n) throw Unsummarisable("kept sums cut short");
  const std::string_view out = rest.substr(0, n);
  rest.remove_prefix(n);
  return out;
}

}  // namespace

BucketsWriter::BucketsWriter() { out_.push_back(static_cast<char>(BUCKETS_FORMAT)); }

void BucketsWriter::begin(std::string_view position_key) {
  end_bucket();
  put(out_, static_cast<std::uint32_t>(position_key.size()));
  out_ += position_key;
  // An offset rather than a pointer, since appending may move the string's bytes. It is at least 5
  // here, so 0 can stand for no open bucket.
  sums_at_ = out_.size();
  put(out_, std::uint32_t{0});
}

void BucketsWriter::add(std::uint16_t place, const ColumnSum& sum, bool negate) {
  if (sum.overflow) throw Unsummarisable("integer overflow");
  if (!sum.inexact) return add(place, sum.exact, negate);
  put(out_, place);
  if (sum.beyond) {
    out_.push_back(static_cast<char>(BEYOND));
    put(out_, negate ? -sum.running : sum.running);
    return;
  }
  out_.push_back(static_cast<char>(COUNT));
  const Count count{sum.count[0], sum.count[1], sum.count[2], sum.count[3]};
  if (!negate) {
    for (std::uint64_t w : count) put(out_, w);
    return;
  }
  // Merging the count negated into a zero sum gives its negative in the same four words, so the
  // blob needs no sign flag.
  ColumnSum taken_out{};
  taken_out.merge_count(count, true);
  for (std::uint64_t w : taken_out.count) put(out_, w);
}

void BucketsWriter::add(std::uint16_t place, std::int64_t exact, bool negate) {
  if (exact == 0) return;
  // The lowest 64-bit integer has no positive counterpart, so negating it would overflow.
  if (negate && exact == std::numeric_limits<std::int64_t>::min())
    throw Unsummarisable("integer overflow");
  put(out_, place);
  out_.push_back(static_cast<char>(WHOLE));
  put(out_, negate ? -exact : exact);
}

const std::string& BucketsWriter::bytes() {
  end_bucket();
  return out_;
}

void BucketsWriter::end_bucket() {
  if (sums_at_ == 0) return;
  // The length leaves out its own four bytes: with sums_at_ at 20 and one whole sum of 2 + 1 + 8
  // bytes, the string is 35 long and the size is 35 - 20 - 4 = 11.
  const auto size = static_cast<std::uint32_t>(out_.size() - sums_at_ - sizeof(std::uint32_t));
  std::memcpy(out_.data() + sums_at_, &size, sizeof size);
  sums_at_ = 0;
}

BucketView next_bucket(std::string_view& rest) {
  BucketView b;
  b.position_key = take_bytes(rest, take<std::uint32_t>(rest));
  // The key bytes: type, length, bytes, then an integer's value.
  std::string_view key = b.position_key;
  b.position.type = static_cast<unsigned char>(take<char>(key));
  b.position.bytes = take_bytes(key, take<std::uint32_t>(key));
  take<std::int64_t>(key);
  if (!key.empty()) throw Unsummarisable("kept sums of another layout");
  b.sums = take_bytes(rest, take<std::uint32_t>(rest));
  return b;
}

// A throw partway leaves the sums already read merged into `into`.
void merge_bucket_sums(std::string_view sums, std::span<ColumnSum> into, bool negate) {
  while (!sums.empty()) {
    const auto place = take<std::uint16_t>(sums);
    if (place >= into.size()) throw Unsummarisable("kept sums of another layout");
    ColumnSum& sum = into[place];
    switch (take<std::uint8_t>(sums)) {
      case WHOLE:
        sum.merge_whole(take<std::int64_t>(sums), negate);
        break;
      case COUNT: {
        Count c;
        for (std::uint64_t& w : c) w = take<std::uint64_t>(sums);
        sum.merge_count(c, negate);
        break;
      }
      case BEYOND:
        sum.merge_beyond(take<double>(sums), negate);
        break;
      default:
        throw Unsummarisable("kept sums of another layout");
    }
  }
}

}  // namespace quillrake::database::detail
