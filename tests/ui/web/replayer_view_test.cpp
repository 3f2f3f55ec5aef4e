// The replayer page in a real HTML view, fed payloads built from fixture hands. Timers are a
// fake the test advances by hand; motion is off unless a test says otherwise; the host bridge is
// a stub that records the page's calls and answers as the test tells it.
#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "core/replay/replay_payload.h"
#include "replayer_fixtures.h"
#include "ui/web/hand_replayer_web.h"
#include "web_view_support.h"

namespace quillrake::ui::web::hand_replayer_web {
namespace {

using base::Json;
using core::replay::ReplayerSettings;

// Opens the page in a window, drives it through synthetic DOM events and injected scripts, and
// reads the outcome back as JSON or text. A test calls open() first. From then on page time moves
// only through advance(), and the host's replies are whatever answer_with() last set.
class WebViewReplayer : public test::WebViewTest {
 protected:
  // With `whole` false the page is left as it is before it has read the whole payload: the
  // call that takes it is cut from the page, and take_whole() makes it later.
  WebWindow* open(const std::vector<models::Hand>& hands, size_t start = 0,
                  const ReplayerSettings& settings = {}, bool reduced_motion = true,
                  QSize size = QSize(980, 760), bool whole = true) {
    // Stored before the payload is built from it, because answer_with() later builds its replies
    // from the same hands. Another open() in the same test replaces them.
    hands_ = hands;
    const Json payload = core::replay::build_payload(hands_, "Hero", start, settings);
    WebWindowSpec spec;
    spec.size = size;
    test::FakeTimers timers;
    timers.reduced_motion = reduced_motion;
    // The fake timers go into the spec, so they are settled before the page opens and its playback
    // timer runs on them. With `reduced_motion` true, as by default, each move is drawn at once
    // and a test can read the result straight after a click.
    spec.test_scripts = {test::fake_timers(timers)};
    std::string page = build_html(payload);
    if (!whole) {
      // This must match the built page character for character. If the tag is written differently
      // there, the expectation fails and nullptr comes back, which is why tests passing `whole` as
      // false assert on the window before using it.
      const std::string take = "<script>replayerTakeWholePayload();</script>";
      const size_t at = page.find(take);
      EXPECT_NE(at, std::string::npos);
      if (at == std::string::npos) return nullptr;
      page.erase(at, take.size());
    }
    WebWindow* w = open_page(page, spec);
    // Installed only after the page has opened, so `calls` holds nothing from loading; the
    // starting hand's own title request is not in it. The stub refuses set_setting while
    // `nextPayload` is null, so a test that wants a setting to succeed has to call answer_with()
    // first.
    if (w != nullptr) {
      // The stub host: records calls, answers set_setting with window.nextPayload or fails.
      js(w, R"JS(
        window.calls = [];
        window.nextPayload = null;
        const stub = {
          set_title: (t) => { calls.push(['set_title', t]); return Promise.resolve(null); },
          show_details: (i) => { calls.push(['show_details', i]); return Promise.resolve(null); },
          set_setting: (k, v, i) => {
            calls.push(['set_setting', k, v, i]);
            return window.nextPayload ? Promise.resolve(window.nextPayload)
                                      : Promise.reject(new Error('refused'));
          },
        };
        window.api = () => stub; 1)JS");
    }
    return w;
  }

  // The trailing 1 gives the script a plain number as its value, whatever the call itself returns.
  // The other helpers that run a script for its effect end the same way.
  void take_whole(WebWindow* w) { js(w, "replayerTakeWholePayload(); 1"); }
  // Returns a snapshot, not a live view: a Json taken before a click or an advance() keeps the old
  // values, so read the state again after each action.
  Json state(WebWindow* w) { return Json::parse(js_text(w, "JSON.stringify(replayerState())")); }
  // The selector lands inside a single-quoted JS string, so it must not contain single quotes;
  // that is why tests write [data-street=FLOP] without any. A selector that matches nothing gives
  // null, and the script throws instead of clicking.
  void click(WebWindow* w, const QString& selector) {
    js(w, "document.querySelector('" + selector + "').click(); 1");
  }
  // Moves the page's fake clock by `ms` without waiting in real time, so a test can stop exactly
  // one millisecond before a tick.
  void advance(WebWindow* w, int ms) { js(w, QStringLiteral("Timers.advance(%1); 1").arg(ms)); }
  // textContent also includes text that styling hides, so a match here does not prove that the
  // text is visible.
  std::string text(WebWindow* w, const QString& selector) {
    return js_text(w, "document.querySelector('" + selector + "').textContent");
  }
  // Sets the payload the stub answers the next set_setting with.
  void answer_with(WebWindow* w, const ReplayerSettings& settings, size_t index) {
    // `index` is the hand the reply starts from, and must be the one the page is expected to end
    // on. The reply stays set after it is used: further set_setting calls get it too until another
    // replaces it.
    const Json next = core::replay::build_payload(hands_, "Hero", index, settings);
    js(w, "window.nextPayload = " +
              QString::fromStdString(base::write_json(next, base::JSON_PAGE)) + "; 1");
  }
  // Clicks the Options item labelled `label`, opening the submenu `parent` first when given.
  void choose(WebWindow* w, const QString& label, const QString& parent = {}) {
    click(w, "#options");
    // The label must match in full, not in part, and the search covers every open menu, so one
    // expression serves both the main menu and a submenu.
    const QString find =
        "[...document.querySelectorAll('.menu-item')].find((e) => "
        "e.querySelector('.label').textContent === '%1')";
    // Submenus open when the pointer enters their parent item, so a mouseenter is sent instead of
    // a click. The submenu has to be open before the next line looks for an item in it.
    if (!parent.isEmpty())
      js(w, find.arg(parent) + ".dispatchEvent(new MouseEvent('mouseenter')); 1");
    js(w, find.arg(label) + ".click(); 1");
  }

  // The hands of the latest open(), kept so that a reply to a setting change describes the same
  // hands as the page.
  std::vector<models::Hand> hands_;
};

// Step -1 is the table before anything has happened. A hand with steps starts playing as soon as
// it opens; this one must not, and pressing Play and waiting one full tick must leave it at -1 and
// stopped.
TEST_F(WebViewReplayer, HandWithoutStepsShowsTheTableAndNeverPlays) {
  WebWindow* w = open({test::stepless_hand()});
  Json s = state(w);
  EXPECT_EQ(s["step"], -1);
  EXPECT_EQ(s["playing"], false);
  EXPECT_EQ(text(w, "#pot"), "Pot: 0.00 BB");
  EXPECT_EQ(js(w, "document.querySelectorAll('.seat').length").toInt(), 2);
  click(w, "#play");
  advance(w, 1200);
  s = state(w);
  EXPECT_EQ(s["step"], -1);
  EXPECT_EQ(s["playing"], false);
}

// Playback starts by itself at step -1, and the first step comes after a whole interval: 1199 ms
// leave it at -1, and one more brings step 0.
TEST_F(WebViewReplayer, PlaysEveryTwelveHundredMillisecondsAndStopsAtTheLastStep) {
  WebWindow* w = open({test::replayer_hand()});
  EXPECT_EQ(state(w)["playing"], true);
  advance(w, 1199);
  EXPECT_EQ(state(w)["step"], -1);
  advance(w, 1);
  EXPECT_EQ(state(w)["step"], 0);
  // Forty ticks are far more than the 15 steps left, so a player that ran past the end or went on
  // to another hand would show it here.
  advance(w, 1200 * 40);
  const Json s = state(w);
  EXPECT_EQ(s["step"], 15);  // 16 steps
  EXPECT_EQ(s["playing"], false);
  EXPECT_EQ(s["hand"], 0);  // never moves on to another hand
  // Play at the last step stops again at the next tick without moving.
  click(w, "#play");
  EXPECT_EQ(state(w)["playing"], true);
  advance(w, 1200);
  EXPECT_EQ(state(w)["playing"], false);
  EXPECT_EQ(state(w)["step"], 15);
}

TEST_F(WebViewReplayer, ButtonsStepJumpAndStopPlayback) {
  WebWindow* w = open({test::replayer_hand()});
  click(w, "#next");
  EXPECT_EQ(state(w)["playing"], false);
  EXPECT_EQ(state(w)["step"], 0);
  // The first press goes from step 0 back to -1; the second has nowhere to go and must stay there.
  click(w, "#prev");
  click(w, "#prev");
  EXPECT_EQ(state(w)["step"], -1);
  // Steps count from 0: the two blinds are 0 and 1, the six preflop actions from Utg's fold to
  // Hero's are 2 to 7, so the flop is 8. The bet and the call are 9 and 10, which puts the turn at
  // 11.
  click(w, "[data-street=FLOP]");
  EXPECT_EQ(state(w)["step"], 8);
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('#board .card')].map((c) => "
                    "c.dataset.card).join(' ')"),
            "2♥ 7♦ Q♠");
  click(w, "[data-street=TURN]");
  EXPECT_EQ(state(w)["step"], 11);
  // Playback is started again first, otherwise the stop caused by the river button could not be
  // seen.
  click(w, "#play");
  click(w, "[data-street=RIVER]");  // no river step: only stops playback
  EXPECT_EQ(state(w)["step"], 11);
  EXPECT_EQ(state(w)["playing"], false);
  click(w, "#last");
  EXPECT_EQ(state(w)["step"], 15);
  click(w, "#last");  // one hand: stays
  EXPECT_EQ(state(w)["hand"], 0);
  // The first press returns to step -1. The second asks for a previous hand, and as there is none,
  // both the hand and the step stay as they are.
  click(w, "#first");
  click(w, "#first");
  EXPECT_EQ(state(w)["step"], -1);
  EXPECT_EQ(state(w)["hand"], 0);
}

// With one hand there is nothing to choose from and no neighbour to jump to, so the list does not
// open and neither end button has a tip. A missing data attribute reads as undefined, which
// String() turns into comparable text.
TEST_F(WebViewReplayer, OneHandMakesTheSelectorInertAndGivesNoTips) {
  WebWindow* w = open({test::replayer_hand()});
  EXPECT_FALSE(
      js(w, "document.getElementById('hand-select').classList.contains('enabled')").toBool());
  click(w, "#hand-select");
  EXPECT_EQ(js(w, "document.querySelectorAll('#hand-list').length").toInt(), 0);
  EXPECT_EQ(js_text(w, "String(document.getElementById('first').dataset.tip)"), "undefined");
  EXPECT_EQ(js_text(w, "String(document.getElementById('last').dataset.tip)"), "undefined");
  EXPECT_EQ(text(w, "#hand-select .combo-label"), "Hand 1 of 1  ·  2024-03-05 21:07");
}

// The Last button sits by the window's right and bottom edges: its long tip is moved left and
// up to stay inside the window, 4 px from both edges.
TEST_F(WebViewReplayer, TipsByTheWindowsEdgesStayInsideIt) {
  // Several hands are needed for the First and Last buttons to have tips at all.
  WebWindow* w =
      open({test::replayer_hand("1"), test::replayer_hand("2"), test::replayer_hand("3")}, 1);
  // Last comes first, so its tip has already been shown when First is tried; comparing the text
  // with the button's own tip then also catches one left over from the previous round.
  for (const char* id : {"last", "first"}) {
    js(w, QStringLiteral(R"JS(
      (() => {
        const r = document.getElementById('%1').getBoundingClientRect();
        document.getElementById('%1').dispatchEvent(new MouseEvent('mousemove', {
          bubbles: true, clientX: r.right - 2, clientY: r.bottom - 2}));
        return 1;
      })())JS")
              .arg(QLatin1String(id)));
    // The tip comes up on a delay, and under the fake timers that delay passes only when the test
    // advances the clock.
    advance(w, 700);
    const Json tip = Json::parse(js_text(w, R"JS(JSON.stringify((() => {
        const t = document.getElementById('tip').getBoundingClientRect();
        return {shown: getComputedStyle(document.getElementById('tip')).display !== 'none',
                text: document.getElementById('tip').textContent, left: t.left, top: t.top,
                right: t.right, bottom: t.bottom, width: innerWidth, height: innerHeight};
      })()))JS"));
    SCOPED_TRACE(id);
    EXPECT_TRUE(tip["shown"].get<bool>());
    EXPECT_EQ(
        tip["text"],
        js_text(
            w, QStringLiteral("document.getElementById('%1').dataset.tip").arg(QLatin1String(id))));
    // getBoundingClientRect() returns fractions of a pixel, so half a pixel of slack is allowed on
    // top of the 4 px margin.
    EXPECT_LE(tip["right"].get<double>(), tip["width"].get<double>() - 4 + 0.5);
    EXPECT_LE(tip["bottom"].get<double>(), tip["height"].get<double>() - 4 + 0.5);
    EXPECT_GE(tip["left"].get<double>(), 0.0);
    EXPECT_GE(tip["top"].get<double>(), 0.0);
  }
}

// The action log is written in the page's own face, not a monospaced one.
TEST_F(WebViewReplayer, TheActionLogUsesThePagesFont) {
  WebWindow* w = open({test::replayer_hand()});
  // Computed font families are compared as lists of names, so the result does not depend on which
  // fonts the machine has installed. The search for "Mono" also covers the case where both lists
  // are equal because the whole page is monospaced.
  const std::string log = js_text(w, "getComputedStyle(document.getElementById('log')).fontFamily");
  EXPECT_EQ(log, js_text(w, "getComputedStyle(document.body).fontFamily"));
  EXPECT_EQ(log.find("Mono"), std::string::npos) << log;
  EXPECT_EQ(js_text(w, "getComputedStyle(document.getElementById('log')).fontSize"), "12px");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.getElementById('log')).lineHeight"), "16px");
}

TEST_F(WebViewReplayer, SeveralHandsFirstAndLastChangeHandsOnlyFromTheEnds) {
  WebWindow* w =
      open({test::replayer_hand("1"), test::replayer_hand("2"), test::replayer_hand("3")}, 1);
  EXPECT_EQ(state(w)["hand"], 1);
  EXPECT_EQ(js_text(w, "document.getElementById('first').dataset.tip"),
            "Jump to hand start — press again to go to the previous hand");
  EXPECT_EQ(js_text(w, "document.getElementById('last').dataset.tip"),
            "Jump to hand end — press again to go to the next hand");
  // One step forward leaves the start and stops playback, so the next press of Last goes to this
  // hand's end. Only a press made at step 15 moves on, and the new hand opens at -1 and playing.
  click(w, "#next");
  click(w, "#last");
  EXPECT_EQ(state(w)["hand"], 1);
  EXPECT_EQ(state(w)["step"], 15);
  click(w, "#last");
  EXPECT_EQ(state(w)["hand"], 2);
  EXPECT_EQ(state(w)["step"], -1);
  EXPECT_EQ(state(w)["playing"], true);
  EXPECT_EQ(js_text(w, "document.title"),
            "Replayer for PokerStars Hand #3 - £1.00/£2.00 6-max - Texas Hold'em");
  // The mirror case: from step 0 First only returns to -1, and the press after that goes back from
  // hand 2 to hand 1.
  click(w, "#next");
  click(w, "#first");
  EXPECT_EQ(state(w)["hand"], 2);
  EXPECT_EQ(state(w)["step"], -1);
  click(w, "#first");
  EXPECT_EQ(state(w)["hand"], 1);
  // Each hand shown asks the host to retitle the window.
  EXPECT_EQ(
      js_text(w, "JSON.stringify(calls.filter((c) => c[0] === 'set_title').map((c) => c[1]))"),
      "[\"Replayer for PokerStars Hand #3 - £1.00/£2.00 6-max - Texas Hold'em\","
      "\"Replayer for PokerStars Hand #2 - £1.00/£2.00 6-max - Texas Hold'em\"]");
}

// Three hands told apart by their winner's name, shown from the middle one.
std::vector<models::Hand> three_hands() {
  // The ids alone differ little in the drawn page; a separate winner's name for each hand lets a
  // text search tell which hand is on the table.
  return {test::replayer_hand("1", "Vil1"), test::replayer_hand("2", "Vil2"),
          test::replayer_hand("3", "Vil3")};
}

TEST_F(WebViewReplayer, StartingHandDrawsAlikeBeforeAndAfterTheWholePayloadIsRead) {
  // Compares the markup and inline styles of the page's three parts plus the title, not pixels.
  // Open menus or lists outside those parts are not included.
  const QString drawn =
      "JSON.stringify(['top', 'table', 'bottom'].map((id) => document.getElementById(id)"
      ".outerHTML).concat([document.title]))";
  WebWindow* whole = open(three_hands(), 1);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(state(whole)["whole"], true);
  // Filled in the order the second window is checked: as opened, at the flop (step 8), and one
  // step back (step 7). Both windows must take the same path for the strings to be comparable.
  std::vector<std::string> expected;
  expected.push_back(js_text(whole, drawn));
  click(whole, "[data-street=FLOP]");
  expected.push_back(js_text(whole, drawn));
  click(whole, "#prev");
  expected.push_back(js_text(whole, drawn));
  whole->close();

  WebWindow* w = open(three_hands(), 1, {}, true, QSize(980, 760), false);
  ASSERT_NE(w, nullptr);
  Json s = state(w);
  EXPECT_EQ(s["whole"], false);
  EXPECT_EQ(s["hand"], 1);
  EXPECT_EQ(s["handCount"], 3);
  EXPECT_EQ(s["playing"], true);
  // Equal strings would also result if both windows drew the wrong hand, so the reference itself
  // is checked: the middle hand's winner is in it and the first hand's is not.
  EXPECT_NE(expected[0].find("Vil2"), std::string::npos);
  EXPECT_EQ(expected[0].find("Vil1"), std::string::npos);
  EXPECT_EQ(js_text(w, drawn), expected[0]);
  click(w, "[data-street=FLOP]");
  EXPECT_EQ(js_text(w, drawn), expected[1]);
  click(w, "#prev");
  EXPECT_EQ(js_text(w, drawn), expected[2]);
  // Taking the whole payload redraws nothing.
  take_whole(w);
  EXPECT_EQ(state(w)["whole"], true);
  EXPECT_EQ(js_text(w, drawn), expected[2]);
}

TEST_F(WebViewReplayer, WhatNeedsOtherHandsWaitsForTheWholePayload) {
  WebWindow* w = open(three_hands(), 1, {}, true, QSize(980, 760), false);
  ASSERT_NE(w, nullptr);
  // Within the starting hand everything answers at once.
  click(w, "#last");
  EXPECT_EQ(state(w)["step"], 15);
  // The next hand, the hand list and a setting change wait.
  click(w, "#last");
  click(w, "#hand-select");
  ReplayerSettings hidden;
  hidden.hide_names = true;
  // The reply starts at hand 2 because the queued move to the next hand must run before the
  // setting change. Run the other way round, the request would carry index 1, not the 2 expected
  // below.
  answer_with(w, hidden, 2);
  choose(w, "Hide player names");
  Json s = state(w);
  EXPECT_EQ(s["hand"], 1);
  EXPECT_EQ(s["step"], 15);
  // Three requests are waiting here while `pending` reads 1, so it must not be taken as the length
  // of the queue.
  EXPECT_EQ(s["pending"], 1);
  EXPECT_EQ(js(w, "document.querySelectorAll('#hand-list').length").toInt(), 0);
  EXPECT_EQ(js_text(w, "JSON.stringify(calls.filter((c) => c[0] === 'set_setting'))"), "[]");
  // Then they run in the order they were asked for.
  take_whole(w);
  EXPECT_EQ(js_text(w, "JSON.stringify(calls.filter((c) => c[0] === 'set_setting'))"),
            "[[\"set_setting\",\"hide_names\",true,2]]");
  // The stub answers through a promise, so the new payload arrives after the script that asked for
  // it has finished. The request itself is recorded at once, which is why the check above needs no
  // wait.
  EXPECT_TRUE(wait_until(w, "replayerState().settings.hide_names === true"));
  s = state(w);
  EXPECT_EQ(s["hand"], 2);
  EXPECT_EQ(s["step"], -1);
  EXPECT_EQ(s["pending"], 0);
  EXPECT_EQ(js(w, "document.querySelectorAll('#hand-list .hand-item').length").toInt(), 3);
  EXPECT_NE(js_text(w, "document.getElementById('layer').textContent").find("Hidden"),
            std::string::npos);
}

TEST_F(WebViewReplayer, SelectorListChoosesAHand) {
  WebWindow* w =
      open({test::replayer_hand("1"), test::replayer_hand("2"), test::replayer_hand("3")});
  EXPECT_TRUE(
      js(w, "document.getElementById('hand-select').classList.contains('enabled')").toBool());
  click(w, "#hand-select");
  EXPECT_EQ(js(w, "document.querySelectorAll('#hand-list .hand-item').length").toInt(), 3);
  // findIndex() gives -1 when no item is marked, so 0 proves both that a mark exists and that it
  // is on the first hand.
  EXPECT_EQ(js(w,
               "[...document.querySelectorAll('#hand-list .hand-item')].findIndex((e) => "
               "e.classList.contains('current'))")
                .toInt(),
            0);
  // nth-child counts from 1 and the page's hand index from 0, so the third row is hand 2, labelled
  // "Hand 3 of 3".
  click(w, "#hand-list .hand-item:nth-child(3)");
  EXPECT_EQ(js(w, "document.querySelectorAll('#hand-list').length").toInt(), 0);
  EXPECT_EQ(state(w)["hand"], 2);
  EXPECT_EQ(text(w, "#hand-select .combo-label"), "Hand 3 of 3  ·  2024-03-05 21:07");
  // A click elsewhere closes an open list.
  click(w, "#hand-select");
  click(w, "#log");
  EXPECT_EQ(js(w, "document.querySelectorAll('#hand-list').length").toInt(), 0);
}

TEST_F(WebViewReplayer, OnlyOneStepForwardAnimates) {
  WebWindow* w = open({test::replayer_hand("1"), test::replayer_hand("2")}, 0, {}, false);
  // Reads the state right after the click with no advance() between, so `animations` shows what
  // that one move started or left running.
  const auto after = [&](const QString& selector) {
    click(w, selector);
    return state(w);
  };
  Json s = after("#last");  // a jump
  EXPECT_EQ(s["lastAnimated"], false);
  EXPECT_EQ(s["animations"], 0);
  s = after("#first");  // a jump back to the start
  EXPECT_EQ(s["lastAnimated"], false);
  s = after("#next");  // one step forward: the small blind's chip comes in
  EXPECT_EQ(s["lastAnimated"], true);
  EXPECT_GT(s["animations"].get<int>(), 0);
  s = after("#prev");  // a step back
  EXPECT_EQ(s["lastAnimated"], false);
  EXPECT_EQ(s["animations"], 0);
  // Two steps forward make sure the last move was animated, so the jump from step 1 to step 8 has
  // to end with no animation running.
  s = after("#next");
  s = after("#next");
  EXPECT_EQ(s["lastAnimated"], true);
  s = after("[data-street=FLOP]");  // a jump forward
  EXPECT_EQ(s["lastAnimated"], false);
  EXPECT_EQ(s["animations"], 0);
  // The first press reaches the end and the second changes hand. The number of animations is not
  // checked afterwards, because dealing the new hand in may start some.
  s = after("#last");
  s = after("#last");  // another hand: drawn at once, then dealt in
  EXPECT_EQ(s["hand"], 1);
  EXPECT_EQ(s["lastAnimated"], false);
}

// Uses the same single step forward that animates when motion is on, so only the reduced-motion
// setting can account for the difference.
TEST_F(WebViewReplayer, ReducedMotionDrawsEverythingAtOnce) {
  WebWindow* w = open({test::replayer_hand()}, 0, {}, true);
  EXPECT_EQ(state(w)["animations"], 0);
  click(w, "#next");
  const Json s = state(w);
  EXPECT_EQ(s["lastAnimated"], false);
  EXPECT_EQ(s["animations"], 0);
  EXPECT_TRUE(js(w, "document.documentElement.classList.contains('reduced-motion')").toBool());
}

TEST_F(WebViewReplayer, SubjectsCardsStayAfterTheFoldAndOthersShowOnlyWhatTheStepsShow) {
  WebWindow* w = open({test::replayer_hand()});
  // A face carries its card in data-card and a back has none, so backs come out as the word "back"
  // and an empty seat as an empty string.
  const QString hero_cards =
      "[...document.querySelectorAll('.seat.hero .card')].map((c) => c.dataset.card || 'back')"
      ".join(' ')";
  EXPECT_EQ(js_text(w, hero_cards), "A♠ K♠");
  click(w, "#last");
  EXPECT_EQ(js_text(w, hero_cards), "A♠ K♠");
  EXPECT_EQ(js_text(w, "document.querySelector('.seat.hero').style.opacity"), "0.4");
  // Vil showed down: faces; Utg folded: no cards; Btn never showed: backs.
  const auto seat_cards = [&](int i) {
    // Seats are numbered from 0 in the order of the fixture's table: Btn 0, Sb 1, Hero 2, Utg 3,
    // Vil 4, Co 5.
    return js_text(w, QStringLiteral("[...document.querySelectorAll('.seat')[%1]"
                                     ".querySelectorAll('.card')].map((c) => c.dataset.card || "
                                     "'back').join(' ')")
                          .arg(i));
  };
  EXPECT_EQ(seat_cards(4), "Q♦ Q♣");
  EXPECT_EQ(seat_cards(3), "");
  EXPECT_EQ(seat_cards(0), "back back");
  // The fixture's win is 32 with a big blind of 2, hence 16 BB.
  EXPECT_EQ(js_text(w,
                    "document.querySelectorAll('.seat')[4].querySelector('.status-line')"
                    ".textContent"),
            "wins 16.00 BB");
}

// The setting is part of the opening payload here, so no request to the host is involved.
TEST_F(WebViewReplayer, HeroCardsOffShowsTwoBacksOnTheSeatButTheSelectorKeepsThem) {
  ReplayerSettings settings;
  settings.show_hero = false;
  WebWindow* w = open({test::replayer_hand()}, 0, settings);
  EXPECT_EQ(js(w, "document.querySelectorAll('.seat.hero .card.back').length").toInt(), 2);
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('#hand-select .card')].map((c) => "
                    "c.dataset.card).join(' ')"),
            "A♠ K♠");
}

TEST_F(WebViewReplayer, SeatsStayInsideTheSmallestTable) {
  // Window content for a table area of 640 x 380: padding, top strip, bottom and gaps around it.
  WebWindow* w =
      open({test::replayer_hand()}, 0, {}, true, QSize(640 + 32, 380 + 32 + 48 + 100 + 20));
  const Json area = Json::parse(
      js_text(w,
              "JSON.stringify((() => { const r = document.getElementById('table')"
              ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })())"));
  EXPECT_EQ(area[2], 640);
  EXPECT_EQ(area[3], 380);
  const Json seats = Json::parse(js_text(
      w,
      "JSON.stringify([...document.querySelectorAll('.seat')].map((s) => { "
      "const r = s.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; }))"));
  // Stops the test if seats are missing, since the loop below would pass without checking anything
  // on an empty list.
  ASSERT_EQ(seats.size(), 6u);
  // The seat rectangles are measured from the window's corner, not the table's, so the table's own
  // position has to be added to its 640 x 380 size.
  const double left = area[0], top = area[1];
  for (const Json& r : seats) {
    EXPECT_GE(r[0].get<double>(), left) << r;
    EXPECT_GE(r[1].get<double>(), top) << r;
    EXPECT_LE(r[2].get<double>(), left + 640) << r;
    EXPECT_LE(r[3].get<double>(), top + 380) << r;
  }
  // The subject sits at the bottom: the oval's lower point is (320, 190 + 98), the box 88 px
  // left of it and 78 px above.
  const Json hero =
      Json::parse(js_text(w,
                          "JSON.stringify((() => { const s = document.querySelector('.seat.hero'); "
                          "return [s.offsetLeft, s.offsetTop]; })())"));
  // offsetLeft and offsetTop are relative to the table: 320 - 88 = 232 and 288 - 78 = 210.
  EXPECT_EQ(hero, Json::parse("[232, 210]"));
}

TEST_F(WebViewReplayer, TableGeometryFollowsTheFormulas) {
  // The default 980 x 760 window loses 32 px of width and 200 px of height around the table, which
  // leaves 948 x 560. Elements with an id are reachable as globals, hence the bare `pot`, `board`,
  // `dealer` and `felt` in the scripts.
  WebWindow* w = open({test::replayer_hand()});
  // Table area 948 x 560: centre (474, 280), radii 379 and 188.
  EXPECT_EQ(js_text(w,
                    "[document.getElementById('table').clientWidth, "
                    "document.getElementById('table').clientHeight].join(',')"),
            "948,560");
  EXPECT_EQ(
      js_text(w, "[pot.offsetLeft, pot.offsetTop, pot.offsetWidth, pot.offsetHeight].join(',')"),
      "374,196,200,24");
  click(w, "[data-street=FLOP]");
  // Three board cards: left = 474 - 63.
  EXPECT_EQ(js_text(w, "[board.offsetLeft, board.offsetTop].join(',')"), "411,270");
  // The dealer (Btn, seat 1) sits two places before the subject: angle pi/2 - 2 pi/3, and the
  // button 62% of the way to the oval point 0.5 rad further on.
  const double a = std::numbers::pi / 2 - 2 * std::numbers::pi / 3 + 0.5;
  // y grows downwards, so pi/2 is the bottom, where the subject sits, and six seats are pi/3
  // apart. Here a is about -0.024, giving 697.9 and 266.2, which the casts cut to 697 and 266. The
  // 11 px lead from the button's centre to its corner.
  const int x = static_cast<int>(474 + 0.62 * 379 * std::cos(a) - 11);
  const int y = static_cast<int>(280 + 0.62 * 188 * std::sin(a) - 11);
  EXPECT_EQ(js_text(w, "[dealer.offsetLeft, dealer.offsetTop].join(',')"),
            std::to_string(x) + "," + std::to_string(y));
  // The felt is painted at the screen's pixel ratio.
  EXPECT_EQ(js_text(w, "[felt.width / devicePixelRatio, felt.height / devicePixelRatio].join(',')"),
            "948,560");
}

TEST_F(WebViewReplayer, AResizedWindowLaysTheTableOutAgain) {
  WebWindow* w = open({test::replayer_hand()});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(js_text(w, "[pot.offsetLeft, felt.width / devicePixelRatio].join(',')"), "374,948");
  w->resize(1180, 860);
  // Table area 1148 x 660 (the window grew by 200 x 100): pot left = 574 - 100.
  EXPECT_TRUE(wait_until(w, "felt.width / devicePixelRatio === 1148"));
  EXPECT_EQ(js_text(w,
                    "[document.getElementById('table').clientWidth, "
                    "document.getElementById('table').clientHeight, pot.offsetLeft, "
                    "felt.height / devicePixelRatio].join(',')"),
            "1148,660,474,660");
}

TEST_F(WebViewReplayer, BetChipsTakeTheirTierAndAreLeftOutWithoutABet) {
  WebWindow* w = open({test::replayer_hand()});
  click(w, "#next");
  click(w, "#next");
  // Sb posted 0.5 BB (one light disc, #e8e8ec), Hero 1 BB (one green disc, #3fae52).
  const auto chip = [&](int seat) {
    // The hidden class is tested first, so nothing is looked up inside a chip that has no bet. The
    // disc's colour is the first rgb() value in its computed background, which is why the hex
    // colours appear in decimal below.
    return js_text(w, QStringLiteral("(() => { const c = document.querySelectorAll('.chip')[%1]; "
                                     "return c.classList.contains('hidden') ? 'none' : "
                                     "c.querySelectorAll('.disc').length + ' ' + "
                                     "getComputedStyle(c.querySelector('.disc')).backgroundImage"
                                     ".match(/rgb\\([^)]*\\)/)[0] + ' ' + "
                                     "c.querySelector('.chip-label').textContent; })()")
                          .arg(seat));
  };
  EXPECT_EQ(chip(1), "1 rgb(232, 232, 236) 0.50 BB");
  EXPECT_EQ(chip(2), "1 rgb(63, 174, 82) 1.00 BB");
  EXPECT_EQ(chip(0), "none");
  // This step is Utg's fold, which adds no chips; the next is the raise to 6, or 3 BB at a big
  // blind of 2.
  click(w, "#next");
  click(w, "#next");  // Vil raises to 3 BB: two blue discs (#2f6fd1)
  EXPECT_EQ(chip(4), "2 rgb(47, 111, 209) 3.00 BB");
  click(w, "[data-street=FLOP]");  // the bets are gathered at the flop
  for (int i = 0; i < 6; ++i) EXPECT_EQ(chip(i), "none") << i;
}

TEST_F(WebViewReplayer, HidingNamesReloadsFromTheFirstStep) {
  WebWindow* w = open({test::replayer_hand()});
  click(w, "#last");
  // The reply must exist before the menu item is clicked, otherwise the stub refuses the change.
  ReplayerSettings hidden;
  hidden.hide_names = true;
  answer_with(w, hidden, 0);
  choose(w, "Hide player names");
  EXPECT_TRUE(wait_until(w, "replayerState().settings.hide_names === true"));
  const Json s = state(w);
  EXPECT_EQ(s["step"], -1);
  EXPECT_EQ(s["playing"], true);
  EXPECT_EQ(js_text(w, "JSON.stringify(calls.filter((c) => c[0] === 'set_setting'))"),
            "[[\"set_setting\",\"hide_names\",true,0]]");
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('.seat-name')].map((e) => e.textContent)"
                    ".join(',')"),
            "Hidden,Hidden,Hero,Hidden,Hidden,Hidden");
  // A tip holding the full name would give away what the seat hides, so hidden seats have none
  // while the hero's seat keeps both name and tip.
  EXPECT_EQ(js_text(w, "String(document.querySelectorAll('.seat-name')[0].dataset.tip)"),
            "undefined");
  EXPECT_EQ(js_text(w, "document.querySelector('.seat.hero .seat-name').dataset.tip"), "Hero");
}

TEST_F(WebViewReplayer, ChipDisplayKeepsTheStepAndChangesEveryAmount) {
  models::Hand hand = test::replayer_hand();
  hand.native_currency = "$";
  WebWindow* w = open({hand});
  click(w, "[data-street=FLOP]");
  // The blinds put in 1 and 2, Vil and Btn 6 each: 15 in chips, or 7.5 BB. The same 15 must read
  // $15.00 after the switch.
  EXPECT_EQ(text(w, "#pot"), "Pot: 7.50 BB");
  ReplayerSettings native;
  native.chips_in_bb = false;
  answer_with(w, native, 0);
  choose(w, "Native currency ($)", "Chip display");
  EXPECT_TRUE(wait_until(w, "replayerState().settings.chips_in_bb === false"));
  // Unlike hiding names, a change of unit keeps the step. Playback is off because the jump to the
  // flop had stopped it.
  EXPECT_EQ(state(w)["step"], 8);
  EXPECT_EQ(state(w)["playing"], false);
  EXPECT_EQ(text(w, "#pot"), "Pot: $15.00");
  // No amount may still be in BB anywhere on the table or in the log. The pattern takes some text
  // around the match, so a failure shows which amount was left.
  EXPECT_EQ(
      js_text(w, "String((layer.textContent + log.textContent).match(/.{0,30}\\d BB.{0,10}/))"),
      "null");
  EXPECT_NE(text(w, "#log").find("Btn calls $6.00"), std::string::npos);
  // Choosing the ticked unit asks nothing.
  choose(w, "Native currency ($)", "Chip display");
  // The earlier reply is still set, so a second request would have succeeded unnoticed; counting
  // the calls is what shows that none was made.
  EXPECT_EQ(js(w, "calls.filter((c) => c[0] === 'set_setting').length").toInt(), 1);
}

TEST_F(WebViewReplayer, FailedSettingChangesNothing) {
  WebWindow* w = open({test::replayer_hand()});
  click(w, "[data-street=FLOP]");
  // No reply has been set in this test, so the stub will reject the change. The table's markup is
  // kept to compare with it afterwards.
  const std::string before = js_text(w, "document.getElementById('layer').innerHTML");
  choose(w, "Show known hole cards");
  // `pending` is 0 before the request as well as after it, so the wait also requires a recorded
  // call; otherwise it could end before the refusal has been handled.
  EXPECT_TRUE(wait_until(w, "calls.length > 0 && replayerState().pending === 0"));
  const Json s = state(w);
  EXPECT_EQ(s["step"], 8);
  EXPECT_EQ(s["settings"]["show_known"], true);
  EXPECT_EQ(js_text(w, "document.getElementById('layer').innerHTML"), before);
}

TEST_F(WebViewReplayer, OptionsMenuTicksAndChoices) {
  // Both values differ from the defaults, so the ticks checked below must come from the payload's
  // settings and not from fixed markup.
  ReplayerSettings settings;
  settings.preferred_seat = "left";
  settings.show_known = false;
  WebWindow* w = open({test::replayer_hand()}, 0, settings);
  click(w, "#options");
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('.menu .menu-item')].map((e) => "
                    "(e.querySelector('.check').textContent ? '+' : '-') + "
                    "e.querySelector('.label').textContent).join('|')"),
            "-Hide player names|-Show known hole cards|+Show hero's hole cards|-Preferred seat|"
            "-Chip display|-View Hand Details...");
  js(w,
     "[...document.querySelectorAll('.menu-item')].find((e) => e.textContent.includes("
     "'Preferred seat')).dispatchEvent(new MouseEvent('mouseenter')); 1");
  // The submenu is the second open menu. Its item at index 2 is Left, the one ticked, which is
  // clicked further down as the current choice.
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('.menu')[1].querySelectorAll('.menu-item')]"
                    ".map((e) => (e.querySelector('.check').textContent ? '+' : '-') + "
                    "e.querySelector('.label').textContent).join('|')"),
            "-Bottom|-Top|+Left|-Right|-Actual");
  // Every menu stays inside the page.
  EXPECT_TRUE(js(w,
                 "[...document.querySelectorAll('.menu')].every((m) => { const r = "
                 "m.getBoundingClientRect(); return r.left >= 0 && r.right <= innerWidth && "
                 "r.bottom <= innerHeight; })")
                  .toBool());
  // Choosing the current seat sends nothing and closes the menus.
  js(w, "[...document.querySelectorAll('.menu')[1].querySelectorAll('.menu-item')][2].click(); 1");
  EXPECT_EQ(js(w, "document.querySelectorAll('.menu').length").toInt(), 0);
  EXPECT_EQ(js(w, "calls.filter((c) => c[0] === 'set_setting').length").toInt(), 0);
  choose(w, "View Hand Details...");
  EXPECT_EQ(js_text(w, "JSON.stringify(calls.filter((c) => c[0] === 'show_details'))"),
            "[[\"show_details\",0]]");
}

TEST_F(WebViewReplayer, HostileNamesShowLiterally) {
  // If the name were parsed as HTML, it would create an image whose load fails, and the handler
  // would set window.pwned.
  const std::string name = "<img src=x onerror=\"window.pwned=1\">";
  models::Hand hand = test::replayer_hand("7", name);
  WebWindow* w = open({hand});
  click(w, "#last");
  EXPECT_EQ(js_text(w, "String(window.pwned)"), "undefined");
  // Card backs are left out of the count. This check does not depend on an image having had time
  // to load or fail.
  EXPECT_EQ(js(w, "document.querySelectorAll('img:not(.back)').length").toInt(), 0);
  EXPECT_EQ(js_text(w, "document.querySelectorAll('.seat-name')[4].textContent"), name);
  EXPECT_EQ(js_text(w, "document.querySelectorAll('.seat-name')[4].dataset.tip"), name);
  // The jump to the last step has brought the win into the log, so the name is checked there as
  // well as on the seat and in its tip.
  EXPECT_NE(js_text(w, "document.getElementById('log').textContent").find(name + " wins"),
            std::string::npos);
}

}  // namespace
}  // namespace quillrake::ui::web::hand_replayer_web
