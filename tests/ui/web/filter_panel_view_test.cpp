// The hand-list page's Filters panel in a real HTML view: its model against the cases the native
// model runs, and the panel on a stand-in of the hand-list page whose host answers when the
// test says so. Timers are a fake the test advances.
#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <string>
#include <vector>

#include "base/json_writer.h"
#include "test_paths.h"
#include "ui/web/filter_panel_page.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/page_template.h"
#include "web_view_support.h"

namespace quillrake::ui::web {
namespace {

using base::Json;

// ---- The model -------------------------------------------------------------------------

// What the model takes of the hand-list page's payload: the chart's ranks and its 169 cells.
Json chart_payload() {
  // This page_head returns the payload as JSON, unlike test::page_head below, which yields the
  // opening HTML. Only the two keys the model needs are kept.
  const Json head = hand_list_web::page_head(0, "VPIP");
  return {{"ranks", head.at("ranks")}, {"grid", head.at("grid")}};
}

class WebViewFilterModel : public test::WebViewTest {};

// Each case is pasted into a runCase call as a JSON literal. The answer is a pair of reports:
// got[0] after the case's `steps`, got[1] after its `then` steps.
TEST_F(WebViewFilterModel, RunsTheSharedCases) {
  // PAYLOAD is declared ahead of the model's source in the same script element, so it already has
  // its value when the model's code runs.
  const std::string page = test::page_head() +
                           "<body><script>const PAYLOAD = " + page_json(chart_payload()) + ";\n" +
                           resource_text(":/web/filter_model.js") + "</script></body></html>";
  WebWindow* w = open_page(page);
  ASSERT_NE(w, nullptr);
  const Json all =
      Json::parse(test::read_file(test::data_dir() / "filters" / "model_cases.json")).at("cases");
  // The runner applies a case's steps and reports what the model then holds.
  js(w, R"JS(
    window.runCase = (c) => {
      const M = FilterModel;
      const st = new M.State(M.filterDefs(c.hero !== false, c.pot_max || 10, c.stakes || [],
                                          c.sites || []));
      const pick = (label) => M.QUICK_PICKS.find((p) => p.label === label);
      const step = (s) => {
        const [op, arg] = Object.entries(s)[0];
        if (op === 'load') st.loadSpec(arg);
        if (op === 'toggle') st.toggleOption(arg[0], arg[1]);
        if (op === 'select') st.selectOptions(arg[0], arg[1], arg[2]);
        if (op === 'quick') st.quickPick(pick(arg));
        if (op === 'one') st.setOne(arg[0], arg[1]);
        if (op === 'flip') st.flip(arg);
        if (op === 'range') st.setRange(arg[0], arg[1], arg[2]);
        if (op === 'type') st.typeEnd(arg[0], arg[1] === 'high', arg[2]);
        if (op === 'pot_max') st.setPotMax(arg);
        if (op === 'reset') st.resetKey(arg);
        if (op === 'clear') st.clearAll();
      };
      const report = () => {
        const describe = {};
        const labels = {};
        for (const d of st.defs) { describe[d.key] = st.describe(d.key); labels[d.key] = d.label; }
        return {spec: st.spec(), active: st.activeKeys(), describe, labels};
      };
      c.steps.forEach(step);
      const first = report();
      (c.then || []).forEach(step);
      return JSON.stringify([first, report()]);
    }; 1)JS");
  int run = 0;
  for (const Json& c : all) {
    // These cases hold only for the native model and are not counted in `run`.
    if (c.value("native_only", false)) continue;
    ++run;
    const std::string name = c.at("name").get<std::string>();
    const QString call = QStringLiteral("runCase(%1)")
                             .arg(QString::fromStdString(base::write_json(c, base::JSON_PAGE)));
    const Json got = Json::parse(js_text(w, call));
    // Compares only what the case names: spec and active as whole values, describe and labels key
    // by key, so a case may state the text of one filter and leave the others open. A key the
    // model does not report makes at() throw, which fails the test.
    const auto check = [&](const Json& holds, const Json& expect) {
      for (const char* part : {"spec", "active"}) {
        if (expect.contains(part)) {
          EXPECT_EQ(holds.at(part), expect[part]) << name << " " << part;
        }
      }
      for (const char* part : {"describe", "labels"}) {
        if (!expect.contains(part)) continue;  // not every case says
        for (const auto& [key, text] : expect[part].items()) {
          EXPECT_EQ(holds.at(part).at(key), text) << name << " " << part << " " << key;
        }
      }
    };
    // Where the page differs on purpose, its answer replaces the native one.
    Json expect = c.at("expect");
    // `describe` is merged key by key and any other entry replaces the whole value. If the shared
    // case describes two filters and `web` names one of them, the other keeps its shared text.
    if (c.contains("web")) {
      for (const auto& [k, v] : c.at("web").items()) {
        if (k == "describe") {
          for (const auto& [dk, dv] : v.items()) expect["describe"][dk] = dv;
        } else {
          expect[k] = v;
        }
      }
    }
    check(got[0], expect);
    // With no `then` steps the second report would only repeat the first, so it is checked just
    // where the case asks for it.
    if (c.contains("then_expect")) check(got[1], c.at("then_expect"));
  }
  // A case file that is empty or mostly skipped would otherwise pass without comparing anything.
  EXPECT_GT(run, 20);
}

// ---- The panel on a stand-in page ------------------------------------------------------

// A page with what the hand-list page offers the panel: the payload (with its "count"), el(),
// and as HandListPage showOnly() over its rows, complete(), the table frame, the heading,
// restripe() and closeRange() (both counted); its stand-in host answers filter_options at once with
// the payload's "filters" and holds every other call.
std::string stand_in_page(const Json& filters, int rows) {
  Json payload = chart_payload();
  payload["heading_label"] = "VPIP";
  payload["rows"] = Json::array();
  // Rows are named h0, h1 and so on; the filter answers in the tests refer to these ids.
  for (int i = 0; i < rows; ++i) payload["rows"].push_back({{"id", "h" + std::to_string(i)}});
  payload["count"] = rows;
  payload["filters"] = filters;
  const FilterPanelTexts texts = filter_panel_texts();
  // Order matters here. The scripts from quillrake:/web load first because the inline script calls
  // el() straight away, and the panel's script comes last because it relies on HandListPage, api()
  // and onBridgeReady(). In the inline script, showOnly(null) unhides every row, while a set keeps
  // only the ids in it; either way it returns the number left visible. api() stays null until
  // bringBridge() runs.
  return test::page_head(
             "<style>#layout{display:flex;height:600px} #main{flex:1} "
             "#wrap{height:500px;overflow:auto}" +
             texts.style + "</style>") +
         "<body><div id=\"top\"><span id=\"heading\"></span>" + texts.button +
         "</div><div id=\"layout\">" + texts.panel +
         "<div id=\"main\"><div id=\"active\"></div><div id=\"wrap\" tabindex=\"0\"><div "
         "id=\"body\"></div></div></div></div><div id=\"tip\"></div>"
         "<script src=\"quillrake:/web/timers.js\"></script>"
         "<script src=\"quillrake:/web/page_kit.js\"></script><script>const PAYLOAD = " +
         page_json(payload) + R"JS(;
const frame = document.getElementById('wrap');
const headingEl = document.getElementById('heading');
const rowEls = PAYLOAD.rows.map((r) => {
  const row = el('div', 'row', r.id);
  document.getElementById('body').appendChild(row);
  return row;
});
window.restriped = 0;
window.rangeClosed = 0;
function restripe() { window.restriped += 1; }
function closeRange() { window.rangeClosed += 1; }
function rowsComplete() { return true; }
function showOnly(ids) {
  let shown = 0;
  rowEls.forEach((row, i) => {
    row.hidden = ids !== null && !ids.has(PAYLOAD.rows[i].id);
    if (!row.hidden) shown += 1;
  });
  restripe();
  return shown;
}
window.HandListPage = {showOnly, frame, headingEl, restripe, closeRange, complete: rowsComplete};
// The stand-in host: each call waits until the test answers it.
window.calls = [];
const held = (name) => (...args) => new Promise((resolve, reject) => {
  window.calls.push({name, args, resolve, reject});
});
const stub = {};
for (const n of ['filter', 'spec_counts', 'saved_filters', 'save_filter', 'delete_filter',
                 'set_panel_open']) stub[n] = held(n);
stub.filter_options = () => Promise.resolve(PAYLOAD.filters);
let bridgeUp = false;
window.api = () => (bridgeUp ? stub : null);
window.onBridgeReady = (fn) => {
  if (bridgeUp) fn(stub);
  else window.addEventListener('bridgeready', () => fn(stub), {once: true});
};
window.bringBridge = () => { bridgeUp = true; window.dispatchEvent(new Event('bridgeready')); };
window.answer = (i, value) => { window.calls[i].resolve(value); };
window.fail = (i) => { window.calls[i].reject(new Error('refused')); };
</script><script>)JS" +
         texts.script + "</script></body></html>";
}

class WebViewFilterPanel : public test::WebViewTest {
 protected:
  // Opens the page with default options, over which a test lays its own. The bridge is still down
  // when this returns, so the panel has no options until bring() is called.
  WebWindow* open(const Json& filters = Json::object(), int rows = 5) {
    // The site list uses explicit arrays because a nested pair of strings in plain braces would be
    // read as a key with its value.
    Json f = {{"stakes", {"$0.25/$0.50", "$0.50/$1.00"}},
              {"sites", Json::array({Json::array({"ipoker", "iPoker"})})},
              {"pot_max", 40},
              {"missing", 0},
              {"initial", Json::object()},
              {"subject_is_hero", true},
              {"panel_open", true},
              {"name_limit", 60}};
    // An entry replaces the default of the same name whole: {"panel_open": false} changes that one
    // and leaves the other seven.
    for (const auto& [k, v] : filters.items()) f[k] = v;
    // Test scripts run ahead of the page's own, so the fake timers are in place before the panel
    // can start a delay.
    WebWindowSpec spec;
    spec.size = QSize(1200, 800);
    // Script errors are kept for the tests to look at.
    spec.test_scripts = {test::fake_timers(),
                         "window.addEventListener('error', (e) => { window.__err = e.message + "
                         "' @' + e.lineno; });"};
    return open_page(stand_in_page(f, rows), spec);
  }
  // The selector is pasted between single quotes and so must not contain one; it has to match an
  // element, or the script throws.
  std::string text(WebWindow* w, const QString& selector) {
    return js_text(w, "document.querySelector('" + selector + "').textContent");
  }
  // Counts the held calls of every name. filter_options is answered at once and never appears
  // among them.
  int calls(WebWindow* w) { return js(w, "window.calls.length").toInt(); }
  std::string call_name(WebWindow* w, int i) {
    return js_text(w, QStringLiteral("window.calls[%1].name").arg(i));
  }
  // The whole argument list, so a call with one empty spec reads as [{}].
  Json call_args(WebWindow* w, int i) {
    return Json::parse(js_text(w, QStringLiteral("JSON.stringify(window.calls[%1].args)").arg(i)));
  }
  // `i` is the position among all held calls, not just the filter ones. Resolving a promise runs
  // the page's reaction later, so a test that expects a change waits for it afterwards.
  void answer(WebWindow* w, int i, const Json& value) {
    js(w, QStringLiteral("answer(%1, %2); 1")
              .arg(i)
              .arg(QString::fromStdString(base::write_json(value, base::JSON_PAGE))));
  }
  // The filter answer: these ids pass, with counts for pot types.
  static Json filter_answer(std::vector<std::string> ids) {
    // The counts are the same whatever the ids are. The inner pairs become objects, and 1234 is
    // large enough to show the thousands separator.
    return {{"ids", ids}, {"counts", {{"pot_type", {{"srp", 3}, {"3bet", 2}}}, {"played", 1234}}}};
  }
  // One flag per row in page order, true for a hidden row.
  std::vector<bool> hidden_rows(WebWindow* w) {
    const Json h = Json::parse(js_text(w, "JSON.stringify(rowEls.map((r) => r.hidden))"));
    return h.get<std::vector<bool>>();
  }
  // A scripted click runs its handlers before it returns, so calls they send directly can be
  // checked on the next line.
  void click(WebWindow* w, const QString& selector) {
    js(w, "document.querySelector('" + selector + "').click(); 1");
  }
  // Clicks the chip labelled `label` in the group labelled `group`.
  void chip(WebWindow* w, const QString& group, const QString& label) {
    // Labels are matched by their exact text. An unknown group makes the script throw, but an
    // unknown chip clicks nothing, so a test should check the request or state that follows.
    js(w, QStringLiteral(
              "[...document.querySelectorAll('.fp-group')].find((g) => { const l = "
              "g.querySelector('.fp-glabel'); return l && l.textContent === '%1'; })"
              ".querySelectorAll('.fp-chip').forEach((c) => { if (c.querySelector('.fp-lbl')"
              ".textContent === '%2') c.click(); }); 1")
              .arg(group, label));
  }
  // Brings the bridge up and waits for the panel the host's options start.
  void bring(WebWindow* w) {
    // FilterPanelPage appears only after the host's options have arrived. By then the panel has
    // also sent its first filter request, which is why the tests' own requests start at call 1.
    js(w, "bringBridge(); 1");
    EXPECT_TRUE(wait_until(w, "typeof FilterPanelPage === 'object'"));
  }
  // Moves the panel's delays forward at once, without waiting in real time.
  void advance(WebWindow* w, int ms) { js(w, QStringLiteral("Timers.advance(%1); 1").arg(ms)); }
};

TEST_F(WebViewFilterPanel, EveryRowShowsUntilTheFirstAnswer) {
  WebWindow* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(js_text(w, "window.__err || 'none'"), "none");
  EXPECT_EQ(calls(w), 0);  // no host call before the bridge exists
  // Until the host has the list's options the panel is only its frame, busy.
  EXPECT_TRUE(js(w, "document.getElementById('fpanel').classList.contains('busy')").toBool());
  EXPECT_EQ(js(w, "document.querySelectorAll('.fp-chip').length").toInt(), 0);
  bring(w);
  EXPECT_EQ(hidden_rows(w), std::vector<bool>(5, false));
  EXPECT_EQ(text(w, "#fp-count"), "5 of 5 hands");
  EXPECT_EQ(text(w, "#heading"), "VPIP  \u00b7  5 hands  \u00b7  double-click to replay");
  EXPECT_EQ(text(w, ".fp-pcount"), "");
  EXPECT_EQ(text(w, "#active"), "No filters: showing every hand in this list.");
  ASSERT_EQ(calls(w), 1);
  EXPECT_EQ(call_name(w, 0), "filter");
  // The panel asks even with nothing picked, since the answer also brings the counts.
  EXPECT_EQ(call_args(w, 0), Json::array({Json::object()}));
  // Still no counts until the answer.
  EXPECT_EQ(js_text(w, "document.querySelectorAll('.fp-cnt')[0].textContent"), "");
  // Only two of the five ids are listed, to show that the list is not applied while the filter is
  // empty.
  answer(w, 0, filter_answer({"h0", "h1"}));
  // Waiting for this number proves the answer was handled; otherwise the row check below could
  // pass too early.
  EXPECT_TRUE(wait_until(w, "document.querySelector('.fp-pcount').textContent === '1,234'"));
  // An empty filter shows every row, even those the host does not list.
  EXPECT_EQ(hidden_rows(w), std::vector<bool>(5, false));
}

TEST_F(WebViewFilterPanel, APotTypeHidesRowsAndShowsItsPill) {
  WebWindow* w = open();
  ASSERT_NE(w, nullptr);
  bring(w);
  answer(w, 0, filter_answer({"h0", "h1", "h2", "h3", "h4"}));
  chip(w, "Pot type", "3-bet");
  // The chip sends its request on the click itself, with no delay to advance.
  ASSERT_EQ(calls(w), 2);
  // The spec carries the option's key, 3bet, not the chip's label, 3-bet.
  EXPECT_EQ(call_args(w, 1), Json::array({{{"pot_type", {"3bet"}}}}));
  EXPECT_EQ(text(w, "#fbadge"), "1");
  answer(w, 1, filter_answer({"h1", "h3"}));
  EXPECT_TRUE(wait_until(w, "FilterPanelPage.shown() === 2"));
  // The answer named h1 and h3, so the second and fourth flags are false.
  EXPECT_EQ(hidden_rows(w), (std::vector<bool>{true, false, true, false, true}));
  EXPECT_EQ(text(w, "#fp-count"), "2 of 5 hands");
  EXPECT_EQ(js_text(w, "document.querySelector('#fp-count b').textContent"), "2");
  EXPECT_EQ(text(w, "#heading"), "VPIP  \u00b7  2 of 5 hands  \u00b7  double-click to replay");
  // textContent joins label, value and closing cross without spaces; the two checks after it tell
  // the parts apart.
  EXPECT_EQ(text(w, "#active .fp-pill"), "Pot type3-bet\u00d7");
  EXPECT_EQ(js_text(w, "document.querySelector('#active .fp-pill .k').textContent"), "Pot type");
  EXPECT_EQ(js_text(w, "document.querySelector('#active .fp-pill .v').textContent"), "3-bet");
  // Lower bounds, one for each of the two answers applied; further calls are allowed.
  EXPECT_GE(js(w, "window.restriped").toInt(), 2);
  EXPECT_GE(js(w, "window.rangeClosed").toInt(), 2);
  // Counts on the chips; a zero one is faded but stays clickable.
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('.fp-chip')].filter((c) => "
                    "c.classList.contains('faded')).length > 0"),
            "true");
  // Removing the pill's filter shows every row again.
  click(w, "#active .fp-pill .fp-x");
  // Removing the pill empties the spec and asks again. The answer lists just h1, yet all five rows
  // must return.
  ASSERT_EQ(calls(w), 3);
  answer(w, 2, filter_answer({"h1"}));
  EXPECT_TRUE(wait_until(w, "FilterPanelPage.shown() === 5"));
  EXPECT_EQ(text(w, "#heading"), "VPIP  \u00b7  5 hands  \u00b7  double-click to replay");
}

TEST_F(WebViewFilterPanel, AnOlderAnswerAfterANewerOneIsDropped) {
  WebWindow* w = open();
  ASSERT_NE(w, nullptr);
  bring(w);
  // Call 0 is settled first, so only the two chip requests are left to race.
  answer(w, 0, filter_answer({"h0", "h1", "h2", "h3", "h4"}));
  chip(w, "Pot type", "3-bet");   // request 1
  chip(w, "Pot type", "Limped");  // request 2
  ASSERT_EQ(calls(w), 3);
  // The newer request is answered first and leaves h4 alone on show.
  answer(w, 2, filter_answer({"h4"}));
  EXPECT_TRUE(wait_until(w, "FilterPanelPage.shown() === 1"));
  answer(w, 1, filter_answer({"h0", "h1"}));
  // A round trip through the view lets the late answer arrive; it changes nothing.
  js(w, "new Promise((r) => setTimeout(r, 50))");
  // Had the late answer been applied, h0 and h1 would show and this would be 2.
  EXPECT_EQ(js(w, "FilterPanelPage.shown()").toInt(), 1);
  EXPECT_EQ(hidden_rows(w), (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(WebViewFilterPanel, BusyShowsOnlyAfter150MsAndAFailureEndsIt) {
  WebWindow* w = open();
  ASSERT_NE(w, nullptr);
  bring(w);
  EXPECT_FALSE(js(w, "FilterPanelPage.busy()").toBool());
  // Call 0 was sent when the panel started and is still open, one millisecond short of the limit.
  advance(w, 149);
  EXPECT_FALSE(js(w, "FilterPanelPage.busy()").toBool());
  chip(w, "Pot type", "3-bet");  // a new request restarts the delay
  // 249 ms have passed since call 0 but only 100 since call 1, and the delay is measured from the
  // newer one.
  advance(w, 100);
  EXPECT_FALSE(js(w, "FilterPanelPage.busy()").toBool());
  // Now 150 ms since call 1, which reaches the limit.
  advance(w, 50);
  EXPECT_TRUE(js(w, "FilterPanelPage.busy()").toBool());
  // Call 1 is the latest request, so its failure ends the busy state although call 0 was never
  // answered.
  js(w, "fail(1); 1");
  EXPECT_TRUE(wait_until(w, "!FilterPanelPage.busy()"));
  // Nothing else changed: no answer had come.
  EXPECT_EQ(js(w, "FilterPanelPage.counts() === null").toBool(), true);
  EXPECT_EQ(hidden_rows(w), std::vector<bool>(5, false));
  // A failure of an older request leaves the newer one busy.
  chip(w, "Pot type", "Limped");
  // Call 2 is now the latest and well past the delay; the failure of call 0 that follows must not
  // clear its busy state.
  advance(w, 200);
  js(w, "fail(0); 1");
  js(w, "new Promise((r) => setTimeout(r, 50))");
  EXPECT_TRUE(js(w, "FilterPanelPage.busy()").toBool());
}

TEST_F(WebViewFilterPanel, AFailedLatestRequestKeepsTheShownRowsAndCounts) {
  WebWindow* w = open();
  ASSERT_NE(w, nullptr);
  bring(w);
  chip(w, "Pot type", "3-bet");
  // Call 0 is left open: the answer to the newer request is applied without it.
  answer(w, 1, filter_answer({"h1", "h3"}));
  EXPECT_TRUE(wait_until(w, "FilterPanelPage.shown() === 2"));
  // Taken while the 3-bet answer is on show, to compare with after the failure.
  const std::vector<bool> shown_before = hidden_rows(w);
  const std::string counts_before = js_text(w, "JSON.stringify(FilterPanelPage.counts())");
  chip(w, "Pot type", "Limped");
  advance(w, 150);
  EXPECT_TRUE(js(w, "FilterPanelPage.busy()").toBool());
  // Call 2 is the Limped request; calls 0 and 1 came before it.
  js(w, "fail(2); 1");
  EXPECT_TRUE(wait_until(w, "!FilterPanelPage.busy()"));
  EXPECT_EQ(hidden_rows(w), shown_before);
  EXPECT_EQ(js_text(w, "JSON.stringify(FilterPanelPage.counts())"), counts_before);
  EXPECT_EQ(text(w, "#fp-count"), "2 of 5 hands");
  // The edit itself stays: the controls are not turned back.
  EXPECT_EQ(Json::parse(js_text(w, "JSON.stringify(FilterPanelPage.state().spec())")),
            (Json{{"pot_type", {"3bet", "limped"}}}));
  // Two options of the same group count as one filter on the badge.
  EXPECT_EQ(text(w, "#fbadge"), "1");
}

TEST_F(WebViewFilterPanel, AnEmptyAnswerIsDroppedAndNoRowLeftShowsTheOverlay) {
  WebWindow* w = open();
  ASSERT_NE(w, nullptr);
  bring(w);
  chip(w, "Result", "Won");
  answer(w, 1, nullptr);  // overtaken in the host
  // Call 0 is older than the Won request, so its single id must not be applied even though the
  // newer answer was null.
  answer(w, 0, filter_answer({"h0"}));
  js(w, "new Promise((r) => setTimeout(r, 50))");
  EXPECT_EQ(js(w, "FilterPanelPage.shown()").toInt(), 5);
  chip(w, "Result", "Lost");
  // An empty id list is a real answer, unlike null: it means that no hand passes, and it hides all
  // the rows.
  answer(w, 2, filter_answer({}));
  EXPECT_TRUE(wait_until(w, "FilterPanelPage.shown() === 0"));
  EXPECT_TRUE(js(w, "document.querySelector('.fp-nomatch').classList.contains('show')").toBool());
  EXPECT_EQ(text(w, ".fp-nomatch .t"), "No hands match these filters");
  click(w, ".fp-nomatch button");
  // The overlay's button clears the filters, which sends an empty spec as the fourth request.
  EXPECT_EQ(call_args(w, 3), Json::array({Json::object()}));
}

TEST_F(WebViewFilterPanel, ThePanelStartsAsRememberedAndTheButtonRemembers) {
  // The missing count is set as well, so that the note about older imports shows.
  WebWindow* w = open({{"panel_open", false}, {"missing", 1234}});
  ASSERT_NE(w, nullptr);
  // Hidden as remembered from the start, before the host has answered anything.
  EXPECT_TRUE(js(w, "document.getElementById('fpanel').classList.contains('hidden')").toBool());
  EXPECT_FALSE(js(w, "document.getElementById('filters-btn').classList.contains('on')").toBool());
  bring(w);
  EXPECT_TRUE(js(w, "document.getElementById('fpanel').classList.contains('hidden')").toBool());
  EXPECT_EQ(text(w, ".fp-note"),
            "1,234 of these hands were imported before filters existed, so most filters leave "
            "them out. Run Tools \u2192 Rebuild Stats Database once to include them.");
  click(w, "#filters-btn");
  EXPECT_FALSE(js(w, "document.getElementById('fpanel').classList.contains('hidden')").toBool());
  EXPECT_TRUE(js(w, "document.getElementById('filters-btn').classList.contains('on')").toBool());
  // Call 0 is the first filter request. Opening the panel adds only set_panel_open and does not
  // filter again.
  ASSERT_EQ(calls(w), 2);
  EXPECT_EQ(call_name(w, 1), "set_panel_open");
  EXPECT_EQ(call_args(w, 1), Json::array({true}));
  click(w, "#fp-close");
  // Closing from inside the panel is remembered through the same call as the button.
  EXPECT_EQ(call_args(w, 2), Json::array({false}));
}

TEST_F(WebViewFilterPanel, InitialFiltersAndOptionsFromThePayload) {
  WebWindow* w =
      open({{"initial", {{"stakes", {"$5/$10"}}, {"played", true}}}, {"subject_is_hero", false}});
  ASSERT_NE(w, nullptr);
  bring(w);
  // The initial filters are already in the first request, so no unfiltered one goes ahead of it.
  // The $5/$10 stake is sent although the list's options lack it.
  EXPECT_EQ(call_args(w, 0), Json::array({{{"played", true}, {"stakes", {"$5/$10"}}}}));
  // With subject_is_hero false the title is worded without the hero.
  EXPECT_EQ(text(w, ".fp-ptitle"), "Played the hand");
  // Stakes the list lacks show no chip, and the section keeps its full title.
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('.fp-stitle')].map((t) => t.textContent)"
                    ".join('|')"),
            "Player position|Opponent position|Preflop|Hole cards|Postflop|Flop texture|"
            "Pot & stacks|Result|Stakes, site & time");
  EXPECT_EQ(js_text(w, "document.getElementById('f-pot-max').placeholder"), "max");
  // The second range box takes its upper limit from the payload's pot_max of 40.
  EXPECT_EQ(js_text(w, "document.querySelectorAll('.fp-range input')[1].max"), "40");
}

TEST_F(WebViewFilterPanel, SavedFiltersComeFromTheHostWithTheirCounts) {
  WebWindow* w = open();
  ASSERT_NE(w, nullptr);
  bring(w);
  click(w, "#preset-btn");
  // The button first asks for the saved filters. The pop-over is awaited only after their counts
  // are answered too, so opening takes two calls in a row.
  ASSERT_EQ(calls(w), 2);
  EXPECT_EQ(call_name(w, 1), "saved_filters");
  answer(w, 1,
         Json::array({{{"name", "3-bet pots"}, {"spec", {{"pot_type", {"3bet"}}}}},
                      {{"name", "Late"}, {"spec", {{"hours", {22, nullptr}}}}}}));
  EXPECT_TRUE(wait_until(w, "window.calls.length === 3"));
  EXPECT_EQ(call_name(w, 2), "spec_counts");
  // All saved specs travel in one call as a single list, in saved order. The answer is matched by
  // position: 1234 belongs to the first and 7 to the second.
  EXPECT_EQ(call_args(w, 2),
            Json::array({Json::array({{{"pot_type", {"3bet"}}}, {{"hours", {22, nullptr}}}})}));
  answer(w, 2, Json::array({1234, 7}));
  EXPECT_TRUE(wait_until(w, "document.querySelector('.fp-pop') !== null"));
  EXPECT_EQ(text(w, ".fp-pop .fp-phead"), "SAVED FILTERS");
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('.fp-pcnt')].map((e) => e.textContent)"
                    ".join('|')"),
            "1,234 hands|7 hands");
  // Picking one loads it and applies.
  js(w, "document.querySelectorAll('.fp-pitem')[1].click(); 1");
  // Picking closes the pop-over at once, without waiting for the filter answer.
  EXPECT_EQ(js(w, "document.querySelector('.fp-pop') === null").toBool(), true);
  ASSERT_EQ(calls(w), 4);
  // A null second end leaves the range open upwards: from hour 22 on.
  EXPECT_EQ(call_args(w, 3), Json::array({{{"hours", {22, nullptr}}}}));
  EXPECT_EQ(js_text(w, "document.getElementById('f-hours-min').value"), "22");

  // Deleting waits for the host, then closes and says so.
  click(w, "#preset-btn");
  // The second opening repeats both steps: call 4 fetches the list, call 5 the counts, and the
  // deletion becomes call 6.
  answer(w, 4, Json::array({{{"name", "Late"}, {"spec", Json::object()}}}));
  EXPECT_TRUE(wait_until(w, "window.calls.length === 6"));
  answer(w, 5, Json::array({0}));
  EXPECT_TRUE(wait_until(w, "document.querySelector('.fp-pdel') !== null"));
  click(w, ".fp-pdel");
  EXPECT_EQ(call_name(w, 6), "delete_filter");
  EXPECT_EQ(call_args(w, 6), Json::array({"Late"}));
  // The host has not answered the deletion yet, so the pop-over must still be there.
  EXPECT_EQ(js(w, "document.querySelector('.fp-pop') !== null").toBool(), true);
  answer(w, 6, Json::array());
  EXPECT_TRUE(wait_until(w, "document.querySelector('.fp-toast') !== null"));
  EXPECT_EQ(text(w, ".fp-toast"), "Deleted \u201cLate\u201d.");
  EXPECT_EQ(js(w, "document.querySelector('.fp-pop') === null").toBool(), true);
  // The toast goes by a timer, so the fake clock has to be moved to see it leave.
  advance(w, 2200);
  EXPECT_EQ(js(w, "document.querySelector('.fp-toast') === null").toBool(), true);
}

TEST_F(WebViewFilterPanel, SavingNeedsAFilterAndAName) {
  WebWindow* w = open();
  ASSERT_NE(w, nullptr);
  bring(w);
  // With no filter set the button gives a message and opens no pop-over.
  click(w, "#fp-save");
  EXPECT_EQ(text(w, ".fp-toast"), "Pick at least one filter to save.");
  EXPECT_EQ(js(w, "document.querySelector('.fp-pop') === null").toBool(), true);
  chip(w, "Day", "Tue");
  click(w, "#fp-save");
  EXPECT_EQ(text(w, ".fp-pop .fp-phead"), "SAVE THESE FILTERS AS");
  EXPECT_EQ(js_text(w, "document.activeElement.id"), "save-name");
  EXPECT_EQ(js_text(w, "document.getElementById('save-name').placeholder"), "e.g. BTN vs 3-bet");
  js(w, "document.querySelector('.fp-prow .primary').click(); 1");  // empty: nothing sent
  // Taken here so that the blank name below can be shown to add no call, and reused as the index
  // of the save request.
  const int before = calls(w);
  js(w,
     "const i = document.getElementById('save-name'); i.value = '  '; "
     "i.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'})); 1");
  // A name of spaces only counts as empty.
  EXPECT_EQ(calls(w), before);
  // 70 code points outside the BMP are cut to 60.
  js(w,
     "const j = document.getElementById('save-name'); j.value = '\\u{1F0A1}'.repeat(70); "
     "j.dispatchEvent(new Event('input')); 1");
  // Array.from counts code points. The string's own length would be 120, as each of these
  // characters takes two UTF-16 units.
  EXPECT_EQ(js(w, "Array.from(document.getElementById('save-name').value).length").toInt(), 60);
  js(w,
     "const k = document.getElementById('save-name'); k.value = ' Tuesdays '; "
     "k.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'})); 1");
  ASSERT_EQ(calls(w), before + 1);
  EXPECT_EQ(call_name(w, before), "save_filter");
  // The name is sent without its outer spaces, next to the current spec.
  EXPECT_EQ(call_args(w, before), Json::array({"Tuesdays", {{"days", {"Tue"}}}}));
  answer(w, before, Json::array());
  // The clock has not been advanced, so the first toast is still on the page and the new one is at
  // index 1.
  EXPECT_TRUE(wait_until(w, "document.querySelectorAll('.fp-toast').length === 2"));
  EXPECT_EQ(js_text(w, "document.querySelectorAll('.fp-toast')[1].textContent"),
            "Saved \u201cTuesdays\u201d. Find it under Saved filters in any hand list.");
  // Escape closes a save pop-over; a press outside closes any.
  click(w, "#fp-save");
  js(w,
     "document.getElementById('save-name').dispatchEvent(new KeyboardEvent('keydown', "
     "{key: 'Escape'})); 1");
  EXPECT_EQ(js(w, "document.querySelector('.fp-pop') === null").toBool(), true);
  click(w, "#fp-save");
  // The event is made to bubble so that a listener further up, such as one on the document, also
  // receives it.
  js(w, "document.body.dispatchEvent(new MouseEvent('mousedown', {bubbles: true})); 1");
  EXPECT_EQ(js(w, "document.querySelector('.fp-pop') === null").toBool(), true);
}

TEST_F(WebViewFilterPanel, TheNameLimitComesFromThePayload) {
  WebWindow* w = open(Json{{"name_limit", 4}});
  ASSERT_NE(w, nullptr);
  bring(w);
  chip(w, "Day", "Tue");
  click(w, "#fp-save");
  js(w,
     "const j = document.getElementById('save-name'); j.value = 'a\\u{1F0A1}bcdef'; "
     "j.dispatchEvent(new Event('input')); 1");
  // Four code points remain: a, the card, b and c. Cutting by UTF-16 units would already stop
  // after b, because the card takes two.
  EXPECT_EQ(js_text(w, "document.getElementById('save-name').value"), "a\U0001F0A1bc");
}

TEST_F(WebViewFilterPanel, HoleCellsPaintOneWayAndBoxesKeepTypedText) {
  WebWindow* w = open();
  ASSERT_NE(w, nullptr);
  bring(w);
  const QString cells = QStringLiteral("document.querySelectorAll('.fp-cell')");
  // The chart as the payload lays it out: suited above the diagonal, offsuit below it.
  EXPECT_EQ(js(w, cells + ".length").toInt(), 169);
  EXPECT_EQ(js_text(w, cells + "[0].textContent"), "AA");
  EXPECT_EQ(js_text(w, cells + "[13].textContent"), "AKo");
  EXPECT_EQ(js_text(w, cells + "[60].textContent"), "T6s");
  EXPECT_EQ(js_text(w, cells + "[168].textContent"), "22");
  // Pressing on AKs starts the painting and entering AQs and AJs extends it. The release on the
  // document ends it, so entering the next cell, ATs, must add nothing.
  js(w, cells + "[1].dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0})); " +
            cells + "[2].dispatchEvent(new MouseEvent('mouseenter')); " + cells +
            "[3].dispatchEvent(new MouseEvent('mouseenter')); "
            "document.dispatchEvent(new MouseEvent('mouseup')); " +
            cells + "[4].dispatchEvent(new MouseEvent('mouseenter')); 1");
  EXPECT_EQ(Json::parse(js_text(w, "JSON.stringify(FilterPanelPage.state().spec())")),
            (Json{{"holes", {"AKs", "AQs", "AJs"}}}));
  // The first request at start plus three painted cells.
  EXPECT_EQ(calls(w), 4);  // one request per painted cell
  // A typed end stays as typed while its box has the focus (in an open section).
  js(w,
     "[...document.querySelectorAll('.fp-section')].find((s) => s.querySelector('#f-eff-min'))"
     ".querySelector('.fp-shead').click(); 1");
  js(w,
     "const b = document.getElementById('f-eff-min'); b.focus(); b.value = '40bb'; "
     "b.dispatchEvent(new Event('input')); 1");
  // The box keeps the typed unit, while the state checked below already holds the number 40 with
  // an open upper end.
  EXPECT_EQ(js_text(w, "document.getElementById('f-eff-min').value"), "40bb");
  EXPECT_EQ(Json::parse(js_text(w, "JSON.stringify(FilterPanelPage.state().spec().eff)")),
            (Json{40, nullptr}));
}

}  // namespace
}  // namespace quillrake::ui::web
