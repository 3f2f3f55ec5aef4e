/*
 * Checks the life of a focus track: it is advanced over a time-ordered list of opportunities, can
 * improve, resolve, pause or return, and emits an event for each step. Most tests share one
 * baseline, 500 of 1,000 against a band of 37 to 43, and build streams whose hit counts steer the
 * track to a chosen verdict. advance changes the track in place and remembers what it has judged,
 * so callers pass the full list from the start each time. The later tests cover which leaks are
 * suggested next and how a finding is worded.
 */
#include "core/coaching/focus_tracks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "base/errors.h"

namespace quillrake::core::coaching {
namespace {

// Fixed, so that timestamps and idle times do not depend on the clock of the machine running the
// tests.
const base::DateTime START{2026, 1, 1, 0, 0, 0, 0};

std::string minutes_after_start(long long minutes) {
  return base::format_iso(base::add_seconds(START, minutes * 60));
}

/// Opportunities one minute apart, appended in blocks of (count, hits), hits first.
class Stream {
 public:
  // The timestamp comes from the total count so far, so times keep rising across blocks. Returning
  // the stream lets blocks be chained. Because hits come first, a prefix that ends inside a block
  // has a higher hit rate than the whole block.
  Stream& block(long long count, long long hits) {
    for (long long i = 0; i < count; ++i) {
      opps_.emplace_back(minutes_after_start(static_cast<long long>(opps_.size())), i < hits);
    }
    return *this;
  }
  const std::vector<Opportunity>& all() const { return opps_; }
  // n must not exceed the number of opportunities, since the end iterator is computed without a
  // check.
  std::vector<Opportunity> first(size_t n) const {
    return {opps_.begin(), opps_.begin() + static_cast<std::ptrdiff_t>(n)};
  }

 private:
  std::vector<Opportunity> opps_;
};

// played_at must be readable, as the parsed value is dereferenced directly. Fractional days let
// tests sit just under a limit; anything below a whole second is cut off.
base::DateTime days_after(const std::string& played_at, double days) {
  return base::add_seconds(*base::parse_iso(played_at), static_cast<long long>(days * 86400.0));
}

// Before 500 of 1,000, band 37-43, rate too high: 452 required, checkpoints at 452 and 678,
// monitoring windows of 452 after resolution.
Track working_track() {
  Track t;
  t.key = "fold_vs_open:all=all:high@00000000";
  t.status = "working";
  t.baseline_k = 500;
  t.baseline_n = 1000;
  t.target = Target{"pool", 40.0, 37.0, 43.0};
  // Computed from the target, so the target must be set first. This is the 452 on which the block
  // sizes below are built; the next checkpoint follows half of that later, at 678.
  t.required = required_opportunities(500, 1000, *t.target, "high");
  return t;
}

/// On target at 452 (180 hits) and at 678 (270 hits), then the given window hit counts.
Stream resolving_stream(const std::vector<long long>& window_hits) {
  Stream s;
  // Checkpoints judge everything since the start, so the second one sees 180 + 90 = 270 of 678,
  // again 39.8%. Monitoring windows count only their own 452 opportunities.
  s.block(452, 180).block(226, 90);
  for (long long hits : window_hits) s.block(452, hits);
  return s;
}

// Reduces each event to "kind:status", or "kind:verdict" when it has no status, so a whole run can
// be compared as a short list.
std::vector<std::string> shape(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events)
    out.push_back(e.kind + ":" + e.status.value_or(e.verdict.value_or("")));
  return out;
}

TEST(Advance, ResolvesThenMonitorsInOneCall) {
  Track t = working_track();
  ASSERT_EQ(t.required, 452);
  // 250 hits in a window of 452 are 55.3%, beyond the exit line of 43 + 5 = 48, so the first
  // window after resolution fails.
  const Stream s = resolving_stream({250});
  // Today is one day after the last opportunity, well under the 60 idle days, so no pause mixes
  // with the events.
  const auto events = advance(t, s.all(), days_after(s.all().back().first, 1));
  EXPECT_EQ(shape(events), (std::vector<std::string>{"checkpoint:on_target", "status:improving",
                                                     "checkpoint:on_target", "status:resolved",
                                                     "monitor:failed"}));
  const Event& first = events[0];
  EXPECT_EQ(first.k, 180);
  EXPECT_EQ(first.n, 452);
  EXPECT_EQ(first.rate, 39.8);
  // The event is dated by the opportunity that completed the checkpoint, the 452nd at index 451,
  // not by the day on which advance ran.
  EXPECT_EQ(first.at_played, s.all()[451].first);
  EXPECT_EQ(base::write_json(first.detail, base::JSON_DATABASE),
            R"({"z": 3.644, "p": 0.00013, "better": true, "inside": true, "index": 1})");
  // A status event repeats the counts and time of the checkpoint that caused it, but leaves the
  // statistics to that checkpoint's own event.
  EXPECT_EQ(events[1].k, 180);
  EXPECT_EQ(events[1].at_played, first.at_played);
  EXPECT_TRUE(events[1].detail.empty());
  EXPECT_EQ(events[3].n, 678);
  const Event& window = events[4];
  EXPECT_EQ(window.k, 250);
  EXPECT_EQ(window.n, 452);
  EXPECT_EQ(window.rate, 55.3);
  // The window starts after the 678 opportunities used for resolution, so it ends at index 678 +
  // 452 - 1 = 1129.
  EXPECT_EQ(window.at_played, s.all()[678 + 452 - 1].first);
  EXPECT_EQ(base::write_json(window.detail, base::JSON_DATABASE), R"({"window": 1})");

  EXPECT_EQ(t.status, "resolved");
  EXPECT_EQ(t.checkpoints_done, 2);
  EXPECT_EQ(t.resolved_at_n, 678);
  EXPECT_EQ(t.resolved_k, 270);
  EXPECT_EQ(t.monitor_done, 1);
  // One failed window only raises this flag; the status stays resolved until a second failure
  // follows directly.
  EXPECT_TRUE(t.possible_return);
}

TEST(Advance, TwoFailedWindowsInARowReturnTheLeak) {
  Track held = working_track();
  // 200 of 452 is 44.2%, under the exit line of 48, so the middle window holds and breaks the run
  // of failures. The flag is set at the end because the last window failed.
  const Stream apart = resolving_stream({250, 200, 250});
  advance(held, apart.all(), days_after(apart.all().back().first, 1));
  EXPECT_EQ(held.status, "resolved");
  EXPECT_EQ(held.monitor_done, 3);
  EXPECT_TRUE(held.possible_return);

  Track back = working_track();
  const Stream twice = resolving_stream({250, 250, 250});
  const auto events = advance(back, twice.all(), days_after(twice.all().back().first, 1));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(shape({events.end() - 3, events.end()}),
            (std::vector<std::string>{"monitor:failed", "monitor:failed", "status:returned"}));
  EXPECT_EQ(back.status, "returned");
  // The flag warned of a possible return; once the leak has returned, it is cleared.
  EXPECT_FALSE(back.possible_return);
  EXPECT_EQ(back.monitor_done, 2);  // the third window is never judged
  // A returned track is no longer followed, so the same stream yields no further events, although
  // one window is still unjudged.
  EXPECT_TRUE(advance(back, twice.all(), days_after(twice.all().back().first, 1)).empty());
}

TEST(Advance, ManySmallStepsEqualOneCall) {
  // Improving, a not-clear checkpoint back to working, resolution and two windows.
  Stream s;
  // Running totals at the four checkpoints: 200 of 452 (44.2%), 340 of 678 (50.1%), 380 of 904
  // (42.0%) and 460 of 1,130 (40.7%). The bad second checkpoint means that two new on-target ones
  // in a row are needed before the track resolves. The two windows after that are 55.3% and 44.2%.
  s.block(452, 200).block(226, 140).block(226, 40).block(226, 80).block(452, 250).block(452, 200);
  const base::DateTime today = days_after(s.all().back().first, 1);

  Track whole = working_track();
  const std::vector<Event> once = advance(whole, s.all(), today);

  // A step of 1 stops at every boundary, 226 lands exactly on the checkpoints, 37 mostly falls
  // between them, and 500 can cross more than one in a single call.
  for (size_t step : {1u, 37u, 226u, 500u}) {
    Track stepped = working_track();
    std::vector<Event> collected;
    // Starts with an empty list, which must leave a working track untouched. The list grows from
    // the start each time, so opportunities already judged are passed in again and must not be
    // counted twice.
    for (size_t end = 0; end <= s.all().size(); end += step) {
      for (Event& e : advance(stepped, s.first(end), today)) collected.push_back(std::move(e));
    }
    // Covers the rest when the step does not divide the 2,034 opportunities: at 500 the loop stops
    // at 2,000. At steps of 1 and 226 the loop has already reached the end, and this repeated call
    // must add nothing.
    for (Event& e : advance(stepped, s.all(), today)) collected.push_back(std::move(e));
    EXPECT_EQ(collected, once) << "step " << step;
    EXPECT_EQ(stepped, whole) << "step " << step;
  }
  EXPECT_EQ(shape(once),
            (std::vector<std::string>{
                "checkpoint:improving", "status:improving", "checkpoint:not_clear",
                "status:working", "checkpoint:on_target", "status:improving",
                "checkpoint:on_target", "status:resolved", "monitor:failed", "monitor:held"}));
}

TEST(Advance, OnlyTracksInFocusMove) {
  const Stream s = resolving_stream({});
  for (const char* status : {"found", "watching", "returned"}) {
    Track t = working_track();
    t.status = status;
    const Track before = t;
    // The stream would carry a working track to resolved, so an empty result shows that the status
    // alone holds these tracks still.
    EXPECT_TRUE(advance(t, s.all(), days_after(s.all().back().first, 1)).empty()) << status;
    EXPECT_EQ(t, before) << status;
  }
  Track idle = working_track();
  // With no opportunity at all there is no last time to measure from, so advance does not pause
  // the track; pause_if_idle handles that case from a start time.
  EXPECT_TRUE(advance(idle, {}, START).empty());
  EXPECT_EQ(idle.status, "working");

  // A resolved track with no required number would judge empty windows for ever.
  Track broken = working_track();
  broken.status = "resolved";
  broken.required = 0;
  broken.resolved_at_n = 0;
  broken.resolved_k = 0;
  EXPECT_THROW(advance(broken, s.all(), START), base::ValueError);
  Track untargeted = working_track();
  // Without a target there is no band to judge against, so advance throws instead of carrying on.
  untargeted.target.reset();
  EXPECT_THROW(advance(untargeted, s.all(), START), base::ValueError);
}

TEST(Advance, PausesAndResumes) {
  Stream s;
  // Only 100 opportunities, short of the first checkpoint at 452, so the events below come from
  // idle time alone.
  s.block(100, 50);
  const std::string last = s.all().back().first;

  Track improving = working_track();
  improving.status = "improving";
  // The limit is inclusive: exactly 60.0 days since the last opportunity already pauses the track.
  auto events = advance(improving, s.all(), days_after(last, 60.0));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].status, "paused");
  EXPECT_EQ(base::write_json(events[0].detail, base::JSON_DATABASE),
            R"({"why": "no opportunity in 60 days"})");
  EXPECT_EQ(improving.status, "paused");
  // The status before the pause is stored, because "paused" alone would not tell whether to resume
  // as working or improving.
  EXPECT_EQ(improving.paused_from, "improving");

  // 60.0 days: stays paused, nothing written.
  Track still = improving;
  EXPECT_TRUE(advance(still, s.all(), days_after(last, 60.0)).empty());
  EXPECT_EQ(still, improving);

  // 59.9 days: back to its previous status, and judged at once.
  Stream more = resolving_stream({});
  Track resumed = improving;
  events = advance(resumed, more.all(), days_after(more.all().back().first, 59.9));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].status, "improving");
  EXPECT_EQ(base::write_json(events[0].detail, base::JSON_DATABASE),
            R"({"why": "the spot came up again"})");
  // The same call that resumed the track also judged both on-target checkpoints, at 452 and 678.
  // The stored previous status is then cleared, so a later pause starts afresh.
  EXPECT_EQ(resumed.status, "resolved");
  EXPECT_FALSE(resumed.paused_from);

  // No stored previous status resumes as working; an unreadable time counts as today.
  Track bare = working_track();
  bare.status = "paused";
  events = advance(bare, {{"not a time", false}}, days_after(last, 365));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(bare.status, "working");

  // A resolved track never pauses.
  Track resolved = working_track();
  advance(resolved, more.all(), days_after(more.all().back().first, 1));
  ASSERT_EQ(resolved.status, "resolved");
  // The stream ends exactly at the resolution point, so there is no full window to judge either,
  // and 400 idle days change nothing.
  EXPECT_TRUE(advance(resolved, more.all(), days_after(last, 400)).empty());
}

TEST(Advance, LastVerdictSurvivesAPause) {
  // On target at 452, then paused; the next on-target checkpoint resolves.
  Stream s;
  s.block(452, 180);
  Track t = working_track();
  advance(t, s.all(), days_after(s.all().back().first, 61));
  ASSERT_EQ(t.status, "paused");
  s.block(226, 90);
  // Resolving takes two on-target checkpoints in a row, here 180 of 452 and 270 of 678. The pause
  // between them must neither break the pair nor restart the count.
  advance(t, s.all(), days_after(s.all().back().first, 1));
  EXPECT_EQ(t.status, "resolved");
}

TEST(PauseIfIdle, AfterSixtyDaysWithoutOpportunity) {
  const std::string started = "2026-03-01T10:00:00";
  Track t = working_track();
  EXPECT_FALSE(pause_if_idle(t, started, days_after(started, 59.99)));
  EXPECT_EQ(t.status, "working");
  // An unreadable start time gives no idle time to measure, so the track is left alone even after
  // 500 days.
  EXPECT_FALSE(pause_if_idle(t, "garbage", days_after(started, 500)));
  // The two earlier calls left the track working, so this one still finds it unpaused and can
  // return the event.
  const auto event = pause_if_idle(t, started, days_after(started, 60));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, "status");
  EXPECT_EQ(event->status, "paused");
  EXPECT_EQ(event->detail["why"], "no opportunity in 60 days");
  EXPECT_EQ(t.paused_from, "working");
  // A date alone means midnight.
  Track dated = working_track();
  // From 1 March to 30 April at midnight is exactly 60 days, so reading the date as any later hour
  // would miss the limit.
  EXPECT_TRUE(pause_if_idle(dated, "2026-03-01", base::DateTime{2026, 4, 30, 0, 0, 0, 0}));
}

// The defaults make a leak common: at 100 per 1,000 hands, 100 required opportunities take 1,000
// hands. Tests that need a slow check pass a lower frequency.
Leak finding(const std::string& family, double priority, long long level,
             std::vector<std::string> tags, double per_1000 = 100.0) {
  Leak l;
  l.leak_id = family + ":all=all";
  l.family = family;
  l.priority = priority;
  l.level = level;
  l.tags = std::move(tags);
  l.frequency_per_1000 = per_1000;
  return l;
}

std::vector<std::string> families_of(const std::vector<Suggestion>& picked) {
  std::vector<std::string> out;
  for (const Suggestion& s : picked) out.push_back(s.leak.family);
  return out;
}

TEST(RankFocus, ScoresByLevelAndTimeToCheck) {
  // 100 required at 2 per 1,000 and 2,500 hands a week: 20 weeks.
  const std::vector<FocusCandidate> candidates{
      {finding("threebet", 10.0, 2, {"a"}), "k1", 100},
      {finding("rfi", 10.0, 3, {"b"}), "k2", 100},
      {finding("squeeze", 40.0, 2, {"c"}, 2.0), "k3", 100},
      {finding("flop_cbet", 10.0, 2, {"d"}, 0.0), "k4", 100}};
  const auto picked = rank_focus(candidates, {}, {}, 2500.0, 4);
  // Ranking is by score: 12.5, 12, 10, 10. The two equal scores come out in the order in which
  // they were given.
  EXPECT_EQ(families_of(picked),
            (std::vector<std::string>{"rfi", "squeeze", "threebet", "flop_cbet"}));
  // Level 3 raises the priority by a quarter: 10 * 1.25 = 12.5. Level 2 leaves it as it is.
  EXPECT_EQ(picked[0].score, 12.5);
  // Twenty weeks to the first check cut the priority to three tenths: 40 * 0.3 = 12. Four times
  // the priority still loses to a leak that can be checked quickly.
  EXPECT_EQ(picked[1].score, 12.0);
  EXPECT_EQ(picked[1].weeks_to_check, 20.0);
  // With a frequency of 0 the time cannot be computed. It is left empty, avoiding a division by
  // zero, and the score is not reduced.
  EXPECT_FALSE(picked[3].weeks_to_check);
  EXPECT_EQ(picked[3].score, 10.0);
  EXPECT_EQ(picked[0].key, "k2");

  // 12 weeks to the first check halves the score.
  const auto half = rank_focus({{finding("rfi", 10.0, 2, {}, 1.0), "k", 300}}, {}, {}, 25000.0, 1);
  ASSERT_EQ(half.size(), 1u);
  // 25,000 hands a week at 1 per 1,000 give 25 opportunities, and 300 / 25 = 12 weeks.
  EXPECT_EQ(half[0].weeks_to_check, 12.0);
  EXPECT_EQ(half[0].score, 5.0);
}

TEST(RankFocus, OneFamilyAndOneThemeEach) {
  const std::vector<FocusCandidate> candidates{
      {finding("fold_vs_open", 50.0, 3, {"overfolding"}), "a", 100},
      {finding("fold_vs_open", 40.0, 3, {"other"}), "b", 100},          // same family: gone
      {finding("fold_flop_cbet", 30.0, 3, {"overfolding"}), "c", 100},  // related to the first
      {finding("rfi", 20.0, 3, {"tight_preflop"}), "d", 100},           // theme of an active track
      {finding("flop_cbet", 10.0, 3, {"passive"}), "e", 100},
      {finding("turn_barrel", 5.0, 3, {"passive"}), "f", 100}};  // related even with slots full
  // The families and themes of active tracks are passed in and block candidates, as rfi shows.
  // With equal levels and frequencies the ranking follows priority, so fold_vs_open and flop_cbet
  // take the two slots, and later leaks sharing their tags are listed under them.
  const auto picked = rank_focus(candidates, {"squeeze"}, {"tight_preflop"}, 1000.0, 2);
  EXPECT_EQ(families_of(picked), (std::vector<std::string>{"fold_vs_open", "flop_cbet"}));
  ASSERT_EQ(picked[0].related.size(), 1u);
  EXPECT_EQ(picked[0].related[0].family, "fold_flop_cbet");
  ASSERT_EQ(picked[1].related.size(), 1u);
  EXPECT_EQ(picked[1].related[0].family, "turn_barrel");

  // An active family is never suggested; no slots, no suggestions and no related lists.
  EXPECT_TRUE(rank_focus(candidates,
                         {"fold_vs_open", "flop_cbet", "turn_barrel", "fold_flop_cbet", "rfi"}, {},
                         1000.0, 3)
                  .empty());
  EXPECT_TRUE(rank_focus(candidates, {}, {}, 1000.0, 0).empty());
}

// watching is passed to headline only; short_title takes just the leak, so its text is the same
// for a watched and an unwatched finding.
struct WordingCase {
  const char* family;
  const char* direction;
  long long level;
  const char* confidence;
  const char* where;
  const char* comparison;
  bool watching;
  const char* headline;
  const char* short_title;
};
void PrintTo(const WordingCase& c, std::ostream* os) { *os << c.headline; }
class Wording : public ::testing::TestWithParam<WordingCase> {};

TEST_P(Wording, HeadlineAndShortTitle) {
  const WordingCase& c = GetParam();
  Leak l;
  l.family = c.family;
  l.direction = c.direction;
  l.level = c.level;
  l.confidence = c.confidence;
  l.where = c.where;
  l.comparison = c.comparison;
  EXPECT_EQ(headline(l, c.watching), c.headline);
  EXPECT_EQ(short_title(l), c.short_title);
}

// The hedged "Possible pattern" form appears for a watched leak, for low confidence and for level
// 1, each shown by a case here. "Too often" needs level 3 without low confidence; otherwise the
// text names the comparison. "Across the board" adds no brackets. An unknown family falls back to
// general words, and its headline keeps a trailing space where the spot would stand.
INSTANTIATE_TEST_SUITE_P(
    Findings, Wording,
    ::testing::Values(
        WordingCase{"fold_vs_open", "high", 3, "High", "BB vs BTN", "solver", false,
                    "You fold too often facing an open (BB vs BTN)",
                    "Folding too much facing an open (BB vs BTN)"},
        WordingCase{"flop_cbet", "low", 2, "Medium", "across the board", "pool", false,
                    "You c-bet less often than players in your games as the preflop raiser on "
                    "the flop",
                    "C-betting less than your games as the preflop raiser on the flop"},
        WordingCase{"flop_cbet", "low", 2, "Medium", "across the board", "pool", true,
                    "Possible pattern: you may c-bet less often as the preflop raiser on the flop",
                    "C-betting less than your games as the preflop raiser on the flop"},
        WordingCase{"threebet", "low", 3, "Low", "SB vs CO", "solver", false,
                    "Possible pattern: you may 3-bet less often facing an open (SB vs CO)",
                    "3-betting less than the solver facing an open (SB vs CO)"},
        WordingCase{"rfi", "high", 1, "Medium", "CO", "pool", false,
                    "Possible pattern: you may play the pot more often when it's folded to you "
                    "(CO)",
                    "Playing the pot more than your games when it's folded to you (CO)"},
        WordingCase{"no_such_family", "high", 3, "High", "across the board", "pool", false,
                    "You take this action too often ", "This too much"}));

TEST(Wording, WhyItMattersAndEvidence) {
  Leak l;
  l.frequency_per_1000 = 25.4;
  EXPECT_EQ(
      why_it_matters(l),
      "It comes up often (about 25 times per 1,000 hands), so small differences here add up.");
  // The printed figure is rounded: 19.96 reads as 20 without turning into "often", and 4.96 below
  // reads as 5.0 with one decimal but still counts as rare.
  l.frequency_per_1000 = 19.96;
  EXPECT_EQ(why_it_matters(l), "It comes up about 20 times per 1,000 hands.");
  l.frequency_per_1000 = 4.96;
  EXPECT_EQ(why_it_matters(l),
            "It doesn't come up often (about 5.0 times per 1,000 hands), so checking whether it "
            "has changed takes a while.");
  l.level = 3;
  EXPECT_EQ(evidence_label(l), "Theory agrees");
  l.level = 2;
  EXPECT_EQ(evidence_label(l), "Compared with your games");
  l.level = 1;
  EXPECT_EQ(evidence_label(l), "Possible pattern");
  // Adding or removing a family changes this count, so a new one has to be given its measure
  // wording on purpose.
  EXPECT_EQ(FAMILY_MEASURE().size(), 13u);
  EXPECT_EQ(FAMILY_MEASURE().at("turn_probe"), "probe bet");
}

}  // namespace
}  // namespace quillrake::core::coaching
