#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "database/formula_sums.h"
#include "database/summary_key.h"

// The stats summary keeps one row per player, span, day, stake, site and game type, with the
// sums of each position packed into one blob as buckets. A row's own cost (its key, its record,
// its place in the table) is most of what writing it costs, and a light day would otherwise hold
// a row for nearly every hand.
//
// The blob: its layout byte, then per bucket the position's key bytes (a u32 length, then the
// bytes SummaryKeyValue::append_to makes), a u32 length of its sums, and per sum kept its place in
// the sums' layout (u16), its kind and its value: an integer (8 bytes), a count of 2^-128 units
// (32) or a real that was beyond the count (8). Sums that are exactly zero are left out, and the
// buckets are in their positions' key-byte order, so equal sums are equal bytes. Little-endian.
namespace quillrake::database::detail {

inline constexpr std::uint8_t BUCKETS_FORMAT = 1;

/// Packs buckets in the order they are begun.
class BucketsWriter {
 public:
  BucketsWriter();

  /// Starts the bucket of the position whose key bytes are `position_key`.
  void begin(std::string_view position_key);
  /// One sum of the bucket at `place`, taken out when `negate`; an exact zero is left out.
  /// Throws Unsummarisable for a sum past SUM's integers.
  void add(std::uint16_t place, const ColumnSum& sum, bool negate);
  void add(std::uint16_t place, std::int64_t exact, bool negate);

  /// The blob, every bucket ended.
  const std::string& bytes();

 private:
  void end_bucket();

  std::string out_;
  std::size_t sums_at_ = 0;  ///< where the open bucket's sums length goes; 0 when none is open
};

/// One bucket as read.
struct BucketView {
  std::string_view position_key;  ///< as SummaryKeyValue::append_to made it
  SummaryKeyPart position;
  std::string_view sums;  ///< the packed sums, for merge_bucket_sums
};

/// Calls `f(bucket)` for every bucket of `blob`; throws Unsummarisable when it does not read.
template <typename F>
void each_bucket(std::string_view blob, F&& f);

/// Adds a bucket's sums to `into` (one per place of the layout), taken out when `negate`.
/// Throws Unsummarisable when they do not read.
void merge_bucket_sums(std::string_view sums, std::span<ColumnSum> into, bool negate);

// ---- details ----

/// Reads one bucket at the front of `rest` and moves past it.
BucketView next_bucket(std::string_view& rest);

template <typename F>
void each_bucket(std::string_view blob, F&& f) {
  if (blob.empty() || static_cast<std::uint8_t>(blob.front()) != BUCKETS_FORMAT)
    throw Unsummarisable("kept sums of another layout");
  std::string_view rest = blob.substr(1);
  while (!rest.empty()) f(next_bucket(rest));
}

}  // namespace quillrake::database::detail
