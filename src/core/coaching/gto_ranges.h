#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillrake::core::coaching {

// The preflop reference: six-handed cash, 100 big blinds effective, one open size per seat.
// Charts come from preflop_ranges.json, compiled into the library and parsed once on first use;
// the accessors below return immutable tables that any thread may read. Sizes are big blinds,
// the total the bettor puts in; frequencies are fractions from 0 to 1.

/// A heads-up chart key: the seat facing the open (the 3-bettor in the vs-3-bet maps), the
/// opener and the opener's open size.
struct HeadsUpKey {
  std::string seat;
  std::string opener;
  double open_size_bb = 0.0;
  friend bool operator==(const HeadsUpKey&, const HeadsUpKey&) = default;
};
/// (seat facing the open, opener, open size).
using VsOpenKey = HeadsUpKey;
/// (3-bettor, opener, open size).
using VsThreeBetKey = HeadsUpKey;

/// (squeezer, opener, caller or the two callers, open size).
struct SqueezeKey {
  std::string squeezer;
  std::string opener;
  std::vector<std::string> callers;  ///< one seat, or two for the ("CO", "BTN") spots
  double open_size_bb = 0.0;
  friend bool operator==(const SqueezeKey&, const SqueezeKey&) = default;
};

/// A squeeze key plus the branch ("fold", "call" or "4bet") answered before the caller acts;
/// with two callers, `answering_caller` names the one who answers (empty with one caller).
struct SqueezeVsCallerKey {
  SqueezeKey squeeze;
  std::string answering_caller;
  std::string branch;
  friend bool operator==(const SqueezeVsCallerKey&, const SqueezeVsCallerKey&) = default;
};

/// A squeeze key plus two branches, each "call" or "fold".
struct SqueezeVsSecondCallerKey {
  SqueezeKey squeeze;
  std::string first_branch;
  std::string second_branch;
  friend bool operator==(const SqueezeVsSecondCallerKey&,
                         const SqueezeVsSecondCallerKey&) = default;
};

/// Action -> frequency for one hand, in the chart's order.
class ActionFrequencies {
 public:
  using Entry = std::pair<std::string, double>;
  ActionFrequencies() = default;
  explicit ActionFrequencies(std::vector<Entry> entries) : entries_(std::move(entries)) {}

  /// The frequency of `action`, nullptr when the entry does not list it.
  const double* find(std::string_view action) const {
    for (const auto& e : entries_)
      if (e.first == action) return &e.second;
    return nullptr;
  }
  /// The frequency of `action`, 0 when not listed.
  double get(std::string_view action) const {
    const double* v = find(action);
    return v ? *v : 0.0;
  }
  const std::vector<Entry>& entries() const { return entries_; }
  friend bool operator==(const ActionFrequencies&, const ActionFrequencies&) = default;

 private:
  std::vector<Entry> entries_;
};

/// One hand's row: a bare frequency (3-bet in THREEBET_RANGES, 4-bet in FOURBET_RANGES) or a map
/// of actions.
using RangeEntry = std::variant<double, ActionFrequencies>;

/// Hand label -> entry, in the chart's order. A hand not listed plays every action at 0.
template <class Entry>
class HandChart {
 public:
  using Row = std::pair<std::string, Entry>;
  HandChart() = default;
  explicit HandChart(std::vector<Row> rows) : rows_(std::move(rows)) {}

  /// The hand's entry, nullptr when the chart does not list it.
  const Entry* find(std::string_view hand) const {
    for (const auto& r : rows_)
      if (r.first == hand) return &r.second;
    return nullptr;
  }
  const std::vector<Row>& rows() const { return rows_; }
  size_t size() const { return rows_.size(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

 private:
  std::vector<Row> rows_;
};

/// Opener hand -> open frequency.
using OpenChart = HandChart<double>;
using RangeChart = HandChart<RangeEntry>;

/// Key -> value with the source's order kept; a handful of keys, so found by a scan.
template <class Key, class Value>
class KeyedTable {
 public:
  using Row = std::pair<Key, Value>;
  KeyedTable() = default;
  explicit KeyedTable(std::vector<Row> rows) : rows_(std::move(rows)) {}

  /// The value under `key`, nullptr when absent.
  template <class K>
  const Value* find(const K& key) const {
    for (const auto& r : rows_)
      if (r.first == key) return &r.second;
    return nullptr;
  }
  template <class K>
  bool contains(const K& key) const {
    return find(key) != nullptr;
  }
  const std::vector<Row>& rows() const { return rows_; }
  size_t size() const { return rows_.size(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

 private:
  std::vector<Row> rows_;
};

/// The six seats that charts may name.
inline constexpr std::array<std::string_view, 6> CHART_SEATS{"UTG", "MP", "CO", "BTN", "SB", "BB"};

struct SeatSize {
  std::string_view seat;
  double size_bb;
};

/// The game the charts were solved for; only `open_sizes_bb` is read.
struct RfiMetadata {
  std::string_view game;
  int effective_stack_bb;
  std::string_view stake_band;
  std::array<SeatSize, 5> open_sizes_bb;  ///< "BB" never opens
};

inline constexpr RfiMetadata RFI_METADATA{
    "6-max NLHE cash",
    100,
    "2NL-50NL",
    {{{"UTG", 2.0}, {"MP", 2.0}, {"CO", 2.3}, {"BTN", 2.5}, {"SB", 3.0}}}};

/// The seat's open size in big blinds; none for "BB", "BTN/SB" and any other text.
constexpr std::optional<double> open_size_bb(std::string_view seat) {
  for (const SeatSize& s : RFI_METADATA.open_sizes_bb)
    if (s.seat == seat) return s.size_bb;
  return std::nullopt;
}

/// Opener seat -> hand -> open frequency.
const KeyedTable<std::string, OpenChart>& RFI_RANGES();
/// Vs-open key -> 3-bet size (15 keys).
const KeyedTable<HeadsUpKey, double>& THREEBET_SIZES_BB();
/// Vs-open key -> hand -> {"3bet", "call"}, or a bare 3-bet frequency with no call recorded.
const KeyedTable<HeadsUpKey, RangeChart>& THREEBET_RANGES();
/// Vs-3-bet key -> the opener's 4-bet size (15 keys).
const KeyedTable<HeadsUpKey, double>& FOURBET_SIZES_BB();
/// Vs-3-bet key -> hand -> any of "4bet", "allin", "call": the opener's answer to the 3-bet.
const KeyedTable<HeadsUpKey, RangeChart>& FOURBET_RANGES();
/// Vs-3-bet key -> the 3-bettor's 5-bet size (7 of the 15 keys).
const KeyedTable<HeadsUpKey, double>& FIVEBET_SIZES_BB();
/// Vs-3-bet key -> hand -> any of "allin", "raise", "call": the 3-bettor's answer to the 4-bet.
const KeyedTable<HeadsUpKey, RangeChart>& FIVEBET_RANGES();
/// Squeeze key -> squeeze size.
const KeyedTable<SqueezeKey, double>& SQUEEZE_SIZES_BB();
/// Squeeze key -> hand -> "3bet" or "raise" (the squeeze; some "allin"), and "call".
const KeyedTable<SqueezeKey, RangeChart>& SQUEEZE_RANGES();
/// Squeeze key -> the opener's 4-bet size facing the squeeze.
const KeyedTable<SqueezeKey, double>& SQUEEZE_VS_OPENER_SIZES_BB();
/// Squeeze key -> hand -> any of "raise", "allin", "call": the opener's answer to the squeeze.
const KeyedTable<SqueezeKey, RangeChart>& SQUEEZE_VS_OPENER_RANGES();
/// Squeeze-vs-caller key (branch "fold" only) -> one size for the caller's spot.
const KeyedTable<SqueezeVsCallerKey, double>& SQUEEZE_VS_CALLER_SIZES_BB();
/// Squeeze-vs-caller key -> hand -> any of "call", "allin", "raise".
const KeyedTable<SqueezeVsCallerKey, RangeChart>& SQUEEZE_VS_CALLER_RANGES();
/// Squeeze-vs-second-caller key -> size (one entry).
const KeyedTable<SqueezeVsSecondCallerKey, double>& SQUEEZE_VS_SECOND_CALLER_SIZES_BB();
/// Squeeze-vs-second-caller key -> hand -> "call" (and "raise").
const KeyedTable<SqueezeVsSecondCallerKey, RangeChart>& SQUEEZE_VS_SECOND_CALLER_RANGES();

namespace detail {

/// Everything the data file holds.
struct RangeTables {
  KeyedTable<std::string, OpenChart> rfi_ranges;
  KeyedTable<HeadsUpKey, RangeChart> threebet_ranges;
  KeyedTable<HeadsUpKey, RangeChart> fourbet_ranges;
  KeyedTable<HeadsUpKey, RangeChart> fivebet_ranges;
  KeyedTable<SqueezeKey, double> squeeze_sizes_bb;
  KeyedTable<SqueezeKey, RangeChart> squeeze_ranges;
  KeyedTable<SqueezeKey, double> squeeze_vs_opener_sizes_bb;
  KeyedTable<SqueezeKey, RangeChart> squeeze_vs_opener_ranges;
  KeyedTable<SqueezeVsCallerKey, double> squeeze_vs_caller_sizes_bb;
  KeyedTable<SqueezeVsCallerKey, RangeChart> squeeze_vs_caller_ranges;
  KeyedTable<SqueezeVsSecondCallerKey, RangeChart> squeeze_vs_second_caller_ranges;
};

/// Parses the data file's layout (data/README.md); throws base::ValueError naming the list and
/// chart of the first thing out of place.
RangeTables parse_range_tables(std::string_view json_text);

/// The embedded file's bytes.
std::string_view embedded_range_data();

}  // namespace detail

}  // namespace quillrake::core::coaching
