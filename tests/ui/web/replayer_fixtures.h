#pragma once

#include <string>
#include <vector>

#include "analysis/hand_builder.h"
#include "models/hand.h"

namespace quillrake::test {

/// Six seats with the hero in seat 3 and the button on seat 1: the hero folds preflop, Vil bets
/// the flop and takes the pot after a turn check.
inline models::Hand replayer_hand(const std::string& id = "101", const std::string& vil = "Vil") {
  models::Hand h = HandBuilder()
                       .id(id)
                       .table({"Btn", "Sb", "Hero", "Utg", vil, "Co"})
                       .small_blind(1)
                       .big_blind(2)
                       .hole("Hero", {"A♠", "K♠"})
                       .hole(vil, {"Q♦", "Q♣"})
                       .post_blinds("Sb", "Hero")
                       .fold("Utg")
                       .raise(vil, 6)
                       .fold("Co")
                       .call("Btn", 6)
                       .fold("Sb")
                       .fold("Hero")
                       .flop({"2♥", "7♦", "Q♠"})
                       .bet(vil, 8)
                       .call("Btn", 8)
                       .turn("3♣")
                       .check(vil)
                       .check("Btn")
                       .win(vil, 32)
                       .build();
  h.raw_text = vil + ": Shows [Qd Qc] three of a kind, Queens\n";
  h.played_at = base::DateTime{2024, 3, 5, 21, 7, 0, 0};
  h.table_size = 6;
  h.source = "pokerstars";
  return h;
}

/// A hand with players and no steps at all.
inline models::Hand stepless_hand() {
  models::Hand h = HandBuilder().id("200").table({"Hero", "Vil"}).build();
  h.players[0].hole_cards = {"9♥", "9♣"};
  return h;
}

}  // namespace quillrake::test
