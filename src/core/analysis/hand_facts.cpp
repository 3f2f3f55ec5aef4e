/*
 * Turns one hand log into the values filters select on: preflop roles and pot type, flop texture,
 * action letters, starting-hand notation and stack depths. hand_facts drives the rest:
 * preflop_summary replays the preflop actions, and the actors it finds narrow whose stacks
 * stack_facts compares. Street totals are rebuilt in log order, reading a raise's amount as the
 * new total and a call's as chips added. Missing or unknown data leaves an optional empty, and
 * players are matched by name.
 */
#include "core/analysis/hand_facts.h"

#include <algorithm>

#include "base/rounding.h"
#include "core/analysis/chip_accounting.h"
#include "core/analysis/hand_notation.h"

namespace quillrake::core::analysis::facts {

namespace {

using models::Action;
using models::Hand;
namespace AK = models::ActionKind;

// Start of the last UTF-8 code point: the suit is one character, a symbol or a letter.
size_t last_char_start(std::string_view card) {
  // The text must not be empty, or size() - 1 wraps around. Bytes of the form 10xxxxxx continue a
  // UTF-8 character, so the loop backs over them: in the four bytes of "A♠" it moves from 3 to 1.
  size_t pos = card.size() - 1;
  while (pos > 0 && (static_cast<unsigned char>(card[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

// Index in GRID_RANKS (0 for the ace), or nullopt for an unknown rank.
std::optional<size_t> rank_of(std::string_view card) {
  // One byte can't hold both rank and suit; the check also keeps empty text away from
  // last_char_start.
  if (card.size() < 2) return std::nullopt;
  std::string rank(card.substr(0, last_char_start(card)));
  for (char& c : rank)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // "10h" leaves "10", which becomes "T" and so index 4; a rank of any other length than one is
  // rejected below.
  if (rank == "10") rank = "T";
  if (rank.size() != 1) return std::nullopt;
  const int i = grid_index(rank[0]);
  if (i < 0) return std::nullopt;
  return static_cast<size_t>(i);
}

std::string_view suit_of(std::string_view card) { return card.substr(last_char_start(card)); }

// Looks for a logged fold, so a seated player without any preflop action counts as still in.
bool folded_preflop(const Hand& hand, std::string_view player) {
  return std::any_of(hand.actions.begin(), hand.actions.end(), [&](const Action& a) {
    return a.street == models::Street::PREFLOP && a.player == player && a.action == AK::FOLD;
  });
}

void add_tag(PreflopActors& actors, std::string_view player, std::string tag) {
  auto& tags = actors[player];
  if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
}

}  // namespace

std::optional<std::string> hole_notation(std::span<const std::string> cards) {
  if (cards.size() != 2 || cards[0].empty() || cards[1].empty()) return std::nullopt;
  auto r1 = rank_of(cards[0]);
  auto r2 = rank_of(cards[1]);
  if (!r1 || !r2) return std::nullopt;
  if (*r1 == *r2) return std::string(2, GRID_RANKS[*r1]);
  std::string out;
  // A smaller index is a higher rank, so min puts the higher card first: "9h" and "Kh" have
  // indexes 5 and 1 and give "K9s".
  out += GRID_RANKS[std::min(*r1, *r2)];
  out += GRID_RANKS[std::max(*r1, *r2)];
  out += suit_of(cards[0]) == suit_of(cards[1]) ? 's' : 'o';
  return out;
}

FlopFacts flop_texture(std::span<const models::DisplayCard> board) {
  if (board.size() < 3) return {};
  std::vector<size_t> ranks;
  std::vector<std::string_view> suits;
  for (size_t i = 0; i < 3; ++i) {
    if (board[i].empty()) return {};
    auto r = rank_of(board[i]);
    if (!r) return {};
    // Only distinct ranks and suits are kept, so their counts decide the texture: K♥ 7♥ 7♣ leaves
    // two of each, giving "twotone" and paired 1, with "K" as the high card.
    if (std::find(ranks.begin(), ranks.end(), *r) == ranks.end()) ranks.push_back(*r);
    const std::string_view s = suit_of(board[i]);
    if (std::find(suits.begin(), suits.end(), s) == suits.end()) suits.push_back(s);
  }
  FlopFacts f;
  f.suits = suits.size() == 3 ? "rainbow" : suits.size() == 2 ? "twotone" : "mono";
  f.paired = ranks.size() < 3 ? 1 : 0;
  const size_t top = *std::min_element(ranks.begin(), ranks.end());
  f.high = top <= 3 ? std::string(1, GRID_RANKS[top]) : std::string("low");
  return f;
}

PreflopSummary preflop_summary(const Hand& hand) {
  PreflopSummary out;
  models::NameAmounts committed;
  std::vector<std::string> folded;
  double current_bet = 0;
  int raises = 0;
  bool limped = false;
  for (const Action& a : hand.actions) {
    if (a.street != models::Street::PREFLOP) continue;
    const double amount = a.amount.value_or(0.0);
    // Blinds count towards the player's street total and set the bet to beat, but they are not
    // voluntary and earn no tag.
    if (a.action == AK::POST_SB || a.action == AK::POST_BB) {
      committed.add(a.player, amount);
      current_bet = std::max(current_bet, committed.get(a.player));
      continue;
    }
    if (a.action == AK::FOLD) {
      folded.push_back(a.player);
      continue;
    }
    if (a.action == AK::CHECK || a.action == AK::UNCALLED_RETURN) continue;
    const double bet_before = current_bet;
    const double before = committed.get(a.player);
    // With 2 already posted, a raise of 6 gives a total of 6, while a call of 4 gives 2 + 4 = 6. A
    // raise without an amount leaves the total unchanged.
    const double after = a.action == AK::RAISE ? a.amount.value_or(before) : before + amount;
    committed.set(a.player, after);
    std::string tag;
    if (is_raise_like(a.action, after, bet_before)) {
      ++raises;
      // The tag depends on how many raises came before; a fourth or later raise is still tagged
      // "4bet".
      tag = raises == 1 ? "open" : raises == 2 ? "3bet" : "4bet";
      current_bet = std::max(current_bet, after);
    } else if (raises == 0) {
      tag = "limp";
      limped = true;
    } else {
      tag = "call";
    }
    add_tag(out.actors, a.player, std::move(tag));
  }
  if (raises == 1) {
    out.pot_type = "srp";
  } else if (raises == 2) {
    out.pot_type = "3bet";
  } else if (raises >= 3) {
    out.pot_type = "4bet";
  } else if (limped) {
    out.pot_type = "limped";
  }

  for (const models::Player& p : hand.players) {
    const std::vector<std::string>* tags = out.actors.find(p.name);
    auto has = [&](std::string_view t) {
      return tags && std::find(tags->begin(), tags->end(), t) != tags->end();
    };
    // The strongest tag wins, whatever came later: open then call is "opener", limp then call is
    // "caller", and an opener who later folds stays "opener". "blind" is the fallback for a player
    // with neither a tag nor a fold, such as a big blind who checks.
    std::string role;
    if (has("4bet")) {
      role = "4bettor";
    } else if (has("3bet")) {
      role = "3bettor";
    } else if (has("open")) {
      role = "opener";
    } else if (has("call")) {
      role = "caller";
    } else if (has("limp")) {
      role = "limper";
    } else if (std::find(folded.begin(), folded.end(), p.name) != folded.end()) {
      role = "folded";
    } else {
      role = "blind";
    }
    out.roles[p.name] = std::move(role);
  }
  return out;
}

// Letters follow log order, so a check and then a call read "XC"; other action kinds, such as a
// returned bet, add nothing.
std::string street_line(const Hand& hand, std::string_view player, std::string_view street) {
  std::string line;
  for (const Action& a : hand.actions) {
    if (a.street != street || a.player != player) continue;
    if (a.action == AK::BET) {
      line += 'B';
    } else if (a.action == AK::RAISE || a.action == AK::ALLIN) {
      line += 'R';
    } else if (a.action == AK::CALL) {
      line += 'C';
    } else if (a.action == AK::CHECK) {
      line += 'X';
    } else if (a.action == AK::FOLD) {
      line += 'F';
    }
  }
  return line;
}

models::NameAmounts preflop_committed(const Hand& hand) {
  models::NameAmounts totals;
  for (const Action& a : hand.actions) {
    if (a.street != models::Street::PREFLOP) continue;
    if (a.action == AK::FOLD || a.action == AK::CHECK) continue;
    const double before = totals.get(a.player);
    if (a.action == AK::UNCALLED_RETURN) {
      totals.set(a.player, before - a.amount.value_or(0.0));
    } else if (a.action == AK::RAISE) {
      totals.set(a.player, a.amount.value_or(before));
    } else {
      totals.set(a.player, before + a.amount.value_or(0.0));
    }
  }
  // Chips that no opponent matched are not part of the pot: totals of 10 and 6 become 6 and 6.
  cap_largest_to_second(totals);
  return totals;
}

NameMap<StackFacts> stack_facts(const Hand& hand, const PreflopActors& actors) {
  NameMap<StackFacts> out;
  // Entries are made before the early return, so seated players have one even when a missing or
  // zero big blind rules out any depth.
  for (const models::Player& p : hand.players) out[p.name];
  const double bb = hand.big_blind.value_or(0.0);
  if (!hand.big_blind || bb <= 0) return out;

  auto stack_of = [&](std::string_view name) -> std::optional<double> {
    for (const models::Player& p : hand.players)
      if (p.name == name) return p.stack;
    return std::nullopt;
  };

  for (const models::Player& p : hand.players) {
    if (!p.stack) continue;
    std::optional<double> largest;
    auto consider = [&](std::optional<double> s) {
      if (s && (!largest || *s > *largest)) largest = s;
    };
    // Opponents who acted voluntarily preflop are considered first, and the whole table only if
    // none of them has a known stack. With a stack of 200 against a largest of 150 and a big blind
    // of 2, the result is 150 / 2 = 75.
    for (const auto& [name, tags] : actors)
      if (name != p.name) consider(stack_of(name));
    if (!largest)
      for (const models::Player& q : hand.players)
        if (q.name != p.name) consider(q.stack);
    if (largest) out[p.name].eff_bb = base::round_to(std::min(*p.stack, *largest) / bb, 2);
  }

  if (hand.board.size() >= 3) {
    // Folded players' chips stay in the pot although those players are not in `left`. If stacks of
    // 100 and 80 each put in 6 and a folded blind put in 1, 94 and 74 remain over a pot of 13, so
    // both get 74 / 13 = 5.69.
    const models::NameAmounts committed = preflop_committed(hand);
    double pot = 0;
    for (const auto& [name, amount] : committed) pot += amount;
    std::vector<std::pair<std::string, double>> left;  // stack left of each player still in
    for (const models::Player& p : hand.players)
      if (p.stack && !folded_preflop(hand, p.name))
        left.emplace_back(p.name, *p.stack - committed.get(p.name));
    if (pot > 0) {
      for (const auto& [name, own] : left) {
        std::optional<double> largest;
        for (const auto& [other, theirs] : left)
          if (other != name && (!largest || theirs > *largest)) largest = theirs;
        // A player with no opponent of known stack left gets no ratio; a remainder below zero
        // counts as 0.
        if (largest)
          out[name].flop_spr = base::round_to(std::max(0.0, std::min(own, *largest)) / pot, 2);
      }
    }
  }
  return out;
}

HandFactsResult hand_facts(const Hand& hand) {
  HandFactsResult out;
  PreflopSummary summary = preflop_summary(hand);
  out.hand.pot_type = summary.pot_type;
  if (hand.total_pot && hand.big_blind && *hand.big_blind > 0)
    out.hand.pot_bb = base::round_to(*hand.total_pot / *hand.big_blind, 2);
  const bool has_flop = hand.board.size() >= 3;
  if (has_flop) {
    int still_in = 0;
    for (const models::Player& p : hand.players)
      if (!folded_preflop(hand, p.name)) ++still_in;
    out.hand.flop_players = still_in;
  }
  const FlopFacts flop = flop_texture(hand.board);
  out.hand.flop_suits = flop.suits;
  out.hand.flop_paired = flop.paired;
  out.hand.flop_high = flop.high;

  // This must run before summary.actors is moved into the result below, because stack_facts picks
  // the opponents from it.
  const NameMap<StackFacts> stacks = stack_facts(hand, summary.actors);
  for (const models::Player& p : hand.players) {
    PlayerFacts& f = out.players[p.name];
    if (const std::string* role = summary.roles.find(p.name)) f.pf_role = *role;
    f.hole_notation = hole_notation(p.hole_cards);
    f.flop_line = street_line(hand, p.name, models::Street::FLOP);
    if (const StackFacts* s = stacks.find(p.name)) {
      f.eff_bb = s->eff_bb;
      f.flop_spr = s->flop_spr;
    }
  }
  out.actors = std::move(summary.actors);
  return out;
}

}  // namespace quillrake::core::analysis::facts
