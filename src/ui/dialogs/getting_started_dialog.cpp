/*
 * Builds a modal window that explains poker statistics from a constant table, with no input to
 * read and no result beyond closing. The constructor does all the work: it stacks an introduction,
 * a scroll area and an OK button in one vertical layout, and turns each table row into two labels
 * inside the scroll area. The introduction and the scroll area are kept as members so that the
 * header's getters can hand them out. Changing what is explained means editing the table, since
 * the loop that draws it knows nothing about individual entries.
 */
#include "ui/dialogs/getting_started_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "ui/kit/theme.h"

namespace quillrake::ui::dialogs {

namespace {

// One glossary row. Both pointers refer to string literals, which live as long as the program, so
// nothing here needs freeing.
struct GlossaryEntry {
  const char* title;
  const char* text;
};

// The order here is the order on screen. The size is written out and must follow the rows: a
// seventeenth row with 16 left in place does not compile, while a removed row leaves a last entry
// of null pointers, which would show as a pair of empty labels.
constexpr std::array<GlossaryEntry, 16> GLOSSARY = {{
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
}};

}  // namespace

// Widgets are created in display order, because the vertical layout places them in the order they
// are added. The layout is installed on the dialog, so the widgets added to it become the dialog's
// children and are deleted with it.
GettingStartedDialog::GettingStartedDialog(QWidget* parent) : QDialog(parent) {
  setStyleSheet(kit::STYLE);
  setWindowTitle(QStringLiteral("Getting Started"));
  setModal(true);
  resize(640, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);

  intro_ = kit::lbl(
      QStringLiteral(
          "Quillrake tracks every hand your poker client saves and turns it into stats across "
          "four tabs: Overview (your results over time), Sessions (a detailed hand-by-hand "
          "grid), Stats (your own game broken down by position, with auto-detected leaks), and "
          "Population (how any opponent you've played actually plays). Below is what the stats "
          "you'll see everywhere actually mean."),
      13);
  // Without wrapping, the label would ask for the width of the whole paragraph on one line and
  // stretch the window.
  intro_->setWordWrap(true);
  layout->addWidget(intro_);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the width of the viewport, so the wrapped texts break at the window's
  // edge and only vertical scrolling is needed.
  scroll_->setWidgetResizable(true);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
  // Created without a parent; the scroll area takes ownership in setWidget() below.
  auto* content = new QWidget();
  // The name exists for the style rule on the next line. A rule without a selector would also
  // reach the labels inside this widget.
  content->setObjectName(QStringLiteral("glossaryContent"));
  content->setStyleSheet(QStringLiteral("#glossaryContent { background: transparent; }"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  for (const GlossaryEntry& entry : GLOSSARY) {
    // The texts hold characters outside ASCII, such as the long dash, so they are decoded as
    // UTF-8. Each entry adds a title and then a text, so entry i sits at layout positions 2i and
    // 2i + 1: "3-Bet", entry 2, has its title at 4 and its text at 5.
    column->addWidget(kit::lbl(QString::fromUtf8(entry.title), 13, kit::TEXT, true));
    QLabel* text = kit::lbl(QString::fromUtf8(entry.text), 12, kit::TEXT, false, true);
    text->setWordWrap(true);
    column->addWidget(text);
  }
  // Takes up spare height below the last entry, so a tall window does not spread the rows apart.
  column->addStretch(1);
  // Comes after the layout is set and filled, as QScrollArea requires; a layout added to the
  // content later would leave it invisible.
  scroll_->setWidget(content);
  scroll_->viewport()->setAutoFillBackground(false);
  // The stretch factor gives extra window height to the glossary, not to the introduction or the
  // button.
  layout->addWidget(scroll_, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

}  // namespace quillrake::ui::dialogs
