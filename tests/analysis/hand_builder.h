#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "models/hand.h"

namespace quillrake::test {

/// Builds small hands for analysis tests without going through a parser.
///
///   Hand h = HandBuilder().table({"BTN", "SB", "BB"}).post_blinds("SB", "BB")
///                .raise("BTN", 3).fold("SB").call("BB", 2)
///                .flop({"A♠", "7♦", "2♣"}).check("BB").bet("BTN", 4).fold("BB")
///                .build();
///
/// Actions go to the current street, "PREFLOP" until flop(), turn() or river() (or street())
/// moves on; those also deal the given board cards. Amounts follow the log's convention: a
/// raise is the new street total, everything else what the action adds.
class HandBuilder {
 public:
  HandBuilder() {
    hand_.hand_id = "test-1";
    small_blind(0.5).big_blind(1.0);
  }

  HandBuilder& id(std::string hand_id) {
    hand_.hand_id = std::move(hand_id);
    return *this;
  }
  HandBuilder& small_blind(double amount) {
    hand_.small_blind = amount;
    return *this;
  }
  HandBuilder& big_blind(double amount) {
    hand_.big_blind = amount;
    return *this;
  }
  HandBuilder& no_big_blind() {
    hand_.big_blind.reset();
    return *this;
  }

  /// Seats the named players in seats 1, 2, ... in list order with the button in `button`
  /// (seat 1 by default). Naming players after their positions keeps tests readable: with the
  /// button on seat 1, {"BTN", "SB", "BB", "UTG", "MP", "CO"} are their own labels.
  HandBuilder& table(std::initializer_list<std::string_view> names, int button = 1) {
    int seat_no = 1;
    for (auto n : names) seat(std::string(n), seat_no++);
    hand_.button_seat = button;
    return *this;
  }
  /// Adds one seated player (`seat_no` absent: a player listed without a seat number).
  HandBuilder& seat(std::string name, std::optional<int> seat_no, double stack = 100.0) {
    models::Player p;
    p.name = std::move(name);
    p.seat = seat_no;
    p.stack = stack;
    hand_.players.push_back(std::move(p));
    return *this;
  }
  HandBuilder& button(std::optional<int> seat_no) {
    hand_.button_seat = seat_no;
    return *this;
  }
  HandBuilder& hole(std::string_view name, std::initializer_list<std::string> cards) {
    for (auto& p : hand_.players)
      if (p.name == name) p.hole_cards.assign(cards);
    return *this;
  }

  /// Moves later actions to `street_name` without dealing cards.
  HandBuilder& street(std::string_view street_name) {
    street_ = street_name;
    return *this;
  }
  HandBuilder& flop(std::initializer_list<std::string> cards) {
    deal(cards);
    return street(models::Street::FLOP);
  }
  HandBuilder& turn(std::string card) {
    hand_.board.push_back(std::move(card));
    return street(models::Street::TURN);
  }
  HandBuilder& river(std::string card) {
    hand_.board.push_back(std::move(card));
    return street(models::Street::RIVER);
  }
  /// Adds board cards without changing the street (a board run out after an all-in).
  HandBuilder& deal(std::initializer_list<std::string> cards) {
    hand_.board.insert(hand_.board.end(), cards);
    return *this;
  }

  /// Posts the hand's small and big blind for the two named players.
  HandBuilder& post_blinds(std::string_view sb, std::string_view bb) {
    return act(sb, models::ActionKind::POST_SB, hand_.small_blind.value_or(0.0))
        .act(bb, models::ActionKind::POST_BB, hand_.big_blind.value_or(0.0));
  }
  HandBuilder& post_sb(std::string_view p, double a) {
    return act(p, models::ActionKind::POST_SB, a);
  }
  HandBuilder& post_bb(std::string_view p, double a) {
    return act(p, models::ActionKind::POST_BB, a);
  }
  HandBuilder& fold(std::string_view p) { return act(p, models::ActionKind::FOLD, std::nullopt); }
  HandBuilder& check(std::string_view p) { return act(p, models::ActionKind::CHECK, std::nullopt); }
  HandBuilder& call(std::string_view p, double a) { return act(p, models::ActionKind::CALL, a); }
  HandBuilder& bet(std::string_view p, double a) { return act(p, models::ActionKind::BET, a); }
  /// `to` is the player's new total on the street.
  HandBuilder& raise(std::string_view p, double to) {
    return act(p, models::ActionKind::RAISE, to);
  }
  HandBuilder& allin(std::string_view p, double a) { return act(p, models::ActionKind::ALLIN, a); }
  HandBuilder& uncalled(std::string_view p, double a) {
    return act(p, models::ActionKind::UNCALLED_RETURN, a);
  }
  /// Any entry, for kinds or amounts the helpers above do not cover.
  HandBuilder& act(std::string_view p, std::string_view kind, std::optional<double> amount) {
    hand_.actions.push_back(
        models::Action{std::string(street_), std::string(p), std::string(kind), amount});
    return *this;
  }

  /// Gross amount collected by `p`.
  HandBuilder& win(std::string_view p, double amount) {
    hand_.winnings.add(p, amount);
    return *this;
  }

  models::Hand build() const { return hand_; }

 private:
  models::Hand hand_;
  std::string street_{models::Street::PREFLOP};
};

/// Names TEST_P cases after their `name` field (letters, digits and underscores only).
struct CaseName {
  template <typename P>
  std::string operator()(const ::testing::TestParamInfo<P>& param_info) const {
    return param_info.param.name;
  }
};

}  // namespace quillrake::test
