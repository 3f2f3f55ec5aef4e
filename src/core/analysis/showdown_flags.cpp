/*
 * Derives per-player facts from one hand's action log, seats, board and winnings. One analysis
 * marks folds and then decides who is still live at the end; a separate one replays the log street
 * by street, tracking what each player has put in so that aggressive entries can be told from
 * passive ones. The two share no state, and the second needs the log in playing order, as the bet
 * level is built up entry by entry.
 */
#include "core/analysis/showdown_flags.h"

#include <algorithm>
#include <array>

#include "base/rounding.h"
#include "core/analysis/chip_accounting.h"

namespace quillrake::core::analysis {

namespace AK = models::ActionKind;

bool has_log_entry(const models::Hand& hand, std::string_view player) {
  return std::any_of(hand.actions.begin(), hand.actions.end(),
                     [&](const models::Action& a) { return a.player == player; });
}

NameMap<ShowdownFlags> analyze_showdown(const models::Hand& hand) {
  NameMap<bool> folded_preflop;
  NameMap<bool> folded_anywhere;
  for (const auto& a : hand.actions) {
    if (a.action != AK::FOLD) continue;
    folded_anywhere[a.player] = true;
    if (a.street == models::Street::PREFLOP) folded_preflop[a.player] = true;
  }

  // A winner whose opponents all folded is the only non-folder, so showdown stays false while
  // won_hand can still be true.
  NameMap<bool> non_folders;
  for (const auto& p : hand.players)
    if (has_log_entry(hand, p.name) && !folded_anywhere.contains(p.name))
      non_folders[p.name] = true;
  const bool showdown = non_folders.size() >= 2;

  NameMap<ShowdownFlags> out;
  for (const auto& p : hand.players) {
    ShowdownFlags& f = out[p.name];
    f.saw_flop =
        !hand.board.empty() && has_log_entry(hand, p.name) && !folded_preflop.contains(p.name);
    f.reached_showdown = showdown && non_folders.contains(p.name);
    f.won_hand = hand.winnings.get(p.name) > 0.0;
  }
  return out;
}

std::optional<double> AggressionCounts::af() const {
  if (call == 0) return std::nullopt;
  return base::round_to(static_cast<double>(bet_raise) / call, 2);
}

std::optional<double> AggressionCounts::afq_pct() const {
  const int total = bet_raise + call + fold;
  if (total == 0) return std::nullopt;
  return base::round_to(100.0 * bet_raise / total, 2);
}

NameMap<NameMap<AggressionCounts>> analyze_aggression(const models::Hand& hand) {
  static constexpr std::array<std::string_view, 4> STREETS = {
      models::Street::PREFLOP, models::Street::FLOP, models::Street::TURN, models::Street::RIVER};
  NameMap<NameMap<AggressionCounts>> out;
  NameMap<models::NameAmounts> committed;
  NameMap<double> current_bet;
  for (auto s : STREETS) {
    // Seeding the three maps with the same streets lets the loop dereference the later find
    // results on committed and current_bet after checking only out.
    out[s];
    committed[s];
    current_bet[s] = 0.0;
  }

  for (const auto& a : hand.actions) {
    NameMap<AggressionCounts>* street_counts = out.find(a.street);
    if (street_counts == nullptr) continue;
    AggressionCounts& counts = (*street_counts)[a.player];
    models::NameAmounts& commit = *committed.find(a.street);
    double& bet = *current_bet.find(a.street);

    if (a.action == AK::POST_SB || a.action == AK::POST_BB) {
      commit.add(a.player, a.amount.value_or(0.0));
      bet = std::max(bet, commit.get(a.player));
      continue;
    }
    if (a.action == AK::CHECK || a.action == AK::UNCALLED_RETURN) continue;
    if (a.action == AK::FOLD) {
      ++counts.fold;
      continue;
    }
    const double after = commitment_after(a, commit.get(a.player));
    commit.set(a.player, after);
    // bet still holds the level before this entry here. It is updated only afterwards, and through
    // max, so an entry that leaves its player below the level cannot lower it.
    if (a.action == AK::BET || is_raise_like(a.action, after, bet)) {
      ++counts.bet_raise;
      bet = std::max(bet, after);
    } else {
      ++counts.call;
    }
  }
  return out;
}

}  // namespace quillrake::core::analysis
