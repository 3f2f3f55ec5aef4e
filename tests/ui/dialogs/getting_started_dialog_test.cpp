/*
 * Compares the labels of the getting-started dialog with a table of titles and texts typed out
 * here. The single test walks the scroll area's layout to collect the labels in order, then pairs
 * label 2i with an entry's title and label 2i + 1 with its text. Only after that does it show the
 * dialog, because the wrapped height and the scroll range depend on a finished layout. The click
 * on OK comes last, since it closes the window the earlier checks measure.
 */
#include "ui/dialogs/getting_started_dialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <utility>
#include <vector>

namespace quillrake::ui::dialogs {
namespace {

// The glossary as the player must read it, typed from the agreed texts.
const std::vector<std::pair<QString, QString>> WANT = {
    {"VPIP — Voluntarily Put $ In Pot",
     "How often you play a hand preflop instead of folding for free. Winning regs are typically "
     "around 22-26%. Much higher and you're likely playing too many weak hands; much lower and "
     "you're probably too easy to read (only betting when you have something)."},
    {"PFR — Preflop Raise",
     "How often you raise preflop rather than just calling. Typically 17-21%. The gap between "
     "VPIP and PFR shows how often you enter a pot passively — a small gap means you're "
     "aggressive when you do play; a large one usually means too much limping/calling."},
    {"3-Bet",
     "How often you re-raise someone else's preflop raise. Typically 8-10%. Too low and "
     "opponents can raise you off your blinds for free; too high and you're re-raising with "
     "hands that can't stand the heat when someone re-raises you back."},
    {"Fold to 3-Bet",
     "How often you fold when someone re-raises YOUR opening raise. Typically 50-60%. Much "
     "higher than that and observant opponents will start 3-betting you relentlessly, since "
     "they know you'll fold."},
    {"4-Bet",
     "How often you re-raise again after facing a 3-bet — a much smaller, more polarized range "
     "than your opening range."},
    {"WTSD — Went To Showdown",
     "Of the hands where you saw a flop, how often you make it all the way to showdown. "
     "Typically 26-32%. Very high usually means you're calling too much down to the river "
     "without enough of a hand."},
    {"W$SD — Won $ at Showdown",
     "Of the hands that DO reach showdown, how often you win them. Typically 50-56%. Below that "
     "consistently suggests you're reaching showdown with hands too weak to win."},
    {"WWSF — Won When Saw Flop",
     "Of the hands where you saw a flop, how often you win the pot at all — whether by showdown "
     "or by making everyone else fold. Typically 38-46%."},
    {"C-Bet — Continuation Bet",
     "How often you bet the flop after being the preflop raiser, \"continuing\" your preflop "
     "aggression regardless of whether the flop actually helped you."},
    {"Fold to C-Bet", "How often you fold when facing a continuation bet from the preflop raiser."},
    {"AF — Aggression Factor",
     "The ratio of your bets+raises to your calls (checks aren't counted). Higher means you "
     "tend to bet/raise rather than just call when you do get involved in a pot."},
    {"AFq — Aggression Frequency",
     "What percentage of your non-check actions are bets/raises rather than calls — the same "
     "idea as AF, expressed as a percentage instead of a ratio."},
    {"Steal Attempt",
     "How often you raise first-in from late position (CO/BTN/SB) when nobody has entered the "
     "pot yet, specifically trying to win the blinds uncontested."},
    {"Fold to Steal",
     "How often you fold your blind when facing a steal attempt from late position. Typically "
     "55-65%."},
    {"BB/100",
     "Your win rate in big blinds per 100 hands — the standard way to measure results "
     "independent of what stakes you're playing, so a session at $1/$2 and a session at $5/$10 "
     "can be compared fairly."},
    {"EV BB/100",
     "Like BB/100, but based on your equity at all-in moments rather than what actually "
     "happened afterward — this strips out the short-term luck of who actually won a given "
     "all-in, showing your underlying edge more clearly over a small sample."},
};

// The wording checks need no visible window, so they run first and still report when the platform
// cannot show one.
TEST(GettingStartedDialog, ShowsTheSixteenEntriesInOrderBelowAWrappedIntroduction) {
  GettingStartedDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Getting Started");
  EXPECT_TRUE(dialog.isModal());
  // Read before show(), so this is the size the constructor asked for, not one a window manager
  // may have changed.
  EXPECT_EQ(dialog.size(), QSize(640, 560));

  // The scroll content's labels in layout order: a title, then its text, per entry.
  QLayout* column = dialog.glossary()->widget()->layout();
  std::vector<QLabel*> labels;
  // Spacers and nested layouts have no widget, and qobject_cast turns that null into null again,
  // so they are skipped like any widget that is not a label. Adding another label to this column,
  // even a decorative one, would shift the pairs and fail the count below.
  for (int i = 0; i < column->count(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(column->itemAt(i)->widget())) labels.push_back(label);
  }
  // Sixteen entries make 32 labels. This must be an ASSERT: the loop indexes by WANT, so a shorter
  // label list would be read past its end.
  ASSERT_EQ(labels.size(), 2 * WANT.size());
  // For i = 2 this reads labels 4 and 5, the "3-Bet" title and its text. The streamed index names
  // the entry when a comparison fails.
  for (size_t i = 0; i < WANT.size(); ++i) {
    EXPECT_EQ(labels[2 * i]->text(), WANT[i].first) << i;
    EXPECT_EQ(labels[2 * i + 1]->text(), WANT[i].second) << i;
    EXPECT_TRUE(labels[2 * i + 1]->wordWrap());
    // A title may get its weight from its font or from a style sheet, and either passes. The style
    // sheet is matched as text, so the space after the colon matters.
    EXPECT_TRUE(labels[2 * i]->font().bold() ||
                labels[2 * i]->styleSheet().contains("font-weight: 700"));
  }

  dialog.show();
  // Sizes and the scroll range are not final before the window is exposed, so the test stops here
  // if that does not happen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QLabel* intro = dialog.intro();
  EXPECT_TRUE(intro->text().startsWith("Quillrake tracks every hand your poker client saves"));
  EXPECT_TRUE(
      intro->text().endsWith("Below is what the stats you'll see everywhere actually mean."));
  // Three line heights are the lower bound: with a line spacing of 16 pixels the label must be at
  // least 48 high. A label that failed to wrap would be about one line high.
  EXPECT_GE(intro->height(), 3 * intro->fontMetrics().lineSpacing());  // wrapped, not cut
  // At the initial width of 640 the introduction may take up to 600 pixels, which leaves 40 for
  // the margins of both sides together.
  EXPECT_LE(intro->width(), dialog.width() - 40);
  // A maximum of 0 would mean that the whole glossary fits its viewport and there is nothing to
  // scroll.
  EXPECT_GT(dialog.glossary()->verticalScrollBar()->maximum(), 0);  // the glossary scrolls

  auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  ASSERT_NE(ok, nullptr);
  // click() emits the signal synchronously, so the result can be read on the next line without
  // running an event loop.
  ok->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace quillrake::ui::dialogs
