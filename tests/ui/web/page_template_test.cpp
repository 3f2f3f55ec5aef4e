/*
 * Checks how a page is made from a template: markers of the form {{name}} are filled in, values
 * are escaped for the place they go to, and the result is stored in a new file. A second group
 * reads the resources under :/web and checks rules that hold across them, such as the content
 * policy tag and theme colours that come from the palette sheet. Two of its tests list the
 * resources at run time, so a file added there is checked without a change here.
 */
#include "ui/web/page_template.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <algorithm>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

#include "analysis/hand_builder.h"
#include "test_paths.h"
#include "ui/kit/theme.h"
#include "web_test_env.h"

namespace quillrake::ui::web {
namespace {

using test::CaseName;

struct FillCase {
  std::string name;
  std::string page;
  TemplateValues values;
  std::string expected;
};
// gtest finds this by argument-dependent lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTemplate : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTemplate, ReplacesEveryPlaceholderInOnePass) {
  EXPECT_EQ(fill_template(GetParam().page, GetParam().values), GetParam().expected);
}

// In the third case title becomes the literal text {{data}} and the {{title}} inside data stays,
// because inserted text is not scanned again. An upper-case letter, inner blanks, an empty name or
// a missing close keep the braces as plain text, and they raise no error although the value map is
// empty. In {{{a}}} the first brace is copied, {{a}} gives v and the last brace is left over,
// hence {v}.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillTemplate,
    ::testing::Values(
        FillCase{"plain", "<title>{{title}}</title>", {{"title", "T"}}, "<title>T</title>"},
        FillCase{"repeated_and_adjacent", "{{a}}{{b}}|{{a}}", {{"a", "1"}, {"b", "2"}}, "12|1"},
        FillCase{"value_holding_a_placeholder_is_not_expanded",
                 "<h1>{{title}}</h1><script>const D = {{data}};</script>",
                 {{"title", "{{data}}"}, {"data", "{\"t\": \"{{title}}\"}"}},
                 "<h1>{{data}}</h1><script>const D = {\"t\": \"{{title}}\"};</script>"},
        FillCase{"braces_that_are_no_placeholder_stay",
                 "if (x) {{ y(); }} {{Title}} {{ a }} {{}} {{a",
                 {},
                 "if (x) {{ y(); }} {{Title}} {{ a }} {{}} {{a"},
        FillCase{"unused_values_are_fine", "none", {{"title", "T"}}, "none"},
        FillCase{"triple_brace_opens_at_the_last_pair", "{{{a}}}", {{"a", "v"}}, "{v}"}),
    CaseName{});

TEST(FillTemplateErrors, PlaceholderWithoutValueIsNamed) {
  // EXPECT_THROW could not look at the message, which has to name heading and not title, the
  // marker that does have a value.
  try {
    fill_template("<p>{{title}}</p><p>{{heading}}</p>", {{"title", "x"}});
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "page template placeholder without a value: heading");
  }
}

TEST(HtmlEscape, TextAndAttributeForms) {
  EXPECT_EQ(html_escape(R"(<b> & "x" 'y' — £)"), R"(&lt;b&gt; &amp; "x" 'y' — £)");
  // Text that is already escaped gets escaped again, so callers pass raw text and escape it once.
  EXPECT_EQ(html_escape("&amp;"), "&amp;amp;");
  // Inside an attribute both kinds of quote are escaped as well, since either could end the value.
  EXPECT_EQ(html_escape_attribute(R"(<b> & "x" 'y')"),
            "&lt;b&gt; &amp; &quot;x&quot; &#x27;y&#x27;");
}

TEST(PageJson, EscapesLessThanAndKeepsOrAsciiEscapesOtherText) {
  const base::Json value =
      base::Json::parse(R"({"t": "</script><img src=x onerror=alert(1)>", "s": "A♠ — £"})");
  EXPECT_EQ(page_json(value),
            R"({"t": "\u003c/script>\u003cimg src=x onerror=alert(1)>", "s": "A♠ — £"})");
  EXPECT_EQ(page_json_ascii(value), R"({"t": "\u003c/script>\u003cimg src=x onerror=alert(1)>", )"
                                    R"("s": "A\u2660 \u2014 \u00a3"})");
}

TEST(PageFile, NewOwnerOnlyFileWithThePage) {
  test::ScopedTempFolder tmp;
  const auto path = write_page_file("quillrake_hand_list_", "<p>é</p>");
  const std::string name = path.filename().string();
  EXPECT_EQ(name.rfind("quillrake_hand_list_", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 5), ".html");
  EXPECT_EQ(path.parent_path(), tmp.path());
  EXPECT_EQ(test::read_file(path), "<p>é</p>");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The same prefix used twice gives two paths, so one page never overwrites another.
  EXPECT_NE(write_page_file("quillrake_hand_list_", "x"), path);
}

TEST(PageResources, MissingResourceThrows) {
  EXPECT_THROW(resource_text(":/web/no_such_page.html"), std::runtime_error);
}

// Every page template carries the one policy, so no page can reach the network or run a script
// from anywhere but itself and the program's resources.
TEST(PageResources, EveryPageCarriesThePolicy) {
  // The tag is compared as plain text, so its attribute order and spacing must be the same in
  // every page.
  const std::string tag =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(PAGE_CSP) + "\">";
  int pages = 0;
  QDirIterator it(QStringLiteral(":/web"), {QStringLiteral("*.html")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const std::string text = resource_text(path.toStdString());
    ++pages;
    EXPECT_NE(text.find(tag), std::string::npos) << path.toStdString();
    const size_t head_end = text.find("</head>");
    // Browsers honour a policy from a meta element only inside the head.
    EXPECT_LT(text.find(tag), head_end) << path.toStdString();
  }
  // An empty listing would let the loop pass without checking a single page.
  EXPECT_GE(pages, 1);
}

// The pages' palette is written from the theme at build time: each colour under its constant's
// name.
TEST(PageResources, ThePaletteHoldsEveryThemeColour) {
  const std::string css = resource_text(":/web/palette.css");
  const std::pair<const char*, const char*> colours[] = {
      {"--bg", kit::BG},
      {"--bg2", kit::BG2},
      {"--bg3", kit::BG3},
      {"--accent", kit::ACCENT},
      {"--accent2", kit::ACCENT2},
      {"--green", kit::GREEN},
      {"--red", kit::RED},
      {"--orange", kit::ORANGE},
      {"--yellow", kit::YELLOW},
      {"--pink", kit::PINK},
      {"--text", kit::TEXT},
      {"--dim", kit::DIM},
      {"--border", kit::BORDER},
      {"--solid-pressed", kit::SOLID_PRESSED},
      {"--outline-hover-edge", kit::OUTLINE_HOVER_EDGE},
      {"--outline-pressed", kit::OUTLINE_PRESSED},
      {"--handle-pressed", kit::HANDLE_PRESSED},
      {"--white", kit::WHITE},
  };
  // A :root opening that comes after the first custom property, or a second one before that
  // property, makes the two searches disagree.
  EXPECT_EQ(css.rfind(":root {", css.find("--")), css.find(":root {"));
  for (const auto& [name, value] : colours) {
    // The colon right after the name keeps --bg from being satisfied by the line of --bg2.
    EXPECT_NE(css.find("  " + std::string(name) + ": " + value + ";\n"), std::string::npos) << name;
  }
  // With one semicolon to a declaration, equal counts mean that the sheet holds nothing beyond the
  // table, so a new palette entry needs a row here too.
  EXPECT_EQ(static_cast<size_t>(std::count(css.begin(), css.end(), ';')), std::size(colours));
}

// Every page takes the palette before its own sheets, and no page, sheet or script writes a
// theme colour itself (white stays free: the replayer draws white pictures).
TEST(PageResources, PagesTakeThePaletteAndWriteNoThemeColour) {
  const char* theme[] = {kit::BG,
                         kit::BG2,
                         kit::BG3,
                         kit::ACCENT,
                         kit::ACCENT2,
                         kit::GREEN,
                         kit::RED,
                         kit::ORANGE,
                         kit::YELLOW,
                         kit::PINK,
                         kit::TEXT,
                         kit::DIM,
                         kit::BORDER,
                         kit::SOLID_PRESSED,
                         kit::OUTLINE_HOVER_EDGE,
                         kit::OUTLINE_PRESSED,
                         kit::HANDLE_PRESSED};
  int files = 0;
  QDirIterator it(QStringLiteral(":/web"), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path == QStringLiteral(":/web/palette.css")) continue;
    ++files;
    const QString text = QString::fromStdString(resource_text(path.toStdString()));
    for (const char* colour : theme) {
      // Case is ignored so that a colour written in other letter case is found too.
      EXPECT_FALSE(text.contains(QLatin1String(colour), Qt::CaseInsensitive))
          << path.toStdString() << " writes " << colour;
    }
    if (!path.endsWith(QStringLiteral(".html"))) continue;
    // Pages take their sheets in one of two ways: inlined through markers, or linked by a
    // quillrake: address. The presence of {{common_css}} decides which pair of positions is
    // compared.
    const qsizetype palette = text.contains(QStringLiteral("{{common_css}}"))
                                  ? text.indexOf(QStringLiteral("{{palette_css}}"))
                                  : text.indexOf(QStringLiteral("quillrake:/web/palette.css"));
    const qsizetype common = text.contains(QStringLiteral("{{common_css}}"))
                                 ? text.indexOf(QStringLiteral("{{common_css}}"))
                                 : text.indexOf(QStringLiteral("quillrake:/web/common.css"));
    // indexOf gives -1 for absent text. A missing palette fails here, and a missing common sheet
    // fails the next check, because no position from 0 up is less than -1.
    EXPECT_GE(palette, 0) << path.toStdString();
    EXPECT_LT(palette, common) << path.toStdString();
  }
  EXPECT_GE(files, 10);
}

}  // namespace
}  // namespace quillrake::ui::web
