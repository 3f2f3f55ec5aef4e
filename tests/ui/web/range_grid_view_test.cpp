/*
 * Opens the range grid page in a real web view and checks what it shows: two grids of 169 starting
 * hands, with the fold, call and raise shares of a hand drawn as a coloured bar. A payload goes
 * through child_window, which yields the page, title and size, and on to open_page; the tests then
 * question the loaded page by running script in it. The first test looks at the payload alone,
 * without a window, and the last runs the child's whole entry point in this process.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWebEnginePage>
#include <filesystem>
#include <string>

#include "test_paths.h"
#include "ui/web/gto_range_grid_web.h"
#include "ui/web/web_window_launch.h"
#include "web_view_support.h"

namespace quillrake::ui::web::gto_range_grid_web {
namespace {

namespace fs = std::filesystem;

// A mix that names no hand. The two grids treat it differently: the solver's grid shows full
// folds, the actual one grey cells.
const base::Json NO_MIX = base::Json::object();

// The launch payload as the file carries it: the four keys, each mix in the caller's order.
TEST(RangeGridPayload, TitleCountAndBothMixesInOrder) {
  // AA stands before 72o on purpose: sorted by text, 72o would come first, so a container that
  // sorts its keys would fail the comparison. The three numbers of a hand are fold, call and
  // raise, in this order.
  const MixGrid gto = {{"AA", {0.25, 0.5, 0.25}}, {"72o", {1.0, 0.0, 0.0}}};
  const MixGrid actual = {{"KQs", {0.0, 1.0, 0.0}}};
  EXPECT_EQ(base::write_json(range_grid_payload("BTN vs CO open", 1234, gto, actual),
                             base::JSON_DATABASE),
            R"({"title": "BTN vs CO open", "n_hands": 1234, "gto_mix": {"AA": {"fold": 0.25, )"
            R"("call": 0.5, "raise": 0.25}, "72o": {"fold": 1.0, "call": 0.0, "raise": 0.0}}, )"
            R"("actual_mix": {"KQs": {"fold": 0.0, "call": 1.0, "raise": 0.0}}})");
}

class WebViewRangeGrid : public test::WebViewTest {
 protected:
  // Takes the route from payload to ChildWindow to page, but keeps the window so that the test can
  // query it. The test scripts travel in the spec and let a test supply its own window.Timers.
  WebWindow* open_grid(const std::string& title, long long n_hands, const base::Json& gto,
                       const base::Json& actual, QStringList test_scripts = {}) {
    const ChildWindow child = child_window(
        {{"title", title}, {"n_hands", n_hands}, {"gto_mix", gto}, {"actual_mix", actual}});
    WebWindowSpec spec;
    spec.title = child.title;
    spec.size = child.size;
    spec.test_scripts = std::move(test_scripts);
    return open_page(child.page, spec);
  }

  // Text of `property` of the cell of `notation` in the grid `grid` ("gto-grid", "actual-grid").
  std::string cell(WebWindow* w, const std::string& grid, const std::string& notation,
                   const std::string& property) {
    // The last argument is a JavaScript expression in which el is the cell, so el.title and
    // getComputedStyle(el).color both work. The arrow function keeps el local; at top level a
    // second call would declare the same const again in one page and fail.
    return js_text(w, QString::fromStdString("(() => { const el = document.querySelector('#" +
                                             grid + " .cell[data-hand=\"" + notation + "\"]'); " +
                                             "return String(" + property + "); })()"));
  }
};

TEST_F(WebViewRangeGrid, HardStopsAtOneDecimalAndTheRestIsRaise) {
  WebWindow* w = open_grid("Spot", 3,
                           {{"AA", {{"fold", 0.25}, {"call", 0.5}, {"raise", 0.25}}},
                            {"KK", {{"fold", 0.1}, {"call", 0.2}}}},
                           NO_MIX);
  // Each colour ends where the next begins, which makes the edges hard. The stops are running
  // sums: fold ends at 25.0%, call adds 50 and ends at 75.0%, and raise runs from there to 100%.
  EXPECT_EQ(js_text(w, "RangeGridPage.bar({fold: 0.25, call: 0.5, raise: 0.25})"),
            "linear-gradient(to right, rgb(61, 124, 184) 0%, rgb(61, 124, 184) 25.0%, "
            "rgb(90, 185, 102) 25.0%, rgb(90, 185, 102) 75.0%, rgb(252, 166, 4) 75.0%, "
            "rgb(252, 166, 4) 100%)");
  // What the cells really draw (the view writes the stops back without the decimal).
  EXPECT_EQ(cell(w, "gto-grid", "AA", "getComputedStyle(el).backgroundImage"),
            "linear-gradient(to right, rgb(61, 124, 184) 0%, rgb(61, 124, 184) 25%, "
            "rgb(90, 185, 102) 25%, rgb(90, 185, 102) 75%, rgb(252, 166, 4) 75%, "
            "rgb(252, 166, 4) 100%)");
  // Shares adding up to less than 1 still fill the bar: the raise colour takes the rest.
  EXPECT_EQ(cell(w, "gto-grid", "KK", "getComputedStyle(el).backgroundImage"),
            "linear-gradient(to right, rgb(61, 124, 184) 0%, rgb(61, 124, 184) 10%, "
            "rgb(90, 185, 102) 10%, rgb(90, 185, 102) 30%, rgb(252, 166, 4) 30%, "
            "rgb(252, 166, 4) 100%)");
  // The tip reports the shares as given, so a hand without a raise share reads 0% although the
  // raise colour fills 70% of its bar.
  EXPECT_EQ(cell(w, "gto-grid", "KK", "el.title"), "KK — Fold 10% · Call 20% · Raise 0%");
}

struct DecimalCase {
  double x;
  const char* text;
};

TEST_F(WebViewRangeGrid, OneDecimalTiesGoToTheEvenDigit) {
  WebWindow* w = open_grid("Spot", 0, NO_MIX, NO_MIX);
  // 100 * 0.0025 is exactly 0.25: a tie, which the host's number kit writes as 0.2.
  const DecimalCase cases[] = {{0.25, "0.2"},   {0.75, "0.8"},  {12.25, "12.2"}, {33.35, "33.4"},
                               {66.65, "66.7"}, {25.0, "25.0"}, {0.04, "0.0"},   {99.96, "100.0"}};
  for (const DecimalCase& c : cases) {
    EXPECT_EQ(js_text(w, QStringLiteral("RangeGridPage.oneDecimal(%1)")
                             .arg(QString::fromStdString(base::write_json(c.x, base::JSON_PAGE)))),
              c.text)
        << c.x;
  }
  EXPECT_EQ(js_text(w, "RangeGridPage.oneDecimal(100 * 0.0025)"), "0.2");
}

TEST_F(WebViewRangeGrid, TipsRoundHalvesUp) {
  WebWindow* w =
      open_grid("Spot", 1, {{"AKs", {{"fold", 0.125}, {"call", 0.005}, {"raise", 0.87}}}}, NO_MIX);
  // 12.5 becomes 13 and 0.5 becomes 1, where rounding to even would give 12 and 0. Each share is
  // rounded by itself, so the three here add up to 101.
  EXPECT_EQ(cell(w, "gto-grid", "AKs", "el.title"), "AKs — Fold 13% · Call 1% · Raise 87%");
}

TEST_F(WebViewRangeGrid, NoSolverAnswerIsAFullFoldAndAnUnseenHandIsGrey) {
  WebWindow* w = open_grid("Spot", 0, {{"AA", {{"raise", 1.0}}}}, NO_MIX);
  // 169 is 13 pairs, 78 suited and 78 offsuit hands. Each has a cell, although the payload names
  // only AA.
  EXPECT_EQ(js(w, "document.querySelectorAll('#gto-grid .cell').length").toInt(), 169);
  EXPECT_EQ(js(w, "document.querySelectorAll('#gto-grid .cell.empty').length").toInt(), 0);
  // A full fold is read from the plain background colour, unlike the mixed cells, which are read
  // from their gradient.
  EXPECT_EQ(cell(w, "gto-grid", "72o", "getComputedStyle(el).backgroundColor"),
            "rgb(61, 124, 184)");
  EXPECT_EQ(cell(w, "gto-grid", "72o", "el.title"), "72o — Fold 100% · Call 0% · Raise 0%");

  EXPECT_EQ(js(w, "document.querySelectorAll('#actual-grid .cell.empty').length").toInt(), 169);
  EXPECT_EQ(cell(w, "actual-grid", "AA", "getComputedStyle(el).backgroundColor"),
            "rgb(33, 38, 45)");
  EXPECT_EQ(cell(w, "actual-grid", "AA", "getComputedStyle(el).color"), "rgb(139, 148, 158)");
  EXPECT_EQ(cell(w, "actual-grid", "AA", "el.title"), "AA — not seen in this spot yet");
  EXPECT_EQ(js_text(w, "document.getElementById('actual-sub').textContent"),
            "0 hand(s) this period");
}

TEST_F(WebViewRangeGrid, CellsFollowTheGridLayout) {
  WebWindow* w = open_grid("Spot", 0, NO_MIX, NO_MIX);
  // Returns the labels of count cells from index from on. The end of slice is exclusive, hence
  // from + count.
  const auto texts = [&](int from, int count) {
    return js_text(w, QStringLiteral("[...document.querySelectorAll('#gto-grid .cell')]"
                                     ".slice(%1, %2).map((c) => c.textContent).join(' ')")
                          .arg(from)
                          .arg(from + count));
  };
  EXPECT_EQ(texts(0, 3), "AA AKs AQs");
  // Cells run row by row, 13 to a row, so index 13 opens the second row. Suited hands lie to the
  // right of the pair on the diagonal, offsuit ones to its left.
  EXPECT_EQ(texts(13, 3), "AKo KK KQs");
  // Indexes 166 to 168 are the last three cells, so this also pins down where the grid ends.
  EXPECT_EQ(texts(166, 3), "42o 32o 22");
}

TEST_F(WebViewRangeGrid, CountHasThousandsSeparators) {
  WebWindow* w = open_grid("Spot", 1234, NO_MIX, NO_MIX);
  EXPECT_EQ(js_text(w, "document.getElementById('actual-sub').textContent"),
            "1,234 hand(s) this period");
}

TEST_F(WebViewRangeGrid, TitleShowsLiterallyInHeadingAndWindow) {
  const std::string title = "<b> & \"x\" 'y'";
  WebWindow* w = open_grid(title, 0, NO_MIX, NO_MIX);
  EXPECT_EQ(js_text(w, "document.title"), title);
  EXPECT_EQ(js_text(w, "document.getElementById('heading').textContent"), title);
  // No child elements means that the <b> in the title arrived as text and not as markup.
  EXPECT_EQ(js(w, "document.getElementById('heading').children.length").toInt(), 0);
  EXPECT_EQ(w->windowTitle().toStdString(), title);
}

TEST_F(WebViewRangeGrid, PayloadTextStaysData) {
  // The text first closes the script block and then brings a picture whose error handler would set
  // a global, so either effect can be seen from the page.
  const std::string hostile = "</script><img src=x onerror=\"window.pwned = 1\">";
  WebWindow* w = open_grid("{{gto_mix}} " + hostile, 0, {{hostile, {{"fold", 1.0}}}}, NO_MIX);
  // The page's script still ran to the end and no element came out of the text.
  EXPECT_EQ(js(w, "document.querySelectorAll('.cell').length").toInt(), 338);
  EXPECT_EQ(js(w, "document.querySelectorAll('img').length").toInt(), 0);
  EXPECT_EQ(js_text(w, "String(window.pwned)"), "undefined");
  // The comparison runs inside the page, and JSON_PAGE makes the expected key fit to stand in a
  // script as a string literal.
  EXPECT_TRUE(js(w, QString::fromStdString("Object.keys(RANGE_GRID.gtoMix)[0] === " +
                                           base::write_json(hostile, base::JSON_PAGE)))
                  .toBool());
  // A value holding a placeholder's text is shown as written, not filled in.
  EXPECT_EQ(js_text(w, "document.getElementById('heading').textContent"), "{{gto_mix}} " + hostile);
}

TEST_F(WebViewRangeGrid, WindowSizeBackgroundAndNoBridge) {
  // Both mixes are left out, so the page also has to be built from a payload that lacks them.
  const ChildWindow child = child_window({{"title", "T"}, {"n_hands", 1}});
  EXPECT_EQ(child.size, QSize(920, 680));
  EXPECT_FALSE(child.minimum_size.has_value());
  EXPECT_EQ(child.bridge, nullptr);
  WebWindowSpec spec;
  spec.title = child.title;
  spec.size = child.size;
  WebWindow* w = open_page(child.page, spec);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), QSize(920, 680));
  // This is the view's own background, which shows until the page has painted and is set apart
  // from the style sheet.
  EXPECT_EQ(w->page()->backgroundColor(), QColor("#0d1117"));
  // The qt object comes with Qt's web channel, so it must be absent when a window has no bridge.
  EXPECT_EQ(js_text(w, "typeof qt"), "undefined");
}

TEST_F(WebViewRangeGrid, BarsArePaintedInTheThreeColours) {
  // Reduced motion turns the page's opening animation off, so a grabbed pixel is not one caught
  // halfway through it.
  WebWindow* w = open_grid("Spot", 0, {{"AA", {{"fold", 0.25}, {"call", 0.5}, {"raise", 0.25}}}},
                           NO_MIX, {"window.Timers = {reducedMotion: () => true};"});
  // The script answers in CSS pixels, which are used directly as positions in the grabbed image;
  // this needs a device pixel ratio of 1.
  const QString rect =
      "(() => { const r = document.querySelector('#gto-grid .cell').getBoundingClientRect();"
      " return [r.left, r.top, r.width, r.height].join(','); })()";
  const QStringList r = js(w, rect).toString().split(',');
  ASSERT_EQ(r.size(), 4);
  const double left = r[0].toDouble(), top = r[1].toDouble(), width = r[2].toDouble();
  const int y = static_cast<int>(top + 4);
  // share runs from 0 at the cell's left edge to 1 at its right: 0.12 lies in the fold part, 0.5
  // in the call part and 0.9 beyond the 0.75 where raise begins. Each call grabs a new image,
  // which is what lets the wait below see painting progress.
  const auto pixel = [&](double share) {
    return w->grab().toImage().pixelColor(static_cast<int>(left + width * share), y);
  };
  // Painting may trail the load by a few frames.
  EXPECT_TRUE(test::wait_for([&] { return pixel(0.12) == QColor(61, 124, 184); }, 20000))
      << pixel(0.12).name().toStdString();
  EXPECT_EQ(pixel(0.5), QColor(90, 185, 102));
  EXPECT_EQ(pixel(0.9), QColor(252, 166, 4));
}

TEST_F(WebViewRangeGrid, ReducedMotionComesFromTheTimersModule) {
  WebWindow* still = open_grid("Spot", 0, NO_MIX, NO_MIX,
                               {"window.Timers = {reducedMotion: () => true, fake: true};"});
  EXPECT_TRUE(js(still, "document.documentElement.classList.contains('reduced-motion')").toBool());
  // The extra fake property tells this object from any other Timers: had the page put its own in
  // place, the property would be gone.
  EXPECT_TRUE(js(still, "window.Timers.fake === true").toBool());
  // The class alone does not prove that the style sheet reacts to it, so the computed styles are
  // checked as well.
  EXPECT_EQ(js_text(still, "getComputedStyle(document.body).animationName"), "none");
  EXPECT_EQ(js_text(still, "getComputedStyle(document.querySelector('.cell')).transitionDuration"),
            "0s");

  WebWindow* moving = open_grid("Spot", 0, NO_MIX, NO_MIX);
  EXPECT_FALSE(
      js(moving, "document.documentElement.classList.contains('reduced-motion')").toBool());
  EXPECT_EQ(js_text(moving, "getComputedStyle(document.body).animationName"), "page-in");
  EXPECT_EQ(js_text(moving, "getComputedStyle(document.body).animationDuration"), "0.3s");
}

TEST_F(WebViewRangeGrid, FixtureShowsTwoFullGrids) {
  const base::Json payload =
      base::read_json(test::read_file(test::data_dir() / "web" / "range_grid.json"));
  const ChildWindow child = child_window(payload);
  WebWindow* w = open_page(child.page);
  EXPECT_EQ(js(w, "document.querySelectorAll('#gto-grid .cell.mixed').length").toInt(), 169);
  EXPECT_EQ(js(w, "document.querySelectorAll('#actual-grid .cell').length").toInt(), 169);
  // With the next check this asks for 1 to 168 empty cells, so the fixture has to show seen and
  // unseen hands side by side.
  EXPECT_GT(js(w, "document.querySelectorAll('#actual-grid .cell.empty').length").toInt(), 0);
  EXPECT_LT(js(w, "document.querySelectorAll('#actual-grid .cell.empty').length").toInt(), 169);
}

// The whole child in this process: the payload file goes once parsed, the page file once the
// window loop has ended.
TEST_F(WebViewRangeGrid, ChildDeletesPayloadThenPageFile) {
  const fs::path report = tmp_.path() / "load_report.txt";
  const fs::path payload = write_payload_file(IDENTIFIER, range_grid_payload("Spot", 2, {}, {}));
  {
    // With this variable set the child reports the load and ends by itself, so run_from_cli
    // returns without anyone closing the window.
    test::ScopedEnv close_on_load(LOAD_REPORT_ENV, report.string());
    EXPECT_EQ(run_from_cli(payload.string()), 0);
  }
  EXPECT_FALSE(fs::exists(payload));
  EXPECT_TRUE(tmp_.files(std::string(PAGE_PREFIX)).empty());
  const std::string text = test::read_file(report);
  EXPECT_EQ(text.rfind("loaded ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 3), " 1\n") << text;
}

}  // namespace
}  // namespace quillrake::ui::web::gto_range_grid_web
