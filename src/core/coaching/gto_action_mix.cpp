/*
 * Turns the reference charts into fold, call and raise shares for one hand at one preflop
 * decision. The decision type picks one of two look-ups, and each builds a heads-up key from the
 * two seats and the opener's size. Spots and hands ruled out by the data-quality tables must be
 * refused before the chart is read, because a hand absent from an accepted chart is answered as a
 * full fold.
 */
#include "core/coaching/gto_action_mix.h"

#include <algorithm>
#include <string>

#include "core/coaching/gto_data_quality.h"
#include "core/coaching/gto_ranges.h"

namespace quillrake::core::coaching {

namespace {

// Not rounded on purpose: callers compare raw shares, and a fold that should be 0 may come out
// as a tiny positive remainder; it is never negative.
ActionMix mix_of(double raise, double call) {
  // A sum slightly above 1, such as 1.001, gives fold 0 instead of -0.001; call and raise pass
  // through unscaled.
  return ActionMix{std::max(0.0, 1.0 - raise - call), call, raise};
}

std::optional<ActionMix> vs_open(std::string_view position, std::string_view opener,
                                 std::string_view hand) {
  const std::optional<double> open = open_size_bb(opener);
  if (!open) return std::nullopt;
  const HeadsUpKey key{std::string(position), std::string(opener), *open};
  if (!spot_supported("THREEBET_RANGES", key) || is_gap("THREEBET_RANGES", key, hand))
    return std::nullopt;
  const RangeChart* chart = THREEBET_RANGES().find(key);
  if (!chart) return std::nullopt;
  const RangeEntry* entry = chart->find(hand);
  if (!entry) return mix_of(0.0, 0.0);
  // A bare number is the raise share with no calls, so 0.4 becomes raise 0.4 and fold 0.6.
  if (const double* bare = std::get_if<double>(entry)) return mix_of(*bare, 0.0);
  const auto& actions = std::get<ActionFrequencies>(*entry);
  return mix_of(actions.get("3bet"), actions.get("call"));
}

std::optional<ActionMix> facing_3bet(std::string_view opener, std::string_view three_bettor,
                                     std::string_view hand) {
  const std::optional<double> open = open_size_bb(opener);
  if (!open) return std::nullopt;
  const std::string opener_seat(opener);
  if (is_gap("RFI_RANGES", opener_seat, hand)) return std::nullopt;
  // The key puts the player who acts against the open first, so here the hero's seat comes second,
  // the reverse of vs_open.
  const HeadsUpKey key{std::string(three_bettor), opener_seat, *open};
  if (!spot_supported("FOURBET_RANGES", key) || is_gap("FOURBET_RANGES", key, hand))
    return std::nullopt;
  // The reference opener never reaches this decision with a hand it does not open.
  const OpenChart* opens = RFI_RANGES().find(opener_seat);
  const double* open_frequency = opens ? opens->find(hand) : nullptr;
  if (!open_frequency || !(*open_frequency > 0.0)) return std::nullopt;
  const RangeChart* chart = FOURBET_RANGES().find(key);
  if (!chart) return std::nullopt;
  const RangeEntry* entry = chart->find(hand);
  if (!entry) return mix_of(0.0, 0.0);
  if (const double* bare = std::get_if<double>(entry)) return mix_of(*bare, 0.0);
  const auto& actions = std::get<ActionFrequencies>(*entry);
  // Both re-raise sizes count as raise: 4bet 0.2, allin 0.1 and call 0.3 leave fold 0.4.
  return mix_of(actions.get("4bet") + actions.get("allin"), actions.get("call"));
}

}  // namespace

std::optional<ActionMix> gto_action_mix(std::string_view decision_type, std::string_view position,
                                        std::string_view opponent_position, std::string_view hand) {
  if (decision_type == DECISION_VS_OPEN) return vs_open(position, opponent_position, hand);
  if (decision_type == DECISION_FACING_3BET_AFTER_OPEN)
    return facing_3bet(position, opponent_position, hand);
  return std::nullopt;
}

}  // namespace quillrake::core::coaching
