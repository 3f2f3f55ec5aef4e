/*
 * Holds a fixed table of statistics with their labels, categories and value kinds, and turns a raw
 * value into display text and a tone. A lookup by id yields an entry; its kind then selects the
 * format and the rule for the tone, and its optional lo and hi bounds feed both the band colouring
 * and the fallback population average. The table is constant and the functions keep no state, so
 * they can be called in any order.
 */
#include "core/analysis/stat_registry.h"

#include <stdexcept>
#include <string>

#include "base/number_text.h"
#include "base/rounding.h"

namespace quillrake::core::analysis {

namespace {

constexpr std::string_view OVERALL = "Overall";
constexpr std::string_view PREFLOP = "Preflop";
constexpr std::string_view FLOP = "Flop";
constexpr std::string_view TURN = "Turn";
constexpr std::string_view RIVER = "River";

// Builds a table entry and computes no percentage. The table gives lo and hi together or leaves
// both out; without them the tone is a neutral one and no average can be derived from the entry.
constexpr StatEntry pct(std::string_view id, std::string_view label, std::string_view category,
                        std::optional<int> lo = std::nullopt,
                        std::optional<int> hi = std::nullopt) {
  return StatEntry{id, label, category, StatKind::PCT, lo, hi};
}

constexpr StatEntry plain(std::string_view id, std::string_view label, std::string_view category) {
  return StatEntry{id, label, category, StatKind::PLAIN, std::nullopt, std::nullopt};
}

// A signed rate takes no band, since its tone depends on the sign alone.
constexpr StatEntry signed_rate(std::string_view id, std::string_view label,
                                std::string_view category) {
  return StatEntry{id, label, category, StatKind::SIGNED, std::nullopt, std::nullopt};
}

}  // namespace

// The street blocks repeat one template of eleven entries (cbet, fold_cbet, xr, fold_xr, donk,
// fold_donk, fold_bet, fold_2bet, fold_3bet_street, float, fold_float), then the street's AF and
// AFq; the probe entries close the list. Only the flop and turn carry bands.
const std::array<StatEntry, STAT_REGISTRY_SIZE> STAT_REGISTRY = {{
    signed_rate("bb100", "BB/100", OVERALL),
    signed_rate("ev_bb100", "EV BB/100", OVERALL),
    pct("wtsd", "WTSD", OVERALL, 26, 32),
    pct("wsd", "W$SD", OVERALL, 50, 56),
    pct("wwsf", "WWSF", OVERALL, 38, 46),
    plain("total_af", "Total AF", OVERALL),
    pct("total_afq", "Total AFq", OVERALL),

    pct("vpip", "VPIP", PREFLOP, 22, 26),
    pct("pfr", "PFR", PREFLOP, 17, 21),
    pct("three_bet", "3-Bet", PREFLOP, 8, 10),
    pct("fold_3bet", "Fold 3-Bet", PREFLOP, 50, 60),
    pct("four_bet", "4-Bet", PREFLOP),
    pct("fold_4bet", "Fold 4-Bet", PREFLOP, 45, 55),
    pct("squeeze", "Squeeze", PREFLOP),
    pct("raise_vs_squeeze", "Raise vs Squeeze", PREFLOP),
    pct("fold_to_squeeze", "Fold to Squeeze", PREFLOP),
    pct("limp", "Limp", PREFLOP),
    pct("limp_call", "Limp-Call", PREFLOP),
    pct("steal_att", "Steal Attempt", PREFLOP),
    pct("steal_success", "Steal Success", PREFLOP),
    pct("fold_to_steal", "Fold to Steal", PREFLOP, 55, 65),
    plain("preflop_af", "Preflop AF", PREFLOP),
    pct("preflop_afq", "Preflop AFq", PREFLOP),

    pct("flop_cbet", "Cbet", FLOP, 55, 65),
    pct("flop_fold_cbet", "Fold to Cbet", FLOP, 45, 55),
    pct("flop_xr", "Check-Raise", FLOP, 8, 12),
    pct("flop_fold_xr", "Fold to XR", FLOP, 55, 65),
    pct("flop_donk", "Donk Bet", FLOP),
    pct("flop_fold_donk", "Fold to Donk", FLOP),
    pct("flop_fold_bet", "Fold to Bet", FLOP),
    pct("flop_fold_2bet", "Fold to 2-Bet", FLOP),
    pct("flop_fold_3bet_street", "Fold to 3-Bet", FLOP),
    pct("flop_float", "Float", FLOP),
    pct("flop_fold_float", "Fold to Float", FLOP),
    plain("flop_af", "Flop AF", FLOP),
    pct("flop_afq", "Flop AFq", FLOP),

    pct("turn_cbet", "Cbet", TURN, 50, 60),
    pct("turn_fold_cbet", "Fold to Cbet", TURN, 45, 55),
    pct("turn_xr", "Check-Raise", TURN, 6, 10),
    pct("turn_fold_xr", "Fold to XR", TURN, 55, 65),
    pct("turn_donk", "Donk Bet", TURN),
    pct("turn_fold_donk", "Fold to Donk", TURN),
    pct("turn_fold_bet", "Fold to Bet", TURN),
    pct("turn_fold_2bet", "Fold to 2-Bet", TURN),
    pct("turn_fold_3bet_street", "Fold to 3-Bet", TURN),
    pct("turn_float", "Float", TURN),
    pct("turn_fold_float", "Fold to Float", TURN),
    plain("turn_af", "Turn AF", TURN),
    pct("turn_afq", "Turn AFq", TURN),

    pct("river_cbet", "Cbet", RIVER),
    pct("river_fold_cbet", "Fold to Cbet", RIVER),
    pct("river_xr", "Check-Raise", RIVER),
    pct("river_fold_xr", "Fold to XR", RIVER),
    pct("river_donk", "Donk Bet", RIVER),
    pct("river_fold_donk", "Fold to Donk", RIVER),
    pct("river_fold_bet", "Fold to Bet", RIVER),
    pct("river_fold_2bet", "Fold to 2-Bet", RIVER),
    pct("river_fold_3bet_street", "Fold to 3-Bet", RIVER),
    pct("river_float", "Float", RIVER),
    pct("river_fold_float", "Fold to Float", RIVER),
    plain("river_af", "River AF", RIVER),
    pct("river_afq", "River AFq", RIVER),

    pct("turn_probe", "Probe", TURN),
    pct("turn_fold_probe", "Fold to Probe", TURN),
    pct("river_probe", "Probe", RIVER),
    pct("river_fold_probe", "Fold to Probe", RIVER),
}};

// A linear scan over the table that returns the first match. The pointer refers to an element of
// the static array, so it stays valid for the whole run and must not be deleted.
const StatEntry* StatRegistryIndex::find(std::string_view id) const {
  for (const StatEntry& e : STAT_REGISTRY)
    if (e.id == id) return &e;
  return nullptr;
}

// For ids that are expected to exist: it shares the scan with find but turns the null answer into
// an exception.
const StatEntry& StatRegistryIndex::at(std::string_view id) const {
  if (const StatEntry* e = find(id)) return *e;
  throw std::out_of_range("unknown stat id: " + std::string(id));
}

// The midpoint of the band stands in for an average: 17 and 21 give 19.0. Dividing by 2.0 keeps
// the half when the sum is odd.
std::optional<double> pop_avg(const StatEntry& entry) {
  if (!entry.lo || !entry.hi) return std::nullopt;
  return base::round_to((*entry.lo + *entry.hi) / 2.0, 1);
}

StatTone band_tone(std::optional<int> lo, std::optional<int> hi, double value) {
  if (!lo || !hi) return StatTone::neutral_light;
  const double low = *lo;
  const double high = *hi;
  // The orange margin on each side is half the band's width. For 22 to 26 it is 2, so 22 to 26 is
  // green, 20 up to 22 and above 26 to 28 orange, and anything further out red. Green must be
  // tested first, as the orange range contains it.
  const double half_width = (high - low) / 2.0;
  if (low <= value && value <= high) return StatTone::green;
  if (low - half_width <= value && value <= high + half_width) return StatTone::orange;
  return StatTone::red;
}

std::string stat_value_text(std::string_view kind, std::optional<double> value) {
  if (!value) return "—";
  if (kind == StatKind::SIGNED) return base::signed_fixed(*value, 2);
  // The value is already on the 0 to 100 scale, so only the percent sign is appended.
  if (kind == StatKind::PCT) return base::fixed(*value, 2) + "%";
  return base::fixed(*value, 2);
}

StatTone stat_value_tone(const StatEntry& entry, std::optional<double> value) {
  if (!value) return StatTone::neutral;
  // Break-even, exactly 0, is shown green. Kinds other than SIGNED and PCT fall through to
  // neutral.
  if (entry.kind == StatKind::SIGNED) return *value >= 0 ? StatTone::green : StatTone::red;
  if (entry.kind == StatKind::PCT) return band_tone(entry.lo, entry.hi, *value);
  return StatTone::neutral;
}

std::string pop_avg_text(const StatEntry& entry, std::optional<double> pooled) {
  if (entry.kind != StatKind::PCT) return {};
  // The test is for presence, so a pooled average of 0 is still used and does not fall back to the
  // band's midpoint.
  std::optional<double> avg = pooled ? pooled : pop_avg(entry);
  if (!avg) return {};
  return "Pop avg: " + base::fixed(*avg, 1) + "%";
}

}  // namespace quillrake::core::analysis
