/*
 * Replays a hand's log to decide which postflop spots each player met and how they answered. The
 * preflop look-ups fill a Carry with the folders, the last raiser, its callers and the pot; a
 * fresh StreetWalk then handles each street in playing order. The walk changes the carried pot and
 * folders as it goes, while the aggressor and callers it reads stay fixed until the street is done
 * and are then replaced. Bet levels and commitments start from zero on each street.
 */
#include "core/analysis/postflop_flags.h"

#include <algorithm>

#include "core/analysis/chip_accounting.h"
#include "core/analysis/preflop_flags.h"
#include "core/analysis/showdown_flags.h"

namespace quillrake::core::analysis {

namespace AK = models::ActionKind;

namespace {

/// The pot walk's street order.
constexpr std::array<std::string_view, 4> STREET_ORDER = {
    models::Street::PREFLOP, models::Street::FLOP, models::Street::TURN, models::Street::RIVER};

std::optional<size_t> street_index(std::string_view street) {
  const auto it = std::find(STREET_ORDER.begin(), STREET_ORDER.end(), street);
  if (it == STREET_ORDER.end()) return std::nullopt;
  return static_cast<size_t>(it - STREET_ORDER.begin());
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void add_unique(std::vector<std::string>& names, std::string_view name) {
  if (!contains(names, name)) names.emplace_back(name);
}

bool is_post(std::string_view kind) { return kind == AK::POST_SB || kind == AK::POST_BB; }

// An absent name matches nobody, so a negated test holds for everyone while no such player is
// recorded.
bool same(const std::optional<std::string>& who, std::string_view name) {
  return who && *who == name;
}

/// The preflop walk shared by the last-aggressor and callers look-ups: calls `on_entry` with each
/// money entry and whether it was raise-like. Only posts and raise-like entries lift the bet.
template <typename F>
void walk_preflop(const models::Hand& hand, F&& on_entry) {
  models::NameAmounts commit;
  double current_bet = 0.0;
  for (const auto& a : hand.actions) {
    if (a.street != models::Street::PREFLOP) continue;
    if (is_post(a.action)) {
      commit.add(a.player, a.amount.value_or(0.0));
      // The blinds set the price that later entries are measured against, so the bet must be
      // lifted here before any raise is judged.
      current_bet = std::max(current_bet, commit.get(a.player));
      continue;
    }
    if (a.action == AK::FOLD || a.action == AK::CHECK || a.action == AK::UNCALLED_RETURN) continue;
    const double after = commitment_after(a, commit.get(a.player));
    commit.set(a.player, after);
    // Must be judged against the bet as it stood before this entry; lifting current_bet first
    // would compare a raise with itself.
    const bool raise_like = is_raise_like(a.action, after, current_bet);
    if (raise_like) current_bet = std::max(current_bet, after);
    on_entry(a, raise_like);
  }
}

/// What one street's walk hands on to the next.
struct Carry {
  // Once lost it stays empty for the rest of the hand, since a street can only keep it or clear
  // it.
  std::optional<std::string> aggressor;
  // On the flop, callers of the last preflop raise; later, those who called at bet level 1 on the
  // street before.
  std::vector<std::string> float_callers;
  std::vector<std::string> folded;
  // Running pot of the whole hand, not of one street.
  double pot = 0.0;
};

class StreetWalk {
 public:
  StreetWalk(const models::PositionMap* positions, bool float_eligible, Carry& carry)
      : positions_(positions), float_eligible_(float_eligible), carry_(carry) {}

  void run(const std::vector<const models::Action*>& entries, NameMap<StreetFlags>& out) {
    // The look-up appends a record for an actor who is not yet listed, which puts such players
    // after the live ones.
    for (const models::Action* a : entries) step(*a, out[a->player]);
    // Covers live players without an entry on the street as well, such as those already all-in.
    for (auto& [name, f] : out) f.reached = true;
  }

  /// The incoming aggressor keeps the lead only when it made the street's last bet or raise.
  std::optional<std::string> next_aggressor() const {
    // A street checked through has no aggressor of its own, so the lead ends there and the next
    // street has no c-bet, donk or float spots.
    if (carry_.aggressor && street_aggressor_ == carry_.aggressor) return carry_.aggressor;
    return std::nullopt;
  }
  const std::vector<std::string>& callers_at_level_1() const { return callers_l1_; }

 private:
  bool is_aggressor(std::string_view who) const { return same(carry_.aggressor, who); }

  bool float_candidate(std::string_view who) const {
    // The null test has to come first, as the last condition dereferences the positions.
    return positions_ != nullptr && carry_.aggressor && float_eligible_ &&
           contains(carry_.float_callers, who) &&
           models::has_position_on(*positions_, who, *carry_.aggressor);
  }

  /// The bet-level-0 opportunities a check or fold decides (donk and float; a fold never
  /// decides the c-bet chance).
  void decide_level0_passive(std::string_view who, bool candidate, StreetFlags& f) const {
    if (level_ != 0) return;
    // Once the aggressor has acted, a bet from someone else no longer comes ahead of it, so the
    // donk chance is gone.
    if (!is_aggressor(who) && carry_.aggressor && !aggressor_acted_ && !f.donk_opp)
      f.donk_opp = true;
    if (candidate && !f.float_opp) f.float_opp = true;
  }

  /// The facing opportunities shared by folds and money entries; returns which were decided
  /// now so a fold can set its outcome fields.
  struct Faced {
    // Marks only what this very entry decided. A player who calls a bet and later folds to a raise
    // thus gets folded_to_2bet, while folded_to_bet stays false.
    bool cbet = false, donk = false, flt = false, xr = false, bet = false, bet2 = false,
         bet3 = false;
  };
  Faced decide_faced(std::string_view who, StreetFlags& f) {
    Faced d;
    if (level_ == 1 && !is_aggressor(who) && carry_.aggressor &&
        same(first_bettor_, *carry_.aggressor) && !f.faced_cbet_opp) {
      f.faced_cbet_opp = true;
      f.faced_cbet_bet = cbet_size_;
      f.faced_cbet_pot_before = cbet_pot_;
      d.cbet = true;
    }
    if (level_ == 1 && is_aggressor(who) && donk_seen_ && !f.faced_donk_opp) {
      f.faced_donk_opp = true;
      d.donk = true;
    }
    if (level_ == 1 && is_aggressor(who) && float_seen_ && !f.faced_float_opp) {
      f.faced_float_opp = true;
      f.faced_float_bet = float_size_;
      f.faced_float_pot_before = float_pot_;
      d.flt = true;
    }
    return d;
  }
  // Adds to the answers already in d. The general facing flags overlap the named ones: a fold to a
  // c-bet sets both folded_to_cbet and folded_to_bet.
  Faced decide_faced_raises(std::string_view who, StreetFlags& f, Faced d) {
    if (level_ == 2 && xr_seen_ && same(first_bettor_, who) && !f.faced_xr_opp) {
      f.faced_xr_opp = true;
      f.faced_xr_bet = xr_size_;
      f.faced_xr_pot_before = xr_pot_;
      d.xr = true;
    }
    if (level_ == 1 && !same(first_bettor_, who) && !f.face_bet_opp) {
      f.face_bet_opp = true;
      d.bet = true;
    }
    // The raiser is left out so that a player never faces their own raise. Levels above 3 are not
    // recorded.
    if (level_ == 2 && !same(raiser_l2_, who) && !f.face_2bet_opp) {
      f.face_2bet_opp = true;
      d.bet2 = true;
    }
    if (level_ == 3 && !same(raiser_l3_, who) && !f.face_3bet_opp) {
      f.face_3bet_opp = true;
      d.bet3 = true;
    }
    return d;
  }

  // Judges the entry against the level, bet and pot as they stood before it, and moves the level
  // only at the end. Updating earlier would make a bettor face their own bet.
  void step(const models::Action& a, StreetFlags& f) {
    const std::string& who = a.player;
    // Any entry counts, a fold included. The donk tests exclude the aggressor anyway, so setting
    // this first does not affect its own entry.
    if (is_aggressor(who)) aggressor_acted_ = true;
    const bool candidate = float_candidate(who);

    if (a.action == AK::CHECK) {
      // Remembered so that this player's next entry at bet level 1 counts as a check-raise chance.
      add_unique(checkers_, who);
      if (level_ == 0 && is_aggressor(who) && !f.cbet_opp) f.cbet_opp = true;
      decide_level0_passive(who, candidate, f);
      return;
    }
    if (a.action == AK::UNCALLED_RETURN) {
      carry_.pot -= a.amount.value_or(0.0);
      return;
    }
    if (a.action == AK::FOLD) {
      decide_level0_passive(who, candidate, f);
      Faced d = decide_faced(who, f);
      // Folding after a check still uses up the check-raise chance: xr_opp is set and xr stays
      // false.
      if (level_ == 1 && contains(checkers_, who) && !f.xr_opp) f.xr_opp = true;
      d = decide_faced_raises(who, f, d);
      if (d.cbet) f.folded_to_cbet = true;
      if (d.donk) f.folded_to_donk = true;
      if (d.flt) f.folded_to_float = true;
      if (d.xr) f.folded_to_xr = true;
      if (d.bet) f.folded_to_bet = true;
      if (d.bet2) f.folded_to_2bet = true;
      if (d.bet3) f.folded_to_3bet = true;
      // Keeps the player out of the live list of later streets.
      add_unique(carry_.folded, who);
      return;
    }

    // Taken before the chips go in. With 10 in the pot, a commitment going from 0 to 5 records a
    // size of 5 into 10 and leaves 15 for the next entry.
    const double pot_before = carry_.pot;
    const double before = commit_.get(who);
    const double after = commitment_after(a, before);
    commit_.set(who, after);
    carry_.pot += after - before;
    const bool is_bet = a.action == AK::BET;
    const bool raise_like = is_raise_like(a.action, after, current_bet_);

    if (level_ == 0 && is_aggressor(who) && !f.cbet_opp) {
      f.cbet_opp = true;
      if (is_bet || raise_like) {
        f.cbet = true;
        cbet_size_ = after - before;
        cbet_pot_ = pot_before;
      }
    }
    if (level_ == 0 && !is_aggressor(who) && carry_.aggressor && !aggressor_acted_ && !f.donk_opp) {
      f.donk_opp = true;
      // Only a Bet entry marks a donk, whereas the c-bet above also accepts a raise-like entry.
      if (is_bet) {
        f.donk = true;
        donk_seen_ = true;
      }
    }
    if (level_ == 0 && candidate && !f.float_opp) {
      f.float_opp = true;
      if (is_bet) {
        f.float_bet = true;
        float_seen_ = true;
        float_size_ = a.amount.value_or(0.0);
        float_pot_ = pot_before;
      }
    }
    Faced d = decide_faced(who, f);
    // Calls of a raise, at level 2 or higher, add nobody.
    if (level_ == 1 && a.action == AK::CALL) add_unique(callers_l1_, who);
    if (level_ == 1 && contains(checkers_, who) && !f.xr_opp) {
      f.xr_opp = true;
      if (raise_like) {
        f.xr = true;
        xr_seen_ = true;
        xr_size_ = after - before;
        xr_pot_ = pot_before;
      }
    }
    // The result is dropped because a money entry is no fold; only the opportunity flags it sets
    // matter.
    decide_faced_raises(who, f, d);

    // Bet, raise and re-raise take the level to 1, 2 and 3. A plain call changes neither the level
    // nor the street's aggressor.
    if (level_ == 0 && is_bet) {
      first_bettor_ = who;
      street_aggressor_ = who;
      level_ = 1;
      current_bet_ = std::max(current_bet_, after);
    } else if (raise_like) {
      ++level_;
      if (level_ == 2) raiser_l2_ = who;
      if (level_ == 3) raiser_l3_ = who;
      street_aggressor_ = who;
      current_bet_ = std::max(current_bet_, after);
    }
  }

  const models::PositionMap* positions_;
  bool float_eligible_;
  // Refers to the caller's object, which must outlive the walk; pot and folders are written
  // through it.
  Carry& carry_;

  models::NameAmounts commit_;
  double current_bet_ = 0.0;
  // Number of bets and raises so far on this street; 0 means nobody has bet.
  int level_ = 0;
  std::optional<std::string> first_bettor_;
  std::optional<std::string> raiser_l2_;
  std::optional<std::string> raiser_l3_;
  std::optional<std::string> street_aggressor_;
  std::vector<std::string> checkers_;
  std::vector<std::string> callers_l1_;
  bool aggressor_acted_ = false;
  bool xr_seen_ = false;
  bool donk_seen_ = false;
  bool float_seen_ = false;
  // Kept from the moment of the bet, since the pot has moved on by the time an opponent answers.
  std::optional<double> cbet_size_, cbet_pot_;
  std::optional<double> xr_size_, xr_pot_;
  std::optional<double> float_size_, float_pot_;
};

}  // namespace

std::vector<std::string> preflop_folders(const models::Hand& hand) {
  std::vector<std::string> out;
  for (const auto& a : hand.actions)
    if (a.street == models::Street::PREFLOP && a.action == AK::FOLD) add_unique(out, a.player);
  return out;
}

std::optional<std::string> preflop_last_aggressor(const models::Hand& hand) {
  std::optional<std::string> last;
  walk_preflop(hand, [&](const models::Action& a, bool raise_like) {
    if (raise_like) last = a.player;
  });
  return last;
}

std::vector<std::string> preflop_callers_of_last_raise(const models::Hand& hand) {
  std::vector<std::string> callers;
  walk_preflop(hand, [&](const models::Action& a, bool raise_like) {
    // Each raise starts the list afresh. If A opens, B calls, C re-raises and only A calls, the
    // result is A alone.
    if (raise_like) callers.clear();
    if (a.action == AK::CALL) add_unique(callers, a.player);
  });
  return callers;
}

double pot_through_street(const models::Hand& hand, std::string_view up_to_street) {
  const auto limit = street_index(up_to_street);
  if (!limit) return 0.0;
  double pot = 0.0;
  models::NameAmounts commit;
  const std::string* current = nullptr;
  for (const auto& a : hand.actions) {
    const auto at = street_index(a.street);
    // Stops instead of skipping, so the log must be in street order; an unknown street label ends
    // the count too.
    if (!at || *at > *limit) break;
    // Commitments are per street, and a raise amount is measured against them.
    if (current != nullptr && *current != a.street) commit.clear();
    current = &a.street;
    const double before = commit.get(a.player);
    if (a.action == AK::RAISE) {
      if (a.amount) {
        // A raise states the player's new total for the street: with 2 already in, a raise to 6
        // adds 4.
        pot += *a.amount - before;
        commit.set(a.player, *a.amount);
      }
    } else if (a.action == AK::UNCALLED_RETURN) {
      const double amount = a.amount.value_or(0.0);
      // A bet of 100 called for 60 with 40 returned leaves 120 in the pot.
      pot -= amount;
      commit.set(a.player, before - amount);
    } else if (is_post(a.action) || a.action == AK::CALL || a.action == AK::BET ||
               a.action == AK::ALLIN) {
      // These amounts are the chips added, not a total, so nothing is subtracted.
      const double amount = a.amount.value_or(0.0);
      pot += amount;
      commit.set(a.player, before + amount);
    }
  }
  return pot;
}

NameMap<NameMap<StreetFlags>> analyze_postflop(const models::Hand& hand,
                                               const models::PositionMap* positions) {
  NameMap<NameMap<StreetFlags>> out;
  // Creating all three keys up front fixes their order and guarantees that the find() below never
  // returns null.
  for (auto s : STREETS) out[s];

  Carry carry;
  carry.folded = preflop_folders(hand);
  carry.aggressor = preflop_last_aggressor(hand);
  carry.float_callers = preflop_callers_of_last_raise(hand);
  carry.pot = pot_through_street(hand, models::Street::PREFLOP);
  const bool float_eligible = !is_3bet_plus_pot(hand);

  for (auto street : STREETS) {
    std::vector<const models::Action*> entries;
    for (const auto& a : hand.actions)
      if (a.street == street) entries.push_back(&a);
    // Ends the analysis, so later streets stay empty too.
    if (entries.empty()) break;

    std::vector<std::string> live;
    // A seat without any log entry was not in the hand and must not affect who acts last.
    for (const auto& p : hand.players)
      if (!contains(carry.folded, p.name) && has_log_entry(hand, p.name)) live.push_back(p.name);

    NameMap<StreetFlags>& flags = *out.find(street);
    for (const auto& name : live) {
      StreetFlags& f = flags[name];
      // Uses the players live at the start of the street; folds during it do not change the value.
      if (positions != nullptr) f.is_ip = models::is_last_to_act(*positions, name, live);
    }

    StreetWalk walk(positions, float_eligible, carry);
    walk.run(entries, flags);
    // Must follow run(), which reads the incoming aggressor and callers at each entry.
    carry.aggressor = walk.next_aggressor();
    carry.float_callers = walk.callers_at_level_1();
  }
  return out;
}

}  // namespace quillrake::core::analysis
