#pragma once

#include <optional>
#include <string>

namespace quillrake::models {

/// One voluntary action (fold, check, call, bet, raise, all-in) of one player with a position,
/// with the context the leak engine, Focus and drills group decisions by. Money ratios are in big
/// blinds or pot fractions; "postflop only" fields keep their defaults on preflop nodes.
struct DecisionNode {
  std::string hand_id;
  std::string player;
  /// "PREFLOP", "FLOP", "TURN" or "RIVER".
  std::string street;
  std::optional<std::string> position;
  /// "F", "X", "C", "B" or "R".
  std::string action;
  /// Preflop only: raises before this action.
  int pf_raises_before = 0;
  /// Preflop only: calls since the last raise (before any raise: the limps).
  int pf_callers_before = 0;
  /// Preflop only: position of the last raiser before this action.
  std::optional<std::string> pf_raiser_pos;
  /// Preflop only: the first raise's street total in big blinds.
  std::optional<double> open_size_bb;
  /// Postflop only: "limped", "srp", "3bet" or "4bet".
  std::optional<std::string> pot_type;
  /// Postflop only: the actor made the last preflop raise.
  bool pf_aggressor = false;
  /// Players still in when the actor acts, the actor included.
  int n_live = 0;
  /// Postflop only: the actor acts after every other live player.
  std::optional<bool> is_ip;
  /// "none", "bet" or "raise".
  std::string facing = "none";
  /// Size of the bet or raise faced over the pot it was made into.
  std::optional<double> facing_frac;
  /// The actor's own bet or postflop raise over the pot.
  std::optional<double> size_frac;
  /// A raise's new total over the bet it raised.
  std::optional<double> raise_mult;
  /// Pot before the action in big blinds.
  double pot_bb = 0.0;
  /// The actor's remaining stack over the pot before the action; absent when the stack is
  /// unknown or the pot is empty.
  std::optional<double> spr;
  /// The actor's letters earlier on this street.
  std::string street_line;
  /// The actor's letters of earlier streets, one group per street, joined by "|".
  std::string prior_line;
  /// Postflop only: who made the previous street's last bet or raise: "none", "self", "other".
  std::string prev_aggressor = "none";
  /// Postflop only: the actor's own size fraction on the previous street.
  std::optional<double> prev_bet_frac;
  /// Postflop only: flop texture class, suits, connectedness and high card.
  std::optional<std::string> board_class;
  std::optional<std::string> flop_suits;
  std::optional<std::string> flop_connect;
  std::optional<std::string> flop_high;
  /// Turn and river only: what the new card did.
  std::optional<std::string> new_card;
  /// Postflop only, cards known: strength class of the holding on this street's board.
  std::optional<std::string> strength;
  /// Starting-hand notation such as "AKs", cards known.
  std::optional<std::string> hole;
  /// The action kind is "Allin".
  bool all_in = false;
  /// The actor's result of the whole hand in big blinds.
  double profit_bb = 0.0;
  /// The actor's two hole cards are known (not whether the hand reached a showdown).
  bool showdown = false;
  /// Position of the node among all nodes of the hand, from 0, in action order.
  int order = 0;

  bool operator==(const DecisionNode&) const = default;
};

}  // namespace quillrake::models
