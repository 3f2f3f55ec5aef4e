/*
 * Checks what FocusPage draws when a test hands it a finished FocusPageLoad, and what the text
 * functions behind its lines return. The page tests build a model from row() and the fixture's
 * leaks, wrap it with ready(), pass it to on_loaded() and read the column back as text or as
 * widgets. Clicks change state that the page keeps between loads, such as its expanded keys, so
 * the order of loads and clicks matters. The FocusTexts tests need no page: they call the
 * functions with hand-made data and compare the wording.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "core/coaching/leak_families.h"
#include "database/engine_store.h"
#include "focus_fixture.h"
#include "ui/kit/empty_state.h"
#include "ui/pages/improve/card_kit/compact_card.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/leak_card.h"
#include "ui/pages/improve/focus_texts.h"

namespace quillrake::ui::improve::test {
namespace {

namespace coaching = core::coaching;
using database::FocusModel;
using database::TrackRow;

// The key is derived from the leak itself, so a row, a suggestion and the page's expanded set
// agree about which leak is meant. Progress is filled in only for the status "working".
TrackRow row(const coaching::Leak& leak, const std::string& status) {
  TrackRow t;
  t.stored.key = key_of(leak);
  t.stored.status = status;
  t.leak = leak;
  if (status == "working") t.progress = database::TrackProgress{0, 0, {}, 40, 40, {}, {}};
  return t;
}

/// A ready load of `model` with an engine result holding `findings` and empty practice records,
/// so nothing is prepared.
FocusPageLoad ready(FocusModel model, std::vector<coaching::Leak> findings = {}) {
  FocusPageLoad load;
  load.state = "ready";
  // A result without findings is a different state from no result: the first leads to the empty
  // state, the second to the analysing text. A test that wants no result has to reset this.
  load.result = coaching::EngineResult{};
  load.result->opportunities = std::move(findings);
  load.model = std::move(model);
  load.records = database::TrainingRecordMap{};
  return load;
}

const std::string& first_cluster_tag() { return coaching::CLUSTER_TITLES.front().first; }

using FocusLayout = FocusPageTest;

TEST_F(FocusLayout, ActiveSuggestionAndRelatedPatternAreNumberedInOrder) {
  const std::string tag = first_cluster_tag();
  FocusModel model;
  model.active.push_back(row(fold_leak(), "working"));
  coaching::Suggestion s;
  s.leak = rfi("BTN", {tag});
  s.key = key_of(s.leak);
  // Both entries have the key of the CO leak although their tags differ, so the page has to draw
  // one related line, not two.
  s.related = {rfi("CO", {"other", tag}), rfi("CO", {tag})};  // the same key twice
  model.suggestions.push_back(s);
  TrackRow related_found = row(rfi("CO", {tag}), "found");
  model.found_other.push_back(related_found);  // shown as a related pattern, not again below
  // Of the two found rows only this one is left for the section, because CO is already drawn as a
  // related pattern; hence the count of 1 in the heading below.
  model.found_other.push_back(row(rfi("MP", {"none_mp"}), "found"));
  FocusPage& page = make_page();
  page.on_loaded(ready(model, {s.leak}));
  const QString all = texts(&page);
  const QString theme = QString::fromStdString(coaching::CLUSTER_TITLES.front().second).toLower();
  EXPECT_TRUE(all.contains(QStringLiteral("1 · "))) << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("2 · ")));
  EXPECT_TRUE(all.contains(QStringLiteral("3 · ")));
  // The active card is 1, the suggestion 2 and the related pattern 3. A 4 would mean that the
  // repeated key was drawn twice or that a row of the shut section took a number.
  EXPECT_FALSE(all.contains(QStringLiteral("4 · ")));
  EXPECT_TRUE(
      all.contains(QStringLiteral("Related to #2: both are \"%1\". Work on this").arg(theme)))
      << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("Everything Quillrake found (1)  ▾")));
  EXPECT_TRUE(all.startsWith(QStringLiteral("FOCUS · ALL YOUR CASH HANDS\n")));
  EXPECT_EQ(page.column()->maximumWidth(), COLUMN);
}

TEST_F(FocusLayout, ThreeActiveAreasOfferNoWorkLinkButKeepUndo) {
  FocusModel model;
  for (const char* cell : {"CO", "BTN", "MP"}) model.active.push_back(row(rfi(cell), "working"));
  TrackRow deliberate = row(rfi("UTG"), "deliberate");
  deliberate.stored.deliberate_note = "NL25 pool folds too much";
  model.deliberate.push_back(deliberate);
  TrackRow plain = row(rfi("SB"), "deliberate");
  model.deliberate.push_back(plain);
  model.found_other.push_back(row(fold_leak("SB vs BTN"), "found"));
  ASSERT_EQ(model.slots_free(), 0);
  FocusPage& page = make_page();
  page.on_loaded(ready(model));
  EXPECT_TRUE(texts(&page).contains(
      QStringLiteral("You're working on three areas. Resolve or stop one before adding another.")));
  EXPECT_FALSE(texts(&page).contains(QStringLiteral("Marked deliberate")));  // shut at first
  // The count of 3 is two deliberate rows plus one found row. The arrow is part of the link's text
  // and turns when the section opens, so the link is looked up with the arrow it has now.
  ASSERT_TRUE(click_link(&page, QStringLiteral("Everything Quillrake found (3)  ▾")));
  const QString all = texts(&page);
  EXPECT_TRUE(all.contains(QStringLiteral("Everything Quillrake found (3)  ▴")));
  EXPECT_TRUE(all.contains(QStringLiteral(
      "Marked deliberate: NL25 pool folds too much. Still tracked, not suggested. Undo")));
  EXPECT_TRUE(
      all.contains(QStringLiteral("Marked deliberate. Still tracked, not suggested. Undo")));
  EXPECT_FALSE(all.contains(QStringLiteral("Work on this")));
  EXPECT_FALSE(all.contains(QStringLiteral("4 · ")));
}

TEST_F(FocusLayout, AResultWithoutFindingsShowsTheEmptyStateAndAnEmptyHistory) {
  FocusPage& page = make_page();
  page.on_loaded(ready(FocusModel{}));
  const auto states = page.findChildren<kit::EmptyState*>();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]->title_label()->text(), QStringLiteral("No strong leaks found"));
  const QString all = texts(&page);
  EXPECT_TRUE(
      all.contains(QStringLiteral("IMPROVEMENT HISTORY\nNothing resolved yet. When a focus "
                                  "area holds its target at two checks in a row, it's "
                                  "recorded here with its before and after.")));

  // Without a result yet the page says it is still analysing, and a stale load says it updates.
  FocusPageLoad stale = ready(FocusModel{});
  stale.state = "stale";
  stale.result.reset();
  page.on_loaded(stale);
  EXPECT_TRUE(texts(&page).startsWith(
      QStringLiteral("FOCUS · ALL YOUR CASH HANDS · UPDATING WITH YOUR LATEST HANDS\nAnalysing "
                     "your decisions… The first run on a large database can take a minute.")));
  // The empty state of the first load must already be gone from the page's children when
  // on_loaded() returns, as the test processes no events in between.
  EXPECT_TRUE(page.findChildren<kit::EmptyState*>().empty());
}

// The column's widgets in layout order, and each one's texts.
std::vector<QWidget*> column_widgets(const FocusPage& page) {
  std::vector<QWidget*> out;
  QLayout* layout = page.column()->layout();
  // Items without a widget, such as spacers, are skipped, so an index into the result can differ
  // from the layout's own index.
  for (int i = 0; i < layout->count(); ++i)
    if (QWidget* w = layout->itemAt(i)->widget()) out.push_back(w);
  return out;
}

QString column_texts(const FocusPage& page) {
  QStringList out;
  for (QWidget* w : column_widgets(page)) {
    if (auto* t = qobject_cast<card_kit::CssText*>(w)) out << t->text();
    out << texts(w);
  }
  return out.join(QLatin1Char('\n'));
}

// A card shows the checkpoints of its track's current cycle as of the last load: opening it
// again reads nothing new, and the next load reads them again.
TEST_F(FocusLayout, ACardsChecksAreThoseOfTheLastLoad) {
  const coaching::Leak leak = fold_leak();
  const std::string key = key_of(leak);
  // The lock covers both the insert and the commit and ends with the call. Each check is stored
  // with k 10 and rate 25.0 whatever n is, so the tests tell the checks apart by n.
  const auto add_check = [&](long long cycle, long long n) {
    std::lock_guard lock(database::query_lock());
    db_->conn.execute(
        "INSERT INTO leak_events (key, cycle, kind, verdict, k, n, rate, hero) VALUES (?, ?, "
        "'checkpoint', 'better', 10, ?, 25.0, ?)",
        key, cycle, n, HERO);
    db_->conn.commit();
  };
  {
    // The block ends the lock before add_check() takes it again.
    std::lock_guard lock(database::query_lock());
    // The track is in cycle 2, so the check added below for cycle 1 must stay out of the card.
    db_->conn.execute(
        "INSERT INTO leak_tracks (key, hero, status, cycle) VALUES (?, ?, 'working', 2)", key,
        HERO);
    db_->conn.commit();
  }
  add_check(1, 30);  // an earlier cycle's
  add_check(2, 40);
  FocusModel model;
  model.active.push_back(row(leak, "working"));
  FocusPage& page = make_page();
  page.on_loaded(ready(model, {leak}));
  ASSERT_TRUE(click_link(&page, QStringLiteral("1 · ")));
  // Cuts the text from the label to the end of its line, so a number elsewhere on the page can't
  // satisfy a check. The result is an empty string when the label isn't drawn.
  const auto checks = [&] {
    const QString all = texts(&page);
    const qsizetype at = all.indexOf(QStringLiteral("Checks so far: "));
    return at < 0 ? QString() : all.mid(at).section(QLatin1Char('\n'), 0, 0);
  };
  ASSERT_TRUE(checks().contains(QStringLiteral("after 40")));
  EXPECT_FALSE(checks().contains(QStringLiteral("after 30")));

  // Written after the load was applied. The card is shut and opened again without another load, so
  // this check must not show yet.
  add_check(2, 80);
  card_kit::LeakCard* card = page.findChild<card_kit::LeakCard*>();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(click_link(card, QString()));  // shut
  ASSERT_TRUE(click_link(&page, QStringLiteral("1 · ")));
  EXPECT_FALSE(checks().contains(QStringLiteral("after 80")));

  page.on_loaded(ready(model, {leak}));  // still open: drawn from the new load's checks
  EXPECT_TRUE(checks().contains(QStringLiteral("after 40")));
  EXPECT_TRUE(checks().contains(QStringLiteral("after 80")));
}

TEST_F(FocusLayout, OpeningOrShuttingACardRedrawsItAloneAsAWholeDrawingWould) {
  FocusModel model;
  model.active.push_back(row(fold_leak(), "working"));
  model.active.push_back(row(rfi("CO"), "working"));
  coaching::Suggestion s;
  s.leak = rfi("BTN");
  s.key = key_of(s.leak);
  model.suggestions.push_back(s);
  database::HistoryEntry resolved;
  resolved.track = row(rfi("MP"), "resolved");
  model.just_resolved.push_back(resolved);
  FocusPage& page = make_page();
  FocusPageLoad stale = ready(model, {s.leak});
  stale.state = "stale";
  page.on_loaded(stale);
  ASSERT_TRUE(column_texts(page).startsWith(
      QStringLiteral("FOCUS · ALL YOUR CASH HANDS · UPDATING WITH YOUR LATEST HANDS\n")));

  // Clicks a link and counts the positions whose widget is a different object afterwards. The old
  // pointers are only compared, not followed, since the page may have deleted those widgets.
  // std::min keeps the loop inside both lists even when the size expectation fails.
  const auto opened_alone = [&](const QString& title) {
    const std::vector<QWidget*> before = column_widgets(page);
    EXPECT_TRUE(click_link(&page, title)) << title.toStdString();
    const std::vector<QWidget*> after = column_widgets(page);
    EXPECT_EQ(after.size(), before.size());
    int rebuilt = 0;
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
      if (after[i] != before[i]) ++rebuilt;
    return rebuilt;
  };
  // The second card opens in full in its place; the caption drops its updating note.
  const std::vector<QWidget*> shut_cards = column_widgets(page);
  const auto second = std::find_if(shut_cards.begin(), shut_cards.end(), [](QWidget* w) {
    return texts(w).startsWith(QStringLiteral("2 · "));
  });
  ASSERT_NE(second, shut_cards.end());
  // The two rebuilt widgets are the card and the caption; the others must keep their objects.
  EXPECT_EQ(opened_alone(QStringLiteral("2 · ")), 2);
  // The iterator points into the copy taken before the click, so it still gives the card's old
  // position, which the full card must now occupy.
  const auto place = static_cast<size_t>(second - shut_cards.begin());
  ASSERT_LT(place, column_widgets(page).size());
  EXPECT_NE(qobject_cast<card_kit::LeakCard*>(column_widgets(page)[place]), nullptr);
  const QString partial = column_texts(page);
  EXPECT_TRUE(partial.startsWith(QStringLiteral("FOCUS · ALL YOUR CASH HANDS\n")));

  // A whole drawing of the same state draws the same column.
  page.on_loaded(ready(model, {s.leak}));
  // The partial redraw and the complete one must agree text for text. The card stays open across
  // the load because the page remembers expanded keys apart from the load.
  EXPECT_EQ(column_texts(page), partial);
  ASSERT_TRUE(page.expanded().contains(key_of(rfi("CO"))));

  // A notice shows once: shutting the card drops it too, and touches only that card.
  for (auto* button : page.findChildren<card_kit::CssButton*>())
    if (button->text() == QStringLiteral("Share this")) button->click();
  ASSERT_TRUE(column_texts(page).contains(QStringLiteral("clipboard")));
  const QString shared = column_texts(page);
  card_kit::LeakCard* card = page.findChild<card_kit::LeakCard*>();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(click_link(card, QString()));  // its title shuts it
  EXPECT_FALSE(page.expanded().contains(key_of(rfi("CO"))));
  const QString shut = column_texts(page);
  EXPECT_FALSE(shut.contains(QStringLiteral("clipboard")));
  EXPECT_NE(shut, shared);
  page.on_loaded(ready(model, {s.leak}));
  EXPECT_EQ(column_texts(page), shut);
}

// One reason for an incomplete load with the text expected for it. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits and underscores.
struct IncompleteCase {
  const char* name;
  std::string status;
  long long hands;
  QString text;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IncompleteCase. Failure output then shows the case's name instead of the struct's bytes.
void PrintTo(const IncompleteCase& c, std::ostream* os) { *os << c.name; }

// FocusPageTest already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FocusIncomplete : public FocusPageTest,
                        public ::testing::WithParamInterface<IncompleteCase> {};

TEST_P(FocusIncomplete, SaysWhyAndHowLong) {
  FocusPage& page = make_page();
  FocusPageLoad load;
  load.state = "incomplete";
  load.nodes_status = GetParam().status;
  load.hand_count = GetParam().hands;
  page.on_loaded(load);
  const auto states = page.findChildren<kit::EmptyState*>();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]->title_label()->text(), QStringLiteral("Analyse your hands first"));
  EXPECT_EQ(states[0]->text(), GetParam().text);
  int rebuilds = 0;
  QObject::connect(&page, &FocusPage::rebuildRequested, [&] { ++rebuilds; });
  ASSERT_EQ(states[0]->buttons().size(), 1u);
  states[0]->buttons()[0]->click();
  EXPECT_EQ(rebuilds, 1);
}

// With 120,000 hands at 0.001034 s each the estimate is 124 s, shown as about 2 min. With no hands
// the text leaves the estimate out.
INSTANTIATE_TEST_SUITE_P(
    States, FocusIncomplete,
    ::testing::Values(
        IncompleteCase{"missing_without_hands", "missing", 0,
                       QStringLiteral("Quillrake needs to analyse your existing hands decision by "
                                      "decision before Focus can judge your whole history. Until "
                                      "then Focus shows nothing, rather than judge part of your "
                                      "history.")},
        // 12,000 hands at 0.00103400 s each: 12.4 s, at least one minute.
        IncompleteCase{"stale_with_hands", "stale", 120000,
                       QStringLiteral("Quillrake's hand analysis has improved since your hands "
                                      "were last analysed. It takes about 2 min for your 120,000 "
                                      "hands, once. Until then Focus shows nothing, rather than "
                                      "judge part of your history.")}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(FocusTexts, SuggestionRatesKeepADecimalOnlyBelowOne) {
  coaching::Suggestion s;
  // Below one the rate keeps one decimal, 0.44 giving 0.4. With 0 hands a week there is nothing to
  // work a duration out from, so the sentence ends after the rate.
  s.leak.frequency_per_1000 = 0.44;
  EXPECT_EQ(suggestion_line(s, 0), QStringLiteral("Comes up 0.4 times per 1,000 hands. "));
  // 12.5 and 13.5 are exact ties in binary, and both go to the even neighbour: 12 here and 14
  // below. Rounding halves up would give 13 here.
  s.leak.frequency_per_1000 = 12.5;
  EXPECT_EQ(suggestion_line(s, 0), QStringLiteral("Comes up 12 times per 1,000 hands. "));
  s.leak.frequency_per_1000 = 13.5;
  s.required = 100;
  // 100 spots at 13.5 per 1,000 and 1,000 hands a week: 7.4 weeks.
  EXPECT_TRUE(suggestion_line(s, 1000).startsWith(
      QStringLiteral("Comes up 14 times per 1,000 hands, so a re-check takes about ")));
}

TEST(FocusTexts, RecordTextJoinsOnlyWhatIsThere) {
  database::HistoryEntry empty;
  EXPECT_EQ(record_text(empty), QStringLiteral("started —, resolved —"));
  database::HistoryEntry full;
  full.track.stored.baseline_k = 45;
  full.track.stored.baseline_n = 1234;
  full.final_rate = 30.5;
  full.final_n = 200;
  full.track.stored.target_source = "solver";
  full.track.stored.target_value = 40;
  // With both bounds set the target is written as the range 37–43%, and the value 40 inside it
  // doesn't appear.
  full.track.stored.target_lo = 37;
  full.track.stored.target_hi = 43;
  full.track.stored.focus_started_at = "2024-03-05T10:00:00";
  // A date that can't be read falls back to its first ten characters, the length of a plain ISO
  // date, which gives "garbage-da".
  full.track.stored.resolved_at = "garbage-date-text";
  full.track.stored.returned_at = "2024-04-01T09:00:00";
  // 45 of 1,234 is 3.6%; 30.5 goes to the even 30.
  EXPECT_EQ(record_text(full),
            QStringLiteral("Before 4% of 1,234 · at resolution 30% of 200 · target 37–43% · "
                           "started 5 Mar 2024, resolved garbage-da · returned 1 Apr 2024"));
}

TEST(FocusTexts, PracticeTitlesAndIntro) {
  // Three shapes of the same family: a hand group adds its phrase to the title, a matchup goes in
  // brackets, and an empty where leaves the title alone.
  coaching::Leak group = fold_leak();
  group.leak_id = "fold_vs_open:hands=suited aces";
  group.where = "with suited aces";
  EXPECT_EQ(training_title(group), QStringLiteral("Defending against opens with suited aces"));
  EXPECT_EQ(training_title(fold_leak()), QStringLiteral("Defending against opens (BB vs BTN)"));
  coaching::Leak all = fold_leak();
  all.leak_id = "fold_vs_open:all=all";
  all.where = "";
  EXPECT_EQ(training_title(all), QStringLiteral("Defending against opens"));

  // No excess folds anywhere: two lines.
  coaching::Spot calm{"BB", "BTN", "AKs", {0.0, 0.5, 0.5}, "", {0, 3, 0, "", {}}};
  // The player folded 0 times in 3 and the solver's fold share is 0.0, so the excess is 0 and the
  // line about the biggest gap is left out.
  const QStringList two = training_intro(all, {calm});
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two[0], QStringLiteral("You fold 62% facing an open with the hands the solver data "
                                   "covers; the solver folds 40% with the same hands."));
  EXPECT_EQ(two[1], QStringLiteral("12 decisions, about 4 minutes. Every spot uses the solver's "
                                   "own setup: 6-max, 100bb, the opener's standard size, folded "
                                   "to the opener."));
  // Excess folds: BB vs BTN 2 - 0.2 x 2 = 1.6; SB vs CO 3 - 0 = 3; BTN vs CO 1 - 0.5 = 0.5.
  const std::vector<coaching::Spot> pool{
      {"BB", "BTN", "K9o", {0.2, 0.6, 0.2}, "", {2, 0, 0, "", {}}},
      {"SB", "CO", "AJs", {0.0, 0.4, 0.6}, "", {3, 0, 0, "", {}}},
      {"BTN", "CO", "A5s", {0.5, 0.3, 0.2}, "", {1, 0, 0, "", {}}},
  };
  const QStringList three = training_intro(group, pool);
  ASSERT_EQ(three.size(), 3);
  EXPECT_TRUE(three[0].contains(QStringLiteral("facing an open (with suited aces) with")));
  // Ordered by excess, not by place in the pool: SB vs CO with 3 comes before BB vs BTN with 1.6,
  // and BTN vs CO with 0.5 is not named.
  EXPECT_EQ(three[1],
            QStringLiteral("The gap is biggest in SB vs CO and BB vs BTN, and with suited aces."));
}

TEST(FocusTexts, ActiveAndWatchingLines) {
  // row() gives a paused track no progress, so this line has to be written without it.
  TrackRow paused = row(fold_leak(), "paused");
  EXPECT_EQ(active_line(paused, 100),
            QStringLiteral("Paused: this spot hasn't come up for a while. Measuring resumes by "
                           "itself."));
  TrackRow working = row(fold_leak(), "working");
  working.progress->remaining = 1500;
  EXPECT_EQ(active_line(working, 0),
            QStringLiteral("Next check after ~1,500 more spots. Not enough new spots to judge "
                           "yet."));
  working.progress->last_checkpoint = database::CheckpointSummary{};
  working.progress->last_checkpoint->verdict = "improving";
  EXPECT_TRUE(active_line(working, 0).endsWith(QStringLiteral(" Last check: improving.")));
  // A verdict without wording of its own is shown as it is stored.
  working.progress->last_checkpoint->verdict = "odd_verdict";
  EXPECT_TRUE(active_line(working, 0).endsWith(QStringLiteral(" Last check: odd_verdict.")));

  coaching::Leak pool_only = fold_leak();
  pool_only.prescriptive = false;
  pool_only.level = 2;
  EXPECT_TRUE(watching_text(pool_only).startsWith(QStringLiteral("A clear difference")));
  // Low confidence wins over the level, which is still 2 here, and gives the same cautious text as
  // having no leak.
  pool_only.confidence = "Low";
  EXPECT_EQ(watching_text(pool_only),
            QStringLiteral("Possible pattern; not enough evidence to call it a leak yet."));
  EXPECT_EQ(watching_text(std::nullopt),
            QStringLiteral("Possible pattern; not enough evidence to call it a leak yet."));
}

}  // namespace
}  // namespace quillrake::ui::improve::test
