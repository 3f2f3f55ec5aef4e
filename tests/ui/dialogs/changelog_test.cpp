/*
 * Exercises the changelog parser, the markdown display, the link handling of the notes browser and
 * the What's New dialog. Parser and link cases are tables of rows, each run as a test of its own.
 * The display tests render into a real QTextBrowser and reduce its document to plain values, so
 * that spacing can be compared as a list. The link tests install a recording opener through a free
 * function, and their fixture clears it after each case.
 */
#include "ui/dialogs/changelog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <ostream>
#include <string>
#include <vector>

#include "config/version.h"
#include "ui/dialogs/whats_new_dialog.h"
#include "ui/kit/desktop_open.h"
#include "ui/kit/theme.h"
#include "update_fixture.h"

namespace quillrake::ui::dialogs {

namespace {

struct ParseCase {
  const char* name;
  std::string text;
  // Expected sections in file order, each as version, date and body; the date is empty when the
  // heading carries none.
  std::vector<ChangelogEntry> entries;
};

// GoogleTest finds this by argument lookup and prints the short name in place of the raw bytes of
// the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseChangelogTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseChangelogTest, FindsEachSectionItsDateAndBody) {
  // Comparing the whole list makes a surplus, missing or reordered section fail as well as a wrong
  // field.
  EXPECT_EQ(parse_changelog(GetParam().text), GetParam().entries);
}

// A section starts only where "## [" with a non-empty version opens a line that ends in a line
// break. So "## [2.0]\nnew\n## [1.0]" yields one entry, whose body is "new\n## [1.0]". The date is
// the first one after the closing bracket on the heading line. Bodies lose their outer blank
// space, and CRLF breaks come back as plain line feeds.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseChangelogTest,
    ::testing::Values(
        ParseCase{"heading_with_date_and_words",
                  "# Changelog\nintro\n\n## [1.0.1] \xe2\x80\x94 2026-03-05 (hotfix)\n- fixed\n",
                  {{"1.0.1", "2026-03-05", "- fixed"}}},
        ParseCase{"no_date", "## [1.0.1]\n\n  body  \n\n", {{"1.0.1", "", "body"}}},
        ParseCase{"first_of_two_dates",
                  "## [1.0.1] 2026-03-05 was 2026-01-01\nx\n",
                  {{"1.0.1", "2026-03-05", "x"}}},
        ParseCase{"date_only_in_the_body",
                  "## [1.0.1]\nReleased 2026-03-05.\n",
                  {{"1.0.1", "", "Released 2026-03-05."}}},
        ParseCase{"date_before_the_bracket_is_not_one",
                  "## [2026-01-01] notes\nx\n",
                  {{"2026-01-01", "", "x"}}},
        ParseCase{"sub_headings_stay_in_the_body",
                  "## [2.0]\n### Added\n- a\n## Notes\nmore\n## [1.0]\nold\n",
                  {{"2.0", "", "### Added\n- a\n## Notes\nmore"}, {"1.0", "", "old"}}},
        ParseCase{
            "empty_section", "## [2.0]\n\n## [1.0]\nold", {{"2.0", "", ""}, {"1.0", "", "old"}}},
        ParseCase{"last_heading_without_line_break",
                  "## [2.0]\nnew\n## [1.0]",
                  {{"2.0", "", "new\n## [1.0]"}}},
        ParseCase{"empty_brackets_head_nothing", "## []\nx\n## [1.0]\ny\n", {{"1.0", "", "y"}}},
        ParseCase{"windows_line_endings",
                  "## [1.0.1] 2026-03-05\r\n- a\r\n- b\r\n## [1.0]\r\nc\r\n",
                  {{"1.0.1", "2026-03-05", "- a\n- b"}, {"1.0", "", "c"}}},
        ParseCase{"old_mac_line_endings", "## [1.0]\rx\r", {{"1.0", "", "x"}}},
        ParseCase{"not_at_line_start", " ## [1.0]\nx\n", {}}));

TEST(ChangelogFile, TheShippedFileHasANonEmptySectionForTheRunningVersionOnly) {
  const std::optional<std::string> body = get_changelog_entry(config::APP_VERSION);
  // Must stop the test here, because the next line dereferences the optional.
  ASSERT_TRUE(body.has_value());
  EXPECT_FALSE(body->empty());
  // The lookup takes the version exactly as the heading has it; a leading "v" finds nothing.
  EXPECT_EQ(get_changelog_entry("v" + std::string(config::APP_VERSION)), std::nullopt);
  EXPECT_EQ(get_changelog_entry("1.0.0-beta.8.1 "), std::nullopt);
  const std::vector<ChangelogEntry> all = get_all_entries();
  ASSERT_FALSE(all.empty());
  // The running version has to head the file, so raising APP_VERSION without adding a section at
  // the top fails here.
  EXPECT_EQ(all.front().version, config::APP_VERSION);
}

// ---- markdown display ----------------------------------------------------------------------

struct Block {
  // Heading level from 1 up, or 0 for a paragraph or list item.
  int heading;
  bool list;
  int top;
  int bottom;
};

// Flattens the document into one Block per text block, in reading order. It also checks the 125
// percent line height of each block on the way, so a caller gets that check without asking for it.
std::vector<Block> blocks_of(QTextBrowser& browser) {
  std::vector<Block> out;
  for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat f = b.blockFormat();
    EXPECT_EQ(f.lineHeightType(), int(QTextBlockFormat::ProportionalHeight))
        << b.text().toStdString();
    EXPECT_EQ(f.lineHeight(), 125.0) << b.text().toStdString();
    // Margins are cut to whole numbers, which keeps the comparison exact but hides any fraction.
    out.push_back(
        {f.headingLevel(), b.textList() != nullptr, int(f.topMargin()), int(f.bottomMargin())});
  }
  return out;
}

bool operator==(const Block& a, const Block& b) {
  return a.heading == b.heading && a.list == b.list && a.top == b.top && a.bottom == b.bottom;
}

// Prints a level 2 heading as {h2 22/6} and a list item as {h0 list 0/5}, top margin before
// bottom.
void PrintTo(const Block& b, std::ostream* os) {
  *os << "{h" << b.heading << (b.list ? " list" : "") << " " << b.top << "/" << b.bottom << "}";
}

TEST(SetMarkdown, SpacesHeadingsListsAndParagraphsForReading) {
  QTextBrowser browser;
  set_markdown(&browser, QStringLiteral("## 1.0.1\n\nIntro text.\n\n- one\n- two\n\n## 1.0.0\n\n"
                                        "#### Fixed\n\nLast."));
  EXPECT_EQ(browser.document()->indentWidth(), 18.0);
  // The same level 2 heading has no top margin as the first block but 22 further down, while the
  // level 4 heading gets 14.
  EXPECT_EQ(blocks_of(browser), (std::vector<Block>{{2, false, 0, 6},
                                                    {0, false, 0, 10},
                                                    {0, true, 0, 5},
                                                    {0, true, 0, 5},
                                                    {2, false, 22, 6},
                                                    {4, false, 14, 6},
                                                    {0, false, 0, 10}}));
}

TEST(SetMarkdown, RawHtmlShowsAsText) {
  QTextBrowser browser;
  set_markdown(&browser, QStringLiteral("a <b>bold</b> <img src=\"x.png\">"));
  // Tags read as markup would be gone from the plain text, so equality shows they stayed
  // characters.
  EXPECT_EQ(browser.document()->toPlainText(), QStringLiteral("a <b>bold</b> <img src=\"x.png\">"));
}

TEST(SetMarkdown, LinksTakeTheThemesLinkColour) {
  QTextBrowser browser;
  set_markdown(&browser, QStringLiteral("See [the notes](https://example.com/n) here."));
  QTextCursor at(browser.document());
  // A cursor reports the format of the character before it. The link text starts at 4, after "See
  // ", so position 6 looks at the "h" of "the".
  at.setPosition(6);  // inside "the notes"
  EXPECT_TRUE(at.charFormat().isAnchor());
  EXPECT_EQ(at.charFormat().foreground().color(), QColor(kit::ACCENT2));
  at.setPosition(2);
  EXPECT_FALSE(at.charFormat().isAnchor());
}

TEST(SetMarkdown, ALongTextIsShownFromItsTop) {
  QTextBrowser* browser = notes_browser();
  // The test owns this browser and deletes it at the end. The small size below makes 40 lines
  // overflow.
  browser->resize(200, 100);
  browser->show();
  QString md;
  for (int i = 0; i < 40; ++i) md += QStringLiteral("- line\n");
  set_markdown(browser, md);
  // Lets pending layout and scroll events run before the scroll bar is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(browser->textCursor().position(), 0);
  // Without a range to scroll, the value would be 0 whatever set_markdown did.
  EXPECT_GT(browser->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
  delete browser;
}

TEST(SetMarkdown, AFirstParagraphAndADeepFirstHeadingGetNoTopMargin) {
  QTextBrowser browser;
  set_markdown(&browser, QStringLiteral("### Sub\n\n# Top"));
  EXPECT_EQ(blocks_of(browser), (std::vector<Block>{{3, false, 0, 6}, {1, false, 22, 6}}));
  // Loading a second text into the same browser shows that the rule for the first block applies
  // afresh to each text.
  set_markdown(&browser, QStringLiteral("Plain\n\n### Sub"));
  EXPECT_EQ(blocks_of(browser), (std::vector<Block>{{0, false, 0, 10}, {3, false, 14, 6}}));
}

struct LinkCase {
  const char* url;
  bool opened;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.url; }

class NotesLinkTest : public ::testing::TestWithParam<LinkCase> {
 protected:
  // The opener captures a local of the test body by reference, so it must not outlive the test.
  void TearDown() override { kit::set_url_opener({}); }
};

TEST_P(NotesLinkTest, OpensOnlyAbsoluteHttpsAddresses) {
  std::vector<QUrl> opened;
  kit::set_url_opener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  QTextBrowser* browser = notes_browser();
  // With both flags off QTextBrowser follows no link by itself and only emits anchorClicked.
  EXPECT_FALSE(browser->openLinks());
  EXPECT_FALSE(browser->openExternalLinks());
  const QUrl url(QString::fromUtf8(GetParam().url));
  // Emitting the signal stands in for a mouse click, so no link has to be rendered first.
  Q_EMIT browser->anchorClicked(url);
  EXPECT_EQ(opened, GetParam().opened ? std::vector<QUrl>{url} : std::vector<QUrl>{});
  // The browser itself went nowhere.
  EXPECT_TRUE(browser->source().isEmpty());
  delete browser;
}

INSTANTIATE_TEST_SUITE_P(
    Links, NotesLinkTest,
    ::testing::Values(LinkCase{"https://example.com/notes", true},
                      LinkCase{"HTTPS://example.com/", true},
                      LinkCase{"http://example.com/", false}, LinkCase{"file:///etc/passwd", false},
                      LinkCase{"javascript:alert(1)", false}, LinkCase{"mailto:a@b.c", false},
                      LinkCase{"notes.html", false}, LinkCase{"//example.com/x", false},
                      LinkCase{"https:///nohost", false}));

TEST(WhatsNewDialog, ShowsTheVersionAndItsNotesAndClosesOnOk) {
  WhatsNewDialog dialog(QStringLiteral("1.0.1"), QStringLiteral("### Fixed\n\n- a crash"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("What's New in Quillrake"));
  EXPECT_EQ(dialog.size(), QSize(520, 420));
  EXPECT_TRUE(dialog.isModal());
  EXPECT_TRUE(dialog.findChild<QLabel*>() != nullptr);
  EXPECT_EQ(dialog.findChild<QLabel*>()->text(), QStringLiteral("What's new in Quillrake 1.0.1"));
  // A level 3 first block shows that the notes went through the markdown display and not in as
  // plain text.
  EXPECT_EQ(dialog.browser()->document()->firstBlock().blockFormat().headingLevel(), 3);
  EXPECT_FALSE(dialog.browser()->openLinks());
  // Shown with show() because exec() would block before the click below.
  dialog.show();
  dialog.ok_button()->click();
  // A fresh QDialog has the result Rejected, so Accepted can only come from the click.
  EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

}  // namespace
}  // namespace quillrake::ui::dialogs
