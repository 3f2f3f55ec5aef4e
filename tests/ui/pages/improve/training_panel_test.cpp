// The practice panel: its four screens and their keys, the focus after every redraw, the texts
// of a decision and an answer, the summary, and what reaches the owner through the callbacks.
#include "ui/pages/improve/training_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "practice_fixture.h"
#include "ui/pages/improve/action_button.h"
#include "ui/pages/improve/card_kit/css_button.h"
#include "ui/pages/improve/card_kit/css_text.h"
#include "ui/pages/improve/card_kit/palette.h"
#include "ui/pages/improve/card_kit/pill.h"
#include "ui/pages/improve/card_kit/tiles.h"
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

// Fold is occasional, call the main play, 3-bet also played.
constexpr coaching::ActionMix MIXED{0.1, 0.6, 0.3};
// Fold is never played.
constexpr coaching::ActionMix NO_FOLD{0.02, 0.7, 0.28};

// findChildren walks the whole widget tree and includes hidden widgets, so a text counts as soon
// as its widget exists, before anything is shown. The order is that of the tree, which the intro's
// exact list relies on.
QStringList texts(const QWidget& w) {
  QStringList out;
  for (const card_kit::CssText* t : w.findChildren<card_kit::CssText*>()) out << t->text();
  return out;
}

// Like texts(), in tree order, so a comparison with a list checks which buttons there are and also
// their sequence.
QStringList button_texts(const QWidget& w) {
  QStringList out;
  for (const card_kit::CssButton* b : w.findChildren<card_kit::CssButton*>()) out << b->text();
  return out;
}

// The label must match in full. The null result for a missing button is used too: some tests
// assert on it, and others click only if the button is there.
card_kit::CssButton* button(const QWidget& w, const QString& label) {
  for (card_kit::CssButton* b : w.findChildren<card_kit::CssButton*>()) {
    if (b->text() == label) return b;
  }
  return nullptr;
}

// Matches by prefix, so a test can find a line without knowing its end; null says that no text
// starts this way, which the summary tests use to prove a line absent.
const card_kit::CssText* text_starting(const QWidget& w, const QString& start) {
  for (const card_kit::CssText* t : w.findChildren<card_kit::CssText*>()) {
    if (t->text().startsWith(start)) return t;
  }
  return nullptr;
}

/// What the owner heard, in order.
struct Owner {
  // Holds the session callbacks only. The two view callbacks write to grids and hands instead, so
  // opening a view never shows up in this order.
  std::vector<std::string> calls;
  // The number, the hand, the chosen action and the grade, as handed to on_answer.
  std::vector<std::tuple<int, std::string, std::string, std::string>> answers;
  std::vector<std::string> shown_at_call;  ///< the panel's state when each callback ran
  std::vector<std::string> grids;
  std::vector<std::string> hands;
  // Set by the test after the panel is built, since the panel needs the options first. While it is
  // null, heard() notes "?" as the state.
  TrainingPanel* panel = nullptr;

  // Adds to both lists together, so shown_at_call[i] is the panel's state during calls[i]. Reading
  // it inside the callback is what tells whether the owner was called before or after the screen
  // changed.
  void heard(const char* what) {
    calls.emplace_back(what);
    shown_at_call.push_back(panel != nullptr ? panel->state() : std::string("?"));
  }

  // The callbacks keep a pointer to this Owner, so it must stay in place and outlive the calls;
  // the tests declare it before the panel. Without views, open_grid and open_hands stay unset.
  TrainingPanelOptions options(bool views = false) {
    TrainingPanelOptions o{
        .on_start = [this] { heard("start"); },
        .on_answer =
            [this](int seq, const coaching::Spot& s, const std::string& chosen,
                   const std::string& grade) {
              heard("answer");
              answers.emplace_back(seq, s.hand, chosen, grade);
            },
        .on_finish = [this] { heard("finish"); },
        .on_done = [this] { heard("done"); },
        .on_again = [this] { heard("again"); },
    };
    if (views) {
      o.open_grid = [this](const coaching::Spot& s) { grids.push_back(s.hand); };
      o.open_hands = [this](const coaching::Spot& s) { hands.push_back(s.hand); };
    }
    return o;
  }
};

// Two are the fewest that show both ways on from an answer: the first leads to another decision,
// the second to the summary.
std::vector<coaching::Spot> two_spots() {
  return {spot("BB", "BTN", "K9o", MIXED), spot("SB", "CO", "QQ", MIXED)};
}

// ---- the screens' keys -----------------------------------------------------------------------

struct KeyCase {
  const char* name;
  // "last_answer" is a name of this table only: the answer screen of the second spot, where the
  // panel's own state is still "answer".
  const char* from;  // the state the panel is brought to
  int key;
  Qt::KeyboardModifiers modifiers;
  const char* to;
  // The index after the key. On the summary it is 2, one past the last of the two spots.
  size_t index;
  bool taken;        // accepted by the panel; otherwise left to Qt's default handling
  const char* call;  // what the owner heard, or empty
};
// GoogleTest finds this by its name and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PanelKeys : public PracticeTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PanelKeys, EachScreenAnswersOnlyItsOwnKeys) {
  const KeyCase& c = GetParam();
  Owner owner;
  TrainingPanel panel(QStringLiteral("Folding too much"), {}, two_spots(), owner.options());
  const std::string from = c.from;
  // The steps build on each other: each later screen needs the earlier ones passed first. For
  // "last_answer" the panel starts, answers, goes on and answers again; "summary" takes one step
  // more.
  if (from != "intro") panel.start();
  if (from != "intro" && from != "decision") panel.choose("call");
  if (from == "last_answer" || from == "summary") {
    panel.next();
    panel.choose("call");
  }
  if (from == "summary") panel.next();
  ASSERT_EQ(panel.state(), from == "last_answer" ? "answer" : from);
  // The setup's own callbacks are left out of the comparison below. From "last_answer", for
  // example, start and two answers were heard already, and only "finish" may follow.
  const size_t calls_before = owner.calls.size();

  // The event goes straight to the panel, so neither a shown window nor the focus is needed here.
  // It is kept in a variable because its accepted flag is read afterwards: a key event starts out
  // accepted, and QWidget's default handler ignores it.
  QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
  QApplication::sendEvent(&panel, &press);

  EXPECT_EQ(panel.state(), c.to);
  EXPECT_EQ(panel.index(), c.index);
  EXPECT_EQ(press.isAccepted(), c.taken);
  const std::vector<std::string> heard(owner.calls.begin() + static_cast<long>(calls_before),
                                       owner.calls.end());
  // An empty name in the table stands for no callback at all, not for a callback with an empty
  // name.
  EXPECT_EQ(heard, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
}

constexpr auto NONE = Qt::NoModifier;
// Each screen has rows for keys it takes and for keys it must leave alone. The keypad's Enter
// arrives with KeypadModifier and a capital R with Shift, and both still count, whereas Ctrl+R
// must pass through. Going on from the first answer calls nobody, so those rows expect an empty
// call.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelKeys,
    ::testing::Values(
        KeyCase{"intro_return_starts", "intro", Qt::Key_Return, NONE, "decision", 0, true, "start"},
        KeyCase{"intro_enter_starts", "intro", Qt::Key_Enter, Qt::KeypadModifier, "decision", 0,
                true, "start"},
        KeyCase{"intro_space_nothing", "intro", Qt::Key_Space, NONE, "intro", 0, false, ""},
        KeyCase{"intro_f_nothing", "intro", Qt::Key_F, NONE, "intro", 0, false, ""},
        KeyCase{"decision_f_folds", "decision", Qt::Key_F, NONE, "answer", 0, true, "answer"},
        KeyCase{"decision_c_calls", "decision", Qt::Key_C, NONE, "answer", 0, true, "answer"},
        KeyCase{"decision_shift_r_raises", "decision", Qt::Key_R, Qt::ShiftModifier, "answer", 0,
                true, "answer"},
        KeyCase{"decision_n_nothing", "decision", Qt::Key_N, NONE, "decision", 0, false, ""},
        KeyCase{"decision_return_nothing", "decision", Qt::Key_Return, NONE, "decision", 0, false,
                ""},
        KeyCase{"decision_space_nothing", "decision", Qt::Key_Space, NONE, "decision", 0, false,
                ""},
        KeyCase{"decision_ctrl_r_is_the_windows", "decision", Qt::Key_R, Qt::ControlModifier,
                "decision", 0, false, ""},
        KeyCase{"answer_return_next", "answer", Qt::Key_Return, NONE, "decision", 1, true, ""},
        KeyCase{"answer_enter_next", "answer", Qt::Key_Enter, Qt::KeypadModifier, "decision", 1,
                true, ""},
        KeyCase{"answer_n_next", "answer", Qt::Key_N, NONE, "decision", 1, true, ""},
        KeyCase{"answer_space_next", "answer", Qt::Key_Space, NONE, "decision", 1, true, ""},
        KeyCase{"last_answer_return_finishes", "last_answer", Qt::Key_Return, NONE, "summary", 2,
                true, "finish"},
        KeyCase{"answer_f_nothing", "answer", Qt::Key_F, NONE, "answer", 0, false, ""},
        KeyCase{"summary_return_nothing", "summary", Qt::Key_Return, NONE, "summary", 2, false, ""},
        KeyCase{"summary_n_nothing", "summary", Qt::Key_N, NONE, "summary", 2, false, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The keys reach the panel without a click: every redraw gives it the focus, and a key the
// focused button does not use goes on to the panel.
TEST_F(PracticeTest, KeysDriveAWholeSessionFromTheFocus) {
  // Unlike the table above, this test needs a real, active window, as it checks where the focus
  // lies and sends each key there.
  Owner owner;
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* panel =
      new TrainingPanel(QStringLiteral("Folding too much"), {}, two_spots(), owner.options(true));
  owner.panel = panel;
  column->addWidget(panel);
  window.resize(726, 600);
  window.show();
  window.activateWindow();
  // QApplication::focusWidget() is null as long as none of the program's windows is active, so the
  // focus checks have to wait for this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(QApplication::focusWidget(), panel);

  // A click on "Start" focuses the button; the decision screen takes the focus back.
  QTest::mouseClick(button(*panel, QStringLiteral("Start")), Qt::LeftButton);
  ASSERT_EQ(panel->state(), "decision");
  EXPECT_EQ(QApplication::focusWidget(), panel);

  // The key goes to whichever widget has the focus, as a typed one would. Sent to the panel
  // directly, it would pass even if a redraw had lost the focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_R);
  ASSERT_EQ(panel->state(), "answer");
  EXPECT_EQ(QApplication::focusWidget(), panel);

  // Tab onto "Next", then N: the button leaves the key to the panel.
  // Widgets added to a shown layout show from the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return button(*panel, QStringLiteral("Next"))->isVisible(); }));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // Makes sure that Tab really left the panel; otherwise the N below would prove nothing about a
  // button passing keys on.
  ASSERT_NE(QApplication::focusWidget(), panel);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
  ASSERT_EQ(panel->state(), "decision");
  EXPECT_EQ(panel->index(), 1u);
  EXPECT_EQ(QApplication::focusWidget(), panel);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F);
  // F has just answered the second and last spot, so Space goes on to the summary instead of
  // another decision.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(panel->state(), "summary");
  EXPECT_EQ(QApplication::focusWidget(), panel);
  // The step from the first answer to the second spot is missing here because it has no callback.
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"start", "answer", "answer", "finish"}));
}

// ---- calls and their order -------------------------------------------------------------------

TEST_F(PracticeTest, StepsOutsideTheirScreenDoNothing) {
  Owner owner;
  TrainingPanel panel(QStringLiteral("t"), {}, two_spots(), owner.options());
  owner.panel = &panel;
  // The panel is still on the intro, where there is no spot to answer and no answer to go on from;
  // both calls must return without a change or a callback.
  panel.choose("fold");
  panel.next();
  EXPECT_EQ(panel.state(), "intro");
  panel.start();
  // The second start comes on the decision screen and must not report a second session to the
  // owner.
  panel.start();
  panel.next();
  panel.choose("check");  // not an answer
  EXPECT_EQ(panel.state(), "decision");
  // Only this first answer counts. The "call" after it arrives on the answer screen, so it must
  // neither replace the fold nor reach the owner.
  panel.choose("fold");
  panel.choose("call");
  panel.start();
  EXPECT_EQ(panel.state(), "answer");
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"start", "answer"}));
  ASSERT_EQ(panel.answers().size(), 1u);
  EXPECT_EQ(panel.answers()[0].action, "fold");
  // MIXED folds with a share of 0.1, which is graded as occasional.
  EXPECT_EQ(panel.answers()[0].band, "occasional");
}

// Plays a whole session with a known result: 2 misses, 2 close answers and 8 good ones. From it
// the test checks the progress texts, the numbering, the time of each callback and the tiles.
TEST_F(PracticeTest, TwelveAnswersFinishOnceBeforeTheSummary) {
  Owner owner;
  std::vector<coaching::Spot> spots;
  const char* hands[12] = {"K9o", "QJo", "A5s", "T9s", "77", "KTs",
                           "98s", "J9s", "A8o", "K7s", "55", "QTs"};
  // Only the first two spots never fold in the solver's mix, so the same answer, "fold", is a miss
  // there and merely close on the next two.
  for (int i = 0; i < 12; ++i)
    spots.push_back(spot("BB", "BTN", hands[i], i < 2 ? NO_FOLD : MIXED));
  TrainingPanel panel(QStringLiteral("t"), {}, spots, owner.options());
  owner.panel = &panel;
  panel.start();
  // Folds at 0, 1 (misses), 2 and 3 (close); calls at 4 to 11 (good).
  for (size_t i = 0; i < 12; ++i) {
    ASSERT_EQ(panel.state(), "decision");
    panel.choose(i < 4 ? "fold" : "call");
    ASSERT_EQ(panel.state(), "answer");
    // The main button names the step it takes, so its label changes on the last spot.
    const QString primary = i == 11 ? QStringLiteral("See the summary") : QStringLiteral("Next");
    ASSERT_NE(button(panel, primary), nullptr) << i;
    // value(0) gives an empty string if no text matches, so a missing counter fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(texts(panel).filter(QStringLiteral(" / 12")).value(0),
              QString::number(static_cast<int>(i + 1)) + QStringLiteral(" / 12"));
    // The last step is left out so that the click below can take it and the count of "finish" can
    // be checked on both sides of it.
    if (i < 11) panel.next();
  }
  // The twelfth answer alone must not finish the session; only leaving its screen does.
  EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), "finish"), 0);
  QTest::mouseClick(button(panel, QStringLiteral("See the summary")), Qt::LeftButton);

  EXPECT_EQ(panel.state(), "summary");
  EXPECT_EQ(std::count(owner.calls.begin(), owner.calls.end(), "finish"), 1);
  ASSERT_EQ(owner.answers.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    // The number given to the owner counts from 1, one more than the spot's index.
    EXPECT_EQ(std::get<0>(owner.answers[static_cast<size_t>(i)]), i + 1);
    EXPECT_EQ(std::get<1>(owner.answers[static_cast<size_t>(i)]), hands[i]);
  }
  // Answers 0, 2 and 4 stand for the three kinds of answer in this session: a fold that is never
  // played, an occasional fold and a call as the main play.
  EXPECT_EQ(std::get<3>(owner.answers[0]), "not_played");
  EXPECT_EQ(std::get<3>(owner.answers[2]), "occasional");
  EXPECT_EQ(std::get<3>(owner.answers[4]), "main");
  // Every callback ran before its screen showed: answers on the decision, the finish on the
  // last answer.
  EXPECT_EQ(owner.shown_at_call.front(), "intro");
  // Entry 0 is the start, entries 1 to 12 are the answers and the last one is the finish.
  EXPECT_EQ(owner.shown_at_call[1], "decision");
  EXPECT_EQ(owner.shown_at_call.back(), "answer");

  const auto* tiles = panel.findChild<card_kit::Tiles*>();
  ASSERT_NE(tiles, nullptr);
  ASSERT_EQ(tiles->tiles().size(), 3u);
  // Calls at 4 to 11 make 8, folds at 2 and 3 make 2 close ones, and folds at 0 and 1 make 2 to
  // revisit.
  EXPECT_EQ(tiles->tiles()[0].value, QStringLiteral("8"));
  EXPECT_EQ(tiles->tiles()[1].value, QStringLiteral("2"));
  EXPECT_EQ(tiles->tiles()[2].value, QStringLiteral("2"));
  // Each answer belongs to exactly one tile, so the three numbers must add up to the session's
  // length.
  int sum = 0;
  for (const card_kit::Tile& t : tiles->tiles()) sum += t.value.toInt();
  EXPECT_EQ(sum, 12);
  EXPECT_TRUE(texts(panel).contains(QStringLiteral("PRACTICE SESSION \u00b7 12 DECISIONS")));
}

// ---- the intro -------------------------------------------------------------------------------

TEST_F(PracticeTest, IntroShowsTitleLinesAndItsTwoButtons) {
  // Checks the intro as built, without showing it: the panel's own settings, then its texts and
  // buttons in order, then the button that declines.
  Owner owner;
  TrainingPanel panel(QStringLiteral("Folding too much facing an open (BB vs BTN)"),
                      {QStringLiteral("First line."), QStringLiteral("Second line.")}, two_spots(),
                      owner.options());
  owner.panel = &panel;
  EXPECT_EQ(panel.objectName(), QStringLiteral("trainingPanel"));
  EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(panel.focusPolicy(), Qt::StrongFocus);
  auto* layout = qobject_cast<QVBoxLayout*>(panel.layout());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->spacing(), 10);
  // The panel adds no margins, so its card takes the full width the owner's layout gives it.
  EXPECT_EQ(layout->contentsMargins(), QMargins());
  EXPECT_EQ(layout->count(), 2);  // the card and a stretch
  EXPECT_EQ(texts(panel),
            (QStringList{QStringLiteral("TRAIN THIS LEAK"),
                         QStringLiteral("Folding too much facing an open (BB vs BTN)"),
                         QStringLiteral("First line."), QStringLiteral("Second line.")}));
  EXPECT_EQ(button_texts(panel), (QStringList{QStringLiteral("Start"), QStringLiteral("Not now")}));
  EXPECT_TRUE(button(panel, QStringLiteral("Start"))->primary());
  EXPECT_FALSE(button(panel, QStringLiteral("Not now"))->primary());

  // Declining only tells the owner through on_done. The panel does not close or change its screen,
  // so removing it is left to the owner.
  QTest::mouseClick(button(panel, QStringLiteral("Not now")), Qt::LeftButton);
  EXPECT_EQ(owner.calls, std::vector<std::string>{"done"});
  EXPECT_EQ(panel.state(), "intro");
}

TEST(TrainingPanelArgs, ASessionNeedsASpot) {
  // The empty third argument is the list of spots. It is refused in the constructor, so the
  // panel's later steps can count on a first spot.
  EXPECT_THROW(TrainingPanel(QStringLiteral("t"), {}, {}), std::invalid_argument);
}

// ---- the decision screen: four matchups ------------------------------------------------------

struct MatchupCase {
  const char* seat;
  const char* opener;
  std::vector<const char*> seats;  // "label: action" in SEATS order
  const char* situation;
  const char* call;
  const char* raise;
  const char* progress;
};
// Names the matchup in a failure, as the struct holds pointers and a vector that would print as
// bytes.
void PrintTo(const MatchupCase& c, std::ostream* os) { *os << c.seat << " vs " << c.opener; }

class DecisionScreen : public PracticeTest, public ::testing::WithParamInterface<MatchupCase> {};

TEST_P(DecisionScreen, ShowsWhatTheSeatSeesAndWhatEachAnswerCosts) {
  const MatchupCase& c = GetParam();
  // No options are passed, so this also runs the panel with every callback unset; start() must
  // cope with that.
  TrainingPanel panel(QStringLiteral("t"), {}, {spot(c.seat, c.opener, "K9o", MIXED)});
  panel.start();

  const auto* strip = panel.findChild<SeatStrip*>();
  ASSERT_NE(strip, nullptr);
  QStringList seats;
  // Joins label and action into the form the table uses, so one list comparison covers the seats'
  // order, names and actions.
  for (const SeatStrip::SeatState& s : strip->states()) seats << s.label + ": " + s.action;
  QStringList expected;
  for (const char* s : c.seats) expected << QString::fromUtf8(s);
  EXPECT_EQ(seats, expected);

  // The panel's texts are printed on a failure, since a plain "false" would not show how the
  // sentence differs.
  EXPECT_TRUE(texts(panel).contains(QString::fromUtf8(c.situation)))
      << texts(panel).join('|').toStdString();
  EXPECT_TRUE(texts(panel).contains(QString::fromUtf8(c.progress)));
  EXPECT_TRUE(texts(panel).contains(QStringLiteral("1 / 1")));
  // The three buttons are found by object name, because the call and raise texts change with the
  // matchup.
  const auto* fold = panel.findChild<ActionButton*>(QStringLiteral("action_fold"));
  const auto* call = panel.findChild<ActionButton*>(QStringLiteral("action_call"));
  const auto* raise = panel.findChild<ActionButton*>(QStringLiteral("action_raise"));
  // The comparisons below read through all three pointers, so a missing button has to end the test
  // here.
  ASSERT_TRUE(fold && call && raise);
  EXPECT_EQ(fold->text() + ' ' + fold->key(), QStringLiteral("Fold F"));
  EXPECT_EQ(call->text() + ' ' + call->key(), QString::fromUtf8(c.call) + QStringLiteral(" C"));
  EXPECT_EQ(raise->text() + ' ' + raise->key(), QString::fromUtf8(c.raise) + QStringLiteral(" R"));
}

// The amounts follow from the open and the blinds. Against 2.5bb the pot is 2.5 + 0.5 + 1 = 4bb;
// the big blind owes 2.5 - 1 = 1.5bb and the small blind 2.5 - 0.5 = 2bb. Against 2.3bb the pot is
// 3.8bb and the big blind owes 1.3bb. The button has nothing in yet, so its call is the whole
// 2.3bb and the label has no "more".
INSTANTIATE_TEST_SUITE_P(
    FourMatchups, DecisionScreen,
    ::testing::Values(MatchupCase{"BB",
                                  "BTN",
                                  {"UTG: fold", "MP: fold", "CO: fold", "BTN: raise 2.5bb",
                                   "SB: fold", "BB \u00b7 you: to act"},
                                  "BTN opens to 2.5bb. Everyone folds to you in the big blind.",
                                  "Call 1.5bb more",
                                  "3-bet to 13bb",
                                  "100bb effective \u00b7 pot 4bb"},
                      MatchupCase{"SB",
                                  "BTN",
                                  {"UTG: fold", "MP: fold", "CO: fold", "BTN: raise 2.5bb",
                                   "SB \u00b7 you: to act", "BB: blind 1bb"},
                                  "BTN opens to 2.5bb. You're next, in the small blind.",
                                  "Call 2bb more",
                                  "3-bet to 12bb",
                                  "100bb effective \u00b7 pot 4bb"},
                      MatchupCase{"BTN",
                                  "CO",
                                  {"UTG: fold", "MP: fold", "CO: raise 2.3bb",
                                   "BTN \u00b7 you: to act", "SB: blind 0.5bb", "BB: blind 1bb"},
                                  "CO opens to 2.3bb. You're next, on the button.",
                                  "Call 2.3bb",
                                  "3-bet to 7.5bb",
                                  "100bb effective \u00b7 pot 3.8bb"},
                      MatchupCase{"BB",
                                  "CO",
                                  {"UTG: fold", "MP: fold", "CO: raise 2.3bb", "BTN: fold",
                                   "SB: fold", "BB \u00b7 you: to act"},
                                  "CO opens to 2.3bb. Everyone folds to you in the big blind.",
                                  "Call 1.3bb more",
                                  "3-bet to 13.5bb",
                                  "100bb effective \u00b7 pot 3.8bb"}),
    [](const auto& p) { return std::string(p.param.seat) + "_vs_" + p.param.opener; });

TEST_F(PracticeTest, DecisionDealsTheCardsOfItsPlaceInTheSession) {
  // Four copies of one spot, so a change of suits can come only from the place in the session.
  std::vector<coaching::Spot> spots(4, spot("BB", "BTN", "K9o", MIXED));
  TrainingPanel panel(QStringLiteral("t"), {}, spots);
  panel.start();
  ASSERT_NE(panel.findChild<HoleCards*>(), nullptr);
  EXPECT_EQ(panel.findChild<HoleCards*>()->faces(), (CardFaces{{{'K', 'c'}, {'9', 's'}}}));
  // Three answered spots bring the panel from index 0 to index 3.
  for (int i = 0; i < 3; ++i) {
    panel.choose("call");
    panel.next();
  }
  ASSERT_EQ(panel.index(), 3u);
  // The old screen's widgets are gone at once, not only after the event loop ran.
  ASSERT_EQ(panel.findChildren<HoleCards*>().size(), 1);
  // The ranks stay K and 9, while the suits differ from those dealt at index 0.
  EXPECT_EQ(panel.findChild<HoleCards*>()->faces(), (CardFaces{{{'K', 'h'}, {'9', 'c'}}}));
}

TEST_F(PracticeTest, AnswerButtonsShareTheColumnWidth) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  auto* panel = new TrainingPanel(QStringLiteral("t"), {}, two_spots());
  column->addWidget(panel);
  // With the layout's margins at zero, the panel gets the window's full 726 px, which the width
  // below is computed from.
  window.resize(726, 500);
  panel->start();
  window.show();
  // The layout sets the buttons' final widths when the window is shown, so measuring waits until
  // it is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto* fold = panel->findChild<ActionButton*>(QStringLiteral("action_fold"));
  const auto* call = panel->findChild<ActionButton*>(QStringLiteral("action_call"));
  const auto* raise = panel->findChild<ActionButton*>(QStringLiteral("action_raise"));
  ASSERT_TRUE(fold && call && raise);
  // 726 less the card's 17 px sides, less two 8 px gaps, in three.
  EXPECT_NEAR(fold->width(), (726 - 34 - 16) / 3.0, 1.0);
  EXPECT_NEAR(call->width(), fold->width(), 1.0);
  EXPECT_NEAR(raise->width(), fold->width(), 1.0);
  EXPECT_EQ(fold->height(), 42);
}

// ---- the answer screen -----------------------------------------------------------------------

TEST_F(PracticeTest, AnswerShowsTheGradeTheMixAndTheRecord) {
  // Three folds and nothing else, with a date and three hand ids; the sentence about "all 3 times"
  // and its date are made from this.
  coaching::Record record{3, 0, 0, "2024-03-05T21:14:09", {"h1", "h2", "h3"}};
  // A second spot follows, so the answer screen counts "1 / 2" and offers "Next" instead of the
  // summary.
  TrainingPanel panel(
      QStringLiteral("t"), {},
      {spot("BB", "BTN", "K9o", NO_FOLD, "leak", record), spot("BB", "BTN", "QJo", MIXED)});
  panel.start();
  panel.choose("fold");
  const QString grade = QStringLiteral("Fold: the solver doesn't play this");
  const card_kit::CssText* line = text_starting(panel, grade);
  ASSERT_NE(line, nullptr);
  // A single run means that the whole grade line has one colour and weight, so checking run 0
  // checks all of it.
  ASSERT_EQ(line->runs().size(), 1u);
  EXPECT_EQ(line->runs()[0].color, QString::fromLatin1(card_kit::RED));
  EXPECT_EQ(line->runs()[0].font.weight(), 700);
  EXPECT_DOUBLE_EQ(line->line_height(), 26.0);

  const QStringList shown = texts(panel);
  EXPECT_TRUE(shown.contains(QStringLiteral("1 / 2")));
  ASSERT_NE(panel.findChild<card_kit::Pill*>(), nullptr);
  EXPECT_EQ(panel.findChild<card_kit::Pill*>()->shown(), QStringLiteral("Practice"));
  EXPECT_EQ(panel.findChild<card_kit::Pill*>()->color(), QString::fromLatin1(card_kit::GREEN));
  EXPECT_NE(panel.findChild<FreqBar*>(), nullptr);
  // Only the start is compared: this checks the seats, the open's size and the wording, not the
  // share that follows.
  EXPECT_NE(text_starting(panel, QStringLiteral("BB vs BTN (2.5bb open): the solver continues ")),
            nullptr);
  EXPECT_TRUE(shown.contains(
      QStringLiteral("Your hands: you folded K9o here all 3 times (last 5 Mar 2024).")));
  EXPECT_TRUE(shown.contains(QStringLiteral(
      "Folding hands the solver continues with is the pattern behind your finding.")));
  // Neither view callback is set, so no other button may appear, although the record has hands to
  // show.
  EXPECT_EQ(button_texts(panel), QStringList{QStringLiteral("Next")});
}

struct GradeCase {
  const char* chosen;
  const char* line;
  const char* color;
};
void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.chosen; }

class GradeLine : public PracticeTest, public ::testing::WithParamInterface<GradeCase> {};

// The same spot is answered in three ways, so only the chosen action decides the wording and the
// colour.
TEST_P(GradeLine, IsColouredByItsBand) {
  const GradeCase& c = GetParam();
  // Fold the most played: main; call 0.35: also; 3-bet 0.07: occasional.
  TrainingPanel panel(QStringLiteral("t"), {}, {spot("BB", "BTN", "K9o", {0.58, 0.35, 0.07})});
  panel.start();
  panel.choose(c.chosen);
  const card_kit::CssText* line = text_starting(panel, QString::fromUtf8(c.line));
  ASSERT_NE(line, nullptr);
  // The search above matched only the start; this makes sure that nothing follows it.
  EXPECT_EQ(line->text(), QString::fromUtf8(c.line));
  EXPECT_EQ(line->runs()[0].color, QString::fromLatin1(c.color));
}

// The main play and one also played share the green; only the occasional one turns amber.
INSTANTIATE_TEST_SUITE_P(
    Bands, GradeLine,
    ::testing::Values(GradeCase{"fold", "Fold: the solver's main play", card_kit::GREEN},
                      GradeCase{"call", "Call: also played by the solver", card_kit::GREEN},
                      GradeCase{"raise", "3-bet: played occasionally", card_kit::AMBER}),
    [](const auto& p) { return std::string(p.param.chosen); });

struct ViewsCase {
  const char* name;
  // Whether the owner gives the callback for this view.
  bool grid;
  bool hands;
  // How often the record says the hand was folded. The hands button needs a number above 0 as well
  // as its callback.
  long long recorded;
  std::vector<const char*> buttons;
};
void PrintTo(const ViewsCase& c, std::ostream* os) { *os << c.name; }

class AnswerViews : public PracticeTest, public ::testing::WithParamInterface<ViewsCase> {};

TEST_P(AnswerViews, OfferOnlyTheViewsGiven) {
  const ViewsCase& c = GetParam();
  Owner owner;
  TrainingPanelOptions options = owner.options(true);
  // An empty function is how an owner says that it has no such view.
  if (!c.grid) options.open_grid = nullptr;
  if (!c.hands) options.open_hands = nullptr;
  TrainingPanel panel(QStringLiteral("t"), {},
                      {spot("BB", "BTN", "K9o", MIXED, "boundary", {c.recorded, 0, 0, "", {}})},
                      options);
  panel.start();
  panel.choose("call");
  QStringList expected;
  for (const char* b : c.buttons) expected << QString::fromUtf8(b);
  // The order counts too: the main button comes first, then the range, then the hands.
  EXPECT_EQ(button_texts(panel), expected);
  // In the cases without this button there is nothing to click, and the list above has already
  // judged whether it should be there.
  if (card_kit::CssButton* b = button(panel, QStringLiteral("See the full range")))
    QTest::mouseClick(b, Qt::LeftButton);
  if (card_kit::CssButton* b = button(panel, QStringLiteral("Your 7 hands")))
    QTest::mouseClick(b, Qt::LeftButton);
  // Each view callback gets the spot on the screen, and is heard once at most, as each button is
  // clicked once.
  EXPECT_EQ(owner.grids, c.grid ? std::vector<std::string>{"K9o"} : std::vector<std::string>{});
  EXPECT_EQ(owner.hands, c.hands && c.recorded > 0 ? std::vector<std::string>{"K9o"}
                                                   : std::vector<std::string>{});
  // Looking at a view is no step of the session, so the answer stays up.
  EXPECT_EQ(panel.state(), "answer");
}

// With 7 recorded folds the callbacks alone decide which buttons show. The row with 0 has the
// callback but no hands, and the button must stay away.
INSTANTIATE_TEST_SUITE_P(
    Table, AnswerViews,
    ::testing::Values(
        ViewsCase{"neither", false, false, 7, {"See the summary"}},
        ViewsCase{"hands_of_seven", false, true, 7, {"See the summary", "Your 7 hands"}},
        ViewsCase{"hands_without_a_record", false, true, 0, {"See the summary"}},
        ViewsCase{"grid", true, false, 7, {"See the summary", "See the full range"}},
        ViewsCase{
            "both", true, true, 7, {"See the summary", "See the full range", "Your 7 hands"}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- the solver's mix ------------------------------------------------------------------------

TEST_F(PracticeTest, AnAlmostCertainFoldLabelsOnlyItsWideSegment) {
  // The shares are fold, call and 3-bet. At 600 px they give 0.98 * 600 = 588 px, 12 px and
  // nothing, and the action with no share gets no segment at all.
  const coaching::ActionMix mix{0.98, 0.02, 0.0};
  FreqBar bar(mix);
  EXPECT_EQ(bar.height(), 26);
  const std::vector<FreqBar::Segment> segments = bar.segments(600);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].action, "fold");
  EXPECT_DOUBLE_EQ(segments[0].width, 588.0);
  // The width follows the exact share of 0.98 while the label shows ~95%, so the label must not be
  // used to work out the width.
  EXPECT_EQ(segments[0].label, QStringLiteral("Fold ~95%"));
  EXPECT_EQ(segments[1].action, "call");
  EXPECT_DOUBLE_EQ(segments[1].x, 588.0);
  EXPECT_NEAR(segments[1].width, 12.0, 1e-9);
  // 12 px is too narrow for even the short label, so it stays empty.
  EXPECT_EQ(segments[1].label, QString());

  bar.resize(600, 26);
  // The samples lie near the left edge, inside the narrow call segment (588 to 600), and in the
  // bottom right corner.
  const QImage image = shot(bar);
  EXPECT_TRUE(near(image.pixelColor(3, 3), QColor(freq_color("fold"))));
  EXPECT_TRUE(near(image.pixelColor(594, 3), QColor(freq_color("call"))));
  EXPECT_TRUE(near(image.pixelColor(599, 25), QColor(freq_color("call"))));  // square corner

  // Missed, it is summed up with the same shown shares.
  TrainingPanel panel(QStringLiteral("t"), {}, {spot("BB", "BTN", "72o", mix, "control")});
  panel.start();
  // The 3-bet has a share of 0 here, so this answer is a miss and gets its own line in the
  // summary.
  panel.choose("raise");
  panel.next();
  const card_kit::CssText* miss = text_starting(panel, QStringLiteral("72o \u00b7 BB vs BTN"));
  ASSERT_NE(miss, nullptr);
  // The bar and the summary must agree on the fold's ~95%, and the call's 0.02 is put in words
  // instead of a number.
  EXPECT_EQ(miss->text(), QStringLiteral("72o \u00b7 BB vs BTN   You chose 3-bet. Solver: fold "
                                         "~95% \u00b7 call rarely."));
}

TEST_F(PracticeTest, SegmentLabelsShortenWithTheirWidth) {
  FreqBar bar({0.4, 0.45, 0.15});
  // The segments are 280, 315 and 105 px wide, all above the 90 px that the full label has to
  // exceed.
  const std::vector<FreqBar::Segment> wide = bar.segments(700);
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide[0].label, QStringLiteral("Fold ~40%"));
  EXPECT_EQ(wide[1].label, QStringLiteral("Call ~45%"));
  EXPECT_EQ(wide[2].label, QStringLiteral("3-bet ~15%"));  // 105 px
  // The same shares on a narrower bar step the labels down: first the action's name goes, then the
  // percentage as well.
  const std::vector<FreqBar::Segment> narrow = bar.segments(200);
  EXPECT_EQ(narrow[0].label, QStringLiteral("~40%"));  // 80 px
  EXPECT_EQ(narrow[1].label, QStringLiteral("~45%"));  // 90 px: not above 90
  EXPECT_EQ(narrow[2].label, QString());               // 30 px
}

// ---- the summary -----------------------------------------------------------------------------

struct SummaryCase {
  const char* name;
  // The number of good answers last time. Without one the first tile's note stays empty.
  std::optional<long long> prev_good;
  // Added after the closing note's fixed sentences; an empty one adds nothing.
  QString next_check;
  // Whether the first spot is answered with the fold that its mix never plays.
  bool miss;
  std::vector<const char*> notes;  // the three tiles' notes
  const char* note;                // the closing note
};
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class Summary : public PracticeTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(Summary, TilesAndLinesFollowTheSession) {
  const SummaryCase& c = GetParam();
  Owner owner;
  TrainingPanelOptions options = owner.options();
  options.prev_good = c.prev_good;
  options.next_check = c.next_check;
  // The first spot decides whether there is a miss. The second is answered with its main play in
  // every case, so the result is 2 good answers, or 1 good and 1 miss.
  TrainingPanel panel(QStringLiteral("t"), {},
                      {spot("BB", "BTN", "K9o", NO_FOLD), spot("SB", "CO", "A5s", MIXED)}, options);
  owner.panel = &panel;
  panel.start();
  // NO_FOLD gives the fold 0.02, a miss, and the call 0.7, the main play.
  panel.choose(c.miss ? "fold" : "call");
  panel.next();
  panel.choose("call");
  panel.next();
  ASSERT_EQ(panel.state(), "summary");

  const auto* tiles = panel.findChild<card_kit::Tiles*>();
  ASSERT_NE(tiles, nullptr);
  QStringList keys, notes;
  for (const card_kit::Tile& t : tiles->tiles()) {
    keys << t.key;
    notes << t.small;
  }
  EXPECT_EQ(keys, (QStringList{QStringLiteral("On the solver's plays"), QStringLiteral("Close"),
                               QStringLiteral("To revisit")}));
  QStringList expected_notes;
  for (const char* n : c.notes) expected_notes << QString::fromUtf8(n);
  EXPECT_EQ(notes, expected_notes);

  const QStringList shown = texts(panel);
  // The hand gets a line of its own only when it was missed; after a session without misses
  // neither this line nor a weakest group may show.
  EXPECT_EQ(text_starting(panel, QStringLiteral("K9o \u00b7 BB vs BTN")) != nullptr, c.miss);
  const card_kit::CssText* weakest = text_starting(panel, QStringLiteral("Weakest group: "));
  EXPECT_EQ(weakest != nullptr, c.miss);
  if (c.miss) {
    // K9o is the only hand of its group in this session and was missed, hence 0 of 1. The A5s
    // counts elsewhere.
    EXPECT_EQ(weakest->text(),
              QStringLiteral("Weakest group: other offsuit hands (0 of 1 on the solver's plays)."));
    // The group's name is a run of its own between the plain text before and after it, so it alone
    // can be heavier.
    ASSERT_EQ(weakest->runs().size(), 3u);
    EXPECT_EQ(weakest->runs()[1].font.weight(), 600);
    EXPECT_EQ(weakest->runs()[1].color, QString::fromLatin1(card_kit::TEXT));
  }
  EXPECT_TRUE(shown.contains(QString::fromUtf8(c.note))) << shown.join('|').toStdString();
  EXPECT_EQ(button_texts(panel),
            (QStringList{QStringLiteral("Train again"), QStringLiteral("Back to Focus")}));

  QTest::mouseClick(button(panel, QStringLiteral("Train again")), Qt::LeftButton);
  // This button can still be clicked because "Train again" only calls the owner and leaves the
  // summary in place. If it restarted the panel itself, button() would find nothing here.
  QTest::mouseClick(button(panel, QStringLiteral("Back to Focus")), Qt::LeftButton);
  EXPECT_EQ(owner.calls,
            (std::vector<std::string>{"start", "answer", "answer", "finish", "again", "done"}));
}

// The two rows are opposites: one leaves out the previous result, the next check and the miss, the
// other has all three. The note on the "Close" tile is the same in both.
INSTANTIATE_TEST_SUITE_P(
    Table, Summary,
    ::testing::Values(
        SummaryCase{"no_miss_no_previous",
                    std::nullopt,
                    {},
                    false,
                    {"", "played occasionally", ""},
                    "Practice helps you prepare. Your Focus status only changes with new hands."},
        SummaryCase{"a_miss_after_a_previous_session",
                    7,
                    QStringLiteral("Next check after about 1,250 more spots in real games."),
                    true,
                    {"last time 7", "played occasionally", "back next session"},
                    "Practice helps you prepare. Your Focus status only changes with new hands. "
                    "Next check after about 1,250 more spots in real games."}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- failing owners --------------------------------------------------------------------------

TEST_F(PracticeTest, AFailingCallbackLeavesTheScreenAsItWas) {
  // The callbacks read this by reference, so the test can turn failing on and off while the panel
  // keeps the same options.
  bool fail = true;
  int finishes = 0;
  std::vector<int> seqs;
  TrainingPanelOptions options{
      .on_start =
          [&] {
            if (fail) throw std::runtime_error("disk full");
          },
      .on_answer =
          [&](int seq, const coaching::Spot&, const std::string&, const std::string&) {
            if (fail) throw std::runtime_error("disk full");
            // Reached only if the callback did not throw, so the list holds just the answers that
            // an owner really took.
            seqs.push_back(seq);
          },
      .on_finish =
          [&] {
            // Counted before the throw, so a failed attempt counts as well; this is why the test
            // ends with 2.
            ++finishes;
            if (fail) throw std::runtime_error("disk full");
          },
  };
  TrainingPanel panel(QStringLiteral("t"), {}, {spot("BB", "BTN", "K9o", MIXED)}, options);
  // The panel lets the owner's exception through to the caller and calls the owner before it
  // changes anything, so the intro is still there for a second try.
  EXPECT_THROW(panel.start(), std::runtime_error);
  EXPECT_EQ(panel.state(), "intro");
  fail = false;
  panel.start();

  fail = true;
  EXPECT_THROW(panel.choose("fold"), std::runtime_error);
  EXPECT_EQ(panel.state(), "decision");
  // An answer that the owner could not take is not kept by the panel either, so both sides still
  // agree.
  EXPECT_TRUE(panel.answers().empty());
  fail = false;
  panel.choose("call");
  // The failed try used up no number: the repeated answer, now a call, is still number 1.
  EXPECT_EQ(seqs, std::vector<int>{1});

  fail = true;
  EXPECT_THROW(panel.next(), std::runtime_error);
  EXPECT_EQ(panel.state(), "answer");
  // A failed finish must not move the index, or the next try would start past the last spot.
  EXPECT_EQ(panel.index(), 0u);
  // The button must survive too, since it is the user's way to try again.
  EXPECT_NE(button(panel, QStringLiteral("See the summary")), nullptr);
  fail = false;
  panel.next();
  EXPECT_EQ(panel.state(), "summary");
  EXPECT_EQ(finishes, 2);
}

TEST_F(PracticeTest, AnOwnerMayDropThePanelInsideACallback) {
  // Declared before the options because the callback captures it by reference. It is null at that
  // moment and holds the panel's address by the time start() runs the callback.
  TrainingPanel* panel = nullptr;
  TrainingPanelOptions options{.on_start = [&] { delete panel; }};
  panel = new TrainingPanel(QStringLiteral("t"), {}, two_spots(), options);
  // A QPointer turns null when its object is destroyed, so it can be asked about the panel after
  // the deletion, when the plain pointer dangles.
  const QPointer<TrainingPanel> watch(panel);
  // The panel is deleted while its own start() is still running, so after the callback start() may
  // not touch a member or draw the next screen unless it knows that the panel still exists.
  panel->start();
  EXPECT_TRUE(watch.isNull());
}

}  // namespace
}  // namespace quillrake::ui::improve
