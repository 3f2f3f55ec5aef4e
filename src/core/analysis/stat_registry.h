#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Every statistic shown for a player has one stable id. Pages, settings and stat cards name
// statistics only by these ids; the statistics query returns its values under them.

namespace quillrake::core::analysis {

/// The five stat categories, in display order.
inline constexpr std::array<std::string_view, 5> STAT_CATEGORIES = {"Overall", "Preflop", "Flop",
                                                                    "Turn", "River"};

/// The kinds of number a statistic is.
namespace StatKind {
/// A percentage from 0 to 100.
inline constexpr std::string_view PCT = "pct";
/// A rate in big blinds per 100 hands, good when not negative.
inline constexpr std::string_view SIGNED = "signed";
/// A bare ratio with no good or bad direction.
inline constexpr std::string_view PLAIN = "plain";
}  // namespace StatKind

/// One statistic of the registry. `lo` and `hi` are the band of typical population values in
/// percent: both or neither, and only on "pct" entries.
struct StatEntry {
  std::string_view id;
  std::string_view label;
  std::string_view category;
  std::string_view kind;
  std::optional<int> lo;
  std::optional<int> hi;
};

inline constexpr size_t STAT_REGISTRY_SIZE = 66;

/// All statistics, in display order within each category.
extern const std::array<StatEntry, STAT_REGISTRY_SIZE> STAT_REGISTRY;

/// Look-up of registry entries by id.
class StatRegistryIndex {
 public:
  /// The entry of `id`, or nullptr when no statistic has that id.
  const StatEntry* find(std::string_view id) const;
  bool contains(std::string_view id) const { return find(id) != nullptr; }
  /// The entry of `id`; throws std::out_of_range for an unknown id.
  const StatEntry& at(std::string_view id) const;
};

/// The registry keyed by id.
inline constexpr StatRegistryIndex STAT_REGISTRY_BY_ID{};

/// The stand-by population average of an entry: the midpoint of its band rounded to one
/// decimal (VPIP 22 to 26 gives 24.0), or nullopt when the entry has no band.
std::optional<double> pop_avg(const StatEntry& entry);

/// How a shown value is coloured; the pages map tones to their palette.
enum class StatTone {
  neutral,        ///< the normal text colour
  neutral_light,  ///< the light neutral colour of a percentage without a band
  green,
  orange,
  red,
};

/// Tone of a percentage against the band lo..hi (edges included) of width w: green inside,
/// orange within w/2 outside it, red beyond; neutral_light without a band.
StatTone band_tone(std::optional<int> lo, std::optional<int> hi, double value);

/// A value shown by its kind: "—" when absent; "signed" with two decimals and always a sign;
/// "plain" with two decimals; "pct" with two decimals and "%".
std::string stat_value_text(std::string_view kind, std::optional<double> value);

/// Tone of a value shown by its entry's kind: neutral when absent or "plain"; "signed" green at
/// 0 or more, red below; "pct" by the entry's band.
StatTone stat_value_tone(const StatEntry& entry, std::optional<double> value);

/// The line under a "pct" card: "Pop avg: " with one decimal and "%", taken from `pooled` when
/// the caller supplies it, else from `pop_avg`; empty when both are absent or the entry is no
/// percentage.
std::string pop_avg_text(const StatEntry& entry, std::optional<double> pooled = std::nullopt);

}  // namespace quillrake::core::analysis
