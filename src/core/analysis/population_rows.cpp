/*
 * Turns summed counts into percentages, for one opponent and for the whole pool, through one
 * shared helper. The pool adds up raw counts first and divides last, so a row's own rounded
 * percentages never enter the averages.
 */
#include "core/analysis/population_rows.h"

#include "base/rounding.h"

namespace quillrake::core::analysis {

namespace {

std::optional<double> percent(long long made, long long divisor, int decimals) {
  // No chances is reported as absent, which keeps it apart from a true 0 percent.
  if (divisor == 0) return std::nullopt;
  // The casts come before the division because whole-number division would turn 1 of 3 into 0
  // instead of 33.33.
  return base::round_to(static_cast<double>(made) / static_cast<double>(divisor) * 100.0, decimals);
}

}  // namespace

std::optional<double> PopulationRow::vpip_pct() const { return percent(vpip, vpip_pfr_opp, 2); }
std::optional<double> PopulationRow::pfr_pct() const { return percent(pfr, vpip_pfr_opp, 2); }
std::optional<double> PopulationRow::three_bet_pct() const {
  return percent(three_bet, three_bet_opp, 2);
}
std::optional<double> PopulationRow::fold_3bet_pct() const {
  return percent(folded_to_3bet, faced_3bet_opp, 2);
}
std::optional<double> PopulationRow::wwsf_pct() const { return percent(won_saw_flop, saw_flop, 2); }
std::optional<double> PopulationRow::wtsd_pct() const {
  return percent(reached_showdown, saw_flop, 2);
}

PopulationAverages compute_population_averages(const std::map<std::string, PopulationRow>& rows) {
  // Leaves vpip_pfr_opp and total_profit at 0, so the row's own vpip_pct() and pfr_pct() would be
  // absent on this total. Pooling example: 10 of 20 and 10 of 80 give 20 of 100, so 20.0, not the
  // mean of 50 and 12.5.
  PopulationRow total;
  for (const auto& [name, row] : rows) {
    total.hands += row.hands;
    total.vpip += row.vpip;
    total.pfr += row.pfr;
    total.three_bet_opp += row.three_bet_opp;
    total.three_bet += row.three_bet;
    total.faced_3bet_opp += row.faced_3bet_opp;
    total.folded_to_3bet += row.folded_to_3bet;
    total.reached_showdown += row.reached_showdown;
    total.saw_flop += row.saw_flop;
    total.won_saw_flop += row.won_saw_flop;
  }
  return PopulationAverages{
      {"vpip", percent(total.vpip, total.hands, 1)},
      {"pfr", percent(total.pfr, total.hands, 1)},
      {"three_bet", percent(total.three_bet, total.three_bet_opp, 1)},
      {"fold_3bet", percent(total.folded_to_3bet, total.faced_3bet_opp, 1)},
      {"wwsf", percent(total.won_saw_flop, total.saw_flop, 1)},
      {"wtsd", percent(total.reached_showdown, total.saw_flop, 1)},
  };
}

}  // namespace quillrake::core::analysis
