// The shared card texts (waiting times, dates, durations, the practice line, the share text) and
// the compact and resolved cards.
#include "ui/pages/improve/card_kit/card_texts.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <ostream>
#include <string>

#include "base/comma_locale.h"
#include "card_kit_fixture.h"
#include "ui/pages/improve/card_kit/compact_card.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/pill.h"
#include "ui/pages/improve/card_kit/practice_note.h"
#include "ui/pages/improve/card_kit/resolved_card.h"
#include "ui/pages/improve/card_kit/tiles.h"

namespace quillrake::ui::card_kit {
namespace {

using test::CardKitTest;
using Iso = std::optional<std::string>;

// ---- when_text -------------------------------------------------------------------------------

struct WhenCase {
  const char* name;
  long long remaining;
  // Spots met in every 1,000 hands; times hands_per_week / 1000 it gives the spots met in a week,
  // by which remaining is divided.
  double per_1000;
  double hands_per_week;
  const char* approx;
  const char* expected;
};
void PrintTo(const WhenCase& c, std::ostream* os) { *os << c.name; }

// CardKitTest is already a ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class WhenText : public CardKitTest, public ::testing::WithParamInterface<WhenCase> {};

TEST_P(WhenText, ReadsTheWaitAtTheRecentPace) {
  const WhenCase& c = GetParam();
  // Stays in scope for the whole body, so the wait is worked out and written while the comma
  // locale is in force.
  quillrake::test::CommaLocale german;
  EXPECT_EQ(when_text(c.remaining, c.per_1000, c.hands_per_week, QString::fromUtf8(c.approx)),
            QString::fromUtf8(c.expected));
}

// The last three cases each set one input to zero. With no hands or no frequency the weekly pace
// is 0 and the wait would be a division by zero; with nothing remaining there is no wait to tell.
// All of them give an empty text, without even the "about".
INSTANTIATE_TEST_SUITE_P(Cases, WhenText,
                         ::testing::Values(
                             // 100 / (10 / 1000 x 10,000) = 1 week.
                             WhenCase{"seven_days", 100, 10, 10000, "about", "about 7 days"},
                             // 10 weeks is not below 10: 10 / 4.35 = 2.3 months.
                             WhenCase{"ten_weeks_in_months", 100, 10, 1000, "about",
                                      "about 2 months"},
                             // 10 / 50 = 0.2 weeks = 1.4 days.
                             WhenCase{"a_day", 10, 10, 5000, "about", "about a day"},
                             // 1.5 days is no longer "a day": 2 days.
                             WhenCase{"a_day_and_a_half", 15, 10, 7000, "about", "about 2 days"},
                             // 13 days = 1.857 weeks, shown as 2 weeks.
                             WhenCase{"thirteen_days", 130, 10, 7000, "\u2248", "\u2248 2 weeks"},
                             WhenCase{"no_recent_hands", 100, 10, 0, "about", ""},
                             WhenCase{"no_frequency", 100, 0, 5000, "about", ""},
                             WhenCase{"nothing_remaining", 0, 10, 5000, "about", ""}),
                         [](const auto& c) { return std::string(c.param.name); });

// ---- took and date -------------------------------------------------------------------------

struct TookCase {
  const char* name;
  // Both ends are optional ISO texts, since a row may lack either time; a missing or unreadable
  // one leaves the duration empty.
  Iso start;
  Iso end;
  const char* expected;
};
void PrintTo(const TookCase& c, std::ostream* os) { *os << c.name; }

class Took : public CardKitTest, public ::testing::WithParamInterface<TookCase> {};

// Days are cut down but weeks are rounded: one second short of two days is still "1 day", while 17
// days / 7 = 2.43 gives 2 weeks and 18 / 7 = 2.57 gives 3. Weeks take over at 14 days.
TEST_P(Took, CountsWholeDaysThenWeeks) {
  const TookCase& c = GetParam();
  EXPECT_EQ(took(c.start, c.end), QString::fromUtf8(c.expected));
}

// In "fraction_cut_off" the exact span is 23:59:59.500001, which would read "under a day";
// dropping the fractions of both times first leaves exactly 24 hours. An end before its start
// counts as "under a day" and not as an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Took,
    ::testing::Values(
        TookCase{"same_day", "2024-03-05T10:00:00", "2024-03-05T22:00:00", "under a day"},
        TookCase{"one_day", "2024-03-05T10:00:00", "2024-03-06T10:00:00", "1 day"},
        TookCase{"just_short_of_two", "2024-03-05T10:00:00", "2024-03-07T09:59:59", "1 day"},
        TookCase{"thirteen", "2024-03-01T00:00:00", "2024-03-14T00:00:00", "13 days"},
        TookCase{"fourteen", "2024-03-01T00:00:00", "2024-03-15T00:00:00", "2 weeks"},
        TookCase{"seventeen", "2024-03-01T00:00:00", "2024-03-18T00:00:00", "2 weeks"},
        TookCase{"eighteen", "2024-03-01T00:00:00", "2024-03-19T00:00:00", "3 weeks"},
        TookCase{"end_before_start", "2024-03-10T00:00:00", "2024-03-01T00:00:00", "under a day"},
        TookCase{"fraction_cut_off", "2024-03-01T00:00:00.999999", "2024-03-02T00:00:00.5",
                 "1 day"},
        TookCase{"no_start", std::nullopt, "2024-03-02T00:00:00", ""},
        TookCase{"unreadable_end", "2024-03-01T00:00:00", "soon", ""}),
    [](const auto& c) { return std::string(c.param.name); });

struct DateCase {
  const char* name;
  Iso iso;
  const char* date;
  const char* short_date;
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class Dates : public CardKitTest, public ::testing::WithParamInterface<DateCase> {};

// The two forms part ways on text that is no date: date() falls back to the start of the text, or
// a dash when there is none, while short_date() gives nothing.
TEST_P(Dates, DayEnglishMonthYear) {
  const DateCase& c = GetParam();
  quillrake::test::CommaLocale german;
  EXPECT_EQ(date(c.iso), QString::fromUtf8(c.date));
  EXPECT_EQ(short_date(c.iso), QString::fromUtf8(c.short_date));
}

// The fallback is the first ten characters, so "yesterday afternoon" keeps its trailing space and
// 30 February stays as written. The accented case needs ten characters in 13 UTF-8 bytes; a cut
// after ten bytes would stop at "2024".
INSTANTIATE_TEST_SUITE_P(
    Cases, Dates,
    ::testing::Values(DateCase{"absent", std::nullopt, "\u2014", ""},
                      DateCase{"empty", "", "\u2014", ""},
                      DateCase{"march", "2024-03-05T10:00:00", "5 Mar 2024", "5 Mar"},
                      DateCase{"december_with_fraction", "2023-12-31T23:59:59.250000",
                               "31 Dec 2023", "31 Dec"},
                      DateCase{"date_only", "2024-05-01", "1 May 2024", "1 May"},
                      DateCase{"unreadable", "yesterday afternoon", "yesterday ", ""},
                      DateCase{"impossible_day", "2024-02-30T00:00:00", "2024-02-30", ""},
                      DateCase{"cut_by_characters", "\u00e9t\u00e9 2024 \u00e0 midi",
                               "\u00e9t\u00e9 2024 \u00e0", ""}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- verdicts, practice line, work link ------------------------------------------------------

TEST(Verdicts, UnknownIdsShowAsThemselves) {
  // An id without a wording passes through unchanged, so a new verdict still shows something on
  // the card; an empty id stays empty.
  EXPECT_EQ(verdict_text("improving"), QStringLiteral("moving toward the target."));
  EXPECT_EQ(verdict_label("not_clear"), QStringLiteral("not clear yet"));
  EXPECT_EQ(verdict_text("brand_new"), QStringLiteral("brand_new"));
  EXPECT_EQ(verdict_label(""), QString());
}

// Drops font, colour and link, so that the wording can be compared on its own.
QString joined(const std::vector<card_kit::Run>& runs) {
  QString s;
  for (const card_kit::Run& r : runs) s += r.text;
  return s;
}

class PracticeRuns : public CardKitTest {};

TEST_F(PracticeRuns, CountsSessionsAndTheLastResult) {
  // The first two numbers are the sessions and decisions, and the later pair makes "9 of 12". The
  // day is the caller's word: the text says "yesterday" whatever the stored time is.
  database::PracticeSummary one{1, 12, "2024-03-05T10:00:00", 9, 12, std::nullopt};
  EXPECT_EQ(joined(practice_runs(one, QStringLiteral("yesterday"))),
            QStringLiteral("Practice \u00b7 1 session \u00b7 12 decisions \u00b7 last yesterday "
                           "\u00b7 9 of 12 on the solver's plays last time"));
  // The false at the end leaves out the last result although the summary holds one, and the count
  // of two brings the plural "sessions".
  database::PracticeSummary two{2, 24, "2024-03-05T10:00:00", 9, 12, 7};
  EXPECT_EQ(joined(practice_runs(two, QStringLiteral("today"), {}, false)),
            QStringLiteral("Practice \u00b7 2 sessions \u00b7 24 decisions \u00b7 last today"));
  // Here the last result is not switched off; it is missing because its total is 0, so no "0 of 0"
  // appears.
  database::PracticeSummary unanswered{1, 0, "2024-03-05T10:00:00", 0, 0, std::nullopt};
  EXPECT_EQ(joined(practice_runs(unanswered, QStringLiteral("today"))),
            QStringLiteral("Practice \u00b7 1 session \u00b7 0 decisions \u00b7 last today"));
}

TEST_F(PracticeRuns, WithoutSummaryTheLinkFollowsTheWord) {
  int trained = 0;
  const std::vector<card_kit::Run> runs =
      practice_runs(std::nullopt, QString(), [&] { ++trained; });
  // The runs are indexed below, so a wrong count has to end the test here. Word, separator and
  // link are separate runs because only the last may be clickable.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, QStringLiteral("Practice"));
  EXPECT_EQ(runs[0].font.weight(), 700);
  EXPECT_FALSE(runs[0].link);
  EXPECT_EQ(runs[1].text, QStringLiteral(" \u00b7 "));
  EXPECT_EQ(runs[2].text, QStringLiteral("Train this leak"));
  ASSERT_TRUE(runs[2].link);
  runs[2].link();
  EXPECT_EQ(trained, 1);
  // Without a callback the separator goes along with the link, so the line does not end in a stray
  // dot.
  EXPECT_EQ(practice_runs(std::nullopt, QString()).size(), 1u);
}

TEST_F(PracticeRuns, WorkLinkIsBoldDimAndClickable) {
  int worked = 0;
  const card_kit::Run run = work_link([&] { ++worked; });
  EXPECT_EQ(run.text, QStringLiteral("Work on this"));
  EXPECT_EQ(run.color, QString::fromLatin1(DIM));
  EXPECT_EQ(run.font.weight(), 700);
  // Fractional sizes are held as points, so px_of() has to turn them back: 13.5 px is 10.125 pt at
  // 96 dpi.
  EXPECT_DOUBLE_EQ(px_of(run.font), 13.5);
  run.link();
  EXPECT_EQ(worked, 1);
  // The second argument replaces the words, and an empty callback is accepted when building the
  // run.
  EXPECT_EQ(work_link({}, QStringLiteral("Undo")).text, QStringLiteral("Undo"));
}

// ---- compact card ----------------------------------------------------------------------------

class Cards : public CardKitTest {};

TEST_F(Cards, CompactCardTitleAsksForTheFullCard) {
  CompactCard card(2, QStringLiteral("Folding too much facing an open"), QStringLiteral("working"),
                   {card_kit::Run{"Next check after ~120 more spots.", sans(13.5), DIM, {}}});
  // The text wraps, so the height is asked for the chosen width; showing the card then lays out
  // its children before the mouse event is aimed at one of them.
  card.resize(726, card.heightForWidth(726));
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  const QList<CssText*> texts = card.findChildren<CssText*>();
  ASSERT_EQ(texts.size(), 2);
  // Relies on the title being the first text added to the card; a CssText put before it would be
  // taken for the title here.
  CssText* title = texts[0];
  EXPECT_EQ(title->text(), QStringLiteral("2 \u00b7 Folding too much facing an open"));
  EXPECT_EQ(card.findChild<PracticeNote*>(), nullptr);
  QSignalSpy open(&card, &CompactCard::open_requested);
  // A release alone is enough, as the title acts on release and not on press. The point has to lie
  // over the title's glyphs, not merely inside the widget. The right button below must leave the
  // count at 1.
  QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, QPoint(20, 13));
  EXPECT_EQ(open.count(), 1);
  QTest::mouseRelease(title, Qt::RightButton, Qt::NoModifier, QPoint(20, 13));
  EXPECT_EQ(open.count(), 1);
}

TEST_F(Cards, CompactCardWithoutNumberAndWithPractice) {
  // The practice argument is given but holds no runs, unlike the card above that leaves it out;
  // neither may create a PracticeNote.
  const CompactCard bare(std::nullopt, QStringLiteral("Calling too much"),
                         QStringLiteral("watching"), {}, std::vector<card_kit::Run>{});
  EXPECT_EQ(bare.findChildren<CssText*>()[0]->text(), QStringLiteral("Calling too much"));
  EXPECT_EQ(bare.findChild<PracticeNote*>(), nullptr) << "an empty practice line shows nothing";
  const CompactCard practised(std::nullopt, QStringLiteral("Calling too much"),
                              QStringLiteral("working"), {},
                              practice_runs(std::nullopt, QString(), [] {}));
  ASSERT_NE(practised.findChild<PracticeNote*>(), nullptr);
  EXPECT_EQ(practised.findChild<PracticeNote*>()->findChild<CssText*>()->text(),
            QStringLiteral("Practice \u00b7 Train this leak"));
}

// A plain string becomes one dim run in a single CssText, while a list of lines makes one CssText
// for each inner vector.
TEST_F(Cards, PracticeNoteTakesTextOrLinesOfRuns) {
  const PracticeNote text(QStringLiteral("A reminder."));
  ASSERT_EQ(text.findChildren<CssText*>().size(), 1);
  EXPECT_EQ(text.findChild<CssText*>()->runs()[0].color, QString::fromLatin1(DIM));
  EXPECT_EQ(text.layout()->contentsMargins().top(), 11);
  const PracticeNote lines(std::vector<std::vector<card_kit::Run>>{
      {card_kit::Run{"one", sans(13), DIM, {}}}, {card_kit::Run{"two", sans(13), DIM, {}}}});
  EXPECT_EQ(lines.findChildren<CssText*>().size(), 2);
  PracticeNote drawn(QStringLiteral("A reminder."));
  drawn.resize(200, drawn.sizeHint().height());
  const QImage image = test::shot(drawn);
  // Row 0 is the rule that sets the note off from what stands above it, so the colour is read at
  // the very top.
  EXPECT_TRUE(test::near(image.pixelColor(1, 0), QColor(LINE)));
}

// ---- resolved card and share text ------------------------------------------------------------

core::coaching::Leak bb_vs_btn_fold() {
  // The heading's "Folding too much facing an open (BB vs BTN)" comes from this leak, so changing
  // its family, direction or place changes the texts expected below.
  core::coaching::Leak l;
  l.leak_id = "fold_vs_open:matchup=BB vs BTN";
  l.family = "fold_vs_open";
  l.where = "BB vs BTN";
  l.direction = "high";
  l.level = 3;
  l.confidence = "High";
  l.comparison = "solver";
  return l;
}

// Fills every value that the tiles and the share text read. The tests on the full row depend on
// these numbers, so they have to be changed together.
database::HistoryEntry full_history() {
  database::HistoryEntry row;
  row.track.stored.key = "fold_vs_open:matchup=BB vs BTN:high@812fce80";
  row.track.leak = bb_vs_btn_fold();
  row.track.stored.baseline_k = 555;
  row.track.stored.baseline_n = 1234;
  row.track.stored.target_source = "solver";
  row.track.stored.target_value = 36.0;
  row.track.stored.target_lo = 33.0;
  row.track.stored.target_hi = 39.0;
  row.track.stored.focus_started_at = "2024-03-01T09:00:00";
  row.track.stored.resolved_at = "2024-03-21T18:30:00";
  row.final_rate = 38.4;
  row.final_n = 210;
  return row;
}

TEST_F(Cards, RecordTilesAndShareTextOfAFullRow) {
  const database::HistoryEntry row = full_history();
  const std::vector<Tile> tiles = record_tiles(row);
  ASSERT_EQ(tiles.size(), 4u);
  EXPECT_EQ(tiles[0].value, QStringLiteral("45%"));  // 555 / 1,234 = 44.98%
  EXPECT_EQ(tiles[0].small, QStringLiteral("of 1,234"));
  EXPECT_EQ(tiles[3].value, QStringLiteral("3 weeks"));  // 20 days
  // The starting rate is worked out from counts, while final_rate is already a percentage: 38.4
  // shows as 38%. The target is written as its range from 33 to 39, and the single value 36 does
  // not appear. From 1 March 09:00 to 21 March 18:30 is 20 whole days, and 20 / 7 = 2.86 rounds to
  // 3 weeks.
  EXPECT_EQ(summary_text(row),
            QStringLiteral("Resolved in Quillrake: Folding too much facing an open (BB vs BTN). "
                           "Before: 45% of 1,234. Now: 38% of 210. Target: 33\u201339%. "
                           "Took: 3 weeks."));
}

// With no leak set, the stored key stands in for the title. Each further sentence needs its own
// data: the resolved time is readable, but without a readable start there is no duration, so
// "Took" is left out as well.
TEST_F(Cards, ShareTextOfABareRowIsItsFirstSentence) {
  database::HistoryEntry row;
  row.track.stored.key = "fold_river_bet:all=all:high@0badf00d";
  row.track.stored.focus_started_at = "not a date";
  row.track.stored.resolved_at = "2024-03-21T18:30:00";
  EXPECT_TRUE(record_tiles(row).empty());
  EXPECT_EQ(summary_text(row),
            QStringLiteral("Resolved in Quillrake: fold_river_bet:all=all:high@0badf00d."));
}

TEST_F(Cards, ResolvedCardOffersTheNextOneAndSharing) {
  int next = 0;
  int share = 0;
  ResolvedCard card(
      full_history(), [&] { ++next; }, [&] { ++share; });
  const QList<CssButton*> buttons = card.findChildren<CssButton*>();
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("Start the next one"));
  EXPECT_TRUE(buttons[0]->primary());
  EXPECT_EQ(buttons[1]->text(), QStringLiteral("Share this"));
  EXPECT_FALSE(buttons[1]->primary());
  EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("Copies a short summary you can paste anywhere"));
  // Separate counters show that each button reaches its own callback; with one shared counter,
  // swapped callbacks would go unnoticed.
  buttons[0]->click();
  buttons[1]->click();
  EXPECT_EQ(next, 1);
  EXPECT_EQ(share, 1);
  EXPECT_EQ(card.findChildren<CssText*>()[0]->text(),
            QStringLiteral("\u2713 Resolved: Folding too much facing an open (BB vs BTN)"));
  const auto* pill = card.findChild<Pill*>();
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(pill->shown(), QStringLiteral("Resolved"));
  ASSERT_NE(card.findChild<Tiles*>(), nullptr);
  // The card shows as many tiles as record_tiles() gives for the same row.
  EXPECT_EQ(card.findChild<Tiles*>()->tiles().size(), 4u);
}

}  // namespace
}  // namespace quillrake::ui::card_kit
