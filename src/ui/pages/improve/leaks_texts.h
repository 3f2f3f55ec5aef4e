#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/coaching/gto_matchup_leak_finder.h"
#include "core/coaching/leak_records.h"
#include "core/coaching/matchup_leak_finder.h"
#include "core/coaching/position_leak_finder.h"

// The sentences of the Leaks page's views, as UTF-8 text: what a finding of the leak engine
// says, how a priced matchup leak is told, and the rows of the position and solver views. Pure,
// so the wording is checked without a widget. Rates are percentages, prices bb/100 of the
// hero's hands; nothing here is money.
namespace quillrake::ui::improve::leaks_texts {

namespace coaching = core::coaching;
using coaching::matchup_leak_finder::MatchupLeakEntry;

// ---- Biggest Opportunities -----------------------------------------------------------------

/// "from 2,935 hands and 3,998 of your decisions".
std::string result_counts(const coaching::EngineResult& result);
/// The 1-based ranks among `opportunities` of the cluster's ids that are there, in the cluster's
/// own id order.
std::vector<int> cluster_ranks(const coaching::Cluster& cluster,
                               const std::vector<coaching::Leak>& opportunities);
/// "Common thread: Calling too much (#2, #1)".
std::string common_thread(const std::string& title, const std::vector<int>& ranks);
/// The trend chip's text: "Improving", "Getting worse", "Steady", "New", "Too few recent hands to
/// trend", any other trend as it is.
std::string trend_text(const std::string& trend);
/// "Study this: 12 representative hands in the replayer, newest first".
std::string study_tooltip(long long n);
/// "View the 12 hands behind this".
std::string view_tooltip(long long n);
/// "Players in your games: 31%, against your 24% over all 1,200 spots."; empty unless the
/// finding compares with the solver and has the pool's rate of the hero's own spots.
std::string solver_pool_line(const coaching::Leak& leak);
/// "Your overall number here looks normal (24% vs 25%) -- ..."; empty unless the finding is
/// hidden by the average and has the pool's overall rate.
std::string hidden_by_average_line(const coaching::Leak& leak);
/// "340 spots  ·  12.5 per 1,000 hands  ·  your result in these spots: +0 bb (context only)";
/// solver findings count "solver-covered spots of" every opportunity. Without evidence the
/// result is 0.
std::string summary_line(const coaching::Leak& leak);
/// "Folding too much  ·  behavioural pattern, medium confidence, 340 spots".
std::string watch_line(const coaching::Leak& leak);

// ---- Leaks by Matchup ----------------------------------------------------------------------

/// The index of the leak with the largest absolute deviation, the first on ties; 0 for none.
size_t widest_index(const std::vector<MatchupLeakEntry>& leaks);
/// Whether the widest leak is not the top one and is wider than it.
bool widest_is_not_top(const std::vector<MatchupLeakEntry>& leaks);
/// Whether the why card shows: the widest leak is not the top one, wider, and cheaper.
bool shows_why_card(const std::vector<MatchupLeakEntry>& leaks);
/// "5 priced leaks cost you about 1.2 bb/100, combined" and "." or the ending about the gap.
std::string matchup_headline(const std::vector<MatchupLeakEntry>& leaks);
/// The four headline boxes' values and captions, in order.
struct HeadlineBox {
  std::string value;
  std::string caption;
};
std::vector<HeadlineBox> headline_boxes(const std::vector<MatchupLeakEntry>& leaks,
                                        long long hero_total_hands);
/// "Why a 5.0pp gap is worth less than a 1.7pp one".
std::string why_title(const MatchupLeakEntry& widest, const MatchupLeakEntry& top);
/// The why card's paragraph with the top leak's impact over the widest's.
std::string why_ratio_text(const MatchupLeakEntry& widest, const MatchupLeakEntry& top);
/// The why card's foot.
std::string why_foot(const MatchupLeakEntry& widest, const MatchupLeakEntry& top);
/// A why bar's fill, 40 to 95 of 100: |deviation| / scale x 95 rounded (halves to even), at
/// least 40.
int why_fill(double deviation, double scale);
/// "facing an open specifically from the BTN while in the BB" and the two other forms.
std::string situation_text(const MatchupLeakEntry& leak);
/// The card title as rich text, the label escaped in the bright green span: "Folding too often
/// facing an open (...)" where the hero folds more than the pool, "Continuing too often ..."
/// where the hero folds less.
std::string card_title_html(const MatchupLeakEntry& leak);
/// "Folding" when folding is the lower (or equal) branch, else "Continuing".
std::string worse_branch_name(const MatchupLeakEntry& leak);
/// Whether the worse branch costs less than 5.0 bb/100 either way.
bool shows_caveat(const MatchupLeakEntry& leak);
/// "⚠ folding here already costs ~0 bb/100 — see note".
std::string caveat_badge(const MatchupLeakEntry& leak);
/// "✓ Continuing beats folding by +3.4 bb/100" or "✓ Folding beats continuing by 3.4 bb/100".
std::string beats_badge(const MatchupLeakEntry& leak);
/// "DEFINITIVE · 240 hands".
std::string definitive_badge(const MatchupLeakEntry& leak);
/// "BB vs BTN open — priced at 0.5 bb/100", the share image's caption.
std::string share_caption(const MatchupLeakEntry& leak);
/// The three metric boxes: (value, caption) for the impact, continuing and folding.
std::vector<HeadlineBox> metric_boxes(const MatchupLeakEntry& leak);
/// The explain panel's paragraphs: what happens, what frequency misses, what closing it is worth
/// and why the caveat.
std::string happening_text(const MatchupLeakEntry& leak);
std::string misses_text(const MatchupLeakEntry& leak);
std::string worth_text(const MatchupLeakEntry& leak);
std::string caveat_text(const std::string& worse_branch_name);
/// The value model's cells: (label, value, kind "neg", "pos" or "mid").
struct ValueCell {
  std::string label;
  std::string value;
  std::string kind;
};
std::vector<ValueCell> value_cells(const MatchupLeakEntry& leak);

// ---- Leaks by Position and Leaks vs GTO ----------------------------------------------------

/// "Fold to Steal from BB — 12.3 points higher than the population" ("lower" at 0 and below).
std::string cross_leak_title(const coaching::leak_finder::LeakEntry& leak);
/// "You 62.0%  ·  Population 49.7%  ·  1,234 hands".
std::string cross_leak_detail(const coaching::leak_finder::LeakEntry& leak);
/// "BB vs BTN open — you fold 62% vs GTO's 40%".
std::string gto_title(const coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry& leak);
/// "Priced at 1.25 bb/100 · 240 hands this period".
std::string gto_advice(const coaching::gto_matchup_leak_finder::GtoMatchupLeakEntry& leak);

}  // namespace quillrake::ui::improve::leaks_texts
