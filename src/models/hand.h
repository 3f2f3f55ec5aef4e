#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/iso_datetime.h"

namespace quillrake::models {

/// Text form of one card: a rank character of RANK_CHARS (card_utils.h) then a suit symbol of
/// ♣ ♦ ♥ ♠ ("T♥").
using DisplayCard = std::string;

/// The nine action texts of the action log.
namespace ActionKind {
inline constexpr std::string_view POST_SB = "Post SB";
inline constexpr std::string_view POST_BB = "Post BB";
inline constexpr std::string_view FOLD = "Fold";
inline constexpr std::string_view CHECK = "Check";
inline constexpr std::string_view CALL = "Call";
inline constexpr std::string_view BET = "Bet";
inline constexpr std::string_view RAISE = "Raise";
inline constexpr std::string_view ALLIN = "Allin";
inline constexpr std::string_view UNCALLED_RETURN = "Uncalled Return";
}  // namespace ActionKind

namespace Street {
inline constexpr std::string_view PREFLOP = "PREFLOP";
inline constexpr std::string_view FLOP = "FLOP";
inline constexpr std::string_view TURN = "TURN";
inline constexpr std::string_view RIVER = "RIVER";
}  // namespace Street

/// A name-keyed map that keeps insertion order (the order is visible in the JSON form).
class NameAmounts {
 public:
  using Entry = std::pair<std::string, double>;

  /// The amount for `name`, or nullptr when the name is absent.
  const double* find(std::string_view name) const {
    for (const auto& e : entries_)
      if (e.first == name) return &e.second;
    return nullptr;
  }
  double* find(std::string_view name) {
    for (auto& e : entries_)
      if (e.first == name) return &e.second;
    return nullptr;
  }
  /// The amount for `name`, 0 when absent.
  double get(std::string_view name, double fallback = 0.0) const {
    const double* v = find(name);
    return v ? *v : fallback;
  }
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  /// Sets the amount, appending a new name at the end.
  void set(std::string_view name, double amount) {
    if (double* v = find(name)) {
      *v = amount;
    } else {
      entries_.emplace_back(std::string(name), amount);
    }
  }
  /// Adds to the amount (a new name starts from 0).
  void add(std::string_view name, double amount) {
    if (double* v = find(name)) {
      *v += amount;
    } else {
      entries_.emplace_back(std::string(name), amount);
    }
  }
  bool erase(std::string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->first == name) {
        entries_.erase(it);
        return true;
      }
    return false;
  }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }
  bool operator==(const NameAmounts&) const = default;

 private:
  std::vector<Entry> entries_;
};

/// One seated player of one hand.
struct Player {
  std::string name;
  std::optional<int> seat;
  /// Chips in front of the player when the hand began, in the hand's `currency` (US dollars
  /// after import).
  std::optional<double> stack;
  /// Known hole cards (dealt to the hero, shown, mucked face up); empty when unknown.
  std::vector<DisplayCard> hole_cards;
  bool operator==(const Player&) const = default;
};

/// One entry of the action log. A Raise amount is the new street total, an Uncalled Return what
/// goes back; every other amount is what the action adds. Fold and Check carry none. Amounts are
/// in the hand's `currency`.
struct Action {
  std::string street;
  std::string player;
  std::string action;
  std::optional<double> amount;
  bool operator==(const Action&) const = default;
};

/// One hand as read from any format; parsers fill it, the USD conversion rewrites its money once.
/// Money fields (blinds, stacks, action amounts, pot, rake, winnings) are in the currency that
/// `currency` names: the printed symbol as a parser leaves the hand, US dollars ("$") after the
/// conversion, which every imported hand has been through. A tournament hand's are chips under
/// the currency "$", so the conversion leaves them as they are.
struct Hand {
  std::string hand_id;
  std::string game_type = "Texas Hold'em";
  /// Symbol of the money fields' currency: as printed ("£", "€", "$"), "$" once converted.
  std::string currency = "£";
  /// In `currency`; absent when the file states none.
  std::optional<double> small_blind;
  std::optional<double> big_blind;
  /// The printed currency and blinds, kept by the conversion; absent before it.
  std::optional<std::string> native_currency;
  std::optional<double> native_small_blind;
  std::optional<double> native_big_blind;
  std::optional<base::DateTime> played_at;
  std::optional<std::string> table_name;
  std::optional<int> table_size;
  std::optional<int> button_seat;
  std::vector<Player> players;
  std::vector<DisplayCard> board;
  std::vector<Action> actions;
  /// The pot and the rake as the file states them, in `currency`.
  std::optional<double> total_pot;
  std::optional<double> rake;
  /// Gross amount each player collected, all pots and boards summed, in `currency`.
  NameAmounts winnings;
  /// Total commitment as the Grosvenor XML file states it, in pounds as printed (never
  /// converted); nothing else fills or reads it.
  NameAmounts invested;
  std::optional<std::string> raw_text;
  std::optional<std::string> source;
  std::vector<std::string> unmatched_lines;
  std::string session_type = "cash";
  std::optional<std::string> tournament_id;
  /// A tournament's buy-in and fee in the printed currency, never converted; absent for cash.
  std::optional<double> buy_in;
  std::optional<double> fee;

  /// The date part of `played_at`.
  std::optional<base::Date> played_date() const {
    if (!played_at) return std::nullopt;
    return played_at->date();
  }
  bool operator==(const Hand&) const = default;
};

}  // namespace quillrake::models
