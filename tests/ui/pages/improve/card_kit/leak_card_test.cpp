// The full leak card of each kind, from fixtures of our own.
#include "ui/pages/improve/card_kit/leak_card.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QTest>
#include <cmath>
#include <ostream>
#include <string>

#include "card_kit_fixture.h"
#include "ui/pages/improve/card_kit/card.h"
#include "ui/pages/improve/card_kit/card_texts.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/disclosure.h"
#include "ui/pages/improve/card_kit/pill.h"
#include "ui/pages/improve/card_kit/practice_note.h"
#include "ui/pages/improve/card_kit/rate_bar.h"

namespace quillrake::ui::card_kit {
namespace {

namespace coaching = core::coaching;
using test::CardKitTest;

// Builds leak cards from hand-made findings and tracks, then compares the wording, tiles, buttons
// and panels they expose with exact expected text. A finding comes from fold_leak, its stored
// state from working_track or bare, and the spots played since the start from progress; a test
// usually changes a field or two before it constructs the card. Callbacks made by Calls write to a
// log, so a click can be followed from button to argument. The expected strings are worked out
// from the fixture numbers, so a changed fixture value has to be carried through the tests that
// quote it. The tests near the end cover the interval arithmetic, the fold-out panels and the
// title click.
const std::string KEY = "fold_vs_open:matchup=BB vs BTN:high@812fce80";

// A solver-backed finding: BB folds 44% against a BTN open where the solver folds 36%.
coaching::Leak fold_leak() {
  coaching::Leak l;
  l.leak_id = "fold_vs_open:matchup=BB vs BTN";
  l.family = "fold_vs_open";
  l.where = "BB vs BTN";
  l.direction = "high";
  l.level = 3;
  l.level_name = "Potential strategic leak";
  l.confidence = "High";
  // The rate of 44% is measured over these 1,420 spots, while total_opportunities counts 1,610.
  // The method paragraph quotes both numbers, so they have to differ for a mix-up to show.
  l.sample = 1420;
  // An exact half: the sub line shows 12.5 as 12, just as 36.5 becomes 36 in the checkpoint lines,
  // while 41.6 becomes 42. The same value, unrounded, turns spots into weeks.
  l.frequency_per_1000 = 12.5;
  l.hero_rate = 44.0;
  l.pool_rate = 37.2;
  l.benchmark_rate = 36.0;
  l.benchmark_name = "Solver";
  l.comparison = "solver";
  l.total_opportunities = 1610;
  // The player's rate over all 1,610 spots, shown as 45% beside the pool's 37%. It is kept apart
  // from hero_rate, which covers just the 1,420 solver spots.
  l.pool_hero_rate = 45.1;
  l.hotspots = {"K9o", "Q8s"};
  // Three hand ids and a count of 3 agree, which gives the button label "See the hands (3)".
  l.evidence = coaching::Evidence{{"h1", "h2", "h3"}, 3, {}, -4.5};
  return l;
}

// A working track with a before-snapshot of 600 spots (264 folds) and a frozen target.
database::TrackRow working_track(const std::string& status = "working") {
  database::TrackRow t;
  t.stored.key = KEY;
  t.stored.status = status;
  // 264 of 600 is exactly 44%, the same as the finding's current rate. Tests that must tell the
  // two apart therefore look at the label, "Before" or "You now", and not at the value alone.
  t.stored.baseline_k = 264;
  t.stored.baseline_n = 600;
  t.stored.target_source = "solver";
  t.stored.target_value = 36.0;
  // The bounds are the target of 36 plus and minus 3 points. They are stored on the track, so a
  // test can move them away from what the finding would give today.
  t.stored.target_lo = 33.0;
  t.stored.target_hi = 39.0;
  // The first check comes after 250 new spots and later ones after half as many, hence "then every
  // 125" in the method paragraph.
  t.stored.required_n = 250;
  // Gives the tile label "Since 5 Mar".
  t.stored.focus_started_at = "2024-03-05T10:00:00";
  return t;
}

// Progress after n new spots at a rate of 40%, with the first check due at 250. Without a verdict
// there is no last checkpoint, which the card words as too few opportunities to judge.
database::TrackProgress progress(long long n, std::optional<std::string> verdict = std::nullopt) {
  database::TrackProgress p;
  p.n = n;
  // Whole-number arithmetic that stays exact for the counts used here: 130 gives 52 and 10 gives
  // 4.
  p.k = n * 2 / 5;
  // With no spots there is no rate at all, which is different from a rate of zero: the card then
  // shows a dash and the bar leaves out its "now" part.
  if (n != 0) p.rate = 40.0;
  p.next_at = 250;
  // Never below zero, even when n has passed the check. 130 spots leave 120. The literal is 0LL
  // because std::max needs both arguments to have the same type.
  p.remaining = std::max(0LL, 250 - n);
  if (verdict) p.last_checkpoint = database::CheckpointSummary{{}, {}, {}, verdict, {}};
  return p;
}

// A track with only a key and a status: no snapshot, target or start date is set, so the card has
// to take its rate and target from the finding.
database::TrackRow bare(const std::string& status = "found") {
  database::TrackRow t;
  t.stored.key = KEY;
  t.stored.status = status;
  return t;
}

// Records callbacks as text, action first and then the key or leak id, so one comparison covers
// which action ran, with what argument and in what order.
struct Calls {
  std::vector<std::string> log;
  // The lambdas hold a pointer to this object, so it must stay in place and outlive the cards that
  // use them. The checkpoints callback is left unset; tests that need it add it to the returned
  // copy.
  LeakCardCallbacks callbacks(bool grid = true) {
    LeakCardCallbacks c;
    c.work = [this](const std::string& k) { log.push_back("work " + k); };
    c.stop = [this](const std::string& k) { log.push_back("stop " + k); };
    c.hands = [this](const coaching::Leak& l) { log.push_back("hands " + l.leak_id); };
    // Skipping this leaves an empty function, and the card then offers no "Range grid" button.
    if (grid) c.grid = [this](const coaching::Leak& l) { log.push_back("grid " + l.leak_id); };
    c.deliberate = [this](const std::string& k) { log.push_back("deliberate " + k); };
    return c;
  }
};

// Keeps the order of card.buttons(), so comparing the list checks order as well as presence.
QStringList labels(const LeakCard& card) {
  QStringList out;
  for (const CssButton* b : card.buttons()) out << b->text();
  return out;
}

// Matches the whole label, so "See the hands" does not find "See the hands (3)". Returns null when
// no button has it, which some tests use to show that a button is absent.
const CssButton* find_button(const LeakCard& card, const QString& label) {
  for (const CssButton* b : card.buttons()) {
    if (b->text() == label) return b;
  }
  return nullptr;
}

QStringList tile_keys(const LeakCard& card) {
  QStringList out;
  for (const Tile& t : card.tiles()) out << t.key;
  return out;
}

// GoogleTest builds a new fixture object for each test, so the log starts empty every time.
class LeakCardTest : public CardKitTest {
 protected:
  Calls calls_;
};

// The fullest active card: snapshot, progress, a last verdict and a known playing volume together.
// The same 120 remaining spots must appear in both the sub line and the last tile.
TEST_F(LeakCardTest, ActiveCardWithProgressAndALastCheck) {
  LeakCardOptions options;
  options.progress = progress(130, "improving");
  // 120 spots at 12.5 per 1,000 hands need 9,600 hands, and 9,600 / 4,000 is 2.4, shown as 2
  // weeks.
  options.hands_per_week = 4000;  // 120 spots at 12.5 per 1,000: 2.4 weeks
  const LeakCard card(LeakCardKind::active, fold_leak(), working_track(), calls_.callbacks(),
                      options);
  EXPECT_EQ(card.sub_line(),
            QStringLiteral("It comes up about 12 times per 1,000 hands. Next check after about "
                           "120 more spots (about 2 weeks). Last check: moving toward the "
                           "target."));
  ASSERT_EQ(card.legend_items().size(), 3u);
  EXPECT_EQ(card.legend_items()[0].second, QStringLiteral("Before: 44%"));
  EXPECT_EQ(card.legend_items()[1].second, QStringLiteral("Since you started: 40%"));
  EXPECT_EQ(card.legend_items()[2].second, QStringLiteral("Target: 33\u201339%"));
  const auto* bar = card.findChild<RateBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->description(), QStringLiteral("before 44%, now 40%, target 33% to 39%"));
  EXPECT_EQ(bar->centre_label(), QStringLiteral("fold rate"));
  EXPECT_EQ(card.card()->findChild<Pill*>()->shown(), QStringLiteral("Working on it"));
  EXPECT_EQ(labels(card),
            (QStringList{QStringLiteral("See the hands (3)"), QStringLiteral("Range grid"),
                         QStringLiteral("Stop working on this")}));
  EXPECT_EQ(tile_keys(card), (QStringList{QStringLiteral("Before"), QStringLiteral("Since 5 Mar"),
                                          QStringLiteral("Target"), QStringLiteral("Confidence"),
                                          QStringLiteral("Next check")}));
  EXPECT_EQ(card.tiles()[1].value, QStringLiteral("40%"));
  EXPECT_EQ(card.tiles()[1].small, QStringLiteral("of 130"));
  EXPECT_EQ(card.tiles()[2].small, QStringLiteral("solver"));
  EXPECT_EQ(card.tiles()[4].value, QStringLiteral("~120 more"));
  EXPECT_EQ(card.tiles()[4].small, QStringLiteral("\u2248 2 weeks"));
}

TEST_F(LeakCardTest, ActionsCallTheirCallbacksWithKeyOrLeak) {
  LeakCardOptions options;
  options.progress = progress(10);
  const LeakCard card(LeakCardKind::active, fold_leak(), working_track(), calls_.callbacks(),
                      options);
  // Clicks in button order, so the log below also fixes that order: hands, grid, stop. The first
  // two receive the leak, while stop receives the track key.
  for (CssButton* b : card.buttons()) b->click();
  EXPECT_EQ(calls_.log,
            (std::vector<std::string>{"hands fold_vs_open:matchup=BB vs BTN",
                                      "grid fold_vs_open:matchup=BB vs BTN", "stop " + KEY}));
}

TEST_F(LeakCardTest, ActiveCardWithoutACheckpointYet) {
  LeakCardOptions options;
  options.progress = progress(0);
  const LeakCard card(LeakCardKind::active, fold_leak(), working_track(), calls_.callbacks(),
                      options);
  // Only the end of the line is compared, as the frequency sentence before it is covered
  // elsewhere. No playing volume is given, so the 250 spots carry no estimate in weeks.
  EXPECT_TRUE(card.sub_line().endsWith(
      QStringLiteral("Next check after about 250 more spots. Not enough new opportunities to "
                     "judge yet.")))
      << card.sub_line().toStdString();
  EXPECT_EQ(card.legend_items()[1].second, QStringLiteral("Since you started: no spots yet"));
  EXPECT_EQ(card.tiles()[1].value, QStringLiteral("\u2014"));
  EXPECT_EQ(card.tiles()[1].small, QStringLiteral("no spots yet"));
  EXPECT_EQ(card.findChild<RateBar*>()->description(),
            QStringLiteral("before 44%, target 33% to 39%"));
}

TEST_F(LeakCardTest, PausedCardSaysSoAndNothingOfTheNextCheck) {
  LeakCardOptions options;
  // Same count and verdict as the full active card, so the missing "Next check" sentence comes
  // from the paused status and not from missing data.
  options.progress = progress(130, "improving");
  const LeakCard card(LeakCardKind::active, fold_leak(), working_track("paused"),
                      calls_.callbacks(), options);
  EXPECT_TRUE(card.sub_line().endsWith(
      QStringLiteral(" Paused: this spot hasn't come up for a while; measuring resumes by "
                     "itself.")));
  EXPECT_FALSE(card.sub_line().contains(QStringLiteral("Next check")));
  EXPECT_EQ(card.card()->findChild<Pill*>()->shown(), QStringLiteral("Paused"));
}

TEST_F(LeakCardTest, ActiveCardWithoutBeforeSnapshotShowsTheRateNow) {
  database::TrackRow track = working_track();
  // A snapshot of zero spots counts as no snapshot. The "Before" entry gives way to "You now",
  // taken from the finding's 44% of 1,420, and the paragraph drops its explanation of progress.
  track.stored.baseline_n = 0;
  track.stored.baseline_k = 0;
  const LeakCard card(LeakCardKind::active, fold_leak(), track, calls_.callbacks());
  ASSERT_EQ(card.legend_items().size(), 2u);
  EXPECT_EQ(card.legend_items()[0].second, QStringLiteral("You now: 44%"));
  EXPECT_EQ(tile_keys(card).first(), QStringLiteral("You now"));
  EXPECT_EQ(card.tiles()[0].small, QStringLiteral("of 1,420"));
  EXPECT_FALSE(card.method_paragraph().contains(QStringLiteral("Progress compares")));
}

TEST_F(LeakCardTest, SuggestionWithoutAFreeSlot) {
  coaching::Suggestion suggestion;
  suggestion.leak = fold_leak();
  suggestion.key = KEY;
  // The number of spots wanted before the first check; it reaches the card through the suggestion,
  // because the bare track has no required count.
  suggestion.required = 180;
  LeakCardOptions options;
  options.suggestion = suggestion;
  options.hands_per_week = 8000;
  // With no free slot the work button stays visible but disabled, and its tooltip says why.
  options.slots_free = 0;
  const LeakCard card(LeakCardKind::suggestion, fold_leak(), bare(), calls_.callbacks(), options);
  EXPECT_EQ(
      labels(card),
      (QStringList{QStringLiteral("Work on this"), QStringLiteral("See the hands (3)"),
                   QStringLiteral("Range grid"), QStringLiteral("This is deliberate\u2026")}));
  const CssButton* work = find_button(card, QStringLiteral("Work on this"));
  EXPECT_TRUE(work->primary());
  EXPECT_FALSE(work->isEnabled());
  EXPECT_EQ(work->toolTip(),
            QStringLiteral("You're already working on three areas. Resolve or stop one first."));
  EXPECT_EQ(find_button(card, QStringLiteral("This is deliberate\u2026"))->toolTip(),
            QStringLiteral("You play this way on purpose. Quillrake stops suggesting it but "
                           "keeps tracking it; you can undo this."));
  EXPECT_EQ(card.sub_line(), QStringLiteral("It comes up about 12 times per 1,000 hands."));
  EXPECT_EQ(card.legend_items()[0].second, QStringLiteral("You now: 44%"));
  // 180 spots at 12.5 per 1,000 and 8,000 hands a week: 1.8 weeks, 12.6 days.
  EXPECT_EQ(card.tiles().back().key, QStringLiteral("First check"));
  EXPECT_EQ(card.tiles().back().value, QStringLiteral("~180 spots"));
  // An estimate of 1.8 weeks is given in days, while the 2.4 weeks of the active card is given in
  // weeks.
  EXPECT_EQ(card.tiles().back().small, QStringLiteral("\u2248 13 days"));
  EXPECT_EQ(card.card()->findChild<Pill*>()->shown(), QStringLiteral("Found"));
}

TEST_F(LeakCardTest, FreeSlotEnablesWorkAndItCallsWithTheKey) {
  // Default options leave a slot free, so the work button is enabled and has no tooltip.
  const LeakCard card(LeakCardKind::suggestion, fold_leak(), bare(), calls_.callbacks());
  CssButton* work = card.buttons().front();
  EXPECT_TRUE(work->isEnabled());
  EXPECT_TRUE(work->toolTip().isEmpty());
  work->click();
  EXPECT_EQ(calls_.log, std::vector<std::string>{"work " + KEY});
}

TEST_F(LeakCardTest, FindingWithoutEvidenceDisablesTheHandsButton) {
  coaching::Leak leak = fold_leak();
  // Two ways of having no hands: no evidence at all here, and evidence without hands further down.
  // Both keep the button, disabled and without a count in its label.
  leak.evidence.reset();
  const LeakCard card(LeakCardKind::suggestion, leak, bare(), calls_.callbacks());
  const CssButton* hands = find_button(card, QStringLiteral("See the hands"));
  ASSERT_NE(hands, nullptr);
  EXPECT_FALSE(hands->isEnabled());
  leak.evidence = coaching::Evidence{};
  const LeakCard empty(LeakCardKind::suggestion, leak, bare(), calls_.callbacks());
  EXPECT_FALSE(find_button(empty, QStringLiteral("See the hands"))->isEnabled());
}

// Stopped, then found again: the snapshot and the frozen target stay on the track.
TEST_F(LeakCardTest, StoppedTrackSuggestedAgainKeepsItsSnapshot) {
  // The status is "found" although the snapshot, target and start date of earlier work are filled
  // in. The tiles must follow the stored snapshot, not the status.
  database::TrackRow track = working_track("found");
  track.stored.target_lo = 30.0;  // frozen when work started, not today's 33-39
  track.stored.target_hi = 36.0;
  const LeakCard card(LeakCardKind::suggestion, fold_leak(), track, calls_.callbacks());
  EXPECT_EQ(tile_keys(card).mid(0, 2),
            (QStringList{QStringLiteral("Before"), QStringLiteral("Since 5 Mar")}));
  EXPECT_EQ(card.tiles()[0].value, QStringLiteral("44%"));
  // 30 to 36 comes from the track. Working it out from the finding's 36 would give 33 to 39.
  EXPECT_EQ(card.tiles()[2].value, QStringLiteral("30\u201336%"));
  EXPECT_TRUE(card.method_paragraph().contains(QStringLiteral("Progress compares")));
  // The legend and the bar still show the rate now, as for any suggestion.
  EXPECT_EQ(card.legend_items()[0].second, QStringLiteral("You now: 44%"));
}

TEST_F(LeakCardTest, ReturnedCardOffersWorkAgainOnly) {
  LeakCardOptions options;
  options.slots_free = 0;
  // Built without a grid action, so "Range grid" is missing for that reason. The deliberate action
  // is supplied, yet a returned card does not offer it.
  const LeakCard card(LeakCardKind::returned, fold_leak(), bare("returned"),
                      calls_.callbacks(false), options);
  EXPECT_EQ(labels(card), (QStringList{QStringLiteral("Work on this again"),
                                       QStringLiteral("See the hands (3)")}));
  EXPECT_FALSE(card.buttons().front()->isEnabled());
  EXPECT_EQ(card.card()->findChild<Pill*>()->shown(), QStringLiteral("Returned"));
}

// One row of the grid button table: the finding's family and id, whether a grid action is
// supplied, and whether the button should appear. The name becomes part of the test name.
struct GridCase {
  const char* name;
  const char* family;
  const char* leak_id;
  bool grid_action;
  bool shows;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// GridCase. Failures then print the row's name instead of its raw bytes.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class GridButton : public LeakCardTest, public ::testing::WithParamInterface<GridCase> {};

// Overwrites family and leak_id together, because the button depends on both: the family must have
// a grid and the id must name a matchup.
TEST_P(GridButton, OnlyForPreflopMatchupFindingsWithAnAction) {
  const GridCase& c = GetParam();
  coaching::Leak leak = fold_leak();
  leak.family = c.family;
  leak.leak_id = c.leak_id;
  const LeakCard card(LeakCardKind::suggestion, leak, bare(), calls_.callbacks(c.grid_action));
  EXPECT_EQ(find_button(card, QStringLiteral("Range grid")) != nullptr, c.shows);
}

// The first two rows meet every condition. Each later row breaks one: no action, another family, a
// dimension other than matchup, or a finding for the whole family. Names must be unique and use
// only letters, digits and underscores, as they end up in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridButton,
    ::testing::Values(
        GridCase{"fold_matchup", "fold_vs_open", "fold_vs_open:matchup=BB vs BTN", true, true},
        GridCase{"threebet_matchup", "threebet", "threebet:matchup=CO vs UTG", true, true},
        GridCase{"no_grid_action", "fold_vs_open", "fold_vs_open:matchup=BB vs BTN", false, false},
        GridCase{"other_family", "cbet_flop", "cbet_flop:matchup=BB vs BTN", true, false},
        GridCase{"other_dimension", "fold_vs_open", "fold_vs_open:hands=suited aces", true, false},
        GridCase{"whole_family", "threebet", "threebet:all=all", true, false}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(LeakCardTest, TrainingButtonAndPracticeNote) {
  int trained = 0;
  Training training;
  // Training that is not ready shows a disabled button with the reason as its tooltip, and no
  // practice note because there is no summary either.
  training.ok = false;
  training.reason = QStringLiteral("Preparing practice from your hands...");
  // Captures the counter by reference, so copies of training placed in different options all count
  // into the same variable.
  training.on_train = [&] { ++trained; };
  LeakCardOptions waiting_options;
  waiting_options.progress = progress(10);
  waiting_options.training = training;
  const LeakCard waiting(LeakCardKind::active, fold_leak(), working_track(), calls_.callbacks(),
                         waiting_options);
  const CssButton* train = find_button(waiting, QStringLiteral("Train this leak"));
  ASSERT_NE(train, nullptr);
  EXPECT_EQ(waiting.buttons()[0], train);  // before the hands button
  EXPECT_TRUE(train->primary());
  EXPECT_FALSE(train->isEnabled());
  EXPECT_EQ(train->toolTip(), QStringLiteral("Preparing practice from your hands..."));
  EXPECT_EQ(waiting.findChild<PracticeNote*>(), nullptr) << "no summary and not ok";

  training.ok = true;
  // Two sessions, 24 decisions and 9 of 12 appear in the note. Its "yesterday" is taken from
  // training.ago and not worked out from the date given here.
  training.summary = database::PracticeSummary{2, 24, "2024-03-05T10:00:00", 9, 12, 7};
  training.ago = QStringLiteral("yesterday");
  LeakCardOptions ready_options;
  ready_options.training = training;
  const LeakCard ready(LeakCardKind::suggestion, fold_leak(), bare(), calls_.callbacks(),
                       ready_options);
  // find_button returns a const pointer, while click() changes the button, so the const is cast
  // away for this one press.
  CssButton* ready_train =
      const_cast<CssButton*>(find_button(ready, QStringLiteral("Train this leak")));
  EXPECT_FALSE(ready_train->primary()) << "primary only on an active card";
  EXPECT_TRUE(ready_train->isEnabled());
  ready_train->click();
  EXPECT_EQ(trained, 1);
  const auto* note = ready.card()->findChild<PracticeNote*>();
  ASSERT_NE(note, nullptr);
  const QList<CssText*> lines = note->findChildren<CssText*>();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0]->text(),
            QStringLiteral("Practice \u00b7 2 sessions \u00b7 24 decisions \u00b7 last yesterday "
                           "\u00b7 9 of 12 on the solver's plays last time"));
  EXPECT_EQ(lines[1]->text(), QString::fromLatin1(PRACTICE_REMINDER));
}

TEST_F(LeakCardTest, DetailLinesAskForTheChecksOnce) {
  int asked = 0;
  LeakCardCallbacks callbacks = calls_.callbacks();
  // The expectation inside runs whenever the card asks. The key it receives comes from the track,
  // as the suggestion below is given none.
  callbacks.checkpoints = [&asked](const std::string& key) {
    ++asked;
    EXPECT_EQ(key, KEY);
    database::StoredEvent first;
    first.n = 250;
    first.rate = 41.6;
    first.verdict = "not_clear";
    database::StoredEvent second;
    second.n = 1375;
    second.rate = 36.5;
    // A verdict without wording of its own is printed as it stands, while "not_clear" becomes "not
    // clear yet".
    second.verdict = "unheard_of";
    return std::vector<database::StoredEvent>{first, second};
  };
  coaching::Suggestion suggestion;
  suggestion.leak = fold_leak();
  coaching::Leak related = fold_leak();
  related.leak_id = "fold_vs_open:matchup=SB vs BTN";
  related.where = "SB vs BTN";
  suggestion.related = {related};
  LeakCardOptions options;
  options.suggestion = suggestion;
  const LeakCard card(LeakCardKind::suggestion, fold_leak(), bare(), callbacks, options);
  // Checked before detail_lines() is read: the card has already fetched the checkpoints while
  // being constructed, and exactly once.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(card.detail_lines(),
            (std::vector<QString>{
                QStringLiteral("Sharpest: K9o; Q8s."),
                QStringLiteral("Checks so far: after 250, 42% (not clear yet); after 1,375, 36% "
                               "(unheard_of)."),
                QStringLiteral("Related patterns: Folding too much facing an open (SB vs BTN).")}));
}

TEST_F(LeakCardTest, NoDetailLinesWithoutContent) {
  // The three sources of detail lines are all empty here: no hotspots, no checkpoints and no
  // suggestion with related findings.
  coaching::Leak leak = fold_leak();
  leak.hotspots.clear();
  LeakCardCallbacks callbacks = calls_.callbacks();
  callbacks.checkpoints = [](const std::string&) { return std::vector<database::StoredEvent>{}; };
  // With no track there is no key to pass on, so only the hands and grid buttons remain. The pill
  // still falls back to "Found".
  const LeakCard card(LeakCardKind::suggestion, leak, std::nullopt, callbacks);
  EXPECT_TRUE(card.detail_lines().empty());
  EXPECT_TRUE(card.buttons().size() == 2u) << "no key: no work or deliberate button";
  EXPECT_EQ(card.card()->findChild<Pill*>()->shown(), QStringLiteral("Found"));
}

// Fixes the whole paragraph, so it guards the order of its sentences as well as their numbers. The
// 95% confidence at the end follows from the 600-spot snapshot, and the 250 and 125 from the
// required count.
TEST_F(LeakCardTest, MethodParagraphOfASolverFindingWithASnapshot) {
  LeakCardOptions options;
  options.progress = progress(10);
  const LeakCard card(LeakCardKind::active, fold_leak(), working_track(), calls_.callbacks(),
                      options);
  // Wilson 95% of 44% over 1,420: 41.4 to 46.6.
  EXPECT_EQ(card.method_paragraph(),
            QStringLiteral(
                "95% range for your rate: 41\u201347% (1,420 spots the solver data covers, of "
                "1,610 in all your cash hands). Pool in your games: 37% (re-weighted to your "
                "stakes), against your 45% over all 1,610 spots. Target is the solver's rate for "
                "the exact hands you held (6-max, 100bb, one open size per position), \u00b13 "
                "points; grading other open sizes against it is approximate. Spots the source "
                "data doesn't cover are left out of your rate, the target and your progress "
                "alike. Detected among every situation Quillrake checks, with false-discovery "
                "control at 1%, and only because it shows up in both the older and newer halves "
                "of your hands (potential strategic leak). Progress compares everything since "
                "you started with the frozen before-snapshot, only at set checks (after about "
                "250 new spots, then every 125); better means one-sided 95% confidence, and "
                "Resolved needs the target at two checks in a row. It shows what changed, not "
                "why. Your results in these spots are shown in the hand list for context; they "
                "can't show whether a decision was right."));
}

TEST_F(LeakCardTest, MethodParagraphOfAPoolFinding) {
  coaching::Leak leak = fold_leak();
  leak.comparison = "pool";
  // Without a benchmark the target is the pool rate plus and minus 3 points: 37.2 gives 34.2 to
  // 40.2, shown as 34 to 40%.
  leak.benchmark_rate.reset();
  leak.benchmark_name.reset();
  // Zero folds in 10 spots tests the edge of the interval: the lower bound is 0 and the upper
  // 27.75, shown as 28%.
  leak.hero_rate = 0.0;
  leak.sample = 10;
  const LeakCard card(LeakCardKind::suggestion, leak, bare(), calls_.callbacks());
  EXPECT_TRUE(card.method_paragraph().startsWith(
      QStringLiteral("95% range for your rate: 0\u201328% (10 spots, all your cash hands). Pool in "
                     "your games: 37% (re-weighted to your stakes). No theoretical benchmark "
                     "exists here yet, so the target is players in your games, \u00b13 points; "
                     "they aren't necessarily right.")))
      << card.method_paragraph().toStdString();
  EXPECT_EQ(card.tiles()[1].value, QStringLiteral("34\u201340%"));  // the pool's 37% +- 3
  EXPECT_EQ(card.tiles()[1].small, QStringLiteral("your games"));
}

TEST_F(LeakCardTest, MdfTargetExplainsItsLimit) {
  database::TrackRow track = working_track();
  track.stored.target_source = "mdf";
  // Only an upper bound remains, which makes the target read "at most 62%" in the tile and the
  // legend. The stored target_value of 36 does not appear there.
  track.stored.target_lo.reset();
  track.stored.target_hi = 62.0;
  const LeakCard card(LeakCardKind::active, fold_leak(), track, calls_.callbacks());
  EXPECT_TRUE(card.method_paragraph().contains(
      QStringLiteral("Target is a limit, not a goal: Minimum Defense Frequency says how much you "
                     "can fold before the bets you faced profit with any two cards.")));
  EXPECT_EQ(card.tiles()[2].value, QStringLiteral("at most 62%"));
  EXPECT_EQ(card.tiles()[2].small, QStringLiteral("MDF limit"));
  EXPECT_EQ(card.legend_items()[2].second, QStringLiteral("Target: at most 62%"));
}

// A snapshot size and the confidence level the paragraph must name for it.
struct BaselineCase {
  long long baseline_n;
  const char* strict;
};
void PrintTo(const BaselineCase& c, std::ostream* os) { *os << c.baseline_n; }

class SmallBaseline : public LeakCardTest, public ::testing::WithParamInterface<BaselineCase> {};

TEST_P(SmallBaseline, JudgesASmallSnapshotAtTheStricterLevel) {
  database::TrackRow track = working_track();
  // The fold count stays at 264, which is still no more than either size used, so the rate remains
  // a valid percentage.
  track.stored.baseline_n = GetParam().baseline_n;
  // Half of one spot would round down to an interval of zero; the text must still say "then every
  // 1".
  track.stored.required_n = 1;
  const LeakCard card(LeakCardKind::active, fold_leak(), track, calls_.callbacks());
  EXPECT_TRUE(card.method_paragraph().contains(
      QStringLiteral("(after about 1 new spots, then every 1); better means one-sided ") +
      QString::fromLatin1(GetParam().strict) + QStringLiteral(" confidence")))
      << card.method_paragraph().toStdString();
}

// The two sizes on either side of the limit: 299 spots need 99% confidence, 300 are enough for
// 95%.
INSTANTIATE_TEST_SUITE_P(Cases, SmallBaseline,
                         ::testing::Values(BaselineCase{299, "99%"}, BaselineCase{300, "95%"}));

// wilson takes a rate in percent and a number of spots and returns bounds in percent. For 40% of
// 100 the middle of the interval is about 40.37, not 40, because the method pulls it toward 50.
TEST(Wilson, ScoreIntervalBounds) {
  const auto [lo, hi] = wilson(40, 100);
  EXPECT_NEAR(lo, 30.9400, 1e-3);
  EXPECT_NEAR(hi, 49.7999, 1e-3);
  EXPECT_EQ(whole(lo), QStringLiteral("31"));
  EXPECT_EQ(whole(hi), QStringLiteral("50"));
  const auto [zero_lo, zero_hi] = wilson(0, 10);
  EXPECT_NEAR(zero_lo, 0.0, 1e-9);
  // At a rate of zero the upper bound reduces to z squared over n plus z squared: 3.84 / 13.84, or
  // 27.75%.
  EXPECT_NEAR(zero_hi, 27.754, 1e-3);
  EXPECT_EQ(whole(zero_lo), QStringLiteral("0"));  // never "-0"
  // A tiny negative left over from floating-point arithmetic must not keep its sign when rounded
  // for display.
  EXPECT_EQ(whole(-1e-15), QStringLiteral("0"));
  // No spots, or a negative count, says nothing about the rate, so the bounds are the full range
  // whatever rate is passed. This also avoids dividing by zero.
  EXPECT_EQ(wilson(55, 0), std::make_pair(0.0, 100.0));
  EXPECT_EQ(wilson(55, -3), std::make_pair(0.0, 100.0));
}

TEST_F(LeakCardTest, LayersSitUnderTheCardAndKeepTheSharedState) {
  // OPEN_LAYERS is shared between cards and is set before this one is built, so the method panel
  // starts open while the numbers panel stays closed.
  OPEN_LAYERS["method"] = true;
  const LeakCard card(LeakCardKind::suggestion, fold_leak(), bare(), calls_.callbacks());
  ASSERT_NE(card.numbers_panel(), nullptr);
  EXPECT_FALSE(card.numbers_panel()->is_open());
  EXPECT_TRUE(card.method_panel()->is_open());
  // No spacing, and the order card, numbers, method, so that the panels join directly onto the
  // card's lower edge.
  EXPECT_EQ(card.layout()->spacing(), 0);
  EXPECT_EQ(card.layout()->indexOf(card.card()), 0);
  EXPECT_EQ(card.layout()->indexOf(card.numbers_panel()), 1);
  EXPECT_EQ(card.layout()->indexOf(card.method_panel()), 2);
}

TEST_F(LeakCardTest, TitleClickCallsOnTitle) {
  int toggled = 0;
  LeakCardOptions options;
  options.on_title = [&] { ++toggled; };
  LeakCard card(LeakCardKind::suggestion, fold_leak(), bare(), calls_.callbacks(), options);
  // The height depends on how the text wraps at this width, so it is asked for at the same 726
  // pixels.
  card.resize(726, card.heightForWidth(726));
  card.show();
  // The title needs its real position and size before a mouse event can land on it, so the window
  // must be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  CssText* title = card.card()->findChildren<CssText*>().first();
  EXPECT_EQ(title->text(), QStringLiteral("You fold too often facing an open (BB vs BTN)"));
  // Only a release is sent, without a press, so the title has to act on the release. The point
  // must fall on the title's text.
  QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, QPoint(30, 13));
  EXPECT_EQ(toggled, 1);
}

}  // namespace
}  // namespace quillrake::ui::card_kit
