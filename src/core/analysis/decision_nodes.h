#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/board_classifiers.h"
#include "models/decision_node.h"
#include "models/hand.h"

// The node walk: one DecisionNode per voluntary action of a player with a position.

namespace quillrake::core::analysis {

/// Version of the node walk and the board and hand classifiers; stored nodes of another version
/// are stale and rebuilt.
inline constexpr int NODES_VERSION = 3;

/// The hand's nodes in action order, street by street; empty when the big blind is absent, zero
/// or negative, or no positions can be assigned. With `players`, only their nodes are returned,
/// their `order` values staying those of the whole walk.
std::vector<models::DecisionNode> extract_nodes(
    const models::Hand& hand,
    const std::optional<std::set<std::string, std::less<>>>& players = std::nullopt);

/// Raises among one street's actions that lift the bet: a "Raise" or "Allin" whose new total
/// exceeds the current bet by more than 1e-9 (a Raise's absent or zero amount keeps the player's
/// total). The walk's own count takes every Raise; this one, used for the pot type, does not.
int preflop_raises_from(std::span<const models::Action> actions);

/// "rfi", "vs_limp", "vs_open", "squeeze_spot", "vs_3bet" or "vs_4bet+" from the raises and
/// callers before a preflop node; nullopt for a postflop node.
std::optional<std::string> preflop_node_type(const models::DecisionNode& node);

}  // namespace quillrake::core::analysis
