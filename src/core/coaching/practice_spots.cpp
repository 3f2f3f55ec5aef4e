/*
 * Builds practice spots from the player's records and judges and words the solver's mix for them.
 * candidates filters the records by scope and by an optional callback, then attaches the mix that
 * solver_mix gives only for matchups passing matchup_trainable. classify and matchup_excess
 * compare the player's folds with the solver's, while grade, main_actions and mix_parts read a mix
 * alone. range_context goes through neighbours to put nearby hands of the same chart row into one
 * sentence. Nothing is kept between calls, so they need no set order.
 */
#include "core/coaching/practice_spots.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/number_text.h"
#include "core/analysis/hand_notation.h"
#include "core/coaching/gto_action_mix.h"
#include "core/coaching/gto_data_quality.h"

namespace quillrake::core::coaching {
namespace {

constexpr std::string_view BROADWAYS = "AKQJT";
constexpr std::string_view MIDDLE_DOT = "\xC2\xB7";
// Below the float noise of a share written with a few decimals.
constexpr double EPS = 1e-9;

// Scans the table in order; an id without a match gives an empty view. The views point at string
// literals in constexpr tables, so callers may keep them.
template <size_t N>
std::string_view lookup(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                        std::string_view id) {
  for (const auto& [key, value] : table)
    if (key == id) return value;
  return {};
}

// An action the mix doesn't know counts as a share of 0, so grade answers "not_played" for it
// instead of failing.
double share_of(const ActionMix& mix, std::string_view action) {
  const double* f = mix.find(action);
  return f ? *f : 0.0;
}

double top_share(const ActionMix& mix) { return std::max({mix.fold, mix.call, mix.raise}); }

double _continue(const ActionMix& mix) { return 1.0 - mix.fold; }

/// The hand's chart row: the thirteen pairs, or every hand with its first rank and suitedness
/// from the highest kicker down. Empty for a label outside the notation.
std::vector<std::string> chart_row(std::string_view hand) {
  using analysis::grid_index;
  using analysis::GRID_RANKS;
  std::vector<std::string> row;
  if (hand.size() == 2 && hand[0] == hand[1] && grid_index(hand[0]) >= 0) {
    for (char r : GRID_RANKS) row.push_back(std::string(2, r));
    return row;
  }
  if (hand.size() != 3 || (hand[2] != 's' && hand[2] != 'o')) return row;
  const int first = grid_index(hand[0]);
  const int second = grid_index(hand[1]);
  // The higher rank must come first: "KAs" has no row, and neither has a pair with a suffix such
  // as "KKs", whose two indexes are equal.
  if (first < 0 || second < 0 || second <= first) return row;
  // Starting one past the first rank leaves out the pair itself, so "KTs" gets the row KQs, KJs,
  // KTs and on down.
  for (size_t i = static_cast<size_t>(first) + 1; i < GRID_RANKS.size(); ++i)
    row.push_back(std::string{hand[0], GRID_RANKS[i], hand[2]});
  return row;
}

}  // namespace

std::string_view band_count(std::string_view band) { return lookup(BAND_COUNT, band); }
std::string_view band_text(std::string_view band) { return lookup(BAND_TEXT, band); }
std::string_view action_label(std::string_view action) { return lookup(ACTION_LABEL, action); }

double Record::fold_rate() const {
  const long long total = n();
  // The zero check keeps an empty record from dividing 0 by 0, which would give NaN and spoil
  // later comparisons.
  return total == 0 ? 0.0 : static_cast<double>(fold) / static_cast<double>(total);
}

std::string Record::text() const {
  std::vector<std::pair<std::string_view, long long>> counts{
      {"fold", fold}, {"call", call}, {"3-bet", raise_}};
  // The sort must be stable so that equal counts keep the order fold, call, 3-bet: 3 folds, 3
  // calls and 1 raise read "fold 3, call 3, 3-bet 1".
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string out;
  for (const auto& [label, count] : counts) {
    if (count == 0) continue;
    if (!out.empty()) out += ", ";
    out += std::string(label) + " " + base::grouped_int(count);
  }
  return out;
}

std::string Spot::matchup() const { return matchup_label(seat, opener); }
std::string Spot::group() const { return hand_group(hand); }
double Spot::open_bb() const { return open_size(opener); }
std::optional<double> Spot::threebet_bb() const { return threebet_size(seat, opener); }

bool Scope::contains(std::string_view seat, std::string_view opener, std::string_view hand) const {
  // An absent list admits every matchup, but a list that is present and empty admits none.
  if (matchups) {
    const bool listed = std::any_of(matchups->begin(), matchups->end(), [&](const auto& m) {
      return m.first == seat && m.second == opener;
    });
    if (!listed) return false;
  }
  return !group || hand_group(hand) == *group;
}

// The order of the tests decides the group: AKs has two broadway ranks but is caught first as a
// suited ace, while KQs goes on to the suited broadways. A two-character label is taken as a pair
// by its length alone. Missing characters read as '\0', which matches no rank, so an empty label
// ends in the last group.
std::string hand_group(std::string_view hand) {
  const char a = hand.size() > 0 ? hand[0] : '\0';
  const char b = hand.size() > 1 ? hand[1] : '\0';
  const char s = hand.size() > 2 ? hand[2] : '\0';
  const auto among = [](char c, std::string_view set) {
    return c != '\0' && set.find(c) != std::string_view::npos;
  };
  if (hand.size() == 2) return "pocket pairs";
  if (a == 'A' && s == 's') return "suited aces";
  if (s == 's' && among(a, "KQJT") && among(b, "KQJT")) return "suited broadways";
  if (s == 's') return "other suited hands";
  if (among(a, BROADWAYS) && among(b, BROADWAYS)) return "offsuit broadways";
  return "other offsuit hands";
}

std::string matchup_label(std::string_view seat, std::string_view opener) {
  return std::string(seat) + " vs " + std::string(opener);
}

double open_size(std::string_view opener) {
  const std::optional<double> size = open_size_bb(opener);
  if (!size)
    throw base::ValueError("no reference open size for opener '" + std::string(opener) + "'");
  return *size;
}

HeadsUpKey spot_key(std::string_view seat, std::string_view opener) {
  return HeadsUpKey{std::string(seat), std::string(opener), open_size(opener)};
}

bool matchup_trainable(std::string_view seat, std::string_view opener) {
  // Must come before spot_key, which throws for an opener without a reference size; here such an
  // opener simply means false. threebet_size guards itself the same way.
  if (!open_size_bb(opener)) return false;
  return is_source_verified("THREEBET_RANGES", ChartKey{spot_key(seat, opener)});
}

std::optional<ActionMix> solver_mix(std::string_view seat, std::string_view opener,
                                    std::string_view hand) {
  if (!matchup_trainable(seat, opener)) return std::nullopt;
  return gto_action_mix(DECISION_VS_OPEN, seat, opener, hand);
}

std::optional<double> threebet_size(std::string_view seat, std::string_view opener) {
  if (!open_size_bb(opener)) return std::nullopt;
  const double* size = THREEBET_SIZES_BB().find(spot_key(seat, opener));
  return size ? std::optional(*size) : std::nullopt;
}

// Bands are tried from best to worst, so the first match wins. With fold 0.45, call 0.40 and raise
// 0.15, fold and call are both "main" (at least 0.45 - 0.1) and raise is "also". EPS keeps a share
// that sits exactly on a limit from dropping a band through rounding.
std::string grade(const ActionMix& mix, std::string_view action) {
  const double f = share_of(mix, action);
  if (f >= top_share(mix) - MAIN_WITHIN - EPS && f > 0.0) return "main";
  if (f >= ALSO_MIN - EPS) return "also";
  if (f >= OCCASIONAL_MIN - EPS) return "occasional";
  return "not_played";
}

std::vector<std::string> main_actions(const ActionMix& mix) {
  std::vector<std::string> out;
  const double top = top_share(mix);
  for (std::string_view action : ACTIONS) {
    const double f = share_of(mix, action);
    // The same test as the "main" band in grade; the two must change together, or an action listed
    // here could be graded lower.
    if (f > 0.0 && f >= top - MAIN_WITHIN - EPS) out.emplace_back(action);
  }
  return out;
}

std::string shown_percent(double share) {
  if (share >= 0.995) return "100%";
  if (share <= 0.0005) return "";
  if (share < 0.05) return "rarely";
  // Rounds to the nearest 5: 0.37 gives 7 steps, so "~35%". A share of 0.98 rounds to 20 steps,
  // and the clamp holds it at "~95%" because only 0.995 and above may read as 100%.
  const double steps = std::floor(share * 100.0 / 5.0 + 0.5);
  const long long percent = std::clamp(static_cast<long long>(steps) * 5, 5LL, 95LL);
  return "~" + std::to_string(percent) + "%";
}

std::vector<MixPart> mix_parts(const ActionMix& mix) {
  std::vector<MixPart> out;
  for (std::string_view action : ACTIONS) {
    const double f = share_of(mix, action);
    std::string shown = shown_percent(f);
    if (!shown.empty()) out.push_back(MixPart{std::string(action), f, std::move(shown)});
  }
  return out;
}

std::vector<std::pair<std::string, ActionMix>> neighbours(std::string_view seat,
                                                          std::string_view opener,
                                                          std::string_view hand) {
  std::vector<std::pair<std::string, ActionMix>> out;
  const std::vector<std::string> row = chart_row(hand);
  const auto it = std::find(row.begin(), row.end(), hand);
  if (it == row.end()) return out;
  const size_t at = static_cast<size_t>(it - row.begin());
  // The index is unsigned, so subtracting from 0 would wrap to a huge value. A hand at either end
  // of its row therefore has one neighbour instead of two.
  const size_t from = at == 0 ? 0 : at - 1;
  const size_t to = std::min(row.size() - 1, at + 1);
  for (size_t i = from; i <= to; ++i) {
    if (std::optional<ActionMix> mix = solver_mix(seat, opener, row[i]))
      out.emplace_back(row[i], *mix);
  }
  return out;
}

std::string range_context(std::string_view seat, std::string_view opener, std::string_view hand) {
  // open_size throws for an opener without a reference size, so such a matchup yields an exception
  // and no partial text.
  std::string out = matchup_label(seat, opener) + " (" + base::format_g(open_size(opener)) +
                    "bb open): the solver continues ";
  bool first = true;
  for (const auto& [label, mix] : neighbours(seat, opener, hand)) {
    if (!first) out += " " + std::string(MIDDLE_DOT) + " ";
    first = false;
    std::string shown = shown_percent(_continue(mix));
    // An empty text stands for a continuing share of at most 0.0005; a fold share of 0.9997 is
    // therefore worded "never".
    out += label + " " + (shown.empty() ? "never" : shown);
  }
  return out + ".";
}

bool SpotKinds::has(std::string_view kind) const {
  if (kind == "leak") return leak;
  if (kind == "boundary") return boundary;
  if (kind == "control") return control;
  return false;
}

// The kinds are tested independently. With a mix of fold 0.3, call 0.5, raise 0.2 and a player who
// folded 6 of 10, the gap is 0.6 - 0.3 = 0.3, so the spot is a leak, and its fold share also makes
// it a boundary spot.
SpotKinds classify(const ActionMix& mix, const Record& record) {
  SpotKinds kinds;
  kinds.leak = mix.fold < LEAK_SOLVER_FOLD_MAX && record.n() >= 1 &&
               record.fold_rate() - mix.fold >= LEAK_PERSONAL_GAP;
  std::array<double, 3> shares{mix.fold, mix.call, mix.raise};
  // After sorting, shares[1] is the second most played action. Fold 0.84 with call 0.16 lies
  // outside the fold range but still counts as boundary through that 0.16.
  std::sort(shares.begin(), shares.end());
  kinds.boundary = (mix.fold >= BOUNDARY_FOLD.first && mix.fold <= BOUNDARY_FOLD.second) ||
                   shares[1] >= BOUNDARY_SECOND_ACTION;
  kinds.control = mix.fold >= CONTROL_SOLVER_FOLD;
  return kinds;
}

std::vector<Spot> candidates(const RecordMap& records, const Scope& scope,
                             const CoveredFn& covered) {
  std::vector<Spot> out;
  for (const auto& [key, record] : records) {
    if (!scope.contains(key.seat, key.opener, key.hand)) continue;
    // An empty std::function tests false and means no extra filter; calling it would throw.
    if (covered && !covered(key.seat, key.opener, key.hand)) continue;
    std::optional<ActionMix> mix = solver_mix(key.seat, key.opener, key.hand);
    if (!mix || record.n() == 0) continue;
    // The kind stays empty because classify can give one spot several kinds.
    out.push_back(Spot{key.seat, key.opener, key.hand, *mix, "", record});
  }
  return out;
}

std::vector<std::pair<std::string, double>> matchup_excess(const std::vector<Spot>& spots) {
  std::vector<std::pair<std::string, double>> out;
  for (const Spot& s : spots) {
    const std::string label = s.matchup();
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == label; });
    if (it == out.end()) {
      out.emplace_back(label, 0.0);
      // emplace_back may reallocate and invalidate the iterator, so it is taken afresh from the
      // end.
      it = out.end() - 1;
    }
    // Actual folds minus those the solver would make: 6 folds in 10 decisions at a solver share of
    // 0.3 add 6 - 3 = 3. Folding less than the solver gives a negative amount, which offsets
    // excess from other hands of the matchup.
    it->second +=
        static_cast<double>(s.record.fold) - s.mix.fold * static_cast<double>(s.record.n());
  }
  return out;
}

}  // namespace quillrake::core::coaching
