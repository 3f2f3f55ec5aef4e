/*
 * Moves a track through its life from its list of played opportunities, picks which leaks to work
 * on next, and words a leak for display. advance judges cumulative checkpoints while the track is
 * active and separate windows once it is resolved, with pauses for long idle spells. Because
 * checkpoints_done and monitor_done record what has been judged, calling it again with a longer
 * list judges only the newly completed checkpoints and windows.
 */
#include "core/coaching/focus_tracks.h"

#include <algorithm>
#include <cctype>

#include "base/errors.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "core/coaching/leak_families.h"

namespace quillrake::core::coaching {
namespace {

const std::string PAUSE_WHY = "no opportunity in " + std::to_string(PAUSE_DAYS) + " days";
constexpr std::string_view RESUME_WHY = "the spot came up again";

struct MeasureWords {
  std::string_view measure;
  std::string_view verb;
  std::string_view gerund;
};
constexpr std::array<MeasureWords, 9> MEASURE_WORDS{{
    {"fold", "fold", "folding"},
    {"c-bet", "c-bet", "c-betting"},
    {"turn bet", "bet the turn", "betting the turn"},
    {"river bet", "bet the river", "betting the river"},
    {"check-raise", "check-raise", "check-raising"},
    {"probe bet", "probe", "probing"},
    {"enter the pot", "play the pot", "playing the pot"},
    {"3-bet", "3-bet", "3-betting"},
    {"squeeze", "squeeze", "squeezing"},
}};

// Completes the sentence after the verb, keyed by family id. A family without a row gets empty
// text, which can leave doubled spaces for collapse_space_pairs to tidy.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> SITUATIONS{{
    {"flop_cbet", "as the preflop raiser on the flop"},
    {"turn_barrel", "after your flop c-bet is called"},
    {"river_barrel", "after betting the flop and turn"},
    {"fold_flop_cbet", "facing a flop c-bet"},
    {"fold_turn_barrel", "facing a turn bet after calling the flop"},
    {"fold_river_bet", "facing a river bet"},
    {"flop_check_raise", "facing a flop c-bet out of position"},
    {"turn_probe", "on the turn after the flop checks through"},
    {"rfi", "when it's folded to you"},
    {"fold_vs_open", "facing an open"},
    {"threebet", "facing an open"},
    {"fold_vs_3bet", "after opening and facing a 3-bet"},
    {"squeeze", "after an open and a call"},
}};

/// Days from the moment the text's first 19 characters name (a date alone is midnight) to
/// `today`; unreadable text counts as today.
double _days_between(std::string_view text, const base::DateTime& today) {
  const std::optional<base::DateTime> then = base::parse_iso(text.substr(0, 19));
  if (!then) return 0.0;
  const double seconds =
      static_cast<double>(base::to_epoch_seconds(today) - base::to_epoch_seconds(*then)) +
      static_cast<double>(today.microsecond - then->microsecond) / 1e6;
  return seconds / 86400.0;
}

std::string _measure_of(const Leak& leak) {
  const auto& table = FAMILY_MEASURE();
  const auto it = table.find(leak.family);
  return it == table.end() ? std::string() : it->second;
}

std::string_view verb_of(std::string_view measure) {
  for (const MeasureWords& m : MEASURE_WORDS)
    if (m.measure == measure) return m.verb;
  return "take this action";
}

std::string_view gerund_of(std::string_view measure) {
  for (const MeasureWords& m : MEASURE_WORDS)
    if (m.measure == measure) return m.gerund;
  return "this";
}

std::string_view situation_of(std::string_view family) {
  for (const auto& [id, text] : SITUATIONS)
    if (id == family) return text;
  return {};
}

std::string where_suffix(const Leak& leak) {
  return leak.where == "across the board" ? std::string() : " (" + leak.where + ")";
}

/// Every non-overlapping pair of spaces becomes one, in a single pass.
std::string collapse_space_pairs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return out;
}

Event pause_event() {
  Event e;
  e.kind = "status";
  e.status = "paused";
  e.detail["why"] = PAUSE_WHY;
  return e;
}

// Remembers the status so that advance can restore it on resuming. A null events pointer suits
// pause_if_idle, which returns the event itself.
void pause(Track& track, std::vector<Event>* events) {
  track.paused_from = track.status;
  track.status = "paused";
  if (events) events->push_back(pause_event());
}

bool shares_tag(const std::vector<std::string>& tags,
                const std::set<std::string, std::less<>>& used) {
  return std::any_of(tags.begin(), tags.end(), [&](const std::string& t) { return used.count(t); });
}

bool shares_tag(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::any_of(a.begin(), a.end(), [&](const std::string& t) {
    return std::find(b.begin(), b.end(), t) != b.end();
  });
}

}  // namespace

bool is_active_status(std::string_view status) {
  return std::find(ACTIVE.begin(), ACTIVE.end(), status) != ACTIVE.end();
}

// The list must run from oldest to newest and keep the same first opportunity between calls, since
// positions in it are compared with stored counts. The stages run in sequence, so one call can
// resume a track, pass several checkpoints, resolve it and judge monitoring windows.
std::vector<Event> advance(Track& track, const std::vector<Opportunity>& opportunities,
                           const base::DateTime& today) {
  std::vector<Event> events;
  const std::string& status = track.status;
  if (!is_active_status(status) && status != "resolved" && status != "paused") return events;

  const long long count = static_cast<long long>(opportunities.size());
  // hits[n] is the number of hits among the first n opportunities, so a window is a subtraction:
  // hit, miss, hit gives 0, 1, 1, 2, and the last two opportunities hold 2 - 1 = 1 hit.
  std::vector<long long> hits(opportunities.size() + 1, 0);
  for (size_t i = 0; i < opportunities.size(); ++i)
    hits[i + 1] = hits[i] + (opportunities[i].second ? 1 : 0);
  const std::optional<std::string> last_seen =
      opportunities.empty() ? std::nullopt : std::optional(opportunities.back().first);
  const auto played_at = [&](long long number) {
    return opportunities[static_cast<size_t>(number - 1)].first;
  };

  if (track.status == "paused") {
    // An empty time is tested separately because _days_between would read it as today and resume
    // the track.
    if (!last_seen || last_seen->empty() || _days_between(*last_seen, today) >= PAUSE_DAYS)
      return events;
    track.status = track.paused_from.value_or("working");
    track.paused_from.reset();
    Event e;
    e.kind = "status";
    e.status = track.status;
    e.detail["why"] = RESUME_WHY;
    events.push_back(std::move(e));
  }

  // A track judged without a started focus would loop on empty windows for ever.
  if (!track.target || track.required < 1) {
    throw base::ValueError("track '" + track.key + "' has no focus started");
  }

  // Catches up on each checkpoint already reached: with required 100, none done and 210
  // opportunities it judges 100, 150 and 200, then waits for 250. A verdict covers everything
  // since the start, not just the part since the last one.
  while (is_active_status(track.status)) {
    const long long n = next_checkpoint(track.required, track.checkpoints_done);
    if (count < n) break;
    const long long k = hits[static_cast<size_t>(n)];
    const Verdict verdict = evaluate_checkpoint(track.baseline_k, track.baseline_n, k, n,
                                                *track.target, track.direction);
    ++track.checkpoints_done;

    Event check;
    check.kind = "checkpoint";
    check.verdict = verdict.kind;
    check.k = k;
    check.n = n;
    check.rate = verdict.rate;
    check.at_played = played_at(n);
    check.detail["z"] = verdict.z;
    check.detail["p"] = verdict.p_value;
    check.detail["better"] = verdict.better;
    check.detail["inside"] = verdict.inside;
    check.detail["index"] = track.checkpoints_done;
    events.push_back(check);

    // Saved before last_verdict is overwritten, since resolving takes two on_target verdicts in a
    // row. The earlier one may come from a previous call; on_target, improving, on_target does not
    // resolve.
    const std::optional<std::string> previous = track.last_verdict;
    track.last_verdict = verdict.kind;
    std::string next_status;
    if (verdict.kind == "on_target" && previous == "on_target") {
      next_status = "resolved";
      track.resolved_at_n = n;
      track.resolved_k = k;
    } else if (verdict.kind == "on_target" || verdict.kind == "improving") {
      next_status = "improving";
    } else {
      next_status = "working";
    }
    if (next_status != track.status) {
      track.status = next_status;
      Event change;
      change.kind = "status";
      change.status = next_status;
      change.k = k;
      change.n = n;
      change.rate = verdict.rate;
      change.at_played = check.at_played;
      events.push_back(std::move(change));
    }
    if (track.status == "resolved") break;
  }

  // Windows are required opportunities long and follow the resolving checkpoint without overlap:
  // resolved at 150 with required 100, they cover opportunities 151 to 250, then 251 to 350. A
  // track resolved in the loop above can be monitored in the same call.
  while (track.status == "resolved" && track.resolved_at_n) {
    const long long window = track.required;
    const long long start = *track.resolved_at_n + track.monitor_done * window;
    const long long end = start + window;
    if (count < end) break;
    const long long k = hits[static_cast<size_t>(end)] - hits[static_cast<size_t>(start)];
    const MonitorResult result =
        evaluate_monitor(track.resolved_k.value_or(0), *track.resolved_at_n, k, window,
                         *track.target, track.direction);
    ++track.monitor_done;

    Event check;
    check.kind = "monitor";
    check.verdict = result.failed ? "failed" : "held";
    check.k = k;
    check.n = window;
    check.rate = result.rate;
    check.at_played = played_at(end);
    check.detail["window"] = track.monitor_done;
    events.push_back(check);

    // One failed window only raises possible_return; a second in a row turns the track to
    // returned, while a held window in between clears the flag. The flag is therefore read before
    // it is updated below.
    if (result.failed && track.possible_return) {
      track.status = "returned";
      track.possible_return = false;
      Event change;
      change.kind = "status";
      change.status = "returned";
      change.k = k;
      change.n = window;
      change.rate = result.rate;
      change.at_played = check.at_played;
      events.push_back(std::move(change));
      break;
    }
    track.possible_return = result.failed;
  }

  // Comes after the checkpoints so that opportunities already played are judged before the track
  // is paused.
  if (is_active_status(track.status) && last_seen &&
      _days_between(*last_seen, today) >= PAUSE_DAYS) {
    pause(track, &events);
  }
  return events;
}

// Counts idle days from started_at and never looks at opportunities, so the stated reason holds
// only when the caller knows that none has come up since.
std::optional<Event> pause_if_idle(Track& track, std::string_view started_at,
                                   const base::DateTime& today) {
  if (!is_active_status(track.status) || _days_between(started_at, today) < PAUSE_DAYS)
    return std::nullopt;
  pause(track, nullptr);
  return pause_event();
}

// Example: 20 spots per 1,000 hands at 1,000 hands a week are 20 a week, so 200 required take 10
// weeks. A rate of zero or less gives no estimate.
std::optional<double> weeks_to_check(long long required, double per_1000, double hands_per_week) {
  if (per_1000 <= 0.0 || hands_per_week <= 0.0) return std::nullopt;
  return static_cast<double>(required) / (per_1000 / 1000.0 * hands_per_week);
}

// Scores the candidates, then picks greedily from the best down, at most slots of them. A
// candidate from a family in use is dropped even if it shares a tag with a pick; equal scores keep
// the candidates' order.
std::vector<Suggestion> rank_focus(const std::vector<FocusCandidate>& candidates,
                                   const std::set<std::string, std::less<>>& active_families,
                                   const std::set<std::string, std::less<>>& active_tags,
                                   double hands_per_week, int slots) {
  std::vector<Suggestion> ranked;
  ranked.reserve(candidates.size());
  for (const FocusCandidate& c : candidates) {
    Suggestion s;
    s.leak = c.leak;
    s.key = c.key;
    s.required = c.required;
    s.weeks_to_check = weeks_to_check(c.required, c.leak.frequency_per_1000, hands_per_week);
    // A wait beyond RETEST_COMFORT_WEEKS lowers the score in proportion; an unknown wait costs
    // nothing. A level 3 leak of priority 40 that takes twice the comfortable time scores 40 *
    // 1.25 * 0.5 = 25.
    const double factor = !s.weeks_to_check || *s.weeks_to_check <= RETEST_COMFORT_WEEKS
                              ? 1.0
                              : RETEST_COMFORT_WEEKS / *s.weeks_to_check;
    s.score = base::round_to(c.leak.priority * (c.leak.level >= 3 ? 1.25 : 1.0) * factor, 3);
    ranked.push_back(std::move(s));
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Suggestion& a, const Suggestion& b) { return a.score > b.score; });

  std::set<std::string, std::less<>> used_tags = active_tags;
  std::set<std::string, std::less<>> used_families = active_families;
  std::vector<Suggestion> picked;
  for (Suggestion& s : ranked) {
    if (used_families.count(s.leak.family)) continue;
    // Checked before used_tags, which also holds the tags of the picks; the other order would drop
    // relatives instead of attaching them. With several matching picks the highest-ranked one gets
    // the leak.
    const auto relative = std::find_if(picked.begin(), picked.end(), [&](const Suggestion& p) {
      return shares_tag(p.leak.tags, s.leak.tags);
    });
    if (relative != picked.end()) {
      relative->related.push_back(s.leak);
      continue;
    }
    if (shares_tag(s.leak.tags, used_tags)) continue;
    // Goes on rather than stopping, because later candidates can still be related to a pick.
    if (static_cast<int>(picked.size()) >= slots) continue;
    used_tags.insert(s.leak.tags.begin(), s.leak.tags.end());
    used_families.insert(s.leak.family);
    picked.push_back(std::move(s));
  }
  return picked;
}

// Built once on first use and then shared; for a repeated family id the first entry wins, as
// emplace does not overwrite.
const std::map<std::string, std::string, std::less<>>& FAMILY_MEASURE() {
  static const std::map<std::string, std::string, std::less<>> table = [] {
    std::map<std::string, std::string, std::less<>> out;
    for (const Family& f : FAMILIES) out.emplace(f.id, f.measure);
    return out;
  }();
  return table;
}

// The claim is as strong as the evidence: watching, Low confidence or a level under 2 gives "you
// may", level 3 states "too often" or "too rarely", and level 2 only compares with other players.
// The verb "fold" with family fold_flop_cbet at level 3 reads "You fold too often facing a flop
// c-bet".
std::string headline(const Leak& leak, bool watching) {
  const std::string measure = _measure_of(leak);
  const std::string verb(verb_of(measure));
  const std::string where = where_suffix(leak);
  const std::string situation(situation_of(leak.family));
  const bool high = leak.direction == "high";
  const std::string more = high ? "more" : "less";
  std::string text;
  if (watching || leak.confidence == "Low" || leak.level < 2) {
    text = "Possible pattern: you may " + verb + " " + more + " often " + situation + where;
  } else if (leak.level >= 3) {
    text = "You " + verb + " " + (high ? "too often" : "too rarely") + " " + situation + where;
  } else {
    text = "You " + verb + " " + more + " often than players in your games " + situation + where;
  }
  return collapse_space_pairs(text);
}

// Says "too much" or "too little" only from level 3 up and without Low confidence; otherwise it
// names what the leak was compared with, as in "Folding more than the solver facing a flop c-bet".
std::string short_title(const Leak& leak) {
  const std::string gerund(gerund_of(_measure_of(leak)));
  const bool high = leak.direction == "high";
  const std::string than = leak.comparison == "solver" ? "the solver" : "your games";
  std::string amount;
  if (leak.level >= 3 && leak.confidence != "Low") {
    amount = high ? "too much" : "too little";
  } else {
    amount = (high ? "more than " : "less than ") + than;
  }
  std::string text = collapse_space_pairs(
      gerund + " " + amount + " " + std::string(situation_of(leak.family)) + where_suffix(leak));
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  // The cast is needed because toupper is undefined for most negative char values; a leading
  // digit, as in "3-betting", stays as it is.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// The limits of 20 and 5 belong to the more frequent wording. The rarest case keeps one decimal,
// since 0.4 would otherwise read as 0.
std::string why_it_matters(const Leak& leak) {
  const double f = leak.frequency_per_1000;
  if (f >= 20.0) {
    return "It comes up often (about " + base::fixed(f, 0) +
           " times per 1,000 hands), so small differences here add up.";
  }
  if (f >= 5.0) return "It comes up about " + base::fixed(f, 0) + " times per 1,000 hands.";
  return "It doesn't come up often (about " + base::fixed(f, 1) +
         " times per 1,000 hands), so checking whether it has changed takes a while.";
}

// Goes by level alone, unlike headline and short_title, which also soften the claim at Low
// confidence.
std::string evidence_label(const Leak& leak) {
  if (leak.level >= 3) return "Theory agrees";
  if (leak.level == 2) return "Compared with your games";
  return "Possible pattern";
}

}  // namespace quillrake::core::coaching
