/*
 * Turns the seat numbers of a hand into position labels and compares players by postflop order.
 * assign_positions builds the name-to-label map from the hand; has_position_on and is_last_to_act
 * then work from that map alone, turning each name into a rank through rank_of and postflop_rank.
 * A name without a label gives no rank, which ends as false in the first and nullopt in the
 * second.
 */
#include "models/positions.h"

#include <algorithm>
#include <vector>

namespace quillrake::models {

std::span<const std::string_view> position_labels(size_t seated) {
  if (seated >= POSITION_LABELS.size()) return {};
  return POSITION_LABELS[seated];
}

std::optional<int> postflop_rank(std::string_view label) {
  for (const auto& [name, rank] : POSTFLOP_RANK)
    if (name == label) return rank;
  return std::nullopt;
}

PositionMap assign_positions(const Hand& hand) {
  PositionMap positions;
  if (!hand.button_seat) return positions;
  std::vector<int> seats;
  for (const Player& p : hand.players)
    if (p.seat) seats.push_back(*p.seat);
  std::sort(seats.begin(), seats.end());
  const auto labels = position_labels(seats.size());
  if (labels.empty()) return positions;
  const auto button = std::find(seats.begin(), seats.end(), *hand.button_seat);
  if (button == seats.end()) return positions;
  // With seats 1, 3 and 5 and the button on 3, the order becomes 3, 5, 1, which the labels match
  // as BTN, SB, BB.
  std::rotate(seats.begin(), button, seats.end());
  for (const Player& p : hand.players) {
    if (!p.seat) continue;
    const auto at = std::find(seats.begin(), seats.end(), *p.seat);
    positions[p.name] = std::string(labels[static_cast<size_t>(at - seats.begin())]);
  }
  return positions;
}

namespace {
std::optional<int> rank_of(const PositionMap& positions, std::string_view name) {
  const auto it = positions.find(name);
  if (it == positions.end()) return std::nullopt;
  return postflop_rank(it->second);
}
}  // namespace

bool has_position_on(const PositionMap& positions, std::string_view player,
                     std::string_view other) {
  const auto mine = rank_of(positions, player);
  const auto theirs = rank_of(positions, other);
  return mine && theirs && *mine > *theirs;
}

std::optional<bool> is_last_to_act(const PositionMap& positions, std::string_view player,
                                   std::span<const std::string> live_players) {
  const auto mine = rank_of(positions, player);
  if (!mine) return std::nullopt;
  bool last = true;
  for (const std::string& name : live_players) {
    if (name == player) continue;
    const auto theirs = rank_of(positions, name);
    // One unranked live player makes the answer unknown even after `last` has turned false, so the
    // loop must not stop early on a higher rank.
    if (!theirs) return std::nullopt;
    if (*theirs >= *mine) last = false;
  }
  return last;
}

}  // namespace quillrake::models
