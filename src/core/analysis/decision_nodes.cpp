/*
 * Replays a hand once, street by street, and records the situation just before each voluntary
 * action together with the action's size. Each action is handled in a fixed order: posts and
 * returns only move money, then the node is built from the state so far, and only then are the
 * bet, the letters, the folds and the money updated. At the end of a street the unmatched excess
 * is taken back and the pot carried on. Profit is filled in after the last street, when the
 * invested amounts are final, and the player filter comes last.
 */
#include "core/analysis/decision_nodes.h"

#include <algorithm>
#include <array>
#include <map>

#include "base/rounding.h"
#include "core/analysis/chip_accounting.h"
#include "core/analysis/hand_facts.h"
#include "core/analysis/name_map.h"
#include "core/analysis/showdown_flags.h"
#include "models/positions.h"

namespace quillrake::core::analysis {

namespace {

using models::Action;
using models::DecisionNode;
using models::Hand;
namespace AK = models::ActionKind;

// Money totals are sums of doubles, so a difference this small counts as equal.
constexpr double EPS = 1e-9;

constexpr std::array<std::pair<std::string_view, size_t>, 3> BOARD_COUNT = {{
    {"FLOP", 3},
    {"TURN", 4},
    {"RIVER", 5},
}};

// A higher number acts later after the flop. BTN and BTN/SB share the last place.
constexpr std::array<std::pair<std::string_view, int>, 7> POSTFLOP_ORDER = {{
    {"SB", 0},
    {"BB", 1},
    {"UTG", 2},
    {"MP", 3},
    {"CO", 4},
    {"BTN", 5},
    {"BTN/SB", 5},
}};

// Allin is missing because its letter depends on the current bet. A kind that ends up without a
// letter gets no node.
constexpr std::array<std::pair<std::string_view, char>, 5> LETTER = {{
    {"Fold", 'F'},
    {"Check", 'X'},
    {"Call", 'C'},
    {"Bet", 'B'},
    {"Raise", 'R'},
}};

// Kinds whose amount is added to the player's total; a Raise states the new total instead and is
// handled apart.
constexpr std::array<std::string_view, 5> MONEY_IN = {"Post SB", "Post BB", "Call", "Bet", "Allin"};

size_t board_count(std::string_view street) {
  for (const auto& [name, n] : BOARD_COUNT)
    if (name == street) return n;
  return 0;
}

int postflop_order(const std::optional<std::string>& label) {
  if (!label) return 0;
  for (const auto& [name, v] : POSTFLOP_ORDER)
    if (name == *label) return v;
  return 0;
}

// Positions never fail the walk: an unreadable table simply has none.
models::PositionMap safe_positions(const Hand& hand) {
  try {
    return models::assign_positions(hand);
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<std::string> position_of(const models::PositionMap& positions,
                                       std::string_view player) {
  auto it = positions.find(player);
  if (it == positions.end()) return std::nullopt;
  return it->second;
}

double total_of(const models::NameAmounts& m) {
  double s = 0;
  for (const auto& [name, v] : m) s += v;
  return s;
}

// Empty groups keep their place between the bars, so a group's position tells which played street
// it belongs to.
std::string join_groups(const std::vector<std::string>& groups) {
  std::string out;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) out += '|';
    out += groups[i];
  }
  return out;
}

}  // namespace

// Totals are rebuilt from the posts on. With blinds 1 and 2, a Raise to 6 and an Allin of 20 from
// a player with nothing in give 2; an Allin of 5 against that 20 adds to its player's total but is
// not counted.
int preflop_raises_from(std::span<const Action> actions) {
  models::NameAmounts totals;
  double current_bet = 0;
  int raises = 0;
  for (const Action& a : actions) {
    const double prior = totals.get(a.player);
    double total = 0;
    if (a.action == AK::RAISE) {
      total = a.amount && *a.amount != 0 ? *a.amount : prior;
    } else if (std::find(MONEY_IN.begin(), MONEY_IN.end(), a.action) != MONEY_IN.end()) {
      total = prior + a.amount.value_or(0.0);
    } else {
      continue;
    }
    if ((a.action == AK::RAISE || a.action == AK::ALLIN) && total > current_bet + EPS) ++raises;
    totals.set(a.player, total);
    current_bet = std::max(current_bet, total);
  }
  return raises;
}

// The walk resets the caller count at each raise, so `c` holds the callers since the last one: one
// raise and one caller give "squeeze_spot". From two raises on, callers no longer matter.
std::optional<std::string> preflop_node_type(const DecisionNode& node) {
  if (node.street != models::Street::PREFLOP) return std::nullopt;
  const int r = node.pf_raises_before;
  const int c = node.pf_callers_before;
  if (r == 0) return c == 0 ? "rfi" : "vs_limp";
  if (r == 1) return c == 0 ? "vs_open" : "squeeze_spot";
  if (r == 2) return "vs_3bet";
  return "vs_4bet+";
}

std::vector<DecisionNode> extract_nodes(
    const Hand& hand, const std::optional<std::set<std::string, std::less<>>>& players) {
  // Every amount in the nodes is divided by the big blind, so it has to be positive.
  if (!hand.big_blind || *hand.big_blind <= 0) return {};
  const double bb = *hand.big_blind;
  const models::PositionMap positions = safe_positions(hand);
  if (positions.empty()) return {};

  // Unknown stacks count 0 in the investment arithmetic, but such a player gets no SPR.
  NameMap<std::optional<double>> stacks;
  NameMap<std::vector<models::DisplayCard>> holdings;
  NameMap<std::vector<std::string>> lines;
  for (const models::Player& p : hand.players) {
    stacks[p.name] = p.stack;
    // Players without exactly two known cards have no entry, which later leaves their strength and
    // hole notation unset.
    if (p.hole_cards.size() == 2) holdings[p.name] = p.hole_cards;
    // Creates an empty entry, so that a player who does not act still gets a group for each played
    // street.
    lines[p.name];
  }
  const std::optional<FlopTexture> texture = flop_texture(hand.board);
  models::NameAmounts invested;
  std::vector<std::string> folded;
  auto is_folded = [&](std::string_view name) {
    return std::find(folded.begin(), folded.end(), name) != folded.end();
  };
  // Money from finished streets, after any excess was taken back; the current street's part is in
  // `commit`.
  double pot_earlier = 0;
  std::map<std::pair<std::string, size_t>, double> own_frac;  // (player, street index)
  std::array<std::optional<std::string>, 4> aggressor;
  std::optional<std::string> last_pf_raiser;
  std::optional<std::string> pot_type;
  int counter = 0;
  std::vector<DecisionNode> nodes;

  for (size_t si = 0; si < nodes::STREETS.size(); ++si) {
    const std::string_view street = nodes::STREETS[si];
    std::vector<Action> acts;
    for (const Action& a : hand.actions)
      if (a.street == street) acts.push_back(a);
    // A street without actions leaves no group in the lines and no aggressor, so the next street
    // reads its previous aggressor as "none".
    if (acts.empty()) continue;
    const bool preflop = si == 0;

    models::NameAmounts commit;
    double current_bet = 0;
    double last_bet_size = 0;
    std::optional<double> last_bet_pot;
    int raises = 0;
    int callers = 0;
    std::optional<std::string> raiser_pos;
    std::optional<double> open_size;
    std::optional<std::string> street_aggressor;
    NameMap<std::string> letters;
    // A seat with no entry in the log is sitting out: it holds a position but is never live.
    std::vector<std::string> live;
    for (const models::Player& p : hand.players)
      if (positions.count(p.name) && !is_folded(p.name) && has_log_entry(hand, p.name))
        live.push_back(p.name);
    // The smaller count keeps the span inside a board that is shorter than the street would show.
    const size_t shown = std::min(board_count(street), hand.board.size());
    const std::span<const models::DisplayCard> board_now(hand.board.data(), shown);
    const std::optional<std::string> prev_aggr = preflop ? std::nullopt : aggressor[si - 1];
    const std::optional<std::string> new_card = new_card_class(hand.board, street);

    for (const Action& a : acts) {
      const std::optional<std::string> pos = position_of(positions, a.player);
      if (!pos) continue;
      const double prior = commit.get(a.player);
      const double pot_before = pot_earlier + total_of(commit);
      const double to_call = std::max(0.0, current_bet - prior);
      const double amount = a.amount.value_or(0.0);

      // Posts set the bet to call but are not decisions: no node, no letter, no raise counted.
      if (a.action == AK::POST_SB || a.action == AK::POST_BB) {
        commit.set(a.player, prior + amount);
        invested.add(a.player, amount);
        current_bet = std::max(current_bet, prior + amount);
        continue;
      }
      // Taking the return off `commit` here means the settlement at the end of the street finds no
      // excess and does not subtract it again.
      if (a.action == AK::UNCALLED_RETURN) {
        commit.set(a.player, prior - amount);
        invested.add(a.player, -amount);
        continue;
      }

      double total = prior;
      double added = 0;
      // A raise gives the new street total: with 1 already in, Raise 6 adds 5. Call, Bet and Allin
      // give the chips added.
      if (a.action == AK::RAISE) {
        total = a.amount.value_or(prior);
        added = total - prior;
      } else if (a.action == AK::CALL || a.action == AK::BET || a.action == AK::ALLIN) {
        added = amount;
        total = prior + added;
      }

      char letter = 0;
      if (a.action == AK::ALLIN) {
        // An all-in is named by its effect: against a bet of 10, a total of 25 is a raise and a
        // total of 8 a call; with no bet yet it is a bet.
        letter = total > current_bet + EPS ? (current_bet > 0 ? 'R' : 'B') : 'C';
      } else {
        for (const auto& [k, l] : LETTER)
          if (k == a.action) letter = l;
      }
      if (letter == 0) continue;

      // Taken before this action is applied, so a player who folds now is still counted.
      std::vector<std::string> live_now;
      for (const std::string& name : live)
        if (!is_folded(name)) live_now.push_back(name);

      DecisionNode n;
      n.hand_id = hand.hand_id;
      n.player = a.player;
      n.street = std::string(street);
      n.position = pos;
      n.action = std::string(1, letter);
      // Numbered across all players, so nodes left after filtering by player can have gaps.
      n.order = counter++;
      n.pot_bb = base::round_to(pot_before / bb, 2);
      const std::optional<double>* stack = stacks.find(a.player);
      // Stack left before the action over the pot before it: a stack of 100 with 4 invested into a
      // pot of 12 gives 8.
      if (pot_before > 0 && stack && stack->has_value())
        n.spr = base::round_to((**stack - invested.get(a.player)) / pot_before, 2);
      n.n_live = static_cast<int>(live_now.size());
      // Holds only the earlier letters of this street; the current one is appended after the node
      // is stored.
      if (const std::string* l = letters.find(a.player)) n.street_line = *l;
      if (const auto* groups = lines.find(a.player)) n.prior_line = join_groups(*groups);
      n.all_in = a.action == AK::ALLIN;
      const std::vector<models::DisplayCard>* cards = holdings.find(a.player);
      n.showdown = cards != nullptr;

      if (preflop) {
        n.pf_raises_before = raises;
        n.pf_callers_before = callers;
        n.pf_raiser_pos = raiser_pos;
        if (open_size) n.open_size_bb = base::round_to(*open_size / bb, 2);
        // Judged by the raise count and not by the amount to call, because the blinds alone leave
        // most players something to call.
        n.facing = raises == 0 ? "none" : raises == 1 ? "bet" : "raise";
      } else {
        const int mine = postflop_order(pos);
        // In position means acting after every other live player. An equal place counts against
        // it.
        bool ip = true;
        for (const std::string& other : live_now)
          if (other != a.player && postflop_order(position_of(positions, other)) >= mine)
            ip = false;
        n.is_ip = ip;
        n.pot_type = pot_type;
        n.pf_aggressor = last_pf_raiser && *last_pf_raiser == a.player;
        n.prev_aggressor = !prev_aggr ? "none" : *prev_aggr == a.player ? "self" : "other";
        // Looks only at the street directly before. `si` is at least 1 here, so the subtraction
        // cannot wrap.
        if (auto it = own_frac.find({a.player, si - 1}); it != own_frac.end())
          n.prev_bet_frac = it->second;
        if (texture) {
          n.board_class = texture->board_class;
          n.flop_suits = texture->suits;
          n.flop_connect = texture->connect;
          n.flop_high = texture->high;
        }
        n.new_card = new_card;
        // The street's opening bet raises the count to 1 as well, so a real raise starts at 2.
        if (to_call > 0) n.facing = raises <= 1 ? "bet" : "raise";
        if (cards) n.strength = hand_strength(*cards, board_now);
      }
      // Uses the size and pot stored with the last bet or raise. Before the first preflop raise
      // there is none, and the field stays unset.
      if (to_call > 0 && last_bet_pot && *last_bet_pot != 0)
        n.facing_frac = base::round_to(last_bet_size / *last_bet_pot, 3);
      if (cards) n.hole = facts::hole_notation(*cards);

      if (letter == 'B' && pot_before > 0) n.size_frac = base::round_to(added / pot_before, 3);
      if (letter == 'R' && current_bet > 0) {
        n.raise_mult = base::round_to(total / current_bet, 2);
        // A raise is measured as if the player called first. With 10 in the pot and a bet of 5, a
        // raise to 20 from nothing makes the pot called 20 and the fraction (20 - 5) / 20 = 0.75,
        // with a multiple of 4.
        const double pot_called = pot_before + to_call;
        if (!preflop && pot_called != 0)
          n.size_frac = base::round_to((total - current_bet) / pot_called, 3);
      }

      // A later sizing on the same street overwrites the earlier one. It is read before the node
      // is moved into the list.
      if (n.size_frac) own_frac[{a.player, si}] = *n.size_frac;
      nodes.push_back(std::move(n));
      letters[a.player] += letter;

      if (letter == 'B' || letter == 'R') {
        if (letter == 'B') {
          last_bet_pot = pot_before;
          last_bet_size = added;
        } else {
          // Same pot and size as in the raiser's own fraction, so the next player faces the 0.75
          // the raiser was given. Both must be worked out before `current_bet` changes.
          last_bet_pot = pot_before + (current_bet - prior);
          last_bet_size = total - current_bet;
        }
        if (preflop) {
          // Only the first raise sets the open size; re-raises leave it alone.
          if (raises == 0) open_size = total;
          ++raises;
          callers = 0;
          raiser_pos = pos;
          last_pf_raiser = a.player;
        } else {
          ++raises;
        }
        street_aggressor = a.player;
        current_bet = total;
      } else if (letter == 'C') {
        ++callers;
      } else if (letter == 'F') {
        // Kept for the whole hand, so the player is also left out of the live list on later
        // streets.
        folded.push_back(a.player);
      }
      commit.set(a.player, total);
      invested.add(a.player, added);
    }

    // An excess nobody matched goes back to its owner.
    if (commit.size() >= 2) {
      const models::NameAmounts::Entry* top = nullptr;
      for (const auto& e : commit)
        if (!top || e.second > top->second) top = &e;
      double second = 0;
      bool first_other = true;
      for (const auto& e : commit)
        if (&e != top) {
          second = first_other ? e.second : std::max(second, e.second);
          first_other = false;
        }
      // With 50 against a top call of 20, the owner gets 30 back and both street totals are 20.
      // Name and excess are copied first because `top` points into `commit`, which is about to
      // change.
      if (top->second - second > EPS) {
        const std::string owner = top->first;
        const double excess = top->second - second;
        commit.set(owner, second);
        invested.add(owner, -excess);
      }
    }
    // Runs after all the actions, so a node's prior line covers only the streets before its own.
    for (auto& [name, groups] : lines) {
      const std::string* l = letters.find(name);
      groups.push_back(l ? *l : std::string());
    }
    aggressor[si] = street_aggressor;
    // Must follow the settlement, or the returned excess would swell the next street's pot.
    pot_earlier += total_of(commit);
    if (preflop) {
      const int r = preflop_raises_from(acts);
      pot_type = r == 0 ? "limped" : r == 1 ? "srp" : r == 2 ? "3bet" : "4bet";
    }
  }

  // The result of the whole hand, so all nodes of one player carry the same profit.
  for (DecisionNode& n : nodes)
    n.profit_bb = base::round_to((hand.winnings.get(n.player) - invested.get(n.player)) / bb, 2);
  // Filtering waits until here because pot, bets and live players depend on everybody's actions.
  if (players) {
    std::erase_if(nodes, [&](const DecisionNode& n) { return !players->contains(n.player); });
  }
  return nodes;
}

}  // namespace quillrake::core::analysis
