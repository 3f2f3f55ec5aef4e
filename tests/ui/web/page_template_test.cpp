#include "ui/web/page_template.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <ostream>
#include <stdexcept>
#include <string>

#include "analysis/hand_builder.h"
#include "test_paths.h"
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
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTemplate : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTemplate, ReplacesEveryPlaceholderInOnePass) {
  EXPECT_EQ(fill_template(GetParam().page, GetParam().values), GetParam().expected);
}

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
  try {
    fill_template("<p>{{title}}</p><p>{{heading}}</p>", {{"title", "x"}});
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "page template placeholder without a value: heading");
  }
}

TEST(HtmlEscape, TextAndAttributeForms) {
  EXPECT_EQ(html_escape(R"(<b> & "x" 'y' — £)"), R"(&lt;b&gt; &amp; "x" 'y' — £)");
  EXPECT_EQ(html_escape("&amp;"), "&amp;amp;");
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
  EXPECT_NE(write_page_file("quillrake_hand_list_", "x"), path);
}

TEST(PageResources, MissingResourceThrows) {
  EXPECT_THROW(resource_text(":/web/no_such_page.html"), std::runtime_error);
}

// Every page template carries the one policy, so no page can reach the network or run a script
// from anywhere but itself and the program's resources.
TEST(PageResources, EveryPageCarriesThePolicy) {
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
    EXPECT_LT(text.find(tag), head_end) << path.toStdString();
  }
  EXPECT_GE(pages, 1);
}

}  // namespace
}  // namespace quillrake::ui::web
