/*
 * Turns leak records into the sentences, badges and small value lists that the views show. The
 * functions share no mutable state; each result depends on its arguments alone. The matchup part
 * relies on list order: entry 0 is taken as the top leak, and whether another entry has a wider
 * gap decides the headline's ending and whether the "why" texts apply. Signs carry meaning
 * throughout: a positive deviation is worded as folding too often, a non-negative edge as
 * continuing being better, and a positive impact as a cost. Text is UTF-8, passing through QString
 * only for lower-casing and HTML escaping.
 */
#include "ui/pages/improve/leaks_texts.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/rounding.h"
#include "core/coaching/gto_action_mix.h"

namespace quillrake::ui::improve::leaks_texts {

namespace {

using base::fixed;
using base::grouped_int;
using base::signed_fixed;

// Zero takes the plural too ("0 leaks"). Only words that form it with a plain "s" fit here.
std::string plural(long long n, std::string_view word) {
  std::string out(word);
  if (n != 1) out += 's';
  return out;
}

// Goes through QString because lowering byte by byte would not handle letters that take several
// bytes in UTF-8.
std::string lower(const std::string& text) {
  return QString::fromStdString(text).toLower().toStdString();
}

// The bright green of the matchup view's headings and highlighted labels.
constexpr const char* GREEN_BRIGHT = "#56d364";

}  // namespace

// ---- Biggest Opportunities -----------------------------------------------------------------

std::string result_counts(const coaching::EngineResult& result) {
  return "from " + grouped_int(result.hands) + " hands and " + grouped_int(result.decisions) +
         " of your decisions";
}

// Ranks are 1-based places in `opportunities`, given in the order of the cluster's ids rather than
// ascending. With opportunities a, b, c and ids c, a the result is 3, 1. An id that is not found
// is skipped, so the result can be shorter than the id list, or empty.
std::vector<int> cluster_ranks(const coaching::Cluster& cluster,
                               const std::vector<coaching::Leak>& opportunities) {
  std::vector<int> ranks;
  for (const std::string& id : cluster.leak_ids) {
    for (size_t i = 0; i < opportunities.size(); ++i) {
      if (opportunities[i].leak_id == id) {
        ranks.push_back(static_cast<int>(i) + 1);
        // The first match wins, so a repeated id in `opportunities` adds one rank, not several.
        break;
      }
    }
  }
  return ranks;
}

// The opening already holds the first "#", so the loop adds separators only from the second rank
// on: 3, 1 ends as "(#3, #1)". It is meant for at least one rank.
std::string common_thread(const std::string& title, const std::vector<int>& ranks) {
  std::string out = "Common thread: " + title + " (#";
  for (size_t i = 0; i < ranks.size(); ++i) {
    if (i > 0) out += ", #";
    out += std::to_string(ranks[i]);
  }
  return out + ")";
}

// Matches the exact trend strings; an unknown one is shown as it came rather than dropped.
std::string trend_text(const std::string& trend) {
  if (trend == "improving") return "Improving";
  if (trend == "worsening") return "Getting worse";
  if (trend == "stable") return "Steady";
  if (trend == "new") return "New";
  if (trend == "not enough recent hands") return "Too few recent hands to trend";
  return trend;
}

std::string study_tooltip(long long n) {
  return "Study this: " + grouped_int(n) + " representative hands in the replayer, newest first";
}

std::string view_tooltip(long long n) {
  return "View the " + grouped_int(n) + " hands behind this";
}

// An empty result means there is no line to show. The guard must stay ahead of the dereference of
// `pool_hero_rate`. The count is `total_opportunities`, not `sample`, because this rate covers the
// spots without solver coverage as well.
std::string solver_pool_line(const coaching::Leak& leak) {
  if (leak.comparison != "solver" || !leak.pool_hero_rate) return {};
  return "Players in your games: " + fixed(leak.pool_rate, 0) + "%, against your " +
         fixed(*leak.pool_hero_rate, 0) + "% over all " + grouped_int(leak.total_opportunities) +
         " spots.";
}

// Needs both the flag and the overall pool rate; without either one the line is empty, and the
// optional is not read.
std::string hidden_by_average_line(const coaching::Leak& leak) {
  if (!leak.hidden_by_average || !leak.overall_pool_rate) return {};
  return "Your overall number here looks normal (" + fixed(leak.overall_rate, 0) + "% vs " +
         fixed(*leak.overall_pool_rate, 0) +
         "%) -- the difference only shows up in this situation.";
}

// For a solver leak the sample is only part of the spots, so it is shown against the total; other
// leaks show the sample alone.
std::string summary_line(const coaching::Leak& leak) {
  const std::string spots = leak.comparison == "solver"
                                ? grouped_int(leak.sample) + " solver-covered spots of " +
                                      grouped_int(leak.total_opportunities)
                                : grouped_int(leak.sample) + " spots";
  // A leak without evidence is shown with a result of zero.
  const double result = leak.evidence ? leak.evidence->result_bb : 0.0;
  return spots + "  \u00b7  " + base::format_g(leak.frequency_per_1000) +
         " per 1,000 hands  \u00b7  your result in these spots: " + signed_fixed(result, 0, true) +
         " bb (context only)";
}

// Level and confidence are lowered because they stand in the middle of the line here.
std::string watch_line(const coaching::Leak& leak) {
  return leak.title + "  \u00b7  " + lower(leak.level_name) + ", " + lower(leak.confidence) +
         " confidence, " + grouped_int(leak.sample) + " spots";
}

// ---- Leaks by Matchup ----------------------------------------------------------------------

size_t widest_index(const std::vector<MatchupLeakEntry>& leaks) {
  // An empty list also gives 0, so callers must check for that before indexing with the result.
  size_t widest = 0;
  for (size_t i = 1; i < leaks.size(); ++i) {
    // Gaps compare by size, whatever their direction, and the strict test keeps the earlier entry
    // on a tie. Deviations 4, -9, 9 give index 1; a tie with entry 0 leaves the top leak as the
    // widest.
    if (std::abs(leaks[i].deviation()) > std::abs(leaks[widest].deviation())) widest = i;
  }
  return widest;
}

bool widest_is_not_top(const std::vector<MatchupLeakEntry>& leaks) {
  if (leaks.empty()) return false;
  const size_t w = widest_index(leaks);
  return w != 0 && std::abs(leaks[w].deviation()) > std::abs(leaks[0].deviation());
}

// The order of the two tests matters: the first is false for an empty list, which keeps the second
// from indexing into it. With deviations 6 and 11 and impacts 3.0 and 1.2, the wider gap is the
// cheaper one and the card is shown.
bool shows_why_card(const std::vector<MatchupLeakEntry>& leaks) {
  return widest_is_not_top(leaks) &&
         leaks[widest_index(leaks)].impact_bb100 < leaks[0].impact_bb100;
}

namespace {

double total_impact(const std::vector<MatchupLeakEntry>& leaks) {
  double total = 0.0;
  for (const MatchupLeakEntry& leak : leaks) total += leak.impact_bb100;
  return total;
}

}  // namespace

// The closing clause depends on widest_is_not_top alone, so it can appear even when shows_why_card
// is false, for example when the wider gap has the same price as the top one.
std::string matchup_headline(const std::vector<MatchupLeakEntry>& leaks) {
  const auto n = static_cast<long long>(leaks.size());
  std::string out = std::to_string(n) + " priced " + plural(n, "leak") + " cost you about " +
                    fixed(total_impact(leaks), 1) + " bb/100, combined";
  return out + (widest_is_not_top(leaks)
                    ? " \u2014 and it's not the one with the biggest-looking gap."
                    : ".");
}

// Gives four boxes, or three for an empty list, since the edge box is then left out. Callers
// should not count on a fixed index for the boxes after it.
std::vector<HeadlineBox> headline_boxes(const std::vector<MatchupLeakEntry>& leaks,
                                        long long hero_total_hands) {
  const auto n = static_cast<long long>(leaks.size());
  std::vector<HeadlineBox> boxes;
  boxes.push_back({fixed(total_impact(leaks), 1),
                   "bb/100 across " + std::to_string(n) + " priced " + plural(n, "leak")});
  if (!leaks.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < leaks.size(); ++i) {
      // Picks the largest edge in either direction; the earlier entry wins a tie.
      if (std::abs(leaks[i].edge_bb100()) > std::abs(leaks[best].edge_bb100())) best = i;
    }
    const MatchupLeakEntry& edge = leaks[best];
    // The direction moves from the sign into the word: an edge of -12.5 becomes a gain of 12.5 by
    // folding.
    boxes.push_back({signed_fixed(std::abs(edge.edge_bb100()), 1),
                     std::string("bb/100 you gain by ") +
                         (edge.edge_bb100() >= 0 ? "continuing" : "folding") + ", " + edge.label});
  }
  boxes.push_back({std::to_string(n), plural(n, "leak") + " found this period"});
  boxes.push_back({grouped_int(hero_total_hands), "hands this period"});
  return boxes;
}

std::string why_title(const MatchupLeakEntry& widest, const MatchupLeakEntry& top) {
  return "Why a " + fixed(std::abs(widest.deviation()), 1) + "pp gap is worth less than a " +
         fixed(std::abs(top.deviation()), 1) + "pp one";
}

// Divides by the impact of `widest`, so that must not be zero. Impacts of 6.0 for the top leak and
// 1.5 for the widest give a ratio of 4.0.
std::string why_ratio_text(const MatchupLeakEntry& widest, const MatchupLeakEntry& top) {
  const double ratio = top.impact_bb100 / widest.impact_bb100;
  return "Both of these are real leaks from your own database this period. Priced properly, one "
         "is worth " +
         fixed(ratio, 1) +
         "x more than the other \u2014 purely because of how often it comes up and what it "
         "actually costs you.";
}

// The sentence states as fact that `widest` has the larger gap and the smaller price, so it holds
// only for a pair that passed shows_why_card. Swapping the arguments would make it false.
std::string why_foot(const MatchupLeakEntry& widest, const MatchupLeakEntry& top) {
  return widest.label + " has the bigger raw percentage-point gap (" +
         fixed(std::abs(widest.deviation()), 1) + "pp vs " + fixed(std::abs(top.deviation()), 1) +
         "pp), but " + top.label + " is priced at " + fixed(std::abs(top.impact_bb100), 1) +
         " bb/100 against only " + fixed(std::abs(widest.impact_bb100), 1) +
         " bb/100 for the bigger-looking gap \u2014 how often a spot comes up, and your own real "
         "profit on each branch, matter as much as the raw percentage gap. Ranking by deviation "
         "alone doesn't capture that.";
}

// Scales a gap so that one equal to `scale` gives 95, with a floor of 40 that keeps small gaps
// visible. With a scale of 20, a gap of 15 gives 71.25 and so 71, while a gap of 5 gives 23.75 and
// is raised to 40. `scale` must be above zero, and the result passes 95 if the gap is larger than
// it.
int why_fill(double deviation, double scale) {
  const long long fill = base::round_to_int(std::abs(deviation) / scale * 95.0);
  return static_cast<int>(std::max(40LL, fill));
}

// Returns a fragment without capital or full stop, because happening_text sets it in mid-sentence.
// Decision types other than the two tested get the neutral "matchup" wording.
std::string situation_text(const MatchupLeakEntry& leak) {
  if (leak.decision_type == coaching::DECISION_FACING_3BET_AFTER_OPEN) {
    return "opening " + leak.hero_position + " and facing a 3-bet specifically from the " +
           leak.opponent_position;
  }
  if (leak.decision_type == coaching::DECISION_VS_OPEN) {
    return "facing an open specifically from the " + leak.opponent_position + " while in the " +
           leak.hero_position;
  }
  return "the " + leak.hero_position + " vs " + leak.opponent_position + " matchup";
}

std::string card_title_html(const MatchupLeakEntry& leak) {
  const std::string doing = leak.deviation() < 0 ? "Continuing too often " : "Folding too often ";
  const std::string spot = leak.decision_type == coaching::DECISION_FACING_3BET_AFTER_OPEN
                               ? "opening and facing a 3-bet"
                               : "facing an open";
  // The title is HTML, so a "<" or "&" in the label would otherwise be read as markup. The other
  // parts are literals from this code and need no escaping.
  const std::string label = QString::fromStdString(leak.label).toHtmlEscaped().toStdString();
  return doing + spot + " (<span style=\"color:" + GREEN_BRIGHT + "\">" + label + "</span>)";
}

// On a tie this names folding as the worse branch, in line with beats_badge, where an edge of zero
// counts for continuing.
std::string worse_branch_name(const MatchupLeakEntry& leak) {
  return leak.fold_bb100 <= leak.continue_bb100 ? "Folding" : "Continuing";
}

// Looks at the worse branch only, and asks whether its result lies within 5 bb/100 of zero on
// either side. Folding at -3 and continuing at 12 gives true; folding at -40 gives false, and so
// does folding at 8 with continuing at 20. Exactly 5 is outside.
bool shows_caveat(const MatchupLeakEntry& leak) {
  return std::abs(std::min(leak.fold_bb100, leak.continue_bb100)) < 5.0;
}

std::string caveat_badge(const MatchupLeakEntry& leak) {
  return "\u26a0 " + lower(worse_branch_name(leak)) +
         " here already costs ~0 bb/100 \u2014 see note";
}

// The wording names the winner, so the losing direction prints the size of the edge without its
// minus sign.
std::string beats_badge(const MatchupLeakEntry& leak) {
  if (leak.edge_bb100() >= 0) {
    return "\u2713 Continuing beats folding by " + signed_fixed(leak.edge_bb100(), 1) + " bb/100";
  }
  return "\u2713 Folding beats continuing by " + fixed(std::abs(leak.edge_bb100()), 1) + " bb/100";
}

std::string definitive_badge(const MatchupLeakEntry& leak) {
  return "DEFINITIVE \u00b7 " + grouped_int(leak.n) + " hands";
}

std::string share_caption(const MatchupLeakEntry& leak) {
  return leak.label + " \u2014 priced at " + fixed(std::abs(leak.impact_bb100), 1) + " bb/100";
}

// The impact is negated so that a cost reads as a loss: 2.4 is shown as -2.4. The two branch
// results keep their own signs, each with the number of hands behind it.
std::vector<HeadlineBox> metric_boxes(const MatchupLeakEntry& leak) {
  return {{fixed(-leak.impact_bb100, 1), "bb/100 impact"},
          {signed_fixed(leak.continue_bb100, 1),
           "bb/100 when you continue (n=" + grouped_int(leak.continue_n) + ")"},
          {signed_fixed(leak.fold_bb100, 1),
           "bb/100 when you fold (n=" + grouped_int(leak.fold_n) + ")"}};
}

std::string happening_text(const MatchupLeakEntry& leak) {
  return "You fold " + fixed(leak.hero_fold_pct, 1) + "% of the time " + situation_text(leak) +
         "; the pool folds " + fixed(leak.population_fold_pct, 1) + "%. Over " +
         grouped_int(leak.n) + " hands this period, that's a well-sampled gap.";
}

std::string misses_text(const MatchupLeakEntry& leak) {
  std::string out = "When you continue here, you run at " + signed_fixed(leak.continue_bb100, 1) +
                    " bb/100 (n=" + grouped_int(leak.continue_n) + "). When you fold, you run at " +
                    signed_fixed(leak.fold_bb100, 1) + " bb/100 (n=" + grouped_int(leak.fold_n) +
                    "). ";
  // Uses the same test as beats_badge and worth_text, so the three agree on which branch is
  // better. Change them together.
  if (leak.edge_bb100() >= 0) {
    return out +
           "Continuing beats folding by a huge margin here \u2014 this is a pure frequency leak. "
           "You're not playing this spot badly; you're just not continuing enough.";
  }
  return out +
         "Folding beats continuing by a huge margin here \u2014 this is a pure frequency leak. "
         "You're not playing this spot badly; you're just continuing too much.";
}

std::string worth_text(const MatchupLeakEntry& leak) {
  // The deviation is in percentage points, so it is divided by 100 to get a share of the hands: 8
  // points over 250 hands is 20 hands.
  const double extra = std::abs(leak.deviation()) / 100.0 * static_cast<double>(leak.n);
  const bool keep_in = leak.edge_bb100() >= 0;
  return "This estimate credits the ~" + base::grouped(extra, 0) + " additional hands you'd " +
         (keep_in ? "continue" : "fold") + " at your own existing " +
         signed_fixed(keep_in ? leak.continue_bb100 : leak.fold_bb100, 1) +
         " bb/100 rate \u2014 not an idealized best case. There's no separate \"execution\" stage "
         "here because this leak is entirely about frequency, not how you play once you're in.";
}

// The parameter hides the function of the same name and expects its result: the capitalised form
// opens the text and the lowered one is used inside it.
std::string caveat_text(const std::string& worse_branch_name) {
  return worse_branch_name +
         " here already costs you roughly 0 bb/100, close to break-even by definition \u2014 so "
         "\"beats " +
         lower(worse_branch_name) +
         "\" is a lower bar to clear than it is elsewhere. It's still a real, useful number \u2014 "
         "just a less rigorous test than a spot where the losing branch has a real, non-zero "
         "cost to beat.";
}

std::vector<ValueCell> value_cells(const MatchupLeakEntry& leak) {
  return {{"Today", fixed(-leak.impact_bb100, 1) + " bb/100", "neg"},
          {"Fold rate \u2192 pool's " + fixed(leak.population_fold_pct, 1) + "%",
           signed_fixed(leak.impact_bb100, 1) + " bb/100", "pos"},
          {"(no separate execution step)", "n/a", "mid"}};
}

// ---- Leaks by Position and Leaks vs GTO ----------------------------------------------------

std::string cross_leak_title(const coaching::leak_finder::LeakEntry& leak) {
  // The sign is carried by the word: -4.2 reads as "4.2 points lower". A deviation of exactly zero
  // also takes "lower".
  return leak.stat_label + " from " + leak.position + " \u2014 " +
         fixed(std::abs(leak.deviation()), 1) + " points " +
         (leak.deviation() > 0 ? "higher" : "lower") + " than the population";
}

std::string cross_leak_detail(const coaching::leak_finder::LeakEntry& leak) {
  return "You " + fixed(leak.hero_rate, 1) + "%  \u00b7  Population " +
         fixed(leak.population_rate, 1) + "%  \u00b7  " + grouped_int(leak.sample) + " hands";
}

// Both rates are rounded to whole percents, so two that differ by less than a point can read the
// same.
std::string gto_title(const coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry& leak) {
  return leak.label + " \u2014 you fold " + fixed(leak.hero_fold_pct, 0) + "% vs GTO's " +
         fixed(leak.gto_fold_pct, 0) + "%";
}

// Two decimals keep small prices apart: 0.04 would read as 0.0 with one. The impact is printed
// with its own sign, unlike in share_caption, which drops it.
std::string gto_advice(const coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry& leak) {
  return "Priced at " + fixed(leak.impact_bb100, 2) + " bb/100 \u00b7 " + grouped_int(leak.n) +
         " hands this period";
}

}  // namespace quillrake::ui::improve::leaks_texts
