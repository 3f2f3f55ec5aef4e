#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "models/hand.h"

// The board and holding vocabulary of the decision nodes: flop texture, what a turn or river
// card did, and how strong a known holding is. Every rule here is part of the stored nodes, so a
// change must raise NODES_VERSION.

namespace quillrake::core::analysis {

namespace nodes {
/// Street order of the node walk (the stat flags' STREETS holds the postflop streets only, so
/// this one lives in its own namespace).
inline constexpr std::array<std::string_view, 4> STREETS = {"PREFLOP", "FLOP", "TURN", "RIVER"};
}  // namespace nodes

/// Bet size buckets as (exclusive upper edge, name), a fraction of the pot.
inline constexpr std::array<std::pair<double, std::string_view>, 6> SIZE_BUCKETS = {{
    {0.3, "small"},
    {0.42, "third"},
    {0.6, "half"},
    {0.85, "two_thirds"},
    {1.15, "pot"},
    {1e300, "over"},
}};

/// Readable labels of the size buckets.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> SIZE_LABELS = {{
    {"small", "under 30% pot"},
    {"third", "about 1/3 pot"},
    {"half", "about 1/2 pot"},
    {"two_thirds", "2/3 to 3/4 pot"},
    {"pot", "about pot"},
    {"over", "overbet"},
}};

/// Size-bucket name of a pot fraction; nullopt when absent, zero or negative.
std::optional<std::string_view> size_bucket(std::optional<double> frac);

/// Texture of a flop as the decision nodes store it.
struct FlopTexture {
  /// "A", "K", "Q", "JT" (jack or ten high) or "low" (nine high or lower).
  std::string high;
  /// "mono", "twotone" or "rainbow".
  std::string suits;
  /// "paired", "connected", "semi" or "dry".
  std::string connect;
  /// One of "monotone", "paired", "broadway", "A-high dry", "A-high wet", "K-high dry",
  /// "K-high wet", "low connected", "low disconnected", "mid connected", "mid disconnected".
  std::string board_class;
  bool operator==(const FlopTexture&) const = default;
};

/// Texture of the first three cards; nullopt with fewer than three cards or an unknown card.
std::optional<FlopTexture> flop_texture(std::span<const models::DisplayCard> board);

/// What the turn or river card did: "pairs", "flush", "straight", "over" or "brick"; nullopt
/// for another street, a board shorter than the street shows, or an unknown card.
std::optional<std::string> new_card_class(std::span<const models::DisplayCard> board,
                                          std::string_view street);

/// Strength of a known holding on the cards visible on the node's street: "strong", "top",
/// "medium", "draw" or "air"; nullopt unless two hole cards and at least three board cards, all
/// of them known cards.
std::optional<std::string> hand_strength(std::span<const models::DisplayCard> hole,
                                         std::span<const models::DisplayCard> board);

}  // namespace quillrake::core::analysis
