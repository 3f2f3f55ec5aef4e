/*
 * Exercises saved filters, the open state of filter panels and the cutting of filter names. Tests
 * on the fixture call the public functions, then check the returned list, a fresh load or the raw
 * bytes of the two JSON files that carry the state between calls. Steps inside a test build on the
 * file left by the step before, so their order matters. The name cut touches no file and runs over
 * a table of parameters.
 */
#include "config/saved_filters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data_home.h"
#include "test_paths.h"

namespace quillrake::config {
namespace {

using quillrake::test::DataHomeTest;

namespace fs = std::filesystem;
using base::Json;
using quillrake::test::read_file;

class SavedFiltersTest : public DataHomeTest {
 protected:
  // Puts text in place without the savers, so a test can set content they would not write. The
  // folder is made first because an ofstream creates none and would fail silently. The temporary
  // stream closes at the end of the statement, so the next load sees the whole text.
  void write(const char* name, const std::string& text) {
    fs::create_directories(data());
    std::ofstream(data() / name, std::ios::binary) << text;
  }
  // Keeps the stored order, so one comparison checks both which filters exist and where they
  // stand.
  static std::vector<std::string> names(const std::vector<SavedFilter>& filters) {
    std::vector<std::string> out;
    for (const auto& f : filters) out.push_back(f.name);
    return out;
  }
};

// A name is cut to its first 60 code points, never inside one, whatever their width in bytes.
struct NameCut {
  // Becomes part of the test's name, so it must be unique and hold only characters gtest accepts
  // there.
  const char* name;
  std::string typed;
  std::string kept;
};
void PrintTo(const NameCut& c, std::ostream* os) { *os << c.name; }

std::string times(int n, std::string_view piece) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

class NameCutTest : public testing::TestWithParam<NameCut> {};

TEST_P(NameCutTest, KeepsTheFirstSixtyCodePoints) {
  EXPECT_EQ(cut_saved_name(GetParam().typed), GetParam().kept);
}

// The limit is met from both sides, at 60 and 61 letters. The wide cases tell code points from
// bytes: 61 two-byte letters are 122 bytes and 120 of them stay, where a cut at 60 bytes would
// leave 30 letters.
INSTANTIATE_TEST_SUITE_P(
    Names, NameCutTest,
    testing::Values(NameCut{"empty", "", ""}, NameCut{"short", "BTN vs 3-bet", "BTN vs 3-bet"},
                    NameCut{"exactly60", std::string(60, 'a'), std::string(60, 'a')},
                    NameCut{"ascii61", std::string(61, 'a'), std::string(60, 'a')},
                    NameCut{"twoByte", times(61, "\u00e9"), times(60, "\u00e9")},
                    NameCut{"fourByte", times(70, "\U0001F0A1"), times(60, "\U0001F0A1")},
                    // 59 letters, then a four-byte card: the card is the sixtieth and stays whole.
                    NameCut{"lastIsWide", std::string(59, 'a') + "\U0001F0A1b",
                            std::string(59, 'a') + "\U0001F0A1"},
                    // A stray byte counts as one, as the page's count of the text does.
                    NameCut{"invalidByte", "\xff" + std::string(60, 'a'),
                            "\xff" + std::string(59, 'a')}),
    [](const testing::TestParamInfo<NameCut>& cut) { return std::string(cut.param.name); });

TEST_F(SavedFiltersTest, NoFilesGiveEmptyListAndCallerDefaults) {
  EXPECT_TRUE(load_saved_filters().empty());
  EXPECT_TRUE(get_panel_open("hand_list", true));
  EXPECT_FALSE(get_panel_open("by_position", false));
  EXPECT_FALSE(fs::exists(data() / "saved_filters.json"));
}

TEST_F(SavedFiltersTest, WrittenFilesMatchGolden) {
  const Json first = base::read_json(R"({"sites": ["pokerstars"], "min_bb": 2.5})");
  const Json second = base::read_json(R"({"pot_type": "3bet", "empty": {}, "list": []})");
  const Json replacement = base::read_json(
      "{\"sites\": [\"pokerstars\"], \"min_bb\": 2.5, \"hero_only\": false, "
      "\"note\": \"\xe6\x97\xa5\xe6\x9c\xac\"}");
  // The outer spaces are not part of the stored name, or the later save in capitals would add a
  // third entry instead of replacing this one. The literal is split because b and e are hex digits
  // and would be read into the escape.
  save_filter(
      "  \xc3\x9c"
      "berfold ",
      first);
  save_filter("3bet pots", second);
  // Same name in other letter case (Unicode, not just ASCII): replaced in place, new spelling.
  const auto filters = save_filter(
      "\xc3\x9c"
      "BERFOLD",
      replacement);
  EXPECT_EQ(names(filters), (std::vector<std::string>{"\xc3\x9c"
                                                      "BERFOLD",
                                                      "3bet pots"}));
  EXPECT_EQ(filters, load_saved_filters());
  EXPECT_EQ(read_file(data() / "saved_filters.json"),
            read_file(quillrake::test::data_dir() / "config" / "saved_filters_golden.json"));

  set_panel_open("hand_list", true);
  set_panel_open("by_position", true);
  set_panel_open("hand_list", false);
  set_panel_open("r\xc3\xa9gions", true);
  EXPECT_EQ(read_file(data() / "filter_panels.json"),
            read_file(quillrake::test::data_dir() / "config" / "filter_panels_golden.json"));
  // Each default passed here is the opposite of the stored flag, so a fallback to the default
  // would show.
  EXPECT_FALSE(get_panel_open("hand_list", true));
  EXPECT_TRUE(get_panel_open("by_position", false));
  EXPECT_FALSE(fs::exists(data() / "saved_filters.json.tmp"));
  EXPECT_FALSE(fs::exists(data() / "filter_panels.json.tmp"));
}

TEST_F(SavedFiltersTest, DeleteMatchesExactlyAndAlwaysRewrites) {
  save_filter("Steals", Json::object());
  save_filter("Other", Json::object());
  // The extra newline makes the file differ from what the writer produces. A rewrite is then
  // visible although "steals", in the wrong case, removes nothing.
  write("saved_filters.json", read_file(data() / "saved_filters.json") + "\n");
  const std::string padded = read_file(data() / "saved_filters.json");
  EXPECT_EQ(names(delete_saved_filter("steals")), (std::vector<std::string>{"Steals", "Other"}));
  EXPECT_NE(read_file(data() / "saved_filters.json"), padded);  // rewritten all the same
  EXPECT_EQ(names(delete_saved_filter("Steals")), (std::vector<std::string>{"Other"}));
  EXPECT_EQ(names(delete_saved_filter(" Other")), (std::vector<std::string>{"Other"}));
}

TEST_F(SavedFiltersTest, MalformedEntriesAreDropped) {
  // Five entries are dropped, for a missing name, an empty name, a spec that is a list, an entry
  // that is no object and a numeric name. The last one stays despite its member order and extra
  // member.
  write("saved_filters.json",
        R"([{"name": "ok", "spec": {}}, {"spec": {}}, {"name": "", "spec": {}},)"
        R"( {"name": "list", "spec": []}, "text", {"name": 3, "spec": {}},)"
        R"( {"spec": {"a": 1}, "name": "late", "extra": 1}])");
  const auto filters = load_saved_filters();
  EXPECT_EQ(names(filters), (std::vector<std::string>{"ok", "late"}));
  EXPECT_EQ(filters[1].spec, Json({{"a", 1}}));
  // Rewritten in the stored form: name before filter, unknown members gone.
  save_filter("new", Json::object());
  EXPECT_EQ(read_file(data() / "saved_filters.json").find("extra"), std::string::npos);

  // A single object at the top level is not taken for a list of one. Saving over any of these
  // texts starts from an empty list, so "x" stands alone.
  for (const char* text : {R"({"name": "ok", "spec": {}})", "not json", ""}) {
    write("saved_filters.json", text);
    EXPECT_TRUE(load_saved_filters().empty()) << text;
    EXPECT_EQ(names(save_filter("x", Json::object())), std::vector<std::string>{"x"});
  }
}

TEST_F(SavedFiltersTest, PanelValueThatIsNotAFlagReadsAsDefault) {
  write("filter_panels.json", R"({"hand_list": 1, "by_position": "yes", "other": true})");
  EXPECT_TRUE(get_panel_open("hand_list", true));
  EXPECT_FALSE(get_panel_open("hand_list", false));
  EXPECT_FALSE(get_panel_open("by_position", false));
  // The setter replaces the number where it stood and leaves the other values alone, even the
  // unusable "yes".
  set_panel_open("hand_list", false);
  EXPECT_EQ(read_file(data() / "filter_panels.json"),
            R"({"hand_list": false, "by_position": "yes", "other": true})");
  write("filter_panels.json", "[true]");
  EXPECT_TRUE(get_panel_open("hand_list", true));
  set_panel_open("by_position", true);
  EXPECT_EQ(read_file(data() / "filter_panels.json"), R"({"by_position": true})");
}

}  // namespace
}  // namespace quillrake::config
