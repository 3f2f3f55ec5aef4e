#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/coaching/gto_ranges.h"

namespace quillrake::core::coaching {

// Where the reference charts must not be trusted, and which charts were checked against their
// source. Kept in code beside the charts so a new solver file cannot silently drop a gap.

/// A chart's own key: a seat for "RFI_RANGES", a heads-up key for the vs-open and vs-3-bet
/// lists, a squeeze key for "SQUEEZE_RANGES".
using ChartKey = std::variant<std::string, HeadsUpKey, SqueezeKey>;

/// (dataset name, chart key); the dataset name is the list's name ("THREEBET_RANGES").
struct DatasetKey {
  std::string dataset;
  ChartKey key;
  friend bool operator==(const DatasetKey&, const DatasetKey&) = default;
};

/// Hand -> reason, in listed order.
using GapReasons = std::vector<std::pair<std::string, std::string>>;

/// Hands missing from a chart by a fault of the solution, not by choice.
const KeyedTable<DatasetKey, GapReasons>& KNOWN_GAPS();
/// Charts that cannot answer a look-up, with the reason.
const KeyedTable<DatasetKey, std::string>& UNSUPPORTED_SPOTS();
/// Charts checked against their source, with the check date (YYYY-MM-DD).
const KeyedTable<DatasetKey, std::string>& SOURCE_VERIFIED();
/// Pairs of hands such as "A6s<A5s" where the lower kicker is played more, reviewed and kept.
const KeyedTable<DatasetKey, std::vector<std::string>>& REVIEWED_INVERSIONS();

/// What the charts cannot tell.
inline constexpr std::array<std::string_view, 5> KNOWN_LIMITATIONS{
    "5-bet sizes are given for only 7 of the 15 vs-3-bet spots",
    "squeeze spots carry one size per spot instead of one per response branch",
    "the squeeze action is named \"3bet\", \"raise\" or \"allin\" depending on the chart",
    "four entries of charts that no look-up reads sum to 1.001 instead of at most 1",
    "the charts assume six-handed play at 100 big blinds effective with these open sizes; "
    "other stacks and sizes are graded only approximately",
};

/// False when UNSUPPORTED_SPOTS holds (dataset, key).
bool spot_supported(std::string_view dataset, const ChartKey& key);
/// True when KNOWN_GAPS lists `hand` under (dataset, key).
bool is_gap(std::string_view dataset, const ChartKey& key, std::string_view hand);
/// True when SOURCE_VERIFIED holds (dataset, key) and the spot is supported.
bool is_source_verified(std::string_view dataset, const ChartKey& key);

}  // namespace quillrake::core::coaching
