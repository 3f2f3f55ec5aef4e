/*
 * Replays one hand's preflop entries in log order to tell who opened, whether the pot was
 * three-bet, and what chances each player had and took. The three walks track the chips committed
 * per player and the bet to match, starting from the posts, and ask is_raise_like about entries
 * that are not posts, folds, checks or uncalled returns. analyze_preflop adds a raise level and
 * remembers the opener, three-bettor and squeezer. Each entry is judged by the level it faced, so
 * the level moves on only after that entry's flags are set.
 */
#include "core/analysis/preflop_flags.h"

#include <algorithm>

#include "core/analysis/chip_accounting.h"
#include "models/positions.h"

namespace quillrake::core::analysis {

namespace AK = models::ActionKind;

namespace {

bool is_post(std::string_view kind) { return kind == AK::POST_SB || kind == AK::POST_BB; }

// Gives none both for an absent player and for one without a label, so callers need no check of
// their own.
std::optional<std::string> label_of(const models::PositionMap& positions,
                                    const std::optional<std::string>& player) {
  if (!player) return std::nullopt;
  const auto it = positions.find(*player);
  if (it == positions.end()) return std::nullopt;
  return it->second;
}

/// A set of names, small enough for a linear scan.
class NameSet {
 public:
  bool contains(std::string_view name) const { return set_.contains(name); }
  /// Adds `name`; false when it was already there.
  bool insert(std::string_view name) {
    // Test and mark are one step, so a condition that ends in insert() passes just once per name.
    if (set_.contains(name)) return false;
    set_[name] = true;
    return true;
  }

 private:
  NameMap<bool> set_;
};

}  // namespace

bool is_voluntary(std::string_view action) {
  return std::find(VOLUNTARY.begin(), VOLUNTARY.end(), action) != VOLUNTARY.end();
}

std::optional<std::string> preflop_opener(const models::Hand& hand) {
  models::NameAmounts commit;
  double current_bet = 0.0;
  for (const auto& a : hand.actions) {
    if (a.street != models::Street::PREFLOP) continue;
    if (is_post(a.action)) {
      commit.add(a.player, a.amount.value_or(0.0));
      current_bet = std::max(current_bet, commit.get(a.player));
      continue;
    }
    if (a.action == AK::FOLD || a.action == AK::CHECK || a.action == AK::UNCALLED_RETURN) continue;
    const double after = commitment_after(a, commit.get(a.player));
    commit.set(a.player, after);
    // The entry is tested against the bet before it; lifting current_bet first would compare the
    // entry with itself.
    if (is_raise_like(a.action, after, current_bet)) return a.player;
    current_bet = std::max(current_bet, after);
  }
  return std::nullopt;
}

bool is_3bet_plus_pot(const models::Hand& hand) {
  models::NameAmounts commit;
  double current_bet = 0.0;
  int raises = 0;
  for (const auto& a : hand.actions) {
    if (a.street != models::Street::PREFLOP) continue;
    if (is_post(a.action)) {
      commit.add(a.player, a.amount.value_or(0.0));
      current_bet = std::max(current_bet, commit.get(a.player));
      continue;
    }
    if (a.action == AK::FOLD || a.action == AK::CHECK || a.action == AK::UNCALLED_RETURN) continue;
    const double after = commitment_after(a, commit.get(a.player));
    commit.set(a.player, after);
    if (is_raise_like(a.action, after, current_bet)) {
      // The second raise-like entry settles the answer. Unlike in preflop_opener, an entry that is
      // not raise-like leaves current_bet as it was.
      if (++raises >= 2) return true;
      current_bet = std::max(current_bet, after);
    }
  }
  return false;
}

NameMap<PlayerHandFlags> analyze_preflop(const models::Hand& hand) {
  NameMap<PlayerHandFlags> flags;
  for (const auto& p : hand.players) flags[p.name];
  const models::PositionMap positions = models::assign_positions(hand);

  models::NameAmounts commit;
  double current_bet = 0.0;
  int level = 0;
  std::optional<std::string> opener;
  std::optional<std::string> three_bettor;
  std::optional<std::string> squeezer;
  bool open_called = false;
  NameSet callers_of_open;
  NameSet limpers;
  std::optional<std::string> big_blind;
  bool big_blind_acted = false;
  NameSet decided_first;  // first decision at level 0
  NameSet decided_vs_open;
  NameSet decided_squeeze;
  NameSet decided_faced_3bet;
  NameSet decided_faced_4bet;
  NameSet decided_squeeze_def;
  NameSet decided_limp_call;

  for (const auto& a : hand.actions) {
    if (a.street != models::Street::PREFLOP) continue;
    const std::string& who = a.player;
    PlayerHandFlags& f = flags[who];

    if (a.action == AK::POST_BB) big_blind = who;
    if (is_post(a.action)) {
      commit.add(who, a.amount.value_or(0.0));
      current_bet = std::max(current_bet, commit.get(who));
      continue;
    }
    // Sits after the post branch but before checks are skipped: the post itself is no act, while a
    // checked option is one and keeps vpip_pfr_opp true.
    if (big_blind && who == *big_blind) big_blind_acted = true;
    if (a.action == AK::CHECK || a.action == AK::UNCALLED_RETURN) continue;

    const bool is_call = a.action == AK::CALL;
    const bool is_opener = opener && who == *opener;
    const bool defends_squeeze = squeezer && (is_opener || callers_of_open.contains(who));

    if (level == 0) {
      // A fold counts here too, so folding first in sets limp_opp and leaves limp false.
      if (decided_first.insert(who)) {
        f.limp_opp = true;
        if (is_call) {
          f.limp = true;
          limpers.insert(who);
        }
      }
    } else if (limpers.contains(who) && decided_limp_call.insert(who)) {
      f.limp_call_opp = true;
      f.limp_call = is_call;
    }

    if (a.action == AK::FOLD) {
      // The level test must come first: && then skips insert() at other levels, and nobody is
      // marked as decided before the spot arises.
      if (level == 1 && decided_vs_open.insert(who)) {
        f.three_bet_opp = true;
        f.folded_vs_open = true;
        f.opener_position = label_of(positions, opener);
        if (open_called && decided_squeeze.insert(who)) f.squeeze_opp = true;
      }
      if (level == 2 && decided_faced_3bet.insert(who)) {
        f.faced_3bet_opp = true;
        f.folded_to_3bet = true;
        f.four_bet_opp = true;
        if (is_opener) {
          f.faced_3bet_as_raiser_opp = true;
          f.folded_to_3bet_as_raiser = true;
          f.three_bettor_position = label_of(positions, three_bettor);
        }
      }
      if (level >= 3 && decided_faced_4bet.insert(who)) {
        f.faced_4bet_opp = true;
        f.folded_to_4bet = true;
      }
      if (level == 2 && defends_squeeze && decided_squeeze_def.insert(who)) {
        f.squeeze_def_opp = true;
        f.folded_to_squeeze = true;
      }
      continue;
    }

    if (is_voluntary(a.action)) f.vpip = true;
    const double after = commitment_after(a, commit.get(who));
    commit.set(who, after);
    const bool raise_like = is_raise_like(a.action, after, current_bet);

    if (level == 1 && decided_vs_open.insert(who)) {
      f.three_bet_opp = true;
      f.opener_position = label_of(positions, opener);
      f.three_bet = raise_like;
      // open_called still speaks of earlier players only, because this player's own call is noted
      // further down. Example with two raise-like raises: A raises, B calls, C raises. B gets
      // three_bet_opp without squeeze_opp; C gets squeeze_opp and squeeze, and A's next decision
      // at level 2 is a squeeze defence.
      if (open_called && decided_squeeze.insert(who)) {
        f.squeeze_opp = true;
        f.squeeze = raise_like;
      }
    }
    if (level == 1 && is_call) {
      open_called = true;
      callers_of_open.insert(who);
    }
    if (level == 2 && decided_faced_3bet.insert(who)) {
      f.faced_3bet_opp = true;
      f.four_bet_opp = true;
      if (is_opener) {
        f.faced_3bet_as_raiser_opp = true;
        f.three_bettor_position = label_of(positions, three_bettor);
      }
      f.four_bet = raise_like;
    }
    if (level >= 3 && decided_faced_4bet.insert(who)) f.faced_4bet_opp = true;
    if (level == 2 && defends_squeeze && decided_squeeze_def.insert(who)) {
      f.squeeze_def_opp = true;
      f.raised_vs_squeeze = raise_like;
    }

    if (raise_like) {
      f.pfr = true;
      // This test needs the level being raised, so it runs before the increment, while the two
      // tests after it read the new level.
      if (level == 1 && open_called) squeezer = who;
      ++level;
      if (level == 1) opener = who;
      if (level == 2) three_bettor = who;
      current_bet = std::max(current_bet, after);
    }
  }

  // Waits for the end of the walk, since a later entry could still show the big blind acting.
  if (big_blind && !big_blind_acted) flags[*big_blind].vpip_pfr_opp = false;
  return flags;
}

}  // namespace quillrake::core::analysis
