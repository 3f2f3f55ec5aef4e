// The hand-list page in a real HTML view: fixture payloads, a stub bridge and driven timers.
#include <gtest/gtest.h>

#include <QImage>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/hand_builder.h"
#include "core/display/hand_list_grid.h"
#include "core/display/hand_list_rows.h"
#include "core/display/hand_list_table.h"
#include "core/display/text_metrics.h"
#include "ui/web/bridge_host.h"
#include "ui/web/hand_list_web.h"
#include "ui/web/web_resources.h"
#include "web_view_support.h"

namespace quillrake::ui::web::hand_list_web {
namespace {

namespace display = core::display;

// One row of a fixture list: the texts it sets (every other text column reads "x"), its cards
// by column, its position and hole cards (the cards of column 6), its colours.
struct FixtureRow {
  // The defaults let a test write a row as a short brace list, such as {"b", {{3, "—"}}}. Colours
  // have no parameter here, so a test that needs them assigns to `colors` after building the row.
  FixtureRow(std::string row_id, std::map<int, std::string> row_texts = {},
             std::map<int, std::vector<std::string>> row_cards = {},
             std::string row_position = "BTN", bool row_available = true)
      : id(std::move(row_id)),
        texts(std::move(row_texts)),
        cards(std::move(row_cards)),
        position(std::move(row_position)),
        available(row_available) {}
  std::string id;
  // Keyed by column number. An entry for one of the card columns 6, 10, 12 or 14 has no effect,
  // because fixture_cells() skips those columns when it copies texts.
  std::map<int, std::string> texts;
  // Keyed by column number. A card column left out here stays absent from the cells rather than
  // becoming an empty list, which is how the sort tests get a row with no key in that column.
  std::map<int, std::vector<std::string>> cards;
  std::string position;
  // When false, fixture_cells() ignores the texts, cards, colours and position above and leaves a
  // single text in column 0.
  bool available;
  std::map<int, std::string> colors;
};

// Works out the cells that the page would otherwise get from a loaded hand, so the view tests need
// no database. The column numbers used here must agree with those of the page, since both sides
// address cells by number.
core::display::HandListCells fixture_cells(const FixtureRow& r) {
  core::display::HandListCells cells;
  cells.available = r.available;
  // An unavailable hand returns before the "x" filler, so its other columns have no entry at all.
  // That is why row "d" of won_rows() sorts among the rows without a key.
  if (!r.available) {
    cells.texts[0] = "(hand data unavailable)";
    return cells;
  }
  // The loop runs over the 22 columns of the table and fills the 18 that hold text. The four card
  // columns are left to the loop over r.cards below.
  for (int col = 0; col < 22; ++col) {
    const bool card = col == 6 || col == 10 || col == 12 || col == 14;
    const auto it = r.texts.find(col);
    if (card) continue;
    cells.texts[col] = it != r.texts.end() ? it->second : "x";
  }
  for (const auto& [col, list] : r.cards) cells.cards[col] = list;
  for (const auto& [col, color] : r.colors) cells.colors[col] = color;
  cells.position = r.position;
  // Column 6 is entered twice: as the cell's cards, and as the hole cards kept beside the cells.
  // Without cards in column 6 the hole cards stay at their default.
  if (const auto it = r.cards.find(6); it != r.cards.end()) cells.hole_cards = it->second;
  return cells;
}

// The list of a fixture: its rows in the given order, every cell worked out.
std::shared_ptr<core::display::HandListTable> fixture_table(const std::vector<FixtureRow>& rows) {
  // The two vectors run in step: cell k belongs to row k. The shared date is only there to fill
  // the row; what the page shows in column 1 comes from the fixture's texts.
  std::vector<models::HandListRow> list;
  std::vector<core::display::HandListCells> cells;
  for (const auto& r : rows) {
    list.push_back({r.id, "2024-01-01T00:00:00", std::nullopt, std::nullopt, std::nullopt});
    cells.push_back(fixture_cells(r));
  }
  auto table = std::make_shared<core::display::HandListTable>(list);
  // Storing from index 0 with one entry for each row makes the whole list ready at once, so
  // StubBridge can serve it in a single answer.
  table->store(0, cells);
  return table;
}

// What a page needs, in its two halves: the head is built into the HTML, while the rows stay in
// the table and are fetched later through the bridge.
struct Fixture {
  base::Json head;
  std::shared_ptr<core::display::HandListTable> table;
};

// Builds the head for the row count and then sets the three heading texts. The count includes
// unavailable rows, so the two rows of the long-text test read "2 hands". The head has no rows_url
// yet; open_list() adds it once the bridge is known.
Fixture fixture_payload(const std::vector<FixtureRow>& rows, const std::string& label = "VPIP") {
  Fixture out{page_head(rows.size(), label), fixture_table(rows)};
  const std::string n = std::to_string(rows.size());
  out.head["title"] = label + " \u2014 " + n + " hands";
  out.head["heading"] = label + "  \u00b7  " + n + " hands  \u00b7  double-click to replay";
  out.head["heading_label"] = label;
  return out;
}

// A bridge with the page's three calls, recording what the page asked, and the page's rows from
// the table it is given, served whole.
class StubBridge : public BridgeHost {
 public:
  // Registers the row source and the three calls when the bridge is made, which is before any
  // table is set. The row handler looks up `table_` when a request comes in, so set_table() has to
  // run before the page is opened.
  StubBridge() {
    rows_url_ =
        "quillrake:/data/" +
        serve_data(this,
                   [this](QWebEngineUrlRequestJob* job, const QString&, const QUrlQuery& query) {
                     // The page names the first row it still lacks. A missing or unreadable number
                     // converts to 0, which serves the list from its start.
                     const size_t from = query.queryItemValue(QStringLiteral("from")).toULongLong();
                     // The answer runs up to whatever is ready, as one chunk. With six stored rows
                     // and from = 0 the part covers rows 0 to 5 and the page is complete after one
                     // request.
                     const size_t to = table_->ready();
                     const std::string part =
                         part_of_chunks(from, to - from, {rows_part(*table_, from, to)});
                     reply_data(job, QByteArray::fromStdString(part));
                   })
            .toStdString() +
        "/rows";
    // The two replay calls answer null; the tests look at what was recorded, not at a reply.
    add_method("replay", [this](const base::Json& args) {
      record("replay", args);
      return base::Json();
    });
    add_method("replay_many", [this](const base::Json& args) {
      record("replay_many", args);
      return base::Json();
    });
    add_method("export_csv", [this](const base::Json& args) {
      // record() takes and releases the mutex itself, so it has to come before the lock below. The
      // mutex is not recursive, and recording while holding it would deadlock.
      record("export_csv", args);
      std::lock_guard lock(mutex_);
      return export_answer_;
    });
  }
  // Takes effect for exports requested from now on, so a test sets the answer before it clicks the
  // button. Null, which is also the initial value, stands for an export the user cancelled.
  void set_export_answer(base::Json answer) {
    std::lock_guard lock(mutex_);
    export_answer_ = std::move(answer);
  }
  // Returns a copy made under the lock, so a test can poll and index the list while further calls
  // may still be recorded.
  std::vector<std::pair<std::string, base::Json>> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  const std::string& rows_url() const { return rows_url_; }
  // Not guarded by the mutex: open_list() calls it before the page exists, when no request can be
  // reading the table.
  void set_table(std::shared_ptr<core::display::HandListTable> table) { table_ = std::move(table); }

 private:
  // Keeps the arguments exactly as they came, as one array per call, and in order of arrival. The
  // tests rely on that order when they read calls()[0], calls()[1] and so on.
  void record(const std::string& name, const base::Json& args) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(name, args);
  }
  // Guards `calls_` and `export_answer_`. It is mutable so that the const calls() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, base::Json>> calls_;
  base::Json export_answer_;
  std::string rows_url_;
  std::shared_ptr<core::display::HandListTable> table_;
};

// Opens fixture lists in a real view and drives them by script. The helpers turn the page's
// payload indexes back into the fixture's row ids, so expectations read as short strings such as
// "c e a b d f".
class WebViewHandList : public test::WebViewTest {
 protected:
  // The test object owns the bridge and frees it here, ahead of the base class's destructor. The
  // window spec is handed the bare pointer.
  ~WebViewHandList() override { delete bridge_; }

  // Returns the window once its rows have arrived, or null if the page could not be opened, which
  // callers check with ASSERT_NE. The fixture is taken by value because the head is completed
  // here.
  WebWindow* open_list(Fixture fixture, bool fake_timers = true) {
    // The table and the rows address must both be in place before build_html() and open_page():
    // the address is baked into the page, which then requests its rows from it without further
    // prompting.
    bridge_->set_table(fixture.table);
    fixture.head["rows_url"] = bridge_->rows_url();
    WebWindowSpec spec;
    spec.title = QString::fromStdString(fixture.head.at("title").get<std::string>());
    spec.size = CONTENT_SIZE;
    spec.bridge = bridge_;
    test::FakeTimers timers;
    timers.immediate_frames = true;  // a tip fades in at once
    // With the fake timers a test fires the page's pending timers itself by calling runTimers(),
    // which also reports their delays. A tip's 700 ms wait then costs no real time.
    if (fake_timers) spec.test_scripts = {test::fake_timers(timers)};
    WebWindow* w = open_page(build_html(fixture.head), spec);
    if (w != nullptr) {
      // Waits for both the bridge and the last row. Without this a test could sort or select in a
      // list that is still partly loaded.
      EXPECT_TRUE(wait_until(w, "api() !== null && HandListPage.complete()"));
    }
    return w;
  }

  // Hand ids of the rows in on-screen order, hidden ones included.
  std::string screen_ids(WebWindow* w) {
    // state().order holds payload indexes, which rowId() turns into ids.
    return js_text(w, "HandListPage.state().order.map((i) => HandListPage.rowId(i)).join(' ')");
  }
  // The order is read straight after the click, with no wait between, so this relies on the page
  // sorting within the click handler.
  std::string click_header(WebWindow* w, int col) {
    js(w, QStringLiteral("document.querySelector('#head .h[data-col=\"%1\"]').click()").arg(col));
    return screen_ids(w);
  }
  // `index` is the payload index, not the place on screen, so it names the same row after sorting.
  // The row must be near enough to the view to have an element. `mods` is pasted into the event's
  // options and so starts with a comma, as in ", shiftKey: true".
  void mouse_down(WebWindow* w, int index, const std::string& mods = "") {
    js(w, QString::fromStdString("HandListPage.rowElement(" + std::to_string(index) +
                                 ").dispatchEvent(new MouseEvent('mousedown', {bubbles: true, "
                                 "button: 0" +
                                 mods + "}))"));
  }
  // The event goes straight to the list's frame, so it arrives whether or not the frame has the
  // focus. `name` is a key name such as "PageDown", pasted in without escaping; `mods` works as in
  // mouse_down().
  void key(WebWindow* w, const std::string& name, const std::string& mods = "") {
    js(w, QString::fromStdString(
              "HandListPage.frame.dispatchEvent(new KeyboardEvent('keydown', {key: '" + name +
              "', bubbles: true, cancelable: true" + mods + "}))"));
  }
  std::string selected(WebWindow* w) {
    return js_text(w, "HandListPage.state().selected.map((i) => HandListPage.rowId(i)).join(' ')");
  }

  // A new test object, and with it a new bridge, is made for each test, so the recorded calls
  // start empty.
  StubBridge* bridge_ = new StubBridge;
};

// One row for each kind of amount: positive, dash, negative, hand unavailable, zero and empty.
// Three of them, c (-5), e (0) and a (12), can be compared; b, d and f have no number to sort by.
std::vector<FixtureRow> won_rows() {
  return {{"a", {{3, "$+12.00"}}},  {"b", {{3, "\u2014"}}}, {"c", {{3, "$-5.00"}}},
          {"d", {}, {}, "", false}, {"e", {{3, "$+0.00"}}}, {"f", {{3, ""}}}};
}

TEST_F(WebViewHandList, HeaderClicksCycleAscendingDescendingAndBack) {
  WebWindow* w = open_list(fixture_payload(won_rows()));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(screen_ids(w), "a b c d e f");
  EXPECT_EQ(click_header(w, 3), "c e a b d f");
  EXPECT_EQ(js_text(w, "document.querySelector('.h[data-col=\"3\"] .arrow').textContent"), "▲");
  EXPECT_TRUE(
      js(w, "document.querySelector('.h[data-col=\"3\"]').classList.contains('sorted')").toBool());
  // Descending is not the ascending order reversed. The three numbers turn round to a, e, c, but
  // b, d and f stay at the end in payload order.
  EXPECT_EQ(click_header(w, 3), "a e c b d f");
  EXPECT_EQ(js_text(w, "document.querySelector('.h[data-col=\"3\"] .arrow').textContent"), "▼");
  // The third click drops the sort and brings back payload order, so neither an arrow nor a
  // "sorted" class may remain.
  EXPECT_EQ(click_header(w, 3), "a b c d e f");
  EXPECT_EQ(js_text(w, "document.querySelector('.h[data-col=\"3\"] .arrow').textContent"), "");
  EXPECT_EQ(js(w, "document.querySelectorAll('#head .sorted').length").toInt(), 0);
  // Another column starts ascending; the one before loses its arrow.
  click_header(w, 3);
  click_header(w, 1);
  EXPECT_EQ(js_text(w, "document.querySelector('.h[data-col=\"3\"] .arrow').textContent"), "");
  EXPECT_EQ(js_text(w, "document.querySelector('.h[data-col=\"1\"] .arrow').textContent"), "▲");
  // The rows on screen follow the order.
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('#body .row')].map((r) => "
                    "HandListPage.rowId(r.hlIndex)).join(' ')"),
            screen_ids(w));
}

// One sorting example: the column to click and the row ids, joined by blanks, expected after the
// first and the second click. The name becomes part of the test's name.
struct SortCase {
  const char* name;
  int col;
  std::vector<FixtureRow> rows;
  const char* ascending;
  const char* descending;
};
// GoogleTest finds this by argument lookup and prints the name in its reports; without it the
// struct would be shown as raw bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

// Builds rows that differ in one text column only, from pairs of row id and text. The other text
// columns read "x" and cannot influence the order.
std::vector<FixtureRow> text_rows(int col, std::vector<std::pair<std::string, std::string>> v) {
  std::vector<FixtureRow> out;
  for (auto& [id, text] : v) out.push_back({id, {{col, text}}});
  return out;
}

// Each id spells the hand, apart from "none", which has no cards. "q2" gives its lower card first
// and "t9" writes its ten as "10", so the key has to put the higher rank first and read "10" as a
// rank.
std::vector<FixtureRow> hole_rows() {
  return {{"ak", {}, {{6, {"A\u2660", "K\u2666"}}}},
          {"none", {}, {}},
          {"q2", {}, {{6, {"2\u2663", "Q\u2665"}}}},
          {"72", {}, {{6, {"7\u2660", "2\u2666"}}}},
          {"t9", {}, {{6, {"10\u2660", "9\u2666"}}}}};
}

class WebViewHandListSort : public WebViewHandList,
                            public ::testing::WithParamInterface<SortCase> {};

// Both clicks go to the same page, so the second one also checks that the column remembers its
// direction.
TEST_P(WebViewHandListSort, OrdersByTheColumnsKeyWithKeylessRowsLast) {
  const SortCase& c = GetParam();
  WebWindow* w = open_list(fixture_payload(c.rows));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(click_header(w, c.col), c.ascending);
  EXPECT_EQ(click_header(w, c.col), c.descending);
}

// Stakes: "$0.50/$1.00" and "$1/$1" share a big blind of 1, so the small blind puts s2 before s4.
// Positions: the unknown "XX" ranks after the known ones but does have a key, so it comes first
// when descending, unlike a dash. Text: "bob" and "Bob" are equal and keep payload order in both
// directions, "Émile" files under e, and "Player9" precedes "player10" because 9 is less than 10.
INSTANTIATE_TEST_SUITE_P(
    Columns, WebViewHandListSort,
    ::testing::Values(
        SortCase{"won_numbers_then_dash_and_missing", 3, won_rows(), "c e a b d f", "a e c b d f"},
        SortCase{"stake_by_big_blind_then_small", 2,
                 text_rows(2, {{"s1", "$1/$2"},
                               {"s2", "$0.50/$1.00"},
                               {"s3", "\u2014"},
                               {"s4", "$1/$1"},
                               {"s5", "$0.25/$0.50"}}),
                 "s5 s2 s4 s1 s3", "s1 s4 s2 s5 s3"},
        SortCase{"position_table_order", 7,
                 text_rows(7, {{"bb", "BB"},
                               {"odd", "XX"},
                               {"utg", "UTG"},
                               {"btn", "BTN"},
                               {"sb", "SB"},
                               {"co", "CO"}}),
                 "utg co btn sb bb odd", "odd bb sb btn co utg"},
        SortCase{"hole_cards_by_ranks", 6, hole_rows(), "72 t9 q2 ak none", "ak q2 t9 72 none"},
        SortCase{"text_ignores_case_and_accents_and_reads_digit_runs", 16,
                 text_rows(16, {{"p10", "player10"},
                                {"b", "bob"},
                                {"p9", "Player9"},
                                {"e", "\u00c9mile"},
                                {"a", "alice"},
                                {"B", "Bob"}}),
                 "a b B e p9 p10", "p10 p9 e b B a"},
        SortCase{"date_runs_oldest_to_newest", 1,
                 text_rows(1, {{"n", "2024-03-05 21:07"},
                               {"m", "2024-03-04 10:00"},
                               {"o", "2024-03-01 09:00"}}),
                 "o m n", "n m o"}),
    test::CaseName{});

TEST_F(WebViewHandList, SelectionWithShiftCtrlAndCtrlA) {
  std::vector<FixtureRow> rows;
  for (int i = 0; i < 8; ++i) rows.push_back({"r" + std::to_string(i)});
  WebWindow* w = open_list(fixture_payload(rows));
  ASSERT_NE(w, nullptr);
  // Hiding works by payload index too. Row 3 stays hidden throughout, so the expectations below
  // also show that spans and Ctrl+A pass over it.
  js(w, "HandListPage.setHidden([3], true);");
  mouse_down(w, 1);
  EXPECT_EQ(selected(w), "r1");
  mouse_down(w, 5, ", shiftKey: true");
  EXPECT_EQ(selected(w), "r1 r2 r4 r5");  // the hidden row is not between them on screen
  // A Shift press moves the current row to 5 but leaves the anchor at 1, so a further Shift press
  // would still measure from row 1.
  EXPECT_EQ(js_text(w, "String(HandListPage.state().anchor)"), "1");
  EXPECT_EQ(js_text(w, "String(HandListPage.state().current)"), "5");
  // Ctrl toggles a single row, here taking r2 out and then adding r7, and makes the pressed row
  // the new anchor.
  mouse_down(w, 2, ", ctrlKey: true");
  EXPECT_EQ(selected(w), "r1 r4 r5");
  mouse_down(w, 7, ", ctrlKey: true");
  EXPECT_EQ(selected(w), "r1 r4 r5 r7");
  // Shift with Ctrl adds the span from the new anchor to the old selection.
  mouse_down(w, 5, ", shiftKey: true, ctrlKey: true");
  // The anchor is row 7 after the last Ctrl press, so the span covers 5, 6 and 7. Joined to the
  // old r1, r4, r5 and r7 it adds just r6.
  EXPECT_EQ(selected(w), "r1 r4 r5 r6 r7");
  mouse_down(w, 0);
  EXPECT_EQ(selected(w), "r0");
  // A press on a row has to move the focus to the frame, since that is where the list listens for
  // keys.
  EXPECT_TRUE(js(w, "document.activeElement === HandListPage.frame").toBool());
  key(w, "a", ", ctrlKey: true");
  EXPECT_EQ(selected(w), "r0 r1 r2 r4 r5 r6 r7");
  // Selecting everything leaves the current row at 0, where the last plain press put it.
  EXPECT_EQ(js_text(w, "String(HandListPage.state().current)"), "0");
  // A right press selects nothing.
  mouse_down(w, 6);
  js(w,
     "HandListPage.rowElement(2).dispatchEvent(new MouseEvent('mousedown', {bubbles: true, "
     "button: 2}))");
  EXPECT_EQ(selected(w), "r6");
  EXPECT_EQ(js(w, "document.querySelectorAll('.row.sel').length").toInt(), 1);
}

TEST_F(WebViewHandList, KeysMoveOverShownRowsAndPageStepsFillTheFrame) {
  std::vector<FixtureRow> rows;
  for (int i = 0; i < 60; ++i) rows.push_back({"r" + std::to_string(i)});
  WebWindow* w = open_list(fixture_payload(rows));
  ASSERT_NE(w, nullptr);
  // A frame whose inner height holds 15 rows under the header.
  js(w,
     "HandListPage.frame.style.flex = 'none'; HandListPage.frame.style.height = (42 + 15 * 30 + 2 "
     "+ "
     "(HandListPage.frame.offsetHeight - HandListPage.frame.clientHeight - 2)) + 'px';");
  const int inner = js(w, "HandListPage.frame.clientHeight").toInt();
  // Rows are 30 px high and the header takes 42, so an inner height from 450 up to but not
  // including 480 beyond the header means exactly 15 whole rows. The page step is one less, 14,
  // which keeps one row in common between two pages.
  ASSERT_GE(inner - 42, 450);
  ASSERT_LT(inner - 42, 480);
  EXPECT_EQ(js(w, "HandListPage.pageStep()").toInt(), 14);

  // From no current row: Page Down lands on row 14 (the 14th), Down on the first.
  key(w, "PageDown");
  EXPECT_EQ(selected(w), "r13");
  key(w, "PageDown");
  // 13 + 14 = 27. Later Page Up goes from 59 to 45 by the same step, while the arrows stop at the
  // first and last rows instead of wrapping round.
  EXPECT_EQ(selected(w), "r27");
  key(w, "ArrowUp");
  EXPECT_EQ(selected(w), "r26");
  key(w, "End");
  EXPECT_EQ(selected(w), "r59");
  key(w, "ArrowDown");
  EXPECT_EQ(selected(w), "r59");
  key(w, "PageUp");
  EXPECT_EQ(selected(w), "r45");
  key(w, "Home");
  EXPECT_EQ(selected(w), "r0");
  key(w, "ArrowUp");
  EXPECT_EQ(selected(w), "r0");
  // The current row scrolled into view: the end's bottom at the frame's bottom edge.
  key(w, "End");
  // Measured against the frame's inner bottom edge, without its border and scroll bar. A result of
  // 0 means the last row is fully visible and was scrolled no further than needed.
  EXPECT_EQ(js_text(w,
                    "(() => { const f = HandListPage.frame.getBoundingClientRect(); const r = "
                    "HandListPage.rowElement(59).getBoundingClientRect(); return "
                    "String(Math.round(r.bottom - (f.top + HandListPage.frame.clientTop + "
                    "HandListPage.frame.clientHeight))); })()"),
            "0");
  key(w, "Home");
  EXPECT_EQ(js(w, "HandListPage.frame.scrollTop").toInt(), 0);
  // A hidden current row counts as none; moves skip hidden rows.
  js(w, "HandListPage.setHidden([0, 2], true);");
  key(w, "ArrowDown");
  // Row 0 was current and is now hidden, so Down begins again at the first shown row, r1. The next
  // Down passes over the hidden r2 to r3.
  EXPECT_EQ(selected(w), "r1");
  key(w, "ArrowDown");
  EXPECT_EQ(selected(w), "r3");
  // The script returns true if the key was left to the browser, so false means that the list
  // consumed it. The event has to be cancelable, because preventDefault() does nothing on one that
  // is not.
  EXPECT_FALSE(
      js(w,
         "(() => { const e = new KeyboardEvent('keydown', {key: 'ArrowDown', "
         "cancelable: true}); HandListPage.frame.dispatchEvent(e); return !e.defaultPrevented; "
         "})()")
          .toBool());
  // With no row shown nothing moves and nothing is suppressed.
  js(w, "HandListPage.setHidden([...Array(60).keys()], true)");
  // The same script now has to return true: with no row to move to, the key keeps its normal
  // effect.
  EXPECT_TRUE(js(w,
                 "(() => { const e = new KeyboardEvent('keydown', {key: 'ArrowDown', "
                 "cancelable: true}); HandListPage.frame.dispatchEvent(e); return "
                 "!e.defaultPrevented; })()")
                  .toBool());
}

TEST_F(WebViewHandList, DoubleClickReplaysAndExportSendsShownRowsInScreenOrder) {
  WebWindow* w = open_list(fixture_payload(won_rows()));
  ASSERT_NE(w, nullptr);
  // Replays row "c" before any sorting or hiding, so it is the first recorded call.
  js(w, "HandListPage.rowElement(2).dispatchEvent(new MouseEvent('dblclick', {bubbles: true}))");
  click_header(w, 3);  // c e a b d f
  js(w, "HandListPage.setHidden([0], true);");
  // The row count in this text is part of the stub's answer; the page shows the text as given.
  // What was really sent is checked at the end of the test.
  bridge_->set_export_answer({{"title", "Export Complete"}, {"text", "Exported 5 row(s) to:\n/x"}});
  js(w, "document.getElementById('export-btn').click()");
  ASSERT_TRUE(wait_until(w, "document.querySelector('.msg-box') !== null"));
  EXPECT_EQ(js_text(w, "document.querySelector('.msg-title').textContent"), "Export Complete");
  EXPECT_EQ(js_text(w, "document.querySelector('.msg-text').textContent"),
            "Exported 5 row(s) to:\n/x");
  // The message holds a line break, which HTML would collapse into a blank under the default
  // white-space setting.
  EXPECT_EQ(js_text(w, "getComputedStyle(document.querySelector('.msg-text')).whiteSpace"),
            "pre-wrap");
  // The OK button must have the focus, both for the keyboard and because the next step closes the
  // box by clicking the focused element.
  EXPECT_TRUE(js(w, "document.activeElement.textContent === 'OK'").toBool());
  js(w, "document.activeElement.click()");
  EXPECT_EQ(js(w, "document.querySelectorAll('.msg-layer').length").toInt(), 0);

  bridge_->set_export_answer(nullptr);
  js(w, "document.getElementById('export-btn').click()");
  // The third call is the second export. Its arrival shows that the page asked, not that the
  // answer has come back, so the count of running exports is awaited before looking for a message
  // box.
  ASSERT_TRUE(test::wait_for([&] { return bridge_->calls().size() == 3; }, 30000));
  // Once the answer is back: a cancelled export shows nothing.
  EXPECT_TRUE(wait_until(w, "HandListPage.exportsRunning() === 0"));
  EXPECT_EQ(js(w, "document.querySelectorAll('.msg-layer').length").toInt(), 0);

  const auto calls = bridge_->calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].first, "replay");
  // The arguments are recorded as an array, so one id arrives as ["c"]. The export below has two
  // levels: the outer array is the argument list and the inner one its single argument.
  EXPECT_EQ(calls[0].second, (base::Json{"c"}));
  EXPECT_EQ(calls[1].first, "export_csv");
  // c e b d f as payload indexes, without the hidden "a".
  EXPECT_EQ(calls[1].second, base::read_json("[[2, 4, 1, 3, 5]]"));
}

TEST_F(WebViewHandList, TextsShowAsTextAndLongOnesAreCutWithTheirTip) {
  // The label contains tags, an ampersand and quotes, so it would come out changed if the title or
  // heading were inserted as markup.
  const std::string label = "<i>Fold</i> & \"3-Bet\"";
  std::vector<FixtureRow> rows = {
      {"a", {{16, "<b>x</b>"}, {5, "Straight Flush, King High"}, {17, "(did not show hand)"}}},
      {"m", {}, {}, "", false}};
  WebWindow* w = open_list(fixture_payload(rows, label));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(js_text(w, "document.title"), label + " \u2014 2 hands");
  EXPECT_EQ(w->windowTitle().toStdString(), label + " \u2014 2 hands");
  EXPECT_EQ(js_text(w, "HandListPage.headingEl.textContent"),
            label + "  \u00b7  2 hands  \u00b7  double-click to replay");
  const QString cell = "HandListPage.rowElement(0).children[%1]";
  EXPECT_EQ(js_text(w, cell.arg(16) + ".textContent"), "<b>x</b>");
  // Had a cell been parsed as HTML, its text would still contain "x", so the test also looks for
  // elements made from the tags.
  EXPECT_EQ(js(w, "document.querySelectorAll('#body b, #body i').length").toInt(), 0);
  EXPECT_EQ(js_text(w, cell.arg(5) + ".textContent"), "Straight Flush, Kin\u2026");
  // The full text is kept as a tip on cells that were cut. A cell that fits, like column 17 below,
  // carries none, which reads as "undefined" once turned into a string.
  EXPECT_EQ(js_text(w, cell.arg(5) + ".dataset.tip"), "Straight Flush, King High");
  EXPECT_EQ(js_text(w, cell.arg(17) + ".textContent"), "(did not show hand)");
  EXPECT_EQ(js_text(w, "String(" + cell.arg(17) + ".dataset.tip)"), "undefined");
  // The missing hand's row: its one text cut as the table cuts it, left-aligned.
  EXPECT_EQ(js_text(w, "HandListPage.rowElement(1).children[0].textContent"), "(hand data \u2026");
  EXPECT_EQ(js_text(w, "getComputedStyle(HandListPage.rowElement(1).children[0]).textAlign"),
            "left");
  EXPECT_EQ(js_text(w, "getComputedStyle(HandListPage.rowElement(0).children[0]).textAlign"),
            "center");

  // The tip shows 700 ms after the mouse enters, 12 right and 18 below the entry point.
  EXPECT_EQ(js_text(w, cell.arg(5) + ".dispatchEvent(new MouseEvent('mouseover', {bubbles: "
                                     "true, clientX: 300, clientY: 200})); runTimers()"),
            "700");
  EXPECT_EQ(js_text(w, "document.getElementById('tip').textContent"), "Straight Flush, King High");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.getElementById('tip')).display"), "block");
  EXPECT_EQ(js_text(w, "document.getElementById('tip').style.left"), "312px");
  EXPECT_EQ(js_text(w, "document.getElementById('tip').style.top"), "218px");
  // Entering another element hides it; one near the corner keeps 4 px from the edges.
  js(w,
     "document.getElementById('heading').dispatchEvent(new MouseEvent('mouseover', "
     "{bubbles: true}))");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.getElementById('tip')).display"), "none");
  // The heading has no tip of its own, so hovering it hides the old one and starts no new timer;
  // runTimers() has no delay to report.
  EXPECT_EQ(js_text(w, "runTimers()"), "");
  js(w,
     "document.getElementById('range-btn').dispatchEvent(new MouseEvent('mouseover', "
     "{bubbles: true, clientX: innerWidth - 2, clientY: innerHeight - 2})); runTimers()");
  // The pointer is 2 px from the corner, so the usual offsets of 12 and 18 would push the tip
  // outside the window. It is moved back instead, until its right and bottom edges are 4 px
  // inside.
  EXPECT_EQ(js_text(w, "document.getElementById('tip').textContent"),
            std::string(display::RANGE_TOOLTIP));
  EXPECT_TRUE(js(w,
                 "(() => { const r = document.getElementById('tip').getBoundingClientRect(); "
                 "return Math.abs(innerWidth - 4 - r.right) < 1 && Math.abs(innerHeight - 4 - "
                 "r.bottom) < 1 && r.width <= 520; })()")
                  .toBool());
}

TEST_F(WebViewHandList, GridCountsShownRowsAndReplaysACell) {
  // Two rows share AKs, one is a pair, one has no hole cards and one has a dash for its position.
  // That gives a cell seen twice, two seen once, and a row the grid cannot place.
  std::vector<FixtureRow> rows = {{"a", {}, {{6, {"A\u2660", "K\u2660"}}}, "BTN"},
                                  {"b", {}, {{6, {"A\u2665", "K\u2665"}}}, "BTN"},
                                  {"c", {}, {{6, {"Q\u2665", "Q\u2666"}}}, "SB"},
                                  {"d", {}, {}, "BB"},
                                  {"e", {}, {{6, {"10\u2665", "9\u2663"}}}, "\u2014"}};
  WebWindow* w = open_list(fixture_payload(rows));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(js_text(w, "document.getElementById('range-btn').dataset.tip"),
            std::string(display::RANGE_TOOLTIP));
  js(w, "document.getElementById('range-btn').click()");
  // 13 ranks by 13 ranks, with the cells that no hand reached included.
  EXPECT_EQ(js(w, "document.querySelectorAll('#range-pop .gc').length").toInt(), 169);
  // Four of the five shown rows have hole cards, and they come from more than one position, hence
  // the `true`.
  EXPECT_EQ(js_text(w, "document.querySelector('.range-caveat').textContent"),
            display::grid_caveat(4, 5, true));
  // Cells are listed in grid order. The tip says "hands" for the two AKs and "hand" for a cell
  // seen once.
  EXPECT_EQ(js_text(w,
                    "[...document.querySelectorAll('.gc.seen')].map((c) => c.textContent + "
                    "':' + c.dataset.tip).join('|')"),
            "AKs:AKs \u2014 seen 2x \u2014 click to replay hands|QQ:QQ \u2014 seen 1x \u2014 "
            "click to replay hand|T9o:T9o \u2014 seen 1x \u2014 click to replay hand");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.querySelector('.gc.seen')).backgroundColor"),
            "rgb(63, 185, 80)");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.querySelector('.gc:not(.seen)')).color"),
            "rgb(139, 148, 158)");
  // Sorting leaves it open; the button closes it.
  click_header(w, 3);
  EXPECT_EQ(js(w, "document.querySelectorAll('#range-pop').length").toInt(), 1);
  js(w, "document.getElementById('range-btn').click()");
  EXPECT_EQ(js(w, "document.querySelectorAll('#range-pop').length").toInt(), 0);

  // Two positions shown remain mixed; one position alone is not.
  js(w, "HandListPage.setHidden([2, 3, 4], true);");
  js(w, "document.getElementById('range-btn').click()");
  // With rows 2, 3 and 4 hidden, the two AKs rows on the button remain: both have cards and there
  // is a single position, so the last argument is false.
  EXPECT_EQ(js_text(w, "document.querySelector('.range-caveat').textContent"),
            display::grid_caveat(2, 2, false));
  // A click on a seen cell closes the popup at once, but the call reaches the bridge later, so it
  // is waited for. It carries the ids of the cell's hands as one list argument.
  js(w, "document.querySelector('.gc.seen').click()");
  EXPECT_EQ(js(w, "document.querySelectorAll('#range-pop').length").toInt(), 0);
  ASSERT_TRUE(test::wait_for([&] { return bridge_->calls().size() == 1; }, 30000));
  EXPECT_EQ(bridge_->calls()[0].first, "replay_many");
  EXPECT_EQ(bridge_->calls()[0].second, base::read_json(R"([["a", "b"]])"));
  // HandListPage.closeRange() is the panel's way to close it.
  js(w, "document.getElementById('range-btn').click(); HandListPage.closeRange();");
  EXPECT_EQ(js(w, "document.querySelectorAll('#range-pop').length").toInt(), 0);
}

// The Range Grid button's tip never lands on the grid it opens: a pending one is dropped by
// the click, and while the grid is open only its own cells give tips.
TEST_F(WebViewHandList, TheRangeGridButtonsTipNeverCoversItsPopup) {
  WebWindow* w = open_list(fixture_payload({{"a", {}, {{6, {"A\u2660", "K\u2660"}}}}}));
  ASSERT_NE(w, nullptr);
  const QString tip_shown = "getComputedStyle(document.getElementById('tip')).display !== 'none'";
  const QString over_button =
      "document.getElementById('range-btn').dispatchEvent(new MouseEvent('mouseover', "
      "{bubbles: true, clientX: 1230, clientY: 40}))";
  // Starts the tip's timer without running it, so the click on the next line happens while a tip
  // is still pending.
  js(w, over_button);
  js(w, "document.getElementById('range-btn').click()");
  js(w, "runTimers()");
  EXPECT_FALSE(js(w, tip_shown).toBool());
  // This time the hover comes after the grid has opened, which is the other way the button's tip
  // could appear over it.
  js(w, over_button + "; runTimers()");
  EXPECT_FALSE(js(w, tip_shown).toBool());
  // A cell of the grid still shows its tip.
  js(w,
     "document.querySelector('#range-pop .gc.seen').dispatchEvent(new MouseEvent('mouseover', "
     "{bubbles: true, clientX: 1100, clientY: 120})); runTimers()");
  EXPECT_TRUE(js(w, tip_shown).toBool());
  EXPECT_NE(js_text(w, "document.getElementById('tip').textContent").find("AKs"),
            std::string::npos);
  // Closed again, the button gives its tip as before.
  js(w, "HandListPage.closeRange()");
  js(w, over_button + "; runTimers()");
  EXPECT_TRUE(js(w, tip_shown).toBool());
}

TEST_F(WebViewHandList, PopupAndMessageBoxStayInsideTheWindow) {
  WebWindow* w = open_list(fixture_payload({{"a", {}, {{6, {"A\u2660", "K\u2660"}}}}}));
  ASSERT_NE(w, nullptr);
  // The positions expected below are worked out for a window 1500 wide.
  ASSERT_EQ(js(w, "innerWidth").toInt(), 1500);
  // The button's bottom-left is (1223, 49); the popup (13 cells of 30 with gaps of 1, padding
  // 14, border 1) is 432 wide, so it moves left until its right edge meets the window's.
  js(w, "document.getElementById('range-btn').click()");
  // 13 × 30 for the cells, 12 for the gaps, 28 for the padding and 2 for the border make 432.
  // Starting at 1223 it would end at 1655, so its left edge moves to 1500 - 432 = 1068.
  EXPECT_EQ(js(w, "document.getElementById('range-pop').offsetWidth").toInt(), 432);
  EXPECT_EQ(js_text(w, "document.getElementById('range-pop').style.left"), "1068px");
  EXPECT_EQ(js_text(w, "document.getElementById('range-pop').style.top"), "49px");
  js(w, "HandListPage.closeRange()");
  // In a window smaller than the popup it stops at the left and top edges.
  w->resize(400, 300);
  // The resize reaches the page some time after the call, so the size is awaited before the popup
  // is placed by it.
  ASSERT_TRUE(wait_until(w, "innerWidth === 400 && innerHeight === 300"));
  js(w, "document.getElementById('range-btn').click()");
  // 400 - 432 would be -32, and the cells alone are 402 px high in a window of 300. Both positions
  // stop at 0, so the popup's top-left corner stays visible.
  EXPECT_EQ(js_text(w, "document.getElementById('range-pop').style.left"), "0px");
  EXPECT_EQ(js_text(w, "document.getElementById('range-pop').style.top"), "0px");
  js(w, "HandListPage.closeRange()");
  w->resize(CONTENT_SIZE);
  ASSERT_TRUE(wait_until(w, "innerWidth === 1500"));

  // A long path in the message box: the box stops at 560 wide, the text breaks anywhere, the
  // box is centred.
  const std::string path = "/" + std::string(300, 'p') + "/hands.csv";
  bridge_->set_export_answer(
      {{"title", "Export Complete"}, {"text", "Exported 1 row(s) to:\n" + path}});
  js(w, "document.getElementById('export-btn').click()");
  ASSERT_TRUE(wait_until(w, "document.querySelector('.msg-box') !== null"));
  const QString box = "document.querySelector('.msg-box')";
  EXPECT_EQ(js(w, box + ".offsetWidth").toInt(), 560);
  // The path has no blanks to break at. No sideways overflow together with a height above 51 px
  // shows that it was wrapped inside the box.
  EXPECT_TRUE(js(w,
                 "(() => { const t = document.querySelector('.msg-text'); return t.scrollWidth "
                 "<= t.clientWidth && t.offsetHeight > 3 * 17; })()")
                  .toBool());
  EXPECT_EQ(js_text(w, "getComputedStyle(" + box + ").padding"), "18px 20px 14px");
  EXPECT_EQ(js_text(w, "getComputedStyle(" + box + ").rowGap"), "16px");
  EXPECT_EQ(js_text(w, "getComputedStyle(" + box + ").minWidth"), "320px");
  EXPECT_EQ(js_text(w, "getComputedStyle(" + box + ").backgroundColor"), "rgb(13, 17, 23)");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.querySelector('.msg-title')).fontWeight"), "600");
  // Half of 1500: at 560 wide the box has to start at 470.
  EXPECT_EQ(js(w, box + ".offsetLeft + " + box + ".offsetWidth / 2").toInt(), 750);
  // A short text keeps the box at its narrowest.
  js(w, "document.activeElement.click()");
  bridge_->set_export_answer({{"title", "Export Failed"}, {"text", "Couldn't write the file:\nx"}});
  js(w, "document.getElementById('export-btn').click()");
  // The first box was closed above, so this selector can match just the new one; otherwise the
  // wait would end at once on the old box.
  ASSERT_TRUE(wait_until(w, "document.querySelector('.msg-box') !== null"));
  EXPECT_EQ(js(w, box + ".offsetWidth").toInt(), 320);
}

TEST_F(WebViewHandList, GridColoursAndNotationsMatchTheHost) {
  // The list is empty because the functions under test take their input from the script and need
  // no rows.
  WebWindow* w = open_list(fixture_payload({}));
  ASSERT_NE(w, nullptr);
  std::string host;
  // Covers each count from 1 up to each maximum from 1 to 24, which is 300 pairs. The script below
  // loops in the same order with the same trailing blank, so the two strings can be compared
  // whole.
  for (int max = 1; max <= 24; ++max)
    for (int count = 1; count <= max; ++count) host += display::seen_color(count, max) + " ";
  EXPECT_EQ(js_text(w,
                    "(() => { let out = ''; for (let m = 1; m <= 24; m++) for (let c = 1; c <= "
                    "m; c++) out += HandListPage.seenColor(c, m) + ' '; return out; })()"),
            host);
  // The pairs cover lower-case ranks given low card first, a ten written as "10" and as "T", a
  // pair without a suffix, an unknown rank and a single card. The last two give null, which
  // String() turns into the text compared here.
  const std::pair<const char*, const char*> cards[] = {
      {"[\"A♠\", \"K♠\"]", "AKs"}, {"[\"k♦\", \"a♣\"]", "AKo"},  {"[\"10♥\", \"10♦\"]", "TT"},
      {"[\"9♥\", \"T♥\"]", "T9s"}, {"[\"X♥\", \"9♦\"]", "null"}, {"[\"A♠\"]", "null"}};
  for (const auto& [list, notation] : cards) {
    EXPECT_EQ(
        js_text(w,
                QStringLiteral("String(HandListPage.notation(%1))").arg(QString::fromUtf8(list))),
        notation)
        << list;
  }
}

TEST_F(WebViewHandList, LooksLikeTheTable) {
  std::vector<FixtureRow> rows = {
      {"a",
       {{3, "$+1.00"}},
       {{6, {"A\u2660", "K\u2666"}}, {10, {"Q\u2663", "7\u2665", "2\u2605"}}}},
      {"b", {{3, "$-1.00"}}}};
  // The texts' signs alone do not colour them; the page uses the colours given with the cells.
  rows[0].colors[3] = "#3fb950";
  rows[1].colors[3] = "#f85149";
  Fixture payload = fixture_payload(rows);
  // The title is changed before open_list(), because the page is built from the head and would not
  // see a later change.
  payload.head["columns"][7] = "A title far wider than its column";
  WebWindow* w = open_list(payload);
  ASSERT_NE(w, nullptr);
  const QString row0 = "HandListPage.rowElement(0)";
  EXPECT_EQ(js(w, row0 + ".getBoundingClientRect().height").toDouble(), 30.0);
  EXPECT_EQ(js(w, "document.querySelector('#head .h').getBoundingClientRect().height").toDouble(),
            42.0);
  EXPECT_EQ(js(w, "document.getElementById('table').getBoundingClientRect().width").toDouble(),
            1955.0);
  EXPECT_EQ(js(w, row0 + ".children[5].getBoundingClientRect().width").toDouble(), 130.0);
  EXPECT_EQ(js_text(w, "getComputedStyle(" + row0 + ".children[3]).color"), "rgb(63, 185, 80)");
  EXPECT_EQ(js_text(w, "getComputedStyle(HandListPage.rowElement(1).children[3]).color"),
            "rgb(248, 81, 73)");
  // Two placeholders: the column first, then the index of the card within the cell. The tests
  // append the style property they want.
  const QString badge =
      "getComputedStyle(HandListPage.rowElement(0).children[%1].querySelectorAll('.b')[%2])";
  EXPECT_EQ(js_text(w, badge.arg(6).arg(0) + ".backgroundColor"), "rgb(230, 237, 243)");
  EXPECT_EQ(js_text(w, badge.arg(6).arg(0) + ".color"), "rgb(13, 17, 23)");
  EXPECT_EQ(js_text(w, badge.arg(6).arg(1) + ".backgroundColor"), "rgb(56, 139, 253)");
  EXPECT_EQ(js_text(w, badge.arg(6).arg(1) + ".color"), "rgb(255, 255, 255)");
  EXPECT_EQ(js_text(w, badge.arg(10).arg(0) + ".backgroundColor"), "rgb(63, 185, 80)");
  EXPECT_EQ(js_text(w, badge.arg(10).arg(1) + ".backgroundColor"), "rgb(248, 81, 73)");
  // The star is not a known suit. Its badge falls back to the light background that spades have,
  // but with white text instead of dark.
  EXPECT_EQ(js_text(w, badge.arg(10).arg(2) + ".backgroundColor"), "rgb(230, 237, 243)");
  EXPECT_EQ(js_text(w, badge.arg(10).arg(2) + ".color"), "rgb(255, 255, 255)");
  EXPECT_EQ(
      js(w, row0 + ".children[6].querySelector('.b').getBoundingClientRect().width").toDouble(),
      26.0);
  EXPECT_EQ(js_text(w, row0 + ".children[6].textContent"), "A\u2660K\u2666");
  // A title wider than its column stays whole and centred, cut evenly at both edges.
  EXPECT_EQ(js_text(w, "document.querySelector('.h[data-col=\"7\"] .t').textContent"),
            "A title far wider than its column");
  // The title must stick out by more than 20 px in total, or the comparison of its two overhangs
  // would say little. They may differ by 1 px for rounding.
  EXPECT_TRUE(js(w,
                 "(() => { const h = document.querySelector('.h[data-col=\"7\"]'); const c = "
                 "h.getBoundingClientRect(); const t = h.querySelector('.t')."
                 "getBoundingClientRect(); return t.width > c.width + 20 && Math.abs((c.left - "
                 "t.left) - (t.right - c.right)) <= 1; })()")
                  .toBool());
  // A selected row shows every text white.
  mouse_down(w, 1);
  // Row 1 had a red amount before the press, so this shows that selection overrides a cell's own
  // colour.
  EXPECT_EQ(js_text(w, "getComputedStyle(HandListPage.rowElement(1).children[3]).color"),
            "rgb(255, 255, 255)");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.body).overflow"), "hidden");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.body).userSelect"), "none");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.getElementById('range-btn')).width"), "119px");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.getElementById('export-btn')).width"), "132px");
  EXPECT_EQ(js_text(w, "getComputedStyle(document.getElementById('range-btn')).height"), "33px");
}

TEST_F(WebViewHandList, EverySecondShownRowIsStriped) {
  std::vector<FixtureRow> rows;
  for (int i = 0; i < 6; ++i) rows.push_back({"r" + std::to_string(i)});
  WebWindow* w = open_list(fixture_payload(rows));
  ASSERT_NE(w, nullptr);
  js(w, "HandListPage.setHidden([1], true);");
  click_header(w, 1);  // r5 r4 r3 r2 (r1 hidden) r0
  // A point in each shown row's Site cell, left of its centred text.
  const auto colours = [&] {
    // The nested pairs are flattened by removing the brackets, which leaves x, y, x, y and so on.
    // The loop below therefore steps by two.
    const QStringList points =
        js(w,
           "JSON.stringify(HandListPage.shownOrder().map((i) => { const r = "
           "HandListPage.rowElement(i).children[0].getBoundingClientRect(); return [r.left + 3, "
           "r.top + 15]; }))")
            .toString()
            .remove('[')
            .remove(']')
            .split(',');
    // The stripes are read from the painted picture, so what is tested is what the user sees and
    // not a class name. Page coordinates are used directly as pixel positions in the image.
    const QImage image = w->grab().toImage();
    std::string out;
    for (int k = 0; k + 1 < points.size(); k += 2)
      out += image
                 .pixelColor(static_cast<int>(points[k].toDouble()),
                             static_cast<int>(points[k + 1].toDouble()))
                 .name()
                 .toStdString() +
             " ";
    return out;
  };
  // The colours must alternate by place among the shown rows. If they went by payload index, r0
  // and r2, which become neighbours once r1 is hidden, would get the same colour.
  const std::string expected = "#161b22 #21262d #161b22 #21262d #161b22 ";
  // Painting lags behind the script, so the window is grabbed again until the colours match or 20
  // seconds have passed.
  EXPECT_TRUE(test::wait_for([&] { return colours() == expected; }, 20000)) << colours();
}

TEST_F(WebViewHandList, ALargeListHasElementsOnlyForTheRowsInView) {
  std::vector<FixtureRow> rows;
  // The amounts repeat every 50 rows, so each value occurs 60 times and the sort at the end has
  // many ties to settle.
  for (int i = 0; i < 3000; ++i)
    rows.push_back({"r" + std::to_string(i),
                    {{3, "$+" + std::to_string(i % 50) + ".00"}},
                    {{6, {"A\u2660", "K\u2666"}}}});
  WebWindow* w = open_list(fixture_payload(rows));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(js(w, "HandListPage.loaded()").toInt(), 3000);
  // The body is as tall as every row; the rows in view (and a few beyond) have elements.
  EXPECT_EQ(js(w, "document.getElementById('body').getBoundingClientRect().height").toDouble(),
            90000.0);
  EXPECT_EQ(js(w, "HandListPage.rowElement(0).children.length").toInt(), 22);
  EXPECT_TRUE(js(w, "HandListPage.rowElement(2000) === null").toBool());
  EXPECT_LT(js(w, "document.querySelectorAll('#body .row').length").toInt(), 60);
  js(w, "HandListPage.frame.scrollTop = 42 + 2000 * 30;");
  // The rows at the new place get their elements some time after the scroll position is set, so
  // the test waits for them.
  EXPECT_TRUE(wait_until(w, "HandListPage.rowElement(2000) !== null"));
  // 2000 is a multiple of 50, so this row's amount is zero. It shows that the element was filled
  // from its own row's data.
  EXPECT_EQ(js_text(w, "HandListPage.rowElement(2000).children[3].textContent"), "$+0.00");
  EXPECT_EQ(js(w, "HandListPage.rowElement(2000).querySelectorAll('.b').length").toInt(), 2);
  // In its place: 30 px a row below the body's top.
  EXPECT_EQ(js(w,
               "HandListPage.rowElement(2000).getBoundingClientRect().top - "
               "document.getElementById('body').getBoundingClientRect().top")
                .toDouble(),
            60000.0);
  // Rows that leave the view lose their elements again, which keeps the count low however far the
  // list is scrolled.
  EXPECT_TRUE(js(w, "HandListPage.rowElement(0) === null").toBool());
  EXPECT_LT(js(w, "document.querySelectorAll('#body .row').length").toInt(), 60);
  click_header(w, 3);
  // cellText() is given a payload index and also answers for rows with no element, so both ends of
  // the sorted list can be read without scrolling.
  EXPECT_EQ(js_text(w, "HandListPage.cellText(HandListPage.state().order[0], 3)"), "$+0.00");
  EXPECT_EQ(js_text(w, "HandListPage.cellText(HandListPage.state().order[2999], 3)"), "$+49.00");
  // Ties keep payload order.
  EXPECT_EQ(js_text(w, "HandListPage.state().order.slice(0, 3).join(' ')"), "0 50 100");
}

}  // namespace
}  // namespace quillrake::ui::web::hand_list_web
