/*
 * Reduces a cash hand to matchup lines: who faced an open or a 3-bet, from which positions, what
 * they did and what the hand earned them. Positions, preflop flags and invested amounts are worked
 * out once for the hand, then joined by player name. Other session types, and hands without
 * positions, give no lines.
 */
#include "core/analysis/matchup_lines.h"

#include "core/analysis/chip_accounting.h"
#include "core/analysis/preflop_flags.h"
#include "models/positions.h"
#include "models/sites.h"

namespace quillrake::core::analysis {

namespace {

// Any number of cards other than two counts as unknown.
std::optional<std::pair<models::DisplayCard, models::DisplayCard>> known_hole_cards(
    const models::Hand& hand, std::string_view name) {
  for (const models::Player& p : hand.players) {
    if (p.name != name) continue;
    if (p.hole_cards.size() == 2) return std::make_pair(p.hole_cards[0], p.hole_cards[1]);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::vector<MatchupLine> detect_matchup_lines(const models::Hand& hand,
                                              std::optional<std::string_view> hero) {
  std::vector<MatchupLine> lines;
  if (hand.session_type != "cash") return lines;
  const models::PositionMap positions = models::assign_positions(hand);
  if (positions.empty()) return lines;

  const NameMap<PlayerHandFlags> flags = analyze_preflop(hand);
  const models::NameAmounts invested = compute_invested(hand);
  // A profile without a hero name may pass an empty one: the seat label stands in for both.
  const std::string_view hero_label = hero && !hero->empty() ? *hero : models::GGPOKER_HERO_LABEL;
  const bool hero_only = models::relabels_opponents(hand.source);

  for (const auto& [name, f] : flags) {
    // For sources where relabels_opponents holds, only the hero's own lines are kept.
    if (hero_only && name != hero_label) continue;
    const auto pos = positions.find(name);
    if (pos == positions.end()) continue;

    MatchupLine base;
    base.hand_id = hand.hand_id;
    base.player_name = name;
    // This is the position of the line's own player, who need not be the hero.
    base.hero_position = pos->second;
    base.profit = compute_profit(hand, invested, name);
    base.hole_cards = known_hole_cards(hand, name);

    if (f.three_bet_opp && f.opener_position && !f.limp) {
      MatchupLine line = base;
      line.decision_type = MatchupDecision::VS_OPEN;
      line.opponent_position = *f.opener_position;
      // The fold flag is tested first, then the raise; what remains is recorded as a call.
      line.action = f.folded_vs_open ? "fold" : f.three_bet ? "raise" : "call";
      lines.push_back(std::move(line));
    }
    if (f.faced_3bet_as_raiser_opp && f.three_bettor_position) {
      // The two decisions are tested independently, so the first one copies `base`; it can be
      // moved here because nothing reads it afterwards.
      MatchupLine line = std::move(base);
      line.decision_type = MatchupDecision::FACING_3BET_AFTER_OPEN;
      line.opponent_position = *f.three_bettor_position;
      line.action = f.folded_to_3bet_as_raiser ? "fold" : f.four_bet ? "raise" : "call";
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace quillrake::core::analysis
