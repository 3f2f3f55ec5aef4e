/*
 * Checks the page script's text widths and its cutting of long texts against the C++ tables, in a
 * real HTML view. Each test gets a fresh page: SetUp() hands it the advances and kerning as JSON
 * and waits until its script reports ready. The tests then compare the page's answers with width()
 * and cut(), which work the results out on the C++ side. The room for text is 19 pixels less than
 * the column passed to elide(), so a column of 130 leaves 111.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <cmath>
#include <string>

#include "base/text.h"
#include "core/display/text_metrics.h"
#include "ui/kit/fonts.h"
#include "ui/web/page_template.h"
#include "web_view_support.h"

namespace quillrake::ui::web {
namespace {

namespace display = core::display;
using test::page_head;

int width(const std::string& text) { return display::text_width(text); }

// The cut of a first line that is too wide with "…", by the tables: the characters before the
// first one at which the running sum of advances and kerning reaches the room left for "…".
std::string cut(const std::string& line, int avail) {
  const std::string ellipsis = "…";
  const int room = avail - width(ellipsis);
  std::u32string chars;
  for (size_t pos = 0; pos < line.size();) chars += base::next_code_point(line, pos);
  chars += U'\u2026';
  int sum = 0;
  std::string shown;
  for (size_t i = 0; i < chars.size(); ++i) {
    std::string one;
    base::append_utf8(one, chars[i]);
    std::string pair = one;
    if (i + 1 < chars.size()) base::append_utf8(pair, chars[i + 1]);
    // The pair's width less the second character's is the first one's advance plus the kerning
    // between them: with advances 8 and 7 and kerning -1, 14 - 7 = 7.
    sum += width(pair) - (i + 1 < chars.size() ? width(pair.substr(one.size())) : 0);
    // Reaching the room exactly already cuts, and the character that does so is dropped: with room
    // 20 and running sums 12 and 20, one character stays.
    if (sum >= room) return shown + ellipsis;
    shown += one;
  }
  return shown;
}

class WebViewTextMetrics : public test::WebViewTest {
 protected:
  void SetUp() override {
    w_ = open_page(page_head(R"(<script src="quillrake:/web/text_metrics.js"></script>)") +
                   "<body><script>TextMetrics.init(" + page_json(display::advances_json()) + ", " +
                   page_json(display::kerning_json()) +
                   "); TextMetrics.ready().then(() => { window.metricsReady = true; });"
                   "</script></body></html>");
    // A loaded page is not enough: ready() resolves asynchronously, and the flag shows when it
    // has. A failed assertion here keeps the test body from running.
    ASSERT_TRUE(wait_until(w_, "window.metricsReady === true"));
  }

  std::string elide(const std::string& text, int column) {
    // Writing the text as JSON gives a quoted script literal, so quotes and backslashes in it stay
    // text.
    return js_text(w_, QStringLiteral("qtElide(%1, %2)")
                           .arg(QString::fromStdString(base::write_json(text, base::JSON_PAGE)))
                           .arg(column));
  }

  WebWindow* w_ = nullptr;
};

TEST_F(WebViewTextMetrics, WidthsFollowTheTables) {
  for (const std::string text : {"Three of a Kind, Queens", "AV", "£+1,234.50", "To Te Yo"}) {
    EXPECT_EQ(js(w_, QStringLiteral("TextMetrics.width(%1)")
                         .arg(QString::fromStdString(base::write_json(text, base::JSON_PAGE))))
                  .toInt(),
              width(text))
        << text;
  }
}

TEST_F(WebViewTextMetrics, ExactlyTheAvailableWidthShowsWhole) {
  const std::string text = "Winning Network";
  EXPECT_EQ(elide(text, width(text) + 19), text);
  EXPECT_EQ(elide("(did not show hand)", 130), width("(did not show hand)") <= 111
                                                   ? "(did not show hand)"
                                                   : cut("(did not show hand)", 111));
}

TEST_F(WebViewTextMetrics, OnePixelOverCutsToTheFirstLine) {
  const std::string text = "Winning Network";
  // 19 would fit the text exactly, so 18 leaves it one pixel short.
  const int column = width(text) + 18;
  ASSERT_LE(width("Winning …"), column - 19);
  EXPECT_EQ(elide(text, column), "Winning …");
  // Blanks before the first word are not part of any line.
  EXPECT_EQ(elide("   " + text, column), "Winning …");
}

TEST_F(WebViewTextMetrics, CutFirstLineKeepsItsBlankBeforeTheEllipsis) {
  const std::string text = "Three of a Kind, Queens";
  const int avail = width("Three of a Kind, …");
  ASSERT_GT(width(text), avail);
  EXPECT_EQ(elide(text, avail + 19), "Three of a Kind, …");
}

TEST_F(WebViewTextMetrics, FirstLineTooWideWithTheEllipsisIsCutFromTheRight) {
  const std::string text = "Straight Flush, King High";
  // Together these two pin the case: the words fit the 111 pixels as a line, but not once the
  // blank and "…" follow them.
  ASSERT_GT(width("Straight Flush, King …"), 111);
  ASSERT_LE(width("Straight Flush, King"), 111);
  const std::string shown = elide(text, 130);
  EXPECT_EQ(shown, cut("Straight Flush, King ", 111));
  EXPECT_LE(width(shown), 111);
  EXPECT_EQ(shown.rfind("Straight Flush, ", 0), 0u) << shown;
}

TEST_F(WebViewTextMetrics, OneLongWordIsCutWithoutALineBreak) {
  const std::string text = "AVeryLongPlayerName123";
  const std::string shown = elide(text, 120);
  EXPECT_EQ(shown, cut(text, 101));
  EXPECT_LT(shown.size(), text.size());
  EXPECT_EQ(text.rfind(shown.substr(0, shown.size() - std::string("…").size()), 0), 0u);
}

TEST_F(WebViewTextMetrics, CharacterOutsideTheTableIsMeasuredOnceInTheBundledFont) {
  kit::register_fonts();
  QFont plex(QStringLiteral("IBM Plex Sans"));
  plex.setPixelSize(12);
  plex.setHintingPreference(QFont::PreferNoHinting);
  // Rounded per character, so two of them take twice the rounded width, not the rounding of their
  // sum.
  const int expected = static_cast<int>(std::lround(QFontMetricsF(plex).horizontalAdvance("Ж")));
  EXPECT_EQ(js(w_, "TextMetrics.measuredCount()").toInt(), 0);
  EXPECT_EQ(js(w_, "TextMetrics.width('ЖЖ')").toInt(), 2 * expected);
  EXPECT_EQ(js(w_, "TextMetrics.width('Жa')").toInt(), expected + width("a"));
  EXPECT_EQ(js(w_, "TextMetrics.measuredCount()").toInt(), 1);
  // Whole code points: a character beyond the 16-bit range is one character, measured once.
  js(w_, "TextMetrics.width('🂡🂡')");
  // Up from 1: the two halves of a UTF-16 pair measured separately would make it 3.
  EXPECT_EQ(js(w_, "TextMetrics.measuredCount()").toInt(), 2);
}

}  // namespace
}  // namespace quillrake::ui::web
