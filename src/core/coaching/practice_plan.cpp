/*
 * Builds a practice session from a pool of spots and sums up the answers afterwards. Planning
 * classifies the pool, stops with a problem text when there are too few leaks or too few that are
 * not resting, then works out per-spot facts and makes repeated random draws under variety caps
 * until one fills every kind. Past answers steer it twice: spots recently answered well are held
 * back, and misses of the latest session are tried first. The seeded generator runs through all
 * attempts and the final shuffle.
 */
#include "core/coaching/practice_plan.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/iso_datetime.h"
#include "base/number_text.h"
#include "core/coaching/seeded_draws.h"

namespace quillrake::core::coaching {
namespace {

constexpr std::string_view VARIED_PROBLEM =
    "There aren't enough different spots to build a varied session right now.";
constexpr std::string_view RESTING_PROBLEM =
    "You've practised the spots behind this finding recently. Come back after more hands, or in "
    "a few days.";

std::string too_few_leaks_problem(long long leaks) {
  return "Not enough of your own decisions in these spots to build a useful session yet (" +
         base::grouped_int(leaks) + " of the " + base::grouped_int(MIN_LEAK_SPOTS) + " needed).";
}

/// The answers in answered-at order, equal times in their given order.
std::vector<const PastAnswer*> by_answered_at(const std::vector<PastAnswer>& history) {
  std::vector<const PastAnswer*> sorted;
  sorted.reserve(history.size());
  for (const PastAnswer& a : history) sorted.push_back(&a);
  std::stable_sort(sorted.begin(), sorted.end(), [](const PastAnswer* a, const PastAnswer* b) {
    return a->answered_at < b->answered_at;
  });
  return sorted;
}

// Evidence raises a weight by its square root and stops at 10: n() of 1 gives 1, 4 gives 2, and 10
// or 500 both give about 3.16. A spot with none gets 0.
double grow(const Spot& s) {
  return std::sqrt(static_cast<double>(std::min<long long>(s.record.n(), 10)));
}

/// What a draw asks of every pool spot, worked out once per plan.
struct PoolFacts {
  std::vector<SpotKinds> kinds;
  std::vector<SpotKey> keys;
  std::vector<std::string> matchups;
  std::vector<std::string> groups;
  std::vector<double> positive_excess;  ///< of the spot's matchup
  std::vector<bool> resting;
};

/// One attempt at filling every kind under the caps; the picked spots in drawing order, or
/// nothing when a kind falls short.
class Draw {
 public:
  Draw(const std::vector<Spot>& pool, const PoolFacts& facts, const std::vector<SpotKey>& back,
       int cap, draws::Generator& gen)
      : pool_(pool), facts_(facts), back_(back), cap_(cap), gen_(gen) {}

  std::optional<std::vector<Spot>> run() {
    // Kinds are filled in SESSION_MIX order and share the caps. Leaks need to come before any kind
    // whose weight looks at leak_matchups_, or that preference has no effect.
    for (const KindCount& kc : SESSION_MIX) {
      if (!fill(kc.kind, kc.count)) return std::nullopt;
    }
    return std::move(picked_);
  }

 private:
  // The tallies only grow during a run, so a spot that fails here once cannot fit later.
  bool fits(size_t i) const {
    if (used_.count(facts_.keys[i])) return false;
    const auto m = per_matchup_.find(facts_.matchups[i]);
    if (m != per_matchup_.end() && m->second >= cap_) return false;
    const auto g = per_group_.find(facts_.groups[i]);
    return g == per_group_.end() || g->second < MAX_PER_HAND_GROUP;
  }

  void take(size_t i, std::string_view kind) {
    // One spot may qualify for several kinds, so the kind it was drawn for is written on the copy
    // and the pool stays unchanged.
    Spot copy = pool_[i];
    copy.kind = std::string(kind);
    used_.insert(facts_.keys[i]);
    ++per_matchup_[facts_.matchups[i]];
    ++per_group_[facts_.groups[i]];
    if (kind == "leak") leak_matchups_.insert(facts_.matchups[i]);
    picked_.push_back(std::move(copy));
  }

  // A leak with excess 4, a fold rate of 0.75 against 0.25 in the mix and n() of 4 weighs 4 x 0.5
  // x 2 = 4. The + 1 for a boundary spot keeps it drawable in a matchup without excess. Other
  // kinds are three times as likely in a matchup that already gave a leak.
  double weight(size_t i, std::string_view kind) const {
    const Spot& s = pool_[i];
    const double excess = facts_.positive_excess[i];
    if (kind == "leak") return excess * (s.record.fold_rate() - s.mix.fold) * grow(s);
    if (kind == "boundary") return (excess + 1.0) * grow(s);
    return (leak_matchups_.count(facts_.matchups[i]) ? 3.0 : 1.0) * grow(s);
  }

  bool fill(std::string_view kind, int count) {
    std::vector<size_t> pending;
    for (size_t i = 0; i < pool_.size(); ++i) {
      if (facts_.kinds[i].has(kind) && !facts_.resting[i]) pending.push_back(i);
    }
    int taken = 0;
    // Missed spots go first, without weights, but still need the right kind and room under the
    // caps. Resting spots are not in the pending list, so they cannot return this way.
    for (const SpotKey& key : back_) {
      if (taken >= count) break;
      const auto it = std::find_if(pending.begin(), pending.end(),
                                   [&](size_t i) { return facts_.keys[i] == key; });
      if (it != pending.end() && fits(*it)) {
        take(*it, kind);
        ++taken;
      }
    }
    // Drops spots taken just now or for an earlier kind, so they use up no draws.
    std::erase_if(pending, [&](size_t i) { return used_.count(facts_.keys[i]) > 0; });
    std::vector<double> weights;
    while (taken < count && !pending.empty()) {
      // Rebuilt each round, because the weights must line up with the shrinking pending list.
      weights.clear();
      for (size_t i : pending) weights.push_back(weight(i, kind));
      const size_t at = draws::weighted_pick(gen_, weights);
      const size_t chosen = pending[at];
      // The chosen spot leaves the list whether or not it fits, which guarantees that the loop
      // ends.
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at));
      if (fits(chosen)) {
        take(chosen, kind);
        ++taken;
      }
    }
    return taken == count;
  }

  const std::vector<Spot>& pool_;
  const PoolFacts& facts_;
  const std::vector<SpotKey>& back_;
  const int cap_;
  draws::Generator& gen_;

  std::vector<Spot> picked_;
  std::set<SpotKey> used_;
  std::map<std::string, int> per_matchup_;
  std::map<std::string, int> per_group_;
  std::set<std::string> leak_matchups_;
};

}  // namespace

// Only the last two answers of a spot count: miss, good, good rests it, while good, miss, good
// does not. The latest must lie no more than REST_DAYS back, the cutoff itself included.
std::set<SpotKey> resting(const std::vector<PastAnswer>& history, std::string_view now) {
  std::set<SpotKey> out;
  // The first 19 characters hold the date and time to the second. When they do not parse, no spot
  // rests.
  const std::optional<base::DateTime> parsed = base::parse_iso(now.substr(0, 19));
  if (!parsed) return out;
  const std::string cutoff =
      base::format_iso(base::add_seconds(*parsed, -static_cast<long long>(REST_DAYS) * 86400));

  std::map<SpotKey, std::vector<const PastAnswer*>> groups;
  for (const PastAnswer* a : by_answered_at(history)) groups[a->key()].push_back(a);
  for (const auto& [key, answers] : groups) {
    if (answers.size() < 2) continue;
    const PastAnswer& last = *answers[answers.size() - 1];
    const PastAnswer& before = *answers[answers.size() - 2];
    // Times are compared as text, which gives time order only while answered_at has the same ISO
    // layout as the cutoff.
    if (band_count(last.grade) == "good" && band_count(before.grade) == "good" &&
        last.answered_at >= cutoff) {
      out.insert(key);
    }
  }
  return out;
}

// The latest session is the one with the highest id. Each missed spot is listed once, in order of
// its first miss, even if it was answered well later in that session.
std::vector<SpotKey> revisit(const std::vector<PastAnswer>& history) {
  std::vector<SpotKey> out;
  if (history.empty()) return out;
  long long last_session = history.front().session_id;
  for (const PastAnswer& a : history) last_session = std::max(last_session, a.session_id);
  for (const PastAnswer* a : by_answered_at(history)) {
    if (a->session_id != last_session || band_count(a->grade) != "miss") continue;
    SpotKey key = a->key();
    if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(std::move(key));
  }
  return out;
}

int leak_spot_count(const std::vector<Spot>& pool) {
  return static_cast<int>(std::count_if(
      pool.begin(), pool.end(), [](const Spot& s) { return classify(s.mix, s.record).leak; }));
}

// Rounds the even share up so that the matchups together can hold a full session: a size of 20
// over 3 matchups would give (20 + 2) / 3 = 7. The floor of 1 avoids dividing by zero on an empty
// pool.
int matchup_cap(const std::vector<Spot>& pool) {
  std::set<std::string> matchups;
  for (const Spot& s : pool) matchups.insert(s.matchup());
  const int m = std::max<int>(1, static_cast<int>(matchups.size()));
  return std::max(MAX_PER_MATCHUP, (SESSION_SIZE + m - 1) / m);
}

Plan plan_session(const std::vector<Spot>& pool, const std::vector<PastAnswer>& history,
                  std::string_view now, std::uint64_t seed) {
  draws::Generator gen(seed);
  PoolFacts facts;
  for (const Spot& s : pool) facts.kinds.push_back(classify(s.mix, s.record));

  Plan plan;
  const long long leaks = std::count_if(facts.kinds.begin(), facts.kinds.end(),
                                        [](const SpotKinds& k) { return k.leak; });
  // Resting leaks still count here, so this problem means too little data, while the next check
  // means too little that is fresh.
  if (leaks < MIN_LEAK_SPOTS) {
    plan.problem = too_few_leaks_problem(leaks);
    return plan;
  }

  const std::set<SpotKey> rest = resting(history, now);
  long long fresh_leaks = 0;
  for (size_t i = 0; i < pool.size(); ++i) {
    facts.keys.push_back(pool[i].key());
    facts.resting.push_back(rest.count(facts.keys[i]) > 0);
    if (facts.kinds[i].leak && !facts.resting[i]) ++fresh_leaks;
  }
  if (fresh_leaks < SESSION_MIX[0].count) {
    plan.problem = std::string(RESTING_PROBLEM);
    return plan;
  }

  const auto excess = matchup_excess(pool);
  for (const Spot& s : pool) {
    facts.matchups.push_back(s.matchup());
    facts.groups.push_back(s.group());
    // A matchup with a negative sum, or none listed, counts as 0, so no weight is turned negative
    // by it.
    double value = 0.0;
    for (const auto& [label, sum] : excess)
      if (label == facts.matchups.back()) value = std::max(0.0, sum);
    facts.positive_excess.push_back(value);
  }
  const std::vector<SpotKey> back = revisit(history);
  const int cap = matchup_cap(pool);
  // Each attempt starts with empty tallies but carries on with the same generator, so a retry does
  // not simply repeat the failed draws.
  for (int attempt = 0; attempt < PLAN_ATTEMPTS; ++attempt) {
    std::optional<std::vector<Spot>> spots = Draw(pool, facts, back, cap, gen).run();
    if (!spots) continue;
    // The picks come grouped by kind; shuffling keeps the order from giving the kind away.
    draws::shuffle(gen, *spots);
    plan.spots = std::move(*spots);
    return plan;
  }
  plan.problem = std::string(VARIED_PROBLEM);
  return plan;
}

// Tallies answers per hand group in first-seen order. The weakest group has the most misses, then
// the most closes, then the earliest place. Numbers decide, not rates: 2 misses in 10 answers rank
// as weaker than 1 in 1.
DrillSummary summarise(const std::vector<Answer>& answers) {
  struct GroupTally {
    std::string group;
    long long answers = 0;
    long long misses = 0;
    long long closes = 0;
  };
  DrillSummary out;
  std::vector<GroupTally> groups;
  for (const Answer& a : answers) {
    const std::string_view count = band_count(a.band);
    const std::string group = a.spot.group();
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const GroupTally& g) { return g.group == group; });
    if (it == groups.end()) {
      groups.push_back(GroupTally{group});
      // Adding to the vector may move it, so the iterator is set again.
      it = groups.end() - 1;
    }
    ++it->answers;
    if (count == "good") {
      ++out.good;
    } else if (count == "close") {
      ++out.close;
      ++it->closes;
    } else if (count == "miss") {
      out.miss.emplace_back(a.spot, a.action);
      ++it->misses;
    }
  }
  out.n = static_cast<long long>(answers.size());

  const GroupTally* weakest = nullptr;
  for (const GroupTally& g : groups) {
    if (!weakest || g.misses > weakest->misses ||
        (g.misses == weakest->misses && g.closes > weakest->closes)) {
      weakest = &g;
    }
  }
  // Without a miss or a close there is no weakest group, and the field stays unset.
  if (weakest && weakest->misses + weakest->closes > 0) {
    out.weakest = WeakestGroup{weakest->group, weakest->answers - weakest->misses - weakest->closes,
                               weakest->answers};
  }
  return out;
}

}  // namespace quillrake::core::coaching
