/*
 * Checks how the tilt report's figures are counted from hand rows and how they are then worded.
 * Rows made by small helpers go into compute_post_loss_vpip_shift, which gives a baseline group
 * and a post-loss group; tilt_report_texts turns such a record into strings, or into nothing when
 * a group is too small. The groups overlap: a hand inside a loss window counts in the baseline as
 * well. One parameterised suite covers the counting and another the wording, while the plain tests
 * cover rounding, custom limits, the sample minimum and the fixed texts.
 */
#include "core/reports/tilt_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/comma_locale.h"
#include "base/iso_datetime.h"
#include "base/number_text.h"

namespace quillrake::core::reports {

namespace {
// An absent rate prints as a word, so a failure message tells it apart from a rate of 0.
std::string text(const std::optional<double>& v) {
  return v ? base::repr_float(*v) : std::string("absent");
}
}  // namespace

// Found by the test framework next to the records it prints.
void PrintTo(const PostLossVpipShift& r, std::ostream* os) {
  *os << "{baseline " << text(r.baseline_rate) << " of " << r.baseline_sample << ", post-loss "
      << text(r.post_loss_rate) << " of " << r.post_loss_sample << "}";
}

void PrintTo(const TiltReportTexts& t, std::ostream* os) {
  *os << "{" << t.baseline_rate << ", " << t.baseline_hands << ", " << t.post_loss_rate.text
      << " tone " << static_cast<int>(t.post_loss_rate.tone) << ", " << t.post_loss_hands << ", "
      << t.note << "}";
}

namespace {

// A hand at `time` (on 2026-03-10 unless a date is given) at a big blind of 1.
TiltRow hand(const char* time, std::optional<double> profit_bb = 0.0, bool opportunity = true,
             bool vpip = true) {
  // Text with a "-" in it counts as already dated and passes through unchanged, which is how
  // "2026-03-10 noon" stays unreadable. A bare "12:10:00" becomes "2026-03-10T12:10:00".
  std::string at(time);
  if (at.find('-') == std::string::npos) at = "2026-03-10T" + at;
  // The row takes vpip before opportunity, the reverse of this function's parameters; both are
  // bool, so a swap would still compile. With a big blind of 1.0 the profit is the same number in
  // money and in big blinds.
  return {at, profit_bb, 1.0, vpip, opportunity};
}

// A big loss that is no VPIP opportunity, so that it counts in neither group.
TiltRow loss(const char* time, double profit_bb = -30.0) { return hand(time, profit_bb, false); }

// Sets both amounts together because a loss in big blinds is their quotient: a profit of -8.25 at
// a big blind of 0.275 is a 30 bb loss up to rounding. The profit given to hand() or loss() is
// overwritten.
TiltRow with_big_blind(TiltRow row, std::optional<double> big_blind, double profit) {
  row.big_blind = big_blind;
  row.profit = profit;
  return row;
}

// Leaves the time absent, which is a different input from a time that is present but cannot be
// read.
TiltRow without_time(TiltRow row) {
  row.played_at.reset();
  return row;
}

// Expectations are given as counts rather than rates, so that a case shows which hands were taken;
// the test derives the rates from them.
struct ShiftCase {
  const char* name;
  std::vector<TiltRow> rows;
  // Expected samples, and VPIP hands among them.
  long long baseline_sample;
  long long baseline_made;
  long long post_sample;
  long long post_made;
};

// The suite is instantiated without a name generator, so its tests are only numbered; printing the
// name is what identifies a failing case.
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class PostLossShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(PostLossShift, CountsTheHandsOfEachGroup) {
  const ShiftCase& c = GetParam();
  // Only the rows are passed, so the default loss size and window apply; the last two checks
  // confirm that the result reports those defaults.
  const PostLossVpipShift r = compute_post_loss_vpip_shift(c.rows);
  EXPECT_EQ(r.baseline_sample, c.baseline_sample);
  EXPECT_EQ(r.post_loss_sample, c.post_sample);
  // Every case's rates are whole or absent: made / sample x 100.
  const auto rate = [](long long made, long long n) {
    // An empty group must have no rate at all, not 0%, and the division by zero is avoided.
    return n == 0
               ? std::nullopt
               : std::optional<double>(100.0 * static_cast<double>(made) / static_cast<double>(n));
  };
  // Exact comparison of doubles works here because the cases only produce 0, 50 and 100, which
  // rounding to one decimal leaves alone.
  EXPECT_EQ(r.baseline_rate, rate(c.baseline_made, c.baseline_sample));
  EXPECT_EQ(r.post_loss_rate, rate(c.post_made, c.post_sample));
  EXPECT_EQ(r.big_loss_bb, BIG_LOSS_BB);
  EXPECT_EQ(r.window_minutes, WINDOW_MINUTES);
}

// In most cases the loss is no VPIP opportunity and so adds nothing to the samples: a loss at
// 12:00:00 and a hand at 12:10:00 give a baseline of 1 and a post-loss sample of 1, the same hand
// in both. The window is open at the loss's own time and closed at its far end, so 12:30:00 counts
// and 12:30:00.000001 does not.
INSTANTIATE_TEST_SUITE_P(
    TiltReport, PostLossShift,
    ::testing::Values(
        ShiftCase{
            "exactly 30 bb lost is a big loss", {loss("12:00:00"), hand("12:10:00")}, 1, 1, 1, 1},
        ShiftCase{"29.9 bb lost is not", {loss("12:00:00", -29.9), hand("12:10:00")}, 1, 1, 0, 0},
        // -8.25 / 0.275 is -29.999999999999996: a $0.25 big blind converted at 1.1.
        ShiftCase{"30 bb of a converted big blind",
                  {with_big_blind(loss("12:00:00"), 0.275, -8.25), hand("12:10:00")},
                  1,
                  1,
                  1,
                  1},
        ShiftCase{"30:00 after counts", {loss("12:00:00"), hand("12:30:00")}, 1, 1, 1, 1},
        ShiftCase{"30:01 after does not", {loss("12:00:00"), hand("12:30:01")}, 1, 1, 0, 0},
        ShiftCase{"a microsecond past the window does not",
                  {loss("12:00:00"), hand("12:30:00.000001")},
                  1,
                  1,
                  0,
                  0},
        ShiftCase{"30:01 after one loss but within another",
                  {loss("12:00:00"), loss("12:20:00"), hand("12:30:01")},
                  1,
                  1,
                  1,
                  1},
        ShiftCase{"the window runs past midnight",
                  {loss("2026-03-10T23:50:00"), hand("2026-03-11T00:15:00")},
                  1,
                  1,
                  1,
                  1},
        // The big-loss hand is in the baseline; the hand at its very time is not after it.
        ShiftCase{"a hand at the loss's own time is not after it",
                  {hand("12:00:00", -40.0), hand("12:00:00", 0.0, true, false)},
                  2,
                  1,
                  0,
                  0},
        ShiftCase{"a big loss is post-loss of an earlier one",
                  {loss("12:00:00"), hand("12:10:00", -50.0)},
                  1,
                  1,
                  1,
                  1},
        ShiftCase{
            "no opportunity: in neither group, still a window",
            {loss("12:00:00"), hand("12:05:00", 0.0, false), hand("12:10:00", 0.0, true, false)},
            1,
            0,
            1,
            0},
        ShiftCase{
            "a row without a time neither counts nor opens a window",
            {without_time(loss("12:00:00")), without_time(hand("12:05:00")), hand("12:10:00")},
            1,
            1,
            0,
            0},
        ShiftCase{"an unreadable time is no time",
                  {loss("2026-03-10 noon"), hand("12:10:00")},
                  1,
                  1,
                  0,
                  0},
        ShiftCase{"a row without a big blind neither counts nor opens a window",
                  {with_big_blind(loss("12:00:00"), std::nullopt, -30.0),
                   with_big_blind(loss("12:01:00"), 0.0, -30.0),
                   with_big_blind(hand("12:05:00"), 0.0, 0.0), hand("12:10:00")},
                  1,
                  1,
                  0,
                  0},
        ShiftCase{"a row without profit counts but is no big loss",
                  {hand("12:00:00", std::nullopt), hand("12:10:00")},
                  2,
                  2,
                  0,
                  0},
        // Rows out of order are put in time order: the loss comes first.
        ShiftCase{"rows are sorted by time",
                  {hand("12:10:00"), hand("13:00:00"), loss("12:00:00")},
                  2,
                  2,
                  1,
                  1},
        ShiftCase{"no rows", {}, 0, 0, 0, 0}));

TEST(TiltReport, RatesRoundToOneDecimal) {
  // 2 of 3 baseline hands and 1 of 3 post-loss hands played.
  const std::vector<TiltRow> rows{hand("11:00:00"), loss("12:00:00"), hand("12:01:00"),
                                  hand("12:02:00", 0.0, true, false),
                                  hand("12:03:00", 0.0, true, false)};
  const PostLossVpipShift r = compute_post_loss_vpip_shift(rows);
  // The baseline takes the 11:00 hand and the three after the loss, 2 of 4 played. The post-loss
  // group has just those three, 1 of 3 played, and 33.333... is rounded to 33.3.
  EXPECT_EQ(r.baseline_rate, 50.0);
  EXPECT_EQ(r.post_loss_rate, 33.3);
  // With a 5-minute window after a 10 bb loss: only 12:01 and 12:05 after the 12:00 loss.
  const std::vector<TiltRow> small{hand("11:00:00", -10.0, false), loss("12:00:00", -10.0),
                                   hand("12:01:00"), hand("12:05:00", 0.0, true, false),
                                   hand("12:05:01")};
  // The 11:00 hand is a big loss too at this limit, but its window ends at 11:05. After 12:00 the
  // window takes 12:01 (played) and 12:05 (not played), giving 50.0, and leaves out 12:05:01.
  const PostLossVpipShift custom = compute_post_loss_vpip_shift(small, 10.0, 5);
  EXPECT_EQ(custom.post_loss_sample, 2);
  EXPECT_EQ(custom.post_loss_rate, 50.0);
  EXPECT_EQ(custom.big_loss_bb, 10.0);
  EXPECT_EQ(custom.window_minutes, 5);
}

TEST(TiltReport, NineteenPostLossHandsAreTooFewWhateverTheBaseline) {
  std::vector<TiltRow> rows;
  // Dated months before the loss, these hands feed only the baseline. Their shared time does no
  // harm, since a hand with a profit of 0 opens no window.
  for (int i = 0; i < 3000; ++i) rows.push_back(hand("2026-01-01T08:00:00"));
  rows.push_back(loss("12:00:00"));
  const auto minute = [](int m) {
    return base::format_iso(base::add_seconds({2026, 3, 10, 12, 0, 0, 0}, 60LL * m));
  };
  std::vector<std::string> times;
  // Twenty times are built, 12:01 to 12:20, but the first round uses only nineteen; the last is
  // kept back to cross the limit.
  for (int m = 1; m <= 20; ++m) times.push_back(minute(m));
  for (int m = 0; m < 19; ++m) rows.push_back(hand(times[static_cast<size_t>(m)].c_str()));
  PostLossVpipShift r = compute_post_loss_vpip_shift(rows);
  EXPECT_EQ(r.post_loss_sample, 19);
  EXPECT_EQ(r.baseline_sample, 3019);
  // 3019 baseline hands do not make up for a post-loss group one short of 20. Adding the 12:20
  // hand below is enough to bring the texts back.
  EXPECT_FALSE(tilt_report_texts(r));
  rows.push_back(hand(times[19].c_str()));
  r = compute_post_loss_vpip_shift(rows);
  EXPECT_EQ(r.post_loss_sample, 20);
  EXPECT_TRUE(tilt_report_texts(r));
}

struct TextCase {
  const char* name;
  double baseline;
  double post_loss;
  Tone tone;
  const char* note;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TiltTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(TiltTexts, ColourTheFigureAndWordTheNote) {
  const TextCase& c = GetParam();
  test::CommaLocale german;  // the texts never take the desktop's decimal comma
  // Both samples are above the minimum of 20, so texts must come back whatever the rates. 2560 is
  // also large enough to need a thousands separator, which is expected as a comma.
  const PostLossVpipShift r{c.baseline, 2560, c.post_loss, 78, BIG_LOSS_BB, WINDOW_MINUTES};
  const auto texts = tilt_report_texts(r);
  // Stops the test here when there are no texts, because the lines below dereference them.
  ASSERT_TRUE(texts);
  // The expected rate is formatted under the same locale as the actual one, so the decimal point
  // itself is pinned by the literal notes, such as "+3.0 points".
  EXPECT_EQ(texts->baseline_rate, base::fixed(c.baseline, 1) + "%");
  EXPECT_EQ(texts->baseline_hands, "2,560 hands");
  EXPECT_EQ(texts->post_loss_rate, (ToneText{base::fixed(c.post_loss, 1) + "%", c.tone}));
  EXPECT_EQ(texts->post_loss_hands, "78 hands");
  EXPECT_EQ(texts->note, c.note);
}

constexpr const char* LOOSER_3 =
    "You play +3.0 points looser in the 30 minutes after dropping 30bb+ in a hand — a pattern "
    "worth watching for.";
// Expected for a shift of less than 3 points in either direction, including none.
constexpr const char* STEADY =
    "No meaningful shift detected — your VPIP holds steady after a big loss.";

// The shift is the post-loss rate minus the baseline. From +3.0 upwards it is orange and "looser",
// from -3.0 downwards green and "tighter", and in between dim. The limits are inclusive on the
// shift as shown to one decimal: 25.0 - 22.0 qualifies, 24.9 - 22.0 does not.
INSTANTIATE_TEST_SUITE_P(
    TiltReport, TiltTexts,
    ::testing::Values(
        TextCase{"exactly 3.0 up", 22.0, 25.0, Tone::orange, LOOSER_3},
        TextCase{"2.9 up", 22.0, 24.9, Tone::dim, STEADY},
        // The tighter note gives the size: "-4.0 points tighter" would read as looser.
        TextCase{"4.0 down", 25.0, 21.0, Tone::green,
                 "You play 4.0 points tighter in the 30 minutes after dropping 30bb+ in a hand."},
        TextCase{"2.9 down", 25.0, 22.1, Tone::dim, STEADY},
        // 32.8 - 29.8 is 2.9999999999999964 in binary; the card shows a 3.0-point rise.
        TextCase{"3.0 up from binary noise", 29.8, 32.8, Tone::orange, LOOSER_3},
        TextCase{"3.0 down from binary noise", 32.3, 29.3, Tone::green,
                 "You play 3.0 points tighter in the 30 minutes after dropping 30bb+ in a hand."},
        TextCase{"no change", 40.1, 40.1, Tone::dim, STEADY},
        TextCase{"12.5 up", 40.1, 52.6, Tone::orange,
                 "You play +12.5 points looser in the 30 minutes after dropping 30bb+ in a hand "
                 "— a pattern worth watching for."}));

TEST(TiltReport, EachGroupNeedsTwentyHands) {
  // Each group is tried one hand short while the other has 5000, so neither can stand in for the
  // other.
  EXPECT_FALSE(tilt_report_texts({40.0, 19, 45.0, 5000, BIG_LOSS_BB, WINDOW_MINUTES}));
  EXPECT_FALSE(tilt_report_texts({40.0, 5000, 45.0, 19, BIG_LOSS_BB, WINDOW_MINUTES}));
  // The record that an empty period gives: no rates and samples of 0.
  EXPECT_FALSE(tilt_report_texts({std::nullopt, 0, std::nullopt, 0, BIG_LOSS_BB, WINDOW_MINUTES}));
  EXPECT_TRUE(tilt_report_texts({40.0, 20, 45.0, 20, BIG_LOSS_BB, WINDOW_MINUTES}));
  // A positive shift means more hands played after a loss: 25.0 - 22.0 = 3.0. With either rate
  // absent there is nothing to subtract, so the next check expects no value.
  EXPECT_EQ(vpip_shift({22.0, 20, 25.0, 20, BIG_LOSS_BB, WINDOW_MINUTES}), 3.0);
  EXPECT_FALSE(vpip_shift({22.0, 20, std::nullopt, 0, BIG_LOSS_BB, WINDOW_MINUTES}));
}

// Pins the wording to the letter, including the two spaces on each side of the dot. The 20 in the
// second text is the minimum tested above, and the error text must carry the given message
// unchanged after its prefix.
TEST(TiltReport, HeadingAndShortSampleTexts) {
  EXPECT_EQ(tilt_heading(),
            "VPIP IN THE 30 MINUTES AFTER A 30BB+ LOSS  ·  vs. your normal baseline");
  EXPECT_EQ(tilt_not_enough_text(),
            "Not enough hands after a big loss in this period to build this report yet (need at "
            "least 20 in each bucket).");
  EXPECT_EQ(report_error_text("no such table: hands"),
            "Couldn't build this report: no such table: hands");
}

}  // namespace
}  // namespace quillrake::core::reports
