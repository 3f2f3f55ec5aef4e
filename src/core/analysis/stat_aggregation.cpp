/*
 * Adds up per-hand flags, action counts and profits for one player, and divides only at the end,
 * so that hands with no opportunity carry no weight. The aggregators walk the hand list
 * independently and share no state. compute_all_stats first narrows the list to the player's
 * hands, runs the aggregators over it, and writes their results into one map under string ids. A
 * stat without opportunities is kept as an entry holding none, rather than zero.
 */
#include "core/analysis/stat_aggregation.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/rounding.h"
#include "core/analysis/chip_accounting.h"
#include "core/analysis/postflop_flags.h"
#include "core/analysis/preflop_flags.h"
#include "core/analysis/probe_flags.h"
#include "core/analysis/steal_flags.h"

namespace quillrake::core::analysis {

namespace {

/// (street, key prefix) of the per-street stat ids.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> STREET_KEYS = {{
    {models::Street::FLOP, "flop"},
    {models::Street::TURN, "turn"},
    {models::Street::RIVER, "river"},
}};

constexpr int EV_ITERATIONS = 50;

bool is_seated(const models::Hand& hand, std::string_view player) {
  return std::any_of(hand.players.begin(), hand.players.end(),
                     [&](const models::Player& p) { return p.name == player; });
}

int as_count(bool b) { return b ? 1 : 0; }

}  // namespace

// The leading 100.0 makes the whole expression floating point; made / opportunities on its own
// would be integer division and give 0 for 1 of 3, where this gives 33.33.
std::optional<double> pct(int made, int opportunities) {
  if (opportunities == 0) return std::nullopt;
  return base::round_to(100.0 * made / opportunities, 2);
}

// bb_sum is already in big blinds, so hands at different stakes can be mixed: 12.5 big blinds over
// 200 hands give 6.25. Dividing by bb_hands instead of hands keeps records without a big blind
// from diluting the rate.
std::optional<double> Aggregate::bb100() const {
  if (bb_hands == 0) return std::nullopt;
  return base::round_to(100.0 * bb_sum / bb_hands, 2);
}

Aggregate aggregate_player_stats(const std::vector<models::Hand>& hands,
                                 std::string_view player_name) {
  Aggregate agg;
  for (const auto& hand : hands) {
    // The seat check comes before the count, so hands grows even when the analyses below have no
    // record for the player.
    if (!is_seated(hand, player_name)) continue;
    ++agg.hands;
    const auto preflop = analyze_preflop(hand);
    if (const PlayerHandFlags* f = preflop.find(player_name)) {
      agg.vpip_pfr_opp += as_count(f->vpip_pfr_opp);
      agg.vpip += as_count(f->vpip);
      agg.pfr += as_count(f->pfr);
      agg.three_bet_opp += as_count(f->three_bet_opp);
      agg.three_bet += as_count(f->three_bet);
      agg.faced_3bet_opp += as_count(f->faced_3bet_opp);
      agg.folded_to_3bet += as_count(f->folded_to_3bet);
      agg.four_bet_opp += as_count(f->four_bet_opp);
      agg.four_bet += as_count(f->four_bet);
      agg.faced_4bet_opp += as_count(f->faced_4bet_opp);
      agg.folded_to_4bet += as_count(f->folded_to_4bet);
      agg.squeeze_opp += as_count(f->squeeze_opp);
      agg.squeeze += as_count(f->squeeze);
      agg.squeeze_def_opp += as_count(f->squeeze_def_opp);
      agg.raised_vs_squeeze += as_count(f->raised_vs_squeeze);
      agg.folded_to_squeeze += as_count(f->folded_to_squeeze);
    }
    const auto showdown = analyze_showdown(hand);
    if (const ShowdownFlags* s = showdown.find(player_name)) {
      agg.saw_flop += as_count(s->saw_flop);
      agg.reached_showdown += as_count(s->reached_showdown);
      // Winning counts here only together with the showdown or the flop, because won_hand is also
      // set for a pot taken when everyone else folded. Without the pairing the numerators could
      // exceed their opportunity counts.
      agg.won_showdown += as_count(s->reached_showdown && s->won_hand);
      agg.won_saw_flop += as_count(s->saw_flop && s->won_hand);
    }
    const double bb = hand.big_blind.value_or(0.0);
    // A missing big blind and a stored 0 are treated alike: the hand stays in the other sums but
    // leaves the win rate, which also avoids a division by zero.
    if (bb != 0.0) {
      ++agg.bb_hands;
      agg.bb_sum += compute_profit(hand, player_name) / bb;
    }
  }
  return agg;
}

NameMap<AggressionCounts> aggregate_aggression_stats(const std::vector<models::Hand>& hands,
                                                     std::string_view player_name) {
  NameMap<AggressionCounts> out;
  // The streets are created up front so that they exist, in this order, even for an empty hand
  // list; compute_all_stats looks them up with at.
  for (auto s :
       {models::Street::PREFLOP, models::Street::FLOP, models::Street::TURN, models::Street::RIVER})
    out[s];
  for (const auto& hand : hands) {
    for (const auto& [street, players] : analyze_aggression(hand)) {
      if (const AggressionCounts* c = players.find(player_name)) {
        AggressionCounts& sum = out[street];
        sum = sum.add(*c);
      }
    }
  }
  // Counts are added, not ratios: 3 bets to 1 call on the flop and 1 to 3 on the river give 4 / 4
  // = 1.0, while averaging the two factors would give about 1.67.
  out["TOTAL"] =
      out[models::Street::FLOP].add(out[models::Street::TURN]).add(out[models::Street::RIVER]);
  return out;
}

StealAggregate aggregate_steal_stats(const std::vector<models::Hand>& hands,
                                     std::string_view player_name) {
  StealAggregate agg;
  for (const auto& hand : hands) {
    const auto flags = analyze_steal(hand);
    const StealFlags* f = flags.find(player_name);
    if (f == nullptr) continue;
    agg.steal_opp += as_count(f->steal_opp);
    agg.steal_att += as_count(f->steal_att);
    agg.steal_success += as_count(f->steal_success);
    agg.blind_def_opp += as_count(f->blind_def_opp);
    agg.folded_to_steal += as_count(f->folded_to_steal);
  }
  return agg;
}

NameMap<VsOpenAggregate> aggregate_3bet_and_fold_vs_open_by_position(
    const std::vector<models::Hand>& hands, std::string_view player_name) {
  NameMap<VsOpenAggregate> out;
  for (const auto& hand : hands) {
    const models::PositionMap positions = models::assign_positions(hand);
    if (positions.empty()) continue;
    const auto flags = analyze_preflop(hand);
    const PlayerHandFlags* f = flags.find(player_name);
    if (f == nullptr || !f->three_bet_opp) continue;
    // Only hands with a three-bet opportunity get this far, and the opener's seat, not the
    // player's own, picks the group.
    const auto opener = preflop_opener(hand);
    if (!opener) continue;
    const auto label = positions.find(*opener);
    if (label == positions.end()) continue;
    // The record for a position is created only after all checks have passed, so a label appears
    // in the result only with at least one opportunity.
    VsOpenAggregate& agg = out[label->second];
    ++agg.three_bet_opp;
    agg.three_bet += as_count(f->three_bet);
    agg.folded_vs_open += as_count(f->folded_vs_open);
  }
  return out;
}

StreetAggregate aggregate_postflop_stats(const std::vector<models::Hand>& hands,
                                         std::string_view player_name, std::string_view street,
                                         const PositionsFn& positions_fn) {
  StreetAggregate agg;
  for (const auto& hand : hands) {
    NameMap<NameMap<StreetFlags>> flags;
    if (positions_fn) {
      const models::PositionMap positions = positions_fn(hand);
      flags = analyze_postflop(hand, &positions);
    } else {
      flags = analyze_postflop(hand);
    }
    // The analysis returns its flags keyed by street and only the requested one is read, so asking
    // for three streets means analysing the same hand three times.
    const NameMap<StreetFlags>* on_street = flags.find(street);
    if (on_street == nullptr) continue;
    const StreetFlags* f = on_street->find(player_name);
    if (f == nullptr) continue;
// The macro puts one name on both sides, so StreetAggregate and StreetFlags must spell the member
// alike. A new flag is summed only once it has a line in this list.
#define QR_SUM(field) agg.field += as_count(f->field)
    QR_SUM(reached);
    QR_SUM(cbet_opp);
    QR_SUM(cbet);
    QR_SUM(faced_cbet_opp);
    QR_SUM(folded_to_cbet);
    QR_SUM(xr_opp);
    QR_SUM(xr);
    QR_SUM(faced_xr_opp);
    QR_SUM(folded_to_xr);
    QR_SUM(donk_opp);
    QR_SUM(donk);
    QR_SUM(faced_donk_opp);
    QR_SUM(folded_to_donk);
    QR_SUM(face_bet_opp);
    QR_SUM(folded_to_bet);
    QR_SUM(face_2bet_opp);
    QR_SUM(folded_to_2bet);
    QR_SUM(face_3bet_opp);
    QR_SUM(folded_to_3bet);
    QR_SUM(float_opp);
    QR_SUM(float_bet);
    QR_SUM(faced_float_opp);
    QR_SUM(folded_to_float);
#undef QR_SUM
  }
  return agg;
}

ProbeAggregate aggregate_probe_stats(const std::vector<models::Hand>& hands,
                                     std::string_view player_name) {
  ProbeAggregate agg;
  for (const auto& hand : hands) {
    const auto flags = analyze_probe(hand);
    const ProbeFlags* f = flags.find(player_name);
    if (f == nullptr) continue;
    agg.probe_turn_opp += as_count(f->probe_turn_opp);
    agg.probe_turn += as_count(f->probe_turn);
    agg.faced_probe_turn_opp += as_count(f->faced_probe_turn_opp);
    agg.folded_to_probe_turn += as_count(f->folded_to_probe_turn);
    agg.probe_river_opp += as_count(f->probe_river_opp);
    agg.probe_river += as_count(f->probe_river);
    agg.faced_probe_river_opp += as_count(f->faced_probe_river_opp);
    agg.folded_to_probe_river += as_count(f->folded_to_probe_river);
  }
  return agg;
}

AllStats compute_all_stats(const std::vector<models::Hand>& hands, std::string_view player_name,
                           const HandEvFn& hand_ev) {
  // Filtering once spares the aggregators the hands without the player, at the price of copying
  // the kept ones. It also gives the by-opener and postflop results the same hand set as hands.
  std::vector<models::Hand> mine;
  for (const auto& hand : hands)
    if (is_seated(hand, player_name)) mine.push_back(hand);

  const Aggregate base_agg = aggregate_player_stats(mine, player_name);
  const auto aggression = aggregate_aggression_stats(mine, player_name);
  const StealAggregate steal = aggregate_steal_stats(mine, player_name);
  const ProbeAggregate probe = aggregate_probe_stats(mine, player_name);

  AllStats out;
  out.hands = base_agg.hands;
  out.by_opener = aggregate_3bet_and_fold_vs_open_by_position(mine, player_name);
  auto& s = out.stats;

  s["bb100"] = base_agg.bb100();
  s["wtsd"] = base_agg.wtsd_pct();
  s["wsd"] = base_agg.wsd_pct();
  s["wwsf"] = base_agg.wwsf_pct();

  std::optional<double> ev_bb100;
  // Past the limit the loop is skipped, yet the id is still stored below, holding none.
  if (base_agg.hands <= EV_HAND_LIMIT) {
    double sum = 0.0;
    int count = 0;
    for (const auto& hand : mine) {
      const double bb = hand.big_blind.value_or(0.0);
      if (bb == 0.0) continue;
      std::optional<double> ev;
      // An empty std::function would throw when called, hence the test. The divisor counts hands
      // by the same big-blind rule as bb_hands, so without hand_ev the result equals bb100.
      if (hand_ev) ev = hand_ev(hand, player_name, EV_ITERATIONS);
      sum += ev.value_or(compute_profit(hand, player_name)) / bb;
      ++count;
    }
    if (count > 0) ev_bb100 = base::round_to(100.0 * sum / count, 2);
  }
  s["ev_bb100"] = ev_bb100;

  s["total_af"] = aggression.at("TOTAL").af();
  s["total_afq"] = aggression.at("TOTAL").afq_pct();
  s["preflop_af"] = aggression.at(models::Street::PREFLOP).af();
  s["preflop_afq"] = aggression.at(models::Street::PREFLOP).afq_pct();

  s["vpip"] = base_agg.vpip_pct();
  s["pfr"] = base_agg.pfr_pct();
  s["three_bet"] = base_agg.three_bet_pct();
  s["fold_3bet"] = base_agg.fold_to_3bet_pct();
  s["four_bet"] = base_agg.four_bet_pct();
  s["fold_4bet"] = base_agg.fold_to_4bet_pct();
  s["squeeze"] = base_agg.squeeze_pct();
  s["raise_vs_squeeze"] = base_agg.raise_vs_squeeze_pct();
  s["fold_to_squeeze"] = base_agg.fold_to_squeeze_pct();

  s["steal_att"] = steal.steal_att_pct();
  s["steal_success"] = steal.steal_success_pct();
  s["fold_to_steal"] = steal.fold_to_steal_pct();

  const PositionsFn positions = [](const models::Hand& h) { return models::assign_positions(h); };
  for (const auto& [street, prefix] : STREET_KEYS) {
    const StreetAggregate st = aggregate_postflop_stats(mine, player_name, street, positions);
    // The prefix turns cbet into flop_cbet on the flop; the resulting ids must match the
    // registry's spelling for a lookup there to succeed.
    const std::string p = std::string(prefix) + "_";
    s[p + "cbet"] = st.cbet_pct();
    s[p + "fold_cbet"] = st.fold_to_cbet_pct();
    s[p + "xr"] = st.xr_pct();
    s[p + "fold_xr"] = st.fold_to_xr_pct();
    s[p + "donk"] = st.donk_pct();
    s[p + "fold_donk"] = st.fold_to_donk_pct();
    s[p + "fold_bet"] = st.fold_to_bet_pct();
    s[p + "fold_2bet"] = st.fold_to_2bet_pct();
    s[p + "fold_3bet_street"] = st.fold_to_3bet_pct();
    s[p + "float"] = st.float_pct();
    s[p + "fold_float"] = st.fold_to_float_pct();
    s[p + "af"] = aggression.at(street).af();
    s[p + "afq"] = aggression.at(street).afq_pct();
  }

  // Probes are summed for turn and river only, so they stay outside the street loop.
  s["turn_probe"] = probe.probe_turn_pct();
  s["turn_fold_probe"] = probe.fold_to_probe_turn_pct();
  s["river_probe"] = probe.probe_river_pct();
  s["river_fold_probe"] = probe.fold_to_probe_river_pct();
  return out;
}

}  // namespace quillrake::core::analysis
