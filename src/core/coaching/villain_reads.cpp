/*
 * Turns a villain's action counts and postflop percentages into ranked, ready-to-show sentences.
 * Preflop, preflop_reads fetches each spot's reference mix through gto_spot_frequencies, passes it
 * to detail::preflop_read_against, which picks the largest difference and its wording, and sorts
 * the results by score. preflop_summary pools the spots facing an open, with the same reference
 * lookup passed in as a function. postflop_reads walks the POSTFLOP table and fills in its text
 * templates. The one piece of changing shared state is the mutex-guarded memo of spot mixes; the
 * rest works from arguments and constant tables.
 */
#include "core/coaching/villain_reads.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <tuple>

#include "base/number_text.h"
#include "base/rounding.h"
#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_action_mix.h"
#include "core/coaching/gto_ranges.h"

namespace quillrake::core::coaching::villain_reads {

namespace {

// An action the mix has no entry for reads as 0 instead of failing.
double share(const ActionMix& mix, std::string_view action) {
  const double* v = mix.find(action);
  return v ? *v : 0.0;
}

// Averages the reference mix over the whole hand grid, so the result can be compared with counts
// from a villain whose cards are mostly unknown. Each hand weighs as much as its combinations,
// scaled by the opening frequency when the spot is facing a 3-bet.
std::optional<ActionMix> compute_spot_frequencies(std::string_view decision,
                                                  std::string_view position,
                                                  std::string_view opponent) {
  const bool facing_3bet = decision == DECISION_FACING_3BET_AFTER_OPEN;
  // A seat without an opening chart leaves this null; each weight then becomes 0 and the spot ends
  // with no reference.
  const OpenChart* opens = facing_3bet ? RFI_RANGES().find(std::string(position)) : nullptr;
  double weight_sum = 0.0;
  ActionMix sums;
  for (const auto& row : analysis::grid_layout()) {
    for (const std::string& label : row) {
      const std::optional<ActionMix> mix = gto_action_mix(decision, position, opponent, label);
      // A hand without an answer is left out of the sums and the total weight alike, so it doesn't
      // count as a fold here. preflop_read_against treats such a hand differently when it was
      // shown down.
      if (!mix) continue;
      double weight = detail::combos(label);
      if (facing_3bet) {
        // The opener only meets the 3-bet with the hands it opened, as often as it opens them.
        const double* open = opens ? opens->find(label) : nullptr;
        weight *= open ? *open : 0.0;
      }
      if (!(weight > 0.0)) continue;
      weight_sum += weight;
      sums.fold += weight * mix->fold;
      sums.call += weight * mix->call;
      sums.raise += weight * mix->raise;
    }
  }
  // Guards the division below: no hand had both an answer and a positive weight.
  if (!(weight_sum > 0.0)) return std::nullopt;
  // Dividing by the summed weight makes this a weighted mean. If only AA (6 combinations, raise
  // 1.0) and AKo (12, raise 0.5) counted, raise would be (6 + 6) / 18, about 0.67.
  return ActionMix{sums.fold / weight_sum, sums.call / weight_sum, sums.raise / weight_sum};
}

/// Action words: (the villain's verb, the solver's third-person verb).
std::pair<std::string, std::string> action_words(std::string_view action,
                                                 std::string_view decision) {
  if (action == "fold") return {"fold", "folds"};
  if (action == "call") return {"call", "calls"};
  // What remains is a raise, and its name depends on the bet it answers: over an open it is a
  // 3-bet, over a 3-bet it is a 4-bet.
  if (decision == DECISION_VS_OPEN) return {"3-bet", "3-bets"};
  return {"4-bet", "4-bets"};
}

struct Texts {
  std::string verdict;
  std::string bold;
  std::string rest;
};

// Wording for a villain facing an open. `pos` is the villain's seat and `opp` the hero's, since
// the hero is the opener being advised. `t` and `g` are the villain's and the reference's shares
// of the `key` action, already formatted; the full mixes are needed only where the text speaks of
// continuing instead of folding.
Texts vs_open_texts(const std::string& key, bool above, const std::string& pos,
                    const std::string& opp, const std::string& t, const std::string& g,
                    const ActionMix& them, const ActionMix& solver) {
  const std::string seats = "the " + opp + " when they're in the " + pos;
  const std::string when = "from " + seats;
  if (key == "fold") {
    if (above)
      return {"Folds too much to " + opp + " opens", "Open wider " + when,
              ": they fold " + t + " where a solver folds " + g + "."};
    // Continuing is one minus folding: a villain folding 0.40 against a reference of 0.55 reads as
    // continuing 60% against 45%.
    return {"Defends too wide vs " + opp + " opens", "Open tighter " + when,
            ", and value-bet thinner once they call: they continue " +
                detail::pct(1.0 - them.fold) + " where a solver continues " +
                detail::pct(1.0 - solver.fold) + "."};
  }
  if (key == "raise") {
    if (!above)
      return {
          "Rarely 3-bets vs " + opp + " opens", "Open wider " + when,
          ", and give their 3-bets credit: they 3-bet " + t + " where a solver 3-bets " + g + "."};
    return {"3-bets too much vs " + opp + " opens", "4-bet and call their 3-bets wider",
            " when you open " + seats + ": they 3-bet " + t + " where a solver 3-bets " + g + "."};
  }
  if (above)
    return {"Flats too much vs " + opp + " opens", "Bet more postflop",
            " after opening " + when + ": they call " + t + " where a solver calls " + g +
                ", so their calling range is weak."};
  // The empty bold part means there is a description but no instruction to highlight, so whoever
  // displays the advice must cope with that.
  return {"Rarely flats vs " + opp + " opens", "",
          "They call " + t + " where a solver calls " + g + ": when they do continue " + seats +
              ", it's usually a 3-bet with a strong hand."};
}

// Wording for a villain who opened and was 3-bet. The hero is again in `opp`, this time as the
// 3-bettor. In the fold and raise texts the rest begins with a space because it continues the bold
// part; the call text has no bold part and starts a sentence of its own.
Texts facing_3bet_texts(const std::string& key, bool above, const std::string& pos,
                        const std::string& opp, const std::string& t, const std::string& g) {
  const std::string you = "when they open from the " + pos + " and you're in the " + opp;
  if (key == "fold") {
    if (above)
      return {"Folds to 3-bets too much", "3-bet them lighter",
              " " + you + ": they fold " + t + " where a solver folds " + g + "."};
    return {"Rarely folds to a 3-bet", "3-bet them for value only",
            " " + you + ": they fold just " + t + " where a solver folds " + g + "."};
  }
  if (key == "raise") {
    if (!above)
      return {"Rarely 4-bets", "Their 4-bets are the nuts",
              " " + you + ": they 4-bet " + t + " where a solver 4-bets " + g + "."};
    return {"4-bets too much", "Call or 5-bet their 4-bets wider",
            " " + you + ": they 4-bet " + t + " where a solver 4-bets " + g + "."};
  }
  return {above ? "Calls 3-bets too much" : "Rarely calls a 3-bet", "",
          "They call " + t + " of 3-bets where a solver calls " + g + "."};
}

// Replaces just the first "{}", and returns a template without one unchanged.
std::string fill(std::string_view templ, const std::string& value) {
  std::string out(templ);
  const size_t at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// Merges two kinds of absence, an id that isn't in the map and an id stored without a value, so
// callers need one test.
std::optional<double> value_of(const StatValues& values, std::string_view id) {
  const auto it = values.find(id);
  return it == values.end() ? std::nullopt : it->second;
}

}  // namespace

// The gap counts in proportion to the sample until 150 decisions: 0.10 over 75 decisions scores
// 0.05, over 150 or more it scores the full 0.10.
double PreflopRead::score() const { return gap * std::min(1.0, static_cast<double>(n) / 150.0); }

// Same scaling in percentage points: a gap of 20 over 30 chances scores 4, less than a gap of 10
// over 150.
double PostflopRead::score() const { return gap * std::min(1.0, static_cast<double>(n) / 150.0); }

// The texts are fragments that postflop_reads joins, so they follow its grammar: villain texts
// start in lower case because it capitalises them, advice carries no full stop because it adds
// one, and pool texts must read on after "where". Rows of kind "fold" have no pool text since that
// phrase is built in code. The row order decides ties between equal scores.
const std::vector<PostflopStat>& POSTFLOP() {
  static const std::vector<PostflopStat> stats{
      {"flop_cbet", "Flop", "C-bet", "act", "they c-bet {} of flops", "the Pool c-bets {}",
       "Float and check-raise their flop c-bets more",
       "Bet when they check the flop as the raiser, because their checks are often weak"},
      {"turn_cbet", "Turn", "C-bet", "act", "they c-bet {} of turns", "the Pool c-bets {}",
       "Call their flop c-bets wider and raise the turn more",
       "Float their flop c-bets, because they often give up on the turn"},
      {"flop_xr", "Flop", "Check-raise", "act", "they check-raise {} of flops",
       "the Pool check-raises {}", "C-bet thinner and bluff less when they can check-raise",
       "C-bet freely, because they rarely check-raise"},
      {"flop_float", "Flop", "Float bet", "act", "they bet {} of flops the raiser checks to them",
       "the Pool bets {}", "Check-raise more when you check the flop as the raiser",
       "Check back weak hands freely, because they rarely bet when you check"},
      {"turn_probe", "Turn", "Probe bet", "act",
       "they lead {} of turns after the raiser checks the flop back", "the Pool leads {}",
       "Expect a lead when you check back the flop, and check back more hands that can call",
       "Check back the flop more, because they rarely lead the turn"},
      {"river_probe", "River", "Probe bet", "act",
       "they lead {} of rivers after the turn is checked back", "the Pool leads {}",
       "Call their river leads wider", "Respect their river leads"},
      {"flop_donk", "Flop", "Lead into the raiser", "act",
       "they lead into the raiser on {} of flops", "the Pool does {}",
       "Raise their flop leads more",
       "Respect their flop leads, because they almost never make them"},
      {"flop_fold_cbet", "Flop", "Fold to a c-bet", "fold", "they fold {} to flop c-bets",
       std::nullopt, "C-bet the flop more often when you raised preflop",
       "Bluff less and value-bet thinner when you c-bet the flop"},
      {"turn_fold_cbet", "Turn", "Fold to a c-bet", "fold", "they fold {} to turn c-bets",
       std::nullopt, "Keep firing the turn after your flop c-bet is called",
       "Give up more turns as a bluff, and bet your value thinner"},
      {"river_fold_cbet", "River", "Fold to a c-bet", "fold", "they fold {} to river c-bets",
       std::nullopt, "Barrel the river more", "Stop bluffing the river, and bet thinner for value"},
      {"flop_fold_xr", "Flop", "Fold to a check-raise", "fold", "they fold {} to flop check-raises",
       std::nullopt, "Check-raise their flop c-bets more",
       "Check-raise them for value, not as a bluff"},
      {"flop_fold_float", "Flop", "Fold to a float bet", "fold",
       "they fold {} when they check the flop and face a bet", std::nullopt,
       "Bet when they raise preflop and then check the flop to you",
       "Float them less, and value-bet thinner when you do"},
      {"turn_fold_probe", "Turn", "Fold to a probe bet", "fold", "they fold {} to turn leads",
       std::nullopt, "Lead the turn when they check back the flop", "Lead the turn for value only"},
      {"river_fold_probe", "River", "Fold to a probe bet", "fold", "they fold {} to river leads",
       std::nullopt, "Lead the river when they check the turn back",
       "Lead the river for value only"},
  };
  return stats;
}

std::optional<ActionMix> gto_spot_frequencies(std::string_view decision, std::string_view position,
                                              std::string_view opponent) {
  // Deterministic over constant tables, so the memo never expires and has no size limit; a
  // race between two first computations of one spot stores the same value either way.
  using Key = std::tuple<std::string, std::string, std::string>;
  static std::mutex mutex;
  static std::map<Key, std::optional<ActionMix>> memo;
  Key key{std::string(decision), std::string(position), std::string(opponent)};
  {
    // The lock covers only the lookup and is released before the grid is walked, so a slow first
    // computation doesn't hold up threads asking for other spots.
    const std::lock_guard lock(mutex);
    if (const auto it = memo.find(key); it != memo.end()) return it->second;
  }
  std::optional<ActionMix> computed = compute_spot_frequencies(decision, position, opponent);
  const std::lock_guard lock(mutex);
  // If another thread stored this spot in the meantime, emplace leaves that entry in place and its
  // value is returned. Spots without a reference are stored too, as nullopt, so they aren't
  // computed again.
  return memo.emplace(std::move(key), computed).first->second;
}

namespace detail {

std::string pct(double fraction) {
  return base::grouped_int(base::round_to_int(fraction * 100.0)) + "%";
}

std::string pc(double percent) {
  if (percent < 1.0) {
    std::string text = base::fixed(percent, 1);
    // The choice of format is made before rounding, so 0.96 becomes "1.0" here and is shown as
    // "1%".
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    // Drops the sign left on a small negative value that rounded to zero.
    if (text == "-0") text = "0";
    return text + "%";
  }
  return base::grouped_int(base::round_to_int(percent)) + "%";
}

// Labels aren't validated: whatever is neither a two-character pair nor ends in "s" counts as
// offsuit.
int combos(std::string_view label) {
  if (label.size() == 2 && label[0] == label[1]) return 6;
  if (label.ends_with('s')) return 4;
  return 12;
}

// Compares the villain's three shares with `solver`, builds the verdict and advice around the
// largest difference, and adds a sentence for the runner-up if that is large enough too. `solver`
// must belong to the same spot as `spot`, because the shown hands are looked up by the spot's own
// names.
std::optional<PreflopRead> preflop_read_against(const VillainSpotRow& spot, const ActionMix& solver,
                                                const std::vector<std::string>& shown) {
  const long long n = spot.folds + spot.calls + spot.raises;
  // The second test keeps the divisions below defined even if MIN_DECISIONS were lowered to 0.
  if (n < MIN_DECISIONS || n <= 0) return std::nullopt;
  const double dn = static_cast<double>(n);
  const ActionMix them{static_cast<double>(spot.folds) / dn, static_cast<double>(spot.calls) / dn,
                       static_cast<double>(spot.raises) / dn};

  // Signed differences in the order of ACTIONS: positive means the villain takes the action more
  // often than the reference. The index is used later to get back to the action's name.
  std::array<double, 3> diff{};
  for (size_t i = 0; i < ACTIONS.size(); ++i)
    diff[i] = share(them, ACTIONS[i]) - share(solver, ACTIONS[i]);
  size_t key = 0;
  // The strict comparison keeps the earlier action on an exact tie, so fold wins over call and
  // call over raise.
  for (size_t i = 1; i < diff.size(); ++i)
    if (std::abs(diff[i]) > std::abs(diff[key])) key = i;
  const double gap = std::abs(diff[key]);
  if (gap < MIN_GAP) return std::nullopt;
  // The sign has to be kept apart from the absolute gap, because it decides between the "too much"
  // and the "rarely" wording.
  const bool above = diff[key] > 0.0;

  PreflopRead read;
  read.decision = spot.decision_type;
  read.position = spot.position;
  read.opponent = spot.opponent_position;
  read.n = n;
  read.them = them;
  read.solver = solver;
  read.key = std::string(ACTIONS[key]);
  read.gap = gap;

  const std::string t = pct(share(them, read.key));
  const std::string g = pct(share(solver, read.key));
  // Each decision type other than "vs_open" gets the facing-a-3-bet wording, so a new type would
  // need its own branch here.
  const Texts texts =
      spot.decision_type == DECISION_VS_OPEN
          ? vs_open_texts(read.key, above, spot.position, spot.opponent_position, t, g, them,
                          solver)
          : facing_3bet_texts(read.key, above, spot.position, spot.opponent_position, t, g);
  read.verdict = texts.verdict;
  read.advice = {texts.bold, texts.rest};

  // Finds the larger of the two remaining differences; on a tie the earlier action stays.
  std::optional<size_t> second;
  for (size_t i = 0; i < diff.size(); ++i) {
    if (i == key) continue;
    if (!second || std::abs(diff[i]) > std::abs(diff[*second])) second = i;
  }
  // Shares of 0.60, 0.25 and 0.15 against 0.45, 0.37 and 0.18 differ by +0.15, -0.12 and -0.03:
  // folding is the main read and calling, beyond 0.05, gets the extra sentence.
  if (second && std::abs(diff[*second]) >= MIN_GAP) {
    const std::string_view action = ACTIONS[*second];
    const auto [verb, third_person] = action_words(action, spot.decision_type);
    read.also = "Also: they " + verb + " " + pct(share(them, action)) + " where a solver " +
                third_person + " " + pct(share(solver, action)) + ".";
  }

  for (const std::string& label : shown) {
    const std::optional<ActionMix> mix =
        gto_action_mix(spot.decision_type, spot.position, spot.opponent_position, label);
    // A hand the reference never plays here counts as a fold.
    const double fold = mix ? mix->fold : 1.0;
    read.shown.push_back(ShownHand{label, fold >= SOLVER_FOLDS});
  }
  return read;
}

}  // namespace detail

// Spots that are too small, lack a reference or differ too little drop out silently, so the result
// can be shorter than `spots` or empty.
std::vector<PreflopRead> preflop_reads(const std::vector<VillainSpotRow>& spots,
                                       const ShownContinues& shown) {
  // Gives `hands` something lasting to point at when a spot has no shown hands.
  static const std::vector<std::string> none;
  std::vector<PreflopRead> reads;
  for (const VillainSpotRow& spot : spots) {
    // Repeats a test that preflop_read_against makes as well, so that small spots don't trigger
    // the walk over the hand grid.
    if (spot.folds + spot.calls + spot.raises < MIN_DECISIONS) continue;
    const std::optional<ActionMix> solver =
        gto_spot_frequencies(spot.decision_type, spot.position, spot.opponent_position);
    if (!solver) continue;
    const std::vector<std::string>* hands = &none;
    // The list is searched in order and the first entry with all three names equal is used; a
    // second entry for the same spot would be ignored.
    for (const auto& [key, labels] : shown) {
      if (key.decision_type == spot.decision_type && key.position == spot.position &&
          key.opponent_position == spot.opponent_position) {
        hands = &labels;
        break;
      }
    }
    if (std::optional<PreflopRead> read = detail::preflop_read_against(spot, *solver, *hands))
      reads.push_back(std::move(*read));
  }
  // A stable sort is needed to keep equal scores in the order of `spots`.
  std::stable_sort(reads.begin(), reads.end(), [](const PreflopRead& a, const PreflopRead& b) {
    return a.score() > b.score();
  });
  return reads;
}

std::optional<PreflopSummary> preflop_summary(const std::vector<VillainSpotRow>& spots) {
  return detail::preflop_summary_with(spots, [](const VillainSpotRow& spot) {
    return gto_spot_frequencies(spot.decision_type, spot.position, spot.opponent_position);
  });
}

namespace detail {

// Pools the villain's spots facing an open into one overall 3-bet rate beside the reference's.
// Taking the lookup as a parameter lets a caller supply its own reference mixes.
std::optional<PreflopSummary> preflop_summary_with(
    const std::vector<VillainSpotRow>& spots,
    const std::function<std::optional<ActionMix>(const VillainSpotRow&)>& solver_of) {
  PreflopSummary summary;
  double raise_sum = 0.0;
  double solver_raise_sum = 0.0;
  for (const VillainSpotRow& spot : spots) {
    if (spot.decision_type != DECISION_VS_OPEN) continue;
    const long long n = spot.folds + spot.calls + spot.raises;
    if (n < MIN_DECISIONS || n <= 0) continue;
    const std::optional<ActionMix> solver = solver_of(spot);
    if (!solver) continue;
    const double dn = static_cast<double>(n);
    SummarySpot kept{spot, n, static_cast<double>(spot.folds) / dn,
                     static_cast<double>(spot.raises) / dn, *solver};
    // Weighting both sums by the villain's own decisions makes the two rates comparable, as the
    // reference is averaged over the same blend of spots. Spots of 40 decisions with 4 raises and
    // 60 with 9 give (4 + 9) / 100 = 0.13.
    raise_sum += kept.raise * dn;
    solver_raise_sum += solver->raise * dn;
    summary.decisions += n;
    // The copy into fold_more must come before the next line moves `kept` away.
    if (kept.fold - solver->fold >= 0.03) summary.fold_more.push_back(kept);
    summary.spots.push_back(std::move(kept));
  }
  // Also guards the divisions below, since without a kept spot the total is 0.
  if (summary.spots.empty()) return std::nullopt;
  const double total = static_cast<double>(summary.decisions);
  summary.three_bet = raise_sum / total;
  summary.solver_three_bet = solver_raise_sum / total;
  return summary;
}

}  // namespace detail

// Goes through the table once, measuring each statistic against the Pool and, for folding, also
// against the ceiling, which can override the Pool comparison.
std::vector<PostflopRead> postflop_reads(const StatValues& values, const StatCounts& opp_counts,
                                         const StatValues& pool) {
  std::vector<PostflopRead> reads;
  for (const PostflopStat& stat : POSTFLOP()) {
    const std::optional<double> them = value_of(values, stat.stat_id);
    const std::optional<double> p = value_of(pool, stat.stat_id);
    const auto count = opp_counts.find(stat.stat_id);
    const long long n = count == opp_counts.end() ? 0 : count->second;
    // A statistic needs a value on both sides; one without a chance count has n = 0 and is dropped
    // here as well.
    if (!them || !p || n < MIN_CHANCES) continue;

    const bool folds = stat.kind == "fold";
    std::optional<double> ceiling;
    // The ceiling may be missing, in which case the fold rate is judged against the Pool alone.
    if (folds) ceiling = value_of(values, std::string(stat.stat_id) + "_mdf");

    double gap = std::abs(*them - *p);
    bool high = *them > *p;
    std::string benchmark = folds ? "the Pool folds " + detail::pc(*p)
                                  : fill(stat.pool_text.value_or("{}"), detail::pc(*p));
    // Folding far more than the bets faced justify is a leak whatever the Pool does.
    if (folds && ceiling && *them > *ceiling + MDF_MARGIN) {
      // Folding 62 with the Pool at 58 is a gap of just 4, but with a ceiling of 45 it passes 45 +
      // 10 and the gap becomes 17. The margin only decides whether the ceiling applies; the gap is
      // measured from the ceiling itself.
      gap = std::max(gap, *them - *ceiling);
      // Matters when the villain folds less than the Pool yet too much for the bets faced: at 60
      // against a Pool of 70 and a ceiling of 45, the verdict would otherwise be "Rarely folds".
      high = true;
      benchmark = "the bet sizes they faced only justify folding " + detail::pc(*ceiling) +
                  " (the Pool folds " + detail::pc(*p) + ")";
    }
    // Tested after the ceiling step, because that step can lift a small gap over the minimum.
    if (gap < MIN_POST_GAP) continue;

    PostflopRead read;
    read.stat_id = std::string(stat.stat_id);
    read.street = std::string(stat.street);
    read.name = std::string(stat.name);
    read.kind = std::string(stat.kind);
    read.n = n;
    read.them = *them;
    read.pool = *p;
    read.mdf = ceiling;
    read.gap = gap;
    read.high = high;
    read.verdict = folds ? (high ? "Folds too much" : "Rarely folds")
                         : (high ? "More than the Pool" : "Less than the Pool");
    std::string villain = fill(stat.villain_text, detail::pc(*them));
    // The cast is required: toupper has undefined behaviour for a negative char other than EOF.
    if (!villain.empty())
      villain[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(villain[0])));
    read.advice = {std::string(high ? stat.advice_high : stat.advice_low) + ".",
                   " " + villain + ", where " + benchmark + "."};
    reads.push_back(std::move(read));
  }
  // Equal scores must keep the table's order, hence the stable sort.
  std::stable_sort(reads.begin(), reads.end(), [](const PostflopRead& a, const PostflopRead& b) {
    return a.score() > b.score();
  });
  return reads;
}

}  // namespace quillrake::core::coaching::villain_reads
