/*
 * Turns one hand into rows for the stats table, one for each player kept. The analyses run once
 * per hand, and the loop over the players then looks up each player's results by name and copies
 * them into a flat list of SQL values. Values and columns are matched by position alone: the
 * pushes must follow STATS_COLS exactly, and a lookup that finds nothing still pushes a value, so
 * that the later columns stay in place. Profit, ev, rake and the stake label are null for
 * tournament hands. The rows are returned, not written.
 */
#include "database/stats_rows.h"

#include "base/iso_datetime.h"
#include "core/analysis/chip_accounting.h"
#include "core/analysis/equity.h"
#include "core/analysis/hand_facts.h"
#include "core/analysis/postflop_flags.h"
#include "core/analysis/preflop_flags.h"
#include "core/analysis/probe_flags.h"
#include "core/analysis/showdown_flags.h"
#include "core/analysis/steal_flags.h"
#include "models/positions.h"
#include "models/sites.h"
#include "models/stakes.h"

namespace quillrake::database {

namespace an = core::analysis;

// The groups are 12 general columns, 23 preflop, 3 showdown and 5 steal flags, 30 columns for each
// of three streets, 12 probe columns, 12 action counts and 11 facts: 12 + 23 + 3 + 5 + 90 + 12 +
// 12 + 11 = 168. QR_STREET joins the street's name to each suffix at compile time, so flop_reached
// has index 43, turn_reached 73 and river_reached 103. A new column needs its name here, the new
// size here and in the header, and a push at the same place in the row. A size set too large still
// compiles and leaves empty names at the end.
const std::array<std::string_view, 168> STATS_COLS = {"hand_id",
                                                      "player_name",
                                                      "played_at",
                                                      "big_blind",
                                                      "profit",
                                                      "ev",
                                                      "position",
                                                      "stakes_label",
                                                      "source",
                                                      "session_type",
                                                      "tournament_id",
                                                      "rake",
                                                      "vpip_pfr_opp",
                                                      "vpip",
                                                      "pfr",
                                                      "three_bet_opp",
                                                      "three_bet",
                                                      "faced_3bet_opp",
                                                      "folded_to_3bet",
                                                      "faced_3bet_as_raiser_opp",
                                                      "folded_to_3bet_as_raiser",
                                                      "four_bet_opp",
                                                      "four_bet",
                                                      "faced_4bet_opp",
                                                      "folded_to_4bet",
                                                      "squeeze_opp",
                                                      "squeeze",
                                                      "squeeze_def_opp",
                                                      "raised_vs_squeeze",
                                                      "folded_to_squeeze",
                                                      "folded_vs_open",
                                                      "limp_opp",
                                                      "limp",
                                                      "limp_call_opp",
                                                      "limp_call",
                                                      "saw_flop",
                                                      "reached_showdown",
                                                      "won_hand",
                                                      "steal_opp",
                                                      "steal_att",
                                                      "steal_success",
                                                      "blind_def_opp",
                                                      "folded_to_steal",
#define QR_STREET(s)                                                                             \
  s "_reached", s "_cbet_opp", s "_cbet", s "_faced_cbet_opp", s "_folded_to_cbet", s "_xr_opp", \
      s "_xr", s "_faced_xr_opp", s "_folded_to_xr", s "_donk_opp", s "_donk",                   \
      s "_faced_donk_opp", s "_folded_to_donk", s "_face_bet_opp", s "_folded_to_bet",           \
      s "_face_2bet_opp", s "_folded_to_2bet", s "_face_3bet_opp", s "_folded_to_3bet",          \
      s "_float_opp", s "_float_bet", s "_faced_float_opp", s "_folded_to_float",                \
      s "_faced_cbet_bet", s "_faced_cbet_pot_before", s "_faced_xr_bet",                        \
      s "_faced_xr_pot_before", s "_faced_float_bet", s "_faced_float_pot_before", s "_is_ip"
                                                      QR_STREET("flop"),
                                                      QR_STREET("turn"),
                                                      QR_STREET("river"),
#undef QR_STREET
                                                      "probe_turn_opp",
                                                      "probe_turn",
                                                      "faced_probe_turn_opp",
                                                      "folded_to_probe_turn",
                                                      "faced_probe_turn_bet",
                                                      "faced_probe_turn_pot_before",
                                                      "probe_river_opp",
                                                      "probe_river",
                                                      "faced_probe_river_opp",
                                                      "folded_to_probe_river",
                                                      "faced_probe_river_bet",
                                                      "faced_probe_river_pot_before",
                                                      "preflop_bet_raise",
                                                      "preflop_call",
                                                      "preflop_fold",
                                                      "flop_bet_raise",
                                                      "flop_call",
                                                      "flop_fold",
                                                      "turn_bet_raise",
                                                      "turn_call",
                                                      "turn_fold",
                                                      "river_bet_raise",
                                                      "river_call",
                                                      "river_fold",
                                                      "pot_type",
                                                      "pot_bb",
                                                      "flop_players",
                                                      "flop_suits",
                                                      "flop_paired",
                                                      "flop_high",
                                                      "pf_role",
                                                      "hole_notation",
                                                      "flop_line",
                                                      "eff_bb",
                                                      "flop_spr"};

// Repeats the tail of STATS_COLS, indexes 157 to 167, in the same order: six facts of the hand,
// equal on all of its rows, then five that belong to the player. A fact renamed or moved in one
// list has to change in the other too.
const std::array<std::pair<std::string_view, std::string_view>, 11> FACT_COLS = {{
    {"pot_type", "TEXT"},
    {"pot_bb", "REAL"},
    {"flop_players", "INTEGER"},
    {"flop_suits", "TEXT"},
    {"flop_paired", "INTEGER"},
    {"flop_high", "TEXT"},
    {"pf_role", "TEXT"},
    {"hole_notation", "TEXT"},
    {"flop_line", "TEXT"},
    {"eff_bb", "REAL"},
    {"flop_spr", "REAL"},
}};

namespace {

// Adds one QR_STREET block in the macro's order: 23 flags, 6 sizes and is_ip. A null `f` means the
// player has no entry for the street; the block is still written at full length, because a shorter
// one would shift the columns behind it. For example, turn_cbet is third in its block and so lands
// at index 43 + 30 + 2 = 75, whatever the flop block held.
void append_street(SqlRow& row, const an::StreetFlags* f) {
  static const an::StreetFlags none{};
  const an::StreetFlags& s = f ? *f : none;
  // The order of this list is the only link between a flag and its column. Two swapped entries
  // would still compile, and each would be stored under the other's name.
  for (bool flag : {s.reached,
                    s.cbet_opp,
                    s.cbet,
                    s.faced_cbet_opp,
                    s.folded_to_cbet,
                    s.xr_opp,
                    s.xr,
                    s.faced_xr_opp,
                    s.folded_to_xr,
                    s.donk_opp,
                    s.donk,
                    s.faced_donk_opp,
                    s.folded_to_donk,
                    s.face_bet_opp,
                    s.folded_to_bet,
                    s.face_2bet_opp,
                    s.folded_to_2bet,
                    s.face_3bet_opp,
                    s.folded_to_3bet,
                    s.float_opp,
                    s.float_bet,
                    s.faced_float_opp,
                    s.folded_to_float}) {
    row.push_back(sql_flag(flag));
  }
  // Each bet size is followed by the pot before it, for cbet, xr and float in turn. Pointers keep
  // the list from copying the values.
  for (const auto* size : {&s.faced_cbet_bet, &s.faced_cbet_pot_before, &s.faced_xr_bet,
                           &s.faced_xr_pot_before, &s.faced_float_bet, &s.faced_float_pot_before}) {
    row.push_back(sql_opt(*size));
  }
  // Null when the player has no entry for the street. The choice is made on `f` itself, so it does
  // not depend on what a default StreetFlags holds.
  row.push_back(f ? sql_opt(s.is_ip) : SqlValue{});
}

}  // namespace

std::vector<SqlRow> build_player_stat_rows(const models::Hand& hand, int ev_iterations,
                                           const std::optional<std::string>& hero) {
  // Both temporaries live until the other overload has returned, and that overload only reads
  // them.
  return build_player_stat_rows(hand, ev_iterations, hero, an::facts::hand_facts(hand),
                                models::assign_positions(hand));
}

// Runs each analysis once for the hand, then builds every row strictly from left to right. `facts`
// and `positions` must come from this same hand, since they are looked up by its player names. A
// hand without players gives no rows and skips the analyses.
std::vector<SqlRow> build_player_stat_rows(const models::Hand& hand, int ev_iterations,
                                           const std::optional<std::string>& hero,
                                           const an::facts::HandFactsResult& facts,
                                           const models::PositionMap& positions) {
  std::vector<SqlRow> rows;
  if (hand.players.empty()) return rows;
  // An empty name counts as no name, so both fall back to the label. The result matters only for
  // sources that relabel opponents; elsewhere every player is kept, whoever the hero is.
  const std::string hero_label =
      hero && !hero->empty() ? *hero : std::string(models::GGPOKER_HERO_LABEL);

  const auto preflop = an::analyze_preflop(hand);
  const auto showdown = an::analyze_showdown(hand);
  const auto steal = an::analyze_steal(hand);
  // Uses the same map that fills the position column, so a row's position and its postflop flags
  // rest on one assignment.
  const auto postflop = an::analyze_postflop(hand, &positions);
  const auto probe = an::analyze_probe(hand);
  const auto aggression = an::analyze_aggression(hand);
  const models::NameAmounts invested = an::compute_invested(hand);

  // Any other session type takes the cash path: it gets profit, ev, a stake label and a share of
  // the rake.
  const bool tournament = hand.session_type == "tournament";
  const SqlValue played_at =
      hand.played_at ? SqlValue(base::format_iso(*hand.played_at)) : SqlValue{};
  const SqlValue stakes = tournament ? SqlValue{} : SqlValue(models::stakes_label(hand));
  // Counted over the whole showdown result, before the loop drops anyone. Where only the hero's
  // row is kept, the hero's rake is still divided by all who saw the flop.
  long long flop_seers = 0;
  for (const auto& [name, flags] : showdown)
    if (flags.saw_flop) ++flop_seers;

  for (const auto& player : hand.players) {
    const std::string& name = player.name;
    // Comes before any per-player work, so no ev is computed for a dropped opponent. The names
    // must match exactly; if the hero is not among the players of such a hand, it gives no rows.
    if (models::relabels_opponents(hand.source) && name != hero_label) continue;
    SqlRow row;
    row.reserve(STATS_COLS.size());
    row.push_back(hand.hand_id);
    row.push_back(name);
    row.push_back(played_at);
    row.push_back(sql_opt(hand.big_blind));
    // Null when the showdown analysis has no entry for this player. The rake and the three
    // showdown flags test it before use, so a missing entry counts as not having seen the flop.
    const an::ShowdownFlags* sd = showdown.find(name);
    // Two nulls hold the places of profit and ev in a tournament. Otherwise profit is the winnings
    // less the amount invested: 12.50 won after putting in 5.00 gives 7.50, and nothing won after
    // 2.00 gives -2.00. The ev is worked out separately for each kept player with `ev_iterations`.
    if (tournament) {
      row.push_back(SqlValue{});
      row.push_back(SqlValue{});
    } else {
      row.push_back(hand.winnings.get(name) - invested.get(name));
      row.push_back(sql_opt(an::compute_hand_ev(hand, name, ev_iterations)));
    }
    auto pos = positions.find(name);
    row.push_back(pos != positions.end() ? SqlValue(pos->second) : SqlValue{});
    row.push_back(stakes);
    row.push_back(sql_opt(hand.source));
    row.push_back(hand.session_type);
    row.push_back(sql_opt(hand.tournament_id));
    // The rake is split evenly among those who saw the flop: 3.00 with three of them puts 1.00 on
    // each of their rows and 0.0 on the others. If nobody saw a flop, every row gets 0.0, even
    // when rake was recorded. Null is kept for tournaments and for hands without a recorded rake,
    // so an unknown amount is not mistaken for zero.
    if (tournament || !hand.rake) {
      row.push_back(SqlValue{});
    } else if (sd && sd->saw_flop && flop_seers != 0) {
      row.push_back(*hand.rake / static_cast<double>(flop_seers));
    } else {
      row.push_back(0.0);
    }

    const an::PlayerHandFlags* pf = preflop.find(name);
    static const an::PlayerHandFlags no_preflop{};
    const an::PlayerHandFlags& p = pf ? *pf : no_preflop;
    // The one preflop flag that falls back to true: a player missing from the preflop result still
    // counts as having had the opportunity, with vpip and pfr both false.
    row.push_back(sql_flag(pf ? p.vpip_pfr_opp : true));
    for (bool flag : {p.vpip,
                      p.pfr,
                      p.three_bet_opp,
                      p.three_bet,
                      p.faced_3bet_opp,
                      p.folded_to_3bet,
                      p.faced_3bet_as_raiser_opp,
                      p.folded_to_3bet_as_raiser,
                      p.four_bet_opp,
                      p.four_bet,
                      p.faced_4bet_opp,
                      p.folded_to_4bet,
                      p.squeeze_opp,
                      p.squeeze,
                      p.squeeze_def_opp,
                      p.raised_vs_squeeze,
                      p.folded_to_squeeze,
                      p.folded_vs_open,
                      p.limp_opp,
                      p.limp,
                      p.limp_call_opp,
                      p.limp_call}) {
      // Testing `pf` again makes all 22 flags false for a missing player, whatever the defaults of
      // PlayerHandFlags are.
      row.push_back(sql_flag(pf && flag));
    }
    row.push_back(sql_flag(sd && sd->saw_flop));
    row.push_back(sql_flag(sd && sd->reached_showdown));
    row.push_back(sql_flag(sd && sd->won_hand));
    const an::StealFlags* st = steal.find(name);
    // Each `st &&` stops before the pointer is read, so a player without an entry gets five false
    // flags.
    for (bool flag : {st && st->steal_opp, st && st->steal_att, st && st->steal_success,
                      st && st->blind_def_opp, st && st->folded_to_steal}) {
      row.push_back(sql_flag(flag));
    }

    // The blocks follow the order of an::STREETS, which has to be flop, turn, river to agree with
    // the column list. A street missing from the result is handled like a player missing from it.
    for (auto street : an::STREETS) {
      const auto* by_player = postflop.find(street);
      append_street(row, by_player ? by_player->find(name) : nullptr);
    }

    const an::ProbeFlags* pr = probe.find(name);
    static const an::ProbeFlags no_probe{};
    // Unlike the preflop flags, a missing player's values are taken straight from a default
    // ProbeFlags, so its defaults reach the table.
    const an::ProbeFlags& q = pr ? *pr : no_probe;
    for (bool flag :
         {q.probe_turn_opp, q.probe_turn, q.faced_probe_turn_opp, q.folded_to_probe_turn}) {
      row.push_back(sql_flag(flag));
    }
    row.push_back(sql_opt(q.faced_probe_turn_bet));
    row.push_back(sql_opt(q.faced_probe_turn_pot_before));
    for (bool flag :
         {q.probe_river_opp, q.probe_river, q.faced_probe_river_opp, q.folded_to_probe_river}) {
      row.push_back(sql_flag(flag));
    }
    row.push_back(sql_opt(q.faced_probe_river_bet));
    row.push_back(sql_opt(q.faced_probe_river_pot_before));

    // Covers preflop as well, unlike the street blocks above, and stores counts instead of flags:
    // two raises and one call on the flop give 2, 1, 0. A missing street or player gives three
    // zeros.
    for (auto street : {models::Street::PREFLOP, models::Street::FLOP, models::Street::TURN,
                        models::Street::RIVER}) {
      const auto* by_player = aggression.find(street);
      const an::AggressionCounts* c = by_player ? by_player->find(name) : nullptr;
      row.push_back(sql_int(c ? c->bet_raise : 0));
      row.push_back(sql_int(c ? c->call : 0));
      row.push_back(sql_int(c ? c->fold : 0));
    }

    row.push_back(sql_opt(facts.hand.pot_type));
    row.push_back(sql_opt(facts.hand.pot_bb));
    row.push_back(sql_opt(facts.hand.flop_players));
    row.push_back(sql_opt(facts.hand.flop_suits));
    row.push_back(sql_opt(facts.hand.flop_paired));
    row.push_back(sql_opt(facts.hand.flop_high));
    if (const an::facts::PlayerFacts* pfacts = facts.players.find(name)) {
      row.push_back(pfacts->pf_role);
      row.push_back(sql_opt(pfacts->hole_notation));
      row.push_back(pfacts->flop_line);
      row.push_back(sql_opt(pfacts->eff_bb));
      row.push_back(sql_opt(pfacts->flop_spr));
    } else {
      // Five nulls match the five pushes of the branch above; the two numbers have to change
      // together.
      for (int i = 0; i < 5; ++i) row.push_back(SqlValue{});
    }
    // The row now holds 168 values, one for each name in STATS_COLS, whichever fallbacks were
    // taken.
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quillrake::database
