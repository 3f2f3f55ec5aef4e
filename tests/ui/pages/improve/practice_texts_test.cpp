// The practice panel's pieces: big-blind amounts, the sentences of a spot, the seat strip, the
// dealt cards, the answer buttons and the solver's mix bar.
#include "ui/pages/improve/practice_texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QTest>
#include <ostream>

#include "practice_fixture.h"
#include "ui/pages/improve/action_button.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/fonts.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/freq_bar.h"
#include "ui/pages/improve/hole_cards.h"
#include "ui/pages/improve/seat_strip.h"

namespace quillrake::ui::improve {
namespace {

using card_kit::test::near;
using card_kit::test::shot;
using test::PracticeTest;
using test::spot;
namespace coaching = core::coaching;

// ---- big-blind amounts -----------------------------------------------------------------------

TEST(BbText, ShortestGeneralFormWithoutTrailingZeros) {
  // Amounts are printed with up to six significant digits, which hides the noise that sums and
  // differences of doubles leave behind.
  EXPECT_EQ(bb_text(2.5), QStringLiteral("2.5"));
  EXPECT_EQ(bb_text(2.0), QStringLiteral("2"));
  EXPECT_EQ(bb_text(2.3 - 1), QStringLiteral("1.3"));  // 1.2999999999999998
  EXPECT_EQ(bb_text(1.5 + 2.3), QStringLiteral("3.8"));
  EXPECT_EQ(bb_text(13.0), QStringLiteral("13"));
  // Only zeros after the decimal point are dropped; those of a whole number stay.
  EXPECT_EQ(bb_text(100.0), QStringLiteral("100"));
  // The sum is stored as 0.30000000000000004, and six digits bring it back to 0.3.
  EXPECT_EQ(bb_text(0.1 + 0.2), QStringLiteral("0.3"));
  EXPECT_EQ(bb_text(12.3456789), QStringLiteral("12.3457"));  // six significant digits
}

// ---- record and relation lines ---------------------------------------------------------------

struct RecordCase {
  const char* name;
  // The counts come in the order fold, call, 3-bet, followed by the time of the last hand as ISO
  // text.
  coaching::Record record;
  const char* expected;  // the DIM run
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RecordLine : public ::testing::TestWithParam<RecordCase> {};

// The line comes back as two styled runs, a semi-bold lead that is the same for every record and a
// dim part that depends on the counts. The hand's name in the expected texts is the K9o passed
// here.
TEST_P(RecordLine, SaysWhatThePlayerDidInThisSpot) {
  const RecordCase& c = GetParam();
  const std::vector<card_kit::Run> runs =
      record_line(spot("BB", "BTN", "K9o", {0.1, 0.6, 0.3}, "leak", c.record));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, QStringLiteral("Your hands: "));
  EXPECT_EQ(runs[0].color, QString::fromLatin1(card_kit::TEXT));
  EXPECT_EQ(runs[0].font.weight(), 600);
  EXPECT_EQ(runs[1].text, QString::fromUtf8(c.expected));
  EXPECT_EQ(runs[1].color, QString::fromLatin1(card_kit::DIM));
  // The size is fractional, so it is compared as a floating-point pixel value.
  EXPECT_DOUBLE_EQ(card_kit::px_of(runs[1].font), 13.5);
}

// Totals are the sum of the three counts, 5 + 2 + 1 = 8 in the third case. An action with a count
// of zero is left out of the list, and a record with no folds at all lists its actions without the
// sentence about folding. The time may carry fractions of a second, the day has no leading zero,
// and an empty time drops the clause just as an unreadable one does.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordLine,
    ::testing::Values(
        RecordCase{"no_hands", {}, "no eligible hands of yours in exactly this spot."},
        RecordCase{"all_folded",
                   {4, 0, 0, "2024-03-05T21:14:09", {}},
                   "you folded K9o here all 4 times (last 5 Mar 2024)."},
        RecordCase{"some_folded",
                   {5, 2, 1, "2023-11-30T08:00:00.250000", {}},
                   "you've folded K9o here 5 of 8 times (fold 5, call 2, 3-bet 1) "
                   "(last 30 Nov 2023)."},
        RecordCase{"none_folded", {0, 3, 3, "", {}}, "call 3, 3-bet 3."},
        // An unreadable time leaves the clause out instead of "(last )".
        RecordCase{"unreadable_last",
                   {1, 1, 0, "yesterday-ish", {}},
                   "you've folded K9o here 1 of 2 times (fold 1, call 1)."}),
    [](const auto& p) { return std::string(p.param.name); });

struct RelationCase {
  const char* name;
  const char* kind;
  // The first share is the solver's folding frequency, the one the control cases turn on.
  coaching::ActionMix mix;
  const char* chosen;
  // Handed in by the caller, so a case can pair any grade with any mix; the line does not depend
  // on the grade agreeing with the mix.
  const char* grade;
  const char* expected;
};
void PrintTo(const RelationCase& c, std::ostream* os) { *os << c.name; }

class RelationLine : public ::testing::TestWithParam<RelationCase> {};

// For a leak the stronger sentence needs both a fold and the grade not_played; a call, or a fold
// graded occasional, gets the general one. A control spot speaks up at a folding share of 0.95 and
// stays silent at 0.94. A boundary spot gives an empty line.
TEST_P(RelationLine, TiesTheSpotToTheFinding) {
  const RelationCase& c = GetParam();
  EXPECT_EQ(relation_line(spot("BB", "BTN", "K9o", c.mix, c.kind), c.chosen, c.grade),
            QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelationLine,
    ::testing::Values(
        RelationCase{"leak_fold_not_played",
                     "leak",
                     {0.02, 0.7, 0.28},
                     "fold",
                     "not_played",
                     "Folding hands the solver continues with is the pattern behind your "
                     "finding."},
        RelationCase{"leak_call_main",
                     "leak",
                     {0.02, 0.7, 0.28},
                     "call",
                     "main",
                     "This is one of the spots behind your finding."},
        RelationCase{"leak_fold_occasional",
                     "leak",
                     {0.1, 0.6, 0.3},
                     "fold",
                     "occasional",
                     "This is one of the spots behind your finding."},
        RelationCase{"control_solver_folds",
                     "control",
                     {0.95, 0.05, 0.0},
                     "call",
                     "occasional",
                     "Not every hand continues here: the solver folds this one."},
        RelationCase{
            "control_below_the_fold_line", "control", {0.94, 0.06, 0.0}, "fold", "main", ""},
        RelationCase{"boundary", "boundary", {0.5, 0.5, 0.0}, "fold", "main", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- seat strip ------------------------------------------------------------------------------

using Style = SeatStrip::Style;

// The constructor takes the player's seat, the opener's seat and the size of the open. States are
// listed from UTG round to BB whatever seats are passed. Seats before the opener, and those
// between opener and player, have folded. The blinds behind the player show what they posted,
// since they have yet to act.
TEST_F(PracticeTest, SeatStripShowsWhatASeatedPlayerSees) {
  const SeatStrip strip(QStringLiteral("BTN"), QStringLiteral("MP"), 2.0);
  const std::vector<SeatStrip::SeatState> expected{
      {QStringLiteral("UTG"), QStringLiteral("fold"), Style::none},
      {QStringLiteral("MP"), QStringLiteral("raise 2bb"), Style::act},
      {QStringLiteral("CO"), QStringLiteral("fold"), Style::none},
      {QStringLiteral("BTN \u00b7 you"), QStringLiteral("to act"), Style::hero},
      {QStringLiteral("SB"), QStringLiteral("blind 0.5bb"), Style::none},
      {QStringLiteral("BB"), QStringLiteral("blind 1bb"), Style::none},
  };
  EXPECT_EQ(strip.states(), expected);
  // The height is fixed while the width may grow, so the strip fills the row it is put in.
  EXPECT_EQ(strip.height(), 46);
  EXPECT_EQ(strip.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  // A seat after the player other than the blinds has not acted: no text.
  const SeatStrip early(QStringLiteral("MP"), QStringLiteral("UTG"), 2.0);
  EXPECT_EQ(early.states()[2], (SeatStrip::SeatState{QStringLiteral("CO"), {}, Style::none}));
}

TEST_F(PracticeTest, SeatStripPaintsSixBoxesOutlinedByRole) {
  SeatStrip strip(QStringLiteral("BB"), QStringLiteral("BTN"), 2.5);
  strip.resize(666, 46);  // boxes of (666 - 30) / 6 = 106 px, 6 px apart
  const QImage image = shot(strip);
  // Each box starts one width plus one gap after the last, 106 + 6 = 112 px, so the sixth begins
  // at 560 and ends exactly at 666.
  const auto left_edge = [](int i) { return i * 112; };
  // Column 0 of a box is its outline. Amber marks the opener, blue the player and the plain line
  // colour everyone else. The wide tolerance allows for blending at the edge.
  EXPECT_TRUE(near(image.pixelColor(left_edge(3), 30), QColor(card_kit::AMBER), 40));  // BTN
  EXPECT_TRUE(near(image.pixelColor(left_edge(5), 30), QColor(card_kit::BLUE), 40));   // BB
  EXPECT_TRUE(near(image.pixelColor(left_edge(0), 30), QColor(card_kit::LINE), 40));   // UTG
  EXPECT_TRUE(near(image.pixelColor(left_edge(1) + 8, 42), QColor(card_kit::PANEL_2), 2));
  // The second box starts at 112, so this samples column 109, in the middle of the gap from 106 to
  // 111. Zero alpha shows that the strip paints no background of its own.
  EXPECT_EQ(image.pixelColor(left_edge(1) - 3, 23).alpha(), 0);  // the gap shows through
}

// ---- cards -----------------------------------------------------------------------------------

struct FaceCase {
  // The position of the question is part of the seed, so the same hand can get other suits when it
  // is asked again, as K9o does at 0 and at 3.
  size_t index;
  const char* seat;
  const char* opener;
  const char* hand;
  const char* seed;
  // Not compared with anything; it is printed when a case fails, so that the digest behind the
  // expected suits can be checked by hand.
  const char* sha1;  // worked out with sha1sum
  CardFaces faces;
};
void PrintTo(const FaceCase& c, std::ostream* os) {
  *os << c.index << " " << c.seat << " vs " << c.opener << " " << c.hand;
}

class Faces : public ::testing::TestWithParam<FaceCase> {};

TEST_P(Faces, SuitsFollowTheDigestOfTheQuestion) {
  const FaceCase& c = GetParam();
  const coaching::Spot s = spot(c.seat, c.opener, c.hand);
  // The exact text matters, down to the quotes, commas and spaces, because any change to it gives
  // another digest and so other suits.
  EXPECT_EQ(face_seed(c.index, s), c.seed);
  // The expected faces fit the suit order s, h, d, c. The first card takes the entry at k mod 4,
  // and the second counts j through the three that remain, skipping the first card's suit. With k
  // mod 12 = 9 the first is entry 1, h, and j = 2 moves past it to entry 3, c.
  EXPECT_EQ(card_faces(c.hand, c.seed), c.faces) << "SHA-1 " << c.sha1;
}

// With k the digest as a number and j = (k div 4) mod 3: at 0, K9o has k mod 12 = 3, so c, and
// j = 0 < 3 gives s; at 3 it has 9, so h, and j = 2 >= 1 gives c; QQ has 2, so d, and j = 0
// gives s; A5s has 9, so h, twice.
INSTANTIATE_TEST_SUITE_P(Cases, Faces,
                         ::testing::Values(FaceCase{0,
                                                    "BB",
                                                    "BTN",
                                                    "K9o",
                                                    "0('BB', 'BTN', 'K9o')",
                                                    "036a0664139cd356b34091a584a136156aa79e8b",
                                                    {{{'K', 'c'}, {'9', 's'}}}},
                                           FaceCase{3,
                                                    "BB",
                                                    "BTN",
                                                    "K9o",
                                                    "3('BB', 'BTN', 'K9o')",
                                                    "4cc6e5f0db39fa0ce9e8d482bb12943c658ab945",
                                                    {{{'K', 'h'}, {'9', 'c'}}}},
                                           FaceCase{0,
                                                    "SB",
                                                    "CO",
                                                    "QQ",
                                                    "0('SB', 'CO', 'QQ')",
                                                    "d00768fda0278dc962dbf39765f93a9c88b18e36",
                                                    {{{'Q', 'd'}, {'Q', 's'}}}},
                                           FaceCase{11,
                                                    "BTN",
                                                    "MP",
                                                    "A5s",
                                                    "11('BTN', 'MP', 'A5s')",
                                                    "18aa7040e4f34143f51028aa57c98483d49d4f59",
                                                    {{{'A', 'h'}, {'5', 'h'}}}}));

// Runs many seeds to check what the few worked cases cannot: the second suit of a pair or an
// offsuit hand differs from the first, and a suited hand repeats it for all 200 seeds.
TEST(CardFaces, APairOrOffsuitHandNeverRepeatsItsFirstSuit) {
  int suited_same = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string seed = std::to_string(i);
    const CardFaces pair = card_faces("77", seed);
    const CardFaces offsuit = card_faces("T2o", seed);
    const CardFaces suited = card_faces("J8s", seed);
    EXPECT_NE(pair[0].suit, pair[1].suit) << seed;
    EXPECT_NE(offsuit[0].suit, offsuit[1].suit) << seed;
    suited_same += suited[0].suit == suited[1].suit ? 1 : 0;
    EXPECT_EQ(pair[0].suit, suited[0].suit) << seed;  // the first suit is the hand's own
  }
  EXPECT_EQ(suited_same, 200);
}

TEST_F(PracticeTest, HoleCardsPaintTwoFacesWithRedHeartsAndDiamonds) {
  HoleCards cards({{{'T', 'h'}, {'9', 's'}}});
  // Two cards of 44 px and the 6 px between them make 94, so the second card starts at column 50.
  EXPECT_EQ(cards.size(), QSize(94, 60));
  const QImage image = shot(cards);
  EXPECT_TRUE(near(image.pixelColor(3, 57), QColor(CARD_FACE)));
  EXPECT_TRUE(near(image.pixelColor(53, 57), QColor(CARD_FACE)));
  EXPECT_EQ(image.pixelColor(47, 30).alpha(), 0);  // the 6 px between the cards
  // Looks for a single pixel close to the colour anywhere in the given columns, so the test does
  // not depend on where the font places the glyphs. The tolerance of 24 allows for smoothed edges.
  const auto has = [&](int x0, int x1, const QColor& colour) {
    for (int y = 0; y < 60; ++y)
      for (int x = x0; x < x1; ++x)
        if (near(image.pixelColor(x, y), colour, 24)) return true;
    return false;
  };
  EXPECT_TRUE(has(0, 44, QColor(SUIT_RED)));
  // The spade's half must hold no red at all; finding black there would not prove that by itself.
  EXPECT_FALSE(has(50, 94, QColor(SUIT_RED)));
  EXPECT_TRUE(has(50, 94, QColor(SUIT_BLACK)));
}

// ---- answer buttons --------------------------------------------------------------------------

TEST_F(PracticeTest, ActionButtonsShareTheRowAndCentreLabelAndKey) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* fold = new ActionButton(QStringLiteral("Fold"), QStringLiteral("F"));
  auto* call = new ActionButton(QStringLiteral("Call 1.5bb more"), QStringLiteral("C"));
  auto* raise = new ActionButton(QStringLiteral("3-bet to 13bb"), QStringLiteral("R"));
  // The equal stretch gives all three the same share of the row, although their labels differ in
  // length. Adding them to the layout also makes them children of the row, which deletes them.
  for (ActionButton* b : {fold, call, raise}) layout->addWidget(b, 1);
  row.resize(692, 42);
  row.show();
  // The layout must have placed the buttons before any width is read, so the row has to be on
  // screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  EXPECT_EQ(fold->height(), 42);
  // (692 - 16) / 3 each, the odd pixel going to one of them.
  EXPECT_NEAR(fold->width(), 225.33, 1.0);
  EXPECT_NEAR(call->width(), 225.33, 1.0);
  EXPECT_NEAR(raise->width(), 225.33, 1.0);

  // The label and the key sit as one group in the middle: the label's glyphs start as far from
  // the left edge as the key's end from the right one, and the rightmost glyph is the DIM key.
  const QImage image = shot(*call);
  int first = -1;
  int last = -1;
  // Finds the first and last column holding anything other than the background. Three pixels at
  // each side and eight rows at top and bottom are skipped so that the border is not taken for
  // text.
  for (int x = 3; x < image.width() - 3; ++x) {
    for (int y = 8; y < 34; ++y) {
      if (!near(image.pixelColor(x, y), QColor(card_kit::PANEL_2), 12)) {
        if (first < 0) first = x;
        last = x;
      }
    }
  }
  // If nothing was drawn both values are still -1, and the checks below would read outside the
  // image, so the test stops here.
  ASSERT_GE(first, 0);
  EXPECT_NEAR(first, image.width() - 1 - last, 3);
  // The expected width is the label, a gap of 8 px and the key. Ink rarely fills a glyph's advance
  // exactly, hence the 3 px of slack.
  const double group = card_kit::advance(card_kit::sans(15, 600), call->text()) + 8 +
                       card_kit::advance(card_kit::sans(15), QStringLiteral("C"));
  EXPECT_NEAR(last - first + 1, group, 3);
  bool key_dim = false;
  bool label_text = false;
  // Smoothed strokes reach their full colour in only some pixels, so one match within six columns
  // of each end is enough.
  for (int y = 8; y < 34; ++y) {
    for (int dx = 0; dx < 6; ++dx) {
      key_dim = key_dim || near(image.pixelColor(last - dx, y), QColor(card_kit::DIM), 30);
      label_text = label_text || near(image.pixelColor(first + dx, y), QColor(card_kit::TEXT), 30);
    }
  }
  EXPECT_TRUE(key_dim);
  EXPECT_TRUE(label_text);
  EXPECT_EQ(call->key(), QStringLiteral("C"));
}

TEST_F(PracticeTest, ActionButtonShowsThePointerLookAndTheKeyboardRing) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  // A second button gives the focus somewhere to go, so that the tested one can be seen without
  // it.
  auto* other = new ActionButton(QStringLiteral("Fold"), QStringLiteral("F"));
  auto* b = new ActionButton(QStringLiteral("Call 2bb more"), QStringLiteral("C"));
  layout->addWidget(other);
  layout->addWidget(b);
  window.resize(400, 60);
  window.show();
  window.activateWindow();
  // Keyboard focus is given only inside an active window, so being visible is not enough for the
  // ring checks below.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  other->setFocus(Qt::OtherFocusReason);

  QImage image = shot(*b);
  EXPECT_TRUE(near(image.pixelColor(6, 21), QColor(card_kit::PANEL_2)));
  EXPECT_TRUE(near(image.pixelColor(0, 21), QColor(card_kit::LINE), 30));

  // The event is sent directly, so the hover look does not depend on where the real pointer is. No
  // leave event follows, and the later shots are taken without one.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(b, &enter);
  image = shot(*b);
  EXPECT_TRUE(near(image.pixelColor(6, 21), QColor(card_kit::PLAIN_HOVER_BG)));
  EXPECT_TRUE(near(image.pixelColor(0, 21), QColor(card_kit::PLAIN_HOVER_BORDER), 30));

  // A click's focus shows no ring; Tab's does.
  b->setFocus(Qt::MouseFocusReason);
  // Column 1 is where the ring is drawn, just inside the border that was sampled at column 0.
  EXPECT_FALSE(near(shot(*b).pixelColor(1, 21), QColor(card_kit::BLUE), 40));
  // The focus has to leave the button first: setting it again on a widget that already holds it
  // would not deliver the Tab reason.
  other->setFocus(Qt::OtherFocusReason);
  b->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(near(shot(*b).pixelColor(1, 21), QColor(card_kit::BLUE), 40));
}

}  // namespace
}  // namespace quillrake::ui::improve
