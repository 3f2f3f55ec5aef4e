/*
 * Words the titles, hotspot lines and explanations of a finding and picks its example hands. A
 * cell's dimension and key become a location phrase that the other texts embed, so its wording has
 * to read well mid-sentence. Hotspot lists are cut from cells that arrive with their statistics
 * filled in, and lines about solver cells follow the rest under a cap of their own. Example hands
 * are drawn from the matching decisions stake by stake in turn, newest first unless strong solver
 * disagreement is put ahead. Rates come in as percentages and are rounded only when written.
 */
#include "core/coaching/leak_texts.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/rounding.h"
#include "base/text.h"

namespace quillrake::core::coaching::detail {

namespace {

// Doubles as a marker: `title_of` and `in_the_spot` compare against this exact text to recognise a
// finding without a location.
const std::string ACROSS = "across the board";

bool has_dim(const Family& family, std::string_view id) {
  return std::any_of(family.dims.begin(), family.dims.end(),
                     [id](const Dim& d) { return d.id == id; });
}

bool is_solver_only(const Family& family, std::string_view id) {
  return std::any_of(family.dims.begin(), family.dims.end(),
                     [id](const Dim& d) { return d.id == id && d.solver_only; });
}

std::string whole(double x) { return base::fixed(x, 0); }

// Replaces the marker because "60% of the time across the board" would misread; other phrases pass
// through unchanged.
std::string in_the_spot(std::string_view where) {
  return where == ACROSS ? std::string("in this spot") : std::string(where);
}

// A cell without a gap scores 0 and so sorts behind every cell that has one.
double sharpness(const Cell& c) {
  return std::fabs(c.gap.value_or(0.0)) * std::sqrt(static_cast<double>(c.n));
}

}  // namespace

// A null cell and the whole-family cell both mean no particular location. A dimension the family
// doesn't list, or one without a phrase of its own, falls back to the bare key; a "position" key
// of "button" becomes "from the button".
std::string where_text(const Family& family, const Cell* cell) {
  if (cell == nullptr || cell->dim == "all") return ACROSS;
  const std::string& key = cell->key;
  if (!has_dim(family, cell->dim)) return key;
  const std::string& dim = cell->dim;
  if (dim == "card") return "when " + key;
  if (dim == "prev_size") return "after a flop bet of " + key;
  if (dim == "size") return "facing " + key;
  if (dim == "board" || dim == "board_pos") return "on " + key + " flops";
  if (dim == "pot") return "in " + key;
  if (dim == "position") return "from the " + key;
  return key;
}

std::string title_of(const Family& family, std::string_view direction, std::string_view where) {
  std::string out =
      family.title + ": " + (direction == "high" ? family.high_text : family.low_text);
  if (where != ACROSS) {
    out += ' ';
    out += where;
  }
  return out;
}

std::string cell_phrase(const Family& family, const Cell& cell) {
  // "hands" is worded here because `where_text` has no phrase for it. A finished line looks like
  // "with AK: 62% vs 48% for the solver (250 spots)"; a missing comparison rate would print as 0%.
  std::string out = cell.dim == "hands" ? "with " + cell.key : where_text(family, &cell);
  out += ": " + whole(cell.hero_rate) + "% vs " + whole(cell.pool_rate.value_or(0.0)) + "% for ";
  out += cell.vs == "solver" ? "the solver" : "your games";
  out += " (" + base::grouped_int(cell.n) + " spots)";
  return out;
}

// Returns up to `limit` situations, one per dimension, followed by at most two solver lines that
// don't count towards `limit`.
std::vector<std::string> pool_hotspots(const Family& family, const Cell& headline,
                                       const std::vector<Cell>& cells, int sign, size_t limit) {
  std::vector<const Cell*> picked;
  for (const Cell& c : cells) {
    // The headline cell is left out since the finding itself already describes it, and a cell
    // needs a gap for its direction to be tested.
    if (!c.significant || (c.dim == headline.dim && c.key == headline.key) || !c.gap) continue;
    if (sign * *c.gap > 0.0) picked.push_back(&c);
  }
  std::stable_sort(picked.begin(), picked.end(),
                   [](const Cell* a, const Cell* b) { return sharpness(*a) > sharpness(*b); });

  std::vector<std::string> situations;
  std::vector<std::string> seen_dims;
  std::vector<std::string> hands;
  for (const Cell* c : picked) {
    if (c->vs == "solver") {
      if (hands.size() < 2) hands.push_back(cell_phrase(family, *c));
      continue;
    }
    // Skips instead of stopping, so solver cells further down the list are still collected.
    if (situations.size() >= limit) continue;
    // The list is sorted sharpest first, so the one cell kept for a dimension is its sharpest.
    if (std::find(seen_dims.begin(), seen_dims.end(), c->dim) != seen_dims.end()) continue;
    seen_dims.push_back(c->dim);
    situations.push_back(cell_phrase(family, *c));
  }
  situations.insert(situations.end(), hands.begin(), hands.end());
  return situations;
}

// Trusts the order it is given, which `solver_cells` makes sharpest first. It separates the hand
// lines by the dimension's `solver_only` flag, since cells compared with the solver can't be told
// apart by `vs`.
std::vector<std::string> solver_hotspots(const Family& family, const std::vector<Cell>& cells,
                                         size_t limit) {
  std::vector<std::string> situations;
  std::vector<std::string> seen_dims;
  std::vector<std::string> hands;
  for (const Cell& c : cells) {
    if (is_solver_only(family, c.dim)) {
      if (hands.size() < 2) hands.push_back(cell_phrase(family, c));
      continue;
    }
    if (situations.size() >= limit) continue;
    if (std::find(seen_dims.begin(), seen_dims.end(), c.dim) != seen_dims.end()) continue;
    seen_dims.push_back(c.dim);
    situations.push_back(cell_phrase(family, c));
  }
  situations.insert(situations.end(), hands.begin(), hands.end());
  return situations;
}

Evidence pick_evidence(const RowRefs& rows, bool want_hit, size_t limit, bool solver_first) {
  RowRefs matching;
  double result = 0.0;
  for (const HeroRow* r : rows) {
    if (r->hit == want_hit) {
      matching.push_back(r);
      // Sums every matching decision, not just the hands picked below, so the result and the total
      // describe the same rows.
      result += r->profit_bb;
    }
  }
  // Newest first; an empty date is the smallest text, so undated rows go last.
  matching = by_date(matching, true);
  if (solver_first) {
    auto against_solver = [want_hit](const HeroRow* r) {
      if (!r->solver_rate) return false;
      // The share the solver gives to the opposite choice. If the hero took the action and the
      // solver does so 20% of the time, disagreement is 0.8 and the row moves to the front.
      const double disagreement = want_hit ? 1.0 - *r->solver_rate : *r->solver_rate;
      return disagreement >= 0.7;
    };
    // The stable form keeps both parts newest first.
    std::stable_partition(matching.begin(), matching.end(), against_solver);
  }

  // One queue per stake so a single session cannot fill the sample.
  std::vector<std::pair<std::string, RowRefs>> queues;
  for (const HeroRow* r : matching) {
    auto it = std::find_if(queues.begin(), queues.end(),
                           [r](const auto& q) { return q.first == r->stakes; });
    if (it == queues.end()) {
      queues.emplace_back(r->stakes, RowRefs{r});
    } else {
      it->second.push_back(r);
    }
  }
  // The stake with the most rows goes first in each turn, so it gets the extra hand when the limit
  // doesn't divide evenly.
  std::stable_sort(queues.begin(), queues.end(),
                   [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });

  RowRefs taken;
  // Each turn takes the next row of every queue that still has one. Queues of 5, 2 and 1 rows with
  // a limit of 6 give 3, 2 and 1 hands.
  for (size_t turn = 0; taken.size() < limit; ++turn) {
    bool any = false;
    for (const auto& q : queues) {
      if (turn >= q.second.size()) continue;
      any = true;
      if (taken.size() >= limit) break;
      taken.push_back(q.second[turn]);
    }
    // Ends the loop once all queues are used up; without it, fewer matches than `limit` would loop
    // forever.
    if (!any) break;
  }

  Evidence ev;
  std::vector<std::pair<std::string, long long>> boards;
  for (const HeroRow* r : taken) {
    ev.hand_ids.push_back(r->hand_id);
    // The hand stays in the sample but adds nothing to the board counts.
    if (!r->board_class) continue;
    auto it = std::find_if(boards.begin(), boards.end(),
                           [r](const auto& b) { return b.first == *r->board_class; });
    if (it == boards.end()) {
      boards.emplace_back(*r->board_class, 1);
    } else {
      ++it->second;
    }
  }
  std::stable_sort(boards.begin(), boards.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (boards.size() > 4) boards.resize(4);
  ev.boards = std::move(boards);
  ev.total_matching = static_cast<long long>(matching.size());
  ev.result_bb = base::round_to(result, 1);
  return ev;
}

// `measure` has to be a verb that takes a plain "s", as in "fold" and "folds", because the
// solver's half of the sentence appends one.
std::string what_vs_solver_text(const Family& family, std::string_view where, double hero_rate,
                                long long covered, long long total, double solver_rate) {
  return "You " + family.measure + " " + whole(hero_rate) + "% of the time " + in_the_spot(where) +
         " with the hands the solver data covers (" + base::grouped_int(covered) + " of " +
         base::grouped_int(total) + " spots); the solver " + family.measure + "s " +
         whole(solver_rate) + "% with those same hands.";
}

std::string what_vs_pool_text(const Family& family, std::string_view where, double hero_rate,
                              double pool_rate) {
  return "You " + family.measure + " " + whole(hero_rate) + "% of the time " + in_the_spot(where) +
         "; players in your games " + family.measure + " " + whole(pool_rate) + "%.";
}

std::string why_priority_text(double frequency_per_1000, double pot_bb, double lower_bound) {
  return "Comes up " + whole(frequency_per_1000) +
         " times per 1,000 hands, with an average pot of " + whole(pot_bb) +
         " bb, and your gap is at least " + base::fixed(lower_bound, 1) +
         " points after allowing for sample size.";
}

// The family's own caveat takes precedence over the general no-theory note, which appears only
// when no benchmark judged the finding. The defence limit is added to whichever text was chosen,
// or stands alone.
std::string caveat_text(const Family& family, bool judged_by_benchmark,
                        std::optional<double> mdf_ceiling) {
  std::string out;
  if (!family.caveat.empty()) {
    out = family.caveat;
  } else if (!judged_by_benchmark) {
    out = NO_THEORY;
  }
  if (mdf_ceiling) {
    out += " For context, Minimum Defense Frequency allows folding at most " + whole(*mdf_ceiling) +
           "% against these bet sizes before any two cards can bet profitably; that's a limit, "
           "not a target.";
  }
  // The defence sentence starts with a space to follow earlier text; trimming removes it when
  // there is none.
  return std::string(base::trim(out));
}

std::string closer_note_text(const Family& family, std::string_view where,
                             std::string_view benchmark_name) {
  return family.title + " " + std::string(where) +
         ": you differ from the pool, but you're closer to the " +
         base::ascii_lower(benchmark_name) + " than the pool is -- not flagged.";
}

}  // namespace quillrake::core::coaching::detail
