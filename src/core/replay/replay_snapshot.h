#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/replay/replay_events.h"
#include "core/replay/replay_format.h"
#include "models/hand.h"

// What the table looks like after a number of replay steps: pot, stacks, bets of the street,
// board, folds, visible cards, statuses, winners and the action log. All the replayer's pot,
// stack and fold logic lives here; the page only draws the results.
namespace quillrake::core::replay {

/// What a seat shows: two backs, nothing (folded), or faces.
struct SeatCards {
  enum class Kind { back, folded, faces };
  Kind kind = Kind::back;
  std::vector<models::DisplayCard> faces;
  bool operator==(const SeatCards&) const = default;
};

enum class StatusKind { normal, fold };

struct SeatState {
  bool folded = false;
  /// The last step applied is an action of this player.
  bool active = false;
  /// Starting stack (0 when unknown) less everything this player moved into the pot.
  double stack = 0.0;
  SeatCards cards;
  /// What the player's win steps applied so far add up to; absent before the first.
  std::optional<double> winner_amount;
  /// The label of the player's latest action or the description of the latest show.
  std::string status_text;
  StatusKind status_kind = StatusKind::normal;
  bool operator==(const SeatState&) const = default;
};

struct ReplaySnapshot {
  double pot = 0.0;
  /// "Pot: " and the formatted pot.
  std::string pot_text;
  std::vector<models::DisplayCard> board;
  /// Chips each player has put in since the last street or win step.
  models::NameAmounts street_committed;
  /// One line per step applied, joined by line feeds.
  std::string log_text;
  /// One entry per player of the hand record, in record order.
  std::vector<std::pair<std::string, SeatState>> seats;

  /// The seat of `name`, or nullptr.
  const SeatState* seat(std::string_view name) const;
};

/// Which cards the table reveals.
struct CardVisibility {
  /// Opponents' cards from show steps.
  bool show_known_hole_cards = true;
  /// The hero's own hole cards.
  bool show_hero_cards = true;
};

/// Applies replay steps one at a time, so every snapshot of a hand costs one pass.
class SnapshotWalker {
 public:
  SnapshotWalker(const models::Hand& hand, std::string hero, CardVisibility visibility,
                 AmountUnit unit);

  /// Applies the next step (`events` must be the ones the snapshots are taken of).
  void apply(const ReplayEvent& event);
  /// The table as it stands now, with `last` the step applied last (nullptr before the first).
  ReplaySnapshot snapshot(const ReplayEvent* last) const;

  /// The formatting the walker uses for this hand.
  std::string format(double amount) const;

 private:
  struct Seat {
    std::string name;
    double stack = 0.0;
    bool folded = false;
    bool shown = false;
    std::optional<double> won;
    std::string status_text;
    StatusKind status_kind = StatusKind::normal;
    const std::vector<models::DisplayCard>* hole_cards = nullptr;
  };
  Seat* find_seat(std::string_view name);
  void add_log_line(const std::string& line);

  const models::Hand& hand_;
  std::string hero_;
  CardVisibility visibility_;
  AmountUnit unit_;
  double pot_ = 0.0;
  std::vector<models::DisplayCard> board_;
  models::NameAmounts street_;
  std::string log_;
  std::vector<Seat> seats_;
};

/// The table after steps 0 to `idx` of `events` (idx -1: before the first), amounts in `unit`.
ReplaySnapshot compute_snapshot(const models::Hand& hand, std::span<const ReplayEvent> events,
                                int idx, std::string_view hero, bool show_known_hole_cards,
                                bool show_hero_cards, AmountUnit unit);

/// compute_snapshot in the unit the settings store holds now.
ReplaySnapshot compute_snapshot(const models::Hand& hand, std::span<const ReplayEvent> events,
                                int idx, std::string_view hero, bool show_known_hole_cards,
                                bool show_hero_cards = true);

}  // namespace quillrake::core::replay
